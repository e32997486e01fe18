/*
 * Pins down the rules of the session record, the key-value object that carries a visit from the
 * layout choice through payment, frame, photos and printing. The tests start from a fresh record,
 * change it through the session functions, and compare raw keys or the values derived from them.
 * Some write a key directly, to reach states such as a negative count or text in place of a
 * number. A null record stands for no session, and the readers must still give an answer for it.
 * Several tests depend on call order, because a later choice has to undo what an earlier one left
 * behind.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core_logic/local_time.hpp"
#include "core_logic/session/paid_session_file.hpp"
#include "core_logic/session/session_record.hpp"
#include "core_logic/session/session_shots.hpp"

namespace tavelune {
namespace {

namespace k = session_key;

constexpr long long HARGA_SESI = 25000;
constexpr long long HARGA_PRINT = 10000;

// Goes through new_record, so the tests begin with the same starting values as a real session: one
// copy, unpaid, base price 25000.
Record open_session() { return session::new_record("S-20261215-130000-4", HARGA_SESI); }

// --- price ---

struct PriceCase {
  const char* name;
  Record session;
  long long expected;
};

// Without a server gross the price is the layout price plus the print price for every copy after
// the first: 20000 with three copies gives 20000 + 2 * 10000 = 40000. A numeric server gross
// replaces the whole sum, even when it is 0, so its presence must be tested and not its truth
// value.
TEST(SessionPrice, ServerGrossFirstThenLayoutPricePlusExtraCopies) {
  // Writes the given keys over a fresh session. A value of Record() stores null under a key that
  // exists, which is a different case from the erased key in the last row.
  auto with = [](std::initializer_list<std::pair<const char*, Record>> keys) {
    Record s = open_session();
    for (const auto& [key, value] : keys) s[key] = value;
    return s;
  };
  const std::vector<PriceCase> cases = {
      {"no session: the base price", Record(), HARGA_SESI},
      {"fresh session: its base price", open_session(), HARGA_SESI},
      {"extra copies at the print price", with({{k::HARGA, 20000}, {k::QTY, 3}}), 40000},
      {"one copy: the layout price alone", with({{k::HARGA, 20000}, {k::QTY, 1}}), 20000},
      {"no copies never lowers the price", with({{k::HARGA, 20000}, {k::QTY, 0}}), 20000},
      {"missing quantity counts as one", with({{k::HARGA, 20000}, {k::QTY, Record()}}), 20000},
      {"server gross wins over everything", with({{k::HARGA, 20000}, {k::QTY, 3}, {k::SERVER_GROSS, 55000}}), 55000},
      {"server gross of zero is a price", with({{k::HARGA, 20000}, {k::SERVER_GROSS, 0}}), 0},
      {"unreadable server gross is ignored", with({{k::HARGA, 20000}, {k::QTY, 2}, {k::SERVER_GROSS, "x"}}), 30000},
      {"missing layout price counts as 0", [] { Record s = open_session(); s.erase(k::HARGA); s[k::QTY] = 2; return s; }(),
       10000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(session::price(c.session, HARGA_SESI, HARGA_PRINT), c.expected) << c.name;
}

// --- choice ---

TEST(SessionChoice, WithoutSessionEveryFieldIsAbsentAndOneCopy) {
  // The keys are all present even without a session: unknown choices are null, not left out, and
  // copies is 1 so that the result can be used as a count.
  const Record c = session::choice(Record());
  EXPECT_EQ(c, (Record{{"layout_key", nullptr}, {"copies", 1}, {"frame_id", nullptr}, {"bundle_id", nullptr}}));
}

TEST(SessionChoice, CarriesLayoutFrameBundleAndAtLeastOneCopy) {
  Record s = open_session();
  session::choose_bundle(s, Record{{"id", 9}, {"nama", "Duo"}, {"layout", "kolase"}, {"harga", 40000}, {"copies", 2},
                                   {"frame_id", 31}});
  EXPECT_EQ(session::choice(s),
            (Record{{"layout_key", "kolase"}, {"copies", 2}, {"frame_id", 31}, {"bundle_id", 9}}));
  // Written directly, because choose_bundle would already have raised the zero to one. This shows
  // that choice applies its own lower limit when it reads the quantity.
  s[k::QTY] = 0;
  EXPECT_EQ(session::choice(s)["copies"], 1);
}

// --- layout and bundle ---

TEST(SessionLayout, PlainLayoutKeepsQuantityAndFrame) {
  // No bundle is in the record here, and that is why quantity and frame survive the layout choice.
  // The next test covers the opposite case.
  Record s = open_session();
  s[k::QTY] = 3;
  s[k::FRAME_ID] = 12;
  session::choose_layout(s, "Receipt", 15000, "receipt");
  EXPECT_EQ(s[k::LAYOUT], "Receipt");
  EXPECT_EQ(s[k::LAYOUT_KEY], "receipt");
  EXPECT_EQ(s[k::HARGA], 15000);
  EXPECT_EQ(s[k::QTY], 3);
  EXPECT_EQ(s[k::FRAME_ID], 12);
}

// Copies and frame came with the bundle, so they have to go when a plain layout replaces it: the
// quantity falls from 4 back to 1 and frame 8 is forgotten.
TEST(SessionLayout, LayoutAfterBundleLeavesTheBundlesCopiesAndFrameBehind) {
  Record s = open_session();
  session::choose_bundle(s, Record{{"id", 4}, {"nama", "Keluarga"}, {"layout", "newspaper"}, {"harga", 60000},
                                   {"copies", 4}, {"frame_id", 8}});
  ASSERT_EQ(s[k::QTY], 4);
  session::choose_layout(s, "Flipbook", 25000, "flipbook");
  EXPECT_FALSE(s.contains(k::BUNDLE));
  EXPECT_FALSE(s.contains(k::BUNDLE_ID));
  EXPECT_FALSE(s.contains(k::FRAME_ID));
  EXPECT_EQ(s[k::QTY], 1);
  EXPECT_EQ(s[k::LAYOUT], "Flipbook");
  // Had the four copies stayed, the price would be 25000 + 3 * 10000 = 55000, so this also catches
  // a quantity that was not reset.
  EXPECT_EQ(session::price(s, HARGA_SESI, HARGA_PRINT), 25000);
}

TEST(SessionBundle, SetsLayoutPriceCopiesAndFrame) {
  Record s = open_session();
  // This bundle names no frame, so the frame set next must be erased and not merely left alone.
  const Record bundle{{"id", 7}, {"nama", "Hemat"}, {"layout", "receipt"}, {"harga", 30000}, {"copies", 3}};
  s[k::FRAME_ID] = 99;   // a frame from before the bundle is not the bundle's
  session::choose_bundle(s, bundle);
  EXPECT_EQ(s[k::BUNDLE_ID], 7);
  // The whole bundle is kept in the record as it was given, beside the single keys derived from
  // it.
  EXPECT_EQ(s[k::BUNDLE], bundle);
  EXPECT_EQ(s[k::LAYOUT_KEY], "receipt");
  EXPECT_EQ(s[k::LAYOUT], "Paket Hemat");
  EXPECT_EQ(s[k::HARGA], 30000);
  EXPECT_EQ(s[k::QTY], 3);
  EXPECT_FALSE(s.contains(k::FRAME_ID));
}

TEST(SessionBundle, CopiesBelowOneOrMissingGiveOneCopy) {
  // The null entry stands for a bundle with no copies key at all, since the loop leaves the key
  // out for it. Zero and -2 are passed on as they are.
  for (const Record& copies : {Record(0), Record(-2), Record()}) {
    Record s = open_session();
    Record bundle{{"id", 1}, {"nama", "A"}, {"layout", "kolase"}, {"harga", 1000}};
    if (!copies.is_null()) bundle["copies"] = copies;
    session::choose_bundle(s, bundle);
    EXPECT_EQ(s[k::QTY], 1) << copies.dump();
  }
}

// An id counts only when it is a whole number. Text, a fraction, a boolean and a missing id all
// leave the new bundle without one, and the old id 3 must not stay behind and point to the wrong
// bundle.
TEST(SessionBundle, WithoutAnIntegerIdThePreviousBundleIdIsCleared) {
  for (const Record& id : {Record("7"), Record(2.5), Record(), Record(true)}) {
    Record s = open_session();
    session::choose_bundle(s, Record{{"id", 3}, {"nama", "A"}, {"layout", "kolase"}, {"harga", 1}});
    ASSERT_EQ(s[k::BUNDLE_ID], 3);
    Record next{{"nama", "B"}, {"layout", "receipt"}, {"harga", 2}};
    if (!id.is_null()) next["id"] = id;
    session::choose_bundle(s, next);
    EXPECT_FALSE(s.contains(k::BUNDLE_ID)) << id.dump();
    EXPECT_EQ(s[k::LAYOUT], "Paket B");
  }
  // 5.0 is stored in floating point but has no fraction, so it is accepted. The bundle also has
  // neither layout nor price, and its id is still recorded.
  Record s = open_session();
  session::choose_bundle(s, Record{{"id", 5.0}, {"nama", "C"}});
  EXPECT_EQ(s[k::BUNDLE_ID], 5);   // an integral number is an id
}

// Text and an array are rejected before anything is written, so the record stays equal to its copy
// and not just free of bundle keys.
TEST(SessionBundle, SomethingOtherThanABundleChangesNothing) {
  Record s = open_session();
  const Record before = s;
  session::choose_bundle(s, Record("bundle"));
  session::choose_bundle(s, Record::array());
  EXPECT_EQ(s, before);
}

// Each changing function must return early on a null record. Writing a key first would turn null
// into a half-filled session with no code, which later readers would take for a real visit.
TEST(SessionRecord, WithoutSessionNoOperationCreatesOne) {
  Record s;
  session::choose_layout(s, "Receipt", 1, "receipt");
  session::choose_bundle(s, Record{{"id", 1}});
  session::set_server_gross(s, 10);
  session::record_paid(s, Record{{"method", "qris"}});
  session::record_voucher_paid(s);
  session::choose_frame(s, {.color = "#fff"});
  session::set_template_file(s, "", std::string("/x"));
  session::start_retakes(s);
  session::set_retakes(s, 1);
  session::set_finished_files(s, "a", "b", std::string("u"));
  session::add_printed(s, 1);
  session::set_queue_number(s, 5);
  EXPECT_TRUE(s.is_null());
  // The readers cope with null too: the code is empty text and the payment state is false.
  EXPECT_EQ(session::code(s), "");
  EXPECT_FALSE(session::is_paid(s));
}

// The operations may only touch their own keys; rebuilding the record from known fields would lose
// the two foreign entries. Choosing a layout right after a bundle also runs the path that erases
// keys, where a too broad cleanup would show up.
TEST(SessionRecord, KeysUnknownHereSurviveEveryOperation) {
  Record s = open_session();
  s["zz_from_a_newer_screen"] = Record{{"nested", {1, "two"}}};
  s["photos_note"] = "kept";
  session::choose_bundle(s, Record{{"id", 2}, {"nama", "A"}, {"layout", "kolase"}, {"harga", 1}, {"frame_id", 3}});
  session::choose_layout(s, "Receipt", 15000, "receipt");
  session::set_server_gross(s, 15000);
  session::record_paid(s, Record{{"method", "qris"}, {"copies", 2}, {"gross_amount", 25000}});
  session::choose_frame(s, {.color = "#fff", .frame_id = 4});
  session::start_retakes(s);
  session::set_retakes(s, 1);
  session::set_finished_files(s, "/o.jpg", "/p.jpg", std::nullopt);
  session::add_printed(s, 2);
  session::set_queue_number(s, "A-3");
  EXPECT_EQ(s["zz_from_a_newer_screen"], (Record{{"nested", {1, "two"}}}));
  EXPECT_EQ(s["photos_note"], "kept");
  EXPECT_EQ(s[k::CODE], "S-20261215-130000-4");
}

// --- start ---

class SessionCode : public ::testing::Test {
 protected:
  // The time zone is state of the whole process, so the previous value is saved before UTC is
  // forced. tzset makes the C library take up the changed variable.
  void SetUp() override {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // Puts the zone back for tests that run later in the same process, and removes the variable when
  // there was none before.
  void TearDown() override {
    if (saved_) ::setenv("TZ", saved_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  // Empty when TZ was not set at all, which is not the same as TZ set to an empty string.
  std::optional<std::string> saved_;
};

// A missing device id and id 0 give the same ending, so a code always has four parts separated by
// dashes.
TEST_F(SessionCode, LocalTimeAndDeviceIdZeroWithoutOne) {
  const std::time_t t = 1765803901;   // 2025-12-15 13:05:01 UTC
  EXPECT_EQ(session::make_code(t, std::nullopt), "S-20251215-130501-0");
  EXPECT_EQ(session::make_code(t, 0), "S-20251215-130501-0");
  EXPECT_EQ(session::make_code(t, 42), "S-20251215-130501-42");
}

TEST_F(SessionCode, TimeStampFormatsInLocalTime) {
  const std::time_t t = 1765803901;
  EXPECT_EQ(local_time_text(STAMP_FORMAT, t), "20251215-130501");
  EXPECT_EQ(local_time_text(LOG_TIME_FORMAT, t), "2025-12-15 13:05:01");
  EXPECT_EQ(local_time_text(CLOCK_FORMAT, t), "13:05:01");
  EXPECT_EQ(local_time_text(STRIP_DATE_FORMAT, t), "15 Dec 2025 \u00B7 13:05");
  ::setenv("TZ", "WIB-7", 1);
  ::tzset();
  // In a POSIX zone text the sign counts west of Greenwich, so WIB-7 is seven hours ahead of UTC:
  // 13:05:01 becomes 20:05:01. The same instant thus gives a different stamp once the zone
  // changes.
  EXPECT_EQ(local_time_text(STAMP_FORMAT, t), "20251215-200501");
}

// Compares the complete record, so an added starting key fails here as well as a changed value.
// Such a change has to be made in both places.
TEST(SessionStart, NewRecordHoldsTheStartingValues) {
  const Record s = session::new_record("S-1", 17500);
  EXPECT_EQ(s, (Record{{"code", "S-1"}, {"harga", 17500}, {"qty", 1}, {"paid", false}, {"filter", "None"},
                       {"filter_intensity", 100}, {"printed", 0}}));
  EXPECT_FALSE(session::is_paid(s));
  EXPECT_EQ(session::quantity(s), 1);
}

// --- payment ---

TEST(SessionPaid, PaidPaymentReplacesCopiesAndPrice) {
  // The payment names no method, and "qris" is filled in. The copies and gross amount it reports
  // overwrite the quantity of 1 and the price of 25000.
  Record s = open_session();
  session::record_paid(s, Record{{"copies", 3}, {"gross_amount", 45000}});
  EXPECT_TRUE(session::is_paid(s));
  EXPECT_EQ(s[k::PAYMENT_METHOD], "qris");
  EXPECT_EQ(s[k::QTY], 3);
  EXPECT_EQ(s[k::HARGA], 45000);

  // A voucher sets the price to 0 but brings no count of its own, so the two copies chosen before
  // it stay.
  Record v = open_session();
  v[k::QTY] = 2;
  session::record_voucher_paid(v);
  EXPECT_TRUE(session::is_paid(v));
  EXPECT_EQ(v[k::PAYMENT_METHOD], "voucher");
  EXPECT_EQ(v[k::HARGA], 0);
  EXPECT_EQ(v[k::QTY], 2);
}

// Only a real boolean true opens the paid state. A number, text or null in the key reads as
// unpaid, so a damaged record cannot pass as a payment.
TEST(SessionPaid, OnlyTheBooleanTrueIsPaid) {
  for (const Record& paid : {Record(1), Record("true"), Record(), Record(false)}) {
    Record s = open_session();
    s[k::PAID] = paid;
    EXPECT_FALSE(session::is_paid(s)) << paid.dump();
  }
}

// --- frame ---

TEST(SessionFrame, ChoiceReplacesTheWholeFrameAndForgetsTheTemplateFile) {
  Record s = open_session();
  session::choose_frame(s, {.template_url = "http://s/t.png", .frame_id = 5, .slots = Record::array(), .shots = 4});
  ASSERT_TRUE(session::set_template_file(s, "http://s/t.png", std::string("/cache/t.png")));
  EXPECT_EQ(session::frame_template_path(s), "/cache/t.png");

  // A colour alone names no template, so the five keys that belonged to the earlier template must
  // all be gone. A leftover path would otherwise draw the old picture.
  session::choose_frame(s, {.color = "#ff0000"});
  EXPECT_EQ(s[k::FRAME_COLOR], "#ff0000");
  for (const char* gone : {k::FRAME_TEMPLATE, k::FRAME_TEMPLATE_PATH, k::FRAME_ID, k::FRAME_SLOTS, k::FRAME_SHOTS})
    EXPECT_FALSE(s.contains(gone)) << gone;
}

// The address passed in says which template the file belongs to. If it differs from the one chosen
// now, the call returns false and writes nothing, so a download that ends late cannot attach to
// another frame. With a matching address and no file the call still returns true, but it removes
// the stored path.
TEST(SessionFrame, TemplateFileAppliesOnlyToTheTemplateStillChosen) {
  Record s = open_session();
  session::choose_frame(s, {.template_url = "http://s/new.png"});
  EXPECT_FALSE(session::set_template_file(s, "http://s/old.png", std::string("/cache/old.png")));
  EXPECT_EQ(session::frame_template_path(s), "");
  EXPECT_TRUE(session::set_template_file(s, "http://s/new.png", std::string("/cache/new.png")));
  EXPECT_TRUE(session::set_template_file(s, "http://s/new.png", std::nullopt));   // the download failed
  EXPECT_FALSE(s.contains(k::FRAME_TEMPLATE_PATH));
}

// --- capture, finalisation, printing ---

TEST(SessionRetakes, StartedOnceAndNeverBelowZero) {
  Record s = open_session();
  EXPECT_EQ(session::retakes(s), 0);
  session::start_retakes(s);
  // Checks the raw key, because retakes reads 0 both for a missing key and for a stored 0.
  EXPECT_EQ(s[k::RETAKES], 0);
  session::set_retakes(s, 2);
  session::start_retakes(s);   // a second visit keeps the count
  EXPECT_EQ(session::retakes(s), 2);
  // The lower limit is applied on reading: -4 stays in the record but is reported as 0.
  s[k::RETAKES] = -4;
  EXPECT_EQ(session::retakes(s), 0);
}

TEST(SessionFinished, FilesAndADownloadAddressOnlyWhenTheUploadGaveOne) {
  Record s = open_session();
  session::set_finished_files(s, "/o/S.jpg", "/o/S_sheet.jpg", std::string("http://s/d"));
  EXPECT_EQ(s[k::OUTPUT_FILE], "/o/S.jpg");
  EXPECT_EQ(s[k::PRINT_FILE], "/o/S_sheet.jpg");
  EXPECT_EQ(s[k::DOWNLOAD_URL], "http://s/d");
  // The second call passes no address, which must erase the first one and not just skip the write.
  // Here the print file is the same as the output file, which is allowed.
  session::set_finished_files(s, "/o/S.jpg", "/o/S.jpg", std::nullopt);
  EXPECT_FALSE(s.contains(k::DOWNLOAD_URL));   // an old address must not outlive its strip
}

// The sheets are added up, 2 + 1 = 3, and do not replace the earlier count.
TEST(SessionPrinted, CountsEverySuccessfulPrint) {
  Record s = open_session();
  session::add_printed(s, 2);
  session::add_printed(s, 1);
  EXPECT_EQ(session::printed(s), 3);
  // A quantity that is not a number reads as one copy.
  s[k::QTY] = "x";
  EXPECT_EQ(session::quantity(s), 1);
}

// --- photo count ---

TEST(SessionShots, FrameCountThenLayoutCount) {
  // Counts set on the device override the layout's own: kolase takes 3 photos by default and 5
  // with this map.
  const std::map<std::string, int> device{{"kolase", 5}};
  // Without a session there is no layout key, so the result must match the count for an empty key,
  // whatever that is.
  EXPECT_EQ(session::shots(Record(), {}), session::shots_for_layout("", {}));
  Record s = open_session();
  session::choose_layout(s, "Kolase & Strip", 20000, "kolase");
  EXPECT_EQ(session::shots(s, {}), 3);
  EXPECT_EQ(session::shots(s, device), 5);
  // A usable frame count comes before both the device setting and the layout default.
  s[k::FRAME_SHOTS] = 6;
  EXPECT_EQ(session::shots(s, device), 6);
  // 11 is still believed as a window count but is limited to 8 photos, while 40 and -2 below are
  // ignored, so the device's 5 applies again.
  s[k::FRAME_SHOTS] = 11;   // more windows than one print's photos repeat them
  EXPECT_EQ(session::shots(s, device), 8);
  s[k::FRAME_SHOTS] = 40;   // beyond any template: not the frame's to decide
  EXPECT_EQ(session::shots(s, device), 5);
  s[k::FRAME_SHOTS] = -2;
  EXPECT_EQ(session::shots(s, device), 5);
}

// The first photo fixes the count; nothing the frame brings later moves it.
TEST(SessionShots, FirstFixHolds) {
  // The order matters: the rejected 9 must not use up the single fix, the 3 then takes it, and the
  // 4 comes too late. The frame count of 6 would win in an unfixed session but is ignored too.
  Record s = open_session();
  session::choose_layout(s, "Kolase & Strip", 20000, "kolase");
  session::fix_shots(s, 9);   // no print takes nine photos: nothing fixed
  EXPECT_FALSE(session::fixed_shots(s));
  session::fix_shots(s, 3);
  session::fix_shots(s, 4);
  s[k::FRAME_SHOTS] = 6;
  EXPECT_EQ(session::shots(s, {}), 3);
  EXPECT_FALSE(session::resumable(s).contains(k::SHOTS_FIXED));   // the photos behind it are gone
}

}  // namespace
}  // namespace tavelune
