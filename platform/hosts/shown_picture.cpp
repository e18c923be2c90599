// SPDX-License-Identifier: MIT
#include "platform/hosts/shown_picture.h"

#include <cstring>

namespace qx {

// Keeps the picture given last and works out, at each update, which rows of the screen to draw. A
// picture given whole is copied and compared with the one shown; one given by rows is only pointed
// to, its changed rows gathered until the update. An update also takes that picture as shown, so a
// caller that drops its result loses those changes.
void ShownPicture::give(const uint8_t* indices, const uint8_t* palette16) {
  if (source_) whole_ = true, source_ = nullptr;  // the rows given before are not kept
  std::memcpy(indices_, indices, sizeof indices_);
  std::memcpy(palette_, palette16, sizeof palette_);
  given_ = true;
}

void ShownPicture::give_rows(const uint8_t* indices, const uint8_t* palette16,
                             const bool* rows_changed) {
  if (source_ != indices) whole_ = true, source_ = indices;  // another picture
  // Flags add up, as several pictures may come between two updates: a row changed by the first
  // must still be drawn when the second leaves it alone.
  for (int row = 0; row < kScreenHeight; ++row) pending_[row] = pending_[row] || rows_changed[row];
  std::memcpy(palette_, palette16, sizeof palette_);
  given_ = true;
}

// A change of registers that no pixel uses changes nothing that is seen.
bool ShownPicture::palette_change_shows() const {
  if (std::memcmp(palette_, shown_palette_, sizeof palette_) == 0) return false;
  uint16_t registers = 0;
  for (int i = 0; i < 16; ++i)
    if (palette_[i] != shown_palette_[i]) registers = uint16_t(registers | 1u << i);
  const uint8_t* picture = indices();
  // One bit per register: with registers 1 and 3 changed the mask is 10, and the first pixel of
  // either value ends the search.
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i)
    if (registers >> (picture[i] & 15) & 1) return true;
  return false;
}

void ShownPicture::update(Update& out) {
  const bool palette_shows = palette_change_shows();
  out.whole = whole_ || !shown_any_;
  out.looks_new = palette_shows;
  out.first = kScreenHeight;
  out.end = 0;
  for (int row = 0; row < kScreenHeight; ++row) {
    const size_t at = size_t(row) * kScreenWidth;
    bool changed = pending_[row];
    pending_[row] = false;
    if (!source_) {
      changed = std::memcmp(indices_ + at, shown_ + at, kScreenWidth) != 0;
      if (changed) std::memcpy(shown_ + at, indices_ + at, kScreenWidth);
    }
    out.looks_new = out.looks_new || changed;
    out.rows[row] = out.whole || palette_shows || changed;
    if (!out.rows[row]) continue;
    if (out.first > row) out.first = row;
    out.end = row + 1;
  }
  std::memcpy(shown_palette_, palette_, sizeof palette_);
  shown_any_ = true;
  given_ = whole_ = false;
}

}  // namespace qx
