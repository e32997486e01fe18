/*
 * Tests the editor in three layers: the plain functions that turn filter records into groups, rows
 * and sizes, the small icon and placeholder pictures, and the whole page against the admin
 * simulator. The page tests put photos, filters and a paid session into the app before the page is
 * used, then choose filters, drag the slider or confirm. Confirming composes the strip, saves and
 * uploads it and moves on to the print screen, so those tests wait for the page change and then
 * read the result from the session keeper. The simulator's queue shows how ended sessions were
 * reported.
 */
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "admin_sim.hpp"
#include "app/photo_booth_app.hpp"
#include "core_logic/api/api_client.hpp"
#include "support/canvas_texts.hpp"
#include "support/temp_app_dir.hpp"
#include "support/test_app.hpp"
#include "support/test_sim.hpp"
#include "core_logic/image_processor/filters.hpp"
#include "ui_screens/editor/editor_images.hpp"
#include "ui_screens/editor/editor_page.hpp"
#include "ui_screens/editor/filter_items.hpp"
#include "ui_screens/print/print_page.hpp"
#include "support/fake_printer.hpp"

namespace tavelune {
namespace {

using editor::FilterItem;

// An empty category leaves the key out altogether, which is how a record ends up in the basic
// group. The default preset "film" is known but has no disc colour of its own.
Record filter(const std::string& name, const std::string& kategori = "", const std::string& preset = "film") {
  Record r{{"nama", name}, {"preset", preset}};
  if (!kategori.empty()) r["kategori"] = kategori;
  return r;
}

std::vector<std::string> headings(const std::vector<editor::GridRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows)
    if (r.heading) out.push_back(r.text);
  return out;
}

TEST(EditorFilters, BuiltInsWithoutHeadingsAndServerRecordsOfAnyShape) {
  struct Case {
    const char* what;
    Record records;
    std::vector<std::string> names;
  };
  // A record is usable when its name is a non-empty text or a number (12 becomes "12"); a
  // wrong-typed preset or category does not disqualify it. The built-in seven appear when no
  // record is usable, and one usable record is enough to replace them.
  const std::vector<Case> cases{
      {"no list", Record(), {"None", "Enhanced", "Sepia", "B&W", "Cool", "Warm", "Vivid"}},
      {"only unusable records",
       Record::array({Record(5), Record("x"), Record{{"nama", ""}}, Record{{"nama", nullptr}}, Record{{"preset", "sepia"}}}),
       {"None", "Enhanced", "Sepia", "B&W", "Cool", "Warm", "Vivid"}},
      {"usable among broken ones",
       Record::array({Record{{"nama", "Senja"}, {"preset", 7}, {"kategori", Record::array()}}, Record(3),
                      Record{{"nama", 12}, {"preset", "SEPIA"}}}),
       {"Senja", "12"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto items = editor::items_from_records(c.records);
    std::vector<std::string> names;
    for (const auto& i : items) names.push_back(i.name);
    EXPECT_EQ(names, c.names);
    EXPECT_TRUE(headings(editor::grid_rows(editor::group_filters(items), 5)).empty());
  }
  // Disc colours: by preset in any case; a wrong-typed or unknown preset is custom.
  const auto items = editor::items_from_records(Record::array(
      {Record{{"nama", "A"}, {"preset", "SEPIA"}}, Record{{"nama", "B"}, {"preset", 7}}, Record{{"nama", "C"}, {"preset", "kabut"}},
       Record{{"nama", "D"}}, Record{{"nama", "E"}, {"preset", "film"}}}));
  EXPECT_EQ(items[0].color, "#d9c4a5");
  EXPECT_EQ(items[1].color, "#d9cbe6");
  EXPECT_EQ(items[2].color, "#d9cbe6");
  EXPECT_EQ(items[3].color, "#d9cbe6");
  EXPECT_EQ(items[4].color, "#d9cbe6");   // a preset beyond the seven discs
  // A listed filter with a server record yields that record; a name that is not in the list, here
  // "Warm", is passed on as plain text.
  EXPECT_EQ(editor::filter_arg(items, "A"), items[0].spec.value());
  EXPECT_EQ(editor::filter_arg(items, "Warm"), Record("Warm"));
}

TEST(EditorFilters, UnknownPresetIsLoggedAndActsAsNone) {
  // The warning is printed while the items are built, not when the filter is applied, so the
  // capture wraps this one call. The preset appears in lower case in the log.
  testing::internal::CaptureStdout();
  const auto items = editor::items_from_records(Record::array({Record{{"nama", "Kabut Pagi"}, {"preset", "Kabut"}}}));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[editor] preset filter tidak dikenal (kabut): Kabut Pagi tanpa filter"), std::string::npos) << log;
  const cv::Mat photo(40, 60, CV_8UC3, cv::Scalar(10, 120, 230));
  // The infinity norm is the largest difference in any channel of any pixel; 0 means the photo is
  // untouched even at full strength.
  EXPECT_EQ(cv::norm(imaging::apply_filter(photo, editor::filter_arg(items, "Kabut Pagi"), 100), photo, cv::NORM_INF), 0);
}

TEST(EditorFilters, CategoriesInTheFixedOrderWithUnknownKeysLast) {
  const auto items = editor::items_from_records(Record::array(
      {filter("Bioskop", "cinematic"), filter("Polos"), filter("Pesta", "pesta"), filter("Cantik", "beauty"),
       filter("Bioskop 2", "cinematic"), filter("Malam", "malam")}));
  const auto groups = editor::group_filters(items);
  ASSERT_EQ(groups.size(), 5u);
  EXPECT_EQ(headings(editor::grid_rows(groups, 3)),
            (std::vector<std::string>{"Dasar", "Cantik", "Sinematik", "pesta", "malam"}));
  // Groups keep positions in the original list, so the two cinematic filters stay 0 and 4 although
  // other filters stand between them. Unknown categories follow the known ones in the order they
  // first appear.
  EXPECT_EQ(groups[2].indices, (std::vector<int>{0, 4}));
  const auto rows = editor::grid_rows(groups, 3);
  EXPECT_EQ(rows.size(), 10u);   // five headings, five cell rows
}

TEST(EditorFilters, LongNamesAreCutByCharacters) {
  struct Case {
    const char* name;
    const char* shown;
  };
  // Up to 14 characters stay whole; longer names keep 13 and get an ellipsis, so the result is 14
  // again. Counting bytes would shorten the accented name too early and could split a letter.
  const Case cases[] = {
      {"Pesta Ulang Tahun 20", "Pesta Ulang T\u2026"},            // 20 characters
      {"Empat Belas Hu", "Empat Belas Hu"},                        // 14: whole
      {"Lima Belas Huru", "Lima Belas Hu\u2026"},                  // 15
      {"\u00C9t\u00E9 \u00E0 S\u00E8te \u00E9t\u00E9 2", "\u00C9t\u00E9 \u00E0 S\u00E8te \u00E9t\u2026"},   // 16, two bytes each accent
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(editor::short_name(c.name), c.shown) << c.name;
}

TEST(EditorFilters, GridHeightsScrollingAndLargestOffset) {
  // Headings come first and cells after them, so the tail that decides the largest offset is made
  // of cell rows in these cases.
  auto rows_of = [](int headings, int cells) {
    std::vector<editor::GridRow> rows;
    for (int i = 0; i < headings; ++i) rows.push_back({true, "h", {}});
    for (int i = 0; i < cells; ++i) rows.push_back({false, "", {i}});
    return rows;
  };
  struct Case {
    int headings, cells;
    double h;
    double cell_h;
    bool scrolls;
    int max_offset;
  };
  // Cells shrink to fit before the grid scrolls. At 319 pixels four rows of 80 no longer fit, so
  // they drop to 76 (304 in total). Five rows would need 380 even at 76, so the grid scrolls with
  // cells of 84. The largest offset is the first row from which the rest fits.
  const std::vector<Case> cases{
      {0, 2, 320, 104, false, 0},   // 208 fits at the largest
      {0, 4, 320, 80, false, 0},    // 4 × 80 = 320
      {0, 4, 319, 76, false, 0},
      {0, 5, 320, 84, true, 2},     // three rows of 84 from row 2
      {2, 3, 200, 84, true, 3},     // the last two rows (168) fit, three (252) do not
      {0, 3, 60, 84, true, 2},      // not even one row fits: the last row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.headings) + "/" + std::to_string(c.cells) + " in " + std::to_string(c.h));
    const auto m = editor::grid_metrics(rows_of(c.headings, c.cells), 700, c.h);
    EXPECT_EQ(m.cell_h, c.cell_h);
    EXPECT_EQ(m.scrolls, c.scrolls);
    EXPECT_EQ(m.max_offset, c.max_offset);
  }
  // Columns follow the width but stay between 3 and 8.
  EXPECT_EQ(editor::grid_columns(100), 3);
  EXPECT_EQ(editor::grid_columns(712), 5);
  EXPECT_EQ(editor::grid_columns(3000), 8);
}

TEST(EditorImages, IconAndPlaceholderSizes) {
  // Without a sample the icon still has its full size, so a filter whose sample failed keeps its
  // place in the grid.
  EXPECT_EQ(editor::filter_icon(cv::Mat(), "#d9c4a5", 72, true, "#c62828").size(), cv::Size(72, 72));
  const cv::Mat sample(120, 120, CV_8UC3, cv::Scalar(10, 200, 30));
  const cv::Mat icon = editor::filter_icon(sample, "#d9c4a5", 60, false, "#c62828");
  EXPECT_EQ(icon.type(), CV_8UC4);
  // The icon has four channels in the order blue, green, red, alpha: the sample's colour comes
  // through unchanged and opaque in the middle.
  EXPECT_EQ(icon.at<cv::Vec4b>(30, 30), cv::Vec4b(10, 200, 30, 255));   // the sample in the middle
  EXPECT_EQ(icon.at<cv::Vec4b>(0, 0)[3], 0);                            // outside the ring: clear
  const cv::Mat ph = editor::placeholder_photo(480, 360, "kuning");
  EXPECT_EQ(ph.at<cv::Vec3b>(5, 5), cv::Vec3b(216, 220, 227));
}

// A paired kiosk against the simulator, on the editor with a paid session.
class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = test::start_test_sim();
    ASSERT_TRUE(sim_);
    // Each show() of a test reuses this pairing, so a second app is the same device to the
    // simulator.
    config_ = test::paired_config(*sim_, "Booth");
  }
  void TearDown() override {
    app_.reset();
    sim_->stop();
  }
  // Null filters leave the content store alone, which gives the built-in list. Photos are added
  // behind those the session already holds, and extra session keys overwrite the base ones.
  EditorPage& show(int photos, const Record& filters = Record(), const Record& session_extra = Record::object(),
                   bool edit = false) {
    return test::show_paired_screen<EditorPage>(dir_, app_, "EditorPage", 1280, edit, [&](PhotoBoothApp& a) {
      a.session_keeper().set_record(Record{{"code", "S-1"}, {"paid", true}, {"layout", "Kolase & Strip"}, {"layout_key", "kolase"},
                         {"qty", 1}, {"filter", "None"}, {"filter_intensity", 100}});
      for (auto it = session_extra.begin(); it != session_extra.end(); ++it) a.session_keeper().update_record([&](Record& s) { s[it.key()] = it.value(); });
      std::vector<cv::Mat> taken = a.session_keeper().photos();
      // Blue grows by 30 per photo (0, 30, 60 and so on), so that a test can tell from a pixel
      // which photo it is looking at.
      for (int i = 0; i < photos; ++i) taken.emplace_back(720, 1280, CV_8UC3, cv::Scalar(30 * i, 120, 200));
      a.session_keeper().set_photos(std::move(taken));
      if (!filters.is_null()) a.content_store().put_content("filters", filters);
    }, config_);
  }
  bool shows(EditorPage& p, const std::string& text) { return test::canvas_shows(p.canvas(), text); }
  // The results the simulator recorded for ended sessions.
  std::vector<std::string> queue_actions() {
    std::vector<std::string> out;
    const Record state = sim_->state();
    for (const auto& q : state["queue"]) out.push_back(q.value("action", ""));
    return out;
  }
  // Reports reach the simulator some time after the session ends, so the queue is polled for up to
  // five seconds.
  bool wait_for_queue(std::size_t n) {
    return QTest::qWaitFor([&] { return sim_->state()["queue"].size() >= n; }, 5000);
  }
  void click(EditorPage& p, const std::string& tag) {
    const QRectF b = p.canvas().bbox(tag);
    // An empty box means the tag is not drawn; without this check the click would land on some
    // unrelated spot.
    ASSERT_FALSE(b.isEmpty()) << tag;
    const QPoint at = p.canvas().mapFromScene(b.center());
    QTest::mousePress(p.canvas().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(p.canvas().viewport(), Qt::LeftButton, {}, at);
  }
  void wheel(EditorPage& p, QPointF scene, int delta) {
    const QPointF at = p.canvas().mapFromScene(scene);
    // Qt counts 120 per notch of a usual wheel, negative towards the user, which scrolls down.
    // sendEvent delivers at once, so the offset can be read right after the call.
    QWheelEvent e(at, p.canvas().viewport()->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p.canvas().viewport(), &e);
  }

  std::unique_ptr<sim::AdminSim> sim_;
  Record config_;
  test::TempAppDir dir_;
  std::unique_ptr<PhotoBoothApp> app_;
};

TEST_F(Editor, BuiltInFiltersInOneGroupWithoutHeadingAndChoosingOneWritesTheSession) {
  EditorPage& p = show(4);
  EXPECT_EQ(p.drawn_filters(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(shows(p, "D A S A R"));
  EXPECT_FALSE(p.grid_scrolls());
  EXPECT_EQ(p.flow().current(), "None");
  for (const auto& s : p.flow().samples()) EXPECT_EQ(s.size(), cv::Size(120, 120));
  const int composed = p.flow().compositions();
  click(p, "flt2");
  EXPECT_EQ(p.flow().current(), "Sepia");
  EXPECT_EQ(app_->session_keeper().record()["filter"], "Sepia");
  // A built-in filter is stored by name alone; the spec key belongs to server records.
  EXPECT_FALSE(app_->session_keeper().record().contains("filter_spec"));
  EXPECT_EQ(p.flow().compositions(), composed + 1);   // the preview at once
  // The chosen label is bold in the accent; the others are not.
  for (int id : p.canvas().find_withtag("flt_label")) {
    const bool sepia = p.canvas().text_of(id) == "Sepia";
    EXPECT_EQ(p.canvas().fill_of(id) == QColor("#c62828"), sepia) << p.canvas().text_of(id);
  }
  // Unknown selections change nothing.
  p.flow().on_filter_selected(99);
  p.flow().on_filter_selected(std::string("Tidak Ada"));
  // A record is accepted through its "name" key, so this selection does take effect. The -1 that
  // follows is out of range and leaves "Warm" in place.
  p.flow().on_filter_selected(Record{{"name", "Warm"}});
  EXPECT_EQ(p.flow().current(), "Warm");
  p.flow().on_filter_selected(Record(-1));
  EXPECT_EQ(p.flow().current(), "Warm");
}

TEST_F(Editor, AnUnreadablePhotoIsLeftOutOfThePreviewAndTheSamples) {
  EditorPage& p = show(2);
  std::vector<cv::Mat> taken = app_->session_keeper().photos();
  // Put first on purpose: taking the first photo blindly for the samples would yield nothing.
  // on_show() then makes the page read the changed photos.
  taken.insert(taken.begin(), cv::Mat());
  app_->session_keeper().set_photos(std::move(taken));
  p.on_show();
  EXPECT_FALSE(shows(p, "Pratinjau belum siap"));
  for (const auto& s : p.flow().samples()) EXPECT_EQ(s.size(), cv::Size(120, 120));
}

TEST_F(Editor, ServerFiltersGroupedWithHeadingsAndLongNamesCut) {
  // The tags flt0 to flt3 follow this list, not the drawn order. "Polos" (1) has no category and
  // is drawn above "Bioskop" (0), and the unknown "pesta" (2) comes below both.
  const Record list = Record::array({filter("Bioskop Malam Hari", "cinematic"), filter("Polos"),
                                     filter("Pesta Ulang Tahun 20", "pesta"), Record{{"nama", "Rusak"}, {"preset", "custom"}, {"brightness", "terang"}}});
  EditorPage& p = show(2, list);
  EXPECT_TRUE(shows(p, "D A S A R"));
  EXPECT_TRUE(shows(p, "S I N E M A T I K"));
  EXPECT_TRUE(shows(p, "P E S T A"));
  EXPECT_LT(p.canvas().bbox("flt1").top(), p.canvas().bbox("flt0").top());   // "Dasar" comes first
  EXPECT_LT(p.canvas().bbox("flt0").top(), p.canvas().bbox("flt2").top());
  EXPECT_TRUE(shows(p, "Pesta Ulang T\u2026"));
  EXPECT_TRUE(shows(p, "Bioskop Malam\u2026"));
  // A server record is what composition gets; a broken custom record leaves
  // its disc colour and the preview keeps the last picture.
  p.flow().on_filter_selected(0);
  EXPECT_EQ(app_->session_keeper().record()["filter_spec"]["kategori"], "cinematic");
  EXPECT_EQ(p.flow().filter_arg()["nama"], "Bioskop Malam Hari");
  EXPECT_FALSE(p.flow().samples()[0].empty());
  // The word "terang" where a number belongs makes this filter fail, so its sample stays empty
  // while the others are unaffected.
  EXPECT_TRUE(p.flow().samples()[3].empty());
  p.flow().on_filter_selected(3);
  EXPECT_TRUE(p.flow().compose_preview().empty());
  EXPECT_EQ(app_->current_frame_name(), "EditorPage");
}

TEST_F(Editor, ManyFiltersScrollFollowTheChoiceAndTheWheelOnlyOverTheGrid) {
  Record list = Record::array();
  for (int i = 0; i < 40; ++i) list.push_back(filter("Film " + std::to_string(i)));
  // 37 / 5 puts the chosen filter in row 7 of 0 to 7; with three rows visible the last usable
  // offset is 8 − 3 = 5.
  EditorPage& p = show(1, list, Record{{"filter", "Film 37"}});
  ASSERT_TRUE(p.grid_scrolls());
  EXPECT_EQ(p.cell_height(), 84);
  EXPECT_EQ(p.max_offset(), 5);                       // 8 rows of five, three fit in 320 px
  EXPECT_EQ(p.scroll_offset(), 5);                    // row 7 holds "Film 37", limited to the largest offset
  EXPECT_TRUE(p.canvas().find_withtag("scroll_thumb").size() == 1);
  // ▼ is inert at the largest offset; ▲ moves up.
  click(p, "scroll_down");
  EXPECT_EQ(p.scroll_offset(), 5);
  click(p, "scroll_up");
  EXPECT_EQ(p.scroll_offset(), 4);
  // Ten rows up from offset 4 stops at 0 instead of going negative.
  p.gulir_filter(-10);
  EXPECT_EQ(p.scroll_offset(), 0);
  click(p, "scroll_up");
  EXPECT_EQ(p.scroll_offset(), 0);
  EXPECT_EQ(p.drawn_filters().front(), 0);
  // The wheel: over the grid it scrolls, elsewhere it does nothing.
  wheel(p, p.grid_rect().center(), -120);
  EXPECT_EQ(p.scroll_offset(), 1);
  wheel(p, p.grid_rect().center(), 120);
  EXPECT_EQ(p.scroll_offset(), 0);
  wheel(p, QPointF(40, 400), -120);
  EXPECT_EQ(p.scroll_offset(), 0);
  // A redraw keeps the offset; following happens once per show.
  p.gulir_filter(2);
  // The choice is still "Film 37", so following it again on a redraw would jump back to offset 5
  // and undo the customer's scrolling.
  p.redraw_ui();
  EXPECT_EQ(p.scroll_offset(), 2);
}

TEST_F(Editor, QuickSliderDragRecomposesOnceAndTheValueFollowsEveryMove) {
  EditorPage& p = show(4);
  const int before = p.flow().compositions();
  for (int v = 100; v >= 0; v -= 5) {
    p.flow().on_slider_drag(v / 100.0);
    EXPECT_EQ(p.canvas().text_of(p.canvas().find_withtag("ival").front()), std::to_string(v) + "%");
  }
  // The event loop has not turned during the 21 moves, so the delayed refresh is still waiting;
  // once it turns, they collapse into a single composition at the last value, 0.
  EXPECT_EQ(p.flow().compositions(), before);
  EXPECT_TRUE(p.flow().refresh_pending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().refresh_pending(); }, 2000));
  EXPECT_EQ(p.flow().compositions(), before + 1);
  EXPECT_EQ(app_->session_keeper().record()["filter_intensity"], 0);
  // Halves go to the even neighbour; values outside 0..100 are clamped.
  p.flow().on_slider_drag(0.425);
  // 42.5 goes down to 42 and 43.5 up to 44, as both go to the even number.
  EXPECT_EQ(p.flow().intensity(), 42);
  p.flow().on_slider_drag(0.435);
  EXPECT_EQ(p.flow().intensity(), 44);
  p.flow().on_slider_move(180, false);
  EXPECT_EQ(p.flow().intensity(), 100);
}

TEST_F(Editor, SessionChoiceAndStrengthAreReadOnShow) {
  struct Case {
    Record intensity;
    int expected;
  };
  // Strengths outside the range are clamped (250 to 100, -3 to 0), and a text that is no number
  // counts as full strength.
  for (const Case& c : std::vector<Case>{{Record(40), 40}, {Record(250), 100}, {Record(-3), 0}, {Record("kuat"), 100}}) {
    EditorPage& p = show(1, Record(), Record{{"filter", "Cool"}, {"filter_intensity", c.intensity}});
    EXPECT_EQ(p.flow().intensity(), c.expected) << c.intensity.dump();
    EXPECT_EQ(p.flow().current(), "Cool");
    app_.reset();
  }
}

TEST_F(Editor, TimerExpiry) {
  {
    EditorPage& p = show(0);
    // With no photo there is nothing to compose, so expiry ends the session and reports it as
    // "timeout".
    p.on_timer_expired();
    ASSERT_TRUE(wait_for_queue(1));
    EXPECT_EQ(queue_actions(), std::vector<std::string>{"timeout"});
    EXPECT_FALSE(app_->session_keeper().record().is_object());
    app_.reset();
  }
  {
    EditorPage& p = show(3);
    p.on_timer_expired();   // with photos: finalisation starts
    EXPECT_TRUE(p.flow().busy());
    EXPECT_TRUE(shows(p, "Menyusun\u2026"));
    p.on_timer_expired();   // during finalisation: nothing
    EXPECT_TRUE(app_->session_keeper().record().is_object());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "PrintPage"; }, 15000));
    EXPECT_TRUE(std::filesystem::exists(text_or(app_->session_keeper().record(), "output_file", "")));
    EXPECT_FALSE(text_or(app_->session_keeper().record(), "download_url", "").empty());
    // The simulator outlives both apps, so the first block's entry is still there, and the second
    // session, which has not ended, must not have added one.
    EXPECT_EQ(queue_actions(), std::vector<std::string>{"timeout"});   // only the first session's
  }
}

// From the filter to a printed strip: the composed strip is what the
// customer chose, the download link serves it, and the print screen prints it.
TEST_F(Editor, ChosenFilterToPrintedStripAndServedDownload) {
  auto printer = std::make_shared<test::FakePrinter>();
  // The backend is global to the process, so it is set back at the end of the test; otherwise
  // later tests would print to this fake.
  printer::set_backend(printer);
  EditorPage& p = show(4, Record(), Record{{"qty", 2}});
  p.flow().on_filter_selected(std::string("B&W"));
  p.confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "PrintPage"; }, 15000));
  const cv::Mat& strip = app_->session_keeper().composed();
  ASSERT_FALSE(strip.empty());
  // The blue photos came out grey: hardly a pixel keeps its colour.
  cv::Mat ch[3], coloured;
  cv::split(strip, ch);
  // In a grey pixel blue and red are equal. Pixels where they differ by more than 20 count as
  // coloured, and fewer than one in a hundred may be.
  cv::absdiff(ch[0], ch[2], coloured);
  EXPECT_LT(cv::countNonZero(coloured > 20), strip.total() / 100);
  const std::string url = text_or(app_->session_keeper().record(), "download_url", "");
  ASSERT_FALSE(url.empty());
  const std::string bytes = ApiClient(sim_->base_url()).fetch_bytes(url, 5);
  // JPEG data begins with the bytes FF D8, so an error page served under the link would fail here.
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");   // the JPEG
  auto& print = dynamic_cast<PrintPage&>(*app_->frame("PrintPage"));
  print.do_print();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !print.flow().printing(); }, 10000));
  // The quantity of 2 in the session decides the number of prints.
  EXPECT_EQ(app_->session_keeper().record()["printed"], 2);
  print.go_home();
  // Going home after printing ends the session, which is then reported as "complete" rather than
  // "timeout".
  ASSERT_TRUE(wait_for_queue(1));
  EXPECT_EQ(queue_actions(), std::vector<std::string>{"complete"});
  test::wait_for_server_calls(*app_);
  printer::set_backend(nullptr);
}

TEST_F(Editor, UploadWarningStillReachesThePrintScreen) {
  // The fault lasts for five requests, which leaves room for repeated attempts to fail too. A
  // failed upload must not hold the customer back: the strip is kept and just the download link is
  // missing.
  sim_->control("fault", {{"endpoint", "api_upload.php"}, {"kind", "html500"}, {"count", 5}});
  EditorPage& p = show(2);
  testing::internal::CaptureStdout();
  p.confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "PrintPage"; }, 15000));
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[editor] Foto tersusun, tetapi unggah ke server gagal: "), std::string::npos) << log;
  EXPECT_FALSE(app_->session_keeper().record().contains("download_url"));
  EXPECT_FALSE(app_->session_keeper().composed().empty());
}

TEST_F(Editor, FailedFinalisationOffersARetryAndKeepsThePhotos) {
  EditorPage& p = show(2);
  // An output folder that cannot be made, nor any fallback folder.
  dir_.write("output", "a file where the folder belongs");
  // The folder cache is made for real so that the file can sit inside it under the name of the
  // fallback folder.
  std::filesystem::create_directories(dir_.file("cache"));
  dir_.write("cache/unsaved_output", "a file where the folder belongs");
  const char* tmp = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer; later the pointer merely tells whether
  // the variable was set at all.
  const std::string old_tmp = tmp ? tmp : "";
  // Pointing the temporary folder at a plain file closes the last way out, as no folder can be
  // made below a file.
  setenv("TMPDIR", dir_.file("output").c_str(), 1);
  p.confirm();
  // Busy ends without a page change: the failure has to leave the customer on the editor with the
  // photos and a retry button.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !p.flow().busy(); }, 15000));
  EXPECT_EQ(app_->current_frame_name(), "EditorPage");
  EXPECT_EQ(p.flow().confirm_text(), "COBA LAGI \u2794");
  EXPECT_TRUE(shows(p, "COBA LAGI \u2794"));
  EXPECT_EQ(p.flow().progress_text().rfind("Gagal menyusun foto: ", 0), 0u) << p.flow().progress_text();
  EXPECT_EQ(p.flow().progress_colour(), "#c62828");
  EXPECT_EQ(app_->session_keeper().photos().size(), 2u);
  if (tmp) setenv("TMPDIR", old_tmp.c_str(), 1);
  else unsetenv("TMPDIR");
  // Fixed, the retry goes through.
  std::filesystem::remove(dir_.file("output"));
  click(p, "confirm");
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "PrintPage"; }, 15000));
}

TEST_F(Editor, ConfirmWithoutPhotosOrInEditMode) {
  {
    EditorPage& p = show(0);
    p.confirm();
    EXPECT_EQ(p.flow().progress_text(), "Belum ada foto \u2014 kembali ke kamera.");
    EXPECT_FALSE(p.flow().busy());
    app_.reset();
  }
  EditorPage& p = show(2, Record(), Record::object(), true);
  p.confirm();
  EXPECT_EQ(p.flow().progress_text(), "Mode edit: tombol ini tidak menjalankan penyusunan.");
  // Edit mode ignores the timer as well: no composing starts and the session survives, though two
  // photos are present.
  p.on_timer_expired();
  EXPECT_FALSE(p.flow().busy());
  EXPECT_TRUE(app_->session_keeper().record().is_object());
}

// A template still on its way when the editor shows: the preview takes it
// up when it lands, as the print does, and a strip with more windows than
// photos shows photo i mod n in window i (the photos repeat from the first).
TEST_F(Editor, LateTemplateReachesThePreviewAndRepeatsThePhotosAsPrinted) {
  // Holds back the first request for the template by 1.5 seconds, so that the editor is drawn
  // before it arrives.
  sim_->control("fault", {{"endpoint", "templates/slots_frame.png"}, {"kind", "delay"}, {"delay_ms", 1500}, {"count", 1}});
  // Windows are x, y, width and height as fractions of the strip: four of height 0.2, one every
  // 0.24.
  const Record four = Record::parse("[[0.08,0.04,0.84,0.2],[0.08,0.28,0.84,0.2],[0.08,0.52,0.84,0.2],[0.08,0.76,0.84,0.2]]");
  EditorPage& p = show(3, Record(), Record{{"frame_template", sim_->base_url() + "templates/slots_frame.png"},
                                          {"frame_slots", four}, {"shots_fixed", 3}});
  const int composed = p.flow().compositions();
  ASSERT_TRUE(text_or(app_->session_keeper().record(), "frame_template_path", "").empty()) << "the slow template came too early to test";
  // The test does nothing in between, so a further composition can only come from the page itself
  // once the template has landed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return p.flow().compositions() > composed; }, 8000));
  EXPECT_FALSE(text_or(app_->session_keeper().record(), "frame_template_path", "").empty());
  EXPECT_EQ(app_->session_keeper().shots(), 3);
  p.confirm();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->current_frame_name() == "PrintPage"; }, 15000));
  const cv::Mat& strip = app_->session_keeper().composed();
  ASSERT_EQ(strip.size(), cv::Size(1200, 1800));
  // The middle of a window is its top plus half of 0.2, times the height of 1800: row 252 for
  // window 0 and about 1548 for window 3. Column 600 is the middle of the width.
  auto centre = [&](int window) { return strip.at<cv::Vec3b>(static_cast<int>((0.04 + 0.24 * window + 0.1) * 1800), 600); };
  // Window 3 shows photo 3 mod 3 = 0, so its colour equals that of window 0, while the
  // neighbouring windows differ in blue.
  EXPECT_EQ(centre(3), centre(0));
  EXPECT_NE(centre(1), centre(0));
  EXPECT_NE(centre(2), centre(1));
  test::wait_for_server_calls(*app_);
}

}  // namespace
}  // namespace tavelune
