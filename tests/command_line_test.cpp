// SPDX-License-Identifier: MIT
// quavex's own command line: --help and --version answer without a window.
#include <gtest/gtest.h>

#include <string>

#include "build_config.h"
#include "tests/support/command.h"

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
  EXPECT_EQ(help.out.rfind("Usage: quavex [ARGUMENT...]\n", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("cue tones off"), std::string::npos) << help.out;

  // Any other argument is only counted: the program goes on to its window,
  // which it cannot open here.
  const Answer other = RunQuavex("--helpful");
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(other.out, "");
}

}  // namespace
