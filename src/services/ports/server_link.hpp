#pragma once
#include <functional>
#include <memory>
#include <string>

#include "core_logic/api/api_client.hpp"
#include "core_logic/record.hpp"

namespace tavelune {

// What a service may ask of the kiosk's link to its server: the client, and
// the two ways a background report's failure is handled.
class ServerLink {
 public:
  using ErrorHandler = std::function<void(const ApiError&, bool is_auth)>;
  virtual ~ServerLink() = default;

  virtual std::shared_ptr<ApiClient> api() const = 0;
  // Re-pairs on a refused token, logs "[api:{label}] ..." otherwise.
  virtual ErrorHandler log_api_error(const std::string& label) = 0;
  // Like log_api_error, and keeps the report to send later when that is safe.
  virtual ErrorHandler keep_report(const std::string& label, Record report) = 0;
  // Keeps a report the server has not had yet, to send once it answers.
  virtual void keep_for_later(const Record& report) = 0;
  // The number of the last heartbeat sent (0: none yet).
  virtual unsigned long heartbeats_sent() const = 0;
};

}  // namespace tavelune
