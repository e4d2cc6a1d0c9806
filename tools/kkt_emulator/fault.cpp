/*
 * Turns the written form of a fault switch into a rule, keeps the armed rules, and decides at each
 * query whether one of them fires. One table ties the enumerators to their names and summaries;
 * name lookup, parsing and the help listing all read it. parse_fault builds a rule and
 * fault_plan::add arms it. take and take_command share one search, which picks the first awake
 * rule that matches, lets the matches before its nth pass, and uses up its count. A rule with an
 * `after` prefix stays out of that search until carried_out is told of a command beginning with
 * it. The fault_plan methods hold the mutex for the whole call, since they share the rule list.
 */
#include "kkt_emulator/fault.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace ts::kkt_emulator {

namespace {

// Both pointers refer to string literals, so the name fault_name returns stays valid for the life
// of the program.
struct named_fault {
  fault kind;
  const char* name;
  const char* summary;  // what it does, for the usage
};

// In the order of the enum, one row for each switch: its name on the command line is the
// enumerator's own.
#define TS_FAULT(kind, summary) \
  { fault::kind, #kind, summary }
constexpr named_fault fault_names[] = {
    TS_FAULT(wrong_crc, "the checksum byte is wrong"),
    TS_FAULT(bad_escape, "an escape byte followed by a byte that is neither ED nor EE"),
    TS_FAULT(oversize_length, "the header announces 0x7E80 payload bytes"),
    TS_FAULT(bad_id, "the frame id is 0xE5 (param: another id)"),
    TS_FAULT(duplicate_answer, "the same frame twice"),
    TS_FAULT(unsent_id, "the answer carries an id the driver never sent"),
    TS_FAULT(split_bytes, "written one byte at a time"),
    TS_FAULT(join_frames, "held back and written together with the next frame"),
    TS_FAULT(garbage_before, "zero and noise bytes in front of the frame"),
    TS_FAULT(oversize_chunk, "chunk carrier only: a chunk header announcing 0x100001 bytes"),
    TS_FAULT(slow_answer, "the answer leaves param milliseconds late"),
    TS_FAULT(no_answer, "the request is never answered"),
    TS_FAULT(drop_connection, "the connection is closed instead of answering"),
    TS_FAULT(wrong_uid, "the response names the uid in text (default \"2\")"),
    TS_FAULT(invalid_utf8_uid, "the response's uid is not valid UTF-8"),
    TS_FAULT(result_code, "the response's result is param"),
    TS_FAULT(async_abort, "the asynchronous result starts with A7 instead of A6"),
    TS_FAULT(add_status, "an Add is answered with the status param (A1, A3, A4, A5 ...)"),
    TS_FAULT(refuse, "a request is answered with the refusal param (B1 to B4)"),
    TS_FAULT(no_async, "an accepted command never delivers its result"),
    TS_FAULT(duplicate_async, "the asynchronous result is sent twice"),
    TS_FAULT(async_wrong_task, "the asynchronous result names another task id"),
    TS_FAULT(async_short, "the asynchronous result holds a single byte"),
    TS_FAULT(stale_async, "an earlier task's result is sent again before the task's own result"),
    TS_FAULT(exchange_short_record, "the next exchange opens with a record cut after its channel byte"),
    TS_FAULT(exchange_block_twice, "a block of the FN's container is sent twice"),
    TS_FAULT(exchange_index_past_end, "the answer's fetch first asks for a block past its end"),
    TS_FAULT(exchange_drop_link, "the link is dropped once the answer is announced, before its fetch"),
    TS_FAULT(command_lost_before, "the command is not carried out and nothing is answered"),
    TS_FAULT(command_lost_after, "the command is carried out; its answers never leave"),
    TS_FAULT(command_drop_before, "the link is closed before the command is carried out"),
    TS_FAULT(command_drop_after, "the command is carried out, then the link is closed before any answer"),
    TS_FAULT(command_refuse, "the command is refused with the register error byte param"),
    TS_FAULT(cover_open, "the cover stands open: a print is refused with 69 (the driver's 47), the status tells it"),
    TS_FAULT(paper_out, "the paper is out: a print is refused with 67 (the driver's 44), the status tells it"),
    TS_FAULT(marking_never_ready, "a marking check begun (55 40) stays in progress until it is cancelled"),
};
#undef TS_FAULT

// Compares each row's position with its enumerator's value. If the bad_escape row were left out,
// oversize_length (2) would stand at index 1 and the build would stop.
constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < std::size(fault_names); ++i)
    if (static_cast<std::size_t>(fault_names[i].kind) != i) return false;
  return true;
}
static_assert(in_enum_order(), "a row for each switch, in the order of the enum");

}  // namespace

// The match is exact and case-sensitive.
std::optional<fault> fault_from_name(const std::string& name) {
  for (const auto& f : fault_names) {
    if (name == f.name) return f.kind;
  }
  return std::nullopt;
}

const char* fault_name(fault kind) {
  for (const auto& f : fault_names) {
    if (f.kind == kind) return f.name;
  }
  // A value without a row still yields a printable string, not a null pointer.
  return "?";
}

std::string fault_listing() {
  std::size_t width = 0;
  // The longest name sets the column where the summaries begin, so a longer switch name needs no
  // change here.
  for (const auto& f : fault_names) width = std::max(width, std::strlen(f.name));
  std::string out;
  for (const auto& f : fault_names) {
    out += "         ";
    out += f.name;
    if (f.summary != nullptr && *f.summary != '\0') {
      // The width is the maximum over the same table, so this unsigned subtraction cannot wrap.
      // With the longest name at 23 characters, "refuse" (6) gets 23 + 2 - 6 = 19 blanks.
      out.append(width + 2 - std::strlen(f.name), ' ');
      out += f.summary;
    }
    out += '\n';
  }
  return out;
}

namespace {

// The service request kinds a switch can be kept to.
constexpr const char* service_kinds[] = {"occupy",          "unoccupy",      "device_cmd",    "get_devices",
                                         "upload_file",     "download_file", "remove_device", "update_device",
                                         "set_device_mode", "get_com_ports"};

// A decimal number within [min, max], nothing else: no sign but a leading minus, no blanks, no
// base prefix, so that "010" is ten and "0x10" no number.
bool decimal(const std::string& text, long min, long max, long& out) {
  // The minus counts as a sign only when something follows it; a lone "-" is left to the digit
  // check, which rejects it.
  std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  // At most nine digits, leading zeros included, so the sum stays below 1000000000 and fits even a
  // 32-bit long.
  if (i == text.size() || text.size() - i > 9) return false;
  long value = 0;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') return false;
    value = value * 10 + (text[k] - '0');
  }
  if (i == 1) value = -value;
  if (value < min || value > max) return false;
  // Written only on success: a caller's preset value survives a failed parse.
  out = value;
  return true;
}

// A byte as the register's error bytes are written, 0x00 to 0xFF.
bool register_byte(const std::string& text, long& out) {
  // Takes "0x" with one or two digits, so the value cannot exceed 255.
  if (text.size() < 3 || text.size() > 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  // Checked before std::stoul, which would otherwise stop quietly at the first bad character or
  // throw when there is none to convert.
  if (text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos) return false;
  out = static_cast<long>(std::stoul(text.substr(2), nullptr, 16));
  return true;
}

// Appends two digits to a byte, so "5540" gives 55 40. Empty text and an odd number of digits are
// refused, and the whole text is checked before anything is appended.
bool hex_bytes(const std::string& text, std::vector<std::uint8_t>& out) {
  if (text.empty() || text.size() % 2 != 0) return false;
  if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  for (std::size_t i = 0; i < text.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  return true;
}

}  // namespace

bool parse_fault(const std::string& text, fault_rule& rule, std::string& why) {
  // The parts in the order they are written, each at most once.
  constexpr const char markers[] = {'=', '*', '#', '@', '>', ':'};
  // Slot 0 holds the name and slot k + 1 the text after markers[k]. "command_refuse=0x45*2:8D"
  // fills slot 0 with the name, 1 with "0x45", 2 with "2" and 6 with "8D"; the others stay empty.
  std::string parts[std::size(markers) + 1];
  std::size_t part = 0;  // 0: the name
  std::size_t from = 0;
  // Runs one step past the end so that the last part is stored by the same code as the others.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\0';
    const auto* m = std::find(std::begin(markers), std::end(markers), c);
    if (i < text.size() && m == std::end(markers)) continue;
    parts[part] = text.substr(from, i - from);
    if (i == text.size()) break;
    const std::size_t next = static_cast<std::size_t>(m - std::begin(markers)) + 1;
    // Slots must strictly increase, which catches both repeats and wrong order: in "no_async#2*3"
    // the '#' leads to slot 3, then '*' to slot 2, and the text is refused. It also means that a
    // PARAM text cannot contain a marker character.
    if (next <= part) {
      why = std::string("'") + c + "' repeated or out of its place";
      return false;
    }
    part = next;
    from = i + 1;
  }
  // Filled apart from the caller's rule, which is assigned only once every part has passed.
  fault_rule r;
  const auto wrong = [&](const std::string& what) {
    why = what;
    return false;
  };
  // Tells a marker with nothing after it from a marker left out: "no_answer*" is an error, while
  // "no_answer" keeps the default count.
  const auto given = [&](char marker) { return text.find(marker) != std::string::npos; };
  const auto kind = fault_from_name(parts[0]);
  if (!kind) return wrong("no switch named \"" + parts[0] + "\"");
  r.kind = *kind;
  if (given('=')) {
    // The text is kept even when it is also a number: "wrong_uid=2" sets text to "2" and param to
    // 2. A wrong_uid text that is no number leaves param at 0.
    r.text = parts[1];
    long param = 0;
    if (decimal(parts[1], -1000000, 1000000, param) || register_byte(parts[1], param))
      r.param = static_cast<int>(param);
    else if (r.kind != fault::wrong_uid || parts[1].empty())
      return wrong("PARAM \"" + parts[1] + "\" is not a decimal number nor a byte in 0x hex");
  }
  long number = 0;
  if (given('*')) {
    // Zero is refused because take_first skips a rule whose count is 0, so it could never fire.
    if (!decimal(parts[2], -1, 1000000, number) || number == 0)
      return wrong("COUNT \"" + parts[2] + "\" is not -1 or a decimal number from 1 to 1000000");
    r.count = static_cast<int>(number);
  }
  if (given('#')) {
    if (!decimal(parts[3], 1, 1000000, number))
      return wrong("NTH \"" + parts[3] + "\" is not a decimal number from 1 to 1000000");
    r.nth = static_cast<int>(number);
  }
  if (given('@')) {
    if (std::find_if(std::begin(service_kinds), std::end(service_kinds),
                     [&](const char* k) { return parts[4] == k; }) == std::end(service_kinds))
      return wrong("no service request kind \"" + parts[4] + "\"");
    r.service_kind = parts[4];
  }
  // Relies on the command switches standing together in the enum; a new one must go between these
  // two enumerators to accept AFTER.
  const bool command_fault = static_cast<int>(r.kind) >= static_cast<int>(fault::command_lost_before) &&
                             static_cast<int>(r.kind) <= static_cast<int>(fault::command_refuse);
  if (given('>')) {
    if (!command_fault) return wrong("AFTER belongs to a register command switch");
    if (!hex_bytes(parts[5], r.after)) return wrong("AFTER \"" + parts[5] + "\" is not bytes in hex");
  }
  if (given(':') && !hex_bytes(parts[6], r.command)) return wrong("HEX \"" + parts[6] + "\" is not bytes in hex");
  rule = std::move(r);
  return true;
}

void fault_plan::add(fault_rule rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Must be read before the rule is moved from. A rule that waits for no command is awake at once.
  const bool awake = rule.after.empty();
  rules_.push_back({std::move(rule), 0, awake});
}

void fault_plan::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
}

namespace {

// Rules are tried in the order they were added. A rule that lets a match pass does not end the
// search, so a later rule may fire on that same match; once one fires, the rules behind it neither
// see nor count the match.
template <typename Rules, typename Matches>
std::optional<fault_rule> take_first(Rules& rules, fault kind, Matches matches) {
  for (auto it = rules.begin(); it != rules.end(); ++it) {
    if (it->rule.kind != kind || it->rule.count == 0 || !it->awake || !matches(it->rule)) continue;
    // The matches before the n-th pass untouched.
    if (it->passed + 1 < it->rule.nth) {
      // With nth 3 the first two matches raise passed to 1 and 2, and the third fires. passed then
      // stays at 2, so the following matches fire too until the count is used up.
      ++it->passed;
      continue;
    }
    // Copied before the count goes down, because the erase below may destroy the rule; the caller
    // sees the count as it was before this firing.
    fault_rule fired = it->rule;
    // A negative count is never lowered, so such a rule stays until clear.
    if (it->rule.count > 0 && --it->rule.count == 0) rules.erase(it);
    return fired;
  }
  return std::nullopt;
}

// An empty prefix fits every request, so a rule without command bytes hits any command; a prefix
// longer than the request never fits.
bool starts_with(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& prefix) {
  return prefix.size() <= request.size() && std::equal(prefix.begin(), prefix.end(), request.begin());
}

}  // namespace

std::optional<fault_rule> fault_plan::take(fault kind, const std::string& service_kind, bool unsolicited) {
  std::lock_guard<std::mutex> lock(mutex_);
  return take_first(rules_, kind, [&](const fault_rule& r) {
    if (!r.service_kind.empty() && r.service_kind != service_kind) return false;
    // Only the frame layer tells answers from unsolicited frames.
    const bool frame_layer = static_cast<int>(kind) <= static_cast<int>(fault::drop_connection);
    if (frame_layer && r.target == fault_target::answers && unsolicited) return false;
    if (frame_layer && r.target == fault_target::unsolicited && !unsolicited) return false;
    return true;
  });
}

std::optional<fault_rule> fault_plan::take_command(fault kind, const std::vector<std::uint8_t>& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  return take_first(rules_, kind, [&](const fault_rule& r) { return starts_with(request, r.command); });
}

// Looks at the kind alone and uses nothing up: a rule still asleep or with matches left to pass
// counts as well.
bool fault_plan::armed(fault kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(rules_.begin(), rules_.end(), [kind](const armed_rule& r) { return r.rule.kind == kind; });
}

// Waking is one-way and happens once per rule. Matches before it were skipped without being
// counted, so nth starts counting from here.
void fault_plan::carried_out(const std::vector<std::uint8_t>& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (armed_rule& r : rules_)
    if (!r.awake && starts_with(request, r.rule.after)) r.awake = true;
}

}  // namespace ts::kkt_emulator
