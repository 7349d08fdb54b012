// Scratch folders for tests, under $TMPDIR (or /tmp) on whatever file system lies there, and
// what a test needs to know of that file system.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace scratch {

inline std::string Root() {
  const char* dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}

// A new empty folder (mode 0700) named prefix-XXXXXX; "" when none can be made.
inline std::string MakeDir(const std::string& prefix) {
  const std::string pattern = Root() + "/" + prefix + "-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  return mkdtemp(name.data()) ? std::string(name.data()) : std::string();
}

// Removes a folder and all in it, also folders a test left without write rights.
inline void RemoveTree(const std::string& dir) {
  if (dir.empty()) return;
  // First pass, parents before children: open every folder up so its entries can go.
  nftw(dir.c_str(),
       [](const char* path, const struct stat* st, int type, FTW*) {
         if (type == FTW_D || type == FTW_DNR) chmod(path, (st->st_mode & 07777) | S_IRWXU);
         return 0;
       },
       16, FTW_PHYS);
  nftw(dir.c_str(),
       [](const char* path, const struct stat*, int, FTW*) {
         (void)remove(path);
         return 0;
       },
       16, FTW_DEPTH | FTW_PHYS);
}

// Whether the folder's file system gives anonymous files (O_TMPFILE) that can be named
// afterwards, as the state file's first way of saving needs. Overlayfs on older kernels and
// NFS don't; there the save takes a named temporary file from the start.
inline bool HasAnonymousFiles(const std::string& dir) {
  const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string name = dir + "/anonymous-file-probe";
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  bool named = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  if (!named && errno == ENOENT) named = linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
  if (named) unlink(name.c_str());
  close(fd);
  return named;
}

// Why the anonymous way of saving can't be proven in this folder, for a skip; "" when it can.
inline std::string NoAnonymousFiles(const std::string& dir) {
  if (HasAnonymousFiles(dir)) return "";
  return "the file system of " + Root() +
         " has no anonymous files (O_TMPFILE); the named temporary file's test runs";
}

}  // namespace scratch
