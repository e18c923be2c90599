// SPDX-License-Identifier: MIT
// Runs one of the built programs as a user would, from a shell command line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qx::test {

struct CommandRun {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs `command_line` with /bin/sh and waits for it.
CommandRun RunCommand(const std::string& command_line);

// Starts the program `argv[0]` with its arguments, its standard error going
// to the file `stderr_path`, and returns without waiting: its pid, or -1.
pid_t StartCommand(const std::vector<std::string>& argv, const std::string& stderr_path);

// Waits until the file `path` holds at least `bytes`: for a run to be well
// under way. False when it has not after `seconds`.
bool WaitForFileSize(const std::string& path, uintmax_t bytes, int seconds = 60);

}  // namespace qx::test
