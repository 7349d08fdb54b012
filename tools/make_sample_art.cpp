// make_sample_art <outdir>: writes our own complete cg/ asset tree: a road bike
// configurator (26 frame finishes, 15 build kits), backgrounds, buttons, panels,
// strip swatches and a click sound. Output is deterministic.

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/raster.h"
#include "tools/sample_art.h"

using namespace art;
using sample_art::Rgb;

namespace {

// Single-precision pi, used for all angles below.
constexpr float kPi = 3.14159265358979f;

Colour ToColour(Rgb c) { return RgbColour(c.r, c.g, c.b); }
const Colour kWhite = RgbColour(255, 255, 255);
const Colour kBlack = RgbColour(0, 0, 0);
const Colour kInk = RgbColour(34, 38, 48);
const Colour kOrange = RgbColour(226, 112, 34);
const Colour kPanelBg = RgbColour(246, 247, 249);

// Root folder every asset path is written under, taken from the command line.
std::string gOut;
// Counts failed writes and failed probes; main exits with 1 when any occurred.
int gFailures = 0;

// A failed write is reported and counted, but generation carries on with the remaining assets.
void Save(const Canvas& c, const std::string& rel) {
  if (!WritePng(c, gOut + "/" + rel)) {
    std::fprintf(stderr, "make_sample_art: cannot write %s\n", rel.c_str());
    ++gFailures;
  }
}

Colour ContrastText(Rgb c) {
  // Weighted luminance of the colour. White gives 255, above 150, so it gets dark text; pure red
  // gives about 76, so it gets near-white text.
  float lum = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return lum > 150 ? RgbColour(40, 44, 52) : RgbColour(250, 250, 250);
}

Pt Add(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt Scale(Pt a, float k) { return {a.x * k, a.y * k}; }
Pt Lerp(Pt a, Pt b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
Pt Unit(Pt a, Pt b) {
  float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
  return {dx / l, dy / l};
}
// The normal of a segment that points up (or left for a level one): the lit side.
Pt UpNormal(Pt a, Pt b) {
  Pt d = Unit(a, b);
  // The normal is a quarter turn of the direction. Image y grows downward, so for a level segment
  // going right d is (1,0), n is (0,-1) and is kept, pointing up. For a downward vertical one d is
  // (0,1), n is (1,0), and it is flipped to (-1,0), pointing left.
  Pt n{d.y, -d.x};
  if (n.y > 0 || (n.y == 0 && n.x > 0)) n = Scale(n, -1);
  return n;
}

// ---- the bike ------------------------------------------------------------------
// Frame image coordinates (the image is drawn at (32,111)).

const Pt kRearAxle{210, 360}, kFrontAxle{680, 360}, kBB{405, 388};
const Pt kSeatTop{335, 150}, kHeadTop{589, 128}, kHeadBottom{605, 182};
const Pt kTopTubeRear{339, 165}, kTopTubeFront{591, 140};
const Pt kDownTubeFront{601, 170}, kSeatStayTop{343, 178};
const Pt kSeatpostTop{322, 104};
// Radii around each axle: outside of the tyre, tyre/rim boundary, and inside of the rim where the
// spokes end.
const float kTyreOuter = 165, kTyreInner = 149, kRimInner = 137;

struct Tube {
  std::vector<Pt> pts;
  float r;
};

// Within each drawing pass later tubes cover earlier ones, so the seat stays and chain stays lie
// under the main triangle and the head tube is on top.
std::vector<Tube> FrameTubes() {
  std::vector<Tube> t;
  t.push_back({{kBB, kRearAxle}, 7});                                             // chain stay
  t.push_back({{kSeatStayTop, kRearAxle}, 6});                                    // seat stay
  t.push_back({Cubic(kHeadBottom, {622, 245}, {648, 320}, kFrontAxle, 16), 7.5f});  // fork blade
  t.push_back({{kBB, kSeatTop}, 10});                                             // seat tube
  t.push_back({{kTopTubeRear, kTopTubeFront}, 9});                                // top tube
  t.push_back({{kBB, kDownTubeFront}, 13});                                       // down tube
  t.push_back({{kHeadTop, kHeadBottom}, 13});                                     // head tube
  return t;
}

std::vector<Pt> OffsetLine(const std::vector<Pt>& pts, float off, float inset) {
  std::vector<Pt> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    // The first point uses the normal of (p0,p1), the last that of its last segment, and inner
    // points that of the chord between their neighbours, which keeps the offset smooth round
    // bends.
    Pt a = pts[i == 0 ? 0 : i - 1], b = pts[i + 1 < pts.size() ? i + 1 : i];
    out.push_back(Add(pts[i], Scale(UpNormal(a, b), off)));
  }
  // pull the ends in so the stripes stay inside the rounded caps
  if (out.size() >= 2 && inset > 0) {
    Pt d0 = Unit(out[0], out[1]);
    out[0] = Add(out[0], Scale(d0, inset));
    size_t n = out.size();
    Pt d1 = Unit(out[n - 1], out[n - 2]);
    out[n - 1] = Add(out[n - 1], Scale(d1, inset));
  }
  return out;
}

// The pass number selects a dark outline 1.2 px wider than the tube, then the flat body, then a
// lit stripe and a shaded stripe. The caller runs one pass over all tubes before the next pass, so
// no outline ever covers a neighbouring tube's body.
void DrawTube(Canvas& c, const Tube& t, Colour base, int pass) {
  if (pass == 0) {
    Stroke(c, t.pts, t.r + 1.2f, Mix(base, kBlack, 0.45f));
  } else if (pass == 1) {
    Stroke(c, t.pts, t.r, base);
  } else {
    // The lit stripe lies half a radius toward the upper side and is 0.17 r wide; the shade lies
    // 0.68 r toward the lower side and is 0.2 r wide.
    auto hi = OffsetLine(t.pts, t.r * 0.5f, t.r);
    Stroke(c, hi, t.r * 0.17f, Mix(base, kWhite, 0.38f));
    auto lo = OffsetLine(t.pts, -t.r * 0.68f, t.r);
    Stroke(c, lo, t.r * 0.2f, Mix(base, kBlack, 0.22f));
  }
}

void DrawWheel(Canvas& c, Pt axle) {
  const Colour tyre = RgbColour(38, 38, 40), rim = RgbColour(178, 182, 188), spoke = RgbColour(140, 144, 152);
  // Limits the fills to the wheel's square, 2 px beyond the tyre.
  Box box = CircleBox(axle, kTyreOuter + 2);
  // spokes: two-cross lacing look
  for (int i = 0; i < 28; ++i) {
    float a0 = i * 2 * kPi / 28;
    // Alternate spokes lean about 0.42 rad forward or back between hub and rim, so neighbours
    // cross.
    float a1 = a0 + ((i % 2) ? 0.42f : -0.42f);
    Pt hub = Add(axle, {std::cos(a0) * 11, std::sin(a0) * 11});
    Pt end = Add(axle, {std::cos(a1) * (kRimInner + 1), std::sin(a1) * (kRimInner + 1)});
    Fill(c, CapsuleBox(hub, end, 1), Capsule(hub, end, 0.75f), spoke);
  }
  // The rings are filled after the spokes so the rim covers the spoke ends.
  Fill(c, box, Ring(axle, kRimInner, kTyreInner), rim);
  Fill(c, box, Ring(axle, kRimInner, kRimInner + 2), Mix(rim, kBlack, 0.3f));
  Fill(c, box, Ring(axle, kTyreInner, kTyreOuter), tyre);
  Fill(c, box, Ring(axle, kTyreOuter - 3, kTyreOuter - 1.5f), RgbColour(58, 58, 62));
  // disc rotor and hub
  Fill(c, box, Ring(axle, 22, 27), RgbColour(196, 200, 206));
  Fill(c, box, Disc(axle, 12), RgbColour(200, 204, 210));
  Fill(c, box, Disc(axle, 5), RgbColour(70, 72, 78));
}

// Draws the drive side parts that sit in front of the frame.
void DrawDrivetrain(Canvas& c) {
  const Colour dark = RgbColour(58, 60, 66), metal = RgbColour(190, 194, 200), chain = RgbColour(78, 80, 86);
  Pt cog = kRearAxle;
  // chain runs from the top and bottom of the chainring to the cassette
  std::vector<Pt> top{{kBB.x, kBB.y - 41}, {cog.x, cog.y - 20}};
  std::vector<Pt> bottom{{kBB.x, kBB.y + 41}, {cog.x + 12, cog.y + 34}, {cog.x, cog.y + 20}};
  Stroke(c, top, 2.2f, chain);
  Stroke(c, bottom, 2.2f, chain);
  Fill(c, CircleBox(cog, 24), Ring(cog, 12, 21), dark);
  // rear derailleur
  Fill(c, CapsuleBox({214, 366}, {228, 398}, 6), Capsule({214, 366}, {228, 398}, 5), dark);
  Fill(c, CircleBox({226, 392}, 7), Disc({226, 392}, 5.5f), RgbColour(90, 92, 98));
  Fill(c, CircleBox({232, 404}, 7), Disc({232, 404}, 5.5f), RgbColour(90, 92, 98));
  // chainring with teeth and a five-arm spider
  Box rb = CircleBox(kBB, 48);
  Fill(c, rb, Ring(kBB, 33, 42), dark);
  // Forty small discs at radius 43 round the ring give the teeth.
  for (int i = 0; i < 40; ++i) {
    float a = i * 2 * kPi / 40;
    Pt p = Add(kBB, {std::cos(a) * 43, std::sin(a) * 43});
    Fill(c, CircleBox(p, 3), Disc(p, 1.8f), dark);
  }
  for (int i = 0; i < 5; ++i) {
    float a = i * 2 * kPi / 5 + 0.3f;
    Pt p = Add(kBB, {std::cos(a) * 34, std::sin(a) * 34});
    Fill(c, CapsuleBox(kBB, p, 6), Capsule(kBB, p, 4.5f), RgbColour(70, 72, 78));
  }
  Fill(c, rb, Disc(kBB, 14), RgbColour(70, 72, 78));
  // crank arm and pedal
  Pt foot{452, 452};
  Fill(c, CapsuleBox(kBB, foot, 9), Capsule(kBB, foot, 7), metal);
  Fill(c, CapsuleBox(kBB, foot, 9), Capsule(Lerp(kBB, foot, 0.15f), Lerp(kBB, foot, 0.9f), 1.5f),
       Mix(metal, kWhite, 0.5f));
  Fill(c, CircleBox(kBB, 8), Disc(kBB, 6), RgbColour(110, 112, 118));
  Fill(c, CapsuleBox({436, 452}, {470, 452}, 7), Capsule({436, 452}, {470, 452}, 5.5f), RgbColour(44, 44, 48));
}

// Frame image in one finish. `front` receives the parts that stand in front of
// the wheels, so the variant image can keep its tyres and fenders behind them.
Canvas FrameImage(Rgb finish, Canvas* front) {
  // the parts that do not change with the finish are drawn once
  static Canvas back(0, 0), drive(0, 0);
  // A zero width marks the shared wheel and drivetrain layers as not yet drawn; they are built on
  // the first call and reused for every later finish.
  if (back.Width() == 0) {
    back = Canvas(sample_art::kFrameImageWidth, sample_art::kFrameImageHeight);
    DrawWheel(back, kRearAxle);
    DrawWheel(back, kFrontAxle);
    drive = Canvas(back.Width(), back.Height());
    DrawDrivetrain(drive);
  }

  Canvas fr(back.Width(), back.Height());
  Colour base = ToColour(finish);
  // seatpost and headset are bare metal
  Fill(fr, CapsuleBox(kSeatTop, kSeatpostTop, 8), Capsule(Lerp(kSeatTop, kSeatpostTop, -0.2f), kSeatpostTop, 6.5f),
       RgbColour(60, 62, 68));
  Fill(fr, CapsuleBox({589, 128}, {586, 112}, 12), Capsule({589, 126}, {586, 112}, 10.5f), RgbColour(60, 62, 68));
  auto tubes = FrameTubes();
  // Every tube gets pass 0, then every tube pass 1, then pass 2.
  for (int pass = 0; pass < 3; ++pass)
    for (const Tube& t : tubes) DrawTube(fr, t, base, pass);
  // bottom bracket shell, dropouts
  Fill(fr, CircleBox(kBB, 18), Disc(kBB, 16), Mix(base, kBlack, 0.45f));
  Fill(fr, CircleBox(kBB, 18), Disc(kBB, 14.5f), base);
  Fill(fr, CircleBox(kRearAxle, 12), Disc(kRearAxle, 9), RgbColour(70, 72, 78));
  Fill(fr, CircleBox(kFrontAxle, 12), Disc(kFrontAxle, 8), RgbColour(70, 72, 78));
  // head badge and down tube decal
  Pt hb = Lerp(kHeadTop, kHeadBottom, 0.45f);
  Fill(fr, CircleBox(hb, 7), Disc(hb, 5.5f), Mix(base, kWhite, 0.75f));
  Fill(fr, CircleBox(hb, 7), Disc(hb, 3), Mix(base, kBlack, 0.3f));
  Pt d = Unit(kBB, kDownTubeFront);
  // From the bottom bracket to the down tube's front end d is about (0.67,-0.74), so n is about
  // (-0.74,-0.67), toward the upper-left side of the tube.
  Pt n{d.y, -d.x};  // left of the travel direction: rows of the decal text
  Colour decal = ContrastText(finish);
  decal = Mix(decal, base, 0.1f);
  // text centred on the tube axis: glyphs are 7 units tall, scale 2.2 -> 15.4 px
  Pt o = Add(Lerp(kBB, kDownTubeFront, 0.2f), Scale(n, 7.7f));
  DrawTextAlong(fr, "VELUNA", o, d, 2.2f, decal);
  // The drivetrain goes over the frame layer, so the chain and crank show in front of the tubes.
  for (int y = 0; y < fr.Height(); ++y)
    for (int x = 0; x < fr.Width(); ++x) fr.Blend(x, y, drive.Get(x, y), 1);

  // Wheels at the back, then the frame with its drivetrain over them.
  Canvas out = back;
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) out.Blend(x, y, fr.Get(x, y), 1);
  // The same canvas is handed in for every finish, so after the loop it holds the last finish's
  // frame layer; its shape is the same for all finishes.
  if (front) *front = fr;
  return out;
}

void DrawSaddle(Canvas& c, sample_art::Saddle s, Colour accent) {
  const Colour metal = RgbColour(170, 174, 182);
  Colour lit = Mix(accent, kWhite, 0.3f), dark = Mix(accent, kBlack, 0.35f);
  std::vector<Pt> shape;
  // Each saddle kind has its own outline; rails or springs are drawn before the shell so the
  // saddle covers their upper ends.
  if (s == sample_art::Saddle::Race) {
    shape = {{258, 86}, {268, 80}, {300, 79}, {340, 83}, {372, 89}, {390, 93},
             {388, 98}, {360, 99}, {325, 100}, {296, 101}, {268, 100}, {257, 94}};
    std::vector<Pt> rails{{280, 100}, {300, 108}, {345, 108}, {368, 99}};
    Stroke(c, rails, 1.8f, metal);
  } else if (s == sample_art::Saddle::Comfort) {
    shape = {{262, 80}, {275, 73}, {305, 72}, {335, 77}, {362, 86}, {380, 92},
             {378, 99}, {350, 102}, {320, 106}, {290, 107}, {268, 103}, {259, 92}};
    std::vector<Pt> rails{{285, 106}, {302, 112}, {342, 112}, {360, 101}};
    Stroke(c, rails, 2, metal);
  } else {
    // leather saddle on coil springs
    shape = {{262, 82}, {270, 76}, {300, 75}, {335, 80}, {362, 88}, {384, 93},
             {383, 99}, {360, 100}, {330, 100}, {300, 101}, {272, 101}, {262, 95}};
    for (int i = 0; i < 5; ++i) {
      float y = 104 + i * 4.2f;
      for (float x : {278.0f, 300.0f})
        Fill(c, Box{int(x) - 9, int(y) - 4, int(x) + 10, int(y) + 5}, Ellipse({x, y}, 7, 2.6f), metal);
    }
    std::vector<Pt> frame{{278, 124}, {322, 118}, {360, 100}};
    Stroke(c, frame, 2, metal);
    for (float x : {270.0f, 288.0f, 306.0f, 324.0f})
      Fill(c, CircleBox({x, 98}, 3), Disc({x, 98}, 1.6f), RgbColour(200, 190, 150));
  }
  // clamp on the seatpost
  Fill(c, CapsuleBox({312, 104}, {334, 104}, 7), Capsule({312, 104}, {334, 104}, 5), RgbColour(60, 62, 68));
  Fill(c, PolygonBox(shape), Polygon(shape), dark);
  // inner body, inset by a 1.5 px darker seam
  std::vector<Pt> inner;
  Pt cen{320, 90};
  // Each outline point moves 1.8 px toward (320,90), leaving a darker edge of that width round the
  // accent body.
  for (Pt p : shape) inner.push_back(Add(p, Scale(Unit(p, cen), 1.8f)));
  Fill(c, PolygonBox(inner), Polygon(inner), accent);
  std::vector<Pt> shine;
  // With the 12-point outlines, i runs from 1 to 5, the points along the upper edge, each moved
  // 3.5 px down to form the highlight.
  for (size_t i = 1; i + 1 < shape.size() / 2 + 1; ++i) shine.push_back(Add(shape[i], {0, 3.5f}));
  Stroke(c, shine, 1.1f, lit);
}

void DrawBar(Canvas& c, sample_art::Bar b, Colour accent) {
  const Colour stem = RgbColour(54, 56, 62), metal = RgbColour(184, 188, 196), hood = RgbColour(40, 40, 44);
  Colour tapeLine = Mix(accent, kBlack, 0.18f);
  using sample_art::Bar;
  if (b == Bar::Drop) {
    Fill(c, CapsuleBox({586, 114}, {630, 106}, 8), Capsule({586, 114}, {630, 106}, 6.5f), stem);
    std::vector<Pt> bar{{630, 106}, {650, 105}};
    auto drop = Cubic({650, 105}, {680, 104}, {684, 152}, {655, 158}, 20);
    bar.insert(bar.end(), drop.begin(), drop.end());
    bar.push_back({636, 152});
    Stroke(c, bar, 6, accent);
    // tape wraps
    for (size_t i = 2; i + 1 < bar.size(); i += 3)
      Fill(c, CapsuleBox(bar[i], bar[i], 7), Capsule(Add(bar[i], {-3, -3}), Add(bar[i], {3, 3}), 0.8f), tapeLine);
    // brake hood and lever
    Fill(c, CapsuleBox({654, 104}, {672, 94}, 7), Capsule({654, 104}, {672, 94}, 6), hood);
    auto lever = Cubic({671, 98}, {682, 110}, {680, 130}, {672, 142}, 10);
    Stroke(c, lever, 2.4f, metal);
    Fill(c, CircleBox({630, 106}, 8), Disc({630, 106}, 7), stem);
  } else if (b == Bar::Flat || b == Bar::FlatBarEnds) {
    Fill(c, CapsuleBox({586, 114}, {624, 100}, 8), Capsule({586, 114}, {624, 100}, 6.5f), stem);
    Fill(c, CircleBox({626, 100}, 9), Disc({626, 100}, 8), metal);
    // grip seen from the side, sweeping back slightly, lever in front
    Fill(c, CapsuleBox({612, 96}, {648, 100}, 9), Capsule({612, 96}, {648, 100}, 7.5f), accent);
    for (float x : {620.0f, 628.0f, 636.0f, 644.0f})
      Fill(c, CapsuleBox({x, 91}, {x, 106}, 2), Capsule({x, 92}, {x + 1, 105}, 0.7f), tapeLine);
    auto lever = Cubic({640, 94}, {656, 96}, {668, 104}, {672, 112}, 8);
    Stroke(c, lever, 2.2f, metal);
    Fill(c, CircleBox({626, 100}, 5), Disc({626, 100}, 3.5f), stem);
    // The bar-end kit is the flat bar plus a raised horn at the grip end.
    if (b == Bar::FlatBarEnds) {
      Fill(c, CapsuleBox({650, 100}, {662, 76}, 7), Capsule({650, 100}, {662, 76}, 5), hood);
      Fill(c, CapsuleBox({650, 100}, {662, 76}, 7), Capsule({652, 94}, {660, 80}, 1.2f), RgbColour(90, 92, 100));
    }
  } else {  // swept city bar on a tall quill stem
    std::vector<Pt> quill{{587, 116}, {589, 90}, {606, 84}};
    Stroke(c, quill, 6, metal);
    auto bar = Cubic({606, 84}, {600, 74}, {580, 70}, {556, 74}, 16);
    Stroke(c, bar, 5, metal);
    Fill(c, CapsuleBox({558, 74}, {526, 80}, 9), Capsule({558, 74}, {526, 80}, 7.5f), accent);
    for (float x : {532.0f, 540.0f, 548.0f})
      Fill(c, CapsuleBox({x, 70}, {x, 85}, 2), Capsule({x, 70}, {x + 1, 84}, 0.7f), tapeLine);
    // bell
    Fill(c, CircleBox({578, 66}, 7), Disc({578, 66}, 6), RgbColour(200, 204, 210));
    Fill(c, CircleBox({578, 66}, 7), Disc({576, 64}, 2), kWhite);
    Fill(c, CircleBox({606, 84}, 8), Disc({606, 84}, 6.5f), metal);
  }
}

void DrawFender(Canvas& c, Pt axle, float from, float to, Colour colour) {
  std::vector<Pt> arc;
  // 41 points on a circle of radius 173, beyond the 165 px tyre. With y downward, 270 degrees is
  // the top, so the rear arc from 150 to 330 runs from lower-left over the top to upper-right.
  for (int i = 0; i <= 40; ++i) {
    float a = (from + (to - from) * i / 40) * kPi / 180;
    arc.push_back(Add(axle, {std::cos(a) * 173, std::sin(a) * 173}));
  }
  Stroke(c, arc, 3.6f, colour);
  Stroke(c, OffsetLine(arc, 1.2f, 4), 0.8f, Mix(colour, kWhite, 0.45f));
  // stays from the axle to the fender's lower end
  Pt end = arc.front();
  Fill(c, CapsuleBox(axle, end, 2), Capsule(axle, end, 1.3f), RgbColour(150, 154, 160));
}

Canvas VariantImage(const sample_art::Kit& kit, const Canvas& frameFront) {
  using sample_art::Tyre;
  Canvas behind(sample_art::kFrameImageWidth, sample_art::kFrameImageHeight);
  // Only the coloured sidewall tyres get a band, 8 px wide just outside the rim.
  if (kit.tyre != Tyre::Black) {
    Colour wall = kit.tyre == Tyre::TanWall ? RgbColour(196, 160, 112) : RgbColour(236, 228, 204);
    for (Pt axle : {kRearAxle, kFrontAxle})
      Fill(behind, CircleBox(axle, kTyreOuter), Ring(axle, kTyreInner, kTyreInner + 8), wall);
  }
  if (kit.fenders) {
    // Light fenders go only with cream sidewalls; every other kit gets dark ones.
    Colour f = kit.tyre == Tyre::CreamWall ? RgbColour(196, 200, 208) : RgbColour(44, 46, 52);
    DrawFender(behind, kRearAxle, 150, 330, f);
    DrawFender(behind, kFrontAxle, 200, 375, f);
  }
  // The frame's front layer is applied to the tyre and fender layer here, so those parts sit
  // behind the frame. The saddle and bar are drawn afterwards and stay in front.
  behind.CutOut(frameFront);
  Canvas c = behind;
  Colour accent = ToColour(kit.accent);
  DrawSaddle(c, kit.saddle, accent);
  DrawBar(c, kit.bar, accent);
  return c;
}

// ---- interface pieces ----------------------------------------------------------

void ColourWheelIcon(Canvas& c, Pt at, float r) {
  const Rgb cols[6] = {{220, 50, 50}, {240, 160, 30}, {240, 220, 40}, {60, 170, 80}, {50, 110, 210}, {140, 70, 180}};
  for (int i = 0; i < 6; ++i) {
    // Six 60-degree sectors, the first starting at the top. With y downward, they run clockwise on
    // screen.
    float a0 = i * kPi / 3 - kPi / 2, a1 = a0 + kPi / 3;
    Fill(c, CircleBox(at, r + 1),
         [=](float x, float y) {
           float dx = x - at.x, dy = y - at.y;
           if (dx * dx + dy * dy > r * r) return false;
           float a = std::atan2(dy, dx);
           while (a < a0) a += 2 * kPi;
           return a < a1;
         },
         ToColour(cols[i]));
  }
  // The white rim and centre disc cover the jagged sector edges at the circle and the middle.
  Fill(c, CircleBox(at, r + 1), Ring(at, r - 0.5f, r + 1), kWhite);
  Fill(c, CircleBox(at, r), Disc(at, r * 0.35f), kWhite);
}

void CogIcon(Canvas& c, Pt at, float r, Colour colour) {
  Fill(c, CircleBox(at, r + 4), Ring(at, r * 0.4f, r * 0.8f), colour);
  for (int i = 0; i < 8; ++i) {
    // Eight teeth at 45-degree steps, at 0.9 of the radius.
    float a = i * kPi / 4;
    Pt p = Add(at, {std::cos(a) * r * 0.9f, std::sin(a) * r * 0.9f});
    Fill(c, CircleBox(p, 4), Disc(p, r * 0.2f), colour);
  }
}

void EyeIcon(Canvas& c, Pt at, float r, Colour colour, bool crossed) {
  Inside outer = Ellipse(at, r, r * 0.6f), inner = Ellipse(at, r - 2.5f, r * 0.6f - 2.5f);
  // The outline is the outer ellipse minus one 2.5 px smaller on both axes.
  Fill(c, CircleBox(at, r + 1), Minus(outer, inner), colour);
  Fill(c, CircleBox(at, r), Disc(at, r * 0.3f), colour);
  if (crossed) Fill(c, CircleBox(at, r + 2), Capsule(Add(at, {-r, r * 0.7f}), Add(at, {r, -r * 0.7f}), 1.6f), colour);
}

enum class Icon { Wheel, Cog, Eye, EyeCrossed };

Canvas Button(const std::string& label, const std::string& sub, Icon icon, bool hover) {
  using sample_art::kButtonWidth;
  using sample_art::kButtonHeight;
  Canvas c(kButtonWidth, kButtonHeight);
  Colour fillC = hover ? ToColour(sample_art::kButtonHoverFill) : ToColour(sample_art::kButtonFill);
  // Hover changes the fill, border, icon ink and subtitle colour; the label stays white.
  Colour border = hover ? RgbColour(246, 168, 100) : RgbColour(88, 96, 114);
  Box all{0, 0, kButtonWidth, kButtonHeight};
  // A border-coloured rounded rectangle with the fill inset 2 px over it leaves a 2 px border.
  Fill(c, all, RoundRect(0, 0, kButtonWidth, kButtonHeight, 10), border);
  Fill(c, all, RoundRect(2, 2, kButtonWidth - 2, kButtonHeight - 2, 8.5f), fillC);
  Pt ic{32, 31.5f};
  Colour iconInk = hover ? kWhite : RgbColour(220, 224, 232);
  if (icon == Icon::Wheel) ColourWheelIcon(c, ic, 15);
  if (icon == Icon::Cog) CogIcon(c, ic, 15, iconInk);
  if (icon == Icon::Eye || icon == Icon::EyeCrossed) EyeIcon(c, ic, 17, iconInk, icon == Icon::EyeCrossed);
  DrawText(c, label, 62, 10, 3, kWhite);
  DrawText(c, sub, 62, 38, 2, hover ? RgbColour(255, 226, 200) : RgbColour(164, 172, 188));
  DrawText(c, ">", 297, 22, 3, hover ? kWhite : RgbColour(164, 172, 188));
  return c;
}

void HouseGlyph(Canvas& c, Pt at, Colour colour, Colour behind) {
  std::vector<Pt> roof{{at.x - 21, at.y - 2}, {at.x, at.y - 21}, {at.x + 21, at.y - 2}};
  Stroke(c, roof, 3.2f, colour);
  Fill(c, Box{int(at.x) - 16, int(at.y) - 12, int(at.x) + 17, int(at.y) + 16},
       RoundRect(at.x - 13, at.y - 7, at.x + 13, at.y + 13, 2), colour);
  // The door is cut in the background colour so it reads as an opening.
  Fill(c, Box{int(at.x) - 6, int(at.y), int(at.x) + 7, int(at.y) + 14}, RoundRect(at.x - 4.5f, at.y + 1, at.x + 4.5f, at.y + 13.5f, 1.5f),
       behind);
}

void WriteIcon() {
  // ico.png at (907,15); the round button sits on the icon hit rectangle, centre (1088,162).
  Canvas c(352, 212);
  DrawTextCentred(c, "TINTORA", 176, 12, 4, kWhite);
  DrawTextCentred(c, "FRAME STUDIO  VER 1.3", 176, 50, 2, RgbColour(160, 168, 184));
  Pt ctr{181, 147};
  Colour body = ToColour(sample_art::kIconFill);
  Fill(c, CircleBox(ctr, 42), Disc(ctr, 40), RgbColour(232, 236, 242));
  Fill(c, CircleBox(ctr, 42), Disc(ctr, 37), body);
  HouseGlyph(c, {ctr.x, ctr.y - 4}, RgbColour(232, 236, 242), body);
  DrawTextCentred(c, "BASIC", ctr.x, ctr.y + 17, 1, RgbColour(200, 206, 216));
  Save(c, "cg/parts/ico.png");

  // ico-basic.png: the hover look, drawn stretched to 120 x 102 at (1028,111)
  Canvas h(sample_art::kIconHoverWidth, sample_art::kIconHoverHeight);
  Pt hc{60, 51};
  Colour hot = ToColour(sample_art::kIconHoverFill);
  Fill(h, CircleBox(hc, 47), Disc(hc, 44), kWhite);
  Fill(h, CircleBox(hc, 47), Disc(hc, 40.5f), hot);
  HouseGlyph(h, {hc.x, hc.y - 4}, kWhite, hot);
  DrawTextCentred(h, "BASIC", hc.x, hc.y + 17, 1, kWhite);
  Save(h, "cg/parts/ico-basic.png");

  // bg2.png: a white halo around the round button; the pulsing tint colours it
  Canvas g(360, 270);
  // Takes the icon's centre (181,147) from ico.png's coordinates into the halo image, giving
  // (179,145).
  Pt gc{ctr.x + 907 - 909, ctr.y + 15 - 17};
  Paint(g, Box{0, 0, 360, 270}, [gc](float x, float y) {
    float r = std::sqrt((x - gc.x) * (x - gc.x) + (y - gc.y) * (y - gc.y));
    // Full alpha inside radius 40, then a Gaussian fall-off 13 px wide. At r = 53 alpha is e^-1,
    // about 0.37; anything under 0.01 is dropped to 0.
    float a = r < 40 ? 1.0f : std::exp(-std::pow((r - 40) / 13, 2.0f));
    if (a < 0.01f) a = 0;
    return WithAlpha(kWhite, std::round(a * 64) / 64);  // few alpha steps keep it a palette image
  });
  Save(g, "cg/parts/bg2.png");
}

void BikePictogram(Canvas& c, Pt at, float s, Colour ink) {
  // Every offset and width scales by s; the tab draws it at 1.3.
  Pt r = Add(at, {-14 * s, 6 * s}), f = Add(at, {14 * s, 6 * s}), bb = Add(at, {0, 6 * s});
  Pt st = Add(at, {-4 * s, -8 * s}), ht = Add(at, {11 * s, -8 * s});
  Fill(c, CircleBox(r, 10 * s), Ring(r, 7 * s, 8.6f * s), ink);
  Fill(c, CircleBox(f, 10 * s), Ring(f, 7 * s, 8.6f * s), ink);
  std::vector<Pt> fr{r, st, bb, r};
  Stroke(c, fr, 1.1f * s, ink);
  std::vector<Pt> fr2{st, ht, bb};
  Stroke(c, fr2, 1.1f * s, ink);
  Fill(c, CapsuleBox(ht, f, 2 * s), Capsule(ht, f, 1.1f * s), ink);
  Fill(c, CapsuleBox(st, Add(st, {-4 * s, -3 * s}), 2 * s), Capsule(Add(st, {-6 * s, -3 * s}), Add(st, {0, -3 * s}), 1.2f * s), ink);
}

void WriteTab() {
  Canvas c(200, 80);  // at (17,640): runs to the bottom edge, clear of the strip at x 461
  Box all{0, 0, 200, 80};
  // The rounded rectangles reach y 96 on an 80 px canvas, so only the top corners are round.
  Fill(c, all, RoundRect(0, 0, 200, 96, 10), RgbColour(200, 206, 216));
  Fill(c, all, RoundRect(1.5f, 1.5f, 198.5f, 96, 9), kPanelBg);
  // Only the part of the card above y 6 turns orange, a band along the top.
  Fill(c, all, Both(RoundRect(1.5f, 1.5f, 198.5f, 96, 9), [](float, float y) { return y < 6; }), kOrange);
  BikePictogram(c, {40, 32}, 1.3f, kInk);
  DrawText(c, "BASIC", 76, 17, 3, kInk);
  DrawText(c, "STANDARD SET", 77, 44, 1, RgbColour(110, 116, 128));
  Save(c, "cg/parts/basic.png");
}

void SwatchBase(Canvas& c, Rgb colour) {
  Box all{0, 0, c.Width(), c.Height()};
  Fill(c, all, RoundRect(0, 0, c.Width(), c.Height(), 7), RgbColour(236, 238, 242));
  Fill(c, all, RoundRect(2, 2, c.Width() - 2, c.Height() - 2, 5.5f), ToColour(colour));
}

void WriteSwatches() {
  using namespace sample_art;
  for (int n = 1; n <= kFrameColourCount; ++n) {
    Canvas c(kSwatchWidth, kSwatchHeight);
    Rgb rgbv = kFrameColours[n - 1].rgb;
    SwatchBase(c, rgbv);
    std::string num = std::to_string(n);
    // The number is right-aligned 9 px from the swatch's right edge at scale 2.
    DrawText(c, num, kSwatchWidth - 9 - TextWidth(num, 2), 15, 2, ContrastText(rgbv));
    Save(c, "cg/parts/fc-" + num + ".png");
  }
  for (int k = 1; k <= kVariantCount; ++k) {
    Canvas c(kSwatchWidth, kSwatchHeight);
    Rgb a = kVariants[k - 1].accent;
    SwatchBase(c, a);
    // Kit k gets letter 'A'+k-1 on the swatch and file name 'a'+k-1; kit 3 is "C" in rc-c.png.
    std::string letter(1, char('A' + k - 1));
    DrawText(c, letter, kSwatchWidth - 9 - TextWidth(letter, 2), 15, 2, ContrastText(a));
    Save(c, std::string("cg/parts/rc-") + char('a' + k - 1) + ".png");
  }
}

// Panel card: opaque, rounded on the left, a soft shadow to the left of it.
Canvas PanelCard(int w, int h) {
  Canvas c(w, h);
  // The 10 px shadow at the left grows from alpha 0 to 0.3 across its width in twentieths; at x 5
  // alpha is 0.15.
  Paint(c, Box{0, 0, 10, h}, [](float x, float) { return WithAlpha(RgbColour(10, 12, 18), std::round(0.3f * x / 10 * 20) / 20); });
  // The card reaches w+20, past the canvas edge, so only its left corners are round.
  Fill(c, Box{0, 0, w, h}, RoundRect(8, 0, w + 20, h, 14), RgbColour(196, 202, 212));
  Fill(c, Box{0, 0, w, h}, RoundRect(9.5f, 1.5f, w + 20, h - 1.5f, 12.5f), kPanelBg);
  return c;
}

void Cell(Canvas& c, sample_art::Point at, int size, Rgb colour) {
  float x0 = at.x, y0 = at.y, x1 = at.x + size, y1 = at.y + size;
  Box b{at.x, at.y, at.x + size, at.y + size};
  // A 2 px grey border under a cell filled with the option's colour.
  Fill(c, b, RoundRect(x0, y0, x1, y1, 6), RgbColour(120, 126, 138));
  Fill(c, b, RoundRect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 4.5f), ToColour(colour));
}

void WritePanels() {
  using namespace sample_art;
  Canvas p = PanelCard(kPanelWidth, kColourPanelHeight);
  for (int n = 1; n <= kFrameColourCount; ++n) {
    Point at = ColourCell(n);
    Rgb c = kFrameColours[n - 1].rgb;
    Cell(p, at, kColourCellSize, c);
    Colour ink = ContrastText(c);
    // Finish numbers sit in the cell's top-left corner, names centred 72 px down, both in the
    // contrasting ink.
    DrawText(p, std::to_string(n), at.x + 8, at.y + 8, 2, ink);
    DrawTextCentred(p, kFrameColours[n - 1].name, at.x + kColourCellSize / 2.0f, at.y + 72, 1, ink);
  }
  // the empty end of the last row carries the title
  DrawText(p, "FRAME", 224, 590, 3, kInk);
  DrawText(p, "COLOUR", 224, 616, 3, kInk);
  Fill(p, Box{224, 644, 290, 648}, [](float, float) { return true; }, kOrange);
  DrawText(p, "RIGHT CLICK TO CLOSE", 224, 654, 1, RgbColour(110, 116, 128));
  Save(p, "cg/parts/c26.png");

  Canvas v = PanelCard(kPanelWidth, kVariantPanelHeight);
  DrawText(v, "BUILD KIT", 42, 18, 3, kInk);
  DrawText(v, "RIGHT CLICK TO CLOSE", 260, 26, 1, RgbColour(110, 116, 128));
  Fill(v, Box{42, 44, 100, 47}, [](float, float) { return true; }, kOrange);
  for (int k = 1; k <= kVariantCount; ++k) {
    Point at = VariantCell(k);
    Rgb a = kVariants[k - 1].accent;
    Cell(v, at, kVariantCellSize, a);
    DrawText(v, std::string(1, char('A' + k - 1)), at.x + 6, at.y + 6, 2, ContrastText(a));
    DrawTextCentred(v, kVariants[k - 1].name, at.x + kVariantCellSize / 2.0f, at.y + kVariantCellSize + 5, 1,
                    RgbColour(70, 76, 90));
  }
  Save(v, "cg/parts/c15.png");
}

// ---- backgrounds -----------------------------------------------------------------

void WriteBackgrounds() {
  // alt 0 writes the light background bg1-1.png and alt 1 the dark bg1-2.png, with identical
  // layout.
  for (int alt = 0; alt < 2; ++alt) {
    Canvas c(1280, 720);
    Colour top = alt ? RgbColour(58, 64, 80) : RgbColour(242, 243, 246), bottom = alt ? RgbColour(26, 29, 37) : RgbColour(218, 222, 229);
    Paint(c, Box{0, 0, 1280, 720}, [&](float x, float y) {
      Colour base = Mix(top, bottom, y / 720);
      // A soft light spot centred at (462,390), 470 px wide and 300 px high, sits behind the bike.
      float dx = (x - 462) / 470, dy = (y - 390) / 300;
      float spot = std::exp(-(dx * dx + dy * dy) * 1.6f);
      base = Mix(base, alt ? RgbColour(92, 102, 124) : kWhite, spot * (alt ? 0.6f : 0.55f));
      // Below y 560 the floor darkens linearly, reaching the full 0.6 mix at y 660.
      if (y > 560) base = Mix(base, alt ? RgbColour(20, 22, 28) : RgbColour(206, 210, 218), std::min(1.0f, (y - 560) / 100) * 0.6f);
      return base;
    });
    Colour title = alt ? kWhite : kInk, subtle = alt ? RgbColour(150, 160, 180) : RgbColour(110, 116, 128);
    DrawText(c, "KORVEN VELUNA", 32, 22, 5, title);
    DrawText(c, alt ? "SHOWROOM VIEW" : "R1 ROAD FRAME CONFIGURATOR", 34, 68, 2, subtle);
    Fill(c, Box{32, 90, 92, 94}, [](float, float) { return true; }, kOrange);
    // Right-aligned to x 880 by subtracting the text's width.
    DrawText(c, "ALLOY FRAME  SIZE 56", 880 - TextWidth("ALLOY FRAME  SIZE 56", 2), 30, 2, subtle);
    DrawText(c, "HAND-PAINTED FINISH", 880 - TextWidth("HAND-PAINTED FINISH", 2), 52, 2, subtle);
    // side bar
    Colour sTop = alt ? RgbColour(24, 27, 34) : RgbColour(46, 51, 63), sBottom = alt ? RgbColour(14, 16, 21) : RgbColour(30, 34, 43);
    Paint(c, Box{900, 0, 1280, 720}, [&](float, float y) { return Mix(sTop, sBottom, y / 720); });
    Fill(c, Box{900, 0, 902, 720}, [](float x, float) { return x < 901.5f; }, alt ? RgbColour(50, 56, 70) : RgbColour(78, 86, 102));
    DrawText(c, "CONFIGURE", 923, 282, 2, RgbColour(150, 158, 174));
    Fill(c, Box{923, 302, 1256, 303}, [](float, float) { return true; }, RgbColour(72, 80, 96));
    DrawText(c, "PRICE FROM", 923, 566, 2, RgbColour(150, 158, 174));
    DrawText(c, "1490 EUR", 923, 590, 4, kWhite);
    DrawText(c, "LEFT CLICK: CHOOSE", 923, 676, 1, RgbColour(130, 138, 154));
    DrawText(c, "RIGHT CLICK: CLOSE PANEL", 923, 690, 1, RgbColour(130, 138, 154));
    // strip at the bottom of the picture area
    Colour bar = alt ? RgbColour(30, 33, 41) : RgbColour(48, 53, 64);
    Fill(c, Box{0, 660, 900, 720}, [](float, float) { return true; }, bar);
    Fill(c, Box{0, 660, 900, 662}, [](float, float) { return true; }, alt ? RgbColour(52, 58, 72) : RgbColour(80, 88, 104));
    DrawText(c, "YOUR", 392, 678, 2, RgbColour(170, 178, 194));
    DrawText(c, "CHOICE", 368, 696, 2, RgbColour(170, 178, 194));
    Save(c, alt ? "cg/parts/bg1-2.png" : "cg/parts/bg1-1.png");
  }
}

void WriteShadow() {
  Canvas c(900, 600);  // at (15,60); the ground line is y 636 on screen
  // The canvas starts at screen (15,60), so the ground line is y 576 in it and the frame image's
  // left edge is x 17.
  const float gy = 636 - 60;
  const float fx = 32 - 15;
  Paint(c, Box{0, 440, 900, 600}, [&](float x, float y) {
    float dx = (x - (fx + 445)) / 430, dy = (y - gy) / 16;
    // The fourth power in x keeps the broad shadow flat along its middle and drops it steeply at
    // the ends.
    float a = 0.30f * std::exp(-(dx * dx * dx * dx * 3 + dy * dy) * 1.2f);
    // Each wheel adds a darker contact patch under its axle's x position.
    for (float wx : {kRearAxle.x, kFrontAxle.x}) {
      float ex = (x - (fx + wx)) / 80, ey = (y - gy) / 7;
      a += 0.35f * std::exp(-(ex * ex + ey * ey) * 1.5f);
    }
    a = std::min(a, 0.6f);
    // Alpha is capped at 0.6 and rounded to 48ths, keeping few distinct values.
    a = std::round(a * 48) / 48;
    return WithAlpha(RgbColour(20, 22, 30), a);
  });
  Save(c, "cg/parts/shadow1.png");
}

void WriteButtons() {
  struct B {
    const char *a, *b, *label, *sub;
    Icon icon;
  };
  // Each row yields a plain image named by its first field and a hover image named by its second.
  const B list[] = {{"fc1a", "fc1b", "FRAME COLOUR", "26 FINISHES", Icon::Wheel},
                    {"fc2a", "fc2b", "SECOND COLOUR", "ACCENT FINISH", Icon::Wheel},
                    {"rc1a", "rc1b", "VARIANT", "15 BUILD KITS", Icon::Cog},
                    {"ffca", "ffcb", "SHOW BIKE", "RIGHT CLICK", Icon::Eye},
                    {"ffcc", "ffcd", "HIDE BIKE", "RIGHT CLICK", Icon::EyeCrossed}};
  for (const B& b : list) {
    Save(Button(b.label, b.sub, b.icon, false), std::string("cg/parts/") + b.a + ".png");
    Save(Button(b.label, b.sub, b.icon, true), std::string("cg/parts/") + b.b + ".png");
  }
}

// ---- sound ------------------------------------------------------------------------

void Put16(std::vector<uint8_t>& v, int x) {
  // Little-endian, low byte first; a negative sample keeps its two's-complement bytes, e.g. -1
  // becomes FF FF.
  v.push_back(uint8_t(x & 255));
  v.push_back(uint8_t((x >> 8) & 255));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t((x >> (8 * i)) & 255));
}

void WriteClick() {
  // 44100 * 40 / 1000 gives 1764 samples of 16-bit mono.
  const int rate = 44100, n = rate * 40 / 1000;  // 40 ms
  std::vector<uint8_t> pcm;
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    float t = float(i) / rate;
    // A linear congruential step with a fixed seed, so the noise and the file are the same on
    // every run.
    seed = seed * 1664525u + 1013904223u;
    // The top 24 bits of the seed, mapped onto [-1, 1).
    float noise = (float(seed >> 8) / float(1 << 24)) * 2 - 1;
    float body = std::sin(2 * kPi * 2400 * t) * 0.6f + std::sin(2 * kPi * 5200 * t) * 0.25f;
    // The envelope rises over the first 12 samples and decays as exp(-180 t).
    float env = std::exp(-t * 180) * std::min(1.0f, i / 12.0f);
    // The last 200 samples fade linearly to zero.
    float fade = i > n - 200 ? float(n - i) / 200 : 1.0f;
    float s = (body + noise * 0.35f * std::exp(-t * 600)) * env * fade;
    // Clamped to [-1, 1] and scaled by 22000, within the 16-bit range.
    Put16(pcm, int(std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 22000)));
  }
  std::vector<uint8_t> f{'R', 'I', 'F', 'F'};
  // 36 covers "WAVE" (4 bytes), the fmt chunk with its header (24) and the data chunk header (8).
  Put32(f, uint32_t(36 + pcm.size()));
  for (char ch : std::string("WAVEfmt ")) f.push_back(uint8_t(ch));
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 1);  // mono
  Put32(f, rate);
  // Byte rate for 2-byte mono samples, followed by a 2-byte block align and 16 bits per sample.
  Put32(f, rate * 2);
  Put16(f, 2);
  Put16(f, 16);
  for (char ch : std::string("data")) f.push_back(uint8_t(ch));
  Put32(f, uint32_t(pcm.size()));
  f.insert(f.end(), pcm.begin(), pcm.end());
  FILE* out = std::fopen((gOut + "/cg/parts/click.wav").c_str(), "wb");
  // A failed open, a short write or a failed close is reported and counted like an image write
  // failure.
  if (!out || std::fwrite(f.data(), 1, f.size(), out) != f.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_sample_art: cannot write cg/parts/click.wav\n");
    ++gFailures;
  }
}

// ---- self check: the probe points promised in sample_art.h ----------------------------

bool Exact(const Canvas& c, int x, int y, Rgb want) {
  // A point outside the canvas counts as a failed probe.
  if (x < 0 || y < 0 || x >= c.Width() || y >= c.Height()) return false;
  Colour p = c.Get(x, y);
  // The pixel must be fully opaque and match the colour exactly after rounding.
  return p.a >= 1 && std::lround(p.r) == want.r && std::lround(p.g) == want.g && std::lround(p.b) == want.b;
}

void Check(bool ok, const char* what, int n) {
  if (!ok) {
    std::fprintf(stderr, "make_sample_art: probe fails: %s %d\n", what, n);
    ++gFailures;
  }
}

bool MakeDir(const std::string& p) { return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

// Exits 2 on wrong usage, 1 when a folder cannot be made or any write or probe failed, and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_art <outdir>\n");
    return 2;
  }
  gOut = argv[1];
  // The empty suffix creates the output folder itself. mkdir makes one level at a time, so parents
  // come before their children in this list, and an existing folder counts as success.
  for (const char* d : {"", "/cg", "/cg/parts", "/cg/d_f", "/cg/d_basic"})
    if (!MakeDir(gOut + d)) {
      std::fprintf(stderr, "make_sample_art: cannot create %s%s\n", gOut.c_str(), d);
      return 1;
    }
  using namespace sample_art;
  // The probe points are screen coordinates; subtracting where the frame image is drawn gives
  // image coordinates.
  const int ox = kFrameImageAt.x, oy = kFrameImageAt.y;

  Canvas front(kFrameImageWidth, kFrameImageHeight);
  for (int n = 1; n <= kFrameColourCount; ++n) {
    Canvas f = FrameImage(kFrameColours[n - 1].rgb, &front);
    // Every probe point must show the exact finish colour, so no highlight, decal or drivetrain
    // part may cover any of them.
    for (const Point& p : kFrameProbes) Check(Exact(f, p.x - ox, p.y - oy, kFrameColours[n - 1].rgb), "frame colour", n);
    Save(f, "cg/d_f/f-" + std::to_string(n) + ".png");
  }
  for (int k = 1; k <= kVariantCount; ++k) {
    // Uses the front layer left by the last finish; its shape is the same for every finish.
    Canvas v = VariantImage(kVariants[k - 1], front);
    Check(Exact(v, kVariantProbe.x - ox, kVariantProbe.y - oy, kVariants[k - 1].accent), "variant", k);
    // Each kit must leave the frame probes transparent so the frame colour still shows where the
    // layers are stacked.
    for (const Point& p : kFrameProbes) Check(v.Get(p.x - ox, p.y - oy).a == 0, "variant leaves frame probe clear", k);
    Save(v, "cg/d_basic/r1-" + std::to_string(k) + ".png");
  }
  // The remaining assets do not depend on each other; a failure in one does not stop the rest.
  WriteBackgrounds();
  WriteShadow();
  WriteIcon();
  WriteTab();
  WriteButtons();
  WriteSwatches();
  WritePanels();
  WriteClick();
  return gFailures ? 1 : 0;
}
