// libFuzzer target over the test program's TLV reader and its readers of the FN archive files:
// the input read as TLVs (as a tree, searched, as value texts in every view, as the marking
// operator's text) and as an ".fnc" file. Nothing may read past the input, and what the reader
// gives back must stay inside it. Built and run by scripts/fuzz_archive.sh.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/crpt_archive.h"
#include "archive/fns_archive.h"
#include "archive/tlv_tree.h"
#include "archive/value_text.h"

namespace {

namespace ar = ts::driver_test::archive;

void check(bool condition) {
  if (!condition) std::abort();
}

// Every node's value fits the input, and errors carry nothing.
void walk(const std::vector<ar::tlv_node>& nodes, std::size_t limit) {
  for (const ar::tlv_node& n : nodes) {
    check(n.value.size() <= limit);
    if (n.format_error) check(n.value.empty() && n.children.empty());
    for (const ar::value_view view : {ar::value_view::document_tree, ar::value_view::registration_table,
                                      ar::value_view::archive, ar::value_view::crpt_text})
      (void)ar::value_text(n.tag, n.value, view);
    walk(n.children, n.value.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ar::bytes input(data, data + size);
  walk(ar::parse_tlv_tree(input), size);
  (void)ar::search_archive_tag(1040, input.data(), input.size());
  (void)ar::marks_goods(1059, input);
  QString text;
  ar::crpt_doc_line(1059, input, text, 1);

  QString error;
  const std::optional<ar::fnc_contents> file = ar::read_fnc(input, &error);
  if (file) {
    std::size_t records = 0;
    for (const ar::fnc_row& row : file->rows) records += row.record.size();
    check(records + ar::fnc_header_size == size);
  } else {
    check(error == ar::record_length_error() || error == ar::document_length_error());
  }
  return 0;
}
