/*
 * Tests CameraSection against fake devices, a fake host and a fake section context. fakes() hands
 * the section three callbacks, for the presence of OpenCV, the camera search and the resolution
 * probe; they answer from fixture fields that a test sets, and the last two note how they were
 * called. Choices made in the section end up in host.config and ctx.saved_keys, and
 * host.camera_applied counts how often the camera was applied. Tests that need a camera handler
 * put it in host.camera_handler before they build the section, and wait on the event loop for
 * results that come later.
 */
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "support/fake_inspector_host.hpp"
#include "support/test_camera.hpp"
#include "ui_screens/inspector/camera_section.hpp"
#include "ui_screens/inspector/choice_controls.hpp"
#include "ui_screens/inspector/panel_builders.hpp"
#include "ui_screens/toolkit/theme.hpp"

namespace tavelune {
namespace {

using camera::DeviceRecord;

// A device that delivers frames of one size, for the camera test's report.
class SizedSource : public camera::FrameSource {
 public:
  explicit SizedSource(cv::Size size) : size_(size) {}
  bool is_opened() const override { return true; }
  void request_size(int, int) override {}
  cv::Size reported_size() const override { return size_; }
  bool read(cv::Mat& bgr) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // A new buffer per frame, so a Mat kept by a reader is not overwritten by the next read.
    bgr = cv::Mat(size_, CV_8UC3, cv::Scalar(10, 20, 30));
    return true;
  }
  void release() override {}

 private:
  cv::Size size_;
};

class CameraSectionTest : public ::testing::Test {
 protected:
  // Devices the test lists; calls are noted.
  inspector::CameraDevices fakes() {
    // The callbacks read the fixture through `this` when called, so a test may change devices or
    // sizes after build().
    return {
        [this] { return opencv; },
        [this](int max_index) {
          searched_up_to = max_index;
          return devices;
        },
        [this](int index) {
          probed.push_back(index);
          // Taken at the moment of the probe; having no handler counts as not running.
          running_during_probe = host.camera_handler && host.camera_handler->running();
          return sizes;
        },
    };
  }
  CameraSection& build() {
    // Replaces any earlier section, whose widget pointers are then dead. The other fields are not
    // reset, so notes carry over from one case to the next.
    section = std::make_unique<CameraSection>(nullptr, ctx, fakes());
    return *section;
  }
  // Widgets are found by object name, which makes those names part of what the section must keep.
  QComboBox* menu(const char* name) { return section->findChild<QComboBox*>(name); }
  QLabel* status() { return section->findChild<QLabel*>("cameraStatus"); }
  std::string status_text() { return status()->text().toStdString(); }
  std::vector<std::string> entries(QComboBox* m) {
    std::vector<std::string> out;
    for (int i = 0; i < m->count(); ++i) out.push_back(m->itemText(i).toStdString());
    return out;
  }
  QPushButton* button(const QString& text) {
    for (auto* b : section->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }

  test::FakeInspectorHost host;
  test::FakeSectionContext ctx{host};
  bool opencv = true;
  std::vector<DeviceRecord> devices;
  std::vector<std::pair<int, int>> sizes;
  int searched_up_to = -1;
  std::vector<int> probed;
  // Starts true so that the check for false fails if the probe never ran.
  bool running_during_probe = true;
  // Declared last and so destroyed first, while the host, context and device fields it refers to
  // still exist.
  std::unique_ptr<CameraSection> section;
};

TEST_F(CameraSectionTest, ShowsTheSavedChoicesBeforeAnySearch) {
  struct Case {
    Record config;
    std::string camera, resolution, aspect;
    bool mirror;
  } cases[] = {
      {Record::object(), "Kamera 0", "(bawaan driver)", "asli", true},
      {{{"camera_index", 1}, {"camera_name", "Integrated Camera"}, {"camera_width", 1920}, {"camera_height", 1080},
        {"camera_aspect", "4:3"}, {"camera_mirror", false}},
       "1 · Integrated Camera", "1920x1080 - Full HD (16:9)", "4:3", false},
      {{{"camera_index", 2}, {"camera_width", 1280}, {"camera_height", 0}}, "Kamera 2", "(bawaan driver)", "asli", true},
  };
  // A menu holds one entry until a search or probe fills it. A width of 1280 with height 0 counts
  // as no saved size, and a camera without a name is shown by its index.
  for (const auto& c : cases) {
    host.config = c.config;
    build();
    EXPECT_EQ(entries(menu("cameraMenu")), std::vector<std::string>{c.camera});
    EXPECT_EQ(entries(menu("resolutionMenu")), std::vector<std::string>{c.resolution});
    EXPECT_EQ(section->findChild<inspector::SegmentedChoice*>("aspectChoice")->value(), c.aspect);
    EXPECT_EQ(section->findChild<QCheckBox*>("mirrorSwitch")->isChecked(), c.mirror);
    EXPECT_EQ(status_text(), "Tekan Cari kamera untuk memuat daftar perangkat.");
  }
  EXPECT_EQ(host.saved, 0);
}

TEST_F(CameraSectionTest, SearchKeepsTheSavedCameraAndGivesItsIcon) {
  host.config = {{"camera_index", 1}, {"camera_name", "Integrated Camera"}};
  devices = {{0, "Canon EOS Webcam Utility", "dslr", false}, {1, "Integrated Camera", "bawaan", false}};
  build();
  button("🔍  Cari kamera")->click();
  EXPECT_EQ(searched_up_to, 6);
  EXPECT_EQ(ctx.flushes, 1);
  EXPECT_EQ(entries(menu("cameraMenu")),
            (std::vector<std::string>{"0 · 🎥 Canon EOS Webcam Utility", "1 · 💻 Integrated Camera"}));
  EXPECT_EQ(menu("cameraMenu")->currentText().toStdString(), "1 · 💻 Integrated Camera");
  // The saved camera is found again at index 1, so nothing is written or applied; only its label
  // gains the icon.
  EXPECT_TRUE(ctx.saved_keys.empty());
  EXPECT_EQ(host.camera_applied, 0);
  EXPECT_EQ(status_text(), "2 kamera terdeteksi.");
  EXPECT_EQ(inspector::label_colour(status()), theme::SUCCESS);
}

TEST_F(CameraSectionTest, SearchOutcomes) {
  struct Case {
    const char* what;
    Record config;
    std::vector<DeviceRecord> found;
    std::vector<std::string> labels;
    std::string chosen, status, colour;
    std::vector<std::pair<std::string, bool>> saved;
  } cases[] = {
      {"no camera: the saved choice is left alone", {{"camera_index", 2}}, {}, {"Kamera 0"}, "Kamera 0",
       "Tidak ada kamera terdeteksi.", theme::ACCENT_DARK, {}},
      {"saved camera gone: the first is applied", {{"camera_index", 3}, {"camera_name", "Old"}},
       {{0, "USB Cam", "usb", false}}, {"0 · 🔌 USB Cam"}, "0 · 🔌 USB Cam", "1 kamera terdeteksi.", theme::SUCCESS,
       {{"camera_index", true}, {"camera_name", false}}},
      {"names paired by position", {{"camera_index", 0}},
       {{0, "Integrated Camera", "bawaan", true}, {1, "USB Cam", "usb", true}},
       {"0 · 💻 Integrated Camera", "1 · 🔌 USB Cam"}, "0 · 💻 Integrated Camera",
       "2 kamera terdeteksi. Ada lebih dari satu kamera — urutan nama dari Windows belum tentu sama dengan urutan yang "
       "dipakai OpenCV, jadi pastikan lewat tombol Uji kamera.",
       theme::SUCCESS, {}},
  };
  // With nothing found the menu reads Kamera 0 although index 2 is saved, and the empty list of
  // saved keys shows that the 2 is not overwritten. With index 3 gone, the first device replaces
  // it, and both index and name are written.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.config = c.config;
    ctx.saved_keys.clear();
    devices = c.found;
    build().cari_kamera();
    EXPECT_EQ(entries(menu("cameraMenu")), c.labels);
    EXPECT_EQ(menu("cameraMenu")->currentText().toStdString(), c.chosen);
    EXPECT_EQ(status_text(), c.status);
    EXPECT_EQ(inspector::label_colour(status()), c.colour);
    EXPECT_EQ(ctx.saved_keys, c.saved);
  }
}

TEST_F(CameraSectionTest, WithoutOpenCvNothingIsSearched) {
  opencv = false;
  build().cari_kamera();
  EXPECT_EQ(status_text().rfind("OpenCV belum terpasang.", 0), 0u);
  EXPECT_EQ(inspector::label_colour(status()), theme::ACCENT_DARK);
  // Still the initial value, so the search callback was never called.
  EXPECT_EQ(searched_up_to, -1);
  EXPECT_EQ(entries(menu("cameraMenu")), std::vector<std::string>{"Kamera 0"});
}

TEST_F(CameraSectionTest, ChoosingACameraSavesIndexThenName) {
  devices = {{0, "A", "usb", true}, {1, "Canon EOS R", "dslr", true}};
  build();
  // The index comes from the label alone, as no device record exists yet, and the name is saved
  // empty.
  section->pilih_kamera("Kamera 4");   // the saved label, before any search
  EXPECT_EQ(host.config["camera_index"], 4);
  EXPECT_EQ(host.config["camera_name"], "");
  section->cari_kamera();   // camera 4 is not there: camera 0 is applied
  EXPECT_EQ(host.config["camera_index"], 0);
  EXPECT_EQ(host.config["camera_name"], "A");
  ctx.saved_keys.clear();
  QComboBox* m = menu("cameraMenu");
  m->setCurrentIndex(1);
  // setCurrentIndex() does not emit activated(), which Qt reserves for user choices, so the signal
  // is sent by hand.
  Q_EMIT m->activated(1);
  EXPECT_EQ(host.config["camera_index"], 1);
  EXPECT_EQ(host.config["camera_name"], "Canon EOS R");
  // Two keys are written for one choice, the first flagged true and the last false. The status
  // names the last key.
  EXPECT_EQ(ctx.saved_keys, (std::vector<std::pair<std::string, bool>>{{"camera_index", true}, {"camera_name", false}}));
  EXPECT_EQ(ctx.status, "✓ Disimpan: camera_name");
  // One apply each for the label, the search and the menu choice, not one per saved key.
  EXPECT_EQ(host.camera_applied, 3);
}

TEST_F(CameraSectionTest, ProbeStopsAndRestartsARunningCamera) {
  auto cam = std::make_shared<test::TestCamera>();
  auto handler = test::TestCamera::handler(cam);
  host.camera_handler = handler.get();
  host.config = {{"camera_index", 0}, {"camera_width", 1280}, {"camera_height", 720}};
  // Running beforehand, so the probe has something to stop and the handler must be running again
  // afterwards.
  ASSERT_TRUE(handler->start());
  sizes = {{640, 480}};
  build();
  button("📐  Periksa resolusi kamera")->click();
  EXPECT_EQ(probed, std::vector<int>{0});
  EXPECT_FALSE(running_during_probe);
  EXPECT_TRUE(handler->running());
  EXPECT_EQ(entries(menu("resolutionMenu")), std::vector<std::string>{"640x480 - VGA (4:3)"});
  EXPECT_EQ(status_text(), "1 resolusi didukung, tertinggi 640×480. Kamera ini hanya punya satu resolusi.");
  // The saved size is not among them: the largest found is applied.
  EXPECT_EQ(host.config["camera_width"], 640);
  EXPECT_EQ(host.config["camera_height"], 480);
  EXPECT_EQ(ctx.saved_keys, (std::vector<std::pair<std::string, bool>>{{"camera_width", true}, {"camera_height", false}}));
  EXPECT_EQ(host.camera_applied, 1);
  handler->stop();
}

TEST_F(CameraSectionTest, ProbeKeepsAFoundSizeAndReportsFailures) {
  host.config = {{"camera_index", 2}, {"camera_width", 1280}, {"camera_height", 720}};
  build();
  // An empty list stands for a camera that could not be opened. The menu then keeps the saved
  // size.
  sizes = {};
  section->periksa_resolusi();
  EXPECT_EQ(status_text(),
            "Kamera 2 tidak bisa dibuka untuk diuji. Tutup aplikasi lain yang memakai kamera lalu coba lagi.");
  EXPECT_EQ(inspector::label_colour(status()), theme::ACCENT_DARK);
  EXPECT_EQ(entries(menu("resolutionMenu")), std::vector<std::string>{"1280x720 - HD (16:9)"});

  sizes = {{640, 480}, {1280, 720}, {1920, 1080}};
  section->periksa_resolusi();
  EXPECT_EQ(entries(menu("resolutionMenu")).size(), 3u);
  // The saved size is the middle one of the three; it stays chosen instead of the largest, and
  // nothing is saved.
  EXPECT_EQ(menu("resolutionMenu")->currentText().toStdString(), "1280x720 - HD (16:9)");
  EXPECT_TRUE(ctx.saved_keys.empty());
  EXPECT_EQ(status_text(), "3 resolusi didukung, tertinggi 1920×1080.");

  section->pilih_resolusi("(bawaan driver)");   // no size behind it
  EXPECT_TRUE(ctx.saved_keys.empty());
  section->pilih_resolusi("1920x1080 - Full HD (16:9)");
  EXPECT_EQ(host.config["camera_width"], 1920);
  EXPECT_EQ(host.config["camera_height"], 1080);
  EXPECT_EQ(host.camera_applied, 1);
}

TEST_F(CameraSectionTest, AspectAndMirrorSaveAndApply) {
  build();
  section->findChild<inspector::SegmentedChoice*>("aspectChoice")->button("16:9")->click();
  EXPECT_EQ(host.config["camera_aspect"], "16:9");
  EXPECT_EQ(ctx.status, "✓ Disimpan: camera_aspect");
  section->findChild<QCheckBox*>("mirrorSwitch")->click();
  EXPECT_EQ(host.config["camera_mirror"], false);
  EXPECT_EQ(host.camera_applied, 2);
}

TEST_F(CameraSectionTest, TestWithoutACamera) {
  build().uji_kamera();
  EXPECT_EQ(status_text(), "Kamera belum disiapkan.");
  EXPECT_EQ(inspector::label_colour(status()), theme::ACCENT_DARK);
}

// The real capture thread behind the test, with devices of a chosen size.
TEST_F(CameraSectionTest, TestReportsSizeAndRatio) {
  // 1280 / 720 = 1.78 is named 16:9; 1000 / 700 = 1.43 fits no named ratio and is written as a
  // decimal.
  const std::tuple<int, int, std::string> cases[] = {
      {1280, 720, "Kamera OK — 1280×720 piksel, rasio 16:9."},
      {1000, 700, "Kamera OK — 1000×700 piksel, rasio 1.43:1."},
  };
  for (const auto& [w, h, text] : cases) {
    CameraHandler handler(0, w, h, false, 30, "asli", [size = cv::Size(w, h)](int, camera::Backend) {
      return std::make_unique<SizedSource>(size);
    });
    host.camera_handler = &handler;
    build();
    button("▶  Uji kamera")->click();
    // The result comes later through the event loop, so right after the click the text still says
    // the camera is being opened.
    EXPECT_EQ(status_text(), "Membuka kamera…");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status_text() != "Membuka kamera…"; }, 5000));
    EXPECT_EQ(status_text(), text);
    EXPECT_EQ(inspector::label_colour(status()), theme::SUCCESS);
    EXPECT_TRUE(handler.running());   // left running after the test
    // The handler lives only for this iteration, while the section is a fixture member, so the
    // section has to go first.
    section.reset();
    handler.stop();
  }
}

TEST_F(CameraSectionTest, TestOfACameraThatDoesNotOpen) {
  auto cam = std::make_shared<test::TestCamera>();
  // Must be set before uji_kamera() tries to open the device.
  cam->opens = false;
  auto handler = test::TestCamera::handler(cam);
  host.camera_handler = handler.get();
  build().uji_kamera();
  EXPECT_TRUE(QTest::qWaitFor([&] { return status_text() != "Membuka kamera…"; }, 5000));
  EXPECT_EQ(status_text(), "Kamera #0 tidak ditemukan atau sedang dipakai aplikasi lain.");
  EXPECT_EQ(inspector::label_colour(status()), theme::ACCENT_DARK);
}

TEST_F(CameraSectionTest, SummaryOfARunningCamera) {
  auto cam = std::make_shared<test::TestCamera>();
  auto handler = test::TestCamera::handler(cam);
  host.camera_handler = handler.get();
  handler->start();
  // A started handler may not have a frame yet, and the section reads the size while it is built,
  // so the wait comes first.
  ASSERT_TRUE(QTest::qWaitFor([&] { return handler->is_live(); }, 5000));
  build();
  EXPECT_EQ(status_text(), "Kamera aktif pada 320×240 piksel.");
  handler->stop();
}

}  // namespace
}  // namespace tavelune
