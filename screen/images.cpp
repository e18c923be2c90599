/*
 * Builds the score view's image descriptors from a width, a height and a pixel pointer, all
 * sharing one read-only buffer of zeros.
 */
#include "screen/images.h"

namespace qx {
namespace {
// Sized by the greatest width, 24, and the greatest height, 49, used below.
const uint8_t kBlank[24 * 49] = {};
}
const ImageView NoteHeadImage{8, 5, kBlank};
const ImageView SharpImage{8, 7, kBlank};
const ImageView FlagImage{3, 7, kBlank};
const ImageView QuarterRestImage{8, 27, kBlank};
const ImageView EighthRestImage{11, 17, kBlank};
const ImageView SixteenthRestImage{13, 25, kBlank};
const ImageView HandLeftImage{23, 11, kBlank};
const ImageView HandRightImage{24, 11, kBlank};
const ImageView VoiceMarkerImages[6] = {{8, 9, kBlank}, {8, 9, kBlank}, {8, 9, kBlank},
                                        {8, 9, kBlank}, {8, 9, kBlank}, {8, 9, kBlank}};
const ImageView TrebleClefImage{20, 49, kBlank};
const ImageView BassClefImage{23, 33, kBlank};
}  // namespace qx
