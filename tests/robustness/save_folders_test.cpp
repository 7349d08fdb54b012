// The save in folders as people have them: write rights that come from a supplementary group,
// root in someone else's folder, a folder that takes no new files, leftovers of a killed save,
// and a FIFO where the state file should be. The rights cases run the real save in a child
// process that has dropped to an unprivileged user.
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>

#include "tests/support/program_fixture.h"
#include "tests/support/rights.h"

namespace {

constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;
constexpr gid_t kTeam = 4242;      // a supplementary group of the user
constexpr uid_t kTeammate = 4243;  // another member of it

// In a forked child: become the user, with the team as its only supplementary group.
bool DropRights() {
  const gid_t groups[] = {kTeam};
  return setgroups(1, groups) == 0 && setresgid(kUserGroup, kUserGroup, kUserGroup) == 0 &&
         setresuid(kUser, kUser, kUser) == 0;
}

// Runs body in a child process, as the user when asUser is set; the child's exit status, or
// -1 when it didn't exit (killed by the alarm that guards against a hang, among others).
int InChild(bool asUser, int (*body)(const StateBlock&), const StateBlock& block) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    if (asUser && !DropRights()) _exit(100);
    _exit(body(block));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Save(const StateBlock& block) {
  stateBlock = block;
  WriteStateFile();
  return 0;
}

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (const dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
  closedir(d);
  return names;
}

class SaveFolders : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The user must reach the case folders inside.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  }

  // The file found before the save: its own choices and a tail past 128 bytes, so that it
  // differs from the saved record in content and length.
  static std::vector<unsigned char> OldFile() {
    StateBlock b = Defaults();
    b.frameColour = 9;
    b.variant = 4;
    b.reserved27 = 0x5A5A;
    std::vector<unsigned char> bytes = Encode(b);
    bytes.resize(200, 0xEE);
    return bytes;
  }
  static StateBlock NewRecord() {
    StateBlock b = Defaults();
    b.frameColour = 21;
    b.variant = 13;
    return b;
  }
};

enum class Result {
  kCreated,    // a new file holds the record
  kReplaced,   // the file holds the record and keeps its mode
  kInPlace,    // the same file, rewritten: inode, links, owner and mode kept
  kLeftAlone,  // the old file as it was
  kNothing,    // no file was made
};

struct Owned {
  uid_t uid;
  gid_t gid;
  mode_t mode;
};

struct RightsCase {
  const char* name;
  bool asUser;  // the user with the team group; otherwise root
  Owned folder;
  bool fileExists;
  Owned file;
  Result result;
};

const RightsCase kRightsCases[] = {
    {"team folder, no file yet", true, {0, kTeam, 02775}, false, {}, Result::kCreated},
    {"team folder, a teammate's group-writable file", true, {0, kTeam, 02775}, true,
     {kTeammate, kTeam, 0664}, Result::kReplaced},
    {"root in another user's ordinary folder, no file yet", false, {kUser, kUserGroup, 0755},
     false, {}, Result::kCreated},
    {"root in another user's ordinary folder, that user's file", false,
     {kUser, kUserGroup, 0755}, true, {kUser, kUserGroup, 0644}, Result::kReplaced},
    {"a folder the user can't write, its own file", true, {0, 0, 0755}, true,
     {kUser, kUserGroup, 0644}, Result::kInPlace},
    {"a folder the user can't write, a team-writable file", true, {0, 0, 0755}, true,
     {0, kTeam, 0660}, Result::kInPlace},
    {"a shared sticky folder, a teammate's group-writable file", true, {0, 0, 01777}, true,
     {kTeammate, kTeam, 0664}, Result::kInPlace},
    {"root, a write-protected folder, a writable file", false, {0, 0, 0555}, true, {0, 0, 0644},
     Result::kInPlace},
    {"root, a write-protected file", false, {0, 0, 0755}, true, {0, 0, 0444}, Result::kLeftAlone},
    {"the user, a file it can't write in a folder it can", true, {0, kTeam, 02775}, true,
     {0, 0, 0644}, Result::kLeftAlone},
    {"the user, a folder it can't write and no file", true, {0, 0, 0755}, false, {},
     Result::kNothing},
    {"root, a write-protected folder and no file", false, {0, 0, 0555}, false, {},
     Result::kNothing},
};

// What setting up a case and saving in it take beyond an ordinary user's rights: giving files
// to other users and setting their modes; a set-group-ID bit on a folder of a group not ours;
// becoming the user; or, for root's cases, the override whose limits they prove.
std::vector<int> Needs(const RightsCase& c) {
  std::vector<int> needs = {CAP_CHOWN, CAP_FOWNER};
  if (c.folder.mode & S_ISGID) needs.push_back(CAP_FSETID);
  if (c.asUser) {
    needs.push_back(CAP_SETUID);
    needs.push_back(CAP_SETGID);
  } else {
    needs.push_back(CAP_DAC_OVERRIDE);
  }
  return needs;
}

// "a teammate's file, no folder" -> "ATeammatesFileNoFolder"
std::string CaseName(const ::testing::TestParamInfo<RightsCase>& info) {
  std::string name;
  bool up = true;
  for (const char* p = info.param.name; *p; ++p) {
    if (*p == '\'') continue;
    if (isalnum(static_cast<unsigned char>(*p))) {
      name += up ? static_cast<char>(toupper(static_cast<unsigned char>(*p))) : *p;
      up = false;
    } else {
      up = true;
    }
  }
  return name;
}

class SaveFolderRights : public SaveFolders, public ::testing::WithParamInterface<RightsCase> {
 protected:
  // Why this case can't be set up and run here, or "".
  std::string CantRun(const RightsCase& c) {
    const std::string missing = rights::Missing(Needs(c));
    if (!missing.empty())
      return "needs " + missing + ", to give files to other users and " +
             (c.asUser ? "save as uid " + std::to_string(kUser) : std::string("see what root may write"));
    const std::string probe = dir_ + "/owner-probe";
    WriteFile(probe, {});
    const bool given = chown(probe.c_str(), kTeammate, kTeam) == 0;
    unlink(probe.c_str());
    if (!given) return "the kernel won't give a file to uid " + std::to_string(kTeammate);
    if (c.asUser && InChild(true, [](const StateBlock&) { return 0; }, StateBlock{}) != 0)
      return "can't switch to uid " + std::to_string(kUser) + " with group " + std::to_string(kTeam);
    return "";
  }
};

}  // namespace

TEST_P(SaveFolderRights, TheKernelDecidesTheUsersRightsAndRootSparesOnlyWriteProtectedThings) {
  const RightsCase& c = GetParam();
  const std::string why = CantRun(c);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::vector<unsigned char> old = OldFile();
  const StateBlock record = NewRecord();
  const std::string folder = dir_ + "/case";
  const std::string file = folder + "/SAVEDATA.DAT";
  const std::string link = dir_ + "/link";  // a second name of the file
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct stat before {};
  if (c.fileExists) {
    WriteFile(file, old);
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(chown(file.c_str(), c.file.uid, c.file.gid), 0);
    ASSERT_EQ(chmod(file.c_str(), c.file.mode), 0);
    ASSERT_EQ(stat(file.c_str(), &before), 0);
  }
  ASSERT_EQ(chown(folder.c_str(), c.folder.uid, c.folder.gid), 0);
  ASSERT_EQ(chmod(folder.c_str(), c.folder.mode), 0);

  ASSERT_EQ(chdir(folder.c_str()), 0);
  EXPECT_EQ(InChild(c.asUser, Save, record), 0);
  ASSERT_EQ(chdir(dir_.c_str()), 0);

  struct stat after {};
  const bool exists = stat(file.c_str(), &after) == 0;
  const std::vector<unsigned char> got = ReadFile(file);
  if (c.result != Result::kNothing) {
    ASSERT_TRUE(exists) << "no state file after the save";
  }
  switch (c.result) {
    case Result::kCreated:
      EXPECT_EQ(got, Encode(record));
      if (c.folder.mode & S_ISGID) {
        EXPECT_EQ(after.st_gid, c.folder.gid) << "the folder's group";
      }
      break;
    case Result::kReplaced:
      EXPECT_EQ(got, Encode(record)) << "the file was not saved";
      EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
      EXPECT_EQ(after.st_gid, before.st_gid);
      // Root must not take the user's file from them; a user can only save a file of its own.
      EXPECT_EQ(after.st_uid, c.asUser ? kUser : before.st_uid);
      break;
    case Result::kInPlace:
      EXPECT_EQ(got, Encode(record)) << "the file was not saved";
      EXPECT_EQ(after.st_ino, before.st_ino) << "not the same file";
      EXPECT_EQ(ReadFile(link), Encode(record)) << "the hard link lost the save";
      EXPECT_EQ(after.st_nlink, 2u);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
      break;
    case Result::kLeftAlone:
      EXPECT_EQ(got, old) << "a write-protected file was written";
      EXPECT_EQ(after.st_ino, before.st_ino);
      break;
    case Result::kNothing:
      EXPECT_FALSE(exists) << "a file was made in a folder that takes none";
      break;
  }
  // Whatever happened, nothing is left beside the state file.
  const bool kept = c.result != Result::kNothing;
  EXPECT_EQ(Entries(folder), kept ? std::set<std::string>{"SAVEDATA.DAT"} : std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveFolderRights, ::testing::ValuesIn(kRightsCases), CaseName);

// A killed save can leave a finished file under a temporary name; the next save removes it,
// and nothing else that merely looks like one.
TEST_F(SaveFolders, OnlyRegularLeftoversOfTheExactShapeAreSweptAway) {
  enum Kind { kFile, kFolder, kSymlink };
  const struct {
    const char* name;
    Kind kind;
    bool removed;
  } kEntries[] = {
      {"SAVEDATA.DAT.partial-Ab3xY9", kFile, true},
      {"SAVEDATA.DAT.partial-000000", kFile, true},
      {"SAVEDATA.DAT.partial-Ab3xY", kFile, false},    // five characters
      {"SAVEDATA.DAT.partial-Ab3xY9z", kFile, false},  // seven
      {"SAVEDATA.DAT.partial-Ab3_Y9", kFile, false},   // not a letter or digit
      {"SAVEDATA.DAT.partial-Ab3.Y9", kFile, false},
      {"SAVEDATA.DAT.partial-Ab3 Y9", kFile, false},
      {"savedata.dat.partial-Ab3xY9", kFile, false},   // another name
      {"OTHER.DAT.partial-Ab3xY9", kFile, false},
      {"SAVEDATA.DAT.partial-Dir123", kFolder, false},
      {"SAVEDATA.DAT.partial-Lnk123", kSymlink, false},
  };
  WriteFile("target", {1, 2, 3});
  for (const auto& e : kEntries) {
    if (e.kind == kFile) {
      WriteFile(e.name, {7});
    } else if (e.kind == kFolder) {
      ASSERT_EQ(mkdir(e.name, 0755), 0);
    } else {
      ASSERT_EQ(symlink("target", e.name), 0);
    }
  }
  ResetStateBlock();
  WriteStateFile();

  const std::set<std::string> left = Entries(".");
  EXPECT_EQ(ReadFile("SAVEDATA.DAT").size(), 128u);
  EXPECT_EQ(ReadFile("target"), std::vector<unsigned char>({1, 2, 3})) << "a link was followed";
  for (const auto& e : kEntries) {
    EXPECT_EQ(left.count(e.name), e.removed ? 0u : 1u)
        << e.name << (e.removed ? " was kept" : " was removed");
  }
}

// Opening a FIFO for reading waits for a writer that never comes.
TEST_F(SaveFolders, AFifoNamedLikeTheStateFileDoesNotHangTheStartAndLeavesTheDefaults) {
  ASSERT_EQ(mkfifo("SAVEDATA.DAT", 0666), 0);
  const int status = InChild(
      false,
      [](const StateBlock&) {
        Initialize();
        StateBlock expected = Defaults();
        expected.reloadPending = 1;
        if (Encode(stateBlock) != Encode(expected)) return 1;
        stateBlock.frameColour = 5;
        WriteStateFile();
        return 0;
      },
      StateBlock{});
  EXPECT_NE(status, -1) << "the start or the save hung on the FIFO";
  EXPECT_NE(status, 1) << "the start changed the defaults";
  EXPECT_EQ(status, 0);
  struct stat st;
  ASSERT_EQ(lstat("SAVEDATA.DAT", &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}
