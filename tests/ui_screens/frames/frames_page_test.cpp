/*
 * Runs the design selection screen inside a real PhotoBoothApp and checks what the customer sees
 * and what the session record keeps. A test fills the session keeper and content store, opens the
 * page, then acts on its flow and reads back cards, canvas texts and record. The first group uses
 * addresses on local port 9, where downloads fail at once; the second starts a simulator that
 * serves real templates and can delay them. Downloads and drawings finish in the background, so
 * the tests wait on conditions with a time limit before they check results. Several tests go on
 * into CapturePage, because the chosen design decides how many photos it takes.
 */
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "admin_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/camera/synthetic_source.hpp"
#include "support/canvas_texts.hpp"
#include "support/page_config_change.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_sim.hpp"
#include "ui_screens/capture/capture_page.hpp"
#include "ui_screens/frames/frame_images.hpp"
#include "ui_screens/frames/frames_page.hpp"

namespace tavelune {
namespace {

// The layout's display text stays empty, so the tests tell layouts apart by layout_key alone.
Record paid_session(const std::string& layout_key) {
  return Record{{"code", "S-1"}, {"paid", true}, {"layout", ""}, {"layout_key", layout_key}};
}

// Owns one app directory and one app per test; the helpers turn canvas content into values that
// can be compared.
class Frames : public ::testing::Test {
 protected:
  // The helper fills app_, so a test can use app_ once this returns. Content that the first card
  // list needs has to be stored in prepare, since the page is already showing afterwards.
  FramesPage& show(const std::function<void(PhotoBoothApp&)>& prepare, bool edit = false,
                   const Record& config = test::offline_paired_config()) {
    return test::show_paired_screen<FramesPage>(dir_, app_, "FramesPage", 1280, edit, prepare, config);
  }
  bool shows(FramesPage& p, const std::string& text) { return test::canvas_shows(p.canvas(), text); }
  // rfind with position 0 can match only at the start, so "4 foto" is found even when more text
  // follows it in the caption.
  bool caption_starts(FramesPage& p, const std::string& text) {
    for (int id : p.canvas().find_withtag("preview_sub"))
      if (p.canvas().text_of(id).rfind(text, 0) == 0) return true;
    return false;
  }
  // The indices count through the whole card list and not within a page, so with seven designs the
  // second page gives {6}, not {0}.
  std::vector<int> drawn_cards(FramesPage& p) {
    std::vector<int> out;
    for (const auto& [i, g] : p.card_geometry()) out.push_back(i);
    return out;
  }

  // Declared before app_ so that it is destroyed after it: the app still has its directory while
  // it shuts down.
  test::TempAppDir dir_;
  std::unique_ptr<PhotoBoothApp> app_;
};

// Six cards fit on a page, so seven designs need two, and flipping past either end stays where it
// is.
TEST_F(Frames, SevenDesignsPageByPageAndFailedThumbnailsStillChoosable) {
  FramesPage& p = show([](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    Record urls = Record::array();
    // Addresses count from 1 and cards from 0, so card 6 belongs to t7.png.
    for (int i = 1; i <= 7; ++i) urls.push_back("http://127.0.0.1:9/t" + std::to_string(i) + ".png");
    a.content_store().set_layout_templates("kolase", urls);
  });
  FramesFlow& f = p.flow();
  ASSERT_EQ(f.cards().size(), 7u);
  EXPECT_EQ(f.badge(), "7 DESAIN \u00B7 GRATIS");
  EXPECT_TRUE(shows(p, "1 / 2"));
  EXPECT_EQ(drawn_cards(p), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  p.flip_page(-1);   // "‹" at the first page
  EXPECT_EQ(f.page(), 0);
  p.flip_page(+1);
  EXPECT_TRUE(shows(p, "2 / 2"));
  EXPECT_EQ(drawn_cards(p), std::vector<int>{6});
  p.flip_page(+1);   // "›" at the last page
  EXPECT_EQ(f.page(), 1);
  EXPECT_TRUE(shows(p, "Desain 7"));

  // Nothing answers on port 9: every thumbnail fails, every card stays usable.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.cards()[6].failed; }, 8000));
  f.on_card_selected(6, true);
  EXPECT_EQ(f.selected(), 6);
  // A failed thumbnail doesn't block the choice: the template's address still goes into the
  // session record.
  EXPECT_EQ(app_->session_keeper().record()["frame_template"], "http://127.0.0.1:9/t7.png");
  EXPECT_EQ(p.canvas().find_withtag("cardsrc6").size(), 1u);
}

// Each case leaves out the source that ranked above it, so the next one has to supply the cards.
// Edit mode is on and no session is set, so the page has to pick the layout itself.
TEST_F(Frames, WithoutASessionTheEditorSeesCatalogueThenDeviceTemplatesThenColours) {
  struct Case {
    const char* name;
    std::function<void(PhotoBoothApp&)> content;
    std::string layout_key, first_label, badge;
    std::size_t cards;
  };
  const std::vector<Case> cases{
      {"catalogue", [](PhotoBoothApp& a) {
         a.content_store().put_frames("receipt", Record::array({Record{{"id", 3}, {"nama", "Struk"}, {"url", "http://127.0.0.1:9/r.png"}}}));
         // Koran has an empty address and gives no card, which leaves Harian as the first and only
         // one. The kolase device template stored below must lose to the catalogue.
         a.content_store().put_frames("newspaper", Record::array({Record{{"id", 4}, {"nama", "Koran"}, {"url", ""}},
                                                           Record{{"id", 5}, {"nama", "Harian"}, {"url", "http://127.0.0.1:9/n.png"}}}));
         a.content_store().set_layout_templates("kolase", Record::array({"http://127.0.0.1:9/k.png"}));
       }, "newspaper", "Harian", "1 DESAIN \u00B7 GRATIS", 1},
      {"device templates", [](PhotoBoothApp& a) {
         // Both forms of entry count, a plain address and a record with a url, while the empty
         // text is skipped. That makes two cards, and numbering starts at "Desain 1" after the
         // skip.
         a.content_store().set_layout_templates("receipt", Record::array({"", Record{{"url", "http://127.0.0.1:9/a.png"}}, "http://127.0.0.1:9/b.png"}));
       }, "receipt", "Desain 1", "2 DESAIN \u00B7 GRATIS", 2},
      {"nothing", [](PhotoBoothApp&) {}, "", "Merah Tavelune", "WARNA FRAME", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FramesPage& p = show(c.content, true);
    FramesFlow& f = p.flow();
    EXPECT_EQ(f.layout_key(), c.layout_key);
    ASSERT_EQ(f.cards().size(), c.cards);
    EXPECT_EQ(f.cards()[0].label, c.first_label);
    EXPECT_EQ(f.badge(), c.badge);
    // Looking at designs without a customer must not create a session record as a side effect.
    EXPECT_TRUE(app_->session_keeper().record().is_null());
    // Ends this round's app before the next show, so two apps never share dir_ at the same time.
    app_.reset();
  }
}

// Every design record becomes a card: a count in whole-number text is a
// count, a name or address of another type is absent, as is an id that is
// neither a number nor a text.
TEST_F(Frames, EveryDesignRecordIsKeptWithOddFieldsAbsent) {
  FramesPage& p = show([](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    a.content_store().put_frames("kolase", Record::array({
        5, "teks",
        Record{{"id", "7"}, {"nama", "Teks angka"}, {"url", "http://127.0.0.1:9/a.png"}, {"shots", "4"}},
        Record{{"id", Record::object()}, {"nama", 7}, {"url", 12}, {"sumber", false}, {"shots", "4.5"}},
        Record{{"id", 3}, {"nama", Record::array()}, {"url", "http://127.0.0.1:9/c.png"}, {"sumber", "event"}, {"shots", true}},
    }));
  });
  FramesFlow& f = p.flow();
  // Of the five entries the bare 5 and the bare text are no records and are dropped; the other
  // three stay, however odd their fields.
  ASSERT_EQ(f.cards().size(), 3u);
  EXPECT_EQ(f.badge(), "3 DESAIN \u00B7 GRATIS");
  const auto& c = f.cards();
  EXPECT_EQ(c[0].label, "Teks angka");
  EXPECT_EQ(c[0].shots, 4);
  EXPECT_EQ(c[0].frame_id, "7");
  // A name that isn't text is replaced by the card's position among the kept cards: index 1
  // becomes "Desain 2".
  EXPECT_EQ(c[1].label, "Desain 2");
  EXPECT_FALSE(c[1].image_url);
  // Without an address there is nothing to download, so the card counts as failed from the start.
  EXPECT_TRUE(c[1].failed);
  // A source that isn't text falls back to "katalog".
  EXPECT_EQ(c[1].source.value_or(""), "katalog");
  EXPECT_FALSE(c[1].shots);
  EXPECT_TRUE(c[1].frame_id.is_null());
  EXPECT_EQ(c[2].label, "Desain 3");
  EXPECT_FALSE(c[2].shots);
  EXPECT_EQ(c[2].frame_id, 3);
  EXPECT_EQ(f.card_shots(0), 4);
  // No card was selected by hand here: opening the page already chose the first card and wrote its
  // count to the session.
  EXPECT_EQ(app_->session_keeper().record()["frame_shots"], 4);
  EXPECT_TRUE(caption_starts(p, "4 foto"));
}

// The card promises the photos the camera then takes, whatever the server's count.
TEST_F(Frames, CardCountIsTheSessionsCount) {
  // shots is a Record so that numbers, text and null can all pass through the same field, as they
  // could from a server.
  struct Case {
    Record shots;
    int expected;
  };
  const std::vector<Case> cases{
      {12, 8},        // more windows than photos: eight taken, repeated across them
      {13, 5},        // more than any print holds: the layout decides
      {-2, 5},
      {0, 5},
      {"6", 6},
      {nullptr, 5},
  };
  FramesPage& p = show([&](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    // Set to 5, unlike the layout's own 3, so that a fallback to this setting can be told from a
    // fallback past it.
    a.content_store().set_layout_shots("kolase", 5);
    Record list = Record::array();
    // The dumped count goes into both name and address, which keeps every card's template
    // distinct.
    for (const auto& c : cases)
      list.push_back(Record{{"nama", "D " + c.shots.dump()}, {"url", "http://127.0.0.1:9/" + c.shots.dump() + ".png"},
                            {"shots", c.shots}});
    a.content_store().put_frames("kolase", list);
  });
  FramesFlow& f = p.flow();
  ASSERT_EQ(f.cards().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].shots.dump());
    f.on_card_selected(static_cast<int>(i), true);
    EXPECT_EQ(f.card_shots(static_cast<int>(i)), cases[i].expected);
    // Card and session have to agree: for 12 both say 8, for 13 both say 5. A difference would
    // promise the customer a number the camera doesn't take.
    EXPECT_EQ(app_->session_keeper().shots(), cases[i].expected);
  }
  app_->content_store().set_layout_shots("kolase", 0);   // unusable: the layout's own 3
  // Card 2 carries -2, which is no usable count, so the answer has to come from the layout, and
  // with 0 stored there it ends at 3.
  f.on_card_selected(2, true);
  EXPECT_EQ(f.card_shots(2), 3);
  EXPECT_EQ(app_->session_keeper().shots(), 3);
}

// Puts a file that is no picture where the template would be cached, so the download counts as
// done but reading it fails. The card must fall back to the layout's windows and still lead on to
// the camera.
TEST_F(Frames, UnreadableTemplateLeavesTheCardUsableWithTheLayoutWindows) {
  const std::string url = "http://127.0.0.1:9/rusak.png";
  FramesPage* page = nullptr;
  // Both failures are also checked through their log lines, so the output is captured from before
  // the app exists.
  testing::internal::CaptureStdout();
  {
    dir_.write("config.json", test::offline_paired_config().dump());
    app_ = std::make_unique<PhotoBoothApp>(test::quiet_app_options());
    // Only the app can tell the cache path, so it is built first; the broken file then has to be
    // in place before the page is shown and asks for the template.
    const auto path = *app_->print_desk().templates().cache_path(url);
    std::filesystem::create_directories(path.parent_path());
    // write takes a name inside the test directory, so the path is made relative to it first.
    dir_.write(std::filesystem::relative(path, dir_.path()).string(), "bukan gambar");
    app_->session_keeper().set_record(paid_session("receipt"));
    app_->content_store().put_frames("receipt", Record::array({Record{{"id", 9}, {"nama", "Rusak"}, {"url", url}}}));
    app_->window().resize(1280, 800);
    app_->window().show();
    app_->show_frame("FramesPage");
    page = dynamic_cast<FramesPage*>(app_->frame("FramesPage"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return page->flow().cards()[0].failed; }, 5000));
    // The layout's windows are drawn after the re-render delay; a slow build
    // (the sanitizers) takes longer than that to draw them.
    QTest::qWait(FramesFlow::RERENDER_MS + 300);
    // The result isn't checked here; preview_image is tested again below, once the captured output
    // has been read.
    QTest::qWaitFor([&] { return !page->flow().preview_image().empty(); }, 15000);
  }
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[frames] template tanpa jendela foto terbaca, jendela layout dipakai: " + url), std::string::npos) << log;
  EXPECT_NE(log.find("[frames] thumbnail gagal: "), std::string::npos);
  FramesFlow& f = page->flow();
  EXPECT_EQ(f.card_shots(0), 4);   // the receipt's own
  EXPECT_FALSE(f.preview_image().empty());
  page->on_timer_expired();   // the file is there: no wait
  EXPECT_EQ(app_->current_frame_name(), "CapturePage");
  auto* capture = dynamic_cast<CapturePage*>(app_->frame("CapturePage"));
  // Either outcome will do, a drawn preview or a reported failure. What matters is that the
  // capture page finishes its attempt with the broken file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return capture->flow().frame_preview_seq() > 0 && (!capture->flow().frame_preview().empty() || capture->flow().frame_preview_failed()); }, 5000));
}

TEST_F(Frames, LateThumbnailOfAnEarlierCardListChangesNothing) {
  FramesPage& p = show([](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    a.content_store().set_layout_templates("kolase", Record::array({"http://127.0.0.1:9/lama.png"}));
  });
  FramesFlow& f = p.flow();
  // The next customer's cards, before the first list's thumbnail has failed.
  app_->session_keeper().set_record(paid_session("flipbook"));
  // With this list empty and nothing stored for flipbook, the rebuild has no designs left and
  // falls back to the six colour cards.
  app_->content_store().set_layout_templates("kolase", Record::array());
  f.build_options();
  ASSERT_EQ(f.cards().size(), 6u);   // colour cards
  // Idle means the old download has ended; the short wait after it lets its result reach the page
  // through the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->print_desk().templates().idle(); }, 5000));
  QTest::qWait(100);
  // Old and new lists both have a card 0, so a result matched by index alone would mark the first
  // colour card as failed.
  for (const auto& c : f.cards()) EXPECT_FALSE(c.failed);
}

// Against the simulator, whose template pictures can be slowed down.
class FramesWithServer : public Frames {
 protected:
  void SetUp() override {
    sim_ = test::start_test_sim();
    ASSERT_TRUE(sim_);
    config_ = test::offline_paired_config();
    config_["server_url"] = sim_->base_url();
    // This cache is shared by the whole process, so a picture kept from an earlier test could
    // otherwise stand in for a download.
    frames::ThumbnailCache::shared().clear_for_tests();
  }
  // The app goes first, while the simulator still answers. sim_ belongs to the derived class and
  // would otherwise be destroyed before app_.
  void TearDown() override {
    app_.reset();
    sim_->stop();
  }
  std::string url(const std::string& file) { return sim_->base_url() + "templates/" + file; }
  // The delay applies to one request only, so it has to be set before the page is shown and asks
  // for the file.
  void slow(const std::string& file, int ms) {
    sim_->control("fault", {{"endpoint", "templates/" + file}, {"kind", "delay"}, {"delay_ms", ms}, {"count", 1}});
  }
  std::unique_ptr<sim::AdminSim> sim_;
  Record config_;
};

// Confirming during a download must hold the customer on the page, then move on once, with the
// count read from the template: 3 windows in place of flipbook's 4 photos.
TEST_F(FramesWithServer, StartWaitsForASlowTemplateThenTakesItsPhotoCount) {
  slow("holes_kolase.png", 1500);
  FramesPage& p = show([&](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("flipbook"));   // four photos on its own
    a.content_store().put_frames("flipbook", Record::array({Record{{"id", 31}, {"nama", "Tiga Lubang"}, {"url", url("holes_kolase.png")}}}));
  }, false, config_);
  FramesFlow& f = p.flow();
  // Everything up to the wait below relies on the download still running at this point.
  ASSERT_TRUE(app_->print_desk().templates().running(url("holes_kolase.png")));
  EXPECT_EQ(f.preview_status(), "Mengunduh template\u2026");
  EXPECT_TRUE(caption_starts(p, "4 foto"));   // the layout's count until the template is known
  f.confirm();
  EXPECT_TRUE(f.waiting());
  EXPECT_TRUE(shows(p, "Menyiapkan desain\u2026"));
  p.on_timer_expired();   // the screen's time runs out meanwhile: ignored
  EXPECT_EQ(app_->current_frame_name(), "FramesPage");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "CapturePage"; }, 7000));
  EXPECT_FALSE(f.waiting());
  // By the time the page changes, the local path of the template has to be in the record.
  EXPECT_FALSE(text_or(app_->session_keeper().record(), "frame_template_path", "").empty());
  EXPECT_TRUE(caption_starts(p, "3 foto"));   // the count followed the template as it arrived
  auto* capture = dynamic_cast<CapturePage*>(app_->frame("CapturePage"));
  ASSERT_NE(capture, nullptr);
  EXPECT_EQ(capture->flow().shots_needed(), 3);
  QTest::qWait(2 * FramesFlow::RECHECK_MS);   // no second move from an old wait
  // Neither the wait nor the capture page may fetch the template a second time.
  EXPECT_EQ(sim_->state().value("template_downloads", Record::object()).value("holes_kolase.png", 1), 1);
}

TEST_F(FramesWithServer, LatePreviewOfAnEarlierCardChangesNothing) {
  // Slow enough to still be on its way after the other card's preview, even
  // in a build several times slower (the sanitizers).
  slow("holes_kolase.png", 8000);
  FramesPage& p = show([&](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    a.content_store().put_frames("kolase", Record::array({Record{{"id", 1}, {"nama", "Lambat"}, {"url", url("holes_kolase.png")}},
                                                   Record{{"id", 2}, {"nama", "Cepat"}, {"url", url("slots_frame.png")}}}));
  }, false, config_);
  FramesFlow& f = p.flow();
  // The page opened on card 0, whose slow template is now on its way; this choice makes that
  // download outdated.
  f.on_card_selected(1, true);
  QTest::qWait(FramesFlow::RERENDER_MS + 100);   // the first drawing's re-render has gone out
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.preview_image().empty() && f.preview_status().empty(); }, 6000));
  ASSERT_TRUE(app_->print_desk().templates().running(url("holes_kolase.png"))) << "the slow template came too early to test";
  // The sequence number and the address of the pixel data together identify the drawing. If both
  // are unchanged at the end, the late template caused no new one.
  const int seq = f.preview_seq();
  const uchar* shown = f.preview_image().data;
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->print_desk().templates().idle(); }, 15000));
  QTest::qWait(300);
  EXPECT_EQ(app_->session_keeper().record()["frame_template"], url("slots_frame.png"));
  // The late arrival must not put its own file path beside the address of the card chosen since.
  EXPECT_EQ(app_->session_keeper().record()["frame_template_path"], app_->print_desk().templates().cache_path(url("slots_frame.png"))->string());
  EXPECT_EQ(f.preview_seq(), seq);
  EXPECT_EQ(f.preview_image().data, shown);
  EXPECT_TRUE(f.preview_status().empty());
  EXPECT_TRUE(shows(p, "Cepat"));
}

// Follows a paid session through all three screens: choose a design, take the photos, arrive at
// the editor.
TEST_F(FramesWithServer, PaidSessionReachesTheEditorWithRealPhotos) {
  FramesPage& p = show([&](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    a.session_keeper().update_record([&](Record& s) { s["layout"] = "Kolase & Strip"; });
    a.content_store().put_frames("kolase", Record::array({Record{{"id", 11}, {"nama", "Ungu Klasik"}, {"url", url("holes_kolase.png")}}}));
    // A synthetic source of 640 by 360 stands in for the camera, and the photos are checked for
    // that size at the end.
    a.replace_camera(std::make_unique<CameraHandler>(0, 640, 360, true, 24, "asli", camera::synthetic_factory({})));
    test::change_page_config(a.settings(), "CapturePage", {{"countdown", 1}});
  }, false, config_);
  // Once the preview is drawn the template is there, so confirm moves on at once and the page name
  // can be checked without a wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().preview_image().empty(); }, 6000));
  p.flow().confirm();
  ASSERT_EQ(app_->current_frame_name(), "CapturePage");
  auto* capture = dynamic_cast<CapturePage*>(app_->frame("CapturePage"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return capture->flow().live(); }, 5000));
  capture->flow().start_auto();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "EditorPage"; }, 20000));
  ASSERT_EQ(app_->session_keeper().photos().size(), 3u);
  for (const auto& photo : app_->session_keeper().photos()) EXPECT_EQ(photo.size(), cv::Size(640, 360));
  EXPECT_EQ(app_->session_keeper().record()["frame_id"], 11);
}

// Switching at once to a card whose template is still on its way: the
// earlier card's drawing, still being composed, never shows.
TEST_F(FramesWithServer, EarlierCardsDrawingNeverShowsOverADownload) {
  slow("holes_kolase.png", 3000);
  FramesPage& p = show([&](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    // Polos has no address, so its drawing can start at once while the other card still has to
    // download.
    a.content_store().put_frames("kolase", Record::array({Record{{"id", 1}, {"nama", "Polos"}},
                                                   Record{{"id", 2}, {"nama", "Lambat"}, {"url", url("holes_kolase.png")}}}));
  }, false, config_);
  FramesFlow& f = p.flow();
  f.on_card_selected(0, true);   // its drawing goes to a worker
  f.on_card_selected(1, true);
  ASSERT_TRUE(app_->print_desk().templates().running(url("holes_kolase.png"))) << "the slow template came too early to test";
  // Gives the first card's drawing time to finish well within the 3000 ms delay; the check after
  // it confirms that the download is still running.
  QTest::qWait(1000);
  ASSERT_TRUE(app_->print_desk().templates().running(url("holes_kolase.png"))) << "the slow template came too early to test";
  EXPECT_TRUE(f.preview_image().empty());
  EXPECT_EQ(f.preview_status(), "Mengunduh template\u2026");
}

// A template that lands after the first photo changes the windows of the
// strip, never the number of photos: the count is fixed by that photo.
TEST_F(FramesWithServer, TemplateLandingAfterTheFirstPhotoKeepsTheCount) {
  slow("slots_frame.png", 3000);
  // Four windows against a layout that takes three photos: the slots stored in the record must not
  // raise the count either.
  const Record four = Record::parse("[[0.08,0.04,0.84,0.2],[0.08,0.28,0.84,0.2],[0.08,0.52,0.84,0.2],[0.08,0.76,0.84,0.2]]");
  // Opens the capture page directly, so this page itself has to fetch the template named in the
  // record.
  CapturePage& capture = test::show_paired_screen<CapturePage>(dir_, app_, "CapturePage", 1280, false, [&](PhotoBoothApp& a) {
    a.session_keeper().set_record(paid_session("kolase"));
    a.session_keeper().update_record([&](Record& s) { s["frame_template"] = url("slots_frame.png"); });
    a.session_keeper().update_record([&](Record& s) { s["frame_slots"] = four; });
    a.replace_camera(std::make_unique<CameraHandler>(0, 640, 360, true, 24, "asli", camera::synthetic_factory({})));
    test::change_page_config(a.settings(), "CapturePage", {{"countdown", 1}});
  }, config_);
  CaptureFlow& flow = capture.flow();
  EXPECT_EQ(flow.shots_needed(), 3);
  ASSERT_TRUE(QTest::qWaitFor([&] { return flow.live(); }, 5000));
  flow.take_photo();
  ASSERT_TRUE(QTest::qWaitFor([&] { return flow.taken() == 1; }, 5000));
  // The order is the point of the test: the photo has to be taken before the template path appears
  // in the record.
  ASSERT_TRUE(text_or(app_->session_keeper().record(), "frame_template_path", "").empty()) << "the slow template came too early to test";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !text_or(app_->session_keeper().record(), "frame_template_path", "").empty(); }, 8000));
  EXPECT_EQ(app_->session_keeper().shots(), 3);
  EXPECT_EQ(flow.shots_needed(), 3);
  EXPECT_TRUE(test::canvas_shows(capture.canvas(), "Foto 1 / 3"));
}

}  // namespace
}  // namespace tavelune
