// SPDX-License-Identifier: MIT
#include "platform/hosts/executable_directory.h"

#include <unistd.h>

namespace qx {

std::string ExecutableDirectory() {
  char path[4096];
  // readlink writes no terminating zero, so one byte is kept free for it.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  const std::string file(path);
  const size_t slash = file.rfind('/');
  // The last slash is dropped too: /opt/demo/run gives /opt/demo.
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

}  // namespace qx
