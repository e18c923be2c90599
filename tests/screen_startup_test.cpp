// SPDX-License-Identifier: MIT
// The start-up sequence on the real machine, the working screen it leaves,
// and the display layer's page copies and split line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "screen/display_layer.h"
#include "screen/font_writer.h"
#include "screen/images.h"
#include "screen/messages.h"
#include "screen/startup.h"
#include "screen/title_picture.h"
#include "shell/main_loop.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

constexpr int kPixelsPerPage = Machine::kPagePixels;
constexpr double kFrameMs = 1000.0 / 70.0;

// ---- display layer --------------------------------------------------------

// Page 0 gets a distinct value in every byte (8 pixels), page 1 stays 0.
void MarkBytes(test::ProgramRig& h, int page) {
  uint8_t* p = h.m().page_data(page);
  for (int i = 0; i < kPixelsPerPage; ++i) p[i] = uint8_t((i / 8) % 15 + 1);
}

// Which bytes of the destination page now hold the source's values.
std::vector<bool> CopiedBytes(test::ProgramRig& h, int to_page) {
  const uint8_t* p = h.m().page_data(to_page);
  std::vector<bool> copied(Machine::kPageBytes);
  for (size_t b = 0; b < copied.size(); ++b) copied[b] = p[b * 8] != 0;
  return copied;
}

TEST(DisplayLayer, CopySpanCopiesTheLinearSpanBetweenTheCorners) {
  struct Case {
    bool from_page1;
    int16_t x1, y1, x2, y2;
    int first, count;  // bytes expected
  } cases[] = {
      {false, 20, 100, 50, 101, 100 * 80 + 2, 80 + 5},  // two lines: full width between
      {true, 0, 0, 639, 349, 0, 80 * 350},              // the whole visible page
      {false, 8, 7, 15, 7, 7 * 80 + 1, 1},              // one byte
      {true, -3, 5, 10, 5, 5 * 80, 2},                  // -3 / 8 truncates to column 0
      {false, 600, 3, 7, 4, 3 * 80 + 75, 6},            // right edge into the next line
  };
  for (const Case& c : cases) {
    test::ProgramRig h(test::RigStart::OnScreen);
    const int from = c.from_page1 ? 1 : 0;
    MarkBytes(h, from);
    h.m().set_line_compare(100);
    CopySpan(h.q(), c.from_page1, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(h.m().line_compare(), 349);
    const std::vector<bool> copied = CopiedBytes(h, 1 - from);
    for (int b = 0; b < Machine::kPageBytes; ++b)
      ASSERT_EQ(copied[size_t(b)], b >= c.first && b < c.first + c.count)
          << "span (" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ") byte " << b;
    // Copied bytes hold the source's pixels, all eight of them.
    const uint8_t* src = h.m().page_data(from);
    const uint8_t* dst = h.m().page_data(1 - from);
    EXPECT_EQ(std::memcmp(src + c.first * 8, dst + c.first * 8, size_t(c.count) * 8), 0);
  }
}

TEST(DisplayLayer, CopyPageCopiesAllOfThePageIncludingBelowThePicture) {
  for (bool from_page1 : {false, true}) {
    test::ProgramRig h(test::RigStart::OnScreen);
    const int from = from_page1 ? 1 : 0;
    MarkBytes(h, from);
    CopyPage(h.q(), from_page1);
    EXPECT_EQ(std::memcmp(h.m().page_data(0), h.m().page_data(1), kPixelsPerPage), 0);
  }
}

TEST(DisplayLayer, SplitLineAndSpanCopiesStartAtTheNextRetrace) {
  test::ProgramRig h(test::RigStart::OnScreen);
  h.m().pause_ms(5);  // into the first frame
  for (int step = 0; step < 3; ++step) {
    const uint64_t frame = h.m().frame_index();
    if (step < 2)
      SetSplitLine(h.q(), uint16_t(200 + step));
    else
      CopySpan(h.q(), true, 0, 0, 7, 0);
    EXPECT_EQ(h.m().now_ticks(), h.m().frame_ticks(frame + 1)) << step;
  }
  EXPECT_EQ(h.m().line_compare(), 349);
  SetSplitLine(h.q(), 256);
  EXPECT_EQ(h.m().line_compare(), 256);
}

// ---- start-up ---------------------------------------------------------------

// A fresh directory that holds a qvx.hlp with the given bytes (or none).
struct HelpDir : test::TempDir {
  explicit HelpDir(const std::vector<uint8_t>* header, bool read_only = false) {
    if (!header) return;
    write("qvx.hlp", *header);
    if (read_only) chmod((*this / "qvx.hlp").c_str(), 0444);
  }
};

std::vector<uint8_t> FirstBytes(const std::string& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes(n);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(n));
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

// The EGA values the built-in palette gives, index 0 first.
constexpr uint8_t kDefaultEga[16] = {0x00, 0x01, 0x3A, 0x0E, 0x0E, 0x07, 0x3B, 0x17,
                                     0x04, 0x16, 0x2A, 0x07, 0x26, 0x3F, 0x37, 0x3F};

TEST(EgaColour, BuiltInPaletteAndOddLevels) {
  test::ProgramRig h;
  Quavex& q = h.q();
  std::memcpy(q.screen.WorkingPalette, DefaultPalette, sizeof q.screen.WorkingPalette);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(EgaColour(q, i), kDefaultEga[i]) << i;
  struct Case {
    uint8_t c0, c1, c2, ega;
  } cases[] = {{1, 3, 1, 0x3A}, {3, 3, 3, 0x3F}, {0, 0, 0, 0},    {1, 0, 0, 0x08},
               {0, 0, 2, 0x04}, {4, 0, 0, 0x01}, {5, 0, 0, 0x09}, {255, 6, 0, 0x0B}};
  for (const Case& c : cases) {
    q.screen.WorkingPalette[7][0] = c.c0;
    q.screen.WorkingPalette[7][1] = c.c1;
    q.screen.WorkingPalette[7][2] = c.c2;
    EXPECT_EQ(EgaColour(q, 7), c.ega) << int(c.c0) << "," << int(c.c1) << "," << int(c.c2);
    SetPaletteRegister(q, 12, 7);
    EXPECT_EQ(h.m().palette_register(12), c.ega);
  }
}

TEST(KeyPattern, SeparatorsAndBlackKeysWhereAnOctaveHasThem) {
  const int separators[] = {0, 14, 28, 42, 56, 70, 84};
  int kinds[4] = {};
  for (int i = 0; i < 98; ++i) ++kinds[KeyPattern[i]];
  for (int s : separators) EXPECT_EQ(KeyPattern[s], 0) << s;
  EXPECT_EQ(kinds[0], 7);
  EXPECT_EQ(kinds[2], 10);  // two edges for each of five black keys
  EXPECT_EQ(kinds[3], 30);
  EXPECT_EQ(KeyPattern[(547 + 41) % 98], 0);
  EXPECT_EQ(KeyPattern[(2 + 41) % 98], 1);
}

// Every pixel of the FontWriter cell at (x, y) of a 640-wide picture shows c
// in fg on bg.
::testing::AssertionResult CellShows(const uint8_t* picture, int x, int y, uint8_t c, uint8_t fg,
                                     uint8_t bg) {
  for (int r = 0; r < 8; ++r)
    for (int b = 0; b < 8; ++b) {
      const uint8_t want = (TextFont[c][r] & (0x80 >> b)) ? fg : bg;
      const uint8_t got = picture[(y + r) * 640 + x + b];
      if (got != want)
        return ::testing::AssertionFailure()
               << "'" << char(c) << "' at (" << x + b << ", " << y + r << "): " << int(got);
    }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult CellShows(const test::ProgramRig& h, int x, int y, uint8_t c, uint8_t fg,
                                     uint8_t bg) {
  return CellShows(h.m().page_data(1), x, y, c, fg, bg);
}

::testing::AssertionResult TextShows(const uint8_t* picture, int column, int y, const char* text,
                                     uint8_t fg, uint8_t bg) {
  for (size_t n = 0; text[n]; ++n) {
    auto cell = CellShows(picture, 8 * (column - 1 + int(n)), y, uint8_t(text[n]), fg, bg);
    if (!cell) return cell << " in \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult TextShows(const test::ProgramRig& h, int column, int y, const char* text,
                                     uint8_t fg, uint8_t bg) {
  return TextShows(h.m().page_data(1), column, y, text, fg, bg);
}

// What a run of the start-up sequence left behind, and what it showed.
struct StartupRun {
  test::ProgramRig h;
  bool title_box_seen = false;
  bool prompt_seen = false;
  std::vector<uint8_t> title_box_frame;  // the first frame that showed the TitleBox
  std::vector<uint8_t> prompt_frame;     // the first frame that showed the prompt
  int split_frames = 0;                  // frames shown with a split during the slide-in
  int misplaced_frames = 0;  // of those, frames whose lower part is not page 0 from its top
  // Every frame shown: the split line then, whether the lines from the top
  // down to it are black, whether anything but colour 0 shows, the palette.
  struct Seen {
    int split;
    bool black_above;
    bool coloured;
    std::vector<uint8_t> palette;
  };
  std::vector<Seen> seen;

  static void Watch(void* context, const uint8_t* frame, const uint8_t* palette, uint64_t) {
    auto* run = static_cast<StartupRun*>(context);
    {
      const int line = run->h.m().line_compare();
      const size_t above = size_t(line + 1 < 350 ? line + 1 : 350) * 640;
      const auto black = [palette](uint8_t index) { return palette[index & 15] == 0; };
      run->seen.push_back({line, std::all_of(frame, frame + above, black),
                           std::any_of(frame, frame + 640 * 350, [](uint8_t i) { return i != 0; }),
                           std::vector<uint8_t>(palette, palette + 16)});
    }
    if (frame[121 * 640 + 226] == 14 && frame[188 * 640 + 414] == 14) {
      if (!run->title_box_seen) run->title_box_frame.assign(frame, frame + 640 * 350);
      run->title_box_seen = true;
    }
    const Machine& m = run->h.m();
    const int split = m.line_compare();
    // During the slide-in the bottom rows show the working screen's top, not the prompt.
    if (split >= 349)
      for (int y = 340; y < 348; ++y)
        for (int x = 440; x < 440 + 8 * 17; ++x)
          if (frame[y * 640 + x] == 14) {
            if (!run->prompt_seen) run->prompt_frame.assign(frame, frame + 640 * 350);
            run->prompt_seen = true;
          }
    if (split < 349) {
      ++run->split_frames;
      const size_t below = size_t(349 - split) * 640;
      if (std::memcmp(frame + (split + 1) * 640, m.page_data(0), below) != 0)
        ++run->misplaced_frames;
    }
  }

  explicit StartupRun(const std::string& data_dir = QX_DATA_DIR, bool hold_alt = false)
      : h(test::RigStart::Fresh, {.data_dir = data_dir}) {
    h.host.on_frame(&Watch, this);
    if (hold_alt) h.host.hold_key(56);
  }
  void run() { Startup(h.q()); }
  uint8_t at(int x, int y) const { return h.pixel(1, x, y); }
};

TEST(Startup, LeavesBothPagesEqualAndTheSteadyPageRoles) {
  StartupRun s;
  s.run();
  Machine& m = s.h.m();
  Quavex& q = s.h.q();
  EXPECT_TRUE(m.in_graphics());
  EXPECT_EQ(std::memcmp(m.page_data(0), m.page_data(1), kPixelsPerPage), 0);
  EXPECT_EQ(m.line_compare(), 349);
  EXPECT_EQ(m.visual_page(), 1);
  EXPECT_EQ(m.active_page(), 1);
  EXPECT_EQ(q.screen.TextPage, 1);
  EXPECT_TRUE(q.screen.VgaDetected);
  EXPECT_TRUE(q.keyboard_hook_installed);
  EXPECT_EQ(q.screen.Cursor.x, 46);
  EXPECT_EQ(q.screen.Cursor.y, 136);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(q.screen.ShownKeyMarks[i], 0);
  EXPECT_EQ(q.sound.WorkIncrementTable[q.sound.Transposition], 0);
  EXPECT_TRUE(s.title_box_seen);
  EXPECT_TRUE(s.prompt_seen);
  // The palette is the help file's header.
  const std::vector<uint8_t> header = FirstBytes(std::string(QX_DATA_DIR) + "/qvx.hlp", 48);
  ASSERT_EQ(header.size(), 48u);
  EXPECT_EQ(std::memcmp(q.screen.WorkingPalette, header.data(), 48), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.palette_register(i), EgaColour(q, i)) << i;
}

TEST(Startup, WorkingScreenLayout) {
  StartupRun s;
  s.run();
  const Quavex& q = s.h.q();
  const int tempo_end = 223 + q.sound.Tempo / 64;
  struct Probe {
    int x, y;
    uint8_t colour;
    const char* what;
  } probes[] = {
      {300, 82, 5, "treble line"},
      {639, 114, 5, "treble line at the edge"},
      {300, 142, 5, "bass line"},
      {300, 174, 5, "bass line"},
      {300, 83, 0, "between lines"},
      {320, 125, 0, "title box wiped"},
      {5, 15, 8, "status panel"},
      {600, 36, 8, "status panel"},
      {639, 7, 1, "message line over the panel"},
      {639, 9, 8, "status panel"},
      {0, 0, 0, "row 0 untouched"},
      {20, 20, 15, "voice box 1"},
      {115, 35, 15, "voice box 5"},
      {27, 27, 8, "voice box inside"},
      {140, 10, 15, "file name outline"},
      {211, 35, 15, "file name outline"},
      {141, 11, 1, "file name fill"},
      {145, 30, 1, "file name fill"},
      {220, 20, 15, "tempo box outline"},
      {308, 35, 15, "tempo box outline"},
      {300, 33, 1, "tempo box fill"},
      {223, 23, 9, "tempo bar start"},
      {223, 22, 1, "above the tempo bar"},
      {tempo_end, 32, 9, "tempo bar end"},
      {tempo_end + 1, 28, 1, "after the tempo bar"},
      {317, 10, 15, "pitch outline"},
      {407, 35, 15, "pitch outline"},
      {320, 30, 1, "pitch fill"},
      {415, 10, 15, "edit mode outline"},
      {493, 35, 15, "edit mode outline"},
      {420, 33, 1, "edit mode fill"},
      {500, 10, 15, "block outline"},
      {570, 22, 15, "block outline"},
      {617, 229, 15, "duration scale"},
      {633, 343, 15, "duration scale"},
      {625, 235, 0, "inside the scale"},
      {0, 300, 8, "keyboard panel"},
      {555, 300, 8, "keyboard panel"},
      {560, 339, 8, "keyboard panel corner"},
      {547, 250, 0, "separator 547"},
      {547, 329, 0, "separator 547"},
      {2, 250, 15, "white key at 2"},
      {2, 330, 0, "under the white key"},
      {2, 331, 8, "below the keys"},
      {57, 300, 0, "separator before an octave"},
      {68, 260, 0, "black key"},
      {68, 287, 0, "black key's bottom"},
      {68, 288, 15, "white under a black key"},
      {67, 286, 0, "black key edge"},
      {67, 287, 15, "below the edge"},
      {1, 246, 0, "frame corner"},
      {300, 246, 0, "frame top"},
      {1, 300, 0, "frame left"},
      {0, 206, 9, "overview outline"},
      {300, 240, 9, "overview over the keyboard"},
      {10, 215, 8, "block 1 cell"},
      {10, 230, 8, "block 22 cell"},
      {5, 209, 14, "frame of block 1"},
      {30, 222, 14, "frame of block 1"},
      {5, 230, 1, "no frame at block 22"},
      {55, 209, 1, "no frame at block 3"},
  };
  for (const Probe& p : probes) EXPECT_EQ(s.at(p.x, p.y), p.colour) << p.what;

  EXPECT_TRUE(TextShows(s.h, 3, 10, "Current voice: ", 6, 8));
  EXPECT_TRUE(TextShows(s.h, 32, 10, "Tempo", 6, 8));
  EXPECT_TRUE(TextShows(s.h, 41, 19, " Pitch ", 6, 1));
  EXPECT_TRUE(TextShows(s.h, 49, 19, "16", 14, 1));
  EXPECT_TRUE(TextShows(s.h, 54, 12, "Editing", 6, 1));
  EXPECT_TRUE(TextShows(s.h, 54, 22, "accord ", 14, 1));
  EXPECT_TRUE(TextShows(s.h, 64, 12, "block ", 6, 1));
  EXPECT_TRUE(TextShows(s.h, 70, 12, "01", 14, 1));
  EXPECT_TRUE(TextShows(s.h, 63, 28, " F9", 6, 8));
  EXPECT_TRUE(TextShows(s.h, 66, 28, " - HELP  ", 6, 8));
  EXPECT_TRUE(TextShows(s.h, 69, 212, "Duration:", 14, 0));

  // The message line: key names in 13, the words between in 10, all on 1.
  const char* line = msg::kHelpLine;
  const int length = int(std::strlen(line));
  for (int i = 0; i < length; ++i) {
    const uint8_t c = uint8_t(line[i]);
    EXPECT_TRUE(CellShows(s.h, 8 * i, 1, c, InEmphasisSet(c) ? 13 : 10, 1)) << i;
  }
  for (int x = 8 * length; x < 640; ++x) EXPECT_EQ(s.at(x, 5), 1) << x;
  EXPECT_TRUE(CellShows(s.h, 0, 1, 'T', 13, 1));
  EXPECT_TRUE(CellShows(s.h, 8, 1, 'e', 10, 1));
}

TEST(Startup, TitleBoxLinesAndThePromptWhereTheyAreSeen) {
  StartupRun s;
  s.run();
  ASSERT_TRUE(s.title_box_seen);
  const uint8_t* box = s.title_box_frame.data();
  EXPECT_TRUE(TextShows(box, 34, 131, "Quavex", 12, 1));
  EXPECT_TRUE(TextShows(box, 36, 144, "Version 1.0", 12, 1));
  for (int y : {157, 170}) {  // the maker's lines: some text in colour 12 on the box
    int lit = 0;
    for (int x = 232; x < 410; ++x)
      for (int r = 0; r < 8; ++r) lit += box[(y + r) * 640 + x] == 12;
    EXPECT_GT(lit, 20) << y;
  }
  EXPECT_EQ(box[125 * 640 + 230], 1);  // inside the box
  EXPECT_EQ(box[120 * 640 + 300], 0);  // just above it
  ASSERT_TRUE(s.prompt_seen);
  EXPECT_TRUE(TextShows(s.prompt_frame.data(), 56, 340, msg::kPressAnyKey, 14, 0));
}

TEST(Startup, ClefsOnTheirStavesAndTheHandAtTheFirstAccord) {
  StartupRun s;
  s.run();
  struct Placed {
    const ImageView& image;
    int x, y;
    std::vector<int> line_rows;  // image rows that lie on the staff lines
  } placed[] = {
      {TrebleClefImage, 0, 77, {5, 13, 21, 29, 37}},
      {BassClefImage, 0, 142, {0, 8, 16, 24, 32}},
  };
  for (const Placed& p : placed) {
    for (int row = 0; row < p.image.height; ++row)
      for (int col = 0; col < p.image.width; ++col) {
        if (p.image.pixels[row * p.image.width + col] == 0) continue;
        ASSERT_EQ(s.at(p.x + col, p.y + row), 5) << "clef pixel " << col << "," << row;
      }
    for (int row : p.line_rows) {
      const int y = p.y + row;
      EXPECT_TRUE((y >= 82 && y <= 114 && (y - 82) % 8 == 0) ||
                  (y >= 142 && y <= 174 && (y - 142) % 8 == 0))
          << "row " << row << " is not on a staff line";
      for (int col = 0; col < p.image.width; ++col)
        EXPECT_EQ(p.image.pixels[row * p.image.width + col], 5) << "row " << row << " col " << col;
    }
  }
  // The hand points right at Accord 1, StaffPosition 27, drawn over what was there.
  for (int row = 0; row < HandRightImage.height; ++row)
    for (int col = 0; col < HandRightImage.width; ++col) {
      const uint8_t colour = HandRightImage.pixels[row * HandRightImage.width + col];
      const uint8_t shown = s.at(23 + col, 136 + row);
      ASSERT_EQ(shown & colour, colour) << "hand pixel " << col << "," << row;
    }
}

TEST(Startup, AltHeldSkipsTitleAndCurtainButKeepsTheRestOfTheSequence) {
  StartupRun plain;
  plain.run();
  StartupRun alt(QX_DATA_DIR, true);
  alt.run();
  EXPECT_FALSE(alt.title_box_seen);
  EXPECT_FALSE(alt.prompt_seen);
  // The same working screen on both pages.
  EXPECT_EQ(std::memcmp(plain.h.m().page_data(1), alt.h.m().page_data(1), 640 * 350), 0);
  EXPECT_EQ(std::memcmp(alt.h.m().page_data(0), alt.h.m().page_data(1), 640 * 350), 0);
  EXPECT_EQ(alt.h.m().line_compare(), 349);
  EXPECT_EQ(alt.h.m().visual_page(), 1);

  // Only the title picture's drawing and the 350 curtain lines of 3 ms are
  // missing; the slide-in's retrace waits round the difference to a frame.
  test::ProgramRig title(test::RigStart::OnScreen);
  const double before = title.m().now_ms();
  DrawTitlePicture(title.q());
  const double title_ms = title.m().now_ms() - before;
  const double saved = plain.h.m().now_ms() - alt.h.m().now_ms();
  EXPECT_NEAR(saved, 350 * 3 + title_ms, kFrameMs);
  // Both still pause a second and slide in over 88 frames, and more.
  EXPECT_GT(alt.h.m().now_ms(), 1000 + 88 * kFrameMs - kFrameMs);
}

TEST(Startup, AltHeldBuildsTheWorkingScreenUnseenAndSlidesItInOverABlankPage) {
  // Page 1, on which nothing has been drawn, is seen above the split until
  // the slide-in is done; the working screen shows only in its own palette.
  StartupRun alt(QX_DATA_DIR, true);
  alt.run();
  const Machine& m = alt.h.m();
  std::vector<uint8_t> working(16);
  for (int i = 0; i < 16; ++i) working[size_t(i)] = m.palette_register(i);
  size_t slide_end = 0;  // the frame after the last one with a split
  for (size_t n = 0; n < alt.seen.size(); ++n)
    if (alt.seen[n].split < 349) slide_end = n + 1;
  ASSERT_GT(slide_end, 0u);
  EXPECT_GE(alt.split_frames, 80);
  EXPECT_EQ(alt.misplaced_frames, 0);
  for (size_t n = 0; n < alt.seen.size(); ++n) {
    SCOPED_TRACE("frame " + std::to_string(n) + ", split line " +
                 std::to_string(alt.seen[n].split));
    if (n < slide_end) {
      EXPECT_TRUE(alt.seen[n].black_above);
    }
    if (alt.seen[n].coloured) {
      EXPECT_EQ(alt.seen[n].palette, working);
    }
  }
}

TEST(Startup, TheTitlePromptWaitsForNoKey) {
  StartupRun plain;
  plain.run();
  StartupRun pressed;
  pressed.h.host.schedule_key(700, 800, 57);  // Space while the title shows
  pressed.run();
  EXPECT_EQ(pressed.h.m().now_ticks(), plain.h.m().now_ticks());
  EXPECT_TRUE(pressed.h.m().key_waiting());  // left for the key reader
}

TEST(Startup, SlideInRaisesTheWorkingScreenFromTheBottomEdge) {
  // Below the split the monitor shows page 0 from its first line, so the
  // working screen rises four lines a frame instead of being uncovered.
  StartupRun s;
  s.run();
  EXPECT_GE(s.split_frames, 80);
  EXPECT_EQ(s.misplaced_frames, 0);
}

TEST(Startup, PaletteFromTheHelpFileHeaderOrBuiltIn) {
  const std::vector<uint8_t> threes(60, 3);
  std::vector<uint8_t> ramp(48);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i % 4);
  struct Case {
    const std::vector<uint8_t>* header;
    bool read_only;
    const char* what;
  } cases[] = {{nullptr, false, "no help file"},
               {&threes, false, "all 3s"},
               {&threes, true, "read-only file"},
               {&ramp, false, "exactly 48 bytes"}};
  for (const Case& c : cases) {
    const HelpDir dir(c.header, c.read_only);
    StartupRun s(dir.path);
    s.run();
    Quavex& q = s.h.q();
    if (c.header == &ramp) {
      EXPECT_EQ(std::memcmp(q.screen.WorkingPalette, ramp.data(), 48), 0);
    }
    for (int i = 0; i < 16; ++i) {
      const uint8_t want = c.header == &threes ? 0x3F
                           : c.header == &ramp ? EgaColour(q, i)
                                               : kDefaultEga[i];
      EXPECT_EQ(s.h.m().palette_register(i), want) << c.what << " register " << i;
    }
  }
  // Spot values of the built-in palette.
  const HelpDir empty(nullptr);
  StartupRun none(empty.path);
  none.run();
  EXPECT_EQ(none.h.m().palette_register(8), 0x04);
  EXPECT_EQ(none.h.m().palette_register(6), 0x3B);
}

TEST(Startup, ShortHelpFileEndsTheProgramInOrderWithAFailure) {
  const std::vector<uint8_t> sizes[] = {std::vector<uint8_t>(47, 1), std::vector<uint8_t>()};
  for (const std::vector<uint8_t>& header : sizes) {
    const HelpDir dir(&header);
    StartupRun s(dir.path);
    const int code = RunProgram(s.h.q());
    EXPECT_NE(code, 0) << header.size();
    EXPECT_TRUE(s.h.q().ended);
    EXPECT_STREQ(s.h.q().end_how, "failure");
    EXPECT_FALSE(s.h.m().in_graphics());
    EXPECT_FALSE(s.h.q().keyboard_hook_installed);
  }
}

}  // namespace
}  // namespace qx
