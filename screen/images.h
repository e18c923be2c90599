// SPDX-License-Identifier: MIT
// The pictures of the score view and the status panels, made from readable
// sources at build time (data/images.txt).
#pragma once

#include "platform/machine/graphics_types.h"

namespace qx {

extern const ImageView NoteHeadImage;         // 8 x 5
extern const ImageView SharpImage;            // 8 x 7
extern const ImageView FlagImage;             // 3 x 7
extern const ImageView QuarterRestImage;      // 8 x 27
extern const ImageView EighthRestImage;       // 11 x 17
extern const ImageView SixteenthRestImage;    // 13 x 25
extern const ImageView HandLeftImage;         // 23 x 11
extern const ImageView HandRightImage;        // 24 x 11
extern const ImageView VoiceMarkerImages[6];  // [1..5], 8 x 9
extern const ImageView TrebleClefImage;       // 20 x 49
extern const ImageView BassClefImage;         // 23 x 33
// The duration marker's note values, 9 x 15: sixteenth, eighth, quarter,
// half, whole; pixels of value 2 are drawn.
extern const ImageView DurationGlyphs[5];

}  // namespace qx
