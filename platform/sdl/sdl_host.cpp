// SPDX-License-Identifier: MIT
// The machine in a window: the picture at 4:3, the speaker through the
// default audio device, the keyboard as PC scan codes, and the virtual clock
// held to the sound device (or, without one, to the wall clock) by sleeping.
#include "platform/sdl/sdl_host.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/hosts/pc_keys.h"
#include "platform/hosts/stop_signals.h"
#include "platform/machine/machine.h"
#include "platform/sdl/lost_display.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_display.h"
#include "platform/sdl/sdl_keyboard.h"
#include "platform/sdl/window_icon.h"
#include "platform/sdl/window_scaler.h"

namespace qx {

namespace {

constexpr int kHeight = kScreenHeight;
// The sound kept queued is more than the device's block by some 10 ms: room
// for the pacer's estimate of the device (a few ms off at times) and for a
// wake-up that comes late.
static_assert(SdlHost::kLagMs >= SdlAudio::kBlockSamples * 1000.0 / AudioPacer::kRate + 10);
// The display's events are read when the wait on its connection says some
// came; when the program runs behind and never waits, this often all the
// same.
constexpr double kPumpIntervalMs = 50.0;
// Room left for the window manager's title bar and frame when the default
// size is chosen from the usable part of the desktop.
constexpr int kFrameAllowance = 48;
constexpr double kAltCheckMs = 250.0;

double WallMs() {
  return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
}

// Without a session message bus, the bus library SDL uses would start one
// of its own for the display (a daemon that outlives the program) and
// spend the time doing it; nothing the window does needs a bus.
void KeepFromStartingAMessageBus() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) {
    struct stat bus {};
    if (stat((std::string(runtime) + "/bus").c_str(), &bus) == 0) return;  // found without help
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

// The display that could not be opened, as the user named it.
const char* DisplayName() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* name = std::getenv(variable); name && *name) return name;
  return nullptr;
}

bool ReportNoDisplay() {
  if (const char* name = DisplayName())
    std::fprintf(stderr, "quavex: cannot open display %s\n", name);
  else
    std::fprintf(stderr, "quavex: no display to open a window on (DISPLAY is not set)\n");
  return false;
}

// The largest whole multiple of 640 x 480 that fits the usable part of the
// desktop (at least 640 x 480).
SDL_Point DefaultWindowSize() {
  SDL_Rect usable{0, 0, kScreenWidth, kFullColumnsHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  int k = usable.w / kScreenWidth;
  const int k_high = (usable.h - kFrameAllowance) / kFullColumnsHeight;
  if (k_high < k) k = k_high;
  if (k < 1) k = 1;
  return {kScreenWidth * k, kFullColumnsHeight * k};
}

void SetIcon(SDL_Window* window) {
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(WindowIconPixels), kWindowIconSize, kWindowIconSize, 32,
      kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

}  // namespace

struct SdlHost::Impl {
  explicit Impl(AudioPacer& pacer) : audio(pacer) {}

  SDL_Window* window = nullptr;
  SdlAudio audio;
  // Alt was held when the window opened and its release is still awaited.
  bool alt_from_start = false;
  bool alt_delivered = false;
  double last_alt_check_ms = -1e9;
  double last_pump_ms = -1e9;            // the last time the display's events were read
  std::unique_ptr<DisplayWait> display;  // with the window
  bool taking_input = false;             // the wait under way takes input
  WindowScaler scaler;
  SDL_Rect rects[kHeight] = {};

  // False when the window cannot be drawn on now.
  bool draw(const ShownPicture& picture, const ShownPicture::Update& update) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->format->BytesPerPixel != 4) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    uint32_t colours[16];
    for (int i = 0; i < 16; ++i) {
      uint8_t rgb[3];
      EgaToRgb(picture.palette()[i], rgb);
      colours[i] = SDL_MapRGB(surface->format, rgb[0], rgb[1], rgb[2]);
    }
    if (update.whole) {
      scaler.fit(surface->w, surface->h);
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    auto* pixels = static_cast<uint32_t*>(surface->pixels);
    const int pitch = surface->pitch / 4;
    // Window rows in runs: a changed source row reaches into the window rows
    // it shares with its neighbours, so runs of rows are drawn together.
    int count = 0;
    int run_first = -1, run_end = -1;
    auto flush = [&] {
      if (run_first < 0) return;
      scaler.draw_rows(picture.indices(), colours, pixels, pitch, run_first, run_end);
      rects[count++] =
          SDL_Rect{scaler.x0(), scaler.y0() + run_first, scaler.width(), run_end - run_first};
      run_first = -1;
    };
    for (int row = update.first; row < update.end; ++row) {
      if (!update.rows[row]) continue;
      const int first = scaler.first_row_of(row), end = scaler.end_row_of(row);
      if (first >= end) continue;
      if (run_first >= 0 && first <= run_end) {
        if (end > run_end) run_end = end;
        continue;
      }
      flush();
      run_first = first, run_end = end;
    }
    flush();
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (update.whole)
      SDL_UpdateWindowSurface(window);
    else if (count > 0)
      SDL_UpdateWindowSurfaceRects(window, rects, count);
    return true;
  }
  void handle(const SDL_Event& event, Machine& m, ShownPicture& picture) {
    switch (event.type) {
      case SDL_QUIT:
        m.request_close();  // the machine ends the run at its next wait
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // SDL's scancodes are the keys' USB usages.
        key(m, PcScanCodeForUsb(uint16_t(event.key.keysym.scancode)), event.type == SDL_KEYUP);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Every key is the program's, so full screen is the mouse's (or a
        // finger's: SDL makes a tap a click).
        if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks == 2)
          toggle_full_screen();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focus_lost(m);
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          picture.redraw_all();
        break;
      default:
        break;
    }
  }
  // Full screen on the desktop's own resolution, so nothing changes mode.
  void toggle_full_screen() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                      SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  // An Alt held from the start reaches the machine like any key; its
  // release is looked for a few times a second until it comes.
  void follow_alt_from_start(Machine& m, double wall) {
    if (!alt_from_start) return;
    if (!alt_delivered) {
      alt_delivered = true;
      key(m, scan::kAlt, false);
      return;
    }
    if (wall - last_alt_check_ms < kAltCheckMs) return;
    last_alt_check_ms = wall;
    if (AltHeld(window)) return;
    alt_from_start = false;
    key(m, scan::kAlt, true);
  }
};

// The window answers its window manager between the slices of every wait; it
// takes key and window events only when asked (not while a speaker loop runs
// with interrupts off: its keys wait, as on the real machine).
SdlHost::SdlHost() : PacedHost(kTiming) {}
SdlHost::~SdlHost() { close(); }

bool SdlHost::open() {
  if (impl_) return true;
  KeepFromStartingAMessageBus();
  // Drawn by the CPU into the window's own surface, never through OpenGL.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // SIGINT and SIGTERM are the program's (platform/hosts/stop_signals.h): SDL would
  // make them a closed window, which ends with exit code 0.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool asked_by_name = asked && *asked;
  if (!asked_by_name) {
    if (!DisplayName()) return ReportNoDisplay();
    // A display named by DISPLAY alone is an X display: no other kind is
    // tried (the Wayland library would complain on the terminal first).
    if (!std::getenv("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return ReportNoDisplay();
  // Without a display server SDL may fall back to drawing nowhere; that is
  // no window for the user unless asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const bool invisible =
      driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (invisible && !asked_by_name) {
    SDL_Quit();
    return ReportNoDisplay();
  }
  CatchLostX11Display(DisplayName());
  impl_ = std::make_unique<Impl>(pacer());
  // 4:3 like the monitor the 350-line mode filled, so the pixels are taller than wide.
  const SDL_Point size = DefaultWindowSize();
  impl_->window = SDL_CreateWindow("Quavex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x,
                                   size.y, SDL_WINDOW_RESIZABLE);
  SDL_Surface* surface = impl_->window ? SDL_GetWindowSurface(impl_->window) : nullptr;
  if (!surface || surface->format->BytesPerPixel != 4) {
    std::fprintf(stderr, "quavex: cannot open the window (%s)\n",
                 surface ? "it has no 32-bit pixels" : SDL_GetError());
    close();
    return false;
  }
  SetIcon(impl_->window);
  impl_->display = std::make_unique<DisplayWait>(impl_->window);
  impl_->alt_from_start = AltHeld(impl_->window);
  SDL_DisplayMode mode;
  set_refresh_ms(1000.0 / 60);
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    set_refresh_ms(1000.0 / mode.refresh_rate);
  // Black until the program shows something (which may be at once, and is
  // then drawn in full).
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(impl_->window);
  picture().redraw_all();
  const double wall = WallMs();
  const bool device = impl_->audio.open();
  start(wall, device);
  if (device) impl_->audio.lay_cushion();
  return true;
}

void SdlHost::close() {
  if (!impl_) return;
  stop();
  impl_->audio.close();
  if (impl_->window) SDL_DestroyWindow(impl_->window);
  impl_.reset();
  SDL_Quit();
}

double SdlHost::wall_ms() { return WallMs(); }

// Asleep on the display's connection while input is taken (an event ends
// the slice; it is taken at the top of the next), a plain sleep while a
// speaker loop runs (its keys wait, and would only wake the window).
void SdlHost::sleep_ms(uint32_t ms) {
  Impl& s = *impl_;
  if (!s.taking_input) {
    SDL_Delay(ms);
    return;
  }
  if (s.display->wait(int(ms))) s.last_pump_ms = WallMs();
}

void SdlHost::between_slices(Machine& machine, bool take_input, double wall) {
  Impl& s = *impl_;
  s.taking_input = take_input;
  if (wall - s.last_pump_ms >= kPumpIntervalMs) {
    s.last_pump_ms = wall;
    SDL_PumpEvents();
  }
  if (!take_input) return;
  s.follow_alt_from_start(machine, wall);
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    s.handle(event, machine, picture());
  // A stop signal ends the program in order at its next wait.
  if (const int signal_number = StopSignal()) machine.request_close(signal_number);
}

void SdlHost::report_sound(double wall) { impl_->audio.report(wall); }

void SdlHost::queue_sound(const int16_t* samples, size_t count) {
  impl_->audio.give(samples, count, WallMs());
}

// A picture that could not be drawn is drawn whole at the next refresh.
void SdlHost::draw(const ShownPicture::Update& update, double) {
  if (!impl_->draw(picture(), update)) picture().redraw_all();
}

}  // namespace qx
