// SPDX-License-Identifier: MIT
// The staves of the current Block, the pointing-hand cursor and the key
// markers on the keyboard drawing.
#include "screen/score_view.h"

#include <algorithm>
#include <cstdio>

#include "core/quavex.h"
#include "score/score_model.h"
#include "screen/display_layer.h"
#include "screen/images.h"
#include "screen/panels.h"
#include "screen/screen_state.h"
#include "screen/solid_fill.h"

namespace qx {

namespace {

constexpr uint8_t kBackground = 0;
constexpr uint8_t kNoteColour = 2;
constexpr uint8_t kStaffColour = 5;
// The staff lines fall on rows 82 to 114 and 142 to 174. Startup draws them with the same numbers
// written out, so both places must change together.
constexpr int kTopStaffLine = 82;
constexpr int kBottomStaffFirstLine = 142;
constexpr int kStaffLineSpacing = 8;
// Rows 40 to 205 lie between the status panel, which ends at row 38, and the overview map, which
// starts at row 206.
constexpr int kStaffTop = 40;
constexpr int kStaffBottom = 205;
constexpr int kPitchCursorMarker = 6;

// A pitch the drawing can place; a block file may hold any byte.
bool IsNote(int p) { return p >= kLowestStaffPosition && p <= kHighestStaffPosition; }

void ColouredLine(Quavex& q, int x1, int y1, int x2, int y2, uint8_t colour) {
  q.m.set_color(colour);
  q.m.line(x1, y1, x2, y2);
}

// Blanks the StaffArea between fill_left and right and redraws the ten staff
// lines from line_left.
void BlankStaves(Quavex& q, int fill_left, int line_left, int right) {
  FillBar(q, fill_left, kStaffTop, right, kStaffBottom, kBackground);
  q.m.set_color(kStaffColour);
  for (int i = 0; i < 5; ++i) {
    q.m.line(line_left, kTopStaffLine + kStaffLineSpacing * i, right,
             kTopStaffLine + kStaffLineSpacing * i);
    q.m.line(line_left, kBottomStaffFirstLine + kStaffLineSpacing * i, right,
             kBottomStaffFirstLine + kStaffLineSpacing * i);
  }
}

// Durations pair up from the longest: 1 and 2 are whole, 3 and 4 half, down to 9 and 10 for
// sixteenths. The odd one of each pair is dotted, so 5 is a dotted quarter.
void DrawRest(Quavex& q, int b, int d) {
  if (d <= 2) {
    FillBar(q, b + 17, 91, b + 23, 94, kNoteColour);  // hangs under the second line
  } else if (d <= 4) {
    FillBar(q, b + 17, 94, b + 23, 97, kNoteColour);  // sits on the middle line
  } else if (d <= 6) {
    q.m.put_image(b + 17, 84, QuarterRestImage, PutMode::Or);
  } else if (d <= 8) {
    q.m.put_image(b + 15, 91, EighthRestImage, PutMode::Or);
  } else {
    q.m.put_image(b + 13, 91, SixteenthRestImage, PutMode::Or);
  }
  if (d % 2 == 1) q.m.put_pixel(b + 27, 95, kNoteColour);
}

void DrawLedgerLines(Quavex& q, int b, int p) {
  struct Ledger {
    bool needed;
    int y;
  };
  // The conditions add up outward from a staff: p = 4 gets lines at 182 and 190, p = 2 also 198.
  // Only 28 and 29 use the single line between the staves.
  const Ledger ledgers[] = {{p < 9, 182},
                            {p < 6, 190},
                            {p < 3, 198},
                            {p == 28 || p == 29, 122},
                            {p > 48, 74},
                            {p > 51, 66},
                            {p == kHighestStaffPosition, 58}};
  for (const Ledger& ledger : ledgers)
    if (ledger.needed) ColouredLine(q, b + 14, ledger.y, b + 27, ledger.y, kStaffColour);
}

void DrawHead(Quavex& q, int b, int d, int p) {
  const int y = StaffY(p);
  // These lines replace the pixels they cross while the head is ORed in, so they come first or
  // they would cut through it.
  DrawLedgerLines(q, b, p);
  // The sharp is 8 pixels wide, so y % 8 = 4 moves it one full width left, to b + 1 instead of b +
  // 9. Sharps of heads four rows apart then do not overlap.
  if (IsSharp(p)) DrawSharp(q, b + 9 - 2 * (y % 8), y - 1);
  q.m.put_image(b + 17, y, NoteHeadImage, PutMode::Or);
  if (d > 4) FillBar(q, b + 18, y + 1, b + 23, y + 3, kNoteColour);
  if (d % 2 == 1) q.m.put_pixel(b + 27, y + 1, kNoteColour);
}

// Every head gets a stem; only the top note of each close run gets the flags.
void DrawStemsAndFlags(Quavex& q, int b, int d, const int (&pitches)[kVoices]) {
  int sorted[kVoices];
  std::copy(pitches, pitches + kVoices, sorted);
  // Silent voices are 0 and sort to the front, so the entry after a note is the next higher note
  // or an equal one.
  std::sort(sorted, sorted + kVoices);
  for (int j = 0; j < kVoices; ++j) {
    if (sorted[j] == 0) continue;
    const int y = StaffY(sorted[j]);
    if (d > 2) ColouredLine(q, b + 24, y, b + 24, y - 15, kNoteColour);
    // A head with another at most 14 rows above it leaves the flags to that one: with y at 100 and
    // 90 only 90 is flagged, with 100 and 80 both are.
    const bool top_of_run = j == kVoices - 1 || y - StaffY(sorted[j + 1]) > 14;
    if (!top_of_run) continue;
    if (d > 6) q.m.put_image(b + 25, y - 14, FlagImage, PutMode::Or);
    if (d > 8) q.m.put_image(b + 25, y - 10, FlagImage, PutMode::Or);
  }
}

// The cursor's x is the image's right edge when the hand faces right and its left edge when it
// faces left.
int SpriteOffset(Facing facing) { return facing == Facing::Right ? 23 : 0; }

const ImageView& SpriteImage(Facing facing) {
  return facing == Facing::Right ? HandRightImage : HandLeftImage;
}

// The hand faces the way the cursor last moved horizontally.
void TurnTowards(CursorSprite& sprite, int16_t x) {
  if (x > sprite.x) {
    sprite.facing = Facing::Right;
  } else if (x < sprite.x) {
    sprite.facing = Facing::Left;
  }
}

void SaveUnderAndDraw(Quavex& q) {
  CursorSprite& s = q.screen.Cursor;
  const int left = s.x - SpriteOffset(s.facing);
  // The save must precede the OR put, which cannot be undone from the screen alone.
  q.m.get_image(left, s.y, left + 23, s.y + 11, s.save_under);
  q.m.put_image(left, s.y, SpriteImage(s.facing), PutMode::Or);
}

// Restores the old place, then saves under and draws at the new one, all on
// the active page.
void ReplaceSprite(Quavex& q, int16_t x, int16_t y) {
  CursorSprite& s = q.screen.Cursor;
  // The restore needs the old position and facing, so it comes before TurnTowards, which in turn
  // compares x with the old s.x.
  q.m.put_image(s.x - SpriteOffset(s.facing), s.y, s.save_under, PutMode::Copy);
  TurnTowards(s, x);
  s.x = x;
  s.y = y;
  SaveUnderAndDraw(q);
}

}  // namespace

void DrawSharp(Quavex& q, int x, int y) { q.m.put_image(x, y, SharpImage, PutMode::Or); }

void DrawAccord(Quavex& q, int k) {
  const int b = 25 * k;
  const int d = q.score.duration(k);
  if (d == 0) return;
  int pitches[kVoices];
  bool any_note = false;
  for (int v = 1; v <= kVoices; ++v) {
    const int p = q.score.pitch(v, k);
    // Unplaceable bytes count as silence, so a column with a duration but no usable pitch is drawn
    // as a rest.
    pitches[v - 1] = IsNote(p) ? p : 0;
    any_note = any_note || pitches[v - 1] != 0;
  }
  if (!any_note) {
    DrawRest(q, b, d);
    return;
  }
  for (int p : pitches)
    if (p != 0) DrawHead(q, b, d, p);
  DrawStemsAndFlags(q, b, d, pitches);
}

// Dots, ledger lines and flags reach 25 * k + 27, past the 25-pixel column step, so the blanking
// does too.
void ClearAccord(Quavex& q, int k) { BlankStaves(q, 25 * k, 25 * k, 25 * k + 28); }

void ClearStaves(Quavex& q) { BlankStaves(q, 22, 20, kScreenWidth - 1); }

void RedrawAllAccords(Quavex& q) {
  // The cursor is shown again only after the redraw, so that save_under holds the new staves;
  // otherwise the next move would paste old notes back.
  HideCursor(q);
  ClearStaves(q);
  for (int k = 1; k <= kColumns; ++k) DrawAccord(q, k);
  ShowCursor(q);
}

void RedrawBlock(Quavex& q) {
  // MoveCursor leaves page 1 active, and everything below draws there.
  MoveCursor(q, int16_t(AccordX(q.score.CurrentColumn)), StaffPositionTable[q.score.PitchCursor]);
  char number[4];
  std::snprintf(number, sizeof number, "%02d", q.score.CurrentBlock);
  FillBar(q, 550, 11, 569, 21, 1);
  q.m.set_color(14);
  q.m.out_text_xy(551, 12, number);
  RedrawAllAccords(q);
  DrawOverviewMap(q);
}

// The old and the new place are brought from the shown page to the work
// page, changed there and copied back in one piece, so no half-drawn sprite
// is ever seen.
void MoveCursor(Quavex& q, int16_t x, int16_t y) {
  const CursorSprite& s = q.screen.Cursor;
  const int16_t ox = s.x, oy = s.y;
  int left, right;
  // The hand may extend 23 pixels to either side of x, so both ends get a margin of 24. Moving
  // from 46 to 71 copies from 22 to 95.
  if (x > ox) {
    left = ox - 24;
    right = x + 24;
  } else {
    left = x - 24;
    right = ox + 24;
  }
  const int top = y > oy ? oy - 1 : y - 1;
  const int bottom = y > oy ? y + 11 : oy + 11;
  CopySpan(q, true, int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
  q.m.set_active_page(0);
  ReplaceSprite(q, x, y);
  CopySpan(q, false, int16_t(left), int16_t(top), int16_t(right), int16_t(bottom));
  q.m.set_active_page(1);
  WaitRetrace(q);
}

void HideCursor(Quavex& q) {
  const CursorSprite& s = q.screen.Cursor;
  q.m.put_image(s.x - SpriteOffset(s.facing), s.y, s.save_under, PutMode::Copy);
}

void ShowCursor(Quavex& q) { SaveUnderAndDraw(q); }

// ReplaceSprite puts save_under back first, so it must already hold an image; Startup fills it
// before its call.
void PlaceCursor(Quavex& q, int16_t x, int16_t y) { ReplaceSprite(q, x, y); }

int KeyX(int staff_position) {
  if (!IsNote(staff_position)) return 0;
  int naturals_below = 0;
  for (int p = 1; p < staff_position; ++p)
    if (!IsSharp(p)) ++naturals_below;
  // A black key sits half a 14-pixel key right of the natural below it: with three naturals below,
  // x is 32 + 28 + 7 = 67.
  if (IsSharp(staff_position)) return 32 + 14 * (naturals_below - 1) + 7;
  return 32 + 14 * naturals_below;
}

void DrawKeyMarker(Quavex& q, int staff_position, int marker) {
  if (!IsNote(staff_position)) return;
  const int x = KeyX(staff_position);
  const bool black_key = IsSharp(staff_position);
  if (marker == kPitchCursorMarker) {
    q.m.put_image(x + 4, black_key ? 275 : 315, HandLeftImage, PutMode::Xor);
  } else {
    // Each Voice has its own height on the key, 8 rows apart: marker 3 on a white key goes to y =
    // 305.
    q.m.put_image(x, (black_key ? 239 : 281) + 8 * marker, VoiceMarkerImages[marker], PutMode::Xor);
  }
}

// XOR drawing: drawing the old marker again removes it.
void UpdateKeyMarkers(Quavex& q, int k, int p) {
  // ShownKeyMarks must match what is on the screen, or the XOR would leave a stray marker instead
  // of removing one. Positions that are no note are recorded but draw nothing, both when shown and
  // when removed.
  auto show = [&q](int marker, int wanted) {
    if (wanted == q.screen.ShownKeyMarks[marker]) return;
    DrawKeyMarker(q, q.screen.ShownKeyMarks[marker], marker);
    q.screen.ShownKeyMarks[marker] = uint8_t(wanted);
    DrawKeyMarker(q, wanted, marker);
  };
  for (int v = 1; v <= kVoices; ++v) show(v, q.score.pitch(v, k));
  show(kPitchCursorMarker, p);
}

}  // namespace qx
