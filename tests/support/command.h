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
// to the file `stderr_path` (and its standard output to `stdout_fd`, when
// given), and returns without waiting: its pid, or -1.
pid_t StartCommand(const std::vector<std::string>& argv, const std::string& stderr_path,
                   int stdout_fd = -1);

// Waits until the file `path` holds at least `bytes`: for a run to be well
// under way. False when it has not after `seconds`.
bool WaitForFileSize(const std::string& path, uintmax_t bytes, int seconds = 60);

// Waits for the started process `pid` to exit: its exit code, or -1 when a
// signal ended it or it had not ended after `seconds` (it is then killed).
int WaitForExit(pid_t pid, int seconds = 60);

// A started process that a failed assertion would leave running (blocked on
// a FIFO of a folder already removed): killed and reaped at the end of the
// scope, unless it was reaped already.
struct KilledIfLeft {
  explicit KilledIfLeft(pid_t started) : pid(started) {}
  ~KilledIfLeft();
  KilledIfLeft(const KilledIfLeft&) = delete;
  KilledIfLeft& operator=(const KilledIfLeft&) = delete;
  pid_t pid;
};

// Waits until the process `pid` no longer holds `signal_number` pending: its
// handler has taken it (or the process is gone). Signals pending together
// are delivered lowest number first, and two of a kind become one, so a test
// of their order sends each only once the one before is taken. Gives up
// after 30 s.
void WaitUntilTaken(pid_t pid, int signal_number);

// Waits until the process `pid` sleeps in a call that waits for something
// (state S: a write to a full pipe, the open of a FIFO), for a program that
// otherwise never sleeps. False when it has not after 30 s, or is gone.
bool WaitUntilAsleep(pid_t pid);

// A command prefix that runs a shell command line in a mount namespace of its
// own, where it may mount a small or read-only file system for itself
// ("unshare -r -m", or "unshare -m" for a superuser), or "" when the system
// allows neither.
std::string PrivateMountPrefix();
// The shell commands that make `dir` a file system of its own of `kilobytes`
// (a tmpfs), read-only when `read_only`, holding a copy of what `dir` held.
std::string OwnFileSystem(const std::string& dir, int kilobytes, bool read_only);

}  // namespace qx::test
