/*
 * Runs the camera handler against fake devices and checks the helpers that crop frames, name
 * cameras and label resolutions. A source factory supplies the device, the handler reads it on its
 * own thread, and the tests poll is_live, running or capture until the awaited state appears.
 * FixedSource controls the number of frames before reads fail, which leads to the error cases.
 * Frames are written as BGR and come back as RGB, mirrored if asked, cropped to the aspect and
 * scaled on request.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core_logic/camera/discovery.hpp"
#include "core_logic/camera/powershell_names.hpp"
#include "core_logic/camera/synthetic_source.hpp"
#include "core_logic/camera_handler.hpp"

namespace tavelune {
namespace {

using namespace std::chrono_literals;
using camera::Backend;

// Polls every 5 ms on the steady clock, so a change of the system time cannot shorten or stretch
// the limit. The last check after the loop catches a condition that became true during the final
// sleep.
template <typename Pred>
bool wait_for(Pred pred, std::chrono::milliseconds limit = 3000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return pred();
}

// A device with a fixed frame size; each frame's first pixel counts frames.
class FixedSource : public camera::FrameSource {
 public:
  // A negative deliver never runs out, 0 fails from the first read, and 3 gives three frames and
  // then failures. Each construction adds one to the counter, which is how a test sees how often
  // the device was opened.
  FixedSource(cv::Size size, int deliver, std::atomic<int>* opened) : size_(size), left_(deliver), opened_(opened) {
    if (opened_) ++*opened_;
  }
  bool is_opened() const override { return true; }
  void request_size(int, int) override {}
  cv::Size reported_size() const override { return size_; }
  bool read(cv::Mat& bgr) override {
    // Paces the reading thread, since a read that returns at once would make it spin.
    std::this_thread::sleep_for(2ms);
    if (left_ == 0) return false;
    if (left_ > 0) --left_;
    // A new buffer for each frame; drawing into the previous one could change pixels that the
    // handler or a test still holds.
    bgr = cv::Mat(size_, CV_8UC3, cv::Scalar(0, 0, 0));
    // The counter goes into the middle of the picture, where a centred crop keeps it, so two
    // captures can be told apart after cropping too. It wraps around at 256.
    bgr.at<cv::Vec3b>(size_.height / 2, size_.width / 2) = cv::Vec3b(static_cast<uchar>(++count_ % 256), 0, 0);
    bgr.at<cv::Vec3b>(0, size_.width - 1) = cv::Vec3b(0, 0, 255);   // red marks the right edge
    return true;
  }
  void release() override {}

 private:
  cv::Size size_;
  // Reads left before failure; a negative value is never counted down.
  int left_;
  int count_ = 0;
  // Not owned and possibly null; the counter has to outlive the source, which the handler's thread
  // uses.
  std::atomic<int>* opened_;
};

// Only index 0 on V4L2 yields a device, and any other request gets null, as if no camera were
// there. The settings are captured by value, so the factory can be called again for a restart.
camera::SourceFactory fixed(cv::Size size, int deliver = -1, std::atomic<int>* opened = nullptr) {
  return [=](int index, Backend b) -> std::unique_ptr<camera::FrameSource> {
    if (index != 0 || b != Backend::V4L2) return nullptr;
    return std::make_unique<FixedSource>(size, deliver, opened);
  };
}

TEST(Camera, StartTwiceOpensOnceAndRestartShowsNoOldFrame) {
  std::atomic<int> opened{0};
  CameraHandler cam(0, 1280, 720, true, 60, "asli", fixed({640, 480}, -1, &opened));
  EXPECT_TRUE(cam.start());
  // A second start while running reports success but must leave the open device alone, so the
  // counter below is still 1.
  EXPECT_TRUE(cam.start());
  ASSERT_TRUE(wait_for([&] { return cam.is_live(); }));
  EXPECT_EQ(opened.load(), 1);
  EXPECT_EQ(cam.actual_size(), cv::Size(640, 480));
  cam.stop();
  EXPECT_FALSE(cam.is_live());
  // The restart opens the device again, and that makes the counter 2 further down.
  EXPECT_TRUE(cam.start());
  EXPECT_FALSE(cam.latest_frame());   // nothing until the new run delivers
  EXPECT_FALSE(cam.capture());
  ASSERT_TRUE(wait_for([&] { return cam.is_live(); }));
  EXPECT_EQ(opened.load(), 2);
  cam.stop();
}

TEST(Camera, FailuresEndInTheErrorTexts) {
  // Three good frames come first, so the failure counts as a lost connection and not as a camera
  // that was not found.
  CameraHandler lost(0, 640, 480, true, 1000, "asli", fixed({640, 480}, 3));
  lost.start();
  ASSERT_TRUE(wait_for([&] { return !lost.running(); }, 5000ms));
  EXPECT_EQ(lost.error(), "Kamera terputus saat digunakan.");

  // The factory refuses index 2, so no device opens. The error text carries the index that was
  // asked for.
  CameraHandler silent(2, 640, 480, true, 24, "asli", fixed({640, 480}, 0));
  silent.start();
  ASSERT_TRUE(wait_for([&] { return !silent.running(); }));
  EXPECT_EQ(silent.error(), "Kamera #2 tidak ditemukan atau sedang dipakai aplikasi lain.");

  // The device opens, but its first read already fails. Without a single frame the handler reports
  // it with the same text as a camera that could not be opened.
  CameraHandler in_use(0, 640, 480, true, 24, "asli", fixed({640, 480}, 0));
  in_use.start();
  ASSERT_TRUE(wait_for([&] { return !in_use.running(); }));
  EXPECT_EQ(in_use.error(), "Kamera #0 tidak ditemukan atau sedang dipakai aplikasi lain.");
  in_use.start();
  EXPECT_FALSE(in_use.error());   // cleared at each start
  in_use.stop();
}

TEST(Camera, ACameraThatStoppedDeliveringGivesNoPhotoFromItsLastFrame) {
  // Three frames, then every read fails: the device is declared lost only
  // after its failures add up, well over a second later.
  CameraHandler dying(0, 640, 480, true, 60, "asli", fixed({640, 480}, 3));
  dying.start();
  ASSERT_TRUE(wait_for([&] { return dying.is_live(); }));
  EXPECT_TRUE(dying.capture());
  // Waiting past the age limit makes even the third and last frame too old for a photo. The extra
  // 200 ms leaves room for thread timing.
  std::this_thread::sleep_for(CameraHandler::PHOTO_FRAME_MAX_AGE + 200ms);
  EXPECT_FALSE(dying.capture());
  dying.stop();
}

TEST(Camera, MirrorCropAndScaling) {
  CameraHandler cam(0, 1280, 720, true, 60, "asli", fixed({1280, 720}));
  cam.start();
  ASSERT_TRUE(wait_for([&] { return cam.is_live(); }));
  auto full = cam.capture();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->size(), cv::Size(1280, 720));
  EXPECT_EQ(full->at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0));   // mirrored: the red edge is now on the left (RGB)
  // The height follows the width: 720 * 800 / 1280 = 450. A width of 1600 is more than the frame
  // has, so it stays at 1280 unless the second argument allows enlarging, which gives 720 * 1600 /
  // 1280 = 900.
  EXPECT_EQ(cam.latest_frame(800)->size(), cv::Size(800, 450));
  EXPECT_EQ(cam.latest_frame(1600)->size(), cv::Size(1280, 720));
  EXPECT_EQ(cam.latest_frame(1600, true)->size(), cv::Size(1600, 900));

  cam.set_aspect("4:3");
  // The new aspect shows up in a later frame, so the size is polled. 4:3 at height 720 is 960
  // wide.
  ASSERT_TRUE(wait_for([&] { return cam.capture()->size() == cv::Size(960, 720); }));
  // A capture keeps its pixels while newer frames arrive.
  cv::Mat taken = *cam.capture();
  // The clone has pixels of its own, so it shows whether the buffer behind taken was overwritten.
  // Both names on one buffer would always compare equal.
  const cv::Mat copy = taken.clone();
  ASSERT_TRUE(wait_for([&] { return cv::norm(*cam.capture(), copy, cv::NORM_INF) > 0; }));   // a newer frame came
  EXPECT_EQ(cv::norm(taken, copy, cv::NORM_INF), 0);
  cam.stop();
}

// The crop is centred and cuts one direction only. 1280x720 at 4:3 keeps 960 columns and starts at
// (1280 - 960) / 2 = 160; 640x480 at 16:9 keeps 360 rows and starts at 60. An aspect that cannot
// be read, or has a zero in it, leaves the frame whole.
TEST(Camera, AspectCropTable) {
  struct Case {
    cv::Size frame;
    const char* aspect;
    cv::Rect want;
  };
  const Case cases[] = {
      {{1280, 720}, "4:3", {160, 0, 960, 720}},  {{1280, 720}, "1:1", {280, 0, 720, 720}},
      {{1280, 720}, "16:9", {0, 0, 1280, 720}},  {{1280, 720}, "asli", {0, 0, 1280, 720}},
      {{640, 480}, "16:9", {0, 60, 640, 360}},   {{640, 480}, "16 : 9", {0, 60, 640, 360}},
      {{640, 480}, "0:9", {0, 0, 640, 480}},     {{640, 480}, "abc", {0, 0, 640, 480}},
      {{640, 480}, "", {0, 0, 640, 480}},        {{640, 480}, "9:0", {0, 0, 640, 480}},
  };
  for (const auto& tc : cases) {
    cv::Mat frame(tc.frame, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat out = crop_to_aspect(frame, tc.aspect);
    cv::Point ofs;
    cv::Size whole;
    // The crop is a view into the frame, so OpenCV can tell where it starts. A copied crop would
    // report offset 0 and fail the centred cases.
    out.locateROI(whole, ofs);
    EXPECT_EQ(cv::Rect(ofs, out.size()), tc.want) << tc.frame << " " << tc.aspect;
  }
}

TEST(Camera, SyntheticCameraGoesThroughTheSameThread) {
  // Text with the synthetic prefix is read as options, empty text gives no spec, and a plain path
  // is taken as a video file.
  auto spec = camera::parse_synthetic_spec("synthetic:stop-after=40");
  ASSERT_TRUE(spec);
  EXPECT_EQ(spec->stop_after, 40);
  EXPECT_FALSE(camera::parse_synthetic_spec(""));
  EXPECT_EQ(camera::parse_synthetic_spec("/tmp/clip.mp4")->video_file, "/tmp/clip.mp4");

  CameraHandler cam(0, 1280, 720, false, 30, "1:1", camera::synthetic_factory(*spec));
  cam.start();
  ASSERT_TRUE(wait_for([&] { return cam.is_live(); }));
  EXPECT_EQ(cam.actual_size(), cv::Size(1280, 720));
  cv::Mat a = *cam.capture();
  EXPECT_EQ(a.size(), cv::Size(720, 720));
  ASSERT_TRUE(wait_for([&] { return cv::norm(*cam.capture(), a, cv::NORM_INF) > 0; }));   // the scene moves
  // The source ends by itself, and the handler treats that like a real device that was lost.
  ASSERT_TRUE(wait_for([&] { return !cam.running(); }, 8000ms));
  EXPECT_EQ(cam.error(), "Kamera terputus saat digunakan.");
  // The synthetic camera accepts the ten listed resolutions on index 0 and does not exist on index
  // 1.
  EXPECT_EQ(camera::probe_resolutions(0, camera::TANGGA_RESOLUSI, camera::synthetic_factory({})).size(), 10u);
  EXPECT_TRUE(camera::probe_resolutions(1, camera::TANGGA_RESOLUSI, camera::synthetic_factory({})).empty());
}

TEST(CameraDiscovery, NamesKindsAndLabels) {
  const std::pair<const char*, const char*> kinds[] = {
      {"Canon EOS Webcam Utility", "dslr"}, {"Integrated Camera", "bawaan"}, {"USB2.0 HD UVC WebCam", "usb"},
      {"", "usb"}, {"Elgato Cam Link 4K", "dslr"}};
  for (const auto& [name, kind] : kinds) EXPECT_EQ(camera::_jenis_kamera(name), kind) << name;

  EXPECT_EQ(camera::label_resolusi(1920, 1080), "1920x1080 - Full HD (16:9)");
  EXPECT_EQ(camera::label_resolusi(800, 600), "800x600 (4:3)");
  EXPECT_EQ(camera::label_resolusi(1280, 1024), "1280x1024 (5:4)");
  EXPECT_EQ(camera::label_resolusi(1366, 700), "1366x700");
  // 1366 / 768 is about 1.7786, close enough to 16:9 at 1.7778 to get the name. 1000 / 700 is
  // about 1.43 and near no known ratio, so the name is empty and a label would leave out the
  // brackets.
  EXPECT_EQ(camera::rasio_nama(1366, 768), "16:9");
  EXPECT_EQ(camera::rasio_nama(1000, 700), "");
  EXPECT_EQ(camera::rasio_nama(0, 700), "");
  EXPECT_NEAR(*camera::rasio_nilai(" 16 : 9 "), 1.7778, 1e-4);
  EXPECT_FALSE(camera::rasio_nilai("16:0"));
  EXPECT_FALSE(camera::rasio_nilai("asli"));

  // The last argument says whether the numbers beside the names are real device indexes. When it
  // is false and there are several cameras, names are still assigned but marked as a guess.
  auto two = camera::pair_devices({0, 1}, {{0, "Cam A"}, {1, "Cam B"}}, false);
  EXPECT_TRUE(two[0].tebak_nama && two[1].tebak_nama);
  EXPECT_EQ(two[1].nama, "Cam B");
  // Index 2 takes the name numbered 2, not the second name in the list, so the skipped "Meta"
  // device does not shift the names.
  auto exact = camera::pair_devices({0, 2}, {{0, "Cam A"}, {1, "Meta"}, {2, "Cam C"}}, true);
  EXPECT_EQ(exact[1].nama, "Cam C");
  EXPECT_FALSE(exact[1].tebak_nama);
  // One camera and one name leave nothing to mix up, so this is no guess even without exact
  // indexes.
  auto one = camera::pair_devices({0}, {{0, "Integrated Camera"}}, false);
  EXPECT_FALSE(one[0].tebak_nama);
  EXPECT_EQ(one[0].jenis, "bawaan");
  auto none = camera::pair_devices({0, 1}, {}, false);
  EXPECT_EQ(none[0].nama, "Kamera 0");
  EXPECT_EQ(none[1].nama, "Kamera 1");
  EXPECT_EQ(none[1].jenis, "usb");
  EXPECT_FALSE(none[0].tebak_nama);
}

// One name arrives as a bare JSON string and several as an array. Names are trimmed and empty ones
// dropped; error text, empty output or a JSON object give an empty list and no exception.
TEST(CameraDiscovery, PowerShellOutputs) {
  using V = std::vector<std::string>;
  EXPECT_EQ(camera::parse_powershell_names("\"Integrated Camera\"\r\n"), V{"Integrated Camera"});
  EXPECT_EQ(camera::parse_powershell_names(R"(["Integrated Camera"," OBS Virtual Camera ",""])"),
            (V{"Integrated Camera", "OBS Virtual Camera"}));
  EXPECT_EQ(camera::parse_powershell_names("[]"), V{});
  EXPECT_EQ(camera::parse_powershell_names(""), V{});
  EXPECT_EQ(camera::parse_powershell_names("Get-CimInstance : error"), V{});
  EXPECT_EQ(camera::parse_powershell_names("{\"a\":1}"), V{});
}

}  // namespace
}  // namespace tavelune
