// SPDX-License-Identifier: MIT
#include "tests/support/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/temp_dir.h"

namespace qx::test {

CommandRun RunCommand(const std::string& command_line) {
  const TempDir dir;
  CommandRun run;
  // The braces make the redirection cover every command in the line, not just the last one.
  FILE* pipe = popen(("{ " + command_line + "; } 2>" + (dir / "err")).c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  // The pipe has been read to its end by now, so the command cannot be stuck writing to it. pclose
  // waits for the shell, so the error file is read only after it has finished, and before the
  // folder goes with `dir`.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadText(dir / "err");
  return run;
}

pid_t StartCommand(const std::vector<std::string>& argv, const std::string& stderr_path,
                   int stdout_fd) {
  // The pointers refer to the strings in `argv` without copying them, and the list must end with a
  // null pointer. The cast is there because posix_spawn takes pointers to non-const characters.
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  if (stdout_fd >= 0) posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so `argv[0]` has to be a path. The pid is reset on failure
  // because its value is then unspecified.
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, words.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool WaitForFileSize(const std::string& path, uintmax_t bytes, int seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    // With an error code a file that does not exist yet throws nothing; it counts as not large
    // enough and is tried again.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size >= bytes) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

namespace {

// The process's state letter (R, S, D, Z, ...) and its pending signals, from
// /proc; false when it is gone.
bool ReadStatus(pid_t pid, char& state, uint64_t& pending) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return false;
  state = '?';
  pending = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("State:", 0) == 0 && line.size() > 7)
      state = line[line.find_first_not_of(" \t", 6)];
    // SigPnd holds signals pending for the thread and ShdPnd those sent to the whole process, as
    // kill does. Both are hexadecimal masks, joined here.
    if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
      pending |= std::stoull(line.substr(line.find(':') + 1), nullptr, 16);
  }
  return true;
}

}  // namespace

int WaitForExit(pid_t pid, int seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  pid_t done = 0;
  // waitpid gives 0 while the child runs. An error, such as a pid already reaped, gives -1, which
  // ends the loop and fails the `done == pid` test below.
  while ((done = waitpid(pid, &status, WNOHANG)) == 0) {
    if (std::chrono::steady_clock::now() >= give_up) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

KilledIfLeft::~KilledIfLeft() {
  // A child that has ended is reaped by this very call. Only a result of 0 means it still runs,
  // and an unreaped child keeps its pid, so the kill cannot hit another process.
  if (pid <= 0 || waitpid(pid, nullptr, WNOHANG) != 0) return;  // gone, or reaped
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void WaitUntilTaken(pid_t pid, int signal_number) {
  // Signal n is bit n - 1 of the mask: SIGTERM, 15, is 0x4000.
  const uint64_t bit = uint64_t(1) << (signal_number - 1);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    char state = 0;
    uint64_t pending = 0;
    if (!ReadStatus(pid, state, pending) || state == 'Z' || !(pending & bit)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool WaitUntilAsleep(pid_t pid) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    char state = 0;
    uint64_t pending = 0;
    if (!ReadStatus(pid, state, pending) || state == 'Z') return false;
    if (state == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Each prefix is tried with a real mount, since a namespace may be granted while mounting in it is
// refused. The trial mount disappears with its namespace.
std::string PrivateMountPrefix() {
  for (const char* prefix : {"unshare -r -m", "unshare -m"})
    if (RunCommand(std::string(prefix) + " sh -c 'mount -t tmpfs none /mnt'").status == 0)
      return prefix;
  return "";
}

std::string OwnFileSystem(const std::string& dir, int kilobytes, bool read_only) {
  const std::string keep = dir + ".kept";
  // The contents are copied aside first because the mount hides them, then copied back into the
  // tmpfs. The read-only remount has to come last, as the copy needs to write, and `&&` stops the
  // chain at the first failure.
  std::string commands = "mkdir " + keep + " && cp -a " + dir + "/. " + keep +
                         " && mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k none " +
                         dir + " && cp -a " + keep + "/. " + dir + " && rm -rf " + keep;
  if (read_only) commands += " && mount -o remount,ro " + dir;
  return commands;
}

}  // namespace qx::test
