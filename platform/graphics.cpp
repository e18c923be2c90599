// The graphics library over the two EGA pages.
#include "platform/machine.h"

namespace qx {
void Machine::init_graph() { graphics_ = true; }
void Machine::close_graph() { graphics_ = false; }
// Only bit 0 counts, so the index stays within the two pages: page 3 selects page 1.
void Machine::set_active_page(int page) { active_page_ = page & 1; }
void Machine::set_visual_page(int page) { visual_page_ = page & 1; }
void Machine::set_fill_style(int pattern, uint8_t colour) {
  fill_pattern_ = pattern;
  fill_colour_ = colour;
}
void Machine::bar(int, int, int, int) {}
void Machine::rectangle(int, int, int, int) {}
void Machine::line(int, int, int, int) {}
// A pixel outside 640 x 350 is dropped; inside, (3, 2) lands at 2 * 640 + 3 = 1283, keeping the
// low four colour bits.
void Machine::put_pixel(int x, int y, uint8_t colour) {
  if (x >= 0 && x < 640 && y >= 0 && y < 350) pages_[active_page_][y * 640 + x] = colour & 15;
}
// Reads the active page, where put_pixel draws, even while the other is visible; outside the
// picture it returns 0.
uint8_t Machine::get_pixel(int x, int y) const {
  if (x >= 0 && x < 640 && y >= 0 && y < 350) return pages_[active_page_][y * 640 + x];
  return 0;
}
void Machine::fill_poly(int, const Point*) {}
void Machine::flood_fill(int, int, uint8_t) {}
void Machine::out_text_xy(int, int, const char*) {}
void Machine::get_image(int, int, int, int, SavedImage&) const {}
void Machine::put_image(int, int, const SavedImage&, PutMode) {}
void Machine::put_image(int, int, const ImageView&, PutMode) {}
// Register 17 wraps to 1, and a value of 0x7F is stored as 0x3F.
void Machine::set_palette_register(int reg, uint8_t value) { palette_[reg & 15] = value & 63; }
void Machine::set_line_compare(uint16_t line) { split_line_ = line; }
void Machine::latch_copy(int, int, int32_t, int32_t) {}
// The caller's buffer must hold 640 * 350 = 224000 bytes, one colour index per pixel.
void Machine::compose_frame(uint8_t* out) const {
  for (int i = 0; i < 640 * 350; ++i) out[i] = pages_[visual_page_][i];
}
}  // namespace qx
