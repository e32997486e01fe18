/*
 * Runs the camera on a detached thread and gives the rest of the program its newest frame. The
 * handler and its threads share one state block, kept alive by whoever uses it last. A generation
 * number tells runs apart: a thread whose number is no longer current publishes nothing and leaves
 * its loop. Each run also holds the end marker of the run before it and waits for that, so that
 * two runs do not normally compete for the device.
 */
#include "core_logic/camera_handler.hpp"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "core_logic/camera/discovery.hpp"
#include "core_logic/image_processor/resample.hpp"

namespace tavelune {

using namespace std::chrono_literals;

// A run's end, so the next run can wait (on its own thread) for the device.
struct RunEnd {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  void signal() {
    {
      std::lock_guard lock(m);
      // Set under the mutex, so a waiter that has just checked the flag cannot miss the
      // notification that follows.
      done = true;
    }
    cv.notify_all();
  }
  void wait(std::chrono::milliseconds limit) {
    std::unique_lock lock(m);
    // The predicate returns at once if the run ended before the wait began, and ignores spurious
    // wake-ups. A timeout is not reported; the caller simply goes on.
    cv.wait_for(lock, limit, [this] { return done; });
  }
};

struct CameraHandler::Shared {
  // Guards the fields that are not atomic. The generation is also raised under it, so a check made
  // while holding it stays true until it is released.
  mutable std::mutex m;
  std::shared_ptr<const cv::Mat> latest;   // BGR, never changed in place
  std::chrono::steady_clock::time_point latest_at;
  std::optional<std::string> error;
  cv::Size actual{0, 0};
  std::string aspect;
  std::atomic<bool> mirror{true};
  std::atomic<bool> running{false};
  // Raised by both start and stop: start gives 1, stop 2, the next start 3, and the thread that
  // holds 1 knows it is outdated.
  std::atomic<unsigned long> generation{0};
  std::shared_ptr<RunEnd> last_run;

  bool current(unsigned long gen) const { return running.load() && generation.load() == gen; }
  // An outdated run must not put its error on a newer one or switch it off, hence the generation
  // check under the lock.
  void fail(unsigned long gen, std::string why) {
    std::lock_guard lock(m);
    if (generation.load() != gen) return;
    error = std::move(why);
    running = false;
  }
};

namespace {

// A run's own copy of the settings, so changing the handler's device while it runs does not reach
// the thread.
struct RunParams {
  unsigned long gen;
  int index, width, height, fps;
  camera::SourceFactory factory;
  std::shared_ptr<RunEnd> previous;
  std::shared_ptr<RunEnd> mine;
};

std::unique_ptr<camera::FrameSource> open_device(const RunParams& p, cv::Size& first_size) {
  for (auto backend : {camera::Backend::V4L2, camera::Backend::Default}) {
    auto src = p.factory(p.index, backend);
    if (!src) continue;
    if (src->is_opened()) {
      src->request_size(p.width, p.height);
      cv::Mat frame;
      // Opening alone is not proof: a backend is accepted only once it delivers a frame. That
      // frame gives the true size, which may differ from the request, and is not shown.
      if (src->read(frame) && !frame.empty()) {
        first_size = frame.size();
        return src;
      }
    }
    src->release();
  }
  return nullptr;
}

void capture_loop(std::shared_ptr<CameraHandler::Shared> s, RunParams p) {
  // Waits here rather than in start(), which therefore returns at once. After two seconds it tries
  // the device even if the previous run has not let go.
  if (p.previous) p.previous->wait(2000ms);
  cv::Size first;
  // The run may have been stopped during the wait; then the device is left alone, and fail()
  // records nothing because the generation has moved on.
  auto src = s->current(p.gen) ? open_device(p, first) : nullptr;
  if (!src) {
    s->fail(p.gen, "Kamera #" + std::to_string(p.index) + " tidak ditemukan atau sedang dipakai aplikasi lain.");
    // Every way out has to signal, or the next run would wait the full two seconds.
    p.mine->signal();
    return;
  }
  {
    std::lock_guard lock(s->m);
    if (s->generation.load() == p.gen) s->actual = first;
  }
  // 24 fps gives 41666 microseconds per frame; the floor of 5 fps limits the interval to 200 ms.
  const auto interval = std::chrono::microseconds(1000000 / std::max(5, p.fps));
  int failures = 0;
  while (s->current(p.gen)) {
    const auto started = std::chrono::steady_clock::now();
    cv::Mat frame;   // fresh each time: stored frames must never be overwritten
    if (src->read(frame) && !frame.empty()) {
      failures = 0;
      // Shares the frame's pixels, so nothing is copied when mirroring is off.
      cv::Mat shown = frame;
      if (s->mirror.load()) cv::flip(frame, shown, 1);
      std::string aspect;
      {
        // Only the text is copied under the lock; cropping happens outside it, so readers are not
        // held up.
        std::lock_guard lock(s->m);
        aspect = s->aspect;
      }
      auto processed = std::make_shared<const cv::Mat>(crop_to_aspect(shown, aspect));
      std::lock_guard lock(s->m);
      // Replaces the pointer, not the pixels: a reader still holding the previous frame keeps it
      // intact.
      if (s->generation.load() == p.gen) s->latest = std::move(processed), s->latest_at = std::chrono::steady_clock::now();
    } else {
      // The 31st failure in a row ends the run, after at least 30 pauses of 50 ms, or 1.5 seconds.
      // One good frame resets the count.
      if (++failures > 30) {
        s->fail(p.gen, "Kamera terputus saat digunakan.");
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    const auto spent = std::chrono::steady_clock::now() - started;
    // Sleeps only for what is left of the interval; a camera slower than the limit gets no extra
    // delay.
    if (spent < interval) std::this_thread::sleep_for(interval - spent);
  }
  // The device must be released before the signal, because the next run opens it as soon as it is
  // woken.
  src->release();
  p.mine->signal();
}

}  // namespace

cv::Mat crop_to_aspect(const cv::Mat& frame, const std::string& aspect) {
  const auto target = camera::rasio_nilai(aspect);
  // "0:9" reads as ratio 0; cropping to it would leave a two-pixel sliver.
  if (!target || *target <= 0 || frame.empty()) return frame;
  const int w = frame.cols, h = frame.rows;
  const double ratio = static_cast<double>(w) / h;
  // A difference this small is rounding in the frame size and not worth a crop.
  if (std::fabs(ratio - *target) < 0.005) return frame;
  if (ratio > *target) {
    // For 1280x720 and "4:3" the width becomes 720 * 4/3 = 960, starting at x = 160. The result is
    // a view on the frame's pixels, not a copy.
    const int nw = std::max(2, static_cast<int>(std::nearbyint(h * *target)));
    return frame(cv::Rect((w - nw) / 2, 0, std::min(nw, w), h));
  }
  // A frame too tall loses rows instead: 640x480 to "16:9" keeps 360 rows from y = 60.
  const int nh = std::max(2, static_cast<int>(std::nearbyint(w / *target)));
  return frame(cv::Rect(0, (h - nh) / 2, w, std::min(nh, h)));
}

CameraHandler::CameraHandler(int index, int width, int height, bool mirror, int fps_limit, std::string aspect,
                             camera::SourceFactory factory)
    : index_(index),
      width_(width),
      height_(height),
      fps_limit_(std::max(5, fps_limit)),
      factory_(std::move(factory)),
      shared_(std::make_shared<Shared>()) {
  shared_->mirror = mirror;
  shared_->aspect = std::move(aspect);
}

// Does not join the thread, which holds its own reference to the shared state and ends by itself.
CameraHandler::~CameraHandler() { stop(); }

bool CameraHandler::start() {
  if (!camera::opencv_available()) {
    std::lock_guard lock(shared_->m);
    shared_->error = "Modul OpenCV (libopencv-videoio406) belum terpasang.";
    return false;
  }
  if (shared_->running.load()) return true;
  RunParams p;
  {
    // Done as one step, so no reader sees the new run together with the old picture or error.
    // Swapping the end marker here links each run to the one before it.
    std::lock_guard lock(shared_->m);
    shared_->error.reset();
    shared_->latest.reset();
    shared_->actual = {0, 0};
    p.gen = ++shared_->generation;
    p.previous = shared_->last_run;
    p.mine = std::make_shared<RunEnd>();
    shared_->last_run = p.mine;
    shared_->running = true;
  }
  p.index = index_;
  p.width = width_;
  p.height = height_;
  p.fps = fps_limit_;
  p.factory = factory_;
  // The thread owns its share of the state, so it may outlive this handler
  // and never holds the process open at exit.
  std::thread(capture_loop, shared_, std::move(p)).detach();
  return true;
}

void CameraHandler::stop() {
  std::lock_guard lock(shared_->m);
  shared_->running = false;
  // Makes a frame still being processed arrive too late to be stored. The last stored picture
  // stays readable until the next start.
  ++shared_->generation;
}

bool CameraHandler::running() const { return shared_->running.load(); }

bool CameraHandler::is_live() const {
  std::lock_guard lock(shared_->m);
  return shared_->running.load() && shared_->latest != nullptr;
}

std::optional<std::string> CameraHandler::error() const {
  std::lock_guard lock(shared_->m);
  return shared_->error;
}

cv::Size CameraHandler::actual_size() const {
  std::lock_guard lock(shared_->m);
  return shared_->actual;
}

std::optional<cv::Mat> CameraHandler::latest_frame(std::optional<int> max_width, bool upscale) const {
  std::shared_ptr<const cv::Mat> frame;
  {
    std::lock_guard lock(shared_->m);
    // Copies just the pointer, so scaling and conversion run without blocking the capture thread.
    frame = shared_->latest;
  }
  if (!frame) return std::nullopt;
  const cv::Mat* src = frame.get();
  cv::Mat scaled;
  if (max_width && *max_width > 0 && (src->cols > *max_width || (upscale && src->cols < *max_width))) {
    // Keeps the proportions: 1280x720 at width 640 gives 360 rows, and at least one row remains.
    // The wider type keeps the product from overflowing.
    const cv::Size size(*max_width, std::max(1, static_cast<int>(static_cast<long long>(src->rows) * *max_width / src->cols)));
    // Shrinking averages the covered area; OpenCV's own area mode is several
    // times slower at the fractional ratios a viewfinder needs.
    // A mild reduction (to half or more) is as clean bilinear and several
    // times cheaper; a viewfinder slightly narrower than the camera is common.
    if (src->cols > *max_width && 2 * *max_width < src->cols) scaled = imaging::resample(*src, size, imaging::Resample::Box);
    else if (src->cols > *max_width) cv::resize(*src, scaled, size, 0, 0, cv::INTER_LINEAR);
    else cv::resize(*src, scaled, size, 0, 0, cv::INTER_LINEAR);
    src = &scaled;
  }
  cv::Mat rgb;
  // Writes into a new buffer, so the caller may change the result without touching the shared
  // frame.
  cv::cvtColor(*src, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

std::optional<cv::Mat> CameraHandler::capture() const {
  {
    // A camera that stopped delivering keeps its last picture for the
    // viewfinder until it is declared lost, which takes over a second; that
    // picture is not the pose the customer held when the shutter fell.
    std::lock_guard lock(shared_->m);
    if (!shared_->latest || std::chrono::steady_clock::now() - shared_->latest_at > PHOTO_FRAME_MAX_AGE) return std::nullopt;
  }
  // Called after the block above has released the mutex; it takes the same one, which cannot be
  // locked twice by one thread.
  return latest_frame();
}

void CameraHandler::set_device(int index, int width, int height) {
  // These fields need no lock, as the capture thread never reads them; start() copies them into
  // the run's parameters.
  index_ = index;
  width_ = width;
  height_ = height;
}

bool CameraHandler::mirror() const { return shared_->mirror.load(); }
void CameraHandler::set_mirror(bool mirror) { shared_->mirror = mirror; }

std::string CameraHandler::aspect() const {
  std::lock_guard lock(shared_->m);
  return shared_->aspect;
}

void CameraHandler::set_aspect(std::string aspect) {
  std::lock_guard lock(shared_->m);
  shared_->aspect = std::move(aspect);
}

}  // namespace tavelune
