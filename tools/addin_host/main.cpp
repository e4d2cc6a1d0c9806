// addin_host: the test host as a program, for cases that need a process of their own (no core
// driver, another core driver, another environment).
//
//   addin_host --addin <library> [--core <library>] [<script>]
//
// The script (standard input when none is named) holds one call per line:
//   <method name or #index> [argument ...]
// with the arguments empty, null, r4, date, pstr (those type codes with no value), i4:<n>,
// r8:<x>, bool:true|false, blob:<hex> or "<text>" (with \" \\ \n). Lines starting with # and a
// space, and empty lines, are skipped. For each call it prints
//   <method> -> <true|false> result <value>
//     param <n> <value>
//     error <code> <source>: <description>
// and at the end "memory: balanced" or "memory: <n> outstanding" and one line per fault.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "addin_host/host.h"

namespace {

using ts::addin_host::value;

constexpr const char* usage_text =
    "usage: addin_host --addin <library> [--core <library>] [<script>]\n"
    "  loads the core driver (global symbols) and the add-in, runs the script's calls (standard\n"
    "  input when no script is named), one per line: <method name or #index> [argument ...]\n"
    "  -h, --help  print this text and end\n";

int usage(const std::string& problem) {
  std::cerr << "addin_host: " << problem << "\n" << usage_text;
  return 2;
}

bool read_text(std::istringstream& in, std::string& text) {
  text.clear();
  in.get();  // the opening quote
  for (char c; in.get(c);) {
    if (c == '"') return true;
    if (c == '\\' && in.get(c)) c = c == 'n' ? '\n' : c;
    text += c;
  }
  return false;
}

bool read_argument(std::istringstream& in, value& arg) {
  in >> std::ws;
  if (in.peek() == '"') {
    std::string text;
    if (!read_text(in, text)) return false;
    arg = value::text(text);
    return true;
  }
  std::string word;
  in >> word;
  const auto rest = [&](const char* prefix) { return word.substr(std::char_traits<char>::length(prefix)); };
  if (word == "empty")
    arg = value::empty();
  else if (word == "null")
    arg = value::of_type(VTYPE_NULL);
  else if (word == "r4")
    arg = value::of_type(VTYPE_R4);
  else if (word == "date")
    arg = value::of_type(VTYPE_DATE);
  else if (word == "pstr")
    arg = value::of_type(VTYPE_PSTR);
  else if (word.rfind("i4:", 0) == 0)
    arg = value::i4(std::stoi(rest("i4:")));
  else if (word.rfind("r8:", 0) == 0)
    arg = value::r8(std::stod(rest("r8:")));
  else if (word == "bool:true" || word == "bool:false")
    arg = value::boolean(word == "bool:true");
  else if (word.rfind("blob:", 0) == 0) {
    const std::string hex = rest("blob:");
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
      bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    arg = value::blob(bytes);
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string addin, core, script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << usage_text;
      return 0;
    }
    if (arg == "--addin" || arg == "--core") {
      if (i + 1 >= argc) return usage(arg + " needs a library");
      (arg == "--addin" ? addin : core) = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      return usage("unknown argument " + arg);
    }
  }
  if (addin.empty()) return usage("--addin is required");
  std::ifstream file;
  if (!script.empty()) {
    file.open(script);
    if (!file) return usage("cannot read the script " + script);
  }
  ts::addin_host::host host;
  std::string why;
  if (!host.load(addin, core, &why) || !host.create(&why)) {
    std::cerr << "addin_host: " << why << "\n";
    return 1;
  }
  std::istream& lines = script.empty() ? std::cin : file;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.rfind("# ", 0) == 0) continue;
    std::istringstream in(line);
    std::string method;
    in >> method;
    std::vector<value> args;
    for (value arg; (in >> std::ws, !in.eof());) {
      try {
        if (!read_argument(in, arg)) throw std::invalid_argument(line);
      } catch (const std::exception&) {
        std::cerr << "addin_host: cannot read the arguments of: " << line << "\n";
        return 2;
      }
      args.push_back(arg);
    }
    const auto result = method[0] == '#' ? host.call(std::stol(method.substr(1)), args) : host.call(method, args);
    std::cout << method << " -> " << (result.returned ? "true" : "false") << " result " << result.result.describe()
              << "\n";
    // The user password is a secret here as in the add-in's log: its value is never printed.
    const bool secret = (method == "SetParameter" || method == "УстановитьПараметр") && !args.empty() &&
                        args[0].utf8() == "UserPassword";
    for (std::size_t i = 0; i < result.params.size(); ++i)
      std::cout << "  param " << i << " " << (secret && i == 1 ? std::string("(hidden)") : result.params[i].describe())
                << "\n";
    for (const auto& r : result.reports)
      std::cout << "  error " << r.code << " " << r.source << ": " << r.description << "\n";
  }
  host.destroy();
  if (host.memory().balanced()) {
    std::cout << "memory: balanced\n";
  } else {
    std::cout << "memory: " << host.memory().outstanding() << " outstanding\n";
    for (const auto& fault : host.memory().faults()) std::cout << "  fault " << fault << "\n";
  }
  return 0;
}
