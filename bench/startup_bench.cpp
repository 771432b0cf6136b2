// Start-up: from fork and exec to the first drawn frame of the program's window (its content as
// it stays once the program has settled: the program computes the first result before it shows
// anything), and the peak resident memory of the process up to then, for the program and for a
// minimal FLTK window program. The starts of the two alternate, each pair in the other order
// than the one before. Needs an X display with the Damage extension (scripts/bench.sh runs it on
// Xvfb).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/bench_table.h"

namespace {

constexpr int StartsPerProgram = 20;
constexpr double SettleSeconds = 0.3;  // no drawing for this long: the frame is final
constexpr double GiveUpSeconds = 10;

Display* display;
int damage_event_base;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Program {
  const char* name;
  const char* path;
  std::vector<char> frame;  // the settled content of its window
  std::vector<double> seconds;
  std::vector<double> peak_kib;
};

// The window's content as bytes, or empty when it cannot be read (not viewable yet).
std::vector<char> Content(Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return {};
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<char> bytes(image->data, image->data + image->bytes_per_line * image->height);
  XDestroyImage(image);
  return bytes;
}

// Waits for the next event up to deadline (seconds of Now()); false when none came.
bool NextEvent(XEvent* event, double deadline) {
  while (!XPending(display)) {
    const double left = deadline - Now();
    if (left <= 0) return false;
    fd_set descriptors;
    FD_ZERO(&descriptors);
    FD_SET(ConnectionNumber(display), &descriptors);
    timeval timeout{static_cast<time_t>(left), static_cast<suseconds_t>((left - static_cast<long>(left)) * 1e6)};
    select(ConnectionNumber(display) + 1, &descriptors, nullptr, nullptr, &timeout);
  }
  XNextEvent(display, event);
  return true;
}

// Starts program and follows its top-level window: with a known frame, until the window shows it
// (the seconds until then); without, until the window has not been drawn for SettleSeconds (its
// content becomes the frame). Then ends the program; its peak resident memory in *peak_kib.
bool StartOnce(Program& program, double* seconds, long* peak_kib) {
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, True);
  const double start = Now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);  // the program's trace lines
    execl(program.path, program.path, static_cast<char*>(nullptr));
    _exit(127);
  }
  Window window = 0;               // the first top-level window mapped
  std::vector<Damage> damages;  // on every top-level window created (FLTK makes hidden ones too)
  bool drawn = false;
  double last_drawing = 0;
  XEvent event;
  for (;;) {
    const double deadline = program.frame.empty() && last_drawing > 0 ? last_drawing + SettleSeconds
                                                                       : start + GiveUpSeconds;
    if (!NextEvent(&event, deadline)) {
      if (program.frame.empty() && last_drawing > 0) {
        program.frame = Content(window);
        drawn = !program.frame.empty();
        *seconds = last_drawing - start;
      }
      break;
    }
    if (event.type == CreateNotify) {
      damages.push_back(XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
    } else if (event.type == MapNotify && !window) {
      window = event.xmap.window;
    } else if (event.type == damage_event_base + XDamageNotify) {
      const double now = Now();
      const XDamageNotifyEvent& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
      XDamageSubtract(display, notify.damage, None, None);
      if (notify.drawable != window) continue;
      last_drawing = now;
      if (!program.frame.empty() && Content(window) == program.frame) {
        *seconds = now - start;
        drawn = true;
        break;
      }
    }
  }
  for (Damage damage : damages) XDamageDestroy(display, damage);
  XSync(display, True);
  kill(child, SIGTERM);
  int status;
  rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return false;
  *peak_kib = usage.ru_maxrss;
  return drawn;
}

Spread Of(const std::vector<double>& samples, double factor) { return SpreadOf(samples).Scaled(factor); }

}  // namespace

int main() {
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup_bench: no X display\n");
    return 1;
  }
  int damage_error_base;
  if (!XDamageQueryExtension(display, &damage_event_base, &damage_error_base)) {
    std::fprintf(stderr, "startup_bench: the display has no Damage extension\n");
    return 1;
  }
  signal(SIGCHLD, SIG_DFL);
  Program programs[] = {{"quorvane", QUORVANE_PROGRAM, {}, {}, {}},
                        {"minimal FLTK window", MINIMAL_WINDOW_PROGRAM, {}, {}, {}}};
  for (Program& program : programs) {  // a first start of each learns its frame and warms the caches
    double seconds;
    long peak;
    if (!StartOnce(program, &seconds, &peak)) {
      std::fprintf(stderr, "startup_bench: %s did not show a window\n", program.path);
      return 1;
    }
  }
  for (int i = 0; i < StartsPerProgram; ++i) {
    for (int k = 0; k < 2; ++k) {
      Program& program = programs[i % 2 == 0 ? k : 1 - k];
      double seconds;
      long peak;
      if (!StartOnce(program, &seconds, &peak)) {
        std::fprintf(stderr, "startup_bench: %s did not draw its frame\n", program.path);
        return 1;
      }
      program.seconds.push_back(seconds);
      program.peak_kib.push_back(peak);
    }
  }
  XCloseDisplay(display);

  const Spread minimal_ms = Of(programs[1].seconds, 1e3), minimal_kib = Of(programs[1].peak_kib, 1);
  std::fprintf(stderr,
               "\n### Start-up (ms from exec to the first drawn frame: median (min–max) of %d interleaved starts) "
               "and peak resident memory (KiB)\n\n",
               StartsPerProgram);
  std::fprintf(stderr, "| program | start-up ms | peak KiB | start-up ratio | memory ratio |\n|---|---:|---:|---:|---:|\n");
  for (const Program& program : programs) {
    const Spread ms = Of(program.seconds, 1e3), kib = Of(program.peak_kib, 1);
    std::fprintf(stderr, "| %s | %s | %s | %s | %s |\n", program.name, Cell(ms, 2).c_str(), Cell(kib, 0).c_str(),
                 Ratio(ms, minimal_ms).c_str(), Ratio(kib, minimal_kib).c_str());
  }
  return 0;
}
