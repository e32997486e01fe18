/*
 * In-memory versions of the ports the services work through, so a service can be tested without
 * screens, stored settings or a reachable server. Each one implements a port over public fields:
 * the test sets the fields that answer questions and reads those that collect requests. They share
 * no state with one another, so a test that needs two of them to agree, say on the page shown and
 * the session, sets both.
 */
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/api/report_outbox.hpp"
#include "services/ports/config_store.hpp"
#include "services/ports/offer.hpp"
#include "services/ports/paper_stock.hpp"
#include "services/ports/screen_port.hpp"
#include "services/ports/server_link.hpp"
#include "services/ports/session_access.hpp"
#include "services/ports/styled_screens.hpp"

namespace tavelune::test {

// A server link whose client points at a port nobody listens on: every call
// fails at once, and what the services keep for later is counted.
struct StandInServer : ServerLink {
  std::shared_ptr<ApiClient> client = std::make_shared<ApiClient>("http://127.0.0.1:9/web_admin/", "token");
  std::vector<Record> kept;
  int errors_logged = 0;
  unsigned long beats = 0;
  std::shared_ptr<ApiClient> api() const override { return client; }
  ErrorHandler log_api_error(const std::string&) override {
    return [this](const ApiError&, bool) { ++errors_logged; };
  }
  ErrorHandler keep_report(const std::string&, Record report) override {
    return [this, report](const ApiError&, bool) { kept.push_back(report); };
  }
  // Needs no error: the report lands in kept straight away, in the same list as those from failed
  // calls.
  void keep_for_later(const Record& report) override { kept.push_back(report); }
  unsigned long heartbeats_sent() const override { return beats; }
};

// The kiosk's configuration held in the open, never stored.
struct StandInConfig : ConfigStore {
  Record record = Record::object();
  const Record& config() const override { return record; }
  void set_pairing(const Record& pairing) override { record.update(pairing); }
  void clear_pairing() override {
    // Just the three device keys go; other settings, such as a server address, stay in the record.
    for (const char* key : {"device_id", "device_token", "device_name"}) record.erase(key);
  }
};

// Screens that only note what the services asked of them.
struct StandInScreens : ScreenPort {
  std::optional<std::string> page;
  bool editing = false;
  std::map<std::string, int> seconds;   // a page's time; pages not listed do not exist
  std::vector<std::pair<std::string, int>> ticks;
  std::vector<std::string> expired;
  bool paying = false;
  std::vector<std::string> pairing_texts;
  int redraws = 0;

  // Takes any name, even one that has_page() denies.
  void show(const std::string& p) override { page = p; }
  void redraw_shown() override { ++redraws; }
  std::optional<std::string> shown() const override { return page; }
  bool edit_mode() const override { return editing; }
  bool has_page(const std::string& p) const override { return seconds.count(p) > 0; }
  // The map answers both questions: seconds["A"] = 30 makes page A exist with 30 seconds, and an
  // entry of 0 is an existing page with time 0, not a missing one.
  std::optional<int> timer_seconds(const std::string& p) override {
    auto it = seconds.find(p);
    return it == seconds.end() ? std::nullopt : std::optional<int>(it->second);
  }
  void timer_tick(const std::string& p, int left) override { ticks.emplace_back(p, left); }
  void timer_expired(const std::string& p) override { expired.push_back(p); }
  bool payment_pending(const std::string&) override { return paying; }
  void tell_pairing_status(const std::string& status) override { pairing_texts.push_back(status); }
};

// Screens that note which of them were restyled, with a look of their own:
// a fresh record, a font and accent, and two presets ("star" with its own
// font, "plain" in the theme's).
struct StandInStyledScreens : StyledScreens {
  bool editing = false;
  std::vector<std::string> restyled, repositioned;
  int backgrounds = 0;

  void restyle(const std::string& p) override { restyled.push_back(p); }
  void reset_positions(const std::string& p) override { repositioned.push_back(p); }
  void background_changed() override { ++backgrounds; }
  bool edit_mode() const override { return editing; }
  // Colour and font come from the two methods below, so a page on the default style always agrees
  // with the accent and font reported here.
  Record default_style(const std::string&) const override {
    return Record{{"shape", "rect"}, {"color", accent_color()}, {"font", font_family()}, {"size", 100}};
  }
  std::string font_family() const override { return "Stand Sans"; }
  std::string accent_color() const override { return "#111111"; }
  // An unknown key gives no value instead of an empty record, so the caller can tell a missing
  // preset from a bare one.
  std::optional<Record> preset_style(const std::string& key) const override {
    if (key == "star") return Record{{"shape", "star"}, {"color", "#f2b705"}, {"font", "Candara"}};
    if (key == "plain") return Record{{"shape", "circle"}, {"color", "#c62828"}, {"font", font_family()}};
    return std::nullopt;
  }
};

// Prices and menu as plain fields, read afresh on each call. Layouts and shots are tied only by
// the layout key ("kolase", "flipbook"), so a test that adds a layout adds its shot count too if
// the service looks it up.
struct StandInOffer : Offer {
  int sesi = 25000, print = 10000;
  std::vector<LayoutMenuItem> layouts{{"Kolase & Strip", 20000, true, "kolase", ""},
                                      {"Flipbook", 25000, true, "flipbook", ""}};
  std::map<std::string, int> shots{{"kolase", 3}, {"flipbook", 4}};
  int harga_sesi() const override { return sesi; }
  int harga_print() const override { return print; }
  std::vector<LayoutMenuItem> active_layouts() const override { return layouts; }
  const std::map<std::string, int>& layout_shots() const override { return shots; }
};

struct StandInPaper : PaperStock {
  int sheets = 0;
  int paper_stock() const override { return sheets; }
  // Stops at zero: with 3 sheets left, taking 5 leaves 0 and not -2.
  void take_paper(int n) override { sheets = std::max(0, sheets - n); }
};

// A session held in the open, for the services that work for one.
struct StandInSession : SessionAccess {
  Record session;
  unsigned long serial_no = 1;
  std::vector<cv::Mat> taken;
  cv::Mat strip;
  bool unconfirmed = false;
  int remembered = 0, redraws = 0;
  // A session exists while the record is an object; the null left by clear() counts as none.
  bool has_session() const override { return session.is_object(); }
  const Record& record() const override { return session; }
  // The change runs at once on the record itself and does not count as a redraw; only
  // show_changes() does.
  void update_record(const std::function<void(Record&)>& change) override { change(session); }
  unsigned long serial() const override { return serial_no; }
  const std::vector<cv::Mat>& photos() const override { return taken; }
  int shots() const override { return 3; }
  // Assigning a cv::Mat shares its pixels, so drawing into the caller's image afterwards would
  // show in strip too.
  void set_composed(const cv::Mat& s) override { strip = s; }
  void remember_paid() override { ++remembered; }
  bool awaiting_payment_confirmation() const override { return unconfirmed; }
  void show_changes() override { ++redraws; }
  void clear() override {
    session = nullptr;
    // A new number marks the end of the old session: work begun under serial 1 finds 2 here and
    // can tell that its session is gone.
    ++serial_no;
  }
};

}  // namespace tavelune::test
