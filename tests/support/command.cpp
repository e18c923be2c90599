// SPDX-License-Identifier: MIT
#include "tests/support/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/support/temp_dir.h"

namespace qx::test {

CommandRun RunCommand(const std::string& command_line) {
  const TempDir dir;
  CommandRun run;
  FILE* pipe = popen(("{ " + command_line + "; } 2>" + (dir / "err")).c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadText(dir / "err");
  return run;
}

pid_t StartCommand(const std::vector<std::string>& argv, const std::string& stderr_path) {
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, words.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool WaitForFileSize(const std::string& path, uintmax_t bytes, int seconds) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size >= bytes) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string PrivateMountPrefix() {
  for (const char* prefix : {"unshare -r -m", "unshare -m"})
    if (RunCommand(std::string(prefix) + " sh -c 'mount -t tmpfs none /mnt'").status == 0)
      return prefix;
  return "";
}

std::string OwnFileSystem(const std::string& dir, int kilobytes, bool read_only) {
  const std::string keep = dir + ".kept";
  std::string commands = "mkdir " + keep + " && cp -a " + dir + "/. " + keep +
                         " && mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k none " +
                         dir + " && cp -a " + keep + "/. " + dir + " && rm -rf " + keep;
  if (read_only) commands += " && mount -o remount,ro " + dir;
  return commands;
}

}  // namespace qx::test
