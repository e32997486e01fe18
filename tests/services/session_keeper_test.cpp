// The session keeper on its own, with stand-ins for the screens, the server
// and the offer.
#include <gtest/gtest.h>

#include <QTest>

#include "core_logic/session/session_record.hpp"
#include "services/session/session_keeper.hpp"
#include "support/service_stand_ins.hpp"
#include "support/temp_app_dir.hpp"
#include "kiosk_base/page_names.hpp"

namespace tavelune {
namespace {

class Keeper : public ::testing::Test {
 protected:
  test::TempAppDir dir_;
  test::StandInServer server_;
  test::StandInScreens screens_;
  test::StandInOffer offer_;
  test::StandInConfig config_;
  std::optional<long long> device_ = 7;
  SessionKeeper keeper_{{server_, screens_, offer_, config_, [this] { return device_; },
                         [](const std::string&) { return 0; }},
                        {.keep_paid_session = false, .tick_ms = 5, .confirm_retry_ms = 5}};
};

TEST_F(Keeper, StartShowsTheMenuOrThePaymentWhenOnlyOneLayoutIsOffered) {
  keeper_.start();
  EXPECT_EQ(screens_.page, pages::SELECT_LAYOUT);
  EXPECT_EQ(session::layout_title(keeper_.record()), "");   // nothing chosen yet
  EXPECT_EQ(keeper_.record()["harga"], 25000);

  // With a single layout left there is nothing to choose, so start picks it and goes straight to
  // payment.
  offer_.layouts.resize(1);
  keeper_.start();
  EXPECT_EQ(screens_.page, pages::PAYMENT);
  EXPECT_EQ(session::layout_title(keeper_.record()), "Kolase & Strip");
  // The server cannot be reached: the start report is kept for later.
  ASSERT_TRUE(QTest::qWaitFor([&] { return server_.kept.size() == 2; }, 10000));
  // Each of the two starts left one report; the second must carry the code of the session now
  // running.
  EXPECT_EQ(text_or(server_.kept[1], "session_code", ""), keeper_.code());
}

TEST_F(Keeper, ClearMovesTheSerialOnSoLateAnswersFindNoSession) {
  keeper_.start();
  const unsigned long first = keeper_.serial();
  EXPECT_TRUE(keeper_.is_current(first));
  keeper_.clear();
  EXPECT_FALSE(keeper_.has_session());
  EXPECT_FALSE(keeper_.is_current(first));
  keeper_.start();
  // A new session gets a new serial, so an answer meant for the first one cannot be taken for this
  // one.
  EXPECT_FALSE(keeper_.is_current(first));
  EXPECT_TRUE(keeper_.is_current(keeper_.serial()));
}

TEST_F(Keeper, CountdownTicksToExpiryStandsStillWhilePayingAndNeverRunsWhileEditing) {
  screens_.seconds = {{pages::FRAMES, 3}, {pages::PAYMENT, 2}};
  keeper_.start();
  screens_.page = pages::FRAMES;
  keeper_.start_countdown(pages::FRAMES);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screens_.expired.empty(); }, 5000));
  // The starting value is announced too, so 3 seconds give four ticks, the last at 0.
  const std::vector<std::pair<std::string, int>> ticks{{pages::FRAMES, 3}, {pages::FRAMES, 2}, {pages::FRAMES, 1},
                                                        {pages::FRAMES, 0}};
  EXPECT_EQ(screens_.ticks, ticks);
  EXPECT_EQ(screens_.expired, std::vector<std::string>{pages::FRAMES});

  screens_.ticks.clear();
  screens_.paying = true;
  screens_.page = pages::PAYMENT;
  keeper_.start_countdown(pages::PAYMENT);
  // 60 ms is room for about a dozen ticks, yet the time must stay at 2 while a payment is under
  // way.
  QTest::qWait(60);
  EXPECT_EQ(keeper_.time_left(), 2);
  EXPECT_EQ(screens_.ticks.size(), 1u);   // only the first, when the countdown began
  keeper_.stop_countdown();

  screens_.editing = true;
  keeper_.start_countdown(pages::PAYMENT);
  EXPECT_EQ(keeper_.time_left(), 0);
  // Editing is switched off first, so that the missing session alone keeps the next countdown from
  // starting.
  screens_.editing = false;
  keeper_.clear();
  keeper_.start_countdown(pages::PAYMENT);
  EXPECT_EQ(keeper_.time_left(), 0);   // no session, no countdown
}

TEST_F(Keeper, PriceAndShotsFollowTheOffer) {
  keeper_.start();
  keeper_.choose_layout("Flipbook", 25000, "flipbook");
  EXPECT_EQ(keeper_.shots(), 4);
  offer_.shots["flipbook"] = 6;
  // The count is looked up when asked for, so a change in the offer reaches a layout that was
  // already chosen.
  EXPECT_EQ(keeper_.shots(), 6);
  // An unknown layout gets the same count as "kolase".
  EXPECT_EQ(keeper_.shots_for_layout("nope"), keeper_.shots_for_layout("kolase"));
}

}  // namespace
}  // namespace tavelune
