#include "screen/display_layer.h"

#include "shell/quavex.h"

namespace qx {
void WaitRetrace(Quavex& q) { q.m.wait_retrace(); }
void SetSplitLine(Quavex& q, uint16_t line) {
  WaitRetrace(q);
  q.m.set_line_compare(line);
}
void CopyPage(Quavex&, bool) {}
void CopySpan(Quavex&, bool, int16_t, int16_t, int16_t, int16_t) {}
}  // namespace qx
