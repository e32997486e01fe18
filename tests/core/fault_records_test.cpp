// The two records that outlive a failure: the paid session on disk and the
// reports waiting for the server.
#include <gtest/gtest.h>

#include "admin_sim.hpp"
#include "core_logic/api/api_client.hpp"
#include "core_logic/api/report_outbox.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

// Walks one record through store_paid, load_paid, resumable and forget_paid. store_paid answers
// with an error text, so an empty string means it was stored; load_paid answers with an optional
// that is empty when there is nothing usable.
TEST(PaidSessionFile, KeepsOnlyPaidSessionsAndWhatStillExists) {
  test::TempAppDir dir;
  const auto file = session::paid_session_file();
  EXPECT_EQ(file, dir.path() / "cache" / "paid_session.json");
  EXPECT_FALSE(session::load_paid().has_value());
  // An unpaid record is turned away with a text and leaves no file behind.
  EXPECT_FALSE(session::store_paid({{"code", "S-1"}, {"paid", false}}).empty());
  EXPECT_FALSE(std::filesystem::exists(file));

  dir.write("strip.jpg", "x");
  // Only strip.jpg exists on disk; the sheet and the frame picture are named but absent, so each
  // path has to be judged by itself.
  const Record paid{{"code", "S-1"}, {"paid", true}, {"qty", 2}, {"retakes", 2}, {"printed", 1},
                    {"output_file", (dir.path() / "strip.jpg").string()}, {"print_file", (dir.path() / "gone.jpg").string()},
                    {"download_url", "http://x/S-1.jpg"}, {"frame_template_path", (dir.path() / "gone.png").string()}};
  EXPECT_EQ(session::store_paid(paid), "");
  ASSERT_TRUE(session::load_paid().has_value());
  // After the round trip the counts survive, while retakes and the path of the absent frame
  // picture are gone.
  const Record back = session::resumable(*session::load_paid());
  EXPECT_EQ(back["qty"], 2);
  EXPECT_EQ(back["printed"], 1);
  EXPECT_FALSE(back.contains("retakes"));
  EXPECT_EQ(back["print_file"], back["output_file"]);   // the sheet went: the strip prints
  EXPECT_EQ(back["download_url"], "http://x/S-1.jpg");
  EXPECT_FALSE(back.contains("frame_template_path"));

  std::filesystem::remove(dir.path() / "strip.jpg");
  // The original record is used again, now with no strip on disk. print_file has nothing left to
  // fall back on, and download_url goes too although it names no local file.
  const Record without_strip = session::resumable(paid);
  for (const char* key : {"output_file", "print_file", "download_url"}) EXPECT_FALSE(without_strip.contains(key)) << key;

  // Each content must load as nothing instead of throwing. The nested brackets are well-formed
  // JSON but not an object, and the last case has a code and paid set to true, so only its 300 *
  // 1024 filler characters can rule it out.
  const struct {
    const char* name;
    std::string bytes;
  } broken[] = {{"torn", R"({"code":"S-1","pa)"},
                {"not paid", R"({"code":"S-1","paid":false})"},
                {"no code", R"({"paid":true})"},
                {"deep", std::string(5000, '[') + std::string(5000, ']')},
                {"too large", R"({"code":"S-1","paid":true,"x":")" + std::string(300 * 1024, 'a') + "\"}"}};
  for (const auto& b : broken) {
    dir.write("cache/paid_session.json", b.bytes);
    EXPECT_FALSE(session::load_paid().has_value()) << b.name;
  }
  session::forget_paid();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(ReportOutbox, SurvivesARestartAndStaysBounded) {
  test::TempAppDir dir;
  const auto file = dir.path() / "cache" / "outbox.json";
  {
    // The inner scope destroys the first box, so the second one can know only what reached the
    // file. Of three reports the middle one is removed by id, leaving "complete" and "upload" in
    // their old order.
    api::ReportOutbox box(file);
    box.add(api::queue_report("complete", "S-1", "Kolase & Strip"));
    const long long id = box.add(api::print_log_report("S-1", "failed", "paper jam", "S-1.jpg", 2));
    box.add(api::upload_report("S-1", "Kolase & Strip", dir.path() / "output" / "S-1.jpg"));
    box.remove(id);
  }
  api::ReportOutbox box(file);
  ASSERT_EQ(box.entries().size(), 2u);
  EXPECT_EQ(box.entries()[0]["action"], "complete");
  EXPECT_EQ(box.entries()[1]["kind"], "upload");
  const long long next = box.add(api::queue_report("start", "S-2", ""));
  EXPECT_GT(next, box.entries()[1]["id"].get<long long>());   // ids are never reused
  testing::internal::CaptureStdout();
  // Three entries are waiting before the loop, so MAX_ENTRIES more push out exactly those three.
  // The oldest is the "complete" report of S-1, which is why the log line names that one.
  for (std::size_t i = 0; i < api::ReportOutbox::MAX_ENTRIES; ++i) box.add(api::queue_report("start", "S-x", ""));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(box.entries().size(), api::ReportOutbox::MAX_ENTRIES);
  EXPECT_NE(log.find("[outbox] laporan tertunda terlama dibuang: queue S-1"), std::string::npos) << log;

  // One entry has no id, one has no kind, one is a bare number and one has a text id. All are
  // skipped and the box still opens.
  dir.write("cache/outbox.json", "[{\"kind\":\"queue\"},{\"id\":3},7,{\"id\":\"x\",\"kind\":\"queue\"}]");
  EXPECT_TRUE(api::ReportOutbox(file).empty());
}

// Anyone who can write the outbox file could ask for print counts or uploads
// the kiosk never made: copies stay within what a session sells, and an
// upload names only its session's strip in the kiosk's folders.
TEST(ReportOutbox, EntriesOutOfBoundsAreDropped) {
  test::TempAppDir dir;
  dir.write("output/S-4.jpg", "strip");
  const auto upload = [&](const std::string& code, const std::filesystem::path& file) {
    return api::upload_report(code, "Receipt", file).dump();
  };
  const auto print_log = [](Record copies) {
    // The report is built with 1 copy and the field is overwritten afterwards, so the odd value
    // reaches the file exactly as given, even as text.
    Record r = api::print_log_report("S-4", "success", "", "S-4.jpg", 1);
    r["copies"] = copies;
    return r.dump();
  };
  // Eight entries, of which the last two are good: 2 copies, and the strip of S-4 in output/. The
  // others have too many, zero or textual copies, or name a file outside output/ or one belonging
  // to a different session code.
  dir.write("cache/outbox.json", "[" + print_log(2147483647) + "," + print_log(0) + "," + print_log("3") + "," +
                                     upload("S-4", "/etc/passwd") + "," + upload("S-4", dir.path() / "S-4.jpg") + "," +
                                     upload("S-5", dir.path() / "output" / "S-4.jpg") + "," + print_log(2) + "," +
                                     upload("S-4", dir.path() / "output" / "S-4.jpg") + "]");
  std::string text = dir.read("cache/outbox.json");
  Record list = Record::parse(text);
  // Ids 1 to 8 are filled in by hand because these reports never went through add; a missing id
  // can then not be the reason an entry is dropped.
  for (std::size_t i = 0; i < list.size(); ++i) list[i]["id"] = i + 1;
  dir.write("cache/outbox.json", list.dump());
  testing::internal::CaptureStdout();
  api::ReportOutbox box(dir.path() / "cache" / "outbox.json");
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(box.entries().size(), 2u);
  EXPECT_EQ(box.entries()[0]["copies"], 2);
  EXPECT_EQ(box.entries()[1]["file"], (dir.path() / "output" / "S-4.jpg").string());
  ApiClient offline("http://127.0.0.1:9/");
  EXPECT_THROW(api::send_report(offline, Record::parse(upload("S-4", "/etc/passwd"))), ApiError);
}

// Only a report the server cannot have seen is sent twice, and uploads,
// which the server replaces by name.
TEST(ReportOutbox, WhatIsSafeToSendAgain) {
  const Record queue = api::queue_report("complete", "S-1", "");
  const Record upload = api::upload_report("S-1", "", "/x/S-1.jpg");
  // Four cases share status 0 and the kind "network", so only the word in brackets tells them
  // apart: ConnectionRefused and NameResolutionError allow another try, Timeout and
  // ConnectionError do not. Changing those message texts changes what is sent again.
  const struct {
    const char* name;
    ApiError error;
    bool queue_again;
  } cases[] = {
      {"refused connection", ApiError("Tidak dapat menghubungi server (ConnectionRefused).", 0, "network"), true},
      {"unknown host", ApiError("Tidak dapat menghubungi server (NameResolutionError).", 0, "network"), true},
      {"no token", ApiError("Belum ada token perangkat (belum pairing).", 0, "no_token"), true},
      {"refused token", AuthError("Token perangkat tidak dikenal.", 401, "unauthorized"), true},
      {"time-out", ApiError("Tidak dapat menghubungi server (Timeout).", 0, "network"), false},
      {"lost answer", ApiError("Tidak dapat menghubungi server (ConnectionError).", 0, "network"), false},
      {"server error", ApiError("HTTP 500", 500, "http_error"), false},
      {"not JSON", ApiError("Balasan server bukan JSON (HTTP 200).", 200, "bad_json"), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(api::safe_to_send_again(queue, c.error), c.queue_again) << c.name;
    EXPECT_TRUE(api::safe_to_send_again(upload, c.error)) << c.name;
  }
}

TEST(ReportOutbox, SendsEachKind) {
  test::TempAppDir dir;
  sim::SimOptions o;
  // Port 0 lets the system choose a free port, so base_url is read only after start.
  o.port = 0;
  sim::AdminSim server(o);
  ASSERT_TRUE(server.start());
  ApiClient client(server.base_url());
  // Pairing comes before the reports because it gives the client its device token.
  client.pair(server.pairing_code(), "booth", "Linux", "1.1.4");
  api::send_report(client, api::queue_report("complete", "S-9", "Receipt"));
  api::send_report(client, api::print_log_report("S-9", "failed", "paper jam", "S-9.jpg", 1));
  // An upload whose file is missing and a kind nobody knows both throw; the empty uploads list
  // below confirms that nothing arrived for them.
  EXPECT_THROW(api::send_report(client, api::upload_report("S-9", "Receipt", dir.path() / "missing.jpg")), ApiError);
  EXPECT_THROW(api::send_report(client, {{"kind", "odd"}}), ApiError);
  const Record s = server.state();
  EXPECT_EQ(s["queue"].back()["action"], "complete");
  EXPECT_EQ(s["print_logs"].back()["status"], "failed");
  EXPECT_TRUE(s["uploads"].empty());
  server.stop();
}

}  // namespace
}  // namespace tavelune
