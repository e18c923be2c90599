// SPDX-License-Identifier: MIT
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include "build_config.h"
#include "platform/hosts/executable_directory.h"
#include "tools/quavex_record/video_writer.h"

namespace qx {
namespace {

constexpr const char* kModule = "quavex-video.so";
constexpr const char* kEntry = "quavex_new_video_writer";

}  // namespace

VideoContainer VideoContainerOf(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos)
    return VideoContainer::None;
  const char* extension = path.c_str() + dot + 1;
  if (strcasecmp(extension, "mp4") == 0) return VideoContainer::Mp4;
  if (strcasecmp(extension, "webm") == 0) return VideoContainer::WebM;
  return VideoContainer::None;
}

std::unique_ptr<VideoWriter> LoadVideoWriter(std::string& why) {
  // Beside the executable in a build tree; below its prefix when installed
  // (whatever the prefix); where the installation it was built for puts it.
  const std::string dir = ExecutableDirectory();
  std::string places[3] = {"", "", QX_VIDEO_MODULE_DIR "/" + std::string(kModule)};
  if (!dir.empty()) {
    places[0] = dir + "/" + kModule;
    places[1] = dir + "/../" QX_VIDEO_MODULE_SUBDIR "/" + kModule;
  }
  why = std::string("the video module ") + kModule + " is not installed";
  for (const std::string& path : places) {
    if (path.empty() || access(path.c_str(), F_OK) != 0) continue;
    // Kept loaded for the rest of the process: the writer's code is in it.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      why = dlerror();
      return nullptr;
    }
    using Entry = VideoWriter* (*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(module, kEntry));
    if (!entry) {
      why = path + " has no " + kEntry;
      return nullptr;
    }
    why.clear();
    return std::unique_ptr<VideoWriter>(entry());
  }
  return nullptr;
}

}  // namespace qx
