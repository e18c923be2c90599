// SPDX-License-Identifier: MIT
#include "tests/support/command.h"

#include <sys/wait.h>

#include <cstdio>

#include "tests/support/temp_dir.h"

namespace qx::test {

CommandRun RunCommand(const std::string& command_line) {
  const TempDir dir;
  CommandRun run;
  // The braces make the redirection cover the whole command line, so errors from each command of a
  // list or pipeline go to the file.
  FILE* pipe = popen(("{ " + command_line + "; } 2>" + (dir / "err")).c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.out += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Read after pclose has waited, so the output is complete.
  run.err = ReadText(dir / "err");
  return run;
}

}  // namespace qx::test
