/*
 * Reads one process's resident memory, thread count and open descriptors from /proc, then turns a
 * list of such samples into a verdict. The verdict drops the warm-up samples, takes levels from
 * the first and last windows of the rest, and passes only if no reason was recorded.
 */
#include "end_to_end/process_sample.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>

namespace tavelune::e2e {

ProcessSample sample_process(pid_t pid, int after_sessions) {
  ProcessSample s;
  s.after_sessions = after_sessions;
  const std::filesystem::path proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc / "status");
  std::string key;
  // The rest of each line is skipped, so the next token is again a line's key. If the process is
  // gone the stream never opens and the counts stay 0.
  while (status >> key) {
    if (key == "VmRSS:") status >> s.rss_kb;
    else if (key == "Threads:") status >> s.threads;
    status.ignore(1 << 16, '\n');
  }
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(proc / "fd", ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    ++s.open_files;
  return s;
}

SoakVerdict judge(const std::vector<ProcessSample>& samples, int warmup_sessions, int window, double max_growth) {
  SoakVerdict v;
  std::vector<ProcessSample> after;
  for (const auto& s : samples)
    if (s.after_sessions >= warmup_sessions) after.push_back(s);
  // Two full windows are needed so that the warm and end samples never overlap; with a window of 3
  // that is six samples. Returning here leaves `passed` false.
  if (after.size() < static_cast<std::size_t>(2 * window)) {
    v.reasons.push_back("too few samples after warm-up to judge");
    return v;
  }
  const auto warm = std::vector<ProcessSample>(after.begin(), after.begin() + window);
  const auto end = std::vector<ProcessSample>(after.end() - window, after.end());
  const auto mean_rss = [](const std::vector<ProcessSample>& w) {
    return std::accumulate(w.begin(), w.end(), 0LL, [](long long a, const ProcessSample& s) { return a + s.rss_kb; }) /
           static_cast<long long>(w.size());
  };
  v.warm_rss_kb = mean_rss(warm);
  v.end_rss_kb = mean_rss(end);
  for (const auto& s : warm) {
    v.warm_threads = std::max(v.warm_threads, s.threads);
    v.warm_files = std::max(v.warm_files, s.open_files);
  }
  // Starts from a real sample, because a minimum taken from the default 0 would stay 0.
  v.end_threads = end.front().threads, v.end_files = end.front().open_files;
  for (const auto& s : end) {
    v.end_threads = std::min(v.end_threads, s.threads);
    v.end_files = std::min(v.end_files, s.open_files);
  }
  v.rss_growth = v.warm_rss_kb > 0 ? static_cast<double>(v.end_rss_kb - v.warm_rss_kb) / static_cast<double>(v.warm_rss_kb) : 0;
  // Reaching the limit already fails: 100000 to 105000 kB is 0.05.
  if (v.rss_growth >= max_growth) v.reasons.push_back("resident memory grew too much");
  if (v.end_threads > v.warm_threads) v.reasons.push_back("threads leaked");
  if (v.end_files > v.warm_files) v.reasons.push_back("open files leaked");
  v.passed = v.reasons.empty();
  return v;
}

}  // namespace tavelune::e2e
