// SPDX-License-Identifier: MIT
#include "platform/sdl/sdl_keyboard.h"

#include <SDL_syswm.h>  // the X11 headers with it, kept to this file

#if defined(QX_HAVE_X11)
#include <X11/keysym.h>
#endif

namespace qx {

// Reads the key state from the X server itself, past SDL's events; builds without X11 and other
// video drivers answer false.
bool AltHeld([[maybe_unused]] SDL_Window* window) {
#if defined(QX_HAVE_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  Display* display = info.info.x11.display;
  char keys[32] = {};
  XQueryKeymap(display, keys);
  const KeySym alts[] = {XK_Alt_L, XK_Alt_R};
  for (const KeySym alt : alts) {
    const KeyCode code = XKeysymToKeycode(display, alt);
    // The map holds one bit per keycode: code 64 is bit 0 of byte 8. Code 0 means no key has that
    // keysym.
    if (code != 0 && ((keys[code / 8] >> (code % 8)) & 1) != 0) return true;
  }
#endif
  return false;
}

}  // namespace qx
