// The real program on a damaged asset tree: files of the catalogue missing, empty, cut short,
// random, of another format, or PNGs whose header asks for 30000 x 30000 pixels. Each run
// starts the program in a real window (Xvfb), opens the colour panel and picks two frame
// colours, closes it, does the same with the variant panel, clicks the icon, ends it with
// Escape and checks: status 0, no sanitizer report, peak resident memory under the bound, and
// a state file that holds the last picks with both panels closed. The run waits for each
// step on what the screen shows, from whatever art is intact in that run (see Sign), and where
// none is, on the program's frames.
//
// CI breaks every file of the catalogue once (about eight at a time: two frame images, two
// variant images and the rest from cg/parts, each with another kind of damage, the kinds
// turning from run to run) and all files at once with each kind. Set
// TINTORA_BROKEN_ASSETS_FULL=1 for every file alone with every kind (612 runs, about an hour).
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/harness/harness.h"
#include "tools/sample_art.h"

namespace {

using namespace harness;
namespace art = sample_art;
using Bytes = std::vector<uint8_t>;

constexpr long kRssBoundKb = 300 * 1024;

// Catalogue paths as found in the sample art, relative to the working folder ("cg/parts/bg2.png").
std::vector<std::string> ArtFiles() {
  std::vector<std::string> files;
  for (const char* folder : {"cg/parts", "cg/d_f", "cg/d_basic"}) {
    DIR* d = opendir((std::string(kSampleArtDir) + "/" + folder).c_str());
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

XServer* server;

// ---- what the screen shows, from the art that is intact in a run ----------------------------

// The program runs a frame every 16 ms: a slide of 42 frames, a pick in one. Polls end as
// soon as the screen shows the step; the budget is for a slow sanitizer build on a busy machine.
constexpr Millis kStepTime(10000);
// Where nothing of the art that would show a slide's end is intact, there is nothing to look
// at: the run counts this many frames instead (a slide and a margin), and the saved words tell
// whether the picks were taken. Clicks wait for the program's frames themselves.
constexpr int kSlideFrames = 50;

// The panel stands at its open place: the pure middle of the cell reaches back to the cell's
// left part, which it does only within a pixel of x 869.
bool PanelOpenAt(const Screenshot& s, Point centre, int pureRadius, Rgb inside) {
  const int r = pureRadius - 1;
  return s.at(centre) == inside && s.at(centre.x - r, centre.y) == inside &&
         s.at(centre.x + r, centre.y) == inside;
}

bool FrameShows(const Screenshot& s, int n) {
  for (const Point& p : art::kFrameProbes)
    if (s.at(p) != art::kFrameColours[n - 1].rgb) return false;
  return true;
}

// One thing on the screen that shows a step, and the files it is drawn from.
struct Sign {
  std::vector<std::string> files;
  std::string what;
  std::function<bool(const Screenshot&)> shows;
  Point pointer{-1, -1};  // where the pointer must rest for it (a hover picture)
};

// The files of a run: what is damaged or replaced, and so what the screen can show.
class RunArt {
 public:
  RunArt(const std::map<std::string, Kind>& damage, const std::map<std::string, Bytes>& replaced,
         Program* program)
      : damage_(damage), replaced_(replaced), program_(program) {}

  bool Intact(const std::string& file) const { return !damage_.count(file) && !replaced_.count(file); }

  // The first sign whose files are all intact; nullptr when none is.
  const Sign* Visible(const std::vector<Sign>& signs) const {
    for (const Sign& sign : signs)
      if (std::all_of(sign.files.begin(), sign.files.end(), [&](const std::string& f) { return Intact(f); }))
        return &sign;
    return nullptr;
  }

  // Polls the screen for the first visible sign; without one, counts the frames given. False
  // (with a failure) when the sign did not show in time.
  bool WaitFor(const std::vector<Sign>& signs, const std::string& step, int blindFrames = 0) const {
    const Sign* sign = Visible(signs);
    if (sign == nullptr) {
      const bool counted = blindFrames == 0 || program_->WaitFrames(blindFrames, kStepTime);
      EXPECT_TRUE(counted) << step << ": the program stopped presenting frames";
      return counted;
    }
    if (sign->pointer.x >= 0) MoveTo(sign->pointer);
    Screenshot shot;
    const bool shown = WaitForScreen(sign->shows, kStepTime, &shot);
    EXPECT_TRUE(shown) << step << ": the screen never showed " << sign->what;
    return shown;
  }

  // A press in a panel that is still sliding is not taken. Where the panel's own picture is
  // damaged the screen cannot show it at rest, so the press is made again until the pick it
  // makes shows (or, where that can't show either, once after a slide's frames).
  void PickInPanel(const std::vector<Sign>& panelOpen, Point cell, const std::vector<Sign>& picked,
                   const std::string& step) const {
    if (Visible(panelOpen) != nullptr || Visible(picked) == nullptr) {
      WaitFor(panelOpen, step + ", panel open", kSlideFrames);
      Click(*program_, 1, cell);
      WaitFor(picked, step);
      return;
    }
    const Sign* sign = Visible(picked);
    Screenshot shot;
    const bool shown = WaitUntil(
        [&] {
          Click(*program_, 1, cell);
          return WaitForScreen(sign->shows, Millis(300), &shot);
        },
        kStepTime, Millis(0));
    EXPECT_TRUE(shown) << step << ": the screen never showed " << sign->what;
  }

 private:
  std::map<std::string, Kind> damage_;
  std::map<std::string, Bytes> replaced_;
  Program* program_;
};

std::string Parts(const std::string& name) { return "cg/parts/" + name; }

// No panel, frames running: a button or the icon under the pointer shows its hover picture.
std::vector<Sign> NoPanel() {
  std::vector<Sign> signs;
  const struct {
    int probe;
    Point pointer;
  } hovers[] = {{2, kVariantButton}, {0, kFrameColourButton}, {5, kIconButton}};
  for (const auto& h : hovers) {
    const art::HoverProbe& p = art::kHoverProbes[h.probe];
    signs.push_back({{Parts(p.hoverFile)},
                     std::string("the hover picture ") + p.hoverFile,
                     [p](const Screenshot& s) { return s.at(p.at) == p.hover; },
                     h.pointer});
  }
  return signs;
}

std::vector<Sign> ColourPanelOpen(int cell) {
  return {{{Parts("c26.png")}, "the colour panel at rest", [cell](const Screenshot& s) {
             return PanelOpenAt(s, ColourCellCentre(cell), art::kColourCellPureRadius,
                                art::kFrameColours[cell - 1].rgb);
           }}};
}

std::vector<Sign> VariantPanelOpen(int cell) {
  return {{{Parts("c15.png")}, "the variant panel at rest", [cell](const Screenshot& s) {
             return PanelOpenAt(s, VariantCellCentre(cell), art::kVariantCellPureRadius,
                                art::kVariants[cell - 1].accent);
           }}};
}

// Frame colour n in the frame image, or else in its strip swatch.
std::vector<Sign> FrameColourShown(int n) {
  const Rgb rgb = art::kFrameColours[n - 1].rgb;
  return {{{"cg/d_f/f-" + std::to_string(n) + ".png"}, "frame colour " + std::to_string(n),
           [n](const Screenshot& s) { return FrameShows(s, n); }},
          {{Parts("fc-" + std::to_string(n) + ".png")}, "swatch of frame colour " + std::to_string(n),
           [rgb](const Screenshot& s) { return s.at(art::kFrameSwatchProbe) == rgb; }}};
}

// Variant k in the variant image, or else in its strip swatch.
std::vector<Sign> VariantShown(int k) {
  const Rgb accent = art::kVariants[k - 1].accent;
  return {{{"cg/d_basic/r1-" + std::to_string(k) + ".png"}, "variant " + std::to_string(k),
           [accent](const Screenshot& s) { return s.at(art::kVariantProbe) == accent; }},
          {{Parts(std::string("rc-") + static_cast<char>('a' + k - 1) + ".png")},
           "swatch of variant " + std::to_string(k),
           [accent](const Screenshot& s) { return s.at(art::kVariantSwatchProbe) == accent; }}};
}

// ---- one run --------------------------------------------------------------------------------

struct RunResult {
  int status = -1;
  long peakKb = -1;
  std::string stderrText;
  Bytes saved;
  bool windowFound = false;
};

// The choice: frame colour and variant at the start, then the two colours and the two
// variants picked in the panels; the last ones are saved.
struct Choice {
  int colour[3] = {1, 5, 9};
  int variant[3] = {1, 3, 7};
};

// Builds the working folder (intact files as links to the sample art), runs the program and
// clicks through it.
RunResult RunWith(const std::map<std::string, Kind>& damage, const Choice& choice,
                  const std::map<std::string, Bytes>& replaced = {}) {
  RunResult result;
  ScratchDir scratch("tintora-broken");
  const std::string dir = scratch / "run";
  for (const char* folder : {"", "/cg", "/cg/parts", "/cg/d_f", "/cg/d_basic"})
    mkdir((dir + folder).c_str(), 0755);
  for (const std::string& file : ArtFiles()) {
    const std::string art = std::string(kSampleArtDir) + "/" + file;
    const auto it = damage.find(file);
    if (replaced.count(file)) {
      WriteFileBytes(dir + "/" + file, replaced.at(file));
    } else if (it == damage.end()) {
      (void)!symlink(art.c_str(), (dir + "/" + file).c_str());
    } else if (it->second != kMissing) {
      WriteFileBytes(dir + "/" + file, Damaged(it->second, file, ReadFileBytes(art)));
    }
  }
  // Start on the chosen frame colour and variant, so their images are loaded at once.
  WriteFileBytes(dir + "/SAVEDATA.DAT", StateRecord(choice.colour[0], choice.variant[0]));

  MoveTo(kRestingPointer);
  Program::Options o;
  o.dir = dir;
  o.diskAudio = false;
  Program program(o);
  const unsigned long window = program.FindWindow(Millis(10000));
  result.windowFound = window != 0;
  long peak = 0;
  auto sample = [&] { peak = std::max(peak, program.PeakResidentKb()); };
  if (result.windowFound) {
    const RunArt run(damage, replaced, &program);
    // The colour panel: open it, pick two colours, close it.
    // A press made while the program still loads its art, before its first frame, is lost.
    run.WaitFor(NoPanel(), "first frames", 3);
    Click(program, 1, kFrameColourButton);
    run.PickInPanel(ColourPanelOpen(choice.colour[1]), ColourCellCentre(choice.colour[1]),
                    FrameColourShown(choice.colour[1]), "first colour pick");
    sample();
    Click(program, 1, ColourCellCentre(choice.colour[2]));
    run.WaitFor(FrameColourShown(choice.colour[2]), "second colour pick");
    Click(program, 3, kRestingPointer);
    run.WaitFor(NoPanel(), "colour panel closed", kSlideFrames);
    sample();
    // The variant panel likewise.
    Click(program, 1, kVariantButton);
    run.PickInPanel(VariantPanelOpen(choice.variant[1]), VariantCellCentre(choice.variant[1]),
                    VariantShown(choice.variant[1]), "first variant pick");
    Click(program, 1, VariantCellCentre(choice.variant[2]));
    run.WaitFor(VariantShown(choice.variant[2]), "second variant pick");
    Click(program, 3, kRestingPointer);
    run.WaitFor(NoPanel(), "variant panel closed", kSlideFrames);
    // The icon reloads the choice.
    Click(program, 1, kIconButton);
    Click(program, 1, kIconButton);
    sample();
    KeyTap(program, "Escape");
  }
  result.status = program.Wait(Millis(15000));
  result.peakKb = peak;
  result.stderrText = program.Stderr();
  result.saved = ReadFileBytes(dir + "/SAVEDATA.DAT");
  return result;
}

void CheckResult(const RunResult& r, const Choice& choice, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_TRUE(r.windowFound) << "no window appeared";
  EXPECT_EQ(r.status, 0);
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error", "UndefinedBehaviorSanitizer"})
    EXPECT_EQ(r.stderrText.find(report), std::string::npos) << r.stderrText.substr(0, 4000);
  EXPECT_GT(r.peakKb, 0);
  EXPECT_LT(r.peakKb, kRssBoundKb) << "peak resident memory " << r.peakKb / 1024 << " MB";
  // The picks were taken, and the last ones kept.
  ASSERT_EQ(r.saved.size(), 128u);
  EXPECT_EQ(WordAt(r.saved, kFrameColour), choice.colour[2]);
  EXPECT_EQ(WordAt(r.saved, kVariant), choice.variant[2]);
  EXPECT_EQ(WordAt(r.saved, kPanelState), 0) << "a panel was left open";
  printf("  %-60s status %d, peak %ld MB\n", what.c_str(), r.status, r.peakKb / 1024);
}

void Check(const std::map<std::string, Kind>& damage, const Choice& choice, const std::string& what,
           const std::map<std::string, Bytes>& replaced = {}) {
  CheckResult(RunWith(damage, choice, replaced), choice, what);
}

// Starts on a damaged frame image and variant image, picks an intact one (the panel still
// works after a damaged load), then the other damaged one, whose pick the saved word shows.
Choice ChoiceFor(const std::map<std::string, Kind>& damage) {
  std::vector<int> colours, variants;
  for (const auto& d : damage) {
    int n = 0;
    if (sscanf(d.first.c_str(), "cg/d_f/f-%d.png", &n) == 1) colours.push_back(n);
    if (sscanf(d.first.c_str(), "cg/d_basic/r1-%d.png", &n) == 1) variants.push_back(n);
  }
  Choice c;
  auto fill = [](int* slots, const std::vector<int>& damaged) {
    std::vector<int> intact;
    for (int n = 1; intact.size() < 3; ++n)
      if (std::find(damaged.begin(), damaged.end(), n) == damaged.end()) intact.push_back(n);
    slots[0] = damaged.empty() ? intact[0] : damaged[0];
    slots[1] = slots[0] == intact[0] ? intact[1] : intact[0];
    slots[2] = damaged.size() > 1 ? damaged[1] : damaged.size() == 1 ? damaged[0] : intact[2];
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
    ASSERT_TRUE(server->ok()) << server->error();
    ASSERT_EQ(ArtFiles().size(), 102u) << "the sample art is incomplete";
  }
};

}  // namespace

TEST_F(BrokenAssets, TheIntactTreeIsTheBaseline) {
  Check({}, Choice{}, "nothing damaged");
}

TEST_F(BrokenAssets, EveryFileBrokenWithEachKindAtOnce) {
  for (int k = 0; k < kKindCount; ++k) {
    std::map<std::string, Kind> damage;
    for (const std::string& f : ArtFiles()) damage[f] = static_cast<Kind>(k);
    Check(damage, Choice{}, std::string("all files: ") + kKindNames[k]);
  }
}

TEST_F(BrokenAssets, EachFileInTurn) {
  const std::vector<std::string> files = ArtFiles();
  const bool full = getenv("TINTORA_BROKEN_ASSETS_FULL") != nullptr;
  if (full) {
    for (const std::string& f : files)
      for (int k = 0; k < kKindCount; ++k) {
        const std::map<std::string, Kind> damage = {{f, static_cast<Kind>(k)}};
        Check(damage, ChoiceFor(damage), f + ": " + kKindNames[k]);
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
    Check(damage, ChoiceFor(damage), what);
  }
}

// Not damaged at all, just large: a valid 16000 x 16000 PNG (a megabyte on disk) is within the
// renderer's texture limit, yet holding it takes a gigabyte.
TEST_F(BrokenAssets, AValidPngTooLargeToHoldIsLeftOut) {
  const Bytes big = ValidHugePng(16000, 16000);
  Check({}, Choice{}, "f-1.png and bg1-1.png 16000 x 16000, valid",
        {{"cg/d_f/f-1.png", big}, {"cg/parts/bg1-1.png", big}});
}
