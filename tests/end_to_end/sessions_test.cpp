/*
 * Plays whole customer visits against a real kiosk process and a simulated server, then checks
 * what each side kept. A Booth holds the simulator and the app folder, and launches the kiosk; the
 * play functions drive it page by page and return the session it ended with. That result is
 * compared with the output files, the jobs at the print queue and the simulator's records. The
 * simulator is asked repeatedly for a while, since reports can arrive after the visit has ended.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sys/stat.h>

#include "end_to_end/booth.hpp"
#include "support/shell_output.hpp"
#include "end_to_end/customer.hpp"

namespace tavelune::e2e {
namespace {

using namespace std::chrono_literals;

int jobs_of(const std::string& queue) { return tavelune::test::cups_jobs_of(queue); }

const char* const QUEUE = "Tav_photo";

Booth::Options booth_options() {
  Booth::Options o;
  o.program = TAVELUNE_KIOSK;
  o.printer = QUEUE;
  // One countdown step per photo; the print screen never runs out under a test.
  o.screen_configs = {{"CapturePage", {{"countdown", 1}}}, {"PrintPage", {{"timer", 300}}}};
  return o;
}

// Keeps the order of the server's list, which is what lets a caller expect "start" in the first
// queue row and "complete" in the second.
std::vector<Record> rows_of(const Record& state, const char* list, const char* key, const std::string& code) {
  std::vector<Record> out;
  for (const auto& row : state[list])
    if (text_or(row, key, "") == code) out.push_back(row);
  return out;
}

// What the admin side must hold for a finished visit: its queue reports, its
// print log, its upload, and a download link that gives the picture back.
void expect_recorded_at_server(Booth& booth, const VisitResult& r, long long copies) {
  // The ASSERT checks in this helper return from the helper only, not from the test that called
  // it; the test is still marked as failed.
  const std::string code = r.code;
  Record s;
  const auto until = std::chrono::steady_clock::now() + 20s;
  // The state is read at least once, and the loop leaves `s` holding the snapshot that all the
  // record checks below use. Waiting for two or more queue rows, not exactly two, lets a duplicate
  // report end the wait at once and then fail the exact count.
  do {
    s = booth.sim_state();
    if (rows_of(s, "queue", "session_code", code).size() >= 2 && !rows_of(s, "print_logs", "trx_id", code).empty()) break;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < until);
  const auto queue = rows_of(s, "queue", "session_code", code);
  ASSERT_EQ(queue.size(), 2u) << s["queue"].dump();
  EXPECT_EQ(queue[0]["action"], "start");
  EXPECT_EQ(queue[1]["action"], "complete");
  const auto logs = rows_of(s, "print_logs", "trx_id", code);
  ASSERT_EQ(logs.size(), 1u) << s["print_logs"].dump();
  EXPECT_EQ(logs[0]["status"], "success") << logs[0].dump();
  EXPECT_EQ(logs[0]["copies"], copies);
  EXPECT_EQ(rows_of(s, "uploads", "file", code + ".jpg").size(), 1u) << s["uploads"].dump();

  const std::string url = text_or(r.session, "download_url", "");
  ASSERT_NE(url, "");
  int status = 0;
  const std::string picture = booth.http_get(url, status);
  EXPECT_EQ(status, 200) << url;
  // Also makes sure there are two bytes to compare in the next check.
  ASSERT_GT(picture.size(), 1000u);
  EXPECT_EQ(picture.substr(0, 2), std::string("\xFF\xD8", 2));   // a JPEG
}

// One visit and what it must leave behind. Copies and sheets are separate counts: the flipbook
// with one extra copy is 2 copies in 2 jobs, while the bundle's 2 copies fit on one sheet file and
// make 1 job.
struct Row {
  const char* name;
  Visit visit;
  long long copies;
  const char* method;         // as the server recorded the payment
  bool template_design;       // a template picture, or a plain colour
  bool own_sheet;             // a narrow strip goes twice onto a sheet file of its own
  int sheets;                 // jobs at the printer
};

TEST(EndToEnd, EveryLayoutBundleAndPaymentFromTapToPrint) {
  Booth booth(booth_options());
  ASSERT_TRUE(booth.ok());
  // Takes 100 percent off, so the newspaper visit has nothing left to pay and the server must
  // record its method as "voucher" instead of "qris".
  booth.sim().control("voucher", {{"code", "GRATIS"}, {"label", "Gratis 100%"}, {"persen", 100}, {"kuota", 5}});
  std::string why;
  auto kiosk = booth.launch(why);
  ASSERT_TRUE(kiosk) << why;
  ASSERT_TRUE(booth.wait_for_content());

  const Row rows[] = {
      {"kolase, QRIS, template, retake, filter", {.choice = "Kolase", .retake = true, .filter = 1}, 1, "qris", true, true, 1},
      {"flipbook, two sheets, voucher with QRIS for the rest",
       {.choice = "Flipbook", .extra_copies = 1, .voucher = "HEMAT10", .frame_card = 1}, 2, "qris", true, false, 2},
      {"newspaper, voucher for all of it, colour design", {.choice = "Newspaper", .voucher = "GRATIS"}, 1, "voucher", false,
       false, 1},
      {"receipt, QRIS, colour design", {.choice = "Receipt"}, 1, "qris", false, true, 1},
      {"bundle", {.choice = "Hemat Berdua"}, 2, "qris", true, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The queue is shared by all rows, so each row is judged by how many jobs it added, not by the
    // total.
    const int jobs_before = jobs_of(QUEUE);
    const VisitResult r = play(*kiosk, row.visit);
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_TRUE(bool_or(r.session, "paid", false));
    EXPECT_EQ(int_or(r.session, "printed", 0), row.copies) << r.print_result;
    EXPECT_EQ(!text_or(r.session, "frame_template", "").empty(), row.template_design) << r.session.dump();
    if (row.visit.retake) {
      EXPECT_EQ(int_or(r.session, "retakes", 0), 1);
    }
    // Filter numbers start at 0, so 0 is a real choice and only a negative value means that no
    // filter is expected.
    if (row.visit.filter >= 0) {
      EXPECT_NE(text_or(r.session, "filter", ""), "");
    }
    EXPECT_TRUE(std::filesystem::exists(booth.app_dir() / "output" / (r.code + ".jpg")));
    const auto sheet = booth.app_dir() / "output" / (r.code + "_sheet.jpg");
    EXPECT_EQ(std::filesystem::exists(sheet), row.own_sheet);
    // The two fallbacks differ on purpose: if both fields were missing, "" and "?" would not
    // compare equal and the check would fail.
    EXPECT_EQ(text_or(r.session, "print_file", ""), row.own_sheet ? sheet.string() : text_or(r.session, "output_file", "?"));
    // The scheduler took a job per sheet and wrote the sheet out.
    EXPECT_EQ(jobs_of(QUEUE) - jobs_before, row.sheets);
    // The variable is used as a path, and the printed output is looked for in the "out" folder
    // beside it. When it is not set there is nowhere to look, so the check is left out.
    if (const char* cups = std::getenv("CUPS_SERVER")) {
      EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(cups).parent_path() / "out" / (std::string(QUEUE) + ".pdf")));
    }
    expect_recorded_at_server(booth, r, row.copies);
    const auto pays = rows_of(booth.sim_state(), "payments", "session_code", r.code);
    ASSERT_EQ(pays.size(), 1u);
    EXPECT_EQ(pays[0]["method"], row.method);
    EXPECT_EQ(pays[0]["status"], "paid");
  }
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

// Both launches use the same booth, so the second kiosk finds the app folder and the simulator as
// the first one left them. The session must come back on the frames page with the same code and
// still paid, and the visit is then played to its end.
TEST(EndToEnd, KioskKilledAfterPayingTakesTheSessionUpAgain) {
  Booth booth(booth_options());
  ASSERT_TRUE(booth.ok());
  std::string why;
  auto kiosk = booth.launch(why);
  ASSERT_TRUE(kiosk) << why;
  ASSERT_TRUE(booth.wait_for_content());
  const Visit visit{.choice = "Kolase"};
  VisitResult r = play_until_frames(*kiosk, visit);
  ASSERT_TRUE(r.ok) << r.failure;
  kiosk->kill_hard();

  kiosk = booth.launch(why);
  ASSERT_TRUE(kiosk) << why;
  auto resumed = kiosk->wait_page("FramesPage", 20s);
  ASSERT_TRUE(resumed) << texts_of(kiosk->last_state());
  EXPECT_EQ(text_or((*resumed)["session"], "code", ""), r.code);
  EXPECT_TRUE(bool_or((*resumed)["session"], "paid", false));
  // The earlier result goes in as well, so the visit continues from what the first half had
  // gathered.
  r = play_from_frames(*kiosk, visit, r);
  ASSERT_TRUE(r.ok) << r.failure;
  // This also shows that the restart sent no second "start", as the helper accepts exactly two
  // queue rows for the code.
  expect_recorded_at_server(booth, r, 1);
  EXPECT_EQ(rows_of(booth.sim_state(), "payments", "session_code", r.code).size(), 1u);   // paid once
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

// The channel that steers the kiosk is this user's alone, whatever the umask.
TEST(EndToEnd, TheControlChannelIsTheUsersAlone) {
  // Child processes inherit the umask. With 0 it removes no permission bits, so the 0600 and 0700
  // expected below have to be set explicitly and cannot come from a strict umask on the test
  // machine. It is put back once the kiosk has been launched.
  const mode_t old_mask = ::umask(0);
  Booth booth(booth_options());
  ASSERT_TRUE(booth.ok());
  std::string why;
  auto kiosk = booth.launch(why);
  ::umask(old_mask);
  ASSERT_TRUE(kiosk) << why;
  struct stat sock {}, folder {};
  // lstat does not follow links, so a symbolic link in place of the socket would fail the S_ISSOCK
  // check.
  ASSERT_EQ(::lstat(kiosk->socket_path().c_str(), &sock), 0);
  ASSERT_EQ(::lstat(kiosk->socket_path().parent_path().c_str(), &folder), 0);
  EXPECT_TRUE(S_ISSOCK(sock.st_mode));
  EXPECT_EQ(sock.st_mode & 0777, 0600u);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
}

// A full-screen kiosk on a large landscape display and on a tall one: it
// chooses its display scale, lays its screens out for the shape, and a
// customer's taps land where the scaled screens show their buttons.
TEST(EndToEnd, AVisitOnAScaledDisplayAndOnAPortraitOne) {
  struct Display {
    int width, height;         // device pixels
    int logical_w, logical_h;  // the window the screens are laid out in
  };
  // Both shapes lead to scale 1.5: 1920 / 1.5 = 1280 and 1080 / 1.5 = 720, with the sides swapped
  // for the portrait one.
  const Display displays[] = {{1920, 1080, 1280, 720}, {1080, 1920, 720, 1280}};
  Booth booth(booth_options());
  ASSERT_TRUE(booth.ok());
  for (const Display& d : displays) {
    const std::string size = std::to_string(d.width) + "x" + std::to_string(d.height);
    SCOPED_TRACE(size);
    const auto screens = booth.app_dir() / ("screen-" + size + ".json");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the kiosk starts and Qt's offscreen platform reads it.
    std::ofstream(screens) << Record{{"screens", Record::array({Record{{"name", "kiosk"}, {"x", 0}, {"y", 0},
                                                                       {"width", d.width}, {"height", d.height},
                                                                       {"logicalDpi", 96}}})}}
                                  .dump();
    std::string why;
    auto kiosk = booth.launch(why, {{"QT_QPA_PLATFORM", "offscreen:configfile=" + screens.string()}, {"KIOSK_WINDOWED", "0"}});
    ASSERT_TRUE(kiosk) << why;
    ASSERT_TRUE(booth.wait_for_content());
    // The first states may come before the window has its final size, so this waits for the
    // expected logical size before reading the scale.
    const auto shown = kiosk->wait_for([&](const Record& s) {
      return int_or(s["display"], "width", 0) == d.logical_w && int_or(s["display"], "height", 0) == d.logical_h;
    }, 10s);
    ASSERT_TRUE(shown) << kiosk->last_state()["display"].dump();
    // 1.5 has an exact binary form, so comparing the doubles for equality is sound.
    EXPECT_EQ(number_or((*shown)["display"], "scale", 0), 1.5);
    const VisitResult r = play(*kiosk, {.choice = "Kolase", .filter = 1});
    ASSERT_TRUE(r.ok) << r.failure;
    EXPECT_EQ(int_or(r.session, "printed", 0), 1) << r.print_result;
    expect_recorded_at_server(booth, r, 1);
    EXPECT_EQ(kiosk->quit(), 0) << kiosk->log_tail();
  }
}

}  // namespace
}  // namespace tavelune::e2e
