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

}  // namespace tavelune
