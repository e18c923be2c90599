// SPDX-License-Identifier: MIT
// Times a window program's start from outside, on an X display: starts the
// program, then takes the time of the X server's MapNotify for its window
// (found by its name) and of the first look at the window's middle that is
// not all black. Prints one line: "pid PID mapped MS first_picture MS" and
// leaves the program running.
//   start_watch WINDOW_NAME DIR PROGRAM [ARG...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

bool Named(Display* display, Window window, const char* name) {
  char* got = nullptr;
  const bool same = XFetchName(display, window, &got) && got && std::strcmp(got, name) == 0;
  if (got) XFree(got);
  return same;
}

// Whether the 64 x 64 middle of the window shows anything but black.
bool ShowsPicture(Display* display, Window window) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable) return false;
  const int w = a.width < 64 ? a.width : 64, h = a.height < 64 ? a.height : 64;
  XImage* image = XGetImage(display, window, (a.width - w) / 2, (a.height - h) / 2, unsigned(w),
                            unsigned(h), AllPlanes, ZPixmap);
  if (!image) return false;
  bool lit = false;
  for (int y = 0; y < h && !lit; ++y)
    for (int x = 0; x < w && !lit; ++x) lit = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
  XDestroyImage(image);
  return lit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: start_watch WINDOW_NAME DIR PROGRAM [ARG...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "start_watch: cannot open the display\n");
    return 2;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);
  const double start = NowMs();
  const pid_t pid = fork();
  if (pid == 0) {
    // Its standard output is not ours: whoever reads our one line must not
    // wait for the program to end.
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || chdir(argv[2]) != 0) _exit(127);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  double mapped = -1, first = -1;
  Window window = 0;
  while (first < 0 && NowMs() - start < 15000) {
    while (XPending(display)) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && window == 0 && Named(display, event.xmap.window, argv[1])) {
        mapped = NowMs() - start;
        window = event.xmap.window;
      }
    }
    if (window != 0 && ShowsPicture(display, window)) first = NowMs() - start;
    if (first < 0) usleep(500);
  }
  std::printf("pid %d mapped %.1f first_picture %.1f\n", int(pid), mapped, first);
  XCloseDisplay(display);
  return mapped < 0 || first < 0;
}
