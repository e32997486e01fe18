/*
 * Runs a backend's blocking calls on detached threads and lets the caller wait only up to a limit.
 * TimedBackend packs each such call with copies of its arguments, and within() starts the thread
 * and waits on a shared Pending for a value, an exception or the end of the time. The count of
 * given-up calls is shared by all wrappers in the process, while each wrapper has its own set of
 * page names under way.
 */
#include "core_logic/printer/timed_backend.hpp"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>
#include <algorithm>

namespace tavelune::printer {
namespace {

constexpr int MAX_HANGING = 4;
std::atomic<int> g_hanging{0};

// Where a caller and its worker meet. Both hold it through a shared_ptr, so it outlives whichever
// of them leaves first; m guards the other fields.
template <typename T>
struct Pending {
  std::mutex m;
  std::condition_variable cv;
  bool done = false, given_up = false;
  std::optional<T> value;
  std::exception_ptr error;
};

template <typename T>
T within(std::chrono::milliseconds limit, std::function<T()> fn) {
  // Counts only calls already given up, not those still within their limit. No thread has been
  // started yet when this throws.
  if (g_hanging.load() >= MAX_HANGING) throw NoAnswer();
  auto p = std::make_shared<Pending<T>>();
  std::thread([p, fn = std::move(fn)] {
    // The call runs without the lock; otherwise the caller could not wake from its wait and give
    // up while the call hangs.
    std::optional<T> v;
    std::exception_ptr err;
    try {
      // When T is itself an optional, emplace keeps the two layers apart: no default printer
      // becomes a filled v holding an empty optional, not a missing result.
      v.emplace(fn());
    } catch (...) {
      // An exception leaving a thread function would end the process, so it is carried over and
      // rethrown in the caller.
      err = std::current_exception();
    }
    std::lock_guard lock(p->m);
    p->value = std::move(v);
    p->error = err;
    p->done = true;
    // done and given_up are both set under this lock, so either the caller sees the result or the
    // worker sees that it was given up. Each increment of g_hanging is thus matched by one
    // decrement when the worker comes back.
    if (p->given_up) --g_hanging;
    p->cv.notify_all();
  }).detach();
  std::unique_lock lock(p->m);
  // The predicate is checked once more when the time runs out, so a result that came at the last
  // moment still counts.
  if (!p->cv.wait_for(lock, limit, [&] { return p->done; })) {
    p->given_up = true;
    ++g_hanging;
    throw NoAnswer();
  }
  if (p->error) std::rethrow_exception(p->error);
  return std::move(*p->value);
}

// Names of the pages whose submission has not come back, one entry per call.
struct Submissions {
  std::mutex m;
  std::multiset<std::string> names;
};

// One entry in Submissions for as long as it lives: it goes with the worker
// that hands the page over, or with the call when no worker ever ran it.
class Submission {
 public:
  Submission(std::shared_ptr<Submissions> all, std::string name) : all_(std::move(all)), name_(std::move(name)) {
    std::lock_guard lock(all_->m);
    all_->names.insert(name_);
  }
  ~Submission() {
    std::lock_guard lock(all_->m);
    // Erasing through the iterator removes one entry; erasing by value would also drop other calls
    // under the same name.
    all_->names.erase(all_->names.find(name_));
  }
  // A copy would add no entry of its own but still erase one at its end.
  Submission(const Submission&) = delete;
  Submission& operator=(const Submission&) = delete;

 private:
  std::shared_ptr<Submissions> all_;
  std::string name_;
};

class TimedBackend final : public PrinterBackend {
 public:
  TimedBackend(std::shared_ptr<PrinterBackend> inner, TimeLimits limits) : in_(std::move(inner)), lim_(limits) {}

  // These three go straight to the inner backend on the caller's thread, with no time limit.
  std::string module_name() const override { return in_->module_name(); }
  std::string install_command() const override { return in_->install_command(); }
  bool is_available() const override { return in_->is_available(); }

  // As in the calls below, the lambda captures the inner shared_ptr and not this, so a late worker
  // keeps the backend alive even when the wrapper is gone.
  std::optional<std::string> default_printer() override {
    return ask<std::optional<std::string>>([in = in_] { return in->default_printer(); });
  }
  std::vector<std::string> list_printers() override {
    return ask<std::vector<std::string>>([in = in_] { return in->list_printers(); });
  }
  std::vector<DriverPaper> paper_sizes(const std::string& p) override {
    return ask<std::vector<DriverPaper>>([in = in_, p] { return in->paper_sizes(p); });
  }
  std::vector<MediaType> media_types(const std::string& p) override {
    return ask<std::vector<MediaType>>([in = in_, p] { return in->media_types(p); });
  }
  PaperLimits paper_limits(const std::string& p) override {
    return ask<PaperLimits>([in = in_, p] { return in->paper_limits(p); });
  }
  DeviceMetrics measure(const std::string& p, const DeviceSetup& s) override {
    return ask<DeviceMetrics>([in = in_, p, s] { return in->measure(p, s); });
  }
  int print_page(const std::string& p, const DeviceSetup& s, const RgbView& rgb, const PixelRect& rect,
                 const std::string& name, const std::optional<std::string>& out) override {
    // The worker may outlive this call and the view only borrows its pixels:
    // it gets copies of everything.
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(rgb.width) * 3 * static_cast<std::size_t>(std::max(rgb.height, 0)));
    for (int y = 0; y < rgb.height; ++y) {
      // Rows are packed without padding: a width of 100 with a stride of 304 copies 300 bytes per
      // row, which is the stride the worker's view is given.
      const unsigned char* row = rgb.bytes + static_cast<std::size_t>(y) * rgb.stride;
      bytes.insert(bytes.end(), row, row + static_cast<std::size_t>(rgb.width) * 3);
    }
    const int w = rgb.width, h = rgb.height;
    // A submission given up may still create its job afterwards: it counts
    // as under way until the worker's call comes back.
    return within<int>(lim_.submit, [in = in_, p, s, bytes = std::move(bytes), w, h, rect, name, out,
                                     under_way = std::make_shared<Submission>(submissions_, name)]() mutable {
      // Moved into a local, the entry goes when print_page returns or throws. Left in the capture,
      // it would last until the function object is destroyed, after the caller has been woken, and
      // a finished page could still look under way.
      const auto ends_with_the_call = std::move(under_way);
      const RgbView copy{w, h, static_cast<std::size_t>(w) * 3, bytes.data()};
      return in->print_page(p, s, copy, rect, name, out);
    });
  }
  // Stays true after print_page gave up on a worker that still hangs, which tells such a page from
  // one whose call has ended.
  bool still_submitting(const std::string& name) override {
    std::lock_guard lock(submissions_->m);
    return submissions_->names.count(name) > 0 || in_->still_submitting(name);
  }
  JobStatus job_status(int id) override { return ask<JobStatus>([in = in_, id] { return in->job_status(id); }); }
  bool cancel_job(int id) override { return ask<bool>([in = in_, id] { return in->cancel_job(id); }); }
  int find_job(const std::string& p, const std::string& name) override {
    return ask<int>([in = in_, p, name] { return in->find_job(p, name); });
  }
  PrinterStatus printer_status(const std::string& p) override {
    return ask<PrinterStatus>([in = in_, p] { return in->printer_status(p); });
  }
  PrinterLook printer_look(const std::string& p) override {
    return ask<PrinterLook>([in = in_, p] { return in->printer_look(p); });
  }
  bool resume_printer(const std::string& p) override { return ask<bool>([in = in_, p] { return in->resume_printer(p); }); }

 private:
  template <typename T, typename Fn>
  T ask(Fn fn) {
    return within<T>(lim_.query, std::function<T()>(std::move(fn)));
  }
  std::shared_ptr<PrinterBackend> in_;
  TimeLimits lim_;
  // Shared with the entries held by workers, which may finish after this wrapper is destroyed.
  std::shared_ptr<Submissions> submissions_ = std::make_shared<Submissions>();
};

}  // namespace

std::shared_ptr<PrinterBackend> with_time_limits(std::shared_ptr<PrinterBackend> inner, TimeLimits limits) {
  return std::make_shared<TimedBackend>(std::move(inner), limits);
}

}  // namespace tavelune::printer
