// The state file: read a prefix, and replace the whole file so that a failure at any point
// (full disk, a crash mid-write) leaves the previous file as it was.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/platform.h"

namespace {

// Root ignores permission bits; a write-protected file must still be left alone, so judge
// by the bits of the class (owner, group, other) the caller falls in.
bool ModeAllowsWrite(const struct stat& st) {
  const uid_t uid = geteuid();
  if (st.st_uid == uid) return (st.st_mode & S_IWUSR) != 0;
  if (st.st_gid == getegid()) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file a (possibly symlinked) name finally stands for, so a link is written through
// instead of being replaced by a plain file.
bool ResolveTarget(const char* name, std::string& target) {
  target = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char link[PATH_MAX];
    const ssize_t n = readlink(target.c_str(), link, sizeof link - 1);
    if (n < 0) return false;
    link[n] = '\0';
    if (link[0] == '/')
      target = link;
    else
      target = DirectoryOf(target) + "/" + link;
  }
  return false;  // a loop of links
}

bool WriteAll(int fd, const unsigned char* data, int size) {
  int done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, static_cast<size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<int>(n);
  }
  return true;
}

}  // namespace

int ReadFilePrefix(const char* name, unsigned char* buffer, int capacity) {
  // Non-blocking open: a FIFO of that name must not hang the start.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  int total = 0;
  while (total < capacity) {
    const ssize_t n = read(fd, buffer + total, static_cast<size_t>(capacity - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  close(fd);
  return total;
}

int ReplaceFileContents(const char* name, const unsigned char* data, int size) {
  std::string target;
  if (!ResolveTarget(name, target)) return -1;
  const std::string dir = DirectoryOf(target);

  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && (!S_ISREG(old.st_mode) || !ModeAllowsWrite(old) ||
                 access(target.c_str(), W_OK) != 0))
    return -1;
  struct stat dirStat;
  if (stat(dir.c_str(), &dirStat) != 0 || !ModeAllowsWrite(dirStat) ||
      access(dir.c_str(), W_OK | X_OK) != 0)
    return -1;

  std::string temp = target + ".XXXXXX";
  const int fd = mkostemp(&temp[0], O_CLOEXEC);
  if (fd < 0) return -1;

  bool ok = true;
  if (exists) {
    ok = fchmod(fd, old.st_mode & 07777) == 0;
    if (ok && geteuid() == 0) (void)fchown(fd, old.st_uid, old.st_gid);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fd, 0666 & ~mask) == 0;
  }
  ok = ok && WriteAll(fd, data, size) && fsync(fd) == 0;
  ok = (close(fd) == 0) && ok;
  ok = ok && rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return -1;
  }
  // Make the rename itself durable.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return 0;
}
