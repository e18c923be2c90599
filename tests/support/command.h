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

// A command prefix that runs a shell command line in a mount namespace of its
// own, where it may mount a small or read-only file system for itself
// ("unshare -r -m", or "unshare -m" for a superuser), or "" when the system
// allows neither.
std::string PrivateMountPrefix();
// The shell commands that make `dir` a file system of its own of `kilobytes`
// (a tmpfs), read-only when `read_only`, holding a copy of what `dir` held.
std::string OwnFileSystem(const std::string& dir, int kilobytes, bool read_only);

}  // namespace qx::test
