// SPDX-License-Identifier: MIT
// quavex's own command line: --help and --version answer without a window;
// a wrong option or a script with a fault is one line and exit status 2,
// before any window opens; everything else goes on to the window.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "tests/support/command.h"
#include "tests/support/temp_dir.h"

namespace {

using Answer = qx::test::CommandRun;

// Runs the window program without a display, so that only an answer that
// comes before the window opens can succeed.
Answer RunQuavex(const std::string& arguments) {
  return qx::test::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(QX_BINARY_DIR) +
                              "/quavex " + arguments);
}

TEST(QuavexCommandLine, HelpAndVersionPrintAndExitWithoutAWindow) {
  const Answer version = RunQuavex("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quavex " QX_VERSION "\n");

  const Answer help = RunQuavex("quiet --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: quavex [--edit] [OPTION...] [ARGUMENT...]\n", 0), 0u)
      << help.out;
  for (const char* says : {"quavex --edit  hands-on", "--script FILE", "--record-input FILE",
                           "--version", "switches the short cue tones off"})
    EXPECT_NE(help.out.find(says), std::string::npos) << says;

  // Any other argument is only counted: the program goes on to its window,
  // which it cannot open here.
  for (const char* other : {"--helpful", "--quiet", "--edit --cues-off", "--scripted x"}) {
    const Answer run = RunQuavex(other);
    EXPECT_EQ(run.status, 1) << other;
    EXPECT_EQ(run.out, "") << other;
  }
}

// The mode and the cue tones: --edit is hands-on, and any argument that is
// no option switches the cue tones off in either mode.
TEST(QuavexCommandLine, EditIsHandsOnAndAnyOtherArgumentSwitchesTheCuesOff) {
  const struct {
    std::vector<const char*> arguments;
    bool edit;
    int cue_arguments;
  } cases[] = {
      {{}, false, 0},
      {{"--edit"}, true, 0},
      {{"--edit", "--quiet"}, true, 1},
      {{"--cues-off", "--edit"}, true, 1},
      {{"quiet"}, false, 1},
      {{"--edit", "--record-input", "keys.txt", "x", "y"}, true, 2},
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"quavex"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    const qx::CommandLine line = qx::ReadCommandLine(int(argv.size()), argv.data());
    EXPECT_EQ(line.answer, qx::CommandLine::Answer::Run) << argv.size();
    EXPECT_EQ(line.edit, c.edit) << argv.size();
    EXPECT_EQ(line.cue_arguments, c.cue_arguments) << argv.size();
  }
}

TEST(QuavexCommandLine, AWrongOptionOrAFaultyScriptIsOneLineAndExitStatusTwo) {
  const qx::test::TempDir dir;
  dir.write_text("bad.txt", "Space\nUp*7 Dwn\n");
  dir.write_text("good.txt", "Space Enter\n");
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"--script", "--script needs a file name (see --help)"},
      {"--script=", "--script needs a file name (see --help)"},
      {"--script a --script b", "--script is given twice (see --help)"},
      {"--edit --script " + dir / "good.txt",
       "--script is for the demonstration; --edit takes its keys from the keyboard (see --help)"},
      {"--record-input keys.txt", "--record-input needs --edit (see --help)"},
      {"--edit --record-input", "--record-input needs a file name (see --help)"},
      {"--script " + dir / "bad.txt", dir / "bad.txt" + ":2: unknown key 'Dwn'"},
      {"--script=" + dir / "none.txt",
       dir / "none.txt" + ": cannot read: No such file or directory"},
  };
  for (const auto& c : cases) {
    const Answer run = RunQuavex(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_EQ(run.err, "quavex: " + c.message + "\n") << c.arguments;
  }
  // A good script, or a recording that can be made, goes on to the window.
  EXPECT_EQ(RunQuavex("--script " + dir / "good.txt").status, 1);
  const Answer unwritable = RunQuavex("--edit --record-input " + dir / "none/keys.txt");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_EQ(unwritable.err,
            "quavex: cannot write " + dir / "none/keys.txt" + ": No such file or directory\n");
}

}  // namespace
