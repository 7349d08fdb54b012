/*
 * Software rasteriser that draws anti-aliased shapes, strokes and a built-in 5x7 bitmap font into
 * a floating-point RGBA Canvas, then saves it as a PNG. Shapes are Inside predicates, which are
 * lambdas testing a point. Fill samples a predicate over a clipped Box and blends the covered
 * fraction with Canvas::Blend. Colour channels run from 0 to 255 and alpha from 0 to 1, as
 * WritePng's quantisation expects. WritePng flattens the canvas to 8-bit RGBA and picks a palette,
 * RGB or RGBA encoding before handing rows to libpng.
 */
#include "tools/raster.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

namespace art {

Colour RgbColour(int r, int g, int b, float a) { return Colour{float(r), float(g), float(b), a}; }

// Linear interpolation per channel, alpha included: t=0 gives c and t=1 gives d, and t outside
// 0..1 extrapolates.
Colour Mix(const Colour& c, const Colour& d, float t) {
  return Colour{c.r + (d.r - c.r) * t, c.g + (d.g - c.g) * t, c.b + (d.b - c.b) * t,
                c.a + (d.a - c.a) * t};
}

Colour WithAlpha(Colour c, float a) {
  c.a = a;
  return c;
}

// Pixels are stored row-major, with index y*w+x, and start fully transparent.
Canvas::Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * size_t(h), Colour{0, 0, 0, 0}) {}

// Get and Set do no bounds check, unlike Blend.
Colour Canvas::Get(int x, int y) const { return px_[size_t(y) * w_ + x]; }

void Canvas::Set(int x, int y, const Colour& c) { px_[size_t(y) * w_ + x] = c; }

// Source-over compositing on non-premultiplied colour. The result is divided by the new alpha so
// the stored colour stays unpremultiplied. Example: s.a=1 and coverage=0.5 give sa=0.5. Over a
// clear pixel (d.a=0) this gives oa=0.5 and k=0, so the colour becomes exactly s with alpha 0.5.
void Canvas::Blend(int x, int y, const Colour& s, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float sa = s.a * coverage;
  if (sa <= 0) return;
  Colour& d = px_[size_t(y) * w_ + x];
  // Full coverage replaces the pixel outright and skips the division.
  if (sa >= 1) {
    d = Colour{s.r, s.g, s.b, 1};
    return;
  }
  float oa = sa + d.a * (1 - sa);
  // If the output alpha is zero there is nothing to divide by, so the pixel is left as it was.
  if (oa <= 0) return;
  float k = d.a * (1 - sa);
  d.r = (s.r * sa + d.r * k) / oa;
  d.g = (s.g * sa + d.g * k) / oa;
  d.b = (s.b * sa + d.b * k) / oa;
  d.a = oa;
}

// Scales this canvas's alpha by one minus the mask's alpha, over the overlap of the two sizes. A
// fully opaque mask pixel clears the pixel.
void Canvas::CutOut(const Canvas& mask) {
  for (int y = 0; y < h_ && y < mask.h_; ++y)
    for (int x = 0; x < w_ && x < mask.w_; ++x) px_[size_t(y) * w_ + x].a *= 1 - mask.Get(x, y).a;
}

// Clamps a half-open box [x0,x1)x[y0,y1) to the canvas. The result can be empty, with x1<=x0,
// which makes the loops below run zero times.
static Box Clip(Box b, const Canvas& c) {
  return Box{std::max(b.x0, 0), std::max(b.y0, 0), std::min(b.x1, c.Width()), std::min(b.y1, c.Height())};
}

// Takes 16 samples per pixel, a 4x4 grid at offsets 0.125, 0.375, 0.625 and 0.875, and uses the
// hit count over 16 as coverage. The shader is evaluated once, at the pixel centre. For example, 6
// hits blend at 0.375 coverage.
void Fill(Canvas& c, Box box, const Inside& inside, const Shader& shade) {
  box = Clip(box, c);
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) {
      int n = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          if (inside(x + (i + 0.5f) / 4, y + (j + 0.5f) / 4)) ++n;
      if (n) c.Blend(x, y, shade(x + 0.5f, y + 0.5f), n / 16.0f);
    }
}

void Fill(Canvas& c, Box box, const Inside& inside, Colour colour) {
  Fill(c, box, inside, [colour](float, float) { return colour; });
}

// Like Fill but with no shape test: every pixel in the clipped box is blended at full coverage.
void Paint(Canvas& c, Box box, const Shader& shade) {
  box = Clip(box, c);
  for (int y = box.y0; y < box.y1; ++y)
    for (int x = box.x0; x < box.x1; ++x) c.Blend(x, y, shade(x + 0.5f, y + 0.5f), 1);
}

// Projects p onto segment ab, clamps the parameter to the ends, and returns the distance to that
// nearest point. A zero-length segment is treated as the point a.
float SegmentDistance(Pt p, Pt a, Pt b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

Inside Capsule(Pt a, Pt b, float r) {
  return [a, b, r](float x, float y) { return SegmentDistance({x, y}, a, b) <= r; };
}

// Bounding box of the segment's ends grown by r plus one pixel of margin, with floor and ceil so
// partly covered pixels are included.
Box CapsuleBox(Pt a, Pt b, float r) {
  return Box{int(std::floor(std::min(a.x, b.x) - r - 1)), int(std::floor(std::min(a.y, b.y) - r - 1)),
             int(std::ceil(std::max(a.x, b.x) + r + 1)), int(std::ceil(std::max(a.y, b.y) + r + 1))};
}

// True if the point lies within r of any consecutive segment. With fewer than two points it never
// matches.
Inside Polyline(std::vector<Pt> pts, float r) {
  return [pts, r](float x, float y) {
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      if (SegmentDistance({x, y}, pts[i], pts[i + 1]) <= r) return true;
    return false;
  };
}

// Works in two passes. The first marks pixels whose centre is within r+1 of some segment,
// searching only each segment's own box. The second supersamples only the marked pixels. The extra
// 1 covers sub-samples up to about 0.53 from the centre.
void Stroke(Canvas& c, const std::vector<Pt>& pts, float r, Colour colour) {
  Box all = Clip(PolylineBox(pts, r), c);
  if (all.x1 <= all.x0 || all.y1 <= all.y0) return;
  int w = all.x1 - all.x0;
  std::vector<uint8_t> near(size_t(w) * (all.y1 - all.y0), 0);
  // Segments are joined pairwise, so a single point marks nothing and draws nothing.
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Box b = Clip(CapsuleBox(pts[i], pts[i + 1], r), c);
    for (int y = b.y0; y < b.y1; ++y)
      for (int x = b.x0; x < b.x1; ++x)
        if (SegmentDistance({x + 0.5f, y + 0.5f}, pts[i], pts[i + 1]) <= r + 1) near[size_t(y - all.y0) * w + (x - all.x0)] = 1;
  }
  for (int y = all.y0; y < all.y1; ++y)
    for (int x = all.x0; x < all.x1; ++x) {
      if (!near[size_t(y - all.y0) * w + (x - all.x0)]) continue;
      int n = 0;
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
          Pt p{x + (i + 0.5f) / 4, y + (j + 0.5f) / 4};
          // Each sub-sample counts once even if several segments cover it. Joins therefore blend
          // at the same strength as the rest of the stroke.
          for (size_t k = 0; k + 1 < pts.size(); ++k)
            if (SegmentDistance(p, pts[k], pts[k + 1]) <= r) {
              ++n;
              break;
            }
        }
      if (n) c.Blend(x, y, colour, n / 16.0f);
    }
}

// Union of r-padded boxes around every point. It reads pts[0], so pts needs at least one point.
Box PolylineBox(const std::vector<Pt>& pts, float r) {
  Box b = CapsuleBox(pts[0], pts[0], r);
  for (const Pt& p : pts) {
    Box q = CapsuleBox(p, p, r);
    b = Box{std::min(b.x0, q.x0), std::min(b.y0, q.y0), std::max(b.x1, q.x1), std::max(b.y1, q.y1)};
  }
  return b;
}

Inside Disc(Pt c, float r) {
  return [c, r](float x, float y) { return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= r * r; };
}

// Annulus between radii r0 and r1, inclusive at both edges. Squared distances avoid a sqrt.
Inside Ring(Pt c, float r0, float r1) {
  return [c, r0, r1](float x, float y) {
    float d2 = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
    return d2 >= r0 * r0 && d2 <= r1 * r1;
  };
}

Box CircleBox(Pt c, float r) { return CapsuleBox(c, c, r); }

// Tests the point in unit-circle space, scaling x by rx and y by ry.
Inside Ellipse(Pt c, float rx, float ry) {
  return [c, rx, ry](float x, float y) {
    float u = (x - c.x) / rx, v = (y - c.y) / ry;
    return u * u + v * v <= 1;
  };
}

// Clamps the point into the rectangle shrunk by r; inside means within r of that clamped point.
// Example: rect 0..10 with r=2 at (0.5,0.5) clamps to (2,2), giving d²=4.5>4, which is outside the
// rounded corner.
Inside RoundRect(float x0, float y0, float x1, float y1, float r) {
  return [=](float x, float y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
}

// Even-odd crossing test: it toggles for each edge that crosses the horizontal line through y to
// the right of x.
Inside Polygon(std::vector<Pt> pts) {
  return [pts](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Pt &a = pts[i], &b = pts[j];
      // The half-open test (a.y>y)!=(b.y>y) counts a vertex on the line only once and skips
      // horizontal edges. Because of that, the division only runs when b.y differs from a.y.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
  };
}

Box PolygonBox(const std::vector<Pt>& pts) { return PolylineBox(pts, 0); }

Inside Both(Inside a, Inside b) {
  return [a, b](float x, float y) { return a(x, y) && b(x, y); };
}

Inside Minus(Inside a, Inside b) {
  return [a, b](float x, float y) { return a(x, y) && !b(x, y); };
}

// Samples a cubic Bezier at steps+1 evenly spaced t values, both ends included. For example,
// steps=4 gives t=0, 0.25, 0.5, 0.75 and 1.
std::vector<Pt> Cubic(Pt p0, Pt p1, Pt p2, Pt p3, int steps) {
  std::vector<Pt> out;
  for (int i = 0; i <= steps; ++i) {
    float t = float(i) / steps, u = 1 - t;
    float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
  return out;
}

// ---- 5x7 font ---------------------------------------------------------------

namespace {

// Each row string has five characters, where '#' marks a lit pixel; there are seven rows from top
// to bottom.
struct Glyph {
  char ch;
  const char* rows[7];
};

const Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'-', {".....", ".....", ".....", ".###.", ".....", ".....", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'\'', {"..#..", "..#..", ".#...", ".....", ".....", ".....", "....."}},
};

// Linear search; when a character appears more than once, the first entry wins.
const Glyph* FindGlyph(char ch) {
  for (const Glyph& g : kGlyphs)
    if (g.ch == ch) return &g;
  return nullptr;  // space and anything unknown draw nothing
}

// Font pixel (col,row) of string s, col counted over the whole line (advance 6).
bool FontPixel(const std::string& s, int col, int row) {
  // Each character takes 6 columns: five glyph columns plus one blank gap column, which is cx==5.
  // Example: col=13 gives character 2, column 1.
  if (col < 0 || row < 0 || row >= 7) return false;
  size_t i = size_t(col / 6);
  int cx = col % 6;
  if (i >= s.size() || cx >= 5) return false;
  const Glyph* g = FindGlyph(s[i]);
  return g && g->rows[row][cx] == '#';
}

}  // namespace

// Drops the trailing gap of the last character. For example, "AB" at scale 2 gives (12-1)*2=22.
int TextWidth(const std::string& s, int scale) { return s.empty() ? 0 : (int(s.size()) * 6 - 1) * scale; }

// Box adds one pixel at the right and bottom so pixels partly covered after a fractional x or y
// are still sampled.
void DrawText(Canvas& c, const std::string& s, float x, float y, int scale, Colour colour) {
  Box box{int(std::floor(x)), int(std::floor(y)), int(std::ceil(x + TextWidth(s, scale))) + 1,
          int(std::ceil(y + 7 * scale)) + 1};
  Fill(c, box,
       [&](float px, float py) {
         float u = (px - x) / scale, v = (py - y) / scale;
         // The u>=0 and v>=0 checks come first because int() truncates toward zero and would
         // otherwise map -0.5 into column 0.
         return u >= 0 && v >= 0 && FontPixel(s, int(u), int(v));
       },
       colour);
}

void DrawTextCentred(Canvas& c, const std::string& s, float cx, float y, int scale, Colour colour) {
  // Rounds the left edge to a whole pixel, so text at integer x and scale keeps crisp glyph edges.
  DrawText(c, s, std::round(cx - TextWidth(s, scale) / 2.0f), y, scale, colour);
}

void DrawTextAlong(Canvas& c, const std::string& s, Pt o, Pt d, float scale, Colour colour) {
  // n is d turned a quarter turn. u is the projection onto d and v the projection onto n, both
  // divided by scale, so the length of d also stretches the text.
  Pt n{-d.y, d.x};  // glyph rows run along n
  float len = (s.size() * 6.0f) * scale, h = 7 * scale;
  // The four corners of the text rectangle; their padded box bounds the rotated text whatever the
  // direction.
  std::vector<Pt> corners{o, {o.x + d.x * len, o.y + d.y * len}, {o.x + n.x * h, o.y + n.y * h},
                          {o.x + d.x * len + n.x * h, o.y + d.y * len + n.y * h}};
  Fill(c, PolylineBox(corners, 1),
       [&](float px, float py) {
         float u = ((px - o.x) * d.x + (py - o.y) * d.y) / scale;
         float v = ((px - o.x) * n.x + (py - o.y) * n.y) / scale;
         return u >= 0 && v >= 0 && FontPixel(s, int(u), int(v));
       },
       colour);
}

// ---- PNG --------------------------------------------------------------------

// Only libpng calls live between setjmp and its longjmp.
static bool Encode(FILE* f, int w, int h, int bits, int type, const std::vector<png_color>& pal,
                   const std::vector<png_byte>& trns, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by longjmp to here, which frees both structs and reports failure. A
  // failed struct creation also lands here, because info is then null.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, w, h, bits, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!pal.empty()) png_set_PLTE(png, info, pal.data(), int(pal.size()));
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_set_rows(png, info, rows);
  // PNG_TRANSFORM_IDENTITY writes the prepared rows exactly as packed below.
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool WritePng(const Canvas& c, const std::string& path) {
  const int w = c.Width(), h = c.Height();
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  bool opaque = true;
  // Rounds to the nearest 8-bit value after clamping, so out-of-range channels saturate.
  auto q = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 255.0f))); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      Colour p = c.Get(x, y);
      uint8_t* o = &rgba[(size_t(y) * w + x) * 4];
      o[3] = q(p.a * 255);
      if (o[3] == 0) {
        // Fully clear pixels are reduced to a single key, so invisible colour differences neither
        // grow the palette nor force RGBA.
        o[0] = o[1] = o[2] = 0;  // one value for all clear pixels keeps the palette small
      } else {
        o[0] = q(p.r), o[1] = q(p.g), o[2] = q(p.b);
      }
      if (o[3] != 255) opaque = false;
    }
  if (opaque)
    for (size_t i = 0; i < rgba.size(); i += 4)
      if (!rgba[i] && !rgba[i + 1] && !rgba[i + 2]) rgba[i] = rgba[i + 1] = rgba[i + 2] = 1;

  // Palette when it fits: smaller and quicker to decode.
  std::map<uint32_t, int> index;
  std::vector<uint32_t> order;
  // Collects distinct colours in first-seen order. It stops once 257 have been found, which is
  // enough to know a palette won't fit.
  for (size_t i = 0; i < rgba.size() && order.size() <= 256; i += 4) {
    // Key packs 0xRRGGBBAA, so k&255 is the alpha.
    uint32_t k = uint32_t(rgba[i]) << 24 | uint32_t(rgba[i + 1]) << 16 | uint32_t(rgba[i + 2]) << 8 | rgba[i + 3];
    if (index.emplace(k, int(order.size())).second) order.push_back(k);
  }
  const bool palette = order.size() <= 256;

  std::vector<std::vector<uint8_t>> rows(h);
  std::vector<png_color> pal;
  std::vector<png_byte> trns;
  int bits = 8, type = opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA;
  if (palette) {
    // Translucent entries first so the tRNS chunk stays short.
    std::stable_sort(order.begin(), order.end(), [](uint32_t a, uint32_t b) { return (a & 255) < (b & 255); });
    for (size_t i = 0; i < order.size(); ++i) {
      // The map is reassigned to the sorted positions, which are the indices written into the
      // pixel rows.
      index[order[i]] = int(i);
      pal.push_back(png_color{png_byte(order[i] >> 24), png_byte(order[i] >> 16), png_byte(order[i] >> 8)});
      if ((order[i] & 255) != 255) trns.push_back(png_byte(order[i] & 255));
    }
    // Chooses the smallest bit depth that can index every entry. For example, 3 colours need 2
    // bits and 17 need 8.
    bits = order.size() <= 2 ? 1 : order.size() <= 4 ? 2 : order.size() <= 16 ? 4 : 8;
    type = PNG_COLOR_TYPE_PALETTE;
    int perByte = 8 / bits;
    for (int y = 0; y < h; ++y) {
      rows[y].assign(size_t((w + perByte - 1) / perByte), 0);
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
        uint32_t k = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
        // Pixels are packed most significant bits first. With bits=2, x%4 of 0 gives shift 6 and
        // x%4 of 3 gives shift 0.
        int shift = 8 - bits * (x % perByte + 1);
        rows[y][x / perByte] |= uint8_t(index[k] << shift);
      }
    }
  } else {
    for (int y = 0; y < h; ++y) {
      if (opaque) {
        rows[y].resize(size_t(w) * 3);
        // Opaque RGB rows copy only the first three bytes of each RGBA pixel.
        for (int x = 0; x < w; ++x) std::memcpy(&rows[y][x * 3], &rgba[(size_t(y) * w + x) * 4], 3);
      } else {
        rows[y].assign(rgba.begin() + size_t(y) * w * 4, rgba.begin() + size_t(y + 1) * w * 4);
      }
    }
  }
  // libpng reads through these pointers, so rows must stay alive until Encode returns.
  std::vector<png_bytep> ptrs(h);
  for (int y = 0; y < h; ++y) ptrs[y] = rows[y].data();

  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = Encode(f, w, h, bits, type, pal, trns, ptrs.data());
  // Success needs both the encode and a clean close, since buffered data is only flushed at
  // fclose.
  return std::fclose(f) == 0 && ok;
}

}  // namespace art
