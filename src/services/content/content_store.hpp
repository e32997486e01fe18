#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core_logic/record.hpp"
#include "services/ports/offer.hpp"
#include "services/ports/paper_stock.hpp"
#include "kiosk_base/layout_menu_item.hpp"

namespace tavelune {

// What the server decides about the kiosk's offer: prices, which layouts are
// on offer, their photo counts and device templates, the paper loaded, the
// payment settings and the content (frames, filters, bundles, event, theme).
// Plain data on the GUI thread; whoever applies a change redraws what shows it.
class ContentStore final : public Offer, public PaperStock {
 public:
  ContentStore();

  // --- device settings ---
  // Takes the prices, layout flags, stock, templates and shots the settings
  // carry; true when any of them changed.
  bool apply_device_settings(const Record& settings);
  int harga_sesi() const override { return harga_sesi_; }
  int harga_print() const override { return harga_print_; }
  std::vector<LayoutMenuItem> layouts() const;
  std::vector<LayoutMenuItem> active_layouts() const override;
  // Whether the layout behind `flag` ("active_kolase", ...) is on offer;
  // nullopt for a flag that names no layout.
  std::optional<bool> layout_flag(const std::string& flag) const;
  bool set_layout_flag(const std::string& flag, bool on);
  const Record& layout_templates() const { return layout_templates_; }
  void set_layout_templates(const std::string& layout_key, Record list);
  const std::map<std::string, int>& layout_shots() const override { return layout_shots_; }
  void set_layout_shots(const std::string& layout_key, int shots) { layout_shots_[layout_key] = shots; }

  int paper_stock() const override { return stok_kertas_; }
  void take_paper(int sheets) override;
  void set_paper_stock(int sheets) { stok_kertas_ = sheets; }

  // --- payment settings ---
  const Record& payment_info() const { return payment_info_; }
  void merge_payment(const Record& payment);
  void set_payment_value(const std::string& key, Record value) { payment_info_[key] = std::move(value); }

  // --- server content ---
  // Keeps `incoming` (an object) as the content; true when it differs.
  bool apply_content(const Record& incoming);
  const Record& content() const { return content_; }
  // One part of the content set or dropped by hand (made-up screens, stand-ins).
  void put_content(const std::string& key, Record value) { content_[key] = std::move(value); }
  void drop_content(const std::string& key) { content_.erase(key); }
  void put_frames(const std::string& layout_key, Record list) { content_["frames"][layout_key] = std::move(list); }
  Record active_filters() const;
  Record active_bundles() const;
  Record active_event() const;
  Record frames_for(const std::string& layout_key) const;
  // The frame designs of `session`: its bundle's frame, else the event's, the
  // free catalogue frames and the device templates of its layout.
  Record frames_for_session(const Record& session) const;
  // The admin theme, or null when the server sends none.
  const Record* theme() const;

 private:
  bool* flag_field(const std::string& flag);

  int harga_sesi_ = 25000;
  int harga_print_ = 10000;
  int harga_flipbook_ = 25000;
  int harga_newspaper_ = 30000;
  int harga_kolase_ = 20000;
  int harga_receipt_ = 15000;
  bool active_flipbook_ = true;
  bool active_newspaper_ = true;
  bool active_kolase_ = true;
  bool active_receipt_ = true;
  int stok_kertas_ = 0;
  Record layout_templates_;
  std::map<std::string, int> layout_shots_;
  Record payment_info_;
  Record content_;
};

}  // namespace tavelune
