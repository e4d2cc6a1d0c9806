#include "kkt_emulator/fault.h"

#include <algorithm>
#include <utility>

namespace ts::kkt_emulator {

namespace {

struct named_fault {
  fault kind;
  const char* name;
};

constexpr named_fault fault_names[] = {
    {fault::wrong_crc, "wrong_crc"},
    {fault::bad_escape, "bad_escape"},
    {fault::oversize_length, "oversize_length"},
    {fault::bad_id, "bad_id"},
    {fault::duplicate_answer, "duplicate_answer"},
    {fault::unsent_id, "unsent_id"},
    {fault::split_bytes, "split_bytes"},
    {fault::join_frames, "join_frames"},
    {fault::garbage_before, "garbage_before"},
    {fault::oversize_chunk, "oversize_chunk"},
    {fault::slow_answer, "slow_answer"},
    {fault::no_answer, "no_answer"},
    {fault::drop_connection, "drop_connection"},
    {fault::wrong_uid, "wrong_uid"},
    {fault::invalid_utf8_uid, "invalid_utf8_uid"},
    {fault::result_code, "result_code"},
    {fault::async_abort, "async_abort"},
    {fault::add_status, "add_status"},
    {fault::refuse, "refuse"},
    {fault::no_async, "no_async"},
    {fault::duplicate_async, "duplicate_async"},
    {fault::async_wrong_task, "async_wrong_task"},
    {fault::async_short, "async_short"},
    {fault::stale_async, "stale_async"},
    {fault::exchange_short_record, "exchange_short_record"},
    {fault::exchange_block_twice, "exchange_block_twice"},
    {fault::exchange_index_past_end, "exchange_index_past_end"},
    {fault::exchange_drop_link, "exchange_drop_link"},
    {fault::command_lost_before, "command_lost_before"},
    {fault::command_lost_after, "command_lost_after"},
    {fault::command_drop_before, "command_drop_before"},
    {fault::command_drop_after, "command_drop_after"},
    {fault::command_refuse, "command_refuse"},
    {fault::cover_open, "cover_open"},
    {fault::paper_out, "paper_out"},
};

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
