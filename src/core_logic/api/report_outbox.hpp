#pragma once
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core_logic/api/api_error.hpp"
#include "core_logic/record.hpp"

namespace tavelune {

class ApiClient;

namespace api {

// Reports to the server that could not be delivered (queue reports, print
// logs, uploads of finished strips), kept in a small file so that they reach
// the admin once the server answers again, also after a restart.
//
// Only reports that are safe to send twice wait here: a queue report or a print
// log whose request never reached the server (no connection, no token, a
// refused token), and uploads, which the server stores under the strip's file
// name and so replaces rather than repeats. A queue report or print log the
// server may have acted on (a time-out, a lost answer, a server error) would
// be counted twice if sent again; it is logged and not kept.
class ReportOutbox {
 public:
  static constexpr std::size_t MAX_ENTRIES = 200;

  explicit ReportOutbox(std::filesystem::path file);

  // Keeps `report` (an object with "kind" and its fields) and stores the list.
  // Past MAX_ENTRIES the oldest is dropped, and logged. Returns its id.
  long long add(Record report);
  void remove(long long id);
  // The reports waiting, oldest first, each with its "id".
  const std::vector<Record>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }

 private:
  void store() const;
  std::filesystem::path file_;
  std::vector<Record> entries_;
  long long next_id_ = 1;
};

// A queue report, a print log or an upload as a record for the outbox.
Record queue_report(const std::string& action, const std::string& session_code, const std::string& layout);
Record print_log_report(const std::string& session_code, const std::string& status, const std::string& message,
                        const std::string& file_name, int copies);
Record upload_report(const std::string& session_code, const std::string& layout, const std::filesystem::path& strip);

// True when the request certainly never reached the server: no connection
// could be opened, the client had no token, or the server refused the token.
bool never_reached_server(const ApiError& error);
// True when sending `report` again cannot make the server count it twice.
bool safe_to_send_again(const Record& report, const ApiError& error);

// Sends one report of the outbox (a worker thread's job); throws ApiError.
void send_report(ApiClient& client, const Record& report);

}  // namespace api
}  // namespace tavelune
