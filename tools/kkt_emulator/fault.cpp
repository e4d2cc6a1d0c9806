#include "kkt_emulator/fault.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace ts::kkt_emulator {

namespace {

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

constexpr bool in_enum_order() {
  for (std::size_t i = 0; i < std::size(fault_names); ++i)
    if (static_cast<std::size_t>(fault_names[i].kind) != i) return false;
  return true;
}
static_assert(in_enum_order(), "a row for each switch, in the order of the enum");

}  // namespace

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
  return "?";
}

std::string fault_listing() {
  std::size_t width = 0;
  for (const auto& f : fault_names) width = std::max(width, std::strlen(f.name));
  std::string out;
  for (const auto& f : fault_names) {
    out += "         ";
    out += f.name;
    if (f.summary != nullptr && *f.summary != '\0') {
      out.append(width + 2 - std::strlen(f.name), ' ');
      out += f.summary;
    }
    out += '\n';
  }
  return out;
}

void fault_plan::add(fault_rule rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(std::move(rule));
}

void fault_plan::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.clear();
}

std::optional<fault_rule> fault_plan::take(fault kind, const std::string& service_kind, bool unsolicited) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->kind != kind || it->count == 0) continue;
    if (!it->service_kind.empty() && it->service_kind != service_kind) continue;
    // Only the frame layer tells answers from unsolicited frames.
    const bool frame_layer = static_cast<int>(kind) <= static_cast<int>(fault::drop_connection);
    if (frame_layer && it->target == fault_target::answers && unsolicited) continue;
    if (frame_layer && it->target == fault_target::unsolicited && !unsolicited) continue;
    fault_rule fired = *it;
    if (it->count > 0 && --it->count == 0) rules_.erase(it);
    return fired;
  }
  return std::nullopt;
}

std::optional<fault_rule> fault_plan::take_command(fault kind, const std::vector<std::uint8_t>& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->kind != kind || it->count == 0) continue;
    if (it->command.size() > request.size() || !std::equal(it->command.begin(), it->command.end(), request.begin())) {
      continue;
    }
    fault_rule fired = *it;
    if (it->count > 0 && --it->count == 0) rules_.erase(it);
    return fired;
  }
  return std::nullopt;
}

bool fault_plan::armed(fault kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(rules_.begin(), rules_.end(), [kind](const fault_rule& r) { return r.kind == kind; });
}

}  // namespace ts::kkt_emulator
