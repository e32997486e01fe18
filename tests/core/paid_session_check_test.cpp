// A paid session found on disk is taken up only when it keeps the bounds of a
// session this kiosk makes under its current pairing, and prints only once the
// server confirms its payment.
#include <gtest/gtest.h>

#include "core_logic/api/template_cache.hpp"
#include "core_logic/session/paid_session_check.hpp"
#include "support/temp_app_dir.hpp"

namespace tavelune {
namespace {

// The device number is also the last part of CODE. That lets a code ending in 78 be recognised as
// another kiosk's.
constexpr long long DEVICE = 77;
const std::string TOKEN = "token-of-this-pairing";
const std::string CODE = "S-20261215-101500-77";

// What this kiosk stores for a session paid with payment 41.
Record genuine() {
  // stored_form adds a pairing_mark that depends on the token, so the same session stored under
  // another token is refused later.
  return session::stored_form({{"code", CODE}, {"paid", true}, {"qty", 2}, {"printed", 1}, {"payment_id", 41},
                               {"payment_method", "qris"}, {"layout", "Kolase & Strip"}},
                              TOKEN);
}

TEST(ResumedPaidSession, ForgedFilesAreRefused) {
  test::TempAppDir dir;
  // The pictures really exist, both inside and outside output/, so a refusal comes from where a
  // file lies and not from its absence.
  dir.write("output/" + CODE + ".jpg", "strip");
  dir.write("elsewhere/" + CODE + ".jpg", "any picture");
  // The link has the right folder and the right name for a sheet; only the fact that it is a link
  // rules it out.
  std::filesystem::create_symlink(dir.file("elsewhere/" + CODE + ".jpg"), dir.file("output/" + CODE + "_sheet.jpg"));
  // Starts from a record that would be accepted and overwrites just the given fields after the
  // mark was made, so each case fails for the reason in its name.
  const auto with = [](std::initializer_list<std::pair<const char*, Record>> changes) {
    Record r = genuine();
    for (const auto& [k, v] : changes) r[k] = v;
    return r;
  };
  // The number cases lie close to the limits of the genuine record: with qty 2, printed 3 is one
  // too many, and 2.5 is no whole count. The code ending in "/../../x" begins with the real code,
  // so comparing only the beginning would let it through.
  const struct {
    const char* name;
    Record stored;
  } forged[] = {
      {"no payment at all", with({{"paid", false}})},
      {"paid as text", with({{"paid", "true"}})},
      {"the bare code and paid", Record{{"code", "S-19990101-000000-77"}, {"paid", true}}},
      {"no payment number", [] { Record r = genuine(); r.erase("payment_id"); return r; }()},
      {"payment number 0", with({{"payment_id", 0}})},
      {"qty 1000", with({{"qty", 1000}})},
      {"qty 0", with({{"qty", 0}})},
      {"qty a fraction", with({{"qty", 2.5}})},
      {"printed -1000", with({{"printed", -1000}})},
      {"printed beyond qty", with({{"printed", 3}})},
      {"a code with ..", with({{"code", "../../pwned"}})},
      {"a code ending in ../", with({{"code", "S-20261215-101500-77/../../x"}})},
      {"another kiosk's code", with({{"code", "S-20261215-101500-78"}})},
      {"another pairing's session", session::stored_form(genuine(), "token-of-an-older-pairing")},
      {"no pairing mark", [] { Record r = genuine(); r.erase("pairing_mark"); return r; }()},
      {"a strip outside output/", with({{"output_file", dir.file("elsewhere/" + CODE + ".jpg").string()}})},
      {"a print file outside output/", with({{"output_file", dir.file("output/" + CODE + ".jpg").string()},
                                           {"print_file", dir.file("elsewhere/" + CODE + ".jpg").string()}})},
      {"a sheet that is a link", with({{"output_file", dir.file("output/" + CODE + ".jpg").string()},
                                       {"print_file", dir.file("output/" + CODE + "_sheet.jpg").string()}})},
      {"a frame file outside the cache", with({{"frame_template", "http://x/f.png"},
                                               {"frame_template_path", dir.file("elsewhere/" + CODE + ".jpg").string()}})},
  };
  // A refusal has to come with a reason as well as without a session.
  for (const auto& f : forged) {
    const auto r = session::check_resumable(f.stored, DEVICE, TOKEN);
    EXPECT_FALSE(r.session) << f.name;
    EXPECT_FALSE(r.refusal.empty()) << f.name;
  }
  // With no device number or no token there is nothing to compare the record with, so even the
  // genuine one is refused.
  EXPECT_FALSE(session::check_resumable(genuine(), std::nullopt, TOKEN).session) << "an unpaired kiosk";
  EXPECT_FALSE(session::check_resumable(genuine(), DEVICE, "").session) << "no token";
}

TEST(ResumedPaidSession, AGenuineOneWaitsForTheServer) {
  test::TempAppDir dir;
  dir.write("output/" + CODE + ".jpg", "strip");
  dir.write("output/" + CODE + "_sheet.jpg", "sheet");
  Record stored = genuine();
  stored["output_file"] = dir.file("output/" + CODE + ".jpg").string();
  stored["print_file"] = dir.file("output/" + CODE + "_sheet.jpg").string();
  stored["frame_template"] = "http://x/f.png";
  // The frame picture is put exactly where the cache would keep it for this URL, since a path
  // elsewhere is refused. The path is made relative because dir.write works from the test's
  // folder.
  const auto tpl = *template_cache_file("http://x/f.png");
  dir.write(std::filesystem::relative(tpl, dir.path()).string(), "png");
  stored["frame_template_path"] = tpl.string();
  const auto r = session::check_resumable(stored, DEVICE, TOKEN);
  ASSERT_TRUE(r.session) << r.refusal;
  // The payment number is handed back on its own, as it is needed to check the server's reply. The
  // pairing mark has done its work and is taken out of the session.
  EXPECT_EQ(r.payment_id, 41);
  EXPECT_FALSE(r.session->contains("pairing_mark"));
  EXPECT_EQ((*r.session)["print_file"], stored["print_file"]);
  EXPECT_EQ((*r.session)["frame_template_path"], tpl.string());

  // The server's answer decides; its copies replace the stored count.
  const auto payment = [](Record fields) {
    Record p{{"payment_id", 41}, {"status", "paid"}, {"copies", 3}, {"session_code", CODE}};
    for (auto& [k, v] : fields.items()) p[k] = v;
    return Record{{"payment", p}};
  };
  // A reply may leave out the session code but may not name a different one, and a paid status
  // does not help when the payment number is 42 and not 41.
  const struct {
    const char* name;
    Record reply;
    bool confirmed;
  } answers[] = {
      {"paid", payment({}), true},
      {"paid without naming the session", [&] { Record p = payment({}); p["payment"].erase("session_code"); return p; }(), true},
      {"still pending", payment({{"status", "pending"}}), false},
      {"cancelled", payment({{"status", "cancelled"}}), false},
      {"another payment", payment({{"payment_id", 42}}), false},
      {"another session's payment", payment({{"session_code", "S-20261215-101501-77"}}), false},
      {"copies 1000", payment({{"copies", 1000}}), false},
      {"no payment", Record{{"status", "success"}}, false},
  };
  for (const auto& a : answers) {
    // A fresh copy for each answer, because a confirmation writes into the record.
    Record s = *r.session;
    // confirm_with_server returns a value when it refuses, so an empty optional means confirmed.
    // The stored qty of 2 then becomes the server's 3.
    EXPECT_EQ(!session::confirm_with_server(s, 41, a.reply).has_value(), a.confirmed) << a.name;
    if (a.confirmed) EXPECT_EQ(s["qty"], 3) << a.name;
  }
  // Fewer copies at the server than printed here: nothing more to print.
  Record s = *r.session;
  ASSERT_FALSE(session::confirm_with_server(s, 41, payment({{"copies", 1}, {"status", "paid"}})));
  // With 2 printed and only 1 copy paid for, printed is lowered to 1. It thus never exceeds qty,
  // and the number left to print is 0 and not -1.
  s["printed"] = 2;
  ASSERT_FALSE(session::confirm_with_server(s, 41, payment({{"copies", 1}})));
  EXPECT_EQ(s["printed"], 1);
}

}  // namespace
}  // namespace tavelune
