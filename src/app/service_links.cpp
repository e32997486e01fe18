#include "app/service_links.hpp"

#include "app/photo_booth_app.hpp"

namespace tavelune {

std::shared_ptr<ApiClient> AppServerLink::api() const { return app_.api; }
ServerLink::ErrorHandler AppServerLink::log_api_error(const std::string& label) { return app_._log_api_error(label); }
ServerLink::ErrorHandler AppServerLink::keep_report(const std::string& label, Record report) {
  return app_._keep_report(label, std::move(report));
}
void AppServerLink::keep_for_later(const Record& report) { app_.outbox().add(report); }
unsigned long AppServerLink::heartbeats_sent() const { return app_.heartbeats_sent_; }

bool AppSessionAccess::has_session() const { return app_.has_session(); }
Record& AppSessionAccess::record() { return app_.session; }
unsigned long AppSessionAccess::serial() const { return app_.session_serial_; }
const std::vector<cv::Mat>& AppSessionAccess::photos() const { return app_.session_photos; }
int AppSessionAccess::shots() const { return app_.session_shots(); }
void AppSessionAccess::set_composed(const cv::Mat& strip) { app_.session_composed = strip; }
void AppSessionAccess::remember_paid() { app_.remember_paid_session(); }
bool AppSessionAccess::awaiting_payment_confirmation() const { return app_.awaiting_payment_confirmation(); }
void AppSessionAccess::show_changes() { app_.refresh_current_frame(); }

}  // namespace tavelune
