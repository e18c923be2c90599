// SPDX-License-Identifier: MIT
// The F10, Save and Load menus and the two yes/no questions, driven by exact
// key bytes and watched through the message line and the cue tones.
#include "files/menus.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/program_end.h"
#include "screen/messages.h"
#include "tests/support/program_rig.h"
#include "tests/support/temp_dir.h"

namespace qx::test {
namespace {

using Range = std::pair<int, int>;
using Bytes = std::vector<uint8_t>;

// The arrows are the second byte of a two-byte key. Alone they equal capital letters: 0x4B is 'K',
// 0x4D is 'M', 0x48 is 'H'. The menus take them with or without the leading 0.
constexpr uint8_t kEnter = 0x0D, kEsc = 0x1B, kLeft = 0x4B, kRight = 0x4D, kUp = 0x48;

// Gives the highlight of each showing of a line, in the order shown. Columns count from 1 and the
// end is one past the last highlighted column, so {21, 24} covers columns 21 to 23.
std::vector<Range> Ranges(const ProgramRig& rig, const char* text) {
  std::vector<Range> out;
  for (const auto& message : rig.log.messages_with(text))
    out.emplace_back(message.from, message.to);
  return out;
}

struct WrapCase {
  const char* name;
  void (*menu)(Quavex&);
  const char* line;
  Bytes keys;
  // One range for each time the line is shown, beginning with the showing before any key is read.
  std::vector<Range> shown;
};

// In the first case the line opens on {1, 14}, Left wraps to the last item at {74, 80}, Right
// wraps back, and the second Right reaches {14, 28}. The 0 byte causes no showing of its own, and
// the Esc or Up at the end leaves without another.
TEST(Menus, HighlightMovesAndWrapsInEveryMenu) {
  const WrapCase cases[] = {
      {"F10",
       F10Menu,
       msg::kF10Menu,
       {0, kLeft, kRight, kRight, kEsc},
       {{1, 14}, {74, 80}, {1, 14}, {14, 28}}},
      {"F10 plain codes",
       F10Menu,
       msg::kF10Menu,
       {'K', 'M', 'M', kUp},
       {{1, 14}, {74, 80}, {1, 14}, {14, 28}}},
      {"Save",
       SaveMenu,
       msg::kSaveMenu,
       {kLeft, kRight, kRight, kEsc},
       {{15, 21}, {36, 46}, {15, 21}, {21, 29}}},
      {"Load",
       LoadMenu,
       msg::kLoadMenu,
       {kLeft, kRight, 0, kRight, kUp},
       {{17, 23}, {30, 37}, {17, 23}, {23, 30}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRig rig(RigStart::OnScreen);
    rig.play_only(c.keys);
    c.menu(rig.q());
    EXPECT_EQ(Ranges(rig, c.line), c.shown);
  }
}

// Nine Rights after the opening give ten showings: the first eight walk to the last item and the
// ninth wraps to the first. The ranges adjoin, each beginning where the one before it ends.
TEST(Menus, RightWalksThroughAllNineF10ItemsAndBack) {
  ProgramRig rig(RigStart::OnScreen);
  rig.play_only(
      Bytes{kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight, kEsc});
  F10Menu(rig.q());
  const std::vector<Range> expected = {{1, 14},  {14, 28}, {28, 34}, {34, 40}, {40, 51},
                                       {51, 63}, {63, 69}, {69, 74}, {74, 80}, {1, 14}};
  EXPECT_EQ(Ranges(rig, msg::kF10Menu), expected);
  // Leaving the menu puts the help line back as the last message.
  EXPECT_EQ(rig.log.messages.back().text, msg::kHelpLine);
}

// A hotkey chooses its item and acts at once; the menu stays open after the
// action with that item highlighted.
TEST(Menus, EveryF10HotkeyChoosesItsItem) {
  struct Case {
    // One byte, or two for a key that comes as 0 and a code.
    Bytes hotkey;
    Range item;
    const char* opens;  // the line of what the item opens, or nullptr
  };
  const Case cases[] = {
      {{'i'}, {14, 28}, nullptr},
      {{'I'}, {14, 28}, nullptr},
      {{0xE8}, {14, 28}, nullptr},
      {{0x98}, {14, 28}, nullptr},
      {{'s'}, {28, 34}, msg::kSaveMenu},
      {{'S'}, {28, 34}, msg::kSaveMenu},
      {{0xEB}, {28, 34}, msg::kSaveMenu},
      {{0x9B}, {28, 34}, msg::kSaveMenu},
      {{0, 0x53}, {28, 34}, msg::kSaveMenu},
      {{'l'}, {34, 40}, msg::kLoadMenu},
      {{'L'}, {34, 40}, msg::kLoadMenu},
      {{0xA4}, {34, 40}, msg::kLoadMenu},
      {{0x84}, {34, 40}, msg::kLoadMenu},
      {{'c'}, {51, 63}, msg::kCopySource},
      {{0xE1}, {51, 63}, msg::kCopySource},
      {{0x91}, {51, 63}, msg::kCopySource},
      {{'p'}, {63, 69}, nullptr},
      {{'P'}, {63, 69}, nullptr},
      {{0xA7}, {63, 69}, nullptr},
      {{0x87}, {63, 69}, nullptr},
      {{0, 0x50}, {63, 69}, nullptr},
  };
  for (const auto& c : cases) {
    // Labelled by the last byte, because the first may be the 0 of a two-byte key. {0, 0x53} and
    // 'S' therefore both appear as 83.
    SCOPED_TRACE(testing::Message() << "hotkey " << int(c.hotkey.back()));
    ProgramRig rig(RigStart::OnScreen);
    Bytes keys = c.hotkey;
    // With 's' the keys become s, Esc, Esc: the first Esc closes the Save menu and the second the
    // F10 menu, which is still open after the action.
    if (c.opens) keys.push_back(kEsc);  // leaves what the item opened
    keys.push_back(kEsc);
    rig.play_only(keys);
    F10Menu(rig.q());
    const auto shown = Ranges(rig, msg::kF10Menu);
    // The opening and the redraw after the action. Asserted, because the next check reads the
    // second entry.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], c.item);
    if (c.opens) {
      EXPECT_EQ(rig.log.messages_with(c.opens).size(), 1u);
    }
    EXPECT_EQ(rig.log.messages.back().text, msg::kHelpLine);
  }
}

TEST(Menus, EnterOnAnInactiveItemKeepsTheMenuAsItWas) {
  for (int moves : {0, 1, 4, 6, 7}) {  // block Select, block Insert, copy Voice, Play, Pal.
    SCOPED_TRACE(moves);
    ProgramRig rig(RigStart::OnScreen);
    // Round brackets make this many copies of Right, and none for 0 moves, so that Enter then
    // meets the first item. Curly brackets would make a list of two bytes instead.
    Bytes keys(size_t(moves), kRight);
    keys.push_back(kEnter);
    keys.push_back(kEsc);
    rig.play_only(keys);
    F10Menu(rig.q());
    const auto shown = Ranges(rig, msg::kF10Menu);
    // The opening, one showing for each move and one after Enter; Esc adds none.
    ASSERT_EQ(shown.size(), size_t(moves) + 2);
    EXPECT_EQ(shown[size_t(moves)], shown[size_t(moves) + 1]);
    // The menu's own showings and the help line at the end. For 4 moves that is 6 and 1, or 7
    // messages.
    EXPECT_EQ(rig.log.messages.size(), size_t(moves) + 3);  // nothing else was shown
  }
}

// An ignored key still sends the menu round its loop, so the line is shown again with the same
// highlight: three such keys and the opening make four equal ranges. Only the small 'c' is a
// hotkey here, although other items take both cases of their letter.
TEST(Menus, CapitalCAndKeysOutsideTheAcceptedSetAreIgnored) {
  {
    ProgramRig rig(RigStart::OnScreen);
    rig.play_only(Bytes{'C', 'x', '?', kEsc});
    F10Menu(rig.q());
    EXPECT_EQ(Ranges(rig, msg::kF10Menu), (std::vector<Range>(4, {1, 14})));
  }
  {
    ProgramRig rig(RigStart::OnScreen);
    rig.play_only(Bytes{'C', kEsc});
    SaveMenu(rig.q());
    EXPECT_EQ(Ranges(rig, msg::kSaveMenu), (std::vector<Range>(2, {15, 21})));
  }
  {
    ProgramRig rig(
        RigStart::OnScreen);  // the Load menu has no Pascal item: 'p' means nothing there
    rig.play_only(Bytes{'p', kEsc});
    LoadMenu(rig.q());
    EXPECT_EQ(Ranges(rig, msg::kLoadMenu), (std::vector<Range>(2, {17, 23})));
  }
}

// While Down is held, the code 0x50 ('P') is taken for the Down arrow: the
// Play and Pascal hotkeys then act on the current item instead.
TEST(Menus, HeldDownKeyTurnsPlayHotkeysIntoEnter) {
  {
    ProgramRig rig(RigStart::OnScreen);
    // The table is indexed by scan code, and 0x50 is that of Down. Setting the entry directly
    // makes the key count as held without any key event.
    rig.q().KeyDownTable[0x50] = 1;
    rig.play_only(Bytes{kRight, kRight, 'P', kEsc, kEsc});  // Save highlighted: 'P' opens it
    F10Menu(rig.q());
    EXPECT_EQ(rig.log.messages_with(msg::kSaveMenu).size(), 1u);
    EXPECT_EQ(Ranges(rig, msg::kF10Menu).back(), (Range{28, 34}));
  }
  // Right moves to the item at {14, 28}, where Enter does nothing. The key must leave the
  // highlight there; as a hotkey it would have moved it to Play at {63, 69}.
  for (uint8_t key : {uint8_t('p'), uint8_t(0xA7), uint8_t(0x87)}) {
    ProgramRig rig(RigStart::OnScreen);
    rig.q().KeyDownTable[0x50] = 1;
    rig.play_only(Bytes{kRight, key, kEsc});
    F10Menu(rig.q());
    EXPECT_EQ(Ranges(rig, msg::kF10Menu).back(), (Range{14, 28})) << int(key);
  }
  {
    ProgramRig rig(RigStart::OnScreen);  // Save menu: Data stays current, no file name is asked
    rig.q().KeyDownTable[0x50] = 1;
    // No Esc is needed: taken as Enter on Data, this one key already ends the Save menu.
    rig.play_only(Bytes{'p'});
    SaveMenu(rig.q());
    EXPECT_TRUE(rig.log.messages_with(msg::kFileNamePrompt).empty());
  }
}

// Unlike the F10 menu, which stays open after an action, these two close after one accepted key.
// The file name entry opens for Pascal in the Save menu and for the 'b' item in the Load menu, and
// needs an Esc of its own to leave.
TEST(Menus, SaveAndLoadReturnAfterTheFirstAcceptedKey) {
  struct Case {
    void (*menu)(Quavex&);
    uint8_t key;
    bool asks_name;
  };
  const Case cases[] = {
      {SaveMenu, 'd', false},    {SaveMenu, 'D', false},  {SaveMenu, 0xA2, false},
      {SaveMenu, 0x82, false},   {SaveMenu, 'b', false},  {SaveMenu, 'B', false},
      {SaveMenu, 0xA8, false},   {SaveMenu, 0x88, false}, {SaveMenu, 'c', false},
      {SaveMenu, 0xE1, false},   {SaveMenu, 0x91, false}, {SaveMenu, kEnter, false},
      {SaveMenu, 'p', true},     {SaveMenu, 'P', true},   {SaveMenu, 0xA7, true},
      {SaveMenu, 0x87, true},    {LoadMenu, 'd', false},  {LoadMenu, 'D', false},
      {LoadMenu, 0xA2, false},   {LoadMenu, 0x82, false}, {LoadMenu, 'c', false},
      {LoadMenu, 0xE1, false},   {LoadMenu, 0x91, false}, {LoadMenu, 0x50, false},
      {LoadMenu, kEnter, false}, {LoadMenu, 'b', true},   {LoadMenu, 'B', true},
      {LoadMenu, 0xA8, true},    {LoadMenu, 0x88, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.menu == SaveMenu ? "Save " : "Load ") << int(c.key));
    // A new empty directory for each case, so that no file already there or left by another case
    // can change what a key leads to.
    TempDir empty;
    ProgramRig rig(RigStart::OnScreen, {.data_dir = empty.path});
    // Curly brackets make a list of this one byte; round ones would make as many zero bytes as its
    // value.
    Bytes keys{c.key};
    if (c.asks_name) keys.push_back(kEsc);  // leaves the file name entry
    rig.play_only(keys);
    c.menu(rig.q());
    EXPECT_EQ(rig.q().key_reader.ScriptPosition, 0);  // every key used, none more asked
    EXPECT_EQ(rig.log.messages_with(msg::kFileNamePrompt).size(), c.asks_name ? 1u : 0u);
  }
}

// The last sequence reaches Exit without a hotkey: Left wraps from the first item to the last, and
// Enter chooses it.
TEST(Menus, ExitEndsTheProgramAtOnceWhenTheScoreIsSaved) {
  for (const Bytes& keys :
       {Bytes{'q'}, Bytes{'Q'}, Bytes{0xA9}, Bytes{0x89}, Bytes{0, 0x51}, Bytes{kLeft, kEnter}}) {
    ProgramRig rig(RigStart::OnScreen);
    rig.play_only(keys);
    // Exit does not come back to the caller: it throws ProgramEnd, which carries the exit code and
    // the way the program ended. A normal return is therefore the failure here.
    try {
      F10Menu(rig.q());
      ADD_FAILURE() << "the menu returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exit_code, 0);
      EXPECT_STREQ(end.how, "exit_item");
    }
    EXPECT_TRUE(rig.log.tones.empty());
    EXPECT_TRUE(rig.log.messages_with(msg::kUnsavedQuestion).empty());
    // Graphics must already be closed when the exception arrives.
    EXPECT_FALSE(rig.m().in_graphics());
  }
}

TEST(Menus, ExitWithUnsavedChangesAsksFirst) {
  {
    ProgramRig rig(RigStart::OnScreen);
    rig.q().score.ScoreSaved = false;
    // 'q' brings up the question, Right moves from Yes to No, Enter declines, and Esc then leaves
    // the menu, which has stayed open.
    rig.play_only(Bytes{'q', kRight, kEnter, kEsc});
    F10Menu(rig.q());
    EXPECT_EQ(Ranges(rig, msg::kUnsavedQuestion), (std::vector<Range>{{31, 34}, {36, 39}}));
    EXPECT_EQ(Ranges(rig, msg::kF10Menu).back(), (Range{74, 80}));  // open on Exit
    EXPECT_EQ(rig.log.tones, (std::vector<uint32_t>{1000, 0}));
    EXPECT_TRUE(rig.m().in_graphics());
  }
  {
    ProgramRig rig(RigStart::OnScreen);
    rig.q().score.ScoreSaved = false;
    // 'y' agrees to lose the changes, so the program ends as it does with a saved score.
    rig.play_only(Bytes{'q', 'y'});
    EXPECT_THROW(F10Menu(rig.q()), ProgramEnd);
  }
}

struct AnswerCase {
  Bytes keys;
  // True means to go ahead, whether that loses the unsaved score or overwrites the file.
  bool answer;
};

// Both questions are held to this one table. They open on Yes and Enter takes the highlighted
// answer, while a letter decides whatever is highlighted, as in Right and then 'y'. Up declines at
// once. Esc is no answer: the question stays until another key settles it.
const AnswerCase kAnswers[] = {
    {{kEnter}, true},
    {{kRight, kEnter}, false},
    {{0, kRight, kEnter}, false},
    {{kRight, kLeft, kEnter}, true},
    {{kEsc, 'x', kEnter}, true},
    {{'y'}, true},
    {{'Y'}, true},
    {{0x8D}, true},
    {{0xAD}, true},
    {{kRight, 'y'}, true},
    {{'n'}, false},
    {{'N'}, false},
    {{0x92}, false},
    {{0xE2}, false},
    {{kUp}, false},
    {{0, kUp}, false},
    {{kEsc, kEsc, 'n'}, false},
};

TEST(Questions, UnsavedScoreAnswers) {
  for (const auto& c : kAnswers) {
    SCOPED_TRACE(testing::Message()
                 << "first key " << int(c.keys[0]) << ", " << c.keys.size() << " keys");
    ProgramRig rig(RigStart::OnScreen);
    rig.q().score.ScoreSaved = false;
    rig.play_only(c.keys);
    EXPECT_EQ(ConfirmUnsaved(rig.q()), c.answer);
    EXPECT_EQ(rig.log.tones, (std::vector<uint32_t>{1000, 0}));  // once, not per pass
    // The question is shown once for each byte that is not 0, as the last key answers without a
    // redraw. The keys 0, Right, Enter give 3 - 1 = 2 showings: Yes highlighted, then No.
    const size_t values = c.keys.size() - size_t(std::count(c.keys.begin(), c.keys.end(), 0));
    EXPECT_EQ(rig.log.messages_with(msg::kUnsavedQuestion).size(), values);
  }
}

// With cues off no tone of 1000 may sound, yet the time of the warning still has to pass on the
// machine's clock.
TEST(Questions, UnsavedScoreQuestionWaitsTheWarningEvenWithoutCues) {
  ProgramRig rig(RigStart::OnScreen);
  rig.q().score.ScoreSaved = false;
  rig.q().sound.SoundCues = false;
  rig.play_only(Bytes{kEnter});
  const double start = rig.m().now_ms();
  EXPECT_TRUE(ConfirmUnsaved(rig.q()));
  EXPECT_GE(rig.m().now_ms() - start, 300.0);
  // Turning the speaker off may be logged or not; both are accepted.
  EXPECT_TRUE(rig.log.tones.empty() || rig.log.tones == (std::vector<uint32_t>{0}));
}

TEST(Questions, SavedScoreNeedsNoQuestion) {
  ProgramRig rig(RigStart::OnScreen);
  // There is no key to give, so the question has to be settled without reading one.
  rig.play_only(Bytes{});
  EXPECT_TRUE(ConfirmUnsaved(rig.q()));
  EXPECT_TRUE(rig.log.messages.empty());
  EXPECT_TRUE(rig.log.tones.empty());
}

TEST(Questions, OverwriteAnswersAndHighlights) {
  TempDir dir;
  dir.write("song.pas", {1, 2, 3});
  for (const auto& c : kAnswers) {
    ProgramRig rig(RigStart::OnScreen, {.data_dir = dir.path});
    // The question names the piece as set here, without the extension of the file that is checked.
    rig.set_name("song");
    rig.play_only(c.keys);
    EXPECT_EQ(ConfirmOverwrite(rig.q(), "song.pas"), c.answer);
    EXPECT_EQ(rig.log.tones, (std::vector<uint32_t>{1000, 0}));
    ASSERT_FALSE(rig.log.messages.empty());
    const auto& first = rig.log.messages.front();
    EXPECT_EQ(first.text, "  Overwrite  song ( Yes / No )?");
    // Columns count from 1 and string positions from 0, hence the - 1. The text before the answer,
    // "  Overwrite  song ( ", is 20 characters long, so Yes begins at column 21.
    EXPECT_EQ(first.text.substr(size_t(first.from) - 1, 3), "Yes");
    EXPECT_EQ(Range(first.from, first.to), (Range{21, 24}));
    // Only the cases that begin with Right are sure to show No second. Its highlight takes in the
    // space before the word, so it is as wide as that of Yes.
    if (c.keys[0] == kRight) {
      const auto& second = rig.log.messages[1];
      EXPECT_EQ(Range(second.from, second.to), (Range{26, 29}));
      EXPECT_EQ(second.text.substr(size_t(second.from) - 1, 3), " No");
    }
  }
}

TEST(Questions, OverwriteNeedsNoQuestionForAbsentOrReadOnlyFiles) {
  TempDir dir;
  dir.write("locked.pas", {1});
  // Takes the write permission away from everyone, which makes the file read-only by its mode.
  chmod((dir / "locked.pas").c_str(), 0444);
  for (const char* name : {"absent.pas", "locked.pas"}) {
    ProgramRig rig(RigStart::OnScreen, {.data_dir = dir.path});
    rig.play_only(Bytes{});
    // True without a question says only that there is nothing to ask, not that the file can be
    // written.
    EXPECT_TRUE(ConfirmOverwrite(rig.q(), name)) << name;
    EXPECT_TRUE(rig.log.messages.empty());
    EXPECT_TRUE(rig.log.tones.empty());
  }
}

// A long name loses its middle, so that the line keeps its 80 columns and the
// answer with its highlight stays in view.
TEST(Questions, OverwriteLineShortensALongNameInTheMiddle) {
  std::string name;
  // Seventy letters running through the alphabet. Neighbouring positions differ, so a cut that is
  // off by one gives another text.
  for (int i = 0; name.size() < 70; ++i) name += char('a' + i % 26);
  const struct {
    size_t length;
    // The fixed text takes 13 characters before the name and 14 after it, which leaves 80 - 27 =
    // 53 for the name. A longer one keeps 25 characters at each end around three dots, and 25 + 3
    // + 25 is 53 again.
    std::string shown;
  } cases[] = {
      {53, name.substr(0, 53)},  // fits exactly: unchanged
      {54, name.substr(0, 25) + "..." + name.substr(54 - 25, 25)},
      {70, name.substr(0, 25) + "..." + name.substr(70 - 25, 25)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    TempDir dir;
    const std::string typed = name.substr(0, c.length);
    dir.write(typed + ".pas", {1});
    ProgramRig rig(RigStart::OnScreen, {.data_dir = dir.path});
    rig.set_name(typed);
    rig.play_only(Bytes{kRight, kEnter});
    EXPECT_FALSE(ConfirmOverwrite(rig.q(), (typed + ".pas").c_str()));
    // Yes highlighted at the opening and No after Right. Asserted, because both entries are read
    // below.
    ASSERT_EQ(rig.log.messages.size(), 2u);
    const auto& yes = rig.log.messages[0];
    const auto& no = rig.log.messages[1];
    EXPECT_EQ(yes.text, "  Overwrite  " + c.shown + " ( Yes / No )?");
    EXPECT_EQ(yes.text.size(), 80u);
    EXPECT_EQ(yes.text.substr(size_t(yes.from) - 1, size_t(yes.to - yes.from)), "Yes");
    EXPECT_EQ(no.text.substr(size_t(no.from) - 1, size_t(no.to - no.from)), " No");
    // On screen: the highlighted cells have no pixel of the line's colour 1.
    for (int x = (no.from - 1) * 8; x < (no.to - 1) * 8; ++x)
      for (int y = 1; y <= 8; ++y) ASSERT_NE(rig.pixel(1, x, y), 1) << x << "," << y;
    // The pixel rows just under the message line stay empty over the whole width, so no part of a
    // long line spills below it.
    for (int x = 0; x < kScreenWidth; ++x)
      for (int y = 9; y < 12; ++y) ASSERT_EQ(rig.pixel(1, x, y), 0) << x << "," << y;
  }
}

// The Pascal item asks for a name and, for an existing file, whether to
// overwrite it; whatever the answers, nothing is written.
TEST(Menus, SavePascalAsksButWritesNothing) {
  TempDir dir;
  // Three bytes that no answer may change; the size is checked after each case.
  dir.write("song.pas", {7, 7, 7});
  struct Case {
    // Typed as text: p picks the Pascal item, the name follows, \r is Enter and \x1b is Esc. A
    // last y or n answers the question, which comes only when the named file exists.
    std::string keys;
    bool asks;
  };
  const Case cases[] = {
      {"psong\ry", true}, {"psong\rn", true}, {"pother\r", false}, {"psong\x1b", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ProgramRig rig(RigStart::OnScreen, {.data_dir = dir.path});
    rig.play_only(c.keys);
    SaveMenu(rig.q());
    // Back at 0 once the whole script is used, so each case took exactly the keys it lists.
    EXPECT_EQ(rig.q().key_reader.ScriptPosition, 0);
    EXPECT_EQ(rig.log.messages_with("  Overwrite  song ( Yes / No )?").size(), c.asks ? 1u : 0u);
    EXPECT_EQ(std::filesystem::file_size(dir / "song.pas"), 3u);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.pas"));
  }
}

TEST(Menus, HelpContextOfEachLoop) {
  struct Case {
    void (*run)(Quavex&);
    Bytes keys;
    uint8_t context;
  };
  const Case cases[] = {{F10Menu, {kEsc}, 15},
                        {SaveMenu, {kEsc}, 10},
                        {LoadMenu, {kEsc}, 11},
                        {[](Quavex& q) {
                           // Wrapped because ConfirmUnsaved returns its answer, which the table's
                           // function type has no room for, and because it asks only when the
                           // score is unsaved. The lambda captures nothing, so it converts to a
                           // plain function pointer.
                           q.score.ScoreSaved = false;
                           ConfirmUnsaved(q);
                         },
                         {kEnter},
                         7}};
  for (const auto& c : cases) {
    ProgramRig rig(RigStart::OnScreen);
    std::vector<int> seen;
    // Called as a script byte is taken, so it notes the help context that holds while the loop
    // reads its key, not the one before or after.
    rig.log.on_script_byte = [&](uint64_t, uint16_t) { seen.push_back(rig.q().HelpContext); };
    // None of the expected values, so a loop that sets no context of its own would be seen with 4.
    rig.q().HelpContext = 4;
    rig.play_only(c.keys);
    c.run(rig.q());
    // One key was played, so there is exactly one entry.
    EXPECT_EQ(seen, std::vector<int>{c.context});
  }
}

}  // namespace
}  // namespace qx::test
