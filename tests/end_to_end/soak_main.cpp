// The soak command: many complete sessions in a row in one kiosk process,
// its memory, threads and open files sampled, a report written, and a
// non-zero exit when it leaks.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "end_to_end/booth.hpp"
#include "end_to_end/customer.hpp"
#include "end_to_end/process_sample.hpp"

using namespace tavelune;
using namespace tavelune::e2e;
using namespace std::chrono_literals;

namespace {

// With these defaults there are 31 samples, from session 0 to 300, and the 21 from session 100 on
// are judged. The verdict then compares sessions 100, 110 and 120 with 280, 290 and 300.
struct Args {
  int sessions = 300;
  int every = 10;
  // The images the screens keep (lenses, panels, thumbnails, templates) and
  // the heap's free lists settle over the first hundred sessions of the mix;
  // a leak shows as growth over the two hundred after them.
  int warmup = 100;
  std::string report = "soak-report.md";
  std::string printer = "Tav_photo";
};

// Returns 2, which keeps a wrong command line apart from the 1 of a failed run.
int usage() {
  std::cerr << "usage: kiosk-soak [--sessions N] [--every N] [--warmup N] [--report FILE] [--printer QUEUE]\n";
  return 2;
}

// The customers, in turn: every layout, the bundle, QRIS and both vouchers.
Visit visit_number(int i) {
  // The cycle is six visits long. With the default options the warm and end windows lie 180
  // sessions apart, a multiple of six, so both are sampled after the same kinds of visit: cases 3,
  // 1 and 5. Changing the number of cases or the sampling step can lose that match.
  switch (i % 6) {
    case 0: return {.choice = "Kolase", .retake = true, .filter = 1};
    case 1: return {.choice = "Flipbook", .extra_copies = 1, .voucher = "HEMAT10"};
    case 2: return {.choice = "Newspaper", .voucher = "GRATIS"};
    case 3: return {.choice = "Receipt", .filter = 0};
    case 4: return {.choice = "Hemat Berdua"};
    default: return {.choice = "Kolase", .frame_card = 0};
  }
}

}  // namespace

int main(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    const std::string k = argv[i];
    // Each option takes a value, so a last argument standing alone is a usage error.
    if (i + 1 >= argc) return usage();
    const std::string v = argv[++i];
    try {
      // std::stoi throws when the text is no number or does not fit an int, and both end in the
      // usage message. The sampling step is raised to at least 1 because the session count is
      // later divided by it.
      if (k == "--sessions") a.sessions = std::stoi(v);
      else if (k == "--every") a.every = std::max(1, std::stoi(v));
      else if (k == "--warmup") a.warmup = std::stoi(v);
      else if (k == "--report") a.report = v;
      else if (k == "--printer") a.printer = v;
      else return usage();
    } catch (const std::exception&) {
      return usage();
    }
  }

  Booth::Options o;
  o.program = TAVELUNE_KIOSK;
  o.printer = a.printer;
  o.screen_configs = {{"CapturePage", {{"countdown", 1}}}, {"PrintPage", {{"timer", 300}}}};
  Booth booth(o);
  // The comma operator prints the message first and then yields 1 as the exit status.
  if (!booth.ok()) return std::cerr << "the simulator did not start\n", 1;
  std::string why;
  auto kiosk = booth.launch(why);
  if (!kiosk) return std::cerr << why << "\n", 1;
  if (!booth.wait_for_content()) return std::cerr << "no heartbeat reached the simulator\n", 1;

  // The sample before the first session gives the report its starting row. With a warm-up above 0
  // it takes no part in the verdict.
  std::vector<ProcessSample> samples{sample_process(kiosk->pid(), 0)};
  samples[0].heap_in_use_kb = int_or(kiosk->state(), "heap_in_use_kb", -1);
  const auto started = std::chrono::steady_clock::now();
  int done = 0;
  std::string failure;
  // `done` goes up only after a successful visit, so when the loop breaks it is the number of
  // completed sessions and the failed one is `done + 1`.
  for (; done < a.sessions; ++done) {
    // Vouchers are handed out again so their quota never runs out.
    booth.sim().control("voucher", {{"code", "GRATIS"}, {"label", "Gratis 100%"}, {"persen", 100}, {"kuota", 1}});
    booth.sim().control("voucher", {{"code", "HEMAT10"}, {"label", "Hemat Rp 10.000"}, {"potongan", 10000}, {"kuota", 1}});
    const VisitResult r = play(*kiosk, visit_number(done));
    if (!r.ok) {
      failure = "session " + std::to_string(done + 1) + ": " + r.failure;
      break;
    }
    if ((done + 1) % a.every == 0) {
      // Sampled on the start screen once the session's reports have gone out
      // and the kiosk has settled there.
      std::this_thread::sleep_for(1s);
      samples.push_back(sample_process(kiosk->pid(), done + 1));
      auto& s = samples.back();
      // The heap figure comes from the kiosk's own state, since the /proc reader does not fill it;
      // -1 stays when the state has no such field.
      s.heap_in_use_kb = int_or(kiosk->state(), "heap_in_use_kb", -1);
      std::cerr << "[soak] " << done + 1 << " sessions: rss " << s.rss_kb << " kB, heap in use " << s.heap_in_use_kb
                << " kB, threads " << s.threads << ", files " << s.open_files << "\n";
    }
  }
  const double minutes = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() / 60.0;
  // Read after a failed visit too: the loop only breaks, so a failed run still gets its verdict
  // and its report.
  const Record server = booth.sim_state();
  const int exit_code = kiosk->quit();

  // Uses the default window of 3 and limit of 0.05, so six samples are needed from the end of
  // warm-up on; with the default step and warm-up that means at least 150 sessions. The "limit 5
  // %" in the report is plain text and has to be changed together with that default.
  const SoakVerdict v = judge(samples, a.warmup);
  // Holds the first and last heap figures after warm-up. A negative first value means not set yet,
  // so an unknown -1 is replaced by the next sample's figure.
  std::pair<long long, long long> heap_after_warmup{-1, -1};
  for (const auto& s : samples)
    if (s.after_sessions >= a.warmup) {
      if (heap_after_warmup.first < 0) heap_after_warmup.first = s.heap_in_use_kb;
      heap_after_warmup.second = s.heap_in_use_kb;
    }
  // A leak, a failed visit or a non-zero kiosk exit each fails the run by itself.
  const bool passed = failure.empty() && v.passed && exit_code == 0;
  std::ostringstream md;
  md << "# Kiosk soak report\n\n"
     << "- Result: **" << (passed ? "PASSED" : "FAILED") << "**\n"
     << "- Sessions completed: " << done << " of " << a.sessions << " in " << minutes << " min, one kiosk process\n"
     << "- Warm-up: " << a.warmup << " sessions; sample every " << a.every << " sessions\n"
     << "- Resident memory: warm " << v.warm_rss_kb << " kB, end " << v.end_rss_kb << " kB, growth "
     << v.rss_growth * 100 << " % (limit 5 %)\n"
     << "- Heap in use (first and last sample after warm-up): " << heap_after_warmup.first << " kB, "
     << heap_after_warmup.second << " kB\n"
     << "- Threads: warm " << v.warm_threads << ", end " << v.end_threads << "\n"
     << "- Open files: warm " << v.warm_files << ", end " << v.end_files << "\n"
     << "- Server saw: " << server["queue"].size() << " queue reports, " << server["print_logs"].size() << " print logs, "
     << server["uploads"].size() << " uploads\n"
     << "- Kiosk exit status: " << exit_code << "\n";
  // A run that broke off early can list too few samples here in addition to its failure below.
  for (const auto& reason : v.reasons) md << "- Verdict: " << reason << "\n";
  if (!failure.empty()) md << "\n## Failure\n\n```\n" << failure << "\n```\n";
  md << "\nHeap in use is the kiosk's own count of its allocated heap blocks (glibc); the rest of its resident\n"
     << "memory is code, Qt's and the fonts' data and free heap the allocator keeps for reuse.\n";
  md << "\n| sessions | RSS kB | heap in use kB | threads | open files |\n|---:|---:|---:|---:|---:|\n";
  for (const auto& s : samples)
    md << "| " << s.after_sessions << " | " << s.rss_kb << " | " << s.heap_in_use_kb << " | " << s.threads << " | "
       << s.open_files << " |\n";
  std::ofstream(a.report) << md.str();
  std::cout << md.str();
  return passed ? 0 : 1;
}
