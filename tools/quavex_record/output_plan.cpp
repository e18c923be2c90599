// SPDX-License-Identifier: MIT
#include "tools/quavex_record/output_plan.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "core/file_names.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const fs::path& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

// What writing to `path` reaches: links at its end followed (a dangling one
// too: writing creates its target), the folders resolved, and what does not
// exist yet as written.
fs::path Reached(const std::string& path) {
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  if (error) at = path;
  for (int depth = 0; depth < 40; ++depth) {  // the kernel's own bound on links
    if (!fs::is_symlink(fs::symlink_status(at, error))) break;
    const fs::path target = fs::read_symlink(at, error);
    if (error) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  const fs::path resolved = fs::weakly_canonical(at, error);
  return error ? at.lexically_normal() : resolved;
}

fs::path FolderOf(const std::string& path) {
  std::error_code error;
  fs::path at = fs::absolute(path, error);
  if (error) at = path;
  const fs::path resolved = fs::weakly_canonical(at.parent_path(), error);
  return error ? at.parent_path().lexically_normal() : resolved;
}

// The names the program reads in its data folder, whatever their case: the
// help file and any block file.
bool IsDataFileName(const std::string& name) {
  const size_t extension = std::strlen(kBlockFileExtension);
  return strcasecmp(name.c_str(), kHelpFileName) == 0 ||
         (name.size() > extension + 1 && name[name.size() - extension - 1] == '.' &&
          strcasecmp(name.c_str() + name.size() - extension, kBlockFileExtension) == 0);
}

const char* DataFileKind(const std::string& name) {
  return strcasecmp(name.c_str(), kHelpFileName) == 0 ? "the help file" : "a block file (.snd)";
}

// `inner` lies below `outer`.
bool Below(const fs::path& inner, const fs::path& outer) {
  const auto [stop, _] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return stop == outer.end() && inner != outer;
}

struct Place {
  std::string option, path;
  PlannedOutput::Kind kind = PlannedOutput::Kind::File;
  fs::path reached;
  fs::path named_folder;  // the folder the name is given in
  std::string name;
  std::optional<Identity> identity;  // when it exists
};

Place Locate(const PlannedOutput& output) {
  Place place;
  place.option = output.option;
  place.path = output.path;
  place.kind = output.kind;
  place.reached = Reached(output.path);
  place.named_folder = FolderOf(output.path);
  place.name = fs::path(output.path).filename().string();
  place.identity = IdentityOf(output.path);
  return place;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

bool SameFile(const Place& a, const Place& b) {
  if (a.identity && b.identity) return *a.identity == *b.identity;
  return a.reached == b.reached;
}

// Where the name of `place`, or what a write through it reaches, is a file
// the program reads in the data folder: the reason, or "".
std::string ReadByTheProgram(const Place& place, const fs::path& data_folder,
                             const std::optional<Identity>& data_identity) {
  const std::pair<fs::path, std::string> names[] = {
      {place.named_folder, place.name},
      {place.reached.parent_path(), place.reached.filename().string()}};
  for (const auto& [folder, name] : names) {
    if (!IsDataFileName(name)) continue;
    const std::optional<Identity> folder_identity = IdentityOf(folder);
    const bool in_data_folder = folder_identity && data_identity
                                    ? *folder_identity == *data_identity
                                    : folder == data_folder;
    if (in_data_folder) return std::string(DataFileKind(name)) + " the program reads";
  }
  return "";
}

// The help and block files of the data folder that exist, by identity (a
// hard link or a link to one is the same file).
std::vector<std::pair<std::string, Identity>> DataFiles(const fs::path& data_folder) {
  std::vector<std::pair<std::string, Identity>> files;
  DIR* listing = opendir(data_folder.c_str());
  if (!listing) return files;
  while (const dirent* entry = readdir(listing)) {
    if (!IsDataFileName(entry->d_name)) continue;
    const fs::path path = data_folder / entry->d_name;
    struct stat info;
    if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
      files.emplace_back(entry->d_name, Identity{info.st_dev, info.st_ino});
  }
  closedir(listing);
  return files;
}

}  // namespace

std::string OutputCollision(const std::vector<PlannedOutput>& outputs, const std::string& data_dir,
                            const std::vector<std::string>& inputs) {
  // Writing to the null device loses nothing, however many outputs go there.
  const std::optional<Identity> null_device = IdentityOf("/dev/null");
  std::vector<Place> places;
  for (const PlannedOutput& output : outputs) {
    Place place = Locate(output);
    if (!(place.identity && null_device && *place.identity == *null_device))
      places.push_back(std::move(place));
  }
  const std::string kCollide = "outputs collide: ";

  for (size_t i = 0; i < places.size(); ++i) {
    for (size_t j = i + 1; j < places.size(); ++j) {
      const Place &a = places[i], &b = places[j];
      if (SameFile(a, b))
        return kCollide + a.option + " " + Quoted(a.path) + " and " + b.option + " " +
               Quoted(b.path) + " are the same file";
      for (const auto& [inner, outer] : {std::pair{&a, &b}, std::pair{&b, &a}})
        if (outer->kind == PlannedOutput::Kind::Folder && Below(inner->reached, outer->reached))
          return kCollide + inner->option + " " + Quoted(inner->path) + " is inside the " +
                 outer->option + " folder " + Quoted(outer->path);
    }
  }

  const fs::path data_folder = Reached(data_dir);
  const std::optional<Identity> data_identity = IdentityOf(data_folder);
  const auto data_files = DataFiles(data_folder);
  for (const Place& place : places) {
    if (const std::string why = ReadByTheProgram(place, data_folder, data_identity); !why.empty())
      return kCollide + place.option + " " + Quoted(place.path) + " is " + why;
    for (const auto& [name, identity] : data_files)
      if (place.identity && *place.identity == identity)
        return kCollide + place.option + " " + Quoted(place.path) + " is " + DataFileKind(name) +
               " the program reads (" + Quoted(name) + " in " + Quoted(data_dir) + ")";
    for (const std::string& input : inputs) {
      const Place read = Locate({"", input, PlannedOutput::Kind::File});
      if (SameFile(place, read))
        return kCollide + place.option + " " + Quoted(place.path) + " is " + Quoted(input) +
               ", which the program reads";
    }
  }
  return "";
}

}  // namespace qx
