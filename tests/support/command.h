// SPDX-License-Identifier: MIT
// Runs one of the built programs as a user would, from a shell command line.
#pragma once

#include <string>

namespace qx::test {

struct CommandRun {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `command_line` with /bin/sh and waits for it.
CommandRun RunCommand(const std::string& command_line);

}  // namespace qx::test
