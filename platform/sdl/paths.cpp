// Catalogue paths onto the file system: '\' separators, and letter case forgiven per
// component, since asset trees often come from case-insensitive systems.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/sdl/sdl_state.h"

namespace sdlplatform {
namespace {

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The entry of `folder` equal to `name` but for ASCII case; the smallest such name when
// several match, so the choice doesn't depend on directory order.
bool FindCaseInsensitive(const std::string& folder, const std::string& name, std::string* found) {
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return false;
  bool any = false;
  while (dirent* entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) != 0) continue;
    if (!any || *found > entry->d_name) *found = entry->d_name;
    any = true;
  }
  closedir(dir);
  return any;
}

}  // namespace

bool ResolveAssetPath(const char* path, std::string* resolved) {
  if (path == nullptr || *path == '\0') return false;
  std::string plain(path);
  for (char& c : plain) {
    if (c == '\\') c = '/';
  }
  if (IsRegularFile(plain)) {
    *resolved = plain;
    return true;
  }

  std::vector<std::string> parts;
  std::string current;
  for (char c : plain) {
    if (c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);

  std::string built = plain[0] == '/' ? "/" : "";
  for (const std::string& part : parts) {
    std::string candidate = built + part;
    if (!Exists(candidate)) {
      std::string match;
      if (part == "." || part == ".." || !FindCaseInsensitive(built, part, &match)) return false;
      candidate = built + match;
    }
    built = candidate + "/";
  }
  built.pop_back();
  if (!IsRegularFile(built)) return false;
  *resolved = built;
  return true;
}

}  // namespace sdlplatform
