#pragma once

// JSON texts in log lines: a task, a task's answer and a script's parameters can carry register
// passwords (the password settings a setDeviceParameters task writes or a getDeviceParameters
// task reads back) or a caller's own secrets: passwords, PINs, tokens. Their log form masks
// those values.

#include <QString>

namespace ts::driver {

// The text as a log line may show it, cut to the log's limit: the value of every member, at any
// depth, whose name names a secret (password, passwd, pwd, secret or token anywhere in it, in
// any case; pw, pin or pass as a word of it), and the "value" of every {"key": n, "value": ...}
// whose register setting n is secret, shown as the mask. A text that is not JSON cannot be masked reliably and
// is shown only by its length; an empty text stays empty.
QString json_log_text(const QString& json);

// A script's code as a log line shows it: by its length only, since a literal in it may be a
// password.
QString script_code_log_text(const QString& code);

}  // namespace ts::driver
