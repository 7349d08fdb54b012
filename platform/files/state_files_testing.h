// For tests only: the system calls through which ReplaceFileContents writes, so a test can make
// any step of a save fail, in a replacement or in a rewrite in place. They default to the real
// calls; the program never changes them.
#pragma once
#include <sys/types.h>

struct StateFileCalls {
  int (*openAnonymous)(const char* dir, mode_t mode);  // open(dir, O_TMPFILE | O_WRONLY)
  int (*makeTemp)(char* pattern);                      // mkostemp(pattern, O_CLOEXEC)
  int (*fchmod)(int fd, mode_t mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*link)(int fd, const char* name);  // gives the anonymous file fd a name
  int (*rename)(const char* from, const char* to);
  int (*close)(int fd);
  int (*unlink)(const char* name);
  // Rewriting in place, where the folder takes no new files:
  int (*openExisting)(const char* name);  // open(name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW ...)
  ssize_t (*pwrite)(int fd, const void* data, size_t size, off_t offset);
  int (*ftruncate)(int fd, off_t length);
};

extern StateFileCalls stateFileCalls;

// The real calls, to restore after a test.
const StateFileCalls& RealStateFileCalls();
