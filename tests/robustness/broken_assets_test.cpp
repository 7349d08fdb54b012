// The real program on a damaged asset tree: files of the catalogue missing, empty, cut short,
// random, of another format, or PNGs whose header asks for 30000 x 30000 pixels. Each run
// starts the program in a real window (Xvfb), clicks through both panels for a few hundred
// frames, ends it with Escape and checks: status 0, no sanitizer report, peak resident memory
// under the bound, and a 128-byte state file.
//
// CI breaks every file of the catalogue once (about eight at a time: two frame images, two
// variant images and the rest from cg/parts, each with another kind of damage, the kinds
// turning from run to run) and all files at once with each kind. Set
// TINTORA_BROKEN_ASSETS_FULL=1 for every file alone with every kind (612 runs, about an hour).
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Millis = std::chrono::milliseconds;

constexpr long kRssBoundKb = 300 * 1024;

// ---- processes ------------------------------------------------------------------------------

struct Child {
  pid_t pid = -1;
  int status = -1;  // once reaped
};

Child Start(const std::vector<std::string>& argv, const std::string& cwd,
            const std::vector<std::string>& env, const std::string& errFile) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0);
    dup2(devnull, 1);
    if (!errFile.empty()) {
      const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
    }
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return Child{pid};
}

// Exit status, 128 + signal, or -1 when it's still running after the timeout.
int Wait(Child& c, Millis timeout) {
  if (c.pid <= 0) return c.status;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int st = 0;
    const pid_t r = waitpid(c.pid, &st, WNOHANG);
    if (r == c.pid) {
      c.pid = -1;
      c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return c.status;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(Millis(5));
  }
}

void Kill(Child& c) {
  if (c.pid <= 0) return;
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  c.pid = -1;
  c.status = 128 + SIGKILL;
}

int RunCommand(const std::vector<std::string>& argv, std::string* out = nullptr) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  std::string text;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (out) *out = text;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool Xdo(const std::vector<std::string>& args, std::string* out = nullptr) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunCommand(argv, out) == 0;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, strlen(field), field) == 0) return atol(line.c_str() + strlen(field) + 1);
  return -1;
}

// ---- files ----------------------------------------------------------------------------------

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Catalogue paths as found in the sample art, relative to the working folder ("cg/parts/bg2.png").
std::vector<std::string> ArtFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"cg/parts", "cg/d_f", "cg/d_basic"}) {
    DIR* d = opendir((std::string(BROKEN_ASSETS_ART_DIR) + "/" + folder).c_str());
    if (!d) continue;
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.') files.push_back(std::string(folder) + "/" + e->d_name);
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool IsWav(const std::string& path) { return path.size() > 4 && path.substr(path.size() - 4) == ".wav"; }

void Put32(Bytes& b, uint32_t v, bool bigEndian) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (bigEndian ? 24 - 8 * i : 8 * i)));
}

void PngChunk(Bytes& png, const char* type, const Bytes& data) {
  Put32(png, static_cast<uint32_t>(data.size()), true);
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Put32(png, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))), true);
}

// A well-formed PNG start that asks for width x height RGBA pixels, then a little image data.
Bytes HugePng(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, width, true);
  Put32(ihdr, height, true);
  for (uint8_t b : {8, 6, 0, 0, 0}) ihdr.push_back(b);  // 8 bits, RGBA, no interlace
  PngChunk(png, "IHDR", ihdr);
  // The first rows, compressed: a decoder that believes the header starts filling them.
  Bytes rows(64 * 1024, 0);
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  Bytes z(size);
  compress(z.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
  z.resize(size);
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", {});
  return png;
}

// A complete, valid PNG of width x height black RGBA pixels: a few kilobytes per thousand rows
// on disk, a gigabyte and more once decoded.
Bytes ValidHugePng(uint32_t width, uint32_t height) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  Put32(ihdr, width, true);
  Put32(ihdr, height, true);
  for (uint8_t b : {8, 6, 0, 0, 0}) ihdr.push_back(b);
  PngChunk(png, "IHDR", ihdr);
  z_stream zs{};
  deflateInit(&zs, 9);
  const Bytes row(1 + 4 * static_cast<size_t>(width), 0);
  Bytes z, out(1 << 16);
  for (uint32_t y = 0; y <= height; ++y) {
    zs.next_in = const_cast<Bytef*>(row.data());
    zs.avail_in = y < height ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      deflate(&zs, flush);
      z.insert(z.end(), out.data(), out.data() + (out.size() - zs.avail_out));
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  PngChunk(png, "IDAT", z);
  PngChunk(png, "IEND", {});
  return png;
}

// A WAV whose header asks for nearly 4 GB of samples and holds a few.
Bytes HugeWav() {
  Bytes w = {'R', 'I', 'F', 'F'};
  Put32(w, 0xFFFFFFF0u, false);
  for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<uint8_t>(c));
  Put32(w, 16, false);
  for (uint8_t b : {1, 0, 2, 0}) w.push_back(b);  // PCM, stereo
  Put32(w, 44100, false);
  Put32(w, 44100 * 4, false);
  for (uint8_t b : {4, 0, 16, 0}) w.push_back(b);
  for (char c : std::string("data")) w.push_back(static_cast<uint8_t>(c));
  Put32(w, 0xFFFFFFC0u, false);
  w.resize(w.size() + 400, 0x11);
  return w;
}

enum Kind { kMissing, kEmpty, kTruncated, kRandom, kOtherMagic, kHugeHeader, kKindCount };
const char* const kKindNames[kKindCount] = {"missing", "empty", "truncated", "random bytes",
                                            "another format's magic", "huge header"};

// The damaged bytes for a file of the catalogue (kMissing: none, the file is left out).
Bytes Damaged(Kind kind, const std::string& path, const Bytes& original) {
  std::mt19937 rng(static_cast<uint32_t>(std::hash<std::string>()(path)));
  Bytes junk(4096);
  for (uint8_t& b : junk) b = static_cast<uint8_t>(rng());
  switch (kind) {
    case kMissing:
    case kEmpty: return {};
    case kTruncated: return Bytes(original.begin(), original.begin() + original.size() / 3);
    case kRandom: return junk;
    case kOtherMagic: {
      // A JPEG in a .png, a PNG in a .wav.
      Bytes magic = IsWav(path) ? Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}
                                : Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0};
      magic.insert(magic.end(), junk.begin(), junk.begin() + 512);
      return magic;
    }
    case kHugeHeader: return IsWav(path) ? HugeWav() : HugePng(30000, 30000);
    default: return {};
  }
}

// ---- the X server ---------------------------------------------------------------------------

class XServer {
 public:
  XServer() {
    for (int n = 300; n < 400; ++n) {
      if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) == 0) continue;
      if (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) continue;
      const std::string display = ":" + std::to_string(n);
      proc_ = Start({"Xvfb", display, "-screen", "0", "1280x720x24", "-noreset", "-nolisten", "tcp"},
                    "", {}, "");
      setenv("DISPLAY", display.c_str(), 1);
      for (int i = 0; i < 250; ++i) {
        if (Wait(proc_, Millis(0)) != -1) break;
        if (Xdo({"getmouselocation"})) {
          ok_ = true;
          return;
        }
        std::this_thread::sleep_for(Millis(20));
      }
      Kill(proc_);
    }
  }
  ~XServer() {
    if (proc_.pid > 0) {
      kill(proc_.pid, SIGTERM);
      if (Wait(proc_, Millis(3000)) == -1) Kill(proc_);
    }
  }
  bool ok() const { return ok_; }

 private:
  Child proc_;
  bool ok_ = false;
};

XServer* server;

// ---- one run --------------------------------------------------------------------------------

struct RunResult {
  int status = -1;
  long peakKb = -1;
  std::string stderrText;
  size_t savedSize = 0;
  bool windowFound = false;
};

void Click(int button, int x, int y) {
  Xdo({"mousemove", std::to_string(x), std::to_string(y)});
  Xdo({"mousedown", std::to_string(button)});
  std::this_thread::sleep_for(Millis(60));
  Xdo({"mouseup", std::to_string(button)});
  std::this_thread::sleep_for(Millis(60));
}

// Builds the working folder (intact files as links to the sample art), runs the program and
// clicks through it.
// The choice: frame colour and variant at the start, then the two colours and the two
// variants picked in the panels.
struct Choice {
  int colour[3] = {1, 5, 9};
  int variant[3] = {1, 3, 7};
};

RunResult RunWith(const std::map<std::string, Kind>& damage, const Choice& choice,
                  const std::map<std::string, Bytes>& replaced = {}) {
  const int frameColour = choice.colour[0], variant = choice.variant[0];
  RunResult result;
  char tmpl[] = "/tmp/tintora-broken-XXXXXX";
  if (!mkdtemp(tmpl)) return result;
  const std::string dir = tmpl;
  for (const char* folder : {"/cg", "/cg/parts", "/cg/d_f", "/cg/d_basic"}) mkdir((dir + folder).c_str(), 0755);
  for (const std::string& file : ArtFiles()) {
    const std::string art = std::string(BROKEN_ASSETS_ART_DIR) + "/" + file;
    const auto it = damage.find(file);
    if (replaced.count(file)) {
      WriteFile(dir + "/" + file, replaced.at(file));
    } else if (it == damage.end()) {
      (void)!symlink(art.c_str(), (dir + "/" + file).c_str());
    } else if (it->second != kMissing) {
      WriteFile(dir + "/" + file, Damaged(it->second, file, ReadFile(art)));
    }
  }
  // Start on the chosen frame colour and variant, so their images are loaded at once.
  Bytes state(128, 0);
  auto set = [&](int word, int32_t v) {
    for (int b = 0; b < 4; ++b) state[4 * word + b] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b));
  };
  set(5, 2);
  set(6, frameColour);
  set(7, 1);
  set(8, variant);
  set(9, 1);
  set(10, 1);
  set(11, 1280);
  set(12, 15);
  set(13, 1280);
  set(14, 15);
  WriteFile(dir + "/SAVEDATA.DAT", state);

  const std::string errFile = dir + "/stderr.txt";
  Child program;
  std::string window;
  // Only one copy runs machine-wide. ctest keeps our own tests apart; a copy started by
  // anything else makes ours end at once with 255 and no window, so wait for it to go.
  for (int attempt = 0; attempt < 120 && window.empty(); ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(Millis(1000));
    program = Start({BROKEN_ASSETS_PROGRAM}, dir,
                    {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                     "LSAN_OPTIONS=suppressions=" BROKEN_ASSETS_LSAN_SUPPRESSIONS},
                    errFile);
    for (int i = 0; i < 500 && window.empty(); ++i) {
      if (Wait(program, Millis(0)) != -1) break;
      Xdo({"search", "--onlyvisible", "--pid", std::to_string(program.pid)}, &window);
      if (window.empty()) std::this_thread::sleep_for(Millis(20));
    }
    if (window.empty() && Wait(program, Millis(0)) != 255) break;
  }
  result.windowFound = !window.empty();
  long peak = 0;
  auto sample = [&] {
    if (program.pid > 0) peak = std::max(peak, StatusKb(program.pid, "VmHWM:"));
  };
  if (result.windowFound) {
    // About 300 frames: open the colour panel, pick two colours (one of them damaged when
    // the run damages a frame image), close it; the same with the variant panel; the icon.
    const int colourX[] = {940, 1033, 1126, 1219}, colourY[] = {81, 174, 267, 360, 453, 546, 638};
    const int variantX[] = {940, 1008, 1078, 1148, 1218}, variantY[] = {100, 182, 263};
    Click(1, 1000, 340);
    std::this_thread::sleep_for(Millis(800));
    sample();
    for (int i : {1, 2}) {
      const int n = choice.colour[i] - 1;
      Click(1, colourX[n % 4], colourY[n / 4]);
    }
    Click(3, 1000, 400);
    std::this_thread::sleep_for(Millis(800));
    sample();
    Click(1, 1000, 490);
    std::this_thread::sleep_for(Millis(800));
    for (int i : {1, 2}) {
      const int n = choice.variant[i] - 1;
      Click(1, variantX[n % 5], variantY[n / 5]);
    }
    Click(3, 1000, 400);
    std::this_thread::sleep_for(Millis(800));
    Click(1, 1088, 160);
    Click(1, 1088, 160);
    sample();
    Xdo({"keydown", "Escape"});
    std::this_thread::sleep_for(Millis(100));
    Xdo({"keyup", "Escape"});
  }
  result.status = Wait(program, Millis(15000));
  if (result.status == -1) Kill(program);
  result.peakKb = peak;
  const Bytes err = ReadFile(errFile);
  result.stderrText.assign(err.begin(), err.end());
  result.savedSize = ReadFile(dir + "/SAVEDATA.DAT").size();
  const std::string cmd = "rm -rf '" + dir + "'";
  (void)!system(cmd.c_str());
  return result;
}

void Check(const RunResult& r, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(r.windowFound) << "no window appeared";
  EXPECT_EQ(r.status, 0);
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error", "UndefinedBehaviorSanitizer"})
    EXPECT_EQ(r.stderrText.find(report), std::string::npos) << r.stderrText.substr(0, 4000);
  EXPECT_GT(r.peakKb, 0);
  EXPECT_LT(r.peakKb, kRssBoundKb) << "peak resident memory " << r.peakKb / 1024 << " MB";
  EXPECT_EQ(r.savedSize, 128u);
  printf("  %-60s status %d, peak %ld MB\n", what.c_str(), r.status, r.peakKb / 1024);
}

// Starts on a damaged frame image and variant image and picks the other damaged ones, then
// an intact one (the last pick shows the panels still work).
Choice ChoiceFor(const std::map<std::string, Kind>& damage) {
  std::vector<int> colours, variants;
  for (const auto& d : damage) {
    int n = 0;
    if (sscanf(d.first.c_str(), "cg/d_f/f-%d.png", &n) == 1) colours.push_back(n);
    if (sscanf(d.first.c_str(), "cg/d_basic/r1-%d.png", &n) == 1) variants.push_back(n);
  }
  Choice c;
  auto fill = [](int* slots, const std::vector<int>& damaged) {
    int intact = 1;
    while (std::find(damaged.begin(), damaged.end(), intact) != damaged.end()) ++intact;
    slots[0] = damaged.empty() ? intact : damaged[0];
    slots[1] = damaged.size() > 1 ? damaged[1] : slots[0];
    slots[2] = intact;
  };
  fill(c.colour, colours);
  fill(c.variant, variants);
  return c;
}

class BrokenAssets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server = new XServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server->ok()) << "Xvfb did not start";
    ASSERT_EQ(ArtFiles().size(), 102u) << "the sample art is incomplete";
  }
};

}  // namespace

TEST_F(BrokenAssets, TheIntactTreeIsTheBaseline) {
  Check(RunWith({}, Choice{}), "nothing damaged");
}

TEST_F(BrokenAssets, EveryFileBrokenWithEachKindAtOnce) {
  for (int k = 0; k < kKindCount; ++k) {
    std::map<std::string, Kind> damage;
    for (const std::string& f : ArtFiles()) damage[f] = static_cast<Kind>(k);
    Check(RunWith(damage, Choice{}), std::string("all files: ") + kKindNames[k]);
  }
}

TEST_F(BrokenAssets, EachFileInTurn) {
  const std::vector<std::string> files = ArtFiles();
  const bool full = getenv("TINTORA_BROKEN_ASSETS_FULL") != nullptr;
  if (full) {
    for (const std::string& f : files)
      for (int k = 0; k < kKindCount; ++k) {
        const std::map<std::string, Kind> damage = {{f, static_cast<Kind>(k)}};
        Check(RunWith(damage, ChoiceFor(damage)), f + ": " + kKindNames[k]);
      }
    return;
  }
  // Each run: two frame images, two variant images, and a share of cg/parts.
  std::vector<std::string> colours, variants, parts;
  for (const std::string& f : files) {
    if (f.rfind("cg/d_f/", 0) == 0) colours.push_back(f);
    else if (f.rfind("cg/d_basic/", 0) == 0) variants.push_back(f);
    else parts.push_back(f);
  }
  const size_t runs = (colours.size() + 1) / 2;
  size_t part = 0;
  for (size_t run = 0; run < runs; ++run) {
    std::vector<std::string> chosen;
    for (size_t i = 2 * run; i < std::min(colours.size(), 2 * run + 2); ++i) chosen.push_back(colours[i]);
    for (size_t i = 2 * run; i < std::min(variants.size(), 2 * run + 2); ++i) chosen.push_back(variants[i]);
    const size_t share = (parts.size() - part + (runs - run) - 1) / (runs - run);
    for (size_t i = 0; i < share; ++i) chosen.push_back(parts[part++]);
    std::map<std::string, Kind> damage;
    std::string what;
    for (size_t i = 0; i < chosen.size(); ++i) {
      const Kind kind = static_cast<Kind>((i + run) % kKindCount);
      damage[chosen[i]] = kind;
      what += (what.empty() ? "" : ", ") + chosen[i].substr(chosen[i].rfind('/') + 1) + " " + kKindNames[kind];
    }
    Check(RunWith(damage, ChoiceFor(damage)), what);
  }
}

// Not damaged at all, just large: a valid 16000 x 16000 PNG (a megabyte on disk) is within the
// renderer's texture limit, yet holding it takes a gigabyte.
TEST_F(BrokenAssets, AValidPngTooLargeToHoldIsLeftOut) {
  const Bytes big = ValidHugePng(16000, 16000);
  Check(RunWith({}, Choice{}, {{"cg/d_f/f-1.png", big}, {"cg/parts/bg1-1.png", big}}),
        "f-1.png and bg1-1.png 16000 x 16000, valid");
}
