#pragma once

#include <QString>
#include <optional>
#include <string>

// Where the script of a task comes from: the user's folder, the bundle ":/scripts/" compiled
// into the driver, or the answer for a type that has no script.
namespace ts::driver::duk {

// The whole text of a script file or resource, in the heap's form. One that cannot be opened
// gives nothing and the line "file not opened!" on standard output.
std::optional<std::string> read_script(const QString& path);

// The user's file "<scripts_path>/json_<type>.js" when it may serve the task: the folder is
// set, the type is one plain name (letters, digits, '_'), and the file is a regular file that
// really lies inside the folder, and neither it nor the folder is another user's or writable by
// others. Otherwise empty; `refusal` gets why when such a file is there but may not run.
QString user_task_file(const std::string& scripts_path, const std::string& type, QString* refusal = nullptr);

// The real path of `path` when it is a regular file inside `folder` once every link is
// resolved; empty otherwise (outside, a folder, a device, missing, or no folder given), and
// when the file or the folder belongs to neither the user nor root or is writable by the group
// or others (then `refusal` gets why).
QString regular_file_inside(const QString& folder, const QString& path, QString* refusal = nullptr);

// True for the task types that have a bundled script.
bool is_builtin_type(const std::string& type);

// The script that answers every task of a type without a script: 503 "type: <type> не
// поддерживается". The type is string data of the script, never code.
std::string unsupported_type_script(const std::string& type);

// Makes sure the bundle is registered (the driver's static library leaves it to its user).
void register_bundle();

}  // namespace ts::driver::duk
