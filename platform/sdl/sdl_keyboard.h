// SPDX-License-Identifier: MIT
// The keyboard as the display knows it, beyond SDL's key events.
#pragma once

#include <SDL.h>

namespace qx {

// Whether an Alt key is held down now. A key held before the window has the
// focus comes as no event (SDL learns of held keys when it gets the focus,
// and a program started with Alt held reads it long before), so at the start
// the keyboard is asked directly. False where the display cannot tell.
bool AltHeld(SDL_Window* window);

}  // namespace qx
