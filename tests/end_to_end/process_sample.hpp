#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace tavelune::e2e {

// What one process holds at a moment, read from /proc.
struct ProcessSample {
  int after_sessions = 0;
  long long rss_kb = 0;
  int threads = 0;
  int open_files = 0;
  long long heap_in_use_kb = -1;   // as the process itself counts its heap; -1: unknown
};

ProcessSample sample_process(pid_t pid, int after_sessions);

// The soak verdict: after warm-up, resident memory grows by less than
// `max_growth` and threads and open files come back to their warm level.
// The warm level is the largest value in the first window after warm-up,
// the end level the smallest of the last `window` samples, so a worker or a
// connection that happens to be open at one sample does not count as a leak.
struct SoakVerdict {
  bool passed = false;
  double rss_growth = 0;    // fraction of the warm level
  long long warm_rss_kb = 0, end_rss_kb = 0;
  int warm_threads = 0, end_threads = 0;
  int warm_files = 0, end_files = 0;
  std::vector<std::string> reasons;
};

SoakVerdict judge(const std::vector<ProcessSample>& samples, int warmup_sessions, int window = 3, double max_growth = 0.05);

}  // namespace tavelune::e2e
