#include "shell/data_directory.h"

#include <unistd.h>

#include "core/file_names.h"

namespace qx {

namespace {
bool HoldsProgramData(const std::string& dir) {
  return access((dir + "/" + kHelpFileName).c_str(), F_OK) == 0 ||
         access((dir + "/" + kDemoBlockFileName).c_str(), F_OK) == 0;
}
}  // namespace

std::string FindDataDirectory(const std::string& executable_dir, const std::string& built_for) {
  if (HoldsProgramData(".")) return ".";
  if (!executable_dir.empty()) {
    for (const std::string& dir : {executable_dir + "/../share/quavex", executable_dir + "/share"})
      if (HoldsProgramData(dir)) return dir;
  }
  if (!built_for.empty() && HoldsProgramData(built_for)) return built_for;
  return ".";
}

std::string ExecutableDirectory() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return "";
  path[n] = 0;
  const std::string file(path);
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "" : file.substr(0, slash);
}

}  // namespace qx
