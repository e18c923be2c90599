// SPDX-License-Identifier: MIT
#include "shell/data_directory.h"

#include <limits.h>
#include <sys/stat.h>

#include "core/file_names.h"
#include "platform/machine/dos_names.h"

namespace qx {

bool HoldsDataFile(const std::string& dir, const char* name) {
  char entry[NAME_MAX + 1];
  if (!MatchDosName(dir.c_str(), name, entry, sizeof entry)) return false;
  struct stat info;
  return stat((dir + "/" + entry).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

namespace {
// Found as the program will open them: whatever the letter case, so a
// directory copied from a DOS disk (QVX.HLP, GAUDEAMU.SND) counts too.
bool HoldsProgramData(const std::string& dir) {
  return HoldsDataFile(dir, kHelpFileName) || HoldsDataFile(dir, kDemoBlockFileName);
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

}  // namespace qx
