// SPDX-License-Identifier: MIT
// The CPU time of one recording, in-process, so that the program's start
// (loading the executable and its libraries, a few milliseconds) is not in
// it: the fastest of several runs of quavex-record's options, printed as
// virtual seconds per CPU second. bench/run.sh builds this file against the
// present tree and against an earlier one, for the figures before and now.
//   round_bench RUNS QUAVEX_RECORD_OPTIONS...
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "tools/quavex_record/recorder.h"

namespace {

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: round_bench RUNS OPTIONS...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<char*> args = {argv[0]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  qx::RecordOptions options;
  if (qx::ParseRecordOptions(int(args.size()), args.data(), options) >= 0) return 2;
  // The virtual time of the run, from a run that keeps its state.
  const double virtual_s = qx::Record(options).state["virtual_ms"].get<double>() / 1000;
  // The summary lines out of the way.
  std::fflush(stdout);
  const int kept_stdout = dup(1), kept_stderr = dup(2), null = open("/dev/null", O_WRONLY);
  dup2(null, 1), dup2(null, 2);
  double best = 1e9;
  int code = 0;
  for (int run = 0; run < runs; ++run) {
    const double start = CpuSeconds();
    code |= qx::RunRecorder(options);
    const double cpu = CpuSeconds() - start;
    if (cpu < best) best = cpu;
  }
  std::fflush(stdout);
  dup2(kept_stdout, 1), dup2(kept_stderr, 2);
  close(null), close(kept_stdout), close(kept_stderr);
  if (code != 0) return 1;
  std::printf("%.5f %.1f\n", best, virtual_s);
  return 0;
}
