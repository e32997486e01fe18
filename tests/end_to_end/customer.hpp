#pragma once
#include <string>

#include "core_logic/record.hpp"
#include "end_to_end/kiosk_process.hpp"

namespace tavelune::e2e {

// What one customer does, tap by tap.
struct Visit {
  std::string choice;          // part of the text of the layout card or bundle tapped
  int extra_copies = 0;        // taps on "+" on the payment screen
  std::string voucher;         // typed on the payment screen's keyboard; empty: QRIS
  int frame_card = -1;         // the design tapped; -1: the one offered first
  bool retake = false;         // the first photo taken again
  int filter = -1;             // the filter cell tapped; -1: none
  bool print = true;
};

struct VisitResult {
  bool ok = false;
  std::string failure;         // the step that failed and what the screen showed
  std::string code;
  Record session;              // the record as the print screen last showed it
  std::string print_result;    // the print screen's message after the print
};

// The steps of a visit, each from the screen the one before leaves: tap to
// start and choose (→ payment screen), pay (→ frame screen), confirm the
// design (→ capture screen), take the photos (→ editor), filter and confirm
// (→ print screen), print and tap home (→ start screen). False, with
// `failure` set, when the kiosk did not follow.
bool start_and_choose(KioskProcess& kiosk, const Visit& v, VisitResult& r);
bool pay(KioskProcess& kiosk, const Visit& v, VisitResult& r);
bool confirm_frame(KioskProcess& kiosk, const Visit& v, VisitResult& r);
bool take_photos(KioskProcess& kiosk, const Visit& v, VisitResult& r);
bool finish_in_editor(KioskProcess& kiosk, const Visit& v, VisitResult& r);
bool print_and_go_home(KioskProcess& kiosk, const Visit& v, VisitResult& r);
// "Foto 2 / 3" on the capture screen → {2, 3}; {-1, -1} elsewhere.
std::pair<int, int> photo_counts(const Record& state);

// Plays a visit from the start screen back to it.
VisitResult play(KioskProcess& kiosk, const Visit& visit);
// The first half: from the start screen until the paid visit reaches the frame screen.
VisitResult play_until_frames(KioskProcess& kiosk, const Visit& visit);
// Takes up a visit already on the frame screen and plays it to the end.
VisitResult play_from_frames(KioskProcess& kiosk, const Visit& visit, VisitResult so_far);

}  // namespace tavelune::e2e
