// A save that fails at each of its steps. The program runs its whole life on the scripted
// platform (start, frames, save at the end) with one system call of the save made to fail;
// afterwards "SAVEDATA.DAT" is the old file or the new record, whole, nothing else lies beside
// it, and the program still ends with status 0. In a folder that takes no new files the file
// is rewritten in place, where a write that fails part-way leaves the new record's first bytes
// over the old file.
#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/files/state_files_testing.h"
#include "tests/support/program_fixture.h"
#include "tests/support/scratch.h"

namespace {

enum Op {
  kOpenAnonymous, kMakeTemp, kFchmod, kWrite, kFsync, kLink, kRename, kClose, kUnlink,
  kOpenExisting, kPwrite, kFtruncate, kOpCount
};
const char* const kOpNames[kOpCount] = {"openAnonymous", "makeTemp", "fchmod",       "write",
                                        "fsync",         "link",     "rename",       "close",
                                        "unlink",        "openExisting", "pwrite",   "ftruncate"};

// The fault to inject: the n-th call (1-based) of one operation, or the n-th call of any
// operation when op is kOpCount.
struct Injection {
  Op op = kOpCount;
  int nth = 0;
  int error = EIO;
  bool noAnonymous = false;  // the file system has no O_TMPFILE
  int firstWriteBytes = 0;   // > 0: the first write (or pwrite) takes only this many bytes
} injection;

int counts[kOpCount];
int totalCalls;
bool fired;
Op firedOp;

// True when this call is to fail; sets errno.
bool Hit(Op op) {
  ++counts[op];
  ++totalCalls;
  const bool hit = injection.op == kOpCount ? totalCalls == injection.nth
                                            : (op == injection.op && counts[op] == injection.nth);
  if (hit) {
    fired = true;
    firedOp = op;
    errno = injection.error;
  }
  return hit;
}

const StateFileCalls& real = RealStateFileCalls();

// The named rows take the way a file system without O_TMPFILE leaves; the others must get the
// anonymous file they prove.
int OpenAnonymous(const char* dir, mode_t mode) {
  if (injection.noAnonymous) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (Hit(kOpenAnonymous)) return -1;
  const int fd = real.openAnonymous(dir, mode);
  if (fd < 0) ADD_FAILURE() << "no anonymous file here: " << strerror(errno);
  return fd;
}
int MakeTemp(char* pattern) { return Hit(kMakeTemp) ? -1 : real.makeTemp(pattern); }
int Fchmod(int fd, mode_t mode) { return Hit(kFchmod) ? -1 : real.fchmod(fd, mode); }
ssize_t Write(int fd, const void* data, size_t size) {
  if (Hit(kWrite)) return -1;
  if (counts[kWrite] == 1 && injection.firstWriteBytes > 0)
    size = std::min(size, static_cast<size_t>(injection.firstWriteBytes));
  return real.write(fd, data, size);
}
int Fsync(int fd) { return Hit(kFsync) ? -1 : real.fsync(fd); }
int Link(int fd, const char* name) { return Hit(kLink) ? -1 : real.link(fd, name); }
int Rename(const char* from, const char* to) { return Hit(kRename) ? -1 : real.rename(from, to); }
// A failing close still releases the descriptor, as on Linux.
int Close(int fd) {
  if (!Hit(kClose)) return real.close(fd);
  real.close(fd);
  errno = injection.error;
  return -1;
}
int Unlink(const char* name) { return Hit(kUnlink) ? -1 : real.unlink(name); }
int OpenExisting(const char* name) { return Hit(kOpenExisting) ? -1 : real.openExisting(name); }
ssize_t Pwrite(int fd, const void* data, size_t size, off_t offset) {
  if (Hit(kPwrite)) return -1;
  if (counts[kPwrite] == 1 && injection.firstWriteBytes > 0)
    size = std::min(size, static_cast<size_t>(injection.firstWriteBytes));
  return real.pwrite(fd, data, size, offset);
}
int Ftruncate(int fd, off_t length) { return Hit(kFtruncate) ? -1 : real.ftruncate(fd, length); }

const StateFileCalls kInjecting = {OpenAnonymous, MakeTemp, Fchmod,       Write,  Fsync,
                                   Link,          Rename,   Close,        Unlink, OpenExisting,
                                   Pwrite,        Ftruncate};

enum class After { kOld, kNew };

struct Case {
  const char* name;
  Injection injection;
  After after;  // with an old file present; without one, kOld means no file at all
};

std::vector<std::string> Entries() {
  std::vector<std::string> names;
  DIR* d = opendir(".");
  while (const dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  return names;
}

class SaveFaults : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    injection = Injection{};
    std::fill(std::begin(counts), std::end(counts), 0);
    totalCalls = 0;
    fired = false;
    stateFileCalls = kInjecting;
  }
  void TearDown() override {
    stateFileCalls = RealStateFileCalls();
    ProgramTest::TearDown();
  }

  void EachStepThatFails(bool named);
  void FailEveryCallInTurn(int way);

  // The old file: a choice of its own and reserved words set, so it differs from any record
  // the run could save.
  static std::vector<unsigned char> OldFile() {
    StateBlock b = Defaults();
    b.frameColour = 9;
    b.variant = 4;
    b.reserved27 = 0x5A5A;
    return Encode(b);
  }

  // Runs the program's whole life with the fault injected and returns the record it saved.
  // A locked folder has no write bit for anyone, so even root makes no file in it.
  static std::vector<unsigned char> RunWith(const Injection& fault, bool lockedFolder = false) {
    fake::Reset();
    ResetProgramState();
    std::fill(std::begin(counts), std::end(counts), 0);
    totalCalls = 0;
    fired = false;
    injection = fault;
    fake::Script({At(1000, 340, kMouseLeft), At(1000, 340)});
    if (lockedFolder) {
      EXPECT_EQ(chmod(".", 0555), 0);
    }
    EXPECT_EQ(WinMain(), 0);
    if (lockedFolder) {
      EXPECT_EQ(chmod(".", 0755), 0);
    }
    return Encode(stateBlock);
  }
};

const Case kCases[] = {
    {"creating the anonymous file fails", {kOpenAnonymous, 1, EIO}, After::kOld},
    {"no space for the anonymous file", {kOpenAnonymous, 1, ENOSPC}, After::kOld},
    {"setting its mode fails", {kFchmod, 1, EPERM}, After::kOld},
    {"the write fails", {kWrite, 1, EIO}, After::kOld},
    {"the disk fills after part of the write", {kWrite, 2, ENOSPC, false, 50}, After::kOld},
    {"an interrupted write is retried", {kWrite, 1, EINTR}, After::kNew},
    {"a short write is continued", {kOpCount, 0, EIO, false, 50}, After::kNew},
    {"fsync fails", {kFsync, 1, EIO}, After::kOld},
    {"naming the finished file fails", {kLink, 1, EIO}, After::kOld},
    {"the temporary name is taken", {kLink, 1, EEXIST}, After::kNew},
    {"no way to name an anonymous file", {kLink, 1, ENOENT}, After::kNew},
    {"the rename fails", {kRename, 1, EIO}, After::kOld},
    {"close after the rename fails", {kClose, 1, EIO}, After::kNew},
    {"fsync of the folder fails", {kFsync, 2, EIO}, After::kNew},
    // File systems without O_TMPFILE: a named temporary file from the start.
    {"named: creating the temporary file fails", {kMakeTemp, 1, EIO, true}, After::kOld},
    {"named: the write fails", {kWrite, 1, ENOSPC, true}, After::kOld},
    {"named: the disk fills after part of the write", {kWrite, 2, ENOSPC, true, 50}, After::kOld},
    {"named: fsync fails", {kFsync, 1, EIO, true}, After::kOld},
    {"named: close fails", {kClose, 1, EIO, true}, After::kOld},
    {"named: the rename fails", {kRename, 1, EIO, true}, After::kOld},
    {"named: nothing fails", {kOpCount, 0, EIO, true}, After::kNew},
};

}  // namespace

// The rows of one way of saving: the anonymous file, or a named one from the start.
void SaveFaults::EachStepThatFails(bool named) {
  for (const Case& c : kCases) {
    if (c.injection.noAnonymous != named) continue;
    for (bool oldPresent : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (oldPresent ? ", old file present" : ", no old file"));
      for (const std::string& n : Entries()) unlink(n.c_str());
      const std::vector<unsigned char> old = OldFile();
      if (oldPresent) WriteFile("SAVEDATA.DAT", old);

      const std::vector<unsigned char> record = RunWith(c.injection);
      ASSERT_NE(record, old);
      if (c.injection.op != kOpCount) {
        EXPECT_TRUE(fired) << "the fault was never reached";
      }
      if (c.injection.firstWriteBytes > 0) {
        EXPECT_GE(counts[kWrite], 2) << "the short write never happened";
      }

      if (c.after == After::kNew) {
        EXPECT_EQ(ReadFile("SAVEDATA.DAT"), record);
      } else if (oldPresent) {
        EXPECT_EQ(ReadFile("SAVEDATA.DAT"), old);
      } else {
        EXPECT_EQ(access("SAVEDATA.DAT", F_OK), -1) << "a failed first save made a file";
      }
      EXPECT_EQ(Entries(), std::vector<std::string>(
                               c.after == After::kOld && !oldPresent ? 0 : 1, "SAVEDATA.DAT"));
    }
  }
}

TEST_F(SaveFaults, EachStepThatFailsLeavesTheOldFileOrTheNewRecordAndNoTemporaryFile) {
  const std::string why = scratch::NoAnonymousFiles(dir_);
  if (!why.empty()) GTEST_SKIP() << why;
  EachStepThatFails(false);
}

TEST_F(SaveFaults, EachStepThatFailsOnANamedTemporaryFileLeavesTheOldFileOrTheNewRecord) {
  EachStepThatFails(true);
}

enum Way { kAnonymous, kNamed, kInPlace };

// Every call of one way of saving in turn fails (an anonymous file, a named one as on a file
// system without O_TMPFILE, a rewrite in a folder that takes no new files), until a save gets
// through untouched.
void SaveFaults::FailEveryCallInTurn(int way) {
  const char* const kWayNames[] = {"anonymous", "named", "in place"};
  int oldKept = 0, newSaved = 0;
  for (int nth = 1; nth < 100; ++nth) {
    SCOPED_TRACE(std::string(kWayNames[way]) + ", call " + std::to_string(nth));
    for (const std::string& n : Entries()) unlink(n.c_str());
    const std::vector<unsigned char> old = OldFile();
    WriteFile("SAVEDATA.DAT", old);

    const std::vector<unsigned char> record =
        RunWith(Injection{kOpCount, nth, EIO, way == kNamed}, way == kInPlace);

    const std::vector<unsigned char> got = ReadFile("SAVEDATA.DAT");
    const std::string failed = fired ? kOpNames[firedOp] : "nothing";
    ASSERT_TRUE(got == old || got == record) << got.size() << " bytes, neither file; failed: " << failed;
    (got == old ? oldKept : newSaved)++;
    EXPECT_EQ(Entries(), std::vector<std::string>{"SAVEDATA.DAT"}) << "failed: " << failed;
    if (!fired) break;  // the save ran to its end without reaching call nth
  }
  // Failing early keeps the old file; once the failure is past the rename (in place: past
  // the write), the new one is there; the last round failed nothing.
  EXPECT_GE(oldKept, way == kInPlace ? 2 : 3);
  EXPECT_GE(newSaved, 2);
}

TEST_F(SaveFaults, FailingEveryCallOfAnAnonymousFileInTurnNeverLosesTheFile) {
  const std::string why = scratch::NoAnonymousFiles(dir_);
  if (!why.empty()) GTEST_SKIP() << why;
  FailEveryCallInTurn(kAnonymous);
}

TEST_F(SaveFaults, FailingEveryCallOfANamedTemporaryFileInTurnNeverLosesTheFile) {
  FailEveryCallInTurn(kNamed);
}

TEST_F(SaveFaults, FailingEveryCallOfARewriteInPlaceInTurnNeverLosesTheFile) {
  FailEveryCallInTurn(kInPlace);
}

namespace {

// What a rewrite in place leaves: the old file with the first newBytes of the record over
// it, cut to the record's length when cut is set.
struct InPlaceCase {
  const char* name;
  Injection injection;
  int newBytes;
  bool cut;
};

const InPlaceCase kInPlaceCases[] = {
    {"opening the file fails", {kOpenExisting, 1, EACCES}, 0, false},
    {"the write fails", {kPwrite, 1, EIO}, 0, false},
    {"the write fails part-way", {kPwrite, 2, ENOSPC, false, 50}, 50, false},
    {"an interrupted write is retried", {kPwrite, 1, EINTR}, 128, true},
    {"a short write is continued", {kOpCount, 0, EIO, false, 50}, 128, true},
    {"cutting the file fails", {kFtruncate, 1, EIO}, 128, false},
    {"fsync fails", {kFsync, 1, EIO}, 128, true},
    {"close fails", {kClose, 1, EIO}, 128, true},
    {"nothing fails", {kOpCount, 0, EIO}, 128, true},
};

}  // namespace

// The old file is longer than a record, so that a missed cut shows. It is never emptied and
// never shorter than before: the bytes not yet written are still the old ones.
TEST_F(SaveFaults, ARewriteInPlaceThatFailsNeverEmptiesOrShortensTheFile) {
  for (const InPlaceCase& c : kInPlaceCases) {
    SCOPED_TRACE(c.name);
    for (const std::string& n : Entries()) unlink(n.c_str());
    std::vector<unsigned char> old = OldFile();
    old.resize(200, 0xEE);
    WriteFile("SAVEDATA.DAT", old);
    struct stat before;
    ASSERT_EQ(stat("SAVEDATA.DAT", &before), 0);

    const std::vector<unsigned char> record = RunWith(c.injection, true);
    if (c.injection.op != kOpCount) {
      EXPECT_TRUE(fired) << "the fault was never reached";
    }
    if (c.injection.firstWriteBytes > 0) {
      EXPECT_GE(counts[kPwrite], 2) << "the short write never happened";
    }
    std::vector<unsigned char> expected = old;
    std::copy(record.begin(), record.begin() + c.newBytes, expected.begin());
    if (c.cut) expected.resize(record.size());
    EXPECT_EQ(ReadFile("SAVEDATA.DAT"), expected);
    struct stat after;
    ASSERT_EQ(stat("SAVEDATA.DAT", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced, not rewritten";
    EXPECT_EQ(Entries(), std::vector<std::string>{"SAVEDATA.DAT"});
  }
}
