#include "screen/font_writer.h"

#include "platform/font8x8.h"
#include "shell/quavex.h"

namespace qx {
const uint8_t (&TextFont)[256][8] = kFont8x8;
void WriteText(Quavex&, int, int, const char*, uint8_t, uint8_t) {}
void WriteText(Quavex&, int, int, const uint8_t*, size_t, uint8_t, uint8_t) {}
bool InEmphasisSet(uint8_t) { return false; }
void ShowMessage(Quavex& q, const char* text, int from, int to) {
  q.m.events().message(text, from, to);
}
}  // namespace qx
