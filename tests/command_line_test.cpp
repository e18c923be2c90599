// SPDX-License-Identifier: MIT
// quavex's own command line: --help and --version answer without a window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Answer {
  int status = -1;
  std::string out;
};

// Runs the window program without a display, so that only an answer that
// comes before the window opens can succeed.
Answer RunQuavex(const std::string& arguments) {
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(QX_BINARY_DIR) +
                              "/quavex " + arguments + " 2>/dev/null";
  Answer answer;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return answer;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) answer.out += buffer;
  const int status = pclose(pipe);
  answer.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return answer;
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
