#pragma once
#include <string>
#include <utility>

#include "core_logic/record.hpp"
#include "services/settings/kiosk_settings.hpp"

namespace tavelune::test {

// Sets `changes` over one page's record through the settings' own
// operations, the way the inspector changes a page (a page without a record
// gets one holding just the changes).
inline void change_page_config(KioskSettings& settings, const std::string& page, const Record& changes) {
  Record cfg = settings.page_config(page);
  if (!cfg.is_object()) cfg = Record::object();
  for (const auto& [key, value] : changes.items()) cfg[key] = value;
  settings.set_page_config(page, std::move(cfg));
}

}  // namespace tavelune::test
