#pragma once
#include "services/ports/server_link.hpp"
#include "services/ports/session_access.hpp"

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

// The controller's customer session as the services see it.
class AppSessionAccess final : public SessionAccess {
 public:
  explicit AppSessionAccess(PhotoBoothApp& app) : app_(app) {}
  bool has_session() const override;
  Record& record() override;
  unsigned long serial() const override;
  const std::vector<cv::Mat>& photos() const override;
  int shots() const override;
  void set_composed(const cv::Mat& strip) override;
  void remember_paid() override;
  bool awaiting_payment_confirmation() const override;
  void show_changes() override;

 private:
  PhotoBoothApp& app_;
};

}  // namespace tavelune
