// The real program in a real window under Xvfb, used the way a person uses it: pointer and
// keys through xdotool, exact pixels from screenshots, the click read back from the disk
// audio output, and the state file as it lands in the working folder.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>

#include "tests/e2e/e2e.h"

namespace e2e {
namespace {

namespace art = sample_art;

const char* const kTitle = kProgramTitle;

// ---- what the screen shows ------------------------------------------------------------------

Rgb FrameColour(int n) { return art::kFrameColours[n - 1].rgb; }
Rgb VariantAccent(int k) { return art::kVariants[k - 1].accent; }

bool FrameShows(const Screenshot& s, int n) {
  for (const Point& p : art::kFrameProbes)
    if (s.at(p) != FrameColour(n)) return false;
  return true;
}

bool VariantShows(const Screenshot& s, int k) { return s.at(art::kVariantProbe) == VariantAccent(k); }

bool StripShows(const Screenshot& s, int n, int k) {
  return s.at(art::kFrameSwatchProbe) == FrameColour(n) &&
         s.at(art::kVariantSwatchProbe) == VariantAccent(k);
}

// The panel has stopped at its open place: the pure middle of one of its cells reaches
// back to the cell's left part, which it does only within a pixel of x 869.
bool ColourPanelOpen(const Screenshot& s, int cell) {
  const Point c = ColourCellCentre(cell);
  const int r = art::kColourCellPureRadius - 1;
  return s.at(c) == FrameColour(cell) && s.at(c.x - r, c.y) == FrameColour(cell) &&
         s.at(c.x + r, c.y) == FrameColour(cell);
}

bool VariantPanelOpen(const Screenshot& s, int cell) {
  const Point c = VariantCellCentre(cell);
  const int r = art::kVariantCellPureRadius - 1;
  return s.at(c) == VariantAccent(cell) && s.at(c.x - r, c.y) == VariantAccent(cell) &&
         s.at(c.x + r, c.y) == VariantAccent(cell);
}

struct Rect {
  int x0, y0, x1, y1;  // x1, y1 exclusive
  bool Holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};

// The highlight pulses every frame; its rectangle comes from the art itself.
Rect HighlightRect() {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  const std::string file = std::string(kSampleArtDir) + "/cg/parts/bg2.png";
  Rect r{art::kHighlightAt.x, art::kHighlightAt.y, art::kHighlightAt.x, art::kHighlightAt.y};
  if (png_image_begin_read_from_file(&image, file.c_str()) != 0) {
    r.x1 += static_cast<int>(image.width);
    r.y1 += static_cast<int>(image.height);
  }
  png_image_free(&image);
  return r;
}

// Pixels of the area that differ from the reference, the pulsing highlight left out.
int DifferentPixels(const Screenshot& a, const Screenshot& b, Rect area, Rect ignored) {
  int count = 0;
  for (int y = area.y0; y < area.y1; ++y)
    for (int x = area.x0; x < area.x1; ++x)
      if (!ignored.Holds(x, y) && a.at(x, y) != b.at(x, y)) ++count;
  return count;
}

// What the colour panel covers when it stands open.
constexpr Rect kColourPanelArea{art::kPanelOpenAt.x, art::kPanelOpenAt.y, 1280,
                                art::kPanelOpenAt.y + art::kColourPanelHeight};

// ---- lifecycle ------------------------------------------------------------------------------

enum class Ending { Escape, CloseRequest };

void PrintTo(Ending e, std::ostream* os) { *os << (e == Ending::Escape ? "Escape" : "CloseRequest"); }

class EndOfRun : public E2e, public ::testing::WithParamInterface<Ending> {};

// Both normal ends save the state once and leave status 0; command-line arguments change
// nothing, and no file but the state file appears in the folder (no log, no leftovers).
TEST_P(EndOfRun, ExitsZeroAndWritesTheStateFile) {
  const std::string dir = Folder("run");
  Screenshot shot;
  auto p = StartShown(dir, &shot, {"--fullscreen", "-w", "640", "SAVEDATA.DAT"});
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(FrameShows(shot, 1));

  int status = -1;
  if (GetParam() == Ending::Escape) {
    status = EndWithEscape(*p);
  } else {
    ASSERT_TRUE(RequestClose(p->window()));
    status = p->Wait(kEndTime);
  }
  EXPECT_EQ(status, 0) << p->Stderr();

  const auto bytes = ReadFileBytes(dir + "/" + kStateFile);
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 20, bytes.begin() + 24),
            (std::vector<std::uint8_t>{0x02, 0x00, 0x00, 0x00}));
  EXPECT_EQ(WordAt(bytes, kFrameColour), 1);
  EXPECT_EQ(WordAt(bytes, kVariant), 1);
  EXPECT_EQ(WordAt(bytes, kReloadPending), 0) << "frames ran, so the reload flag is down";
  EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"cg", kStateFile}));
}

INSTANTIATE_TEST_SUITE_P(Lifecycle, EndOfRun,
                         ::testing::Values(Ending::Escape, Ending::CloseRequest),
                         [](const auto& info) {
                           return info.param == Ending::Escape ? "Escape" : "CloseRequest";
                         });

// Escape already down at the start ends the loop before its first frame: the record goes
// out with the reload flag still raised and the pulse never stepped.
TEST_F(E2e, EscapeHeldAtStartEndsBeforeTheFirstFrame) {
  const std::string dir = Folder("run");
  ASSERT_TRUE(Xdo({"keydown", "Escape"}));
  auto p = Start(dir);
  const int status = p->Wait(kStartTime);
  ASSERT_TRUE(Xdo({"keyup", "Escape"}));
  ASSERT_NE(status, -1) << "still running with Escape held";
  EXPECT_EQ(status, 0) << p->Stderr();

  const auto bytes = ReadFileBytes(dir + "/" + kStateFile);
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(WordAt(bytes, kScreenMode), 2);
  EXPECT_EQ(WordAt(bytes, kReloadPending), 1);
  EXPECT_EQ(WordAt(bytes, kPulseRed), 0);
  EXPECT_EQ(WordAt(bytes, kPulseGreen), 0);
  EXPECT_EQ(WordAt(bytes, kPulseBlue), 0);
}

// A second copy, started in another folder while one runs, ends with -1 (status 255)
// without showing a window and without touching its state file; the first goes on.
TEST_F(E2e, SecondCopyIsRefusedAndTheFirstGoesOn) {
  const std::string dirA = Folder("first");
  Screenshot shot;
  auto first = StartShown(dirA, &shot);
  ASSERT_FALSE(HasFailure());

  const auto stored = StateRecord(3, 4);
  const std::string dirB = Folder("second");
  KeptStateFile kept(dirB, stored);
  ExpectRefused([&] { return Start(dirB); }, kept);

  // The first copy is undisturbed: its picture still pulses, and it still ends normally.
  ASSERT_TRUE(first->Running());
  Screenshot a, b;
  ASSERT_TRUE(TakeScreenshot(&a, nullptr));
  const Rect highlight = HighlightRect();
  EXPECT_TRUE(WaitForScreen(
      [&](const Screenshot& s) {
        return DifferentPixels(a, s, highlight, Rect{0, 0, 0, 0}) > 0;
      },
      kChangeTime, &b))
      << "the first copy's highlight stopped pulsing";
  EXPECT_EQ(EndWithEscape(*first), 0) << first->Stderr();
  EXPECT_EQ(ReadFileBytes(dirA + "/" + kStateFile).size(), 128u);
}

// A write-protected state file is read at the start but kept as it is at the end, even
// for root, who could write it.
TEST_F(E2e, ReadOnlyStateFileIsLeftAsItWas) {
  const auto stored = StateRecord(7, 2);
  const std::string dir = Folder("run", &stored);
  const std::string file = dir + "/" + kStateFile;
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  BackdateFile(file);
  const FileTimes before = TimesOf(file);

  Screenshot shot;
  auto p = StartShown(dir, &shot);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(FrameShows(shot, 7) && VariantShows(shot, 2)) << "the stored choice was not read";
  EXPECT_EQ(EndWithEscape(*p), 0) << p->Stderr();

  EXPECT_EQ(ReadFileBytes(file), stored);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(SameTime(before.mtime, TimesOf(file).mtime));
  EXPECT_EQ(FolderEntries(dir), (std::set<std::string>{"cg", kStateFile}));
}

// ---- the window -----------------------------------------------------------------------------

TEST_F(E2e, WindowHasItsTitleAndAFixedClientArea) {
  const std::string dir = Folder("run");
  Screenshot shot;
  auto p = StartShown(dir, &shot);
  ASSERT_FALSE(HasFailure());
  const std::string id = std::to_string(p->window());

  std::string name;
  ASSERT_TRUE(Xdo({"getwindowname", id}, &name));
  EXPECT_EQ(name, std::string(kTitle) + "\n");

  // The property's bytes: a tool that prints them would escape them outside a UTF-8 locale.
  std::string utf8Name;
  ASSERT_TRUE(WindowTitle(p->window(), &utf8Name));
  EXPECT_EQ(utf8Name, kTitle);

  std::string geometry;
  ASSERT_TRUE(Xdo({"getwindowgeometry", id}, &geometry));
  EXPECT_NE(geometry.find("Geometry: 1280x720"), std::string::npos) << geometry;
  // Centred on a display of its own size.
  EXPECT_NE(geometry.find("Position: 0,0"), std::string::npos) << geometry;

  std::string hints;
  ASSERT_EQ(e2e::Run({"xprop", "-id", id, "WM_NORMAL_HINTS"}, &hints), 0);
  EXPECT_NE(hints.find("program specified minimum size: 1280 by 720"), std::string::npos) << hints;
  EXPECT_NE(hints.find("program specified maximum size: 1280 by 720"), std::string::npos) << hints;

  EXPECT_EQ(EndWithEscape(*p), 0);
}

// ---- the picture ----------------------------------------------------------------------------

struct StartCase {
  const char* name;
  bool stateFile;
  int frameColour, variant;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class FirstPicture : public E2e, public ::testing::WithParamInterface<StartCase> {};

// The first picture shows the stored choice (the defaults without a file) in screen mode 2:
// frame and variant images, the plain frame-colour and variant buttons, no second-colour
// button, and the strip's two swatches. The open colour panel would cover the buttons.
TEST_P(FirstPicture, ShowsTheStoredChoice) {
  const StartCase& c = GetParam();
  const auto stored = StateRecord(c.frameColour, c.variant);
  const std::string dir = Folder("run", c.stateFile ? &stored : nullptr);
  Screenshot shot;
  auto p = StartShown(dir, &shot);
  ASSERT_FALSE(HasFailure());

  for (const Point& probe : art::kFrameProbes)
    EXPECT_EQ(Describe(shot.at(probe)), Describe(FrameColour(c.frameColour)))
        << "frame at " << probe.x << "," << probe.y;
  EXPECT_EQ(Describe(shot.at(art::kVariantProbe)), Describe(VariantAccent(c.variant)));
  EXPECT_EQ(Describe(shot.at(art::kFrameSwatchProbe)), Describe(FrameColour(c.frameColour)));
  EXPECT_EQ(Describe(shot.at(art::kVariantSwatchProbe)), Describe(VariantAccent(c.variant)));
  EXPECT_EQ(Describe(shot.at(art::kHoverProbes[0].at)), Describe(art::kButtonFill));
  EXPECT_EQ(Describe(shot.at(art::kHoverProbes[2].at)), Describe(art::kButtonFill));
  EXPECT_NE(Describe(shot.at(art::kHoverProbes[1].at)), Describe(art::kButtonFill))
      << "the second-colour button belongs to screen modes 3 and 4";
  EXPECT_NE(Describe(shot.at(art::kSecondSwatchProbe)), Describe(FrameColour(1)));

  EXPECT_EQ(EndWithEscape(*p), 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FirstPicture,
                         ::testing::Values(StartCase{"NoStateFile", false, 1, 1},
                                           StartCase{"FrameColour10", true, 10, 1},
                                           StartCase{"UpperBounds", true, 26, 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- interaction ----------------------------------------------------------------------------

// Waits until the audio output has been silent for a moment; its size then.
long QuietAudio(const std::string& file) {
  constexpr long kQuietBytes = 44100 / 10 * 4;  // 0.1 s of 16-bit stereo
  long size = -1;
  WaitUntil(
      [&] {
        long now = 0;
        const long first = FirstSoundAfter(file, std::max(0L, FileSize(file) - kQuietBytes), &now);
        size = now;
        return now >= kQuietBytes && first < 0;
      },
      kChangeTime, Millis(20));
  return size;
}

// Non-zero samples written after the offset appear in time. A click reaches the output
// within a frame and a mixer buffer (about 40 ms); the budget is generous.
bool SoundAfter(const std::string& file, long offset) {
  return WaitUntil([&] { return FirstSoundAfter(file, offset) >= 0; }, Millis(3000), Millis(20));
}

// The output has gone on past the given size by several mixer buffers: a sound that a frame
// already run has started is in the file by then, however fast the machine.
bool AudioGoesOnPast(const std::string& file, long size) {
  constexpr long kBuffers = 44100 / 4 * 4;  // 0.25 s of 16-bit stereo, about ten buffers
  return WaitUntil([&] { return FileSize(file) >= size + kBuffers; }, kChangeTime, Millis(20));
}

// The road of one click: the colour panel opens; a click on swatch 5 shows colour 5 in the
// picture and the strip and is heard; a right click slides the panel away; Escape saves the
// choice, and the next start shows it in its first picture.
TEST_F(E2e, PickingFrameColourFiveIsShownHeardAndKept) {
  const std::string dir = Folder("run");
  Screenshot start;
  auto p = StartShown(dir, &start);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(FrameShows(start, 1));
  const Rect highlight = HighlightRect();

  // The press on the button is heard at once.
  long quiet = QuietAudio(p->audioFile());
  ASSERT_GT(quiet, 0) << "no audio output at " << p->audioFile();
  ASSERT_TRUE(Click(*p, 1, kFrameColourButton));
  EXPECT_TRUE(SoundAfter(p->audioFile(), quiet)) << "the panel button made no click";
  Screenshot shot;
  ASSERT_TRUE(WaitForScreen([](const Screenshot& s) { return ColourPanelOpen(s, 5); }, kChangeTime,
                            &shot))
      << "the colour panel never came to rest open";
  EXPECT_TRUE(FrameShows(shot, 1)) << "opening the panel changed the choice";
  // The frame after the one that shows the panel at rest takes picks.
  ASSERT_TRUE(p->WaitFrames(2, kChangeTime));

  quiet = QuietAudio(p->audioFile());
  ASSERT_GT(quiet, 0);
  ASSERT_TRUE(Click(*p, 1, ColourCellCentre(5)));
  EXPECT_TRUE(WaitForScreen([](const Screenshot& s) { return FrameShows(s, 5) && StripShows(s, 5, 1); },
                            kChangeTime, &shot))
      << "frame " << Describe(shot.at(art::kFrameProbes[0])) << ", strip "
      << Describe(shot.at(art::kFrameSwatchProbe));
  EXPECT_TRUE(VariantShows(shot, 1));
  EXPECT_TRUE(ColourPanelOpen(shot, 5)) << "the panel stays open for further picks";
  EXPECT_TRUE(SoundAfter(p->audioFile(), quiet)) << "the pick made no click";

  // A right click slides the panel away: its area shows what it showed before it opened.
  ASSERT_TRUE(Click(*p, 3, ColourCellCentre(5)));
  EXPECT_TRUE(WaitForScreen(
      [&](const Screenshot& s) { return DifferentPixels(start, s, kColourPanelArea, highlight) == 0; },
      kChangeTime, &shot))
      << DifferentPixels(start, shot, kColourPanelArea, highlight) << " pixels still differ";
  EXPECT_TRUE(FrameShows(shot, 5));

  EXPECT_EQ(EndWithEscape(*p), 0) << p->Stderr();
  const auto bytes = ReadFileBytes(dir + "/" + kStateFile);
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 28),
            (std::vector<std::uint8_t>{0x05, 0x00, 0x00, 0x00}));
  EXPECT_EQ(WordAt(bytes, kPanelState), 0);
  EXPECT_EQ(WordAt(bytes, kColourPanelX), 1280);

  // The next start shows colour 5 in its first picture.
  p.reset();
  Screenshot next;
  auto again = StartShown(dir, &next);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(FrameShows(next, 5)) << Describe(next.at(art::kFrameProbes[0]));
  EXPECT_TRUE(StripShows(next, 5, 1));
  EXPECT_EQ(EndWithEscape(*again), 0);
}

// The variant panel: picks show the variant in the picture and the strip at once; a click
// in the gap between two cells picks nothing and is silent; the last pick is saved.
TEST_F(E2e, PickingVariantsFromTheVariantPanel) {
  const std::string dir = Folder("run");
  Screenshot shot;
  auto p = StartShown(dir, &shot);
  ASSERT_FALSE(HasFailure());

  ASSERT_TRUE(Click(*p, 1, kVariantButton));
  ASSERT_TRUE(WaitForScreen([](const Screenshot& s) { return VariantPanelOpen(s, 1); }, kChangeTime,
                            &shot))
      << "the variant panel never came to rest open";
  ASSERT_TRUE(p->WaitFrames(2, kChangeTime));

  for (int k : {15, 7}) {
    ASSERT_TRUE(Click(*p, 1, VariantCellCentre(k)));
    EXPECT_TRUE(WaitForScreen([k](const Screenshot& s) { return VariantShows(s, k) && StripShows(s, 1, k); },
                              kChangeTime, &shot))
        << "variant " << k << ": picture " << Describe(shot.at(art::kVariantProbe)) << ", strip "
        << Describe(shot.at(art::kVariantSwatchProbe));
    EXPECT_TRUE(FrameShows(shot, 1));
  }

  // The gap between columns 1 and 2 (x 970..978) on row 1.
  const long quiet = QuietAudio(p->audioFile());
  ASSERT_GT(quiet, 0);
  ASSERT_TRUE(Click(*p, 1, Point{974, VariantCellCentre(1).y}));
  // Click returns once frames have run past the press.
  ASSERT_TRUE(AudioGoesOnPast(p->audioFile(), FileSize(p->audioFile())));
  EXPECT_LT(FirstSoundAfter(p->audioFile(), quiet), 0) << "a click in a gap was heard";
  ASSERT_TRUE(TakeScreenshot(&shot, nullptr));
  EXPECT_TRUE(VariantShows(shot, 7) && StripShows(shot, 1, 7));

  EXPECT_EQ(EndWithEscape(*p), 0) << p->Stderr();
  const auto bytes = ReadFileBytes(dir + "/" + kStateFile);
  ASSERT_EQ(bytes.size(), 128u);
  EXPECT_EQ(WordAt(bytes, kVariant), 7);
  EXPECT_EQ(WordAt(bytes, kFrameColour), 1);
  EXPECT_EQ(WordAt(bytes, kPanelState), 5) << "left open";
  EXPECT_EQ(WordAt(bytes, kChoiceTarget), 3);
}

// The pointer over a panel button shows its hover picture, and only that one; moved away,
// the plain picture comes back.
TEST_F(E2e, ButtonsShowTheirHoverPictures) {
  const std::string dir = Folder("run");
  Screenshot shot;
  auto p = StartShown(dir, &shot);
  ASSERT_FALSE(HasFailure());
  const Point frameProbe = art::kHoverProbes[0].at, variantProbe = art::kHoverProbes[2].at;

  struct Step {
    Point pointer;
    Rgb frameButton, variantButton;
  } steps[] = {
      {kFrameColourButton, art::kButtonHoverFill, art::kButtonFill},
      {kRestingPointer, art::kButtonFill, art::kButtonFill},
      {kVariantButton, art::kButtonFill, art::kButtonHoverFill},
      // the band between button rows belongs to no row
      {Point{1089, 384}, art::kButtonFill, art::kButtonFill},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(MoveTo(step.pointer));
    EXPECT_TRUE(WaitForScreen(
        [&](const Screenshot& s) {
          return s.at(frameProbe) == step.frameButton && s.at(variantProbe) == step.variantButton;
        },
        kChangeTime, &shot))
        << "pointer at " << step.pointer.x << "," << step.pointer.y << ": frame-colour button "
        << Describe(shot.at(frameProbe)) << ", variant button " << Describe(shot.at(variantProbe));
  }
  EXPECT_EQ(EndWithEscape(*p), 0);
}

}  // namespace
}  // namespace e2e
