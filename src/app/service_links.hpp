#pragma once
#include "services/ports/server_link.hpp"

namespace tavelune {

class PhotoBoothApp;

// The controller's link to the server as the services see it.
class AppServerLink final : public ServerLink {
 public:
  explicit AppServerLink(PhotoBoothApp& app) : app_(app) {}
  std::shared_ptr<ApiClient> api() const override;
  ErrorHandler log_api_error(const std::string& label) override;
  ErrorHandler keep_report(const std::string& label, Record report) override;
  void keep_for_later(const Record& report) override;
  unsigned long heartbeats_sent() const override;

 private:
  PhotoBoothApp& app_;
};

}  // namespace tavelune
