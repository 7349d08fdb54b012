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

constexpr float kPi = 3.14159265358979f;

Colour col(Rgb c) { return rgb(c.r, c.g, c.b); }
const Colour kWhite = rgb(255, 255, 255);
const Colour kBlack = rgb(0, 0, 0);
const Colour kInk = rgb(34, 38, 48);
const Colour kOrange = rgb(226, 112, 34);
const Colour kPanelBg = rgb(246, 247, 249);

std::string gOut;
int gFailures = 0;

void save(const Canvas& c, const std::string& rel) {
  if (!writePng(c, gOut + "/" + rel)) {
    std::fprintf(stderr, "make_sample_art: cannot write %s\n", rel.c_str());
    ++gFailures;
  }
}

Colour contrastText(Rgb c) {
  float lum = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
  return lum > 150 ? rgb(40, 44, 52) : rgb(250, 250, 250);
}

Pt add(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt scale(Pt a, float k) { return {a.x * k, a.y * k}; }
Pt lerp(Pt a, Pt b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
Pt unit(Pt a, Pt b) {
  float dx = b.x - a.x, dy = b.y - a.y, l = std::sqrt(dx * dx + dy * dy);
  return {dx / l, dy / l};
}
// The normal of a segment that points up (or left for a level one): the lit side.
Pt upNormal(Pt a, Pt b) {
  Pt d = unit(a, b);
  Pt n{d.y, -d.x};
  if (n.y > 0 || (n.y == 0 && n.x > 0)) n = scale(n, -1);
  return n;
}

// ---- the bike ------------------------------------------------------------------
// Frame image coordinates (the image is drawn at (32,111)).

const Pt kRearAxle{210, 360}, kFrontAxle{680, 360}, kBB{405, 388};
const Pt kSeatTop{335, 150}, kHeadTop{589, 128}, kHeadBottom{605, 182};
const Pt kTopTubeRear{339, 165}, kTopTubeFront{591, 140};
const Pt kDownTubeFront{601, 170}, kSeatStayTop{343, 178};
const Pt kSeatpostTop{322, 104};
const float kTyreOuter = 165, kTyreInner = 149, kRimInner = 137;

struct Tube {
  std::vector<Pt> pts;
  float r;
};

std::vector<Tube> frameTubes() {
  std::vector<Tube> t;
  t.push_back({{kBB, kRearAxle}, 7});                                             // chain stay
  t.push_back({{kSeatStayTop, kRearAxle}, 6});                                    // seat stay
  t.push_back({cubic(kHeadBottom, {622, 245}, {648, 320}, kFrontAxle, 16), 7.5f});  // fork blade
  t.push_back({{kBB, kSeatTop}, 10});                                             // seat tube
  t.push_back({{kTopTubeRear, kTopTubeFront}, 9});                                // top tube
  t.push_back({{kBB, kDownTubeFront}, 13});                                       // down tube
  t.push_back({{kHeadTop, kHeadBottom}, 13});                                     // head tube
  return t;
}

std::vector<Pt> offsetLine(const std::vector<Pt>& pts, float off, float inset) {
  std::vector<Pt> out;
  for (size_t i = 0; i < pts.size(); ++i) {
    Pt a = pts[i == 0 ? 0 : i - 1], b = pts[i + 1 < pts.size() ? i + 1 : i];
    out.push_back(add(pts[i], scale(upNormal(a, b), off)));
  }
  // pull the ends in so the stripes stay inside the rounded caps
  if (out.size() >= 2 && inset > 0) {
    Pt d0 = unit(out[0], out[1]);
    out[0] = add(out[0], scale(d0, inset));
    size_t n = out.size();
    Pt d1 = unit(out[n - 1], out[n - 2]);
    out[n - 1] = add(out[n - 1], scale(d1, inset));
  }
  return out;
}

void drawTube(Canvas& c, const Tube& t, Colour base, int pass) {
  if (pass == 0) {
    stroke(c, t.pts, t.r + 1.2f, mix(base, kBlack, 0.45f));
  } else if (pass == 1) {
    stroke(c, t.pts, t.r, base);
  } else {
    auto hi = offsetLine(t.pts, t.r * 0.5f, t.r);
    stroke(c, hi, t.r * 0.17f, mix(base, kWhite, 0.38f));
    auto lo = offsetLine(t.pts, -t.r * 0.68f, t.r);
    stroke(c, lo, t.r * 0.2f, mix(base, kBlack, 0.22f));
  }
}

void drawWheel(Canvas& c, Pt axle) {
  const Colour tyre = rgb(38, 38, 40), rim = rgb(178, 182, 188), spoke = rgb(140, 144, 152);
  Box box = circleBox(axle, kTyreOuter + 2);
  // spokes: two-cross lacing look
  for (int i = 0; i < 28; ++i) {
    float a0 = i * 2 * kPi / 28;
    float a1 = a0 + ((i % 2) ? 0.42f : -0.42f);
    Pt hub = add(axle, {std::cos(a0) * 11, std::sin(a0) * 11});
    Pt end = add(axle, {std::cos(a1) * (kRimInner + 1), std::sin(a1) * (kRimInner + 1)});
    fill(c, capsuleBox(hub, end, 1), capsule(hub, end, 0.75f), spoke);
  }
  fill(c, box, ring(axle, kRimInner, kTyreInner), rim);
  fill(c, box, ring(axle, kRimInner, kRimInner + 2), mix(rim, kBlack, 0.3f));
  fill(c, box, ring(axle, kTyreInner, kTyreOuter), tyre);
  fill(c, box, ring(axle, kTyreOuter - 3, kTyreOuter - 1.5f), rgb(58, 58, 62));
  // disc rotor and hub
  fill(c, box, ring(axle, 22, 27), rgb(196, 200, 206));
  fill(c, box, disc(axle, 12), rgb(200, 204, 210));
  fill(c, box, disc(axle, 5), rgb(70, 72, 78));
}

// Draws the drive side parts that sit in front of the frame.
void drawDrivetrain(Canvas& c) {
  const Colour dark = rgb(58, 60, 66), metal = rgb(190, 194, 200), chain = rgb(78, 80, 86);
  Pt cog = kRearAxle;
  // chain runs from the top and bottom of the chainring to the cassette
  std::vector<Pt> top{{kBB.x, kBB.y - 41}, {cog.x, cog.y - 20}};
  std::vector<Pt> bottom{{kBB.x, kBB.y + 41}, {cog.x + 12, cog.y + 34}, {cog.x, cog.y + 20}};
  stroke(c, top, 2.2f, chain);
  stroke(c, bottom, 2.2f, chain);
  fill(c, circleBox(cog, 24), ring(cog, 12, 21), dark);
  // rear derailleur
  fill(c, capsuleBox({214, 366}, {228, 398}, 6), capsule({214, 366}, {228, 398}, 5), dark);
  fill(c, circleBox({226, 392}, 7), disc({226, 392}, 5.5f), rgb(90, 92, 98));
  fill(c, circleBox({232, 404}, 7), disc({232, 404}, 5.5f), rgb(90, 92, 98));
  // chainring with teeth and a five-arm spider
  Box rb = circleBox(kBB, 48);
  fill(c, rb, ring(kBB, 33, 42), dark);
  for (int i = 0; i < 40; ++i) {
    float a = i * 2 * kPi / 40;
    Pt p = add(kBB, {std::cos(a) * 43, std::sin(a) * 43});
    fill(c, circleBox(p, 3), disc(p, 1.8f), dark);
  }
  for (int i = 0; i < 5; ++i) {
    float a = i * 2 * kPi / 5 + 0.3f;
    Pt p = add(kBB, {std::cos(a) * 34, std::sin(a) * 34});
    fill(c, capsuleBox(kBB, p, 6), capsule(kBB, p, 4.5f), rgb(70, 72, 78));
  }
  fill(c, rb, disc(kBB, 14), rgb(70, 72, 78));
  // crank arm and pedal
  Pt foot{452, 452};
  fill(c, capsuleBox(kBB, foot, 9), capsule(kBB, foot, 7), metal);
  fill(c, capsuleBox(kBB, foot, 9), capsule(lerp(kBB, foot, 0.15f), lerp(kBB, foot, 0.9f), 1.5f),
       mix(metal, kWhite, 0.5f));
  fill(c, circleBox(kBB, 8), disc(kBB, 6), rgb(110, 112, 118));
  fill(c, capsuleBox({436, 452}, {470, 452}, 7), capsule({436, 452}, {470, 452}, 5.5f), rgb(44, 44, 48));
}

// Frame image in one finish. `front` receives the parts that stand in front of
// the wheels, so the variant image can keep its tyres and fenders behind them.
Canvas frameImage(Rgb finish, Canvas* front) {
  // the parts that do not change with the finish are drawn once
  static Canvas back(0, 0), drive(0, 0);
  if (back.width() == 0) {
    back = Canvas(sample_art::kFrameImageWidth, sample_art::kFrameImageHeight);
    drawWheel(back, kRearAxle);
    drawWheel(back, kFrontAxle);
    drive = Canvas(back.width(), back.height());
    drawDrivetrain(drive);
  }

  Canvas fr(back.width(), back.height());
  Colour base = col(finish);
  // seatpost and headset are bare metal
  fill(fr, capsuleBox(kSeatTop, kSeatpostTop, 8), capsule(lerp(kSeatTop, kSeatpostTop, -0.2f), kSeatpostTop, 6.5f),
       rgb(60, 62, 68));
  fill(fr, capsuleBox({589, 128}, {586, 112}, 12), capsule({589, 126}, {586, 112}, 10.5f), rgb(60, 62, 68));
  auto tubes = frameTubes();
  for (int pass = 0; pass < 3; ++pass)
    for (const Tube& t : tubes) drawTube(fr, t, base, pass);
  // bottom bracket shell, dropouts
  fill(fr, circleBox(kBB, 18), disc(kBB, 16), mix(base, kBlack, 0.45f));
  fill(fr, circleBox(kBB, 18), disc(kBB, 14.5f), base);
  fill(fr, circleBox(kRearAxle, 12), disc(kRearAxle, 9), rgb(70, 72, 78));
  fill(fr, circleBox(kFrontAxle, 12), disc(kFrontAxle, 8), rgb(70, 72, 78));
  // head badge and down tube decal
  Pt hb = lerp(kHeadTop, kHeadBottom, 0.45f);
  fill(fr, circleBox(hb, 7), disc(hb, 5.5f), mix(base, kWhite, 0.75f));
  fill(fr, circleBox(hb, 7), disc(hb, 3), mix(base, kBlack, 0.3f));
  Pt d = unit(kBB, kDownTubeFront);
  Pt n{d.y, -d.x};  // left of the travel direction: rows of the decal text
  Colour decal = contrastText(finish);
  decal = mix(decal, base, 0.1f);
  // text centred on the tube axis: glyphs are 7 units tall, scale 2.2 -> 15.4 px
  Pt o = add(lerp(kBB, kDownTubeFront, 0.2f), scale(n, 7.7f));
  drawTextAlong(fr, "VELUNA", o, d, 2.2f, decal);
  for (int y = 0; y < fr.height(); ++y)
    for (int x = 0; x < fr.width(); ++x) fr.blend(x, y, drive.get(x, y), 1);

  Canvas out = back;
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.blend(x, y, fr.get(x, y), 1);
  if (front) *front = fr;
  return out;
}

void drawSaddle(Canvas& c, sample_art::Saddle s, Colour accent) {
  const Colour metal = rgb(170, 174, 182);
  Colour lit = mix(accent, kWhite, 0.3f), dark = mix(accent, kBlack, 0.35f);
  std::vector<Pt> shape;
  if (s == sample_art::Saddle::Race) {
    shape = {{258, 86}, {268, 80}, {300, 79}, {340, 83}, {372, 89}, {390, 93},
             {388, 98}, {360, 99}, {325, 100}, {296, 101}, {268, 100}, {257, 94}};
    std::vector<Pt> rails{{280, 100}, {300, 108}, {345, 108}, {368, 99}};
    stroke(c, rails, 1.8f, metal);
  } else if (s == sample_art::Saddle::Comfort) {
    shape = {{262, 80}, {275, 73}, {305, 72}, {335, 77}, {362, 86}, {380, 92},
             {378, 99}, {350, 102}, {320, 106}, {290, 107}, {268, 103}, {259, 92}};
    std::vector<Pt> rails{{285, 106}, {302, 112}, {342, 112}, {360, 101}};
    stroke(c, rails, 2, metal);
  } else {
    // leather saddle on coil springs
    shape = {{262, 82}, {270, 76}, {300, 75}, {335, 80}, {362, 88}, {384, 93},
             {383, 99}, {360, 100}, {330, 100}, {300, 101}, {272, 101}, {262, 95}};
    for (int i = 0; i < 5; ++i) {
      float y = 104 + i * 4.2f;
      for (float x : {278.0f, 300.0f})
        fill(c, Box{int(x) - 9, int(y) - 4, int(x) + 10, int(y) + 5}, ellipse({x, y}, 7, 2.6f), metal);
    }
    std::vector<Pt> frame{{278, 124}, {322, 118}, {360, 100}};
    stroke(c, frame, 2, metal);
    for (float x : {270.0f, 288.0f, 306.0f, 324.0f})
      fill(c, circleBox({x, 98}, 3), disc({x, 98}, 1.6f), rgb(200, 190, 150));
  }
  // clamp on the seatpost
  fill(c, capsuleBox({312, 104}, {334, 104}, 7), capsule({312, 104}, {334, 104}, 5), rgb(60, 62, 68));
  fill(c, polygonBox(shape), polygon(shape), dark);
  // inner body, inset by a 1.5 px darker seam
  std::vector<Pt> inner;
  Pt cen{320, 90};
  for (Pt p : shape) inner.push_back(add(p, scale(unit(p, cen), 1.8f)));
  fill(c, polygonBox(inner), polygon(inner), accent);
  std::vector<Pt> shine;
  for (size_t i = 1; i + 1 < shape.size() / 2 + 1; ++i) shine.push_back(add(shape[i], {0, 3.5f}));
  stroke(c, shine, 1.1f, lit);
}

void drawBar(Canvas& c, sample_art::Bar b, Colour accent) {
  const Colour stem = rgb(54, 56, 62), metal = rgb(184, 188, 196), hood = rgb(40, 40, 44);
  Colour tapeLine = mix(accent, kBlack, 0.18f);
  using sample_art::Bar;
  if (b == Bar::Drop) {
    fill(c, capsuleBox({586, 114}, {630, 106}, 8), capsule({586, 114}, {630, 106}, 6.5f), stem);
    std::vector<Pt> bar{{630, 106}, {650, 105}};
    auto drop = cubic({650, 105}, {680, 104}, {684, 152}, {655, 158}, 20);
    bar.insert(bar.end(), drop.begin(), drop.end());
    bar.push_back({636, 152});
    stroke(c, bar, 6, accent);
    // tape wraps
    for (size_t i = 2; i + 1 < bar.size(); i += 3)
      fill(c, capsuleBox(bar[i], bar[i], 7), capsule(add(bar[i], {-3, -3}), add(bar[i], {3, 3}), 0.8f), tapeLine);
    // brake hood and lever
    fill(c, capsuleBox({654, 104}, {672, 94}, 7), capsule({654, 104}, {672, 94}, 6), hood);
    auto lever = cubic({671, 98}, {682, 110}, {680, 130}, {672, 142}, 10);
    stroke(c, lever, 2.4f, metal);
    fill(c, circleBox({630, 106}, 8), disc({630, 106}, 7), stem);
  } else if (b == Bar::Flat || b == Bar::FlatBarEnds) {
    fill(c, capsuleBox({586, 114}, {624, 100}, 8), capsule({586, 114}, {624, 100}, 6.5f), stem);
    fill(c, circleBox({626, 100}, 9), disc({626, 100}, 8), metal);
    // grip seen from the side, sweeping back slightly, lever in front
    fill(c, capsuleBox({612, 96}, {648, 100}, 9), capsule({612, 96}, {648, 100}, 7.5f), accent);
    for (float x : {620.0f, 628.0f, 636.0f, 644.0f})
      fill(c, capsuleBox({x, 91}, {x, 106}, 2), capsule({x, 92}, {x + 1, 105}, 0.7f), tapeLine);
    auto lever = cubic({640, 94}, {656, 96}, {668, 104}, {672, 112}, 8);
    stroke(c, lever, 2.2f, metal);
    fill(c, circleBox({626, 100}, 5), disc({626, 100}, 3.5f), stem);
    if (b == Bar::FlatBarEnds) {
      fill(c, capsuleBox({650, 100}, {662, 76}, 7), capsule({650, 100}, {662, 76}, 5), hood);
      fill(c, capsuleBox({650, 100}, {662, 76}, 7), capsule({652, 94}, {660, 80}, 1.2f), rgb(90, 92, 100));
    }
  } else {  // swept city bar on a tall quill stem
    std::vector<Pt> quill{{587, 116}, {589, 90}, {606, 84}};
    stroke(c, quill, 6, metal);
    auto bar = cubic({606, 84}, {600, 74}, {580, 70}, {556, 74}, 16);
    stroke(c, bar, 5, metal);
    fill(c, capsuleBox({558, 74}, {526, 80}, 9), capsule({558, 74}, {526, 80}, 7.5f), accent);
    for (float x : {532.0f, 540.0f, 548.0f})
      fill(c, capsuleBox({x, 70}, {x, 85}, 2), capsule({x, 70}, {x + 1, 84}, 0.7f), tapeLine);
    // bell
    fill(c, circleBox({578, 66}, 7), disc({578, 66}, 6), rgb(200, 204, 210));
    fill(c, circleBox({578, 66}, 7), disc({576, 64}, 2), kWhite);
    fill(c, circleBox({606, 84}, 8), disc({606, 84}, 6.5f), metal);
  }
}

void drawFender(Canvas& c, Pt axle, float from, float to, Colour colour) {
  std::vector<Pt> arc;
  for (int i = 0; i <= 40; ++i) {
    float a = (from + (to - from) * i / 40) * kPi / 180;
    arc.push_back(add(axle, {std::cos(a) * 173, std::sin(a) * 173}));
  }
  stroke(c, arc, 3.6f, colour);
  stroke(c, offsetLine(arc, 1.2f, 4), 0.8f, mix(colour, kWhite, 0.45f));
  // stays from the axle to the fender's lower end
  Pt end = arc.front();
  fill(c, capsuleBox(axle, end, 2), capsule(axle, end, 1.3f), rgb(150, 154, 160));
}

Canvas variantImage(const sample_art::Kit& kit, const Canvas& frameFront) {
  using sample_art::Tyre;
  Canvas behind(sample_art::kFrameImageWidth, sample_art::kFrameImageHeight);
  if (kit.tyre != Tyre::Black) {
    Colour wall = kit.tyre == Tyre::TanWall ? rgb(196, 160, 112) : rgb(236, 228, 204);
    for (Pt axle : {kRearAxle, kFrontAxle})
      fill(behind, circleBox(axle, kTyreOuter), ring(axle, kTyreInner, kTyreInner + 8), wall);
  }
  if (kit.fenders) {
    Colour f = kit.tyre == Tyre::CreamWall ? rgb(196, 200, 208) : rgb(44, 46, 52);
    drawFender(behind, kRearAxle, 150, 330, f);
    drawFender(behind, kFrontAxle, 200, 375, f);
  }
  behind.cutOut(frameFront);
  Canvas c = behind;
  Colour accent = col(kit.accent);
  drawSaddle(c, kit.saddle, accent);
  drawBar(c, kit.bar, accent);
  return c;
}

// ---- interface pieces ----------------------------------------------------------

void colourWheelIcon(Canvas& c, Pt at, float r) {
  const Rgb cols[6] = {{220, 50, 50}, {240, 160, 30}, {240, 220, 40}, {60, 170, 80}, {50, 110, 210}, {140, 70, 180}};
  for (int i = 0; i < 6; ++i) {
    float a0 = i * kPi / 3 - kPi / 2, a1 = a0 + kPi / 3;
    fill(c, circleBox(at, r + 1),
         [=](float x, float y) {
           float dx = x - at.x, dy = y - at.y;
           if (dx * dx + dy * dy > r * r) return false;
           float a = std::atan2(dy, dx);
           while (a < a0) a += 2 * kPi;
           return a < a1;
         },
         col(cols[i]));
  }
  fill(c, circleBox(at, r + 1), ring(at, r - 0.5f, r + 1), kWhite);
  fill(c, circleBox(at, r), disc(at, r * 0.35f), kWhite);
}

void cogIcon(Canvas& c, Pt at, float r, Colour colour) {
  fill(c, circleBox(at, r + 4), ring(at, r * 0.4f, r * 0.8f), colour);
  for (int i = 0; i < 8; ++i) {
    float a = i * kPi / 4;
    Pt p = add(at, {std::cos(a) * r * 0.9f, std::sin(a) * r * 0.9f});
    fill(c, circleBox(p, 4), disc(p, r * 0.2f), colour);
  }
}

void eyeIcon(Canvas& c, Pt at, float r, Colour colour, bool crossed) {
  Inside outer = ellipse(at, r, r * 0.6f), inner = ellipse(at, r - 2.5f, r * 0.6f - 2.5f);
  fill(c, circleBox(at, r + 1), minus(outer, inner), colour);
  fill(c, circleBox(at, r), disc(at, r * 0.3f), colour);
  if (crossed) fill(c, circleBox(at, r + 2), capsule(add(at, {-r, r * 0.7f}), add(at, {r, -r * 0.7f}), 1.6f), colour);
}

enum class Icon { Wheel, Cog, Eye, EyeCrossed };

Canvas button(const std::string& label, const std::string& sub, Icon icon, bool hover) {
  using sample_art::kButtonWidth;
  using sample_art::kButtonHeight;
  Canvas c(kButtonWidth, kButtonHeight);
  Colour fillC = hover ? col(sample_art::kButtonHoverFill) : col(sample_art::kButtonFill);
  Colour border = hover ? rgb(246, 168, 100) : rgb(88, 96, 114);
  Box all{0, 0, kButtonWidth, kButtonHeight};
  fill(c, all, roundRect(0, 0, kButtonWidth, kButtonHeight, 10), border);
  fill(c, all, roundRect(2, 2, kButtonWidth - 2, kButtonHeight - 2, 8.5f), fillC);
  Pt ic{32, 31.5f};
  Colour iconInk = hover ? kWhite : rgb(220, 224, 232);
  if (icon == Icon::Wheel) colourWheelIcon(c, ic, 15);
  if (icon == Icon::Cog) cogIcon(c, ic, 15, iconInk);
  if (icon == Icon::Eye || icon == Icon::EyeCrossed) eyeIcon(c, ic, 17, iconInk, icon == Icon::EyeCrossed);
  drawText(c, label, 62, 10, 3, kWhite);
  drawText(c, sub, 62, 38, 2, hover ? rgb(255, 226, 200) : rgb(164, 172, 188));
  drawText(c, ">", 297, 22, 3, hover ? kWhite : rgb(164, 172, 188));
  return c;
}

void houseGlyph(Canvas& c, Pt at, Colour colour, Colour behind) {
  std::vector<Pt> roof{{at.x - 21, at.y - 2}, {at.x, at.y - 21}, {at.x + 21, at.y - 2}};
  stroke(c, roof, 3.2f, colour);
  fill(c, Box{int(at.x) - 16, int(at.y) - 12, int(at.x) + 17, int(at.y) + 16},
       roundRect(at.x - 13, at.y - 7, at.x + 13, at.y + 13, 2), colour);
  fill(c, Box{int(at.x) - 6, int(at.y), int(at.x) + 7, int(at.y) + 14}, roundRect(at.x - 4.5f, at.y + 1, at.x + 4.5f, at.y + 13.5f, 1.5f),
       behind);
}

void writeIcon() {
  // ico.png at (907,15); the round button sits on the icon hit rectangle, centre (1088,162).
  Canvas c(352, 212);
  drawTextCentred(c, "TINTORA", 176, 12, 4, kWhite);
  drawTextCentred(c, "FRAME STUDIO  VER 1.3", 176, 50, 2, rgb(160, 168, 184));
  Pt ctr{181, 147};
  Colour body = col(sample_art::kIconFill);
  fill(c, circleBox(ctr, 42), disc(ctr, 40), rgb(232, 236, 242));
  fill(c, circleBox(ctr, 42), disc(ctr, 37), body);
  houseGlyph(c, {ctr.x, ctr.y - 4}, rgb(232, 236, 242), body);
  drawTextCentred(c, "BASIC", ctr.x, ctr.y + 17, 1, rgb(200, 206, 216));
  save(c, "cg/parts/ico.png");

  // ico-basic.png: the hover look, drawn stretched to 120 x 102 at (1028,111)
  Canvas h(sample_art::kIconHoverWidth, sample_art::kIconHoverHeight);
  Pt hc{60, 51};
  Colour hot = col(sample_art::kIconHoverFill);
  fill(h, circleBox(hc, 47), disc(hc, 44), kWhite);
  fill(h, circleBox(hc, 47), disc(hc, 40.5f), hot);
  houseGlyph(h, {hc.x, hc.y - 4}, kWhite, hot);
  drawTextCentred(h, "BASIC", hc.x, hc.y + 17, 1, kWhite);
  save(h, "cg/parts/ico-basic.png");

  // bg2.png: a white halo around the round button; the pulsing tint colours it
  Canvas g(360, 270);
  Pt gc{ctr.x + 907 - 909, ctr.y + 15 - 17};
  paint(g, Box{0, 0, 360, 270}, [gc](float x, float y) {
    float r = std::sqrt((x - gc.x) * (x - gc.x) + (y - gc.y) * (y - gc.y));
    float a = r < 40 ? 1.0f : std::exp(-std::pow((r - 40) / 13, 2.0f));
    if (a < 0.01f) a = 0;
    return withAlpha(kWhite, std::round(a * 64) / 64);  // few alpha steps keep it a palette image
  });
  save(g, "cg/parts/bg2.png");
}

void bikePictogram(Canvas& c, Pt at, float s, Colour ink) {
  Pt r = add(at, {-14 * s, 6 * s}), f = add(at, {14 * s, 6 * s}), bb = add(at, {0, 6 * s});
  Pt st = add(at, {-4 * s, -8 * s}), ht = add(at, {11 * s, -8 * s});
  fill(c, circleBox(r, 10 * s), ring(r, 7 * s, 8.6f * s), ink);
  fill(c, circleBox(f, 10 * s), ring(f, 7 * s, 8.6f * s), ink);
  std::vector<Pt> fr{r, st, bb, r};
  stroke(c, fr, 1.1f * s, ink);
  std::vector<Pt> fr2{st, ht, bb};
  stroke(c, fr2, 1.1f * s, ink);
  fill(c, capsuleBox(ht, f, 2 * s), capsule(ht, f, 1.1f * s), ink);
  fill(c, capsuleBox(st, add(st, {-4 * s, -3 * s}), 2 * s), capsule(add(st, {-6 * s, -3 * s}), add(st, {0, -3 * s}), 1.2f * s), ink);
}

void writeTab() {
  Canvas c(200, 80);  // at (17,640): runs to the bottom edge, clear of the strip at x 461
  Box all{0, 0, 200, 80};
  fill(c, all, roundRect(0, 0, 200, 96, 10), rgb(200, 206, 216));
  fill(c, all, roundRect(1.5f, 1.5f, 198.5f, 96, 9), kPanelBg);
  fill(c, all, both(roundRect(1.5f, 1.5f, 198.5f, 96, 9), [](float, float y) { return y < 6; }), kOrange);
  bikePictogram(c, {40, 32}, 1.3f, kInk);
  drawText(c, "BASIC", 76, 17, 3, kInk);
  drawText(c, "STANDARD SET", 77, 44, 1, rgb(110, 116, 128));
  save(c, "cg/parts/basic.png");
}

void swatchBase(Canvas& c, Rgb colour) {
  Box all{0, 0, c.width(), c.height()};
  fill(c, all, roundRect(0, 0, c.width(), c.height(), 7), rgb(236, 238, 242));
  fill(c, all, roundRect(2, 2, c.width() - 2, c.height() - 2, 5.5f), col(colour));
}

void writeSwatches() {
  using namespace sample_art;
  for (int n = 1; n <= kFrameColourCount; ++n) {
    Canvas c(kSwatchWidth, kSwatchHeight);
    Rgb rgbv = kFrameColours[n - 1].rgb;
    swatchBase(c, rgbv);
    std::string num = std::to_string(n);
    drawText(c, num, kSwatchWidth - 9 - textWidth(num, 2), 15, 2, contrastText(rgbv));
    save(c, "cg/parts/fc-" + num + ".png");
  }
  for (int k = 1; k <= kVariantCount; ++k) {
    Canvas c(kSwatchWidth, kSwatchHeight);
    Rgb a = kVariants[k - 1].accent;
    swatchBase(c, a);
    std::string letter(1, char('A' + k - 1));
    drawText(c, letter, kSwatchWidth - 9 - textWidth(letter, 2), 15, 2, contrastText(a));
    save(c, std::string("cg/parts/rc-") + char('a' + k - 1) + ".png");
  }
}

// Panel card: opaque, rounded on the left, a soft shadow to the left of it.
Canvas panelCard(int w, int h) {
  Canvas c(w, h);
  paint(c, Box{0, 0, 10, h}, [](float x, float) { return withAlpha(rgb(10, 12, 18), std::round(0.3f * x / 10 * 20) / 20); });
  fill(c, Box{0, 0, w, h}, roundRect(8, 0, w + 20, h, 14), rgb(196, 202, 212));
  fill(c, Box{0, 0, w, h}, roundRect(9.5f, 1.5f, w + 20, h - 1.5f, 12.5f), kPanelBg);
  return c;
}

void cell(Canvas& c, sample_art::Point at, int size, Rgb colour) {
  float x0 = at.x, y0 = at.y, x1 = at.x + size, y1 = at.y + size;
  Box b{at.x, at.y, at.x + size, at.y + size};
  fill(c, b, roundRect(x0, y0, x1, y1, 6), rgb(120, 126, 138));
  fill(c, b, roundRect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 4.5f), col(colour));
}

void writePanels() {
  using namespace sample_art;
  Canvas p = panelCard(kPanelWidth, kColourPanelHeight);
  for (int n = 1; n <= kFrameColourCount; ++n) {
    Point at = ColourCell(n);
    Rgb c = kFrameColours[n - 1].rgb;
    cell(p, at, kColourCellSize, c);
    Colour ink = contrastText(c);
    drawText(p, std::to_string(n), at.x + 8, at.y + 8, 2, ink);
    drawTextCentred(p, kFrameColours[n - 1].name, at.x + kColourCellSize / 2.0f, at.y + 72, 1, ink);
  }
  // the empty end of the last row carries the title
  drawText(p, "FRAME", 224, 590, 3, kInk);
  drawText(p, "COLOUR", 224, 616, 3, kInk);
  fill(p, Box{224, 644, 290, 648}, [](float, float) { return true; }, kOrange);
  drawText(p, "RIGHT CLICK TO CLOSE", 224, 654, 1, rgb(110, 116, 128));
  save(p, "cg/parts/c26.png");

  Canvas v = panelCard(kPanelWidth, kVariantPanelHeight);
  drawText(v, "BUILD KIT", 42, 18, 3, kInk);
  drawText(v, "RIGHT CLICK TO CLOSE", 260, 26, 1, rgb(110, 116, 128));
  fill(v, Box{42, 44, 100, 47}, [](float, float) { return true; }, kOrange);
  for (int k = 1; k <= kVariantCount; ++k) {
    Point at = VariantCell(k);
    Rgb a = kVariants[k - 1].accent;
    cell(v, at, kVariantCellSize, a);
    drawText(v, std::string(1, char('A' + k - 1)), at.x + 6, at.y + 6, 2, contrastText(a));
    drawTextCentred(v, kVariants[k - 1].name, at.x + kVariantCellSize / 2.0f, at.y + kVariantCellSize + 5, 1,
                    rgb(70, 76, 90));
  }
  save(v, "cg/parts/c15.png");
}

// ---- backgrounds -----------------------------------------------------------------

void writeBackgrounds() {
  for (int alt = 0; alt < 2; ++alt) {
    Canvas c(1280, 720);
    Colour top = alt ? rgb(58, 64, 80) : rgb(242, 243, 246), bottom = alt ? rgb(26, 29, 37) : rgb(218, 222, 229);
    paint(c, Box{0, 0, 1280, 720}, [&](float x, float y) {
      Colour base = mix(top, bottom, y / 720);
      float dx = (x - 462) / 470, dy = (y - 390) / 300;
      float spot = std::exp(-(dx * dx + dy * dy) * 1.6f);
      base = mix(base, alt ? rgb(92, 102, 124) : kWhite, spot * (alt ? 0.6f : 0.55f));
      if (y > 560) base = mix(base, alt ? rgb(20, 22, 28) : rgb(206, 210, 218), std::min(1.0f, (y - 560) / 100) * 0.6f);
      return base;
    });
    Colour title = alt ? kWhite : kInk, subtle = alt ? rgb(150, 160, 180) : rgb(110, 116, 128);
    drawText(c, "KORVEN VELUNA", 32, 22, 5, title);
    drawText(c, alt ? "SHOWROOM VIEW" : "R1 ROAD FRAME CONFIGURATOR", 34, 68, 2, subtle);
    fill(c, Box{32, 90, 92, 94}, [](float, float) { return true; }, kOrange);
    drawText(c, "ALLOY FRAME  SIZE 56", 880 - textWidth("ALLOY FRAME  SIZE 56", 2), 30, 2, subtle);
    drawText(c, "HAND-PAINTED FINISH", 880 - textWidth("HAND-PAINTED FINISH", 2), 52, 2, subtle);
    // side bar
    Colour sTop = alt ? rgb(24, 27, 34) : rgb(46, 51, 63), sBottom = alt ? rgb(14, 16, 21) : rgb(30, 34, 43);
    paint(c, Box{900, 0, 1280, 720}, [&](float, float y) { return mix(sTop, sBottom, y / 720); });
    fill(c, Box{900, 0, 902, 720}, [](float x, float) { return x < 901.5f; }, alt ? rgb(50, 56, 70) : rgb(78, 86, 102));
    drawText(c, "CONFIGURE", 923, 282, 2, rgb(150, 158, 174));
    fill(c, Box{923, 302, 1256, 303}, [](float, float) { return true; }, rgb(72, 80, 96));
    drawText(c, "PRICE FROM", 923, 566, 2, rgb(150, 158, 174));
    drawText(c, "1490 EUR", 923, 590, 4, kWhite);
    drawText(c, "LEFT CLICK: CHOOSE", 923, 676, 1, rgb(130, 138, 154));
    drawText(c, "RIGHT CLICK: CLOSE PANEL", 923, 690, 1, rgb(130, 138, 154));
    // strip at the bottom of the picture area
    Colour bar = alt ? rgb(30, 33, 41) : rgb(48, 53, 64);
    fill(c, Box{0, 660, 900, 720}, [](float, float) { return true; }, bar);
    fill(c, Box{0, 660, 900, 662}, [](float, float) { return true; }, alt ? rgb(52, 58, 72) : rgb(80, 88, 104));
    drawText(c, "YOUR", 392, 678, 2, rgb(170, 178, 194));
    drawText(c, "CHOICE", 368, 696, 2, rgb(170, 178, 194));
    save(c, alt ? "cg/parts/bg1-2.png" : "cg/parts/bg1-1.png");
  }
}

void writeShadow() {
  Canvas c(900, 600);  // at (15,60); the ground line is y 636 on screen
  const float gy = 636 - 60;
  const float fx = 32 - 15;
  paint(c, Box{0, 440, 900, 600}, [&](float x, float y) {
    float dx = (x - (fx + 445)) / 430, dy = (y - gy) / 16;
    float a = 0.30f * std::exp(-(dx * dx * dx * dx * 3 + dy * dy) * 1.2f);
    for (float wx : {kRearAxle.x, kFrontAxle.x}) {
      float ex = (x - (fx + wx)) / 80, ey = (y - gy) / 7;
      a += 0.35f * std::exp(-(ex * ex + ey * ey) * 1.5f);
    }
    a = std::min(a, 0.6f);
    a = std::round(a * 48) / 48;
    return withAlpha(rgb(20, 22, 30), a);
  });
  save(c, "cg/parts/shadow1.png");
}

void writeButtons() {
  struct B {
    const char *a, *b, *label, *sub;
    Icon icon;
  };
  const B list[] = {{"fc1a", "fc1b", "FRAME COLOUR", "26 FINISHES", Icon::Wheel},
                    {"fc2a", "fc2b", "SECOND COLOUR", "ACCENT FINISH", Icon::Wheel},
                    {"rc1a", "rc1b", "VARIANT", "15 BUILD KITS", Icon::Cog},
                    {"ffca", "ffcb", "SHOW BIKE", "RIGHT CLICK", Icon::Eye},
                    {"ffcc", "ffcd", "HIDE BIKE", "RIGHT CLICK", Icon::EyeCrossed}};
  for (const B& b : list) {
    save(button(b.label, b.sub, b.icon, false), std::string("cg/parts/") + b.a + ".png");
    save(button(b.label, b.sub, b.icon, true), std::string("cg/parts/") + b.b + ".png");
  }
}

// ---- sound ------------------------------------------------------------------------

void put16(std::vector<uint8_t>& v, int x) {
  v.push_back(uint8_t(x & 255));
  v.push_back(uint8_t((x >> 8) & 255));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(uint8_t((x >> (8 * i)) & 255));
}

void writeClick() {
  const int rate = 44100, n = rate * 40 / 1000;  // 40 ms
  std::vector<uint8_t> pcm;
  uint32_t seed = 12345;
  for (int i = 0; i < n; ++i) {
    float t = float(i) / rate;
    seed = seed * 1664525u + 1013904223u;
    float noise = (float(seed >> 8) / float(1 << 24)) * 2 - 1;
    float body = std::sin(2 * kPi * 2400 * t) * 0.6f + std::sin(2 * kPi * 5200 * t) * 0.25f;
    float env = std::exp(-t * 180) * std::min(1.0f, i / 12.0f);
    float fade = i > n - 200 ? float(n - i) / 200 : 1.0f;
    float s = (body + noise * 0.35f * std::exp(-t * 600)) * env * fade;
    put16(pcm, int(std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 22000)));
  }
  std::vector<uint8_t> f{'R', 'I', 'F', 'F'};
  put32(f, uint32_t(36 + pcm.size()));
  for (char ch : std::string("WAVEfmt ")) f.push_back(uint8_t(ch));
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, 1);  // mono
  put32(f, rate);
  put32(f, rate * 2);
  put16(f, 2);
  put16(f, 16);
  for (char ch : std::string("data")) f.push_back(uint8_t(ch));
  put32(f, uint32_t(pcm.size()));
  f.insert(f.end(), pcm.begin(), pcm.end());
  FILE* out = std::fopen((gOut + "/cg/parts/click.wav").c_str(), "wb");
  if (!out || std::fwrite(f.data(), 1, f.size(), out) != f.size() || std::fclose(out) != 0) {
    std::fprintf(stderr, "make_sample_art: cannot write cg/parts/click.wav\n");
    ++gFailures;
  }
}

// ---- self check: the probe points promised in sample_art.h ----------------------------

bool exact(const Canvas& c, int x, int y, Rgb want) {
  if (x < 0 || y < 0 || x >= c.width() || y >= c.height()) return false;
  Colour p = c.get(x, y);
  return p.a >= 1 && std::lround(p.r) == want.r && std::lround(p.g) == want.g && std::lround(p.b) == want.b;
}

void check(bool ok, const char* what, int n) {
  if (!ok) {
    std::fprintf(stderr, "make_sample_art: probe fails: %s %d\n", what, n);
    ++gFailures;
  }
}

bool makeDir(const std::string& p) { return mkdir(p.c_str(), 0755) == 0 || errno == EEXIST; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_art <outdir>\n");
    return 2;
  }
  gOut = argv[1];
  for (const char* d : {"", "/cg", "/cg/parts", "/cg/d_f", "/cg/d_basic"})
    if (!makeDir(gOut + d)) {
      std::fprintf(stderr, "make_sample_art: cannot create %s%s\n", gOut.c_str(), d);
      return 1;
    }
  using namespace sample_art;
  const int ox = kFrameImageAt.x, oy = kFrameImageAt.y;

  Canvas front(kFrameImageWidth, kFrameImageHeight);
  for (int n = 1; n <= kFrameColourCount; ++n) {
    Canvas f = frameImage(kFrameColours[n - 1].rgb, &front);
    for (const Point& p : kFrameProbes) check(exact(f, p.x - ox, p.y - oy, kFrameColours[n - 1].rgb), "frame colour", n);
    save(f, "cg/d_f/f-" + std::to_string(n) + ".png");
  }
  for (int k = 1; k <= kVariantCount; ++k) {
    Canvas v = variantImage(kVariants[k - 1], front);
    check(exact(v, kVariantProbe.x - ox, kVariantProbe.y - oy, kVariants[k - 1].accent), "variant", k);
    for (const Point& p : kFrameProbes) check(v.get(p.x - ox, p.y - oy).a == 0, "variant leaves frame probe clear", k);
    save(v, "cg/d_basic/r1-" + std::to_string(k) + ".png");
  }
  writeBackgrounds();
  writeShadow();
  writeIcon();
  writeTab();
  writeButtons();
  writeSwatches();
  writePanels();
  writeClick();
  return gFailures ? 1 : 0;
}
