// SPDX-License-Identifier: MIT
// The help viewer: the page it finds in the help file, how it slides in and
// out, the wait for a key, and what it leaves as it found it.
#include "files/help_viewer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/help_file.h"
#include "screen/font_writer.h"
#include "screen/messages.h"
#include "screen/startup.h"
#include "shell/key_reader.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

using Lines = std::vector<std::string>;

// What the display showed, frame by frame.
struct Frames {
  Machine* m = nullptr;
  std::vector<uint16_t> split_lines;
  std::vector<uint8_t> register3;
  std::vector<uint64_t> numbers;  // a picture stays on screen until the next one
  std::vector<uint8_t> highest;   // the frame with the panel at its highest
  uint16_t highest_split = 349;
  static void on_frame(void* context, const uint8_t* indices, const uint8_t*, uint64_t frame) {
    auto* self = static_cast<Frames*>(context);
    self->numbers.push_back(frame);
    const uint16_t split = self->m->line_compare();
    self->split_lines.push_back(split);
    self->register3.push_back(self->m->palette_register(3));
    if (split < self->highest_split) {
      self->highest_split = split;
      self->highest.assign(indices, indices + kScreenWidth * kScreenHeight);
    }
  }
  void watch(ProgramRig& rig) {
    m = &rig.m();
    rig.host.on_frame(on_frame, this);
  }
};

// True when text cells at (column, row) of the page show `text` in the
// program's font, foreground on background.
bool ShowsText(const ProgramRig& rig, int page, int column, int row, const std::string& text,
               uint8_t foreground, uint8_t background) {
  for (size_t i = 0; i < text.size(); ++i)
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b) {
        const bool set = TextFont[uint8_t(text[i])][r] & (0x80 >> b);
        const int x = 8 * (column - 1 + int(i)) + b;
        if (rig.pixel(page, x, row + r) != (set ? foreground : background)) return false;
      }
  return true;
}

bool RowsAreColour(const ProgramRig& rig, int page, int y1, int y2, uint8_t colour) {
  for (int y = y1; y <= y2; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      if (rig.pixel(page, x, y) != colour) return false;
  return true;
}

// A help file: a palette header, then the pages, each closed by a marker.
std::vector<uint8_t> HelpFile(const std::string& text) {
  std::vector<uint8_t> bytes(48, 2);
  bytes.push_back(0x0D);
  bytes.push_back(0x0A);
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

// Page n of a help file as this test reads it.
Lines PageOf(const std::vector<uint8_t>& file, int n) {
  Lines lines;
  std::string line;
  int markers = 0;
  for (size_t i = 48; i < file.size(); ++i) {
    if (file[i] == 0x0A && i > 0 && file[i - 1] == 0x0D) continue;
    if (file[i] != 0x0D) {
      line += char(file[i]);
      continue;
    }
    if (!line.empty() && uint8_t(line[0]) == 0xFF) {
      if (++markers > n) break;
    } else if (markers == n) {
      lines.push_back(line);
    }
    line.clear();
  }
  return lines;
}

struct Shown {
  int lines;
  int y;  // the line position after the page
};

void ExpectPanel(const ProgramRig& rig, const Lines& lines) {
  int y = 10;
  for (const std::string& line : lines) {
    EXPECT_TRUE(ShowsText(rig, 0, 1, y, line, 14, 1)) << "line at " << y << ": " << line;
    y += 10;
  }
  EXPECT_TRUE(RowsAreColour(rig, 0, y, y + 20, 1)) << "nothing below the page";
  EXPECT_TRUE(ShowsText(rig, 0, 58, 1, msg::kPressAnyKey, 3, 1));
}

void ExpectErrorPanel(const ProgramRig& rig) {
  EXPECT_TRUE(ShowsText(rig, 0, 16, 10, msg::kHelpError, 14, 1));
  EXPECT_TRUE(RowsAreColour(rig, 0, 20, 40, 1));
}

// The panel rose step by step to 351 - 4m and went back to 349.
void ExpectSlide(const Frames& frames, ProgramRig& rig, int lines) {
  const int m = (10 + 10 * lines + 10) / 4;
  const std::set<uint16_t> seen(frames.split_lines.begin(), frames.split_lines.end());
  for (int i = 1; i <= m; ++i) EXPECT_TRUE(seen.count(uint16_t(351 - 4 * i))) << "step " << i;
  EXPECT_EQ(*seen.begin(), 351 - 4 * m);
  EXPECT_EQ(rig.m().line_compare(), 349);
  // Below the split line the screen shows the top rows of page 0: the panel.
  ASSERT_EQ(frames.highest_split, 351 - 4 * m);
  const uint8_t* page0 = rig.m().page_data(0);
  const int below = kScreenHeight - 1 - frames.highest_split;
  EXPECT_TRUE(std::equal(page0, page0 + below * kScreenWidth,
                         frames.highest.data() + (frames.highest_split + 1) * kScreenWidth))
      << "the shown panel is not the top of page 0";
}

struct Viewer {
  std::unique_ptr<ProgramRig> rig;
  Frames frames;
  std::vector<uint8_t> strip_before;
  uint8_t register3_before = 0;
  uint8_t entry3_before[3] = {1, 2, 2};

  explicit Viewer(const std::string& dir, uint8_t context) {
    rig = std::make_unique<ProgramRig>(RigStart::OnScreen, RigOptions{.data_dir = dir});
    Quavex& q = rig->q();
    std::copy(std::begin(entry3_before), std::end(entry3_before), q.screen.WorkingPalette[3]);
    SetPaletteRegister(q, 3, 3);
    register3_before = rig->m().palette_register(3);
    ShowMessage(q, msg::kHelpLine, 2, 1);
    const uint8_t* page1 = rig->m().page_data(1);
    strip_before.assign(page1 + kScreenWidth, page1 + 10 * kScreenWidth);
    q.HelpContext = context;
    frames.watch(*rig);
  }
  void expect_restored() {
    Quavex& q = rig->q();
    const uint8_t* page1 = rig->m().page_data(1);
    EXPECT_TRUE(std::equal(strip_before.begin(), strip_before.end(), page1 + kScreenWidth));
    EXPECT_TRUE(
        std::equal(std::begin(entry3_before), std::end(entry3_before), q.screen.WorkingPalette[3]));
    EXPECT_EQ(rig->m().palette_register(3), register3_before);
    EXPECT_EQ(rig->m().active_page(), 1);
    EXPECT_EQ(rig->m().visual_page(), 1);
    EXPECT_EQ(q.screen.TextPage, 1);
    EXPECT_EQ(rig->m().line_compare(), 349);
  }
};

TEST(HelpViewer, ShowsTheSavingPageOfTheHelpFile) {
  const std::vector<uint8_t> file = test::ReadBytes(std::string(QX_DATA_DIR) + "/qvx.hlp");
  const Lines page = PageOf(file, 10);
  ASSERT_FALSE(page.empty());

  Viewer v(QX_DATA_DIR, 10);
  const double start = v.rig->m().now_ms();
  HelpViewer(v.rig->q());
  const double took = v.rig->m().now_ms() - start;

  ASSERT_EQ(v.rig->log.help_pages.size(), 1u);
  EXPECT_EQ(v.rig->log.help_pages[0].page, 10);
  EXPECT_EQ(v.rig->log.help_pages[0].lines, int(page.size()));
  ExpectPanel(*v.rig, page);
  ExpectSlide(v.frames, *v.rig, int(page.size()));
  v.expect_restored();
  // 3000 passes of 5 ms, and the slides of one frame per step.
  EXPECT_GE(took, 15000.0);
  EXPECT_LE(took, 15000.0 + 160 * 1000.0 / 70);
  // "JUST A SECOND " and its tone while the page was made.
  EXPECT_EQ(v.rig->log.tones, (std::vector<uint32_t>{1000, 0}));
  EXPECT_EQ(v.rig->q().HelpContext, 10);
}

TEST(HelpViewer, PressAnyKeyBlinksWhileWaiting) {
  Viewer v(QX_DATA_DIR, 4);
  HelpViewer(v.rig->q());
  const std::set<uint8_t> shades(v.frames.register3.begin(), v.frames.register3.end());
  EXPECT_EQ(shades.size(), 2u);
  // Entry 3's components with their lowest bits flipped: (0, 3, 3).
  EXPECT_TRUE(shades.count(v.register3_before));
  // The other shade for 10 passes of every 40, while the panel is up (the
  // 200 ms period is 14 frames: 3 or 4 of them see the other shade).
  int waiting = 0, changed = 0;
  for (size_t f = 0; f + 1 < v.frames.split_lines.size(); ++f) {
    if (v.frames.split_lines[f] != v.frames.highest_split) continue;
    const int shown = int(v.frames.numbers[f + 1] - v.frames.numbers[f]);
    waiting += shown;
    if (v.frames.register3[f] != v.register3_before) changed += shown;
  }
  ASSERT_GT(waiting, 1000);
  EXPECT_NEAR(double(changed) / waiting, 0.25, 0.04);
  v.expect_restored();
}

// A key ends the wait at once and is used up: the key read goes on and the
// program does not end.
TEST(HelpViewer, RealKeyClosesThePageOnly) {
  for (double after_ms : {50.0, 2000.0}) {  // during the slide-up, during the wait
    SCOPED_TRACE(after_ms);
    Viewer v(QX_DATA_DIR, 4);
    v.rig->play_only("Ex");
    const double start = v.rig->m().now_ms();
    v.rig->host.schedule_key(start + after_ms, start + after_ms + 100, 0x1E);
    uint8_t key = 0;
    EXPECT_NO_THROW(key = NextKey(v.rig->q()));
    EXPECT_EQ(key, 'x');
    EXPECT_FALSE(v.rig->m().key_waiting());
    EXPECT_LT(v.rig->m().now_ms() - start, std::max(after_ms, 1000.0) + 1500.0);
    ASSERT_EQ(v.rig->log.help_pages.size(), 1u);
    v.expect_restored();
  }
}

TEST(HelpViewer, PagesOfSmallHelpFiles) {
  std::string twelve;
  for (int p = 1; p <= 12; ++p) twelve += "\xFF page\r\npage " + std::to_string(p) + "\r\n";
  twelve += "\xFF\r\n";
  std::string long_page = "\xFF\r\n";
  Lines first24;
  for (int i = 1; i <= 30; ++i) {
    long_page += "line " + std::to_string(i) + "\r\n";
    if (i <= 24) first24.push_back("line " + std::to_string(i));
  }
  long_page += "\xFF\r\n";
  const std::string wide(100, 'w');
  struct Case {
    const char* what;
    std::string text;
    int context;
    Lines shown;
  };
  const Case cases[] = {
      {"marker lines carry text", "\xFF one\r\nA\r\n\xFFtwo\r\nB\r\nC\r\n\xFF\r\n", 2, {"B", "C"}},
      {"the tenth of twelve pages", twelve, 10, {"page 10"}},
      {"a page of one line", "\xFF\r\nonly\r\n\xFF\r\n", 1, {"only"}},
      {"bare CR line ends, an empty line", "\xFF\rA\r\rB\r\xFF\r", 1, {"A", "", "B"}},
      {"an empty page", "\xFF\r\n\xFF\r\n", 1, {}},
      {"the text ends before the closing marker", "\xFF\r\nA\r\nB", 1, {"A", "B"}},
      {"an end-of-text byte ends the page",
       "\xFF\r\nA\r\n\x1A"
       "B\r\n\xFF\r\n",
       1,
       {"A"}},
      {"more than 24 lines", long_page, 1, first24},
      {"lines longer than 80 characters",
       "\xFF\r\n" + wide + "\r\nnext\r\n\xFF\r\n",
       1,
       {std::string(80, 'w'), "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("qvx.hlp", HelpFile(c.text));
    Viewer v(dir.path, uint8_t(c.context));
    HelpViewer(v.rig->q());
    ASSERT_EQ(v.rig->log.help_pages.size(), 1u);
    EXPECT_EQ(v.rig->log.help_pages[0].lines, int(c.shown.size()));
    ExpectPanel(*v.rig, c.shown);
    ExpectSlide(v.frames, *v.rig, int(c.shown.size()));
    v.expect_restored();
  }
}

TEST(HelpViewer, ErrorLineWhenThePageCannotBeHad) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no help file
    int context;
  };
  const Case cases[] = {
      {"no help file", nullptr, 4},
      {"fewer pages than the context", "\xFF\r\nA\r\n\xFF\r\nB\r\n\xFF\r\n", 15},
      {"no marker at all", "just text\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.text) dir.write("qvx.hlp", HelpFile(c.text));
    Viewer v(dir.path, uint8_t(c.context));
    HelpViewer(v.rig->q());
    ASSERT_EQ(v.rig->log.help_pages.size(), 1u);
    EXPECT_EQ(v.rig->log.help_pages[0].page, c.context);
    EXPECT_EQ(v.rig->log.help_pages[0].lines, 0);
    ExpectErrorPanel(*v.rig);
    ExpectSlide(v.frames, *v.rig, 1);  // m = 7: up to split line 323
    v.expect_restored();
  }
}

TEST(HelpViewer, ReadErrorAfterOpeningShowsTheErrorLine) {
  TempDir dir;
  // A file that opens as a regular file but cannot be read.
  ASSERT_EQ(symlink("/proc/self/mem", (dir / "qvx.hlp").c_str()), 0);
  Viewer v(dir.path, 4);
  HelpViewer(v.rig->q());
  ASSERT_EQ(v.rig->log.help_pages.size(), 1u);
  EXPECT_EQ(v.rig->log.help_pages[0].lines, 0);
  ExpectErrorPanel(*v.rig);
  v.expect_restored();
}

// What this process has read so far: bytes and read calls (from /proc).
struct ReadCounts {
  uint64_t bytes = 0, calls = 0;
};

ReadCounts ReadSoFar() {
  ReadCounts counts;
  std::unique_ptr<FILE, int (*)(FILE*)> io(std::fopen("/proc/self/io", "r"), &std::fclose);
  if (!io) return counts;
  char key[32];
  unsigned long long value = 0;
  while (std::fscanf(io.get(), "%31s %llu", key, &value) == 2) {
    if (std::string(key) == "rchar:") counts.bytes = value;
    if (std::string(key) == "syscr:") counts.calls = value;
  }
  return counts;
}

TEST(HelpViewer, AHugeFileIsReadOnlyUpToTheLimitAndThroughABuffer) {
  if (ReadSoFar().calls == 0) GTEST_SKIP() << "no /proc/self/io here";
  // Page 2 after `filler` bytes of text on the first page's line.
  auto page_two_after = [](size_t filler) {
    return "\xFF\r\n" + std::string(filler, 'x') + "\r\n\xFF\r\nSecond\r\n\xFF\r\n";
  };
  struct Case {
    const char* what;
    std::string text;
    off_t sparse_size;  // > 0: the file made that long with a hole
    int lines;          // of page 2
  };
  const Case cases[] = {
      {"a page that ends within the limit", page_two_after(kHelpFileReadLimit - 200), 0, 1},
      {"a page that ends past the limit", page_two_after(kHelpFileReadLimit), 0, 0},
      {"a gigabyte of zeros", "", off_t(1) << 30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("qvx.hlp", HelpFile(c.text));
    if (c.sparse_size > 0) {
      ASSERT_EQ(truncate((dir / "qvx.hlp").c_str(), c.sparse_size), 0);
    }
    Viewer v(dir.path, 2);
    const ReadCounts before = ReadSoFar();
    HelpViewer(v.rig->q());
    const ReadCounts after = ReadSoFar();
    ASSERT_EQ(v.rig->log.help_pages.size(), 1u);
    EXPECT_EQ(v.rig->log.help_pages[0].lines, c.lines);
    if (c.lines == 0) {
      ExpectErrorPanel(*v.rig);
    }
    // (Reading /proc/self/io counts too: a few hundred bytes.)
    EXPECT_LE(after.bytes - before.bytes, kHelpFileReadLimit + 4096);
    EXPECT_LE(after.calls - before.calls, kHelpFileReadLimit / 4096) << "read in large pieces";
    v.expect_restored();
  }
}

}  // namespace
}  // namespace qx::test
