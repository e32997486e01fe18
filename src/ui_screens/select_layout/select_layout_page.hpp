/*
 * Declares a page that keeps its cards in a vector and refers to them by index: hover_ and
 * pressed_ point into cards_, and _style_card, _card_photo and _draw_card work on one such card.
 */
#pragma once
#include <QPixmap>
#include <map>
#include <string>
#include <vector>

#include "core_logic/record.hpp"
#include "ui_screens/toolkit/canvas.hpp"
#include "ui_screens/toolkit/glass.hpp"
#include "ui_screens/framework/kiosk_page.hpp"

namespace tavelune {

// The first step of a session: one glass card per active layout and a row of
// up to four bundles. Hover and press restyle single cards in place.
class SelectLayoutPage : public KioskPage {
  Q_OBJECT
 public:
  // Five cards with their four gaps take 5 * 220 + 4 * 24 = 1196, which fits the initial page_w_
  // of 1280; six would need 1440.
  static constexpr int CARD_W = 220, CARD_H = 230, CARD_GAP = 24, CARD_R = 36;
  static constexpr int BUNDLE_H = 72, BUNDLE_GAP = 16, BUNDLE_R = 24;
  static constexpr int BANNER_H = 44;

  struct Card {
    int index = 0;
    double x = 0, y = 0, w = 0, h = 0;
    int panel_item = 0, name_item = 0;
    std::string title, price, key;
  };

  SelectLayoutPage(QWidget* parent, KioskHost& host);

  void on_show() override;
  void redraw_ui() override;
  void hold_redraw() override;
  void on_timer_tick(int seconds_left) override;
  void on_timer_expired() override;

  // The default -2 lies outside both the card indices and the -1 that hover_ starts with, so a
  // call without `leaving` can be told from one that names a card.
  void _set_hover(int index, int leaving = -2);
  void _pick_layout(int index);
  void _pick_bundle(const Record& bundle);
  void _on_back();

  // Returns the live vector, so the reference shows later changes and pointers to its cards die
  // when it is refilled.
  const std::vector<Card>& cards() const { return cards_; }
  int hovered() const { return hover_; }
  int pressed() const { return pressed_; }
  Canvas& canvas() { return *canvas_; }

 private:
  bool printer_stops_sale();
  void _style_card(int index);
  QPixmap _card_photo(const Card& card, int look);
  void _draw_card(int index, double x, double y, double w, double h, const std::string& title,
                  const std::string& price, const std::string& icon, const std::string& key);
  void _draw_bundle(const Record& bundle, double x, double y, double w, double h);
  void _draw_hold();
  void dashed_round_box(double x1, double y1, double x2, double y2, double r);

  Canvas* canvas_;
  glass::Glass g_;
  std::vector<Card> cards_;
  std::map<std::pair<int, int>, QPixmap> card_looks_;
  // -1 stands for no card, since 0 is already a valid index.
  int hover_ = -1, pressed_ = -1;
  int page_w_ = 1280;
};

}  // namespace tavelune
