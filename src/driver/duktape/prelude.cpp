/*
 * Gives a script heap its console, Duktape.Logger, require and a host-based time zone offset, by
 * running one script function that receives five natives and keeps them in its closures. Console
 * and logger calls are joined to one line and passed to the driver log. A require goes through
 * resolve, the cache, load and compile in that order, and the resolved path is the cache key. The
 * module is cached before its code runs, so modules that require each other get the exports built
 * so far, and it is dropped from the cache if loading throws.
 */
#include "duktape/prelude.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <exception>

#include "device/device_base.h"
#include "duktape/duk_text.h"
#include "duktape/engine.h"
#include "duktape/kvit/native.h"
#include "duktape/script_files.h"
#include "logger/log_value.h"
#include "logger/logger_base.h"

namespace ts::driver::duk {

namespace {

// The script side of console, the logger and the module loader. It is called once with its
// natives, which stay in its closures.
constexpr const char prelude[] = R"js(
(function (write, resolve, load, compile, zoneOffset) {
  'use strict';
  var global = new Function('return this')();

  // The host's offset at the date itself, from its zone's rules: the interpreter's own takes a
  // year past 2037 from a stand-in year of the same calendar.
  Object.defineProperty(Date.prototype, 'getTimezoneOffset', {
    value: function getTimezoneOffset() {
      var time = this.getTime();
      return isNaN(time) ? NaN : zoneOffset(time);
    },
    writable: true, configurable: true
  });

  function text(args, from) {
    var parts = [];
    for (var i = from || 0; i < args.length; i++) {
      var v = args[i];
      if (typeof v === 'object' && v !== null && !(v instanceof Error)) {
        try { v = JSON.stringify(v); } catch (e) { v = String(v); }
      }
      parts.push(String(v));
    }
    return parts.join(' ');
  }
  // Levels of write: 0 information, 1 warning, 2 error, 3 debug.
  function logged(level, prefix) {
    return function () { write(level, prefix + text(arguments)); };
  }
  var console = {
    log: logged(0, ''),
    info: logged(0, ''),
    warn: logged(1, ''),
    error: logged(2, ''),
    debug: logged(3, ''),
    trace: logged(3, 'Trace: '),
    assert: function (condition) {
      if (!condition) write(2, 'Assertion failed: ' + text(arguments, 1));
    },
    dir: function (value) { write(0, Duktape.enc('jx', value)); }
  };

  var levels = ['TRC', 'DBG', 'INF', 'WRN', 'ERR', 'FTL'];
  var writes = { TRC: 3, DBG: 3, INF: 0, WRN: 1, ERR: 2, FTL: 2 };
  function Logger(name) {
    if (!(this instanceof Logger)) throw new TypeError('Duktape.Logger is a constructor');
    if (name !== undefined) this.n = String(name);
  }
  Logger.prototype.l = 2;
  Logger.prototype.n = 'anon';
  Logger.prototype.fmt = function (value) {
    if (value !== null && value !== undefined && typeof value.toLogString === 'function') return value.toLogString();
    return String(value);
  };
  Logger.prototype.raw = function (line) {
    line = String(line);
    var level = writes[line.substring(0, 3)];
    write(level === undefined ? 0 : level, line);
  };
  levels.forEach(function (name, level) {
    Logger.prototype[name === 'TRC' ? 'trace' : name === 'DBG' ? 'debug' : name === 'INF' ? 'info' :
                     name === 'WRN' ? 'warn' : name === 'ERR' ? 'error' : 'fatal'] = function () {
      if (level < this.l) return;
      var parts = [];
      for (var i = 0; i < arguments.length; i++) parts.push(this.fmt(arguments[i]));
      this.raw(name + ' ' + this.n + ': ' + parts.join(' '));
    };
  });

  var cache = {};
  function folder(path) {
    var at = path.lastIndexOf('/');
    return at < 0 ? '' : at === 0 ? '/' : path.substring(0, at);
  }
  function requireFrom(parentId) {
    var require = function (id) {
      var resolved = resolve(String(id), parentId);
      if (Object.prototype.hasOwnProperty.call(cache, resolved)) return cache[resolved].exports;
      var module = { exports: {}, id: resolved, filename: resolved, loaded: false };
      cache[resolved] = module;
      try {
        var source = load(resolved, module.exports, module);
        if (typeof source === 'string') {
          var wrapper = compile('(function (exports, require, module, __filename, __dirname) {' + source + '\n})',
                                resolved);
          wrapper.call(module.exports, module.exports, requireFrom(resolved), module, resolved, folder(resolved));
        }
        module.loaded = true;
      } catch (e) {
        delete cache[resolved];
        throw e;
      }
      return module.exports;
    };
    require.id = parentId;
    require.cache = cache;
    return require;
  }

  Object.defineProperty(global, 'console', { value: console, writable: true, configurable: true });
  Object.defineProperty(Duktape, 'Logger', { value: Logger, writable: true, configurable: true });
  Object.defineProperty(global, 'require', { value: requireFrom(''), writable: true, configurable: true });
})
)js";

// (level, text): one line of a script in the driver log.
duk_ret_t write_line(duk_context* ctx) {
  // The lookups and conversions that may raise come first; everything that builds a C++ string is
  // inside `guarded`.
  device_base& device = kvit::device_of(ctx);
  logger::logger_base* log = engine::get_logger(ctx);
  const int level = duk_to_int(ctx, 0);
  duk_to_string(ctx, 1);
  return kvit::guarded(ctx, [&] {
    // Without a logger the line is dropped quietly, so scripts can log in any setup.
    if (log == nullptr) return 0;
    // A line of any length from a script shows at most the log's limit of it, then its full
    // length, cut before it is copied out of the heap.
    std::size_t size = 0;
    // The pointer belongs to the string at index 1 and is valid as long as that string stays on
    // the stack, so nothing may replace it before the cut is done.
    const char* heap = duk_get_lstring(ctx, 1, &size);
    QString text;
    if (size <= static_cast<std::size_t>(logger::log_value_limit)) {
      text = qstring_at(ctx, 1);
    } else {
      // Steps back while the first byte left out is a UTF-8 continuation byte, so no character is
      // split. If a three-byte character starts two bytes before the limit, the cut moves back by
      // two and the whole character is omitted. Reading at the limit is within bounds, since the
      // text is longer than it.
      std::size_t cut = static_cast<std::size_t>(logger::log_value_limit);
      while (cut > 0 && (static_cast<unsigned char>(heap[cut]) & 0xC0) == 0x80) --cut;
      const std::string shown = to_utf8(std::string_view(heap, cut));
      text = QString::fromUtf8(shown.data(), static_cast<int>(shown.size())) +
             QStringLiteral("… (%1 bytes)").arg(static_cast<qulonglong>(size));
    }
    // Both values go in with a single arg call. Chained calls would also replace a "%2" that
    // happened to stand in the device's uid.
    const QString line = QStringLiteral("[%1][script] %2").arg(QString::fromStdString(device.uid()), text);
    // Level 3 has a method of its own, and a level outside 0 to 3 is logged as 0 instead of being
    // lost.
    if (level == 3)
      log->debug(line);
    else
      log->write(line, level >= 0 && level <= 2 ? level : 0);
    return 0;
  });
}

// (milliseconds since 1970 UTC): the minutes UTC is ahead of the host's local time at that
// moment, as Date's getTimezoneOffset gives them; 0 where the host's calendar has no such moment.
duk_ret_t zone_offset(duk_context* ctx) {
  const double ms = duk_require_number(ctx, 0);
  // Floor keeps moments before 1970 in the right second: -1500 ms gives -2, where truncation would
  // give -1.
  const double seconds = std::floor(ms / 1000.0);
  std::int64_t offset = 0;
  // Rejects NaN and infinities and bounds the value before it is cast to an integer; whatever is
  // rejected keeps offset 0.
  if (std::isfinite(seconds) && std::fabs(seconds) < 253402300800.0) {
    const auto moment = static_cast<std::int64_t>(seconds);
#if defined(_WIN32)
    const __time64_t t = moment;
    std::tm local{};
    // Reads the local clock fields as if they were UTC and subtracts the real moment, which leaves
    // the zone's offset: three hours ahead of UTC gives 10800 seconds.
    if (_localtime64_s(&local, &t) == 0) offset = static_cast<std::int64_t>(_mkgmtime64(&local)) - moment;
#else
    const std::time_t t = static_cast<std::time_t>(moment);
    std::tm local{};
    // tm_gmtoff is already in seconds east of UTC, with daylight saving included for this moment.
    if (localtime_r(&t, &local) != nullptr) offset = static_cast<std::int64_t>(local.tm_gmtoff);
#endif
  }
  // The sign turns because getTimezoneOffset counts from local time to UTC: 10800 seconds become
  // -180 minutes. A part of a minute is cut toward zero.
  duk_push_number(ctx, static_cast<double>(-offset / 60));
  return 1;
}

// (source, file name): compiles the eval code and gives its value, the module's wrapper.
duk_ret_t compile_module(duk_context* ctx) {
  duk_require_string(ctx, 0);
  duk_require_string(ctx, 1);
  // Takes source and file name off the stack and leaves a function; calling it evaluates the
  // parenthesised expression and leaves the wrapper. A syntax error raises here, inside the try of
  // require, so the failed module does not stay cached.
  duk_compile(ctx, DUK_COMPILE_EVAL);
  duk_call(ctx, 0);
  return 1;
}

}  // namespace

// Turns the id and the path of the requiring module into the path that serves as module id and
// cache key. The top-level require passes an empty parent.
duk_ret_t module_resolve(duk_context* ctx) {
  device_base& device = kvit::device_of(ctx);
  duk_require_string(ctx, 0);
  duk_require_string(ctx, 1);
  bool found = true;
  kvit::guarded(ctx, [&] {
    // The suffix is added without a look at the id, so require('a.js') searches for a.js.js.
    const QString file = qstring_at(ctx, 0) + QStringLiteral(".js");
    const QString parent = qstring_at(ctx, 1);
    const QString scripts = device.get_single_setting(QStringLiteral("ScriptsPath"));
    QString resolved;
    // Only the last part of the path decides. The folder stays in the result, so one bundled
    // module required through two different folders is cached under two keys.
    if (QFileInfo(file).fileName().startsWith(QLatin1String("kvit10_"))) {
      resolved = QDir::cleanPath(file);  // found in the bundle whatever the folder
    } else {
      // Beside the requiring module, else in the scripts folder; either way only a regular
      // file that lies inside the folder once its links are resolved (no folder set: nothing
      // outside the bundle is looked for).
      const QString candidate = !parent.isEmpty() && QFileInfo(parent).isFile()
                                    ? QFileInfo(parent).absolutePath() + QLatin1Char('/') + file
                                    : scripts + QLatin1Char('/') + file;
      // The base folder depends on whether the parent is a file, not on whether the candidate
      // exists. With parent /s/lib/a.js, id b means /s/lib/b.js, and a miss there is not retried
      // in the scripts folder.
      resolved = regular_file_inside(scripts, candidate);
      found = !resolved.isEmpty();
      if (!found && !scripts.isEmpty()) resolved = QDir::cleanPath(candidate);  // named in the error
    }
    // A text is pushed on failure too, because the error below takes the name from the top of the
    // stack. With no folder set it is just the requested file name.
    push_text(ctx, found || !resolved.isEmpty() ? resolved : file);
    return 0;
  });
  // Raised only here, after the strings and paths of the block above are destroyed.
  if (!found) return duk_type_error(ctx, "cannot find module: %s", duk_get_string(ctx, -1));
  return 1;
}

// Gives the source text of a resolved module. Of the three arguments passed by require only the
// first is used.
duk_ret_t module_load(duk_context* ctx) {
  duk_require_string(ctx, 0);
  // A plain value that carries the result out of `guarded`, so that errors are raised once the
  // file and strings are gone.
  enum { source, missing_bundled, not_found, unreadable } outcome = source;
  kvit::guarded(ctx, [&] {
    const QString resolved = qstring_at(ctx, 0);
    const QString name = QFileInfo(resolved).fileName();
    std::string text;
    if (name.startsWith(QLatin1String("kvit10_"))) {
      // Looked up by file name alone among the program's Qt resources, whatever folder the
      // resolved path names.
      std::optional<std::string> bundled = read_script(QStringLiteral(":/scripts/") + name);
      if (!bundled) {
        outcome = missing_bundled;
        return 0;
      }
      text = std::move(*bundled);
    } else if (!QFileInfo::exists(resolved)) {
      // Resolving found the file earlier, but it may have disappeared since, so its absence is
      // told apart from a failed read.
      outcome = not_found;
      return 0;
    } else {
      QFile file(resolved);
      if (!file.open(QIODevice::ReadOnly)) {
        outcome = unreadable;
        return 0;
      }
      const QByteArray bytes = file.readAll();
      // readAll returns the bytes it got even when reading breaks off, so the error state has to
      // be asked, or half a module could be compiled.
      if (file.error() != QFileDevice::NoError) {
        outcome = unreadable;
        return 0;
      }
      text = to_heap_text(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // The heap makes its own copy, so `text` may go out of scope. The explicit length keeps zero
    // bytes from ending the source early.
    duk_push_lstring(ctx, text.data(), text.size());
    return 0;
  });
  switch (outcome) {
    case source:
      return 1;
    case missing_bundled:
      // The script gets undefined, and require then skips compiling: the module counts as loaded,
      // with its exports left empty.
      return 0;
    case not_found:
      return duk_type_error(ctx, "cannot find module: %s", duk_get_string(ctx, 0));
    case unreadable:
      return duk_type_error(ctx, "read file error");
  }
  return 0;
}

void install_prelude(duk_context* ctx) {
  // Evaluating the text only yields the outer function on the stack; its body runs at the call
  // below.
  duk_eval_string(ctx, prelude);
  // The five natives must be pushed in the order of that function's parameters: write, resolve,
  // load, compile, zoneOffset. They are reachable through its closures alone, as none is stored as
  // a global.
  duk_push_c_function(ctx, &write_line, 2);
  duk_push_c_function(ctx, &module_resolve, 2);
  duk_push_c_function(ctx, &module_load, 3);
  duk_push_c_function(ctx, &compile_module, 2);
  duk_push_c_function(ctx, &zone_offset, 1);
  duk_call(ctx, 5);
  // The call leaves its undefined result behind, and removing it returns the stack to the height
  // it had on entry.
  duk_pop(ctx);
}

}  // namespace ts::driver::duk
