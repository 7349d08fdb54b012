// The state file: read a prefix, and replace the whole file so that a failure at any point
// (full disk, a crash mid-write) leaves the previous file as it was.
//
// The new contents are written to an anonymous file in the target's folder (O_TMPFILE), which
// the kernel discards if the process dies, and only once they are on disk is the file given a
// temporary name and renamed over the target. So a kill leaves no partial file behind, except
// in the short gap between naming and renaming; the next save removes such a leftover. Where
// the file system has no anonymous files, a named temporary file is written instead.
//
// A folder that takes no new files from us (someone else's, a sticky one holding another
// user's file) can't get a replacement; a file we may write there is rewritten in place.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/files/state_files_testing.h"
#include "platform/platform.h"

namespace {

int RealOpenAnonymous(const char* dir, mode_t mode) {
  return open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

int RealMakeTemp(char* pattern) { return mkostemp(pattern, O_CLOEXEC); }

int RealOpenExisting(const char* name) {
  return open(name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
}

int RealLink(int fd, const char* name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // No /proc: linking by descriptor needs privileges, but root has them.
  return linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH);
}

const StateFileCalls kRealCalls = {
    RealOpenAnonymous, RealMakeTemp, fchmod, write, fsync, RealLink, rename, close, unlink,
    RealOpenExisting,  pwrite,       ftruncate,
};

}  // namespace

StateFileCalls stateFileCalls = kRealCalls;

const StateFileCalls& RealStateFileCalls() { return kRealCalls; }

namespace {

const char kPartialInfix[] = ".partial-";
constexpr size_t kSuffixLength = 6;
const char kSuffixChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomSuffix() {
  unsigned char bytes[kSuffixLength];
  if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    static unsigned counter = 0;
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    unsigned v = static_cast<unsigned>(ts.tv_nsec) ^ (static_cast<unsigned>(getpid()) << 16) ^ ++counter;
    for (unsigned char& b : bytes) {
      v = v * 1103515245u + 12345u;
      b = static_cast<unsigned char>(v >> 16);
    }
  }
  std::string suffix;
  for (unsigned char b : bytes) suffix += kSuffixChars[b % (sizeof kSuffixChars - 1)];
  return suffix;
}

// A temporary name left by a save that was killed: "<target>.partial-" and six letters or
// digits, a regular file. Only one copy of the program runs, so none of these is in use.
void RemoveLeftovers(const std::string& dir, const std::string& target) {
  const std::string prefix = BaseName(target) + kPartialInfix;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (const dirent* e = readdir(d)) {
    const std::string entry = e->d_name;
    if (entry.size() != prefix.size() + kSuffixLength || entry.compare(0, prefix.size(), prefix) != 0)
      continue;
    if (entry.find_first_not_of(kSuffixChars, prefix.size()) != std::string::npos) continue;
    const std::string path = dir + "/" + entry;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) stateFileCalls.unlink(path.c_str());
  }
  closedir(d);
}

struct NewFile {
  const struct stat* old;  // the file replaced, or null
  const unsigned char* data;
  int size;
};

// The kernel knows supplementary groups, ACLs and read-only mounts, so it decides. Root,
// whom it never refuses, still spares what has no write bit for anyone: that is what
// write-protected means to a user.
bool MayWrite(const std::string& path, const struct stat& st, int how) {
  if (faccessat(AT_FDCWD, path.c_str(), how, AT_EACCESS) != 0) return false;
  return geteuid() != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// In a sticky folder only the file's owner, the folder's owner or root may rename over it.
bool StickyForbidsReplacing(const struct stat& dirStat, const struct stat& old) {
  const uid_t uid = geteuid();
  return (dirStat.st_mode & S_ISVTX) != 0 && uid != 0 && uid != old.st_uid &&
         uid != dirStat.st_uid;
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

// Writes all of data, from the file's offset or (atStart) from its first byte.
bool WriteAll(int fd, const unsigned char* data, int size, bool atStart) {
  int done = 0;
  while (done < size) {
    const size_t left = static_cast<size_t>(size - done);
    const ssize_t n = atStart ? stateFileCalls.pwrite(fd, data + done, left, done)
                              : stateFileCalls.write(fd, data + done, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += static_cast<int>(n);
  }
  return true;
}

// Over the old contents, never emptying the file first: the new bytes, then the cut to their
// length. A reader sees the old record, the new one, or (if a write fails part-way) the new
// record's first bytes and the old ones after them; the file never gets shorter than it was
// before the new bytes are all in. Owner, mode, ACLs and hard links stay as they are.
int RewriteInPlace(const std::string& target, const struct stat& old, const unsigned char* data,
                   int size) {
  const int fd = stateFileCalls.openExisting(target.c_str());
  if (fd < 0) return -1;
  struct stat st;
  // The name may have been given to another file since it was judged.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != old.st_dev ||
      st.st_ino != old.st_ino) {
    stateFileCalls.close(fd);
    return -1;
  }
  bool ok = WriteAll(fd, data, size, true) && stateFileCalls.ftruncate(fd, size) == 0 &&
            stateFileCalls.fsync(fd) == 0;
  ok = stateFileCalls.close(fd) == 0 && ok;
  return ok ? 0 : -1;
}

// Mode and owner of the file replaced (or the usual ones for a new file), the data, and fsync.
bool FillFile(int fd, const NewFile& file) {
  if (file.old) {
    if (stateFileCalls.fchmod(fd, file.old->st_mode & 07777) != 0) return false;
    if (geteuid() == 0) (void)fchown(fd, file.old->st_uid, file.old->st_gid);
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    if (stateFileCalls.fchmod(fd, 0666 & ~mask) != 0) return false;
  }
  return WriteAll(fd, file.data, file.size, false) && stateFileCalls.fsync(fd) == 0;
}

enum class Outcome { kDone, kFailed, kUnsupported };

Outcome ReplaceViaAnonymousFile(const std::string& dir, const std::string& target,
                                const NewFile& file) {
  const int fd = stateFileCalls.openAnonymous(dir.c_str(), 0600);
  if (fd < 0)
    return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Outcome::kUnsupported
                                                                    : Outcome::kFailed;
  // Until it is linked, closing the descriptor discards the file: nothing to clean up.
  if (!FillFile(fd, file)) {
    stateFileCalls.close(fd);
    return Outcome::kFailed;
  }
  std::string temp;
  int linked = -1;
  for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
    temp = target + kPartialInfix + RandomSuffix();
    linked = stateFileCalls.link(fd, temp.c_str());
    if (linked != 0 && errno != EEXIST) break;
  }
  if (linked != 0) {
    const bool unsupported = errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP;
    stateFileCalls.close(fd);
    return unsupported ? Outcome::kUnsupported : Outcome::kFailed;
  }
  if (stateFileCalls.rename(temp.c_str(), target.c_str()) != 0) {
    stateFileCalls.unlink(temp.c_str());
    stateFileCalls.close(fd);
    return Outcome::kFailed;
  }
  // The data was on disk before the rename; a late error from close changes nothing.
  stateFileCalls.close(fd);
  return Outcome::kDone;
}

bool ReplaceViaNamedTemp(const std::string& target, const NewFile& file) {
  std::string temp = target + kPartialInfix + "XXXXXX";
  const int fd = stateFileCalls.makeTemp(&temp[0]);
  if (fd < 0) return false;
  bool ok = FillFile(fd, file);
  ok = stateFileCalls.close(fd) == 0 && ok;
  ok = ok && stateFileCalls.rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) stateFileCalls.unlink(temp.c_str());
  return ok;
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
  if (exists && (!S_ISREG(old.st_mode) || !MayWrite(target, old, W_OK))) return -1;
  struct stat dirStat;
  if (stat(dir.c_str(), &dirStat) != 0) return -1;
  const bool folderTakesFiles = MayWrite(dir, dirStat, W_OK | X_OK) &&
                                !(exists && StickyForbidsReplacing(dirStat, old));
  if (!folderTakesFiles) return exists ? RewriteInPlace(target, old, data, size) : -1;

  RemoveLeftovers(dir, target);
  const NewFile file{exists ? &old : nullptr, data, size};
  const Outcome outcome = ReplaceViaAnonymousFile(dir, target, file);
  if (outcome == Outcome::kFailed) return -1;
  if (outcome == Outcome::kUnsupported && !ReplaceViaNamedTemp(target, file)) return -1;
  // Make the rename itself durable.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    stateFileCalls.fsync(dirFd);
    stateFileCalls.close(dirFd);
  }
  return 0;
}
