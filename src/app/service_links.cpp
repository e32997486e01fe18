/*
 * Routes server news: payment settings and device settings go to the content store, other content
 * through the app.
 */
#include "app/service_links.hpp"

#include "app/photo_booth_app.hpp"
#include "kiosk_base/page_names.hpp"

namespace tavelune {

void AppServerNews::device_settings(const Record& settings) {
  // Applied before the redraw, so the screen reads the new values; unchanged settings cause none.
  const bool changed = app_.content_store().apply_device_settings(settings);
  const auto& shown = app_.current_frame_name();
  if (changed && shown && pages::listed(pages::SHOW_DEVICE_SETTINGS, *shown)) app_.refresh_current_frame();
}

void AppServerNews::payment_settings(const Record& payment) { app_.content_store().merge_payment(payment); }

void AppServerNews::content(const Record& content) { app_.apply_content(content); }

}  // namespace tavelune
