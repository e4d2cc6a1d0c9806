// Every function of the interface but the platform-context initializer, generated from its
// function list: bound, the core driver's function of the same name with the caller's
// arguments; not bound, a fixed answer.
#include <type_traits>

#include "libkvit_functions.h"
#include "state/wrapper_state.h"

namespace kvit10 {

namespace {

using Protocol::Kvit::KvitFunctions;

// The answer is picked by return type at compile time: nothing for void, -1.0 for double, the
// fallback text for a C string, and -1 cast to the type for the rest.
template <typename R>
R not_loaded() {
  if constexpr (std::is_void_v<R>)
    return;
  else if constexpr (std::is_same_v<R, double>)
    return -1.0;
  else if constexpr (std::is_same_v<R, const char*>)
    return wrapper_state::version_fallback;
  else
    return static_cast<R>(-1);
}

template <auto Slot>
constexpr bool is_destroy() {
  // The types are compared first, because == between member pointers of unrelated types would not
  // compile.
  if constexpr (std::is_same_v<decltype(Slot), decltype(&KvitFunctions::libkvit_destroy)>)
    return Slot == &KvitFunctions::libkvit_destroy;
  else
    return false;
}

template <auto Slot, typename R>
struct forwarder {
  const char* name;

  template <typename... A>
  R operator()(A... args) const {
    wrapper_state& state = get_wrapper_state();
    const Protocol::Kvit::KvitLib* lib = state.get_lib();
    wrapper_state::trace(name);
    if constexpr (sizeof...(A) > 0) {
      using first = std::tuple_element_t<0, std::tuple<A...>>;
      if constexpr (std::is_same_v<first, libkvit_handle>) wrapper_state::trace_handle(std::get<0>(std::tie(args...)));
    }
    // Null covers both cases: no core driver bound, and a bound one whose table has no entry for
    // this function.
    const auto function = lib != nullptr ? lib->functions().*Slot : nullptr;
    if (function == nullptr) return not_loaded<R>();
    if constexpr (is_destroy<Slot>()) {
      function(args...);
      // Only after the core driver's own destroy has returned.
      state.forget_library();
    } else {
      return function(args...);
    }
  }
};

}  // namespace

}  // namespace kvit10

// `name` gives both the table slot and the traced text. `arguments` brings its own parentheses, so
// it becomes the call on the temporary forwarder.
#define KVIT10_FORWARD(result, name, parameters, arguments)                                  \
  extern "C" LIBKVIT_API result name parameters {                                            \
    return kvit10::forwarder<&Protocol::Kvit::KvitFunctions::name, result>{#name} arguments; \
  }
LIBKVIT_FOR_EACH_BOUND_FUNCTION(KVIT10_FORWARD)
#undef KVIT10_FORWARD
