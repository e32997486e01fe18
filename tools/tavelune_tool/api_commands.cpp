/*
 * Turns one command line into one call on ApiClient and prints the reply as JSON. run_api splits
 * the arguments, looks up the first positional in the operations() table and packs the remaining
 * NAME=VALUE items into Params. The chosen entry first refuses names it does not take, then
 * converts its values and calls the client. Input of the wrong form raises UsageError, which
 * leaves run_api uncaught, while an ApiError is printed here and becomes exit code 1.
 */
#include <climits>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>

#include "arg_parser.hpp"
#include "commands.hpp"
#include "core_logic/api/api_client.hpp"
#include "core_logic/config.hpp"
#include "core_logic/control_chars.hpp"
#include "core_logic/host.hpp"
#include "core_logic/json_depth.hpp"
#include "core_logic/telemetry.hpp"
#include "core_logic/version.hpp"

namespace tavelune::tool {
namespace {

// NAME=VALUE arguments; a VALUE that parses as JSON is JSON, otherwise text.
class Params {
 public:
  // Splits at the first '=', so "a=b=c" is name a with value "b=c", and "message=" is a present
  // but empty value. A name given twice keeps its last value in both maps.
  explicit Params(const std::vector<std::string>& items) {
    for (const auto& item : items) {
      auto eq = item.find('=');
      if (eq == std::string::npos || eq == 0) throw UsageError("expected NAME=VALUE, got '" + item + "'");
      const std::string name = item.substr(0, eq), value = item.substr(eq + 1);
      // The UsageError thrown inside this block is not a JSON exception, so it passes the handler
      // below instead of being taken for plain text.
      try {
        // The parser recurses per level; text nested deeper is not a value of ours.
        if (json_nesting_exceeds(value, 64)) throw UsageError(name + " is nested too deeply");
        values_[name] = Record::parse(value);
      } catch (const nlohmann::json::exception&) {
        // Not valid JSON, so the text itself becomes a JSON string. This covers words, the empty
        // value and numbers with a leading zero such as 007.
        values_[name] = value;
      }
      // Filled under the same names as values_; text() relies on that when it finds a name here
      // and then uses values_.at().
      raw_[name] = value;
    }
  }
  // Guards against misspelt optional parameters: without it "mesage=x" would be ignored and the
  // fallback sent with no hint to the user.
  void allow(std::initializer_list<const char*> names) const {
    for (const auto& [name, v] : values_)
      if (std::none_of(names.begin(), names.end(), [&](const char* n) { return name == n; }))
        throw UsageError("unknown parameter " + name);
  }
  bool has(const std::string& n) const { return values_.count(n) > 0; }
  const Record& json(const std::string& n) const {
    auto it = values_.find(n);
    if (it == values_.end()) throw UsageError("missing parameter " + n);
    return it->second;
  }
  Record json_or(const std::string& n, Record fallback) const { return has(n) ? json(n) : fallback; }
  // Text parameters keep exactly what was typed ("007" stays "007"), except
  // that a JSON string stands for its content ('"123456"' is 123456).
  std::string text(const std::string& n) const {
    auto it = raw_.find(n);
    if (it == raw_.end()) throw UsageError("missing parameter " + n);
    if (const Record& v = values_.at(n); v.is_string()) return v.get<std::string>();
    return it->second;
  }
  // A parameter given as empty counts as given: "hostname=" yields the empty text, not the
  // fallback.
  std::string text_or(const std::string& n, const std::string& fallback) const { return has(n) ? text(n) : fallback; }
  long long integer(const std::string& n) const {
    auto v = as_int(json(n));
    if (!v) throw UsageError(n + " must be a whole number");
    return *v;
  }
  // A whole number in [lo, hi]; anything else is refused, never wrapped.
  long long integer_in(const std::string& n, long long lo, long long hi) const {
    // Callers cast the result to int, so the bounds they pass must lie within int for the cast to
    // keep the value.
    const long long v = integer(n);
    if (v < lo || v > hi)
      throw UsageError(n + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    return v;
  }

 private:
  std::map<std::string, Record> values_;
  std::map<std::string, std::string> raw_;
};

// The '@' says that the value is a path and not the content: "@strip.jpg" reads strip.jpg. A
// missing '@' is a usage error, an unreadable file a runtime error. Binary mode keeps the bytes
// from being translated on platforms that alter line ends.
std::string read_at_file(const std::string& value) {
  if (value.empty() || value[0] != '@') throw UsageError("jpeg_bytes must be @FILE");
  std::ifstream in(value.substr(1), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + value.substr(1));
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Operation = std::function<Record(ApiClient&, const Params&)>;

// Built on the first call and kept until the program ends, so run_api may hold an iterator into
// it. A new entry has to list in allow() each name it reads, or the user could not pass it.
const std::map<std::string, Operation>& operations() {
  static const std::map<std::string, Operation> ops{
      {"pair", [](ApiClient& c, const Params& p) {
         p.allow({"pairing_code", "hostname", "os_info", "app_version"});
         // The fallbacks are function arguments, so hostname() and os_info() run even when the
         // user supplied both values.
         return c.pair(p.text("pairing_code"), p.text_or("hostname", hostname()), p.text_or("os_info", os_info()),
                       p.text_or("app_version", APP_VERSION));
       }},
      {"heartbeat", [](ApiClient& c, const Params& p) {
         p.allow({"telemetry"});
         return c.heartbeat(p.json_or("telemetry", Record::object()));
       }},
      {"update_layout", [](ApiClient& c, const Params& p) {
         p.allow({"key", "val"});
         return c.update_layout(p.text("key"), static_cast<int>(p.integer_in("val", 0, 1)));
       }},
      {"ack_command", [](ApiClient& c, const Params& p) {
         p.allow({"command_id", "result", "message"});
         return c.ack_command(p.integer("command_id"), p.text("result"), p.text_or("message", ""));
       }},
      {"queue", [](ApiClient& c, const Params& p) {
         p.allow({"action", "session_code", "layout"});
         return c.queue(p.text("action"), p.text("session_code"), p.text_or("layout", ""));
       }},
      {"print_log", [](ApiClient& c, const Params& p) {
         p.allow({"trx_id", "status", "message", "file_name", "copies"});
         // Left out, copies is 1; an explicit 0 is accepted and sent as 0. The upper bound is what
         // makes the cast to int lossless.
         return c.print_log(p.text("trx_id"), p.text("status"), p.text_or("message", ""), p.text_or("file_name", ""),
                            static_cast<int>(p.has("copies") ? p.integer_in("copies", 0, INT_MAX) : 1));
       }},
      {"print_log_update", [](ApiClient& c, const Params& p) {
         p.allow({"log_id", "status", "message"});
         return c.print_log_update(p.integer("log_id"), p.text("status"), p.text_or("message", ""));
       }},
      {"payment_price", [](ApiClient& c, const Params& p) {
         p.allow({"choice"});
         // The choice goes on as JSON, not text: choice=2 arrives as a number, choice=abc as a
         // string and choice={"n":2} as an object.
         return c.payment_price(p.json("choice"));
       }},
      {"payment_quote", [](ApiClient& c, const Params& p) {
         p.allow({"choice", "voucher_code"});
         return c.payment_quote(p.json("choice"), p.text_or("voucher_code", ""));
       }},
      {"payment_create", [](ApiClient& c, const Params& p) {
         p.allow({"session_code", "choice", "voucher_code"});
         return c.payment_create(p.text("session_code"), p.json("choice"), p.text_or("voucher_code", ""));
       }},
      {"payment_status", [](ApiClient& c, const Params& p) {
         p.allow({"payment_id"});
         return c.payment_status(p.integer("payment_id"));
       }},
      {"payment_cancel", [](ApiClient& c, const Params& p) {
         p.allow({"payment_id"});
         return c.payment_cancel(p.integer("payment_id"));
       }},
      {"upload_photo", [](ApiClient& c, const Params& p) {
         p.allow({"session_code", "layout", "jpeg_bytes", "filename"});
         // The picture is read while the arguments are built, so an unreadable file stops the
         // command before upload_photo is called.
         return c.upload_photo(p.text("session_code"), p.text_or("layout", ""), read_at_file(p.text("jpeg_bytes")),
                               p.text_or("filename", "strip.jpg"));
       }},
      {"fetch_bytes", [](ApiClient& c, const Params& p) {
         p.allow({"url", "timeout", "out"});
         double timeout = 15.0;
         if (p.has("timeout")) {
           auto t = as_number(p.json("timeout"));
           // The value may be fractional: 0.5 and 3600 pass, 0 and 3601 are refused.
           if (!t || *t <= 0 || *t > 3600) throw UsageError("timeout must be a number of seconds above 0, at most 3600");
           timeout = *t;
         }
         // Downloads before the output file is opened. Opening truncates, so an exception from
         // fetch_bytes leaves an existing file as it was.
         const std::string bytes = c.fetch_bytes(p.text("url"), timeout);
         Record r{{"bytes", bytes.size()}};
         if (p.has("out")) {
           std::ofstream out(p.text("out"), std::ios::binary);
           out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
           // The flush pushes buffered bytes out while an error can still be reported; the
           // destructor would swallow it. A failed open also shows here, because the stream is
           // then already in a failed state.
           if (!out.flush()) throw std::runtime_error("cannot write " + p.text("out"));
           r["out"] = p.text("out");
         }
         return r;
       }},
  };
  return ops;
}

int run_api(const Args& args) {
  ParsedArgs a(args, {"server", "token"});
  if (a.positional().empty()) throw UsageError("missing OPERATION");
  const std::string op = a.positional()[0];
  auto it = operations().find(op);
  if (it == operations().end()) throw UsageError("unknown operation " + op);
  // Everything after the operation name is a parameter. A malformed one is refused here, before
  // the configuration is loaded.
  const Params params(std::vector<std::string>(a.positional().begin() + 1, a.positional().end()));
  Record config;
  // The stored configuration is loaded when at least one option is missing. With both given, the
  // command does not read it.
  if (!a.value("server") || !a.value("token")) config = load_config();
  const std::string server = a.value("server").value_or(text_or(config, "server_url", ""));
  std::optional<std::string> token = a.value("token");
  if (token && has_control_chars(*token)) throw UsageError("--token must not contain control characters");
  if (!token) {
    // An empty stored token counts as no token, so the client gets nullopt instead of an empty
    // string. An explicit "--token=" is different: it stays empty and does not fall back to the
    // stored one.
    std::string stored = text_or(config, "device_token", "");
    if (!stored.empty()) token = stored;
  }
  ApiClient client(server, token);
  try {
    // The line breaks come from dump(2) and keep the indented layout readable; other control
    // characters in the server's reply are escaped before they reach the terminal.
    std::cout << escape_controls(it->second(client, params).dump(2), /*keep_line_breaks=*/true) << "\n";
    return 0;
  } catch (const ApiError& e) {
    // Here line breaks are escaped too, so a server message cannot spread the error over several
    // lines. An error without a code prints "null" in its place.
    std::cout << "error: " << escape_controls(e.code.value_or("null")) << " " << e.status_code << " "
              << escape_controls(e.message()) << "\n";
    return 1;
  }
}

}  // namespace

// The summary repeats the keys of operations() by hand, so an operation added to the table has to
// be added to this text as well.
std::vector<Command> api_commands() {
  return {{"api", "api [--server URL] [--token TOKEN] OPERATION [NAME=VALUE]...",
           "call one admin server operation (pair, heartbeat, update_layout, ack_command, queue, print_log, "
           "print_log_update, payment_price, payment_quote, payment_create, payment_status, payment_cancel, "
           "upload_photo, fetch_bytes) and print the reply",
           run_api}};
}

}  // namespace tavelune::tool
