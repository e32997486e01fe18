/*
 * Plays a customer on a running kiosk, from the start screen through payment, frame, photos and
 * editor to the print screen and home again. Each step taps something and then waits for the state
 * that proves the tap worked, because the kiosk runs in its own process and reacts later. The
 * steps share one VisitResult, in which the first failure is noted together with the visible texts
 * and the kiosk's output. The visit can be split at the frame screen, so a test can act between
 * the two halves.
 */
#include "end_to_end/customer.hpp"

#include <chrono>
#include <functional>
#include <thread>

namespace tavelune::e2e {
namespace {

using namespace std::chrono_literals;

// Always returns false, so a step can note its failure and leave in one statement.
bool fail(VisitResult& r, KioskProcess& kiosk, const std::string& step) {
  r.ok = false;
  r.failure = step + "; screen: " + texts_of(kiosk.last_state()) + "\n--- kiosk output ---\n" + kiosk.log_tail();
  return false;
}

// The visible text that contains `part`, tapped.
bool tap_containing(KioskProcess& kiosk, const std::string& part) {
  // Waits for the text first, then searches the same snapshot, and taps the first match by its
  // full text.
  auto s = kiosk.wait_for([&](const Record& st) { return shows_part(st, part); }, 10s);
  if (!s) return false;
  for (const auto& t : (*s)["texts"])
    if (t.get<std::string>().find(part) != std::string::npos) return kiosk.tap_text(t.get<std::string>());
  return false;
}

// Taps `tag` until `done` holds, as a customer taps again when a button did
// not react (a screen ignores taps while it is still asking the server).
bool tap_until(KioskProcess& kiosk, const std::string& tag, const std::function<bool(const Record&)>& done,
               std::chrono::milliseconds limit = 30s) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    // The result of the tap is ignored on purpose: a button that is missing or busy is simply
    // tried again after up to 700 ms, until the time limit ends.
    kiosk.tap_tag(tag);
    if (kiosk.wait_for(done, 700ms)) return true;
  }
  return false;
}

// The page name alone is not enough, because the payment page can stay open after QRIS is chosen.
// The voucher prompt disappearing also counts as having left the choice.
bool leaves_method_choice(const Record& s) {
  return text_or(s, "page", "") != "PaymentPage" || !shows_part(s, "Masukkan kode voucher");
}

}  // namespace

// Reads the taken and needed counts from the screen: "Foto 2 / 4" gives {2, 4}, with the slash
// text found at position 6, so the numbers start at 5 and 9. {-1, -1} means that no such text is
// visible.
std::pair<int, int> photo_counts(const Record& state) {
  const Record* texts = find_key(state, "texts");
  if (!texts || !texts->is_array()) return {-1, -1};
  for (const auto& t : *texts) {
    const std::string s = t.get<std::string>();
    if (s.rfind("Foto ", 0) != 0) continue;
    const auto slash = s.find(" / ");
    if (slash == std::string::npos) continue;
    // A text with the same beginning but no numbers makes stoi throw; the search then goes on with
    // the next text.
    try {
      return {std::stoi(s.substr(5, slash - 5)), std::stoi(s.substr(slash + 3))};
    } catch (const std::exception&) {
    }
  }
  return {-1, -1};
}

bool start_and_choose(KioskProcess& kiosk, const Visit& v, VisitResult& r) {
  if (!kiosk.wait_page("TapToStartPage", 20s)) return fail(r, kiosk, "start screen");
  if (!kiosk.tap_tag("tombol")) return fail(r, kiosk, "tap on start");
  const auto page = [](const Record& s) { return text_or(s, "page", ""); };
  // The kiosk may go straight to payment without offering a layout, so either page is accepted,
  // and the choice is tapped only on the layout page.
  auto chosen = kiosk.wait_for([&](const Record& s) { return page(s) == "SelectLayoutPage" || page(s) == "PaymentPage"; }, 10s);
  if (!chosen) return fail(r, kiosk, "layout screen");
  // Stored this early so that a visit failing later can still be matched to its session.
  r.code = text_or((*chosen)["session"], "code", "");
  if (page(*chosen) == "SelectLayoutPage" && !tap_containing(kiosk, v.choice))
    return fail(r, kiosk, "choice " + v.choice);
  if (!kiosk.wait_page("PaymentPage", 10s)) return fail(r, kiosk, "payment screen");
  return true;
}

bool pay(KioskProcess& kiosk, const Visit& v, VisitResult& r) {
  // Waits for each copy to be counted before the next tap. Quick taps in a row could be lost, and
  // the final count would then be wrong without a clear failing step.
  for (int i = 0; i < v.extra_copies; ++i) {
    const long long before = int_or(kiosk.state()["session"], "qty", 1);
    if (!kiosk.tap_tag("qty_plus")) return fail(r, kiosk, "tap on +");
    if (!kiosk.wait_for([&](const Record& s) { return int_or(s["session"], "qty", 1) == before + 1; }, 10s))
      return fail(r, kiosk, "copies after +");
  }
  if (v.voucher.empty()) {
    if (!tap_until(kiosk, "method_qris", leaves_method_choice)) return fail(r, kiosk, "QRIS");
  } else {
    // The OK key shows that the voucher keyboard is open; typing before that would find no keys.
    if (!tap_until(kiosk, "method_voucher", [](const Record& s) { return shows(s, "OK"); }))
      return fail(r, kiosk, "voucher keyboard");
    for (char c : v.voucher)
      if (!kiosk.tap_text(std::string(1, c))) return fail(r, kiosk, std::string("voucher key ") + c);
    if (!kiosk.tap_text("OK")) return fail(r, kiosk, "voucher OK");
  }
  if (!kiosk.wait_page("FramesPage", 30s)) return fail(r, kiosk, "paid and on to the frame screen");
  return true;
}

bool confirm_frame(KioskProcess& kiosk, const Visit& v, VisitResult& r) {
  if (!kiosk.wait_page("FramesPage", 20s)) return fail(r, kiosk, "frame screen");
  // A negative card number taps no card and goes on with whatever frame the screen has selected.
  if (v.frame_card >= 0) {
    if (!kiosk.tap_tag("card" + std::to_string(v.frame_card))) return fail(r, kiosk, "frame card");
  }
  if (!tap_until(kiosk, "confirm", [](const Record& s) { return text_or(s, "page", "") == "CapturePage"; }, 60s))
    return fail(r, kiosk, "frame confirmed");
  return true;
}

bool take_photos(KioskProcess& kiosk, const Visit& v, VisitResult& r) {
  // Starts as done when no retake is wanted, so the branch in the loop is skipped for the whole
  // visit.
  bool retaken = !v.retake;
  const auto until = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < until) {
    const Record s = kiosk.state();
    if (text_or(s, "page", "") != "CapturePage") break;
    const auto [taken, needed] = photo_counts(s);
    // The retake happens once, right after the first photo. The count going back to 0 proves that
    // the photo was removed, and the loop then takes it again.
    if (!retaken && taken == 1) {
      if (!tap_until(kiosk, "side_retake", [](const Record& st) { return photo_counts(st).first == 0; }, 10s))
        return fail(r, kiosk, "photo taken away for the retake");
      retaken = true;
      continue;
    }
    // No tap while the count is unknown (-1), when all photos are taken, or while "Bersiap" is on
    // screen.
    if (taken >= 0 && taken < needed && !shows_part(s, "Bersiap")) kiosk.tap_tag("shutter");
    std::this_thread::sleep_for(10ms);
  }
  // The loop ends on a page change or after 90 seconds, and this wait decides which of the two it
  // was.
  if (!kiosk.wait_page("EditorPage", 30s)) return fail(r, kiosk, "photos taken, on to the editor");
  return true;
}

bool finish_in_editor(KioskProcess& kiosk, const Visit& v, VisitResult& r) {
  if (v.filter >= 0) {
    const std::string tag = "flt" + std::to_string(v.filter);
    if (!kiosk.tap_tag(tag)) return fail(r, kiosk, "filter " + tag);
    if (!kiosk.wait_for([](const Record& s) { return !text_or(s["session"], "filter", "").empty(); }, 10s))
      return fail(r, kiosk, "filter chosen");
  }
  if (!kiosk.tap_tag("confirm")) return fail(r, kiosk, "editor confirm");
  if (!kiosk.wait_page("PrintPage", 60s)) return fail(r, kiosk, "strip finished, on to the print screen");
  return true;
}

bool print_and_go_home(KioskProcess& kiosk, const Visit& v, VisitResult& r) {
  if (v.print) {
    if (!kiosk.wait_for([](const Record& s) { return shows_part(s, "CETAK") || shows_part(s, "Cetak"); }, 10s))
      return fail(r, kiosk, "print button");
    if (!kiosk.tap_tag("print_btn")) return fail(r, kiosk, "print tap");
    // The button tells: sent, every paid sheet printed, or try again.
    auto done = kiosk.wait_for([](const Record& s) {
      return shows_part(s, "Terkirim ke printer") || shows_part(s, "Semua lembar tercetak") || shows_part(s, "Cetak gagal");
    }, 90s);
    if (!done) return fail(r, kiosk, "print result");
    // The texts are saved before the failure check, so the result also shows what the screen said
    // when printing failed.
    for (const auto& t : (*done)["texts"]) r.print_result += t.get<std::string>() + "\n";
    if (shows_part(*done, "Cetak gagal")) return fail(r, kiosk, "print failed");
  }
  // Read while the print screen is still open, because going home ends the visit.
  r.session = kiosk.state()["session"];
  if (!kiosk.tap_tag("home")) return fail(r, kiosk, "home tap");
  if (!kiosk.wait_page("TapToStartPage", 20s)) return fail(r, kiosk, "back to the start screen");
  r.ok = true;
  return true;
}

VisitResult play_until_frames(KioskProcess& kiosk, const Visit& visit) {
  VisitResult r;
  // && stops at the first failed step, so later steps neither tap on a wrong screen nor overwrite
  // the failure text.
  r.ok = start_and_choose(kiosk, visit, r) && pay(kiosk, visit, r);
  return r;
}

// Takes the earlier result by value and adds to it, which carries the session code over from the
// first half. The kiosk must already be on its way to the frame screen.
VisitResult play_from_frames(KioskProcess& kiosk, const Visit& visit, VisitResult so_far) {
  so_far.ok = confirm_frame(kiosk, visit, so_far) && take_photos(kiosk, visit, so_far) &&
              finish_in_editor(kiosk, visit, so_far) && print_and_go_home(kiosk, visit, so_far);
  return so_far;
}

VisitResult play(KioskProcess& kiosk, const Visit& visit) {
  VisitResult r = play_until_frames(kiosk, visit);
  // A failed first half is returned as it is; going on would replace its cause with a later one.
  if (!r.ok) return r;
  return play_from_frames(kiosk, visit, std::move(r));
}

}  // namespace tavelune::e2e
