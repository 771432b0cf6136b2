// Start-up: from exec to the program's window being mapped on the display (the window shows the
// first result when it maps: the program computes it before showing anything), and the peak
// resident memory of the process, for the program and for a minimal FLTK window program.
// Needs an X display (scripts/bench.sh provides Xvfb).
#include "bench/bench_table.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

Display* display;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Starts program, waits until it maps a top-level window, ends it; returns the seconds until the
// window mapped and the process's peak resident memory in KiB.
bool StartOnce(const std::string& program, double* seconds, long* peak_kib) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  double start = Now();
  pid_t child = fork();
  if (child == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  XEvent event;
  do XNextEvent(display, &event);
  while (event.type != MapNotify);
  *seconds = Now() - start;
  kill(child, SIGTERM);
  int status;
  rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return false;
  *peak_kib = usage.ru_maxrss;
  return true;
}

void StartUp(benchmark::State& state, std::string program) {
  long peak = 0;
  for (auto _ : state) {
    double seconds;
    if (!StartOnce(program, &seconds, &peak)) {
      state.SkipWithError("the program did not start");
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["peak_KiB"] = peak;
}

void PrintTable(const TableReporter& table) {
  const std::string ours = "startup/quorvane/iterations:20/manual_time";
  const std::string minimal = "startup/minimal_window/iterations:20/manual_time";
  double ours_ms = table.Seconds(ours) * 1e3, minimal_ms = table.Seconds(minimal) * 1e3;
  double ours_kib = table.Counter(ours, "peak_KiB"), minimal_kib = table.Counter(minimal, "peak_KiB");
  std::fprintf(stderr, "\n### Start-up (ms from exec to the window mapped) and peak resident memory\n\n");
  std::fprintf(stderr, "| program | start-up ms | peak KiB | start-up ratio | memory ratio |\n|---|---:|---:|---:|---:|\n");
  std::fprintf(stderr, "| quorvane | %.2f | %.0f | %.2f | %.2f |\n", ours_ms, ours_kib, ours_ms / minimal_ms,
               ours_kib / minimal_kib);
  std::fprintf(stderr, "| minimal FLTK window | %.2f | %.0f | 1.00 | 1.00 |\n", minimal_ms, minimal_kib);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_bench: no X display\n");
    return 1;
  }
  signal(SIGCHLD, SIG_DFL);
  const struct {
    const char* name;
    const char* path;
  } programs[] = {{"quorvane", QUORVANE_PROGRAM}, {"minimal_window", MINIMAL_WINDOW_PROGRAM}};
  for (const auto& program : programs)
    benchmark::RegisterBenchmark((std::string("startup/") + program.name).c_str(), StartUp, std::string(program.path))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
  int status = RunAndPrintTable(PrintTable);
  XCloseDisplay(display);
  return status;
}
