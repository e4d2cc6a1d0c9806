/*
 * Stands in for a script engine by answering each request with an error result and running
 * nothing. Both JSON entries share one parse check, so validation answers just as processing does,
 * even for a well-formed task.
 */
#include "device/missing_engine.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "dictionary/error.h"

namespace ts::driver {

namespace {

script_result not_carried_out() {
  return script_result(error::to_int(error::not_supported), error::description(error::not_supported).toStdString());
}

script_result task_answer(const std::string& task) {
  QJsonParseError parse{};
  // Only the parse error is used; the document is dropped. The size is passed explicitly, so a
  // zero byte inside the task does not cut the text short.
  QJsonDocument::fromJson(QByteArray(task.data(), static_cast<int>(task.size())), &parse);
  if (parse.error != QJsonParseError::NoError)
    return script_result(error::to_int(error::receipt_parse_error), parse.errorString().toStdString());
  return not_carried_out();
}

}  // namespace

script_result missing_engine::process_json(const std::string& task, const std::string&) { return task_answer(task); }

script_result missing_engine::validate_json(const std::string& task, const std::string&) { return task_answer(task); }

script_result missing_engine::exec_driver_script(const std::string&, const std::string&, const std::string&) {
  return not_carried_out();
}

std::unique_ptr<engine_base> make_engine(device&, logger::logger_base&) { return std::make_unique<missing_engine>(); }

}  // namespace ts::driver
