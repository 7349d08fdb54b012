// What our sample art shows where: the colours of the 26 frame finishes and the
// 15 build kits (variants), and screen points at which a screenshot shows them
// exactly (images drawn at tint 255). make_sample_art draws from these tables,
// so the art and the checks cannot drift apart.
#pragma once

#include <cstdint>

namespace sample_art {

struct Rgb {
  std::uint8_t r, g, b;
};
constexpr bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
constexpr bool operator!=(Rgb a, Rgb b) { return !(a == b); }

struct Point {
  int x, y;
};

// ---- where things are drawn (screen coordinates) ------------------------------

constexpr Point kFrameImageAt{32, 111};  // frame image and variant image
constexpr int kFrameImageWidth = 860, kFrameImageHeight = 540;
constexpr Point kShadowAt{15, 60};
constexpr Point kHighlightAt{909, 17};  // bg2.png
constexpr Point kIconAt{907, 15};       // ico.png
constexpr Point kTabAt{17, 640};        // basic.png
constexpr Point kButtonAt[3] = {{923, 315}, {923, 391}, {923, 467}};
constexpr int kButtonWidth = 333, kButtonHeight = 63;
constexpr Point kFrameSwatchAt{461, 669}, kSecondSwatchAt{574, 669}, kVariantSwatchAt{672, 669};
constexpr int kSwatchWidth = 92, kSwatchHeight = 44;
constexpr Point kPanelOpenAt{869, 15};
constexpr int kPanelWidth = 411, kColourPanelHeight = 689, kVariantPanelHeight = 300;

// Swatch cells inside the panel pictures (offsets from the picture's top-left corner).
constexpr int kColourCellX[4] = {27, 120, 213, 306};
constexpr int kColourCellY[7] = {22, 115, 208, 301, 394, 487, 579};
constexpr int kColourCellSize = 88;
constexpr int kVariantCellX[5] = {42, 110, 180, 250, 320};
constexpr int kVariantCellY[3] = {56, 138, 219};
constexpr int kVariantCellSize = 59;

// Offset of colour cell n (1..26) / variant cell n (1..15) inside its panel picture.
constexpr Point ColourCell(int n) { return {kColourCellX[(n - 1) % 4], kColourCellY[(n - 1) / 4]}; }
constexpr Point VariantCell(int n) { return {kVariantCellX[(n - 1) % 5], kVariantCellY[(n - 1) / 5]}; }

// ---- the frame colours ----------------------------------------------------------

struct Finish {
  const char* name;
  Rgb rgb;  // frame tubes, strip swatch and panel cell interior
};

constexpr int kFrameColourCount = 26;
constexpr Finish kFrameColours[kFrameColourCount] = {
    {"SIGNAL RED", {200, 30, 40}},    {"FLAME ORANGE", {240, 110, 20}}, {"SUNFLOWER", {245, 200, 20}},
    {"LIME", {150, 200, 40}},         {"RACING GREEN", {20, 100, 60}},  {"MINT", {120, 210, 170}},
    {"TEAL", {0, 128, 128}},          {"SKY BLUE", {80, 170, 230}},     {"COBALT", {20, 70, 170}},
    {"NAVY", {20, 30, 80}},           {"VIOLET", {110, 50, 160}},       {"LAVENDER", {180, 150, 220}},
    {"MAGENTA", {200, 30, 130}},      {"ROSE", {240, 150, 180}},        {"BURGUNDY", {110, 20, 40}},
    {"CHOCOLATE", {100, 60, 30}},     {"COPPER", {185, 100, 50}},       {"SAND", {210, 185, 130}},
    {"OLIVE", {110, 110, 40}},        {"IVORY", {240, 236, 224}},       {"SILVER", {180, 184, 190}},
    {"GRAPHITE", {80, 84, 90}},       {"MATT BLACK", {30, 30, 32}},     {"TURQUOISE", {30, 190, 200}},
    {"CORAL", {250, 110, 90}},        {"GOLD", {200, 160, 40}},
};

// Screen points on the frame tubes (down tube, top tube, seat tube) that show the
// frame colour pure in every frame image, with any variant image drawn over it.
constexpr int kFrameProbeCount = 3;
constexpr Point kFrameProbes[kFrameProbeCount] = {{559, 364}, {497, 263}, {407, 398}};

// ---- the variants (build kits) ---------------------------------------------------

enum class Bar { Drop, Flat, FlatBarEnds, Swept };
enum class Saddle { Race, Comfort, Sprung };
enum class Tyre { Black, TanWall, CreamWall };

struct Kit {
  const char* name;
  Rgb accent;  // saddle and bar tape / grips; identifies the kit
  Bar bar;
  Saddle saddle;
  Tyre tyre;
  bool fenders;
};

constexpr int kVariantCount = 15;
constexpr Kit kVariants[kVariantCount] = {
    {"RACE", {40, 40, 44}, Bar::Drop, Saddle::Race, Tyre::Black, false},
    {"RACE", {236, 236, 236}, Bar::Drop, Saddle::Race, Tyre::Black, false},
    {"RACE", {200, 40, 40}, Bar::Drop, Saddle::Race, Tyre::Black, false},
    {"GRAVEL", {140, 90, 50}, Bar::Drop, Saddle::Race, Tyre::TanWall, false},
    {"GRAVEL", {200, 140, 60}, Bar::Drop, Saddle::Race, Tyre::TanWall, false},
    {"GRAVEL", {100, 110, 60}, Bar::Drop, Saddle::Race, Tyre::TanWall, false},
    {"CITY", {90, 90, 96}, Bar::Flat, Saddle::Comfort, Tyre::Black, true},
    {"CITY", {40, 90, 170}, Bar::Flat, Saddle::Comfort, Tyre::Black, true},
    {"CITY", {230, 120, 30}, Bar::Flat, Saddle::Comfort, Tyre::Black, true},
    {"CLASSIC", {230, 215, 180}, Bar::Swept, Saddle::Sprung, Tyre::CreamWall, true},
    {"CLASSIC", {150, 70, 30}, Bar::Swept, Saddle::Sprung, Tyre::CreamWall, true},
    {"CLASSIC", {30, 80, 50}, Bar::Swept, Saddle::Sprung, Tyre::CreamWall, true},
    {"SPORT", {240, 200, 30}, Bar::FlatBarEnds, Saddle::Race, Tyre::Black, false},
    {"SPORT", {20, 150, 150}, Bar::FlatBarEnds, Saddle::Race, Tyre::Black, false},
    {"SPORT", {230, 100, 150}, Bar::FlatBarEnds, Saddle::Race, Tyre::Black, false},
};

// Screen point on the saddle: shows kVariants[k-1].accent, opaque, in variant image k.
constexpr Point kVariantProbe{352, 200};

// ---- the swatch strip -------------------------------------------------------------

// Inside the swatch drawn at (461,669) / (574,669): the frame colour n;
// inside the swatch at (672,669): the accent of variant k.
constexpr Point kFrameSwatchProbe{461 + 18, 669 + 22};
constexpr Point kSecondSwatchProbe{574 + 18, 669 + 22};
constexpr Point kVariantSwatchProbe{672 + 18, 669 + 22};

// ---- buttons: plain and hover pictures ---------------------------------------------

constexpr Rgb kButtonFill{52, 58, 72};
constexpr Rgb kButtonHoverFill{226, 112, 34};
constexpr Rgb kIconFill{52, 58, 72};
constexpr Rgb kIconHoverFill{232, 118, 36};

struct HoverProbe {
  const char* plainFile;  // in cg/parts
  const char* hoverFile;
  Point at;               // screen point
  Rgb plain, hover;       // what the screen shows there with either picture
};

constexpr int kHoverProbeCount = 6;
constexpr HoverProbe kHoverProbes[kHoverProbeCount] = {
    {"fc1a.png", "fc1b.png", {923 + 300, 315 + 52}, kButtonFill, kButtonHoverFill},
    {"fc2a.png", "fc2b.png", {923 + 300, 391 + 52}, kButtonFill, kButtonHoverFill},
    {"rc1a.png", "rc1b.png", {923 + 300, 467 + 52}, kButtonFill, kButtonHoverFill},
    {"ffca.png", "ffcb.png", {923 + 300, 315 + 52}, kButtonFill, kButtonHoverFill},
    {"ffcc.png", "ffcd.png", {923 + 300, 315 + 52}, kButtonFill, kButtonHoverFill},
    // The icon's hover picture is drawn stretched to (1028,111)-(1148,213), 1:1 at 120 x 102.
    {"ico.png", "ico-basic.png", {1058, 162}, kIconFill, kIconHoverFill},
};
constexpr Point kIconHoverAt{1028, 111};
constexpr int kIconHoverWidth = 120, kIconHoverHeight = 102;

// ---- panel cells --------------------------------------------------------------------

// The interior of colour cell n shows kFrameColours[n-1].rgb and of variant cell k
// kVariants[k-1].accent, at least within this many pixels of the cell's centre
// (the number or letter sits in a corner).
constexpr int kColourCellPureRadius = 16;
constexpr int kVariantCellPureRadius = 10;

}  // namespace sample_art
