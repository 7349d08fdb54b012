// Arbitrary bytes as the state file: the whole program runs on them (start, a few hundred frames
// of pointer input derived from the same bytes, save), and then the saved file is read back.
//
// Input layout: the whole input is "SAVEDATA.DAT" as found at start-up. The program reads only
// its first 128 bytes; the rest (or, for a short input, a stream seeded by a hash of the input)
// drives the pointer, so one input file reproduces a run exactly.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "configurator/lifecycle.h"
#include "configurator/program_state.h"
#include "configurator/state_block.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"

namespace {

constexpr int kMaxFrames = 300;

// The run works in a folder of its own; the fuzzer's corpus and crash files are named relative
// to the folder it was started in, so every input steps in and out again.
int startDirFd = -1;
int workDirFd = -1;

[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  fprintf(stderr, "state_fuzzer: %s %s\n", what, detail.c_str());
  if (startDirFd >= 0) (void)fchdir(startDirFd);
  abort();
}
#define CHECK(cond, ...) \
  do {                   \
    if (!(cond)) Fail("check failed: " #cond, ##__VA_ARGS__); \
  } while (0)

// The catalogue, spelled out here rather than taken from the program's tables, so a wrong
// entry there shows up as a load outside the catalogue.
std::set<std::string> ImageCatalogue() {
  std::set<std::string> paths;
  for (const char* name : {"bg1-1", "bg2", "ico", "c15", "c26", "basic", "fc1a", "fc1b", "fc2a",
                           "fc2b", "rc1a", "rc1b", "shadow1", "bg1-2", "ffca", "ffcb", "ffcc",
                           "ffcd", "ico-basic"})
    paths.insert(std::string("cg\\parts\\") + name + ".png");
  for (int n = 1; n <= 26; ++n) {
    paths.insert("cg\\parts\\fc-" + std::to_string(n) + ".png");
    paths.insert("cg\\d_f\\f-" + std::to_string(n) + ".png");
  }
  for (int n = 1; n <= 15; ++n) {
    paths.insert(std::string("cg\\parts\\rc-") + static_cast<char>('a' + n - 1) + ".png");
    paths.insert("cg\\d_basic\\r1-" + std::to_string(n) + ".png");
  }
  return paths;
}
const std::set<std::string> kCatalogue = ImageCatalogue();
constexpr int kFixedImageCount = 19 + 26 + 15;

// ---- Pointer script ------------------------------------------------------------------------

// Bytes for the script: the input past the state file, then a generator seeded from the input.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) {
    if (size > kStateFileSize) {
      tail_ = data + kStateFileSize;
      tailSize_ = size - kStateFileSize;
    }
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    state_ = h;
  }
  uint8_t Next() {
    if (pos_ < tailSize_) return tail_[pos_++];
    // splitmix64
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint8_t>(z ^ (z >> 31));
  }
  int Word() { return Next() | (Next() << 8); }

 private:
  const uint8_t* tail_ = nullptr;
  size_t tailSize_ = 0;
  size_t pos_ = 0;
  uint64_t state_;
};

struct Box {
  int x, y, w, h;
};

// Where presses matter: the five button rows, the icon button, every swatch cell of both grids.
std::vector<Box> Targets() {
  std::vector<Box> t;
  for (int k = 0; k < 5; ++k) t.push_back({923, 315 + 76 * k, 333, 63});
  t.push_back({1033, 116, 111, 93});
  const int colourX[] = {896, 989, 1082, 1175}, colourY[] = {37, 130, 223, 316, 409, 502, 594};
  for (int y : colourY)
    for (int x : colourX) t.push_back({x, y, 88, 88});
  const int variantX[] = {911, 979, 1049, 1119, 1189}, variantY[] = {71, 153, 234};
  for (int y : variantY)
    for (int x : variantX) t.push_back({x, y, 59, 59});
  return t;
}
const std::vector<Box> kTargets = Targets();

// A point in a box, or just off one of its edges, so both sides of every bound get tried.
void PointIn(const Box& b, ByteSource& src, int& x, int& y) {
  const uint8_t how = src.Next();
  x = b.x + src.Word() % b.w;
  y = b.y + src.Word() % b.h;
  switch (how & 7) {
    case 0: x = b.x - 1; break;
    case 1: x = b.x + b.w; break;
    case 2: y = b.y - 1; break;
    case 3: y = b.y + b.h; break;
    case 4: x = b.x; y = b.y + b.h - 1; break;
    default: break;
  }
}

std::vector<fake::FrameInput> MakeScript(ByteSource& src) {
  std::vector<fake::FrameInput> frames;
  while (static_cast<int>(frames.size()) < kMaxFrames) {
    const uint8_t kind = src.Next();
    fake::FrameInput f;
    if ((kind & 3) == 0) {
      // Anywhere, also outside the window.
      f.mouseX = src.Word() % 1500 - 110;
      f.mouseY = src.Word() % 940 - 110;
    } else {
      PointIn(kTargets[src.Next() % kTargets.size()], src, f.mouseX, f.mouseY);
    }
    f.buttons = (kind >> 2) & 7;
    if (kind & 0x20) f.secondButtons = (src.Next() & 7);
    const uint8_t length = src.Next();
    const int count = 1 + (length & 31);
    for (int i = 0; i < count && static_cast<int>(frames.size()) < kMaxFrames; ++i)
      frames.push_back(f);
    // Rarely, end the run the other ways the loop knows.
    if ((length >> 5) == 7 && (kind & 0xC0) == 0xC0) {
      frames.back().escapeAtEnd = true;
      break;
    }
    if ((length >> 5) == 6 && (kind & 0xC0) == 0xC0) {
      frames.back().keyReadFails = true;
      break;
    }
  }
  return frames;
}

// ---- Files ---------------------------------------------------------------------------------

std::string workDir;

void RemoveWorkDir() {
  if (workDir.empty()) return;
  const std::string cmd = "rm -rf '" + workDir + "'";
  (void)system(cmd.c_str());
}

void WriteWholeFile(const char* name, const uint8_t* data, size_t size) {
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  CHECK(fd >= 0);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    CHECK(n > 0);
    done += static_cast<size_t>(n);
  }
  close(fd);
}

std::vector<uint8_t> ReadWholeFile(const char* name) {
  std::vector<uint8_t> out;
  const int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  uint8_t buf[512];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  close(fd);
  return out;
}

std::vector<std::string> DirectoryEntries() {
  std::vector<std::string> names;
  DIR* d = opendir(".");
  CHECK(d != nullptr);
  while (dirent* e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  closedir(d);
  return names;
}

int32_t WordAt(const std::vector<uint8_t>& bytes, int index) {
  uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes[4 * index + b]) << (8 * b);
  return static_cast<int32_t>(v);
}

// What a word holds after the input is laid over `start`: the input's bytes where it reaches.
int32_t Overlay(int32_t start, const uint8_t* data, size_t size, int index) {
  uint32_t v = static_cast<uint32_t>(start);
  for (int b = 0; b < 4; ++b) {
    const size_t pos = 4 * static_cast<size_t>(index) + b;
    if (pos < size && pos < kStateFileSize)
      v = (v & ~(0xFFu << (8 * b))) | (static_cast<uint32_t>(data[pos]) << (8 * b));
  }
  return static_cast<int32_t>(v);
}

// ---- The checks on the call record ---------------------------------------------------------

void CheckCalls() {
  std::set<int> live;
  int soundHandle = 0;
  for (const fake::Call& c : fake::calls) {
    if (c.op == "LoadImageFile") {
      CHECK(kCatalogue.count(c.text) == 1, "load outside the catalogue: " + c.text);
      CHECK(c.args[0] == 0);
      CHECK(c.args[1] > 0, "the fake never fails a load here");
      live.insert(c.args[1]);
    } else if (c.op == "LoadSoundFile") {
      CHECK(c.text == "cg\\parts\\click.wav", c.text);
      CHECK(soundHandle == 0, "the sound is loaded once");
      soundHandle = c.args[2];
    } else if (c.op == "FreeImage") {
      const int h = c.args[0];
      CHECK(h == 0 || h == -1 || live.count(h) == 1, "free of a handle not held: " + std::to_string(h));
      live.erase(h);
    } else if (c.op == "DrawImage" || c.op == "DrawImageStretched") {
      const int h = c.args[c.op == "DrawImage" ? 2 : 4];
      CHECK(h == 0 || h == -1 || live.count(h) == 1, "draw of a handle not held: " + std::to_string(h));
    } else if (c.op == "PlaySoundHandle") {
      CHECK(c.args[0] == soundHandle && soundHandle != 0);
    } else if (c.op == "Sleep") {
      CHECK(c.args[0] >= 1 && c.args[0] <= 16, std::to_string(c.args[0]));
    }
  }
  // The fixed images, and at most one frame image and one variant image.
  CHECK(static_cast<int>(live.size()) <= kFixedImageCount + 2, std::to_string(live.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // tmpfs where there is one: every input saves twice, and fsync on a disk would dominate.
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string tmpl = std::string(base) + "/tintora-fuzz-XXXXXX";
  CHECK(mkdtemp(&tmpl[0]) != nullptr);
  workDir = tmpl;
  startDirFd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  workDirFd = open(workDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  CHECK(startDirFd >= 0 && workDirFd >= 0);
  atexit(RemoveWorkDir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHECK(fchdir(workDirFd) == 0);
  for (const std::string& name : DirectoryEntries()) unlink(name.c_str());
  WriteWholeFile("SAVEDATA.DAT", data, size);

  // Read alone, the input lays every word over the defaults byte for byte, except a panel
  // state outside 0..6, which is read as no panel.
  ResetProgramState();
  ResetStateBlock();
  StateBlock defaults = stateBlock;
  ReadStateFile();
  for (int i = 0; i < kStateWordCount; ++i) {
    int32_t expected = Overlay(StateWord(defaults, i), data, size, i);
    if (&StateWord(stateBlock, i) == &stateBlock.panelState && (expected < 0 || expected > 6))
      expected = 0;
    CHECK(StateWord(stateBlock, i) == expected, "word " + std::to_string(i) + " as read");
  }

  ByteSource src(data, size);
  fake::config = fake::Config{};
  fake::config.clockStart = src.Word() * 32767;  // anywhere up to the top of the count
  fake::config.presentCostMs = src.Next() % 20;
  fake::Reset();
  fake::Script(MakeScript(src));
  ResetProgramState();

  CHECK(WinMain() == 0);
  CheckCalls();

  // The save: exactly the record as it stands, 128 bytes, and nothing else left in the folder.
  const std::vector<uint8_t> saved = ReadWholeFile("SAVEDATA.DAT");
  CHECK(saved.size() == kStateFileSize, std::to_string(saved.size()));
  std::vector<uint8_t> expected(kStateFileSize);
  EncodeStateBlock(stateBlock, expected.data());
  CHECK(saved == expected);
  CHECK(DirectoryEntries().size() == 1, "a temporary file was left");

  // Words no frame writes pass from the input to the file: the reserved words, and the two
  // panel y words (over their default 15).
  for (int i : {24, 26, 27, 28, 29, 30}) CHECK(WordAt(saved, i) == Overlay(0, data, size, i));
  for (int i : {12, 14}) CHECK(WordAt(saved, i) == Overlay(15, data, size, i));
  // The record as saved has run through at least one reload, unless the first frame never got
  // that far (its key read failed).
  if (fake::CountOf("DrawImage") > 0) CHECK(WordAt(saved, 17) == 0);
  // Whatever the input held there, the panel state saved is one the program acts on.
  CHECK(WordAt(saved, 15) >= 0 && WordAt(saved, 15) <= 6, std::to_string(WordAt(saved, 15)));

  // Read back by a fresh program, the file gives the same record, and saving it again gives
  // the same bytes.
  ResetProgramState();
  ResetStateBlock();
  ReadStateFile();
  std::vector<uint8_t> reread(kStateFileSize);
  EncodeStateBlock(stateBlock, reread.data());
  CHECK(reread == saved);
  WriteStateFile();
  CHECK(ReadWholeFile("SAVEDATA.DAT") == saved, "the second save differs from the first");
  CHECK(DirectoryEntries().size() == 1, "a temporary file was left");

  // Empty the fake now rather than at the next input (its containers keep their capacity),
  // so every input frees what it allocated and the fuzzer's leak check stays quiet and cheap.
  fake::Reset();
  CHECK(fchdir(startDirFd) == 0);
  return 0;
}
