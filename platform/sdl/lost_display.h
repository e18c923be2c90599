// SPDX-License-Identifier: MIT
// A lost connection to the X display (the server ended, the network went):
// Xlib's own handler prints its internals and exits; the window says it
// plainly in one line and exits with 1.
#pragma once

namespace qx {

// Installs the handler in the Xlib that the window's library has loaded;
// nothing when it uses none (another kind of display). `display_name` is
// the display as the user named it, for the message (may be null).
void CatchLostX11Display(const char* display_name);

// What must still be done when the display is lost, before the exit (the
// program's work written where it can be found again): called once, on the
// program's own thread, after the message. Null for nothing.
void SetLostDisplayLastWords(void (*last_words)(void* context), void* context);

}  // namespace qx
