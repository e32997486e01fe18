#pragma once
#include <map>
#include <memory>
#include <string>

#include "support/fake_host.hpp"
#include "support/fake_inspector_host.hpp"
#include "ui_screens/framework/kiosk_page.hpp"
#include "kiosk_base/page_names.hpp"

namespace tavelune::test {

// The inspector's controller and the eight screens it edits, sharing one set
// of page configurations as in the kiosk.
struct InspectorKiosk : FakeInspectorHost {
  FakeHost kiosk;
  std::map<std::string, std::unique_ptr<PlaceholderPage>> screens;

  InspectorKiosk() {
    kiosk.edit_mode = true;
    for (const char* page : pages::ALL_PAGES) {
      screens[page] = std::make_unique<PlaceholderPage>(page, nullptr, kiosk);
      pages[page] = screens[page].get();
    }
  }
  Record& screen_configs() override { return kiosk.configs; }
  void set_session_time_left(int seconds) override {
    FakeInspectorHost::set_session_time_left(seconds);
    kiosk.time_left = seconds;
  }
  PlaceholderPage& screen(const std::string& page) { return *screens.at(page); }
};

}  // namespace tavelune::test
