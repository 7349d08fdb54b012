// A tiny software rasteriser for the sample art: straight-alpha float canvas,
// shapes filled by 4x4 supersampling (so shape interiors stay exact colours),
// a 5x7 bitmap font and a compact PNG writer.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace art {

struct Colour {
  float r = 0, g = 0, b = 0, a = 1;
};

Colour RgbColour(int r, int g, int b, float a = 1.0f);
Colour Mix(const Colour& c, const Colour& d, float t);  // t = 0 gives c
Colour WithAlpha(Colour c, float a);

struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

class Canvas {
 public:
  Canvas(int w, int h);
  int Width() const { return w_; }
  int Height() const { return h_; }
  Colour Get(int x, int y) const;
  void Set(int x, int y, const Colour& c);
  // Porter-Duff "over" with straight alpha; alpha 1 replaces the pixel exactly.
  void Blend(int x, int y, const Colour& c, float coverage);
  // Multiplies the alpha of each pixel by (1 - mask alpha) of the same pixel.
  void CutOut(const Canvas& mask);

 private:
  int w_, h_;
  std::vector<Colour> px_;
};

using Inside = std::function<bool(float, float)>;
using Shader = std::function<Colour(float, float)>;

// Fills where `inside` holds, antialiased; colour from `shade` at the pixel centre.
void Fill(Canvas& c, Box box, const Inside& inside, const Shader& shade);
void Fill(Canvas& c, Box box, const Inside& inside, Colour colour);
// Paints a colour with its own alpha into every pixel of the box (glows, shadows).
void Paint(Canvas& c, Box box, const Shader& shade);

// Shape predicates and their bounding boxes.
struct Pt {
  float x, y;
};
float SegmentDistance(Pt p, Pt a, Pt b);
Inside Capsule(Pt a, Pt b, float radius);
Box CapsuleBox(Pt a, Pt b, float radius);
Inside Polyline(std::vector<Pt> pts, float radius);
// A thick polyline; visits only pixels near its segments.
void Stroke(Canvas& c, const std::vector<Pt>& pts, float radius, Colour colour);
Box PolylineBox(const std::vector<Pt>& pts, float radius);
Inside Disc(Pt c, float radius);
Inside Ring(Pt c, float r0, float r1);
Box CircleBox(Pt c, float radius);
Inside Ellipse(Pt c, float rx, float ry);
Inside RoundRect(float x0, float y0, float x1, float y1, float radius);
Inside Polygon(std::vector<Pt> pts);
Box PolygonBox(const std::vector<Pt>& pts);
Inside Both(Inside a, Inside b);
Inside Minus(Inside a, Inside b);
// Quadratic and cubic curves as point lists, for strokes and outlines.
std::vector<Pt> Cubic(Pt p0, Pt p1, Pt p2, Pt p3, int steps);

// Text in the 5x7 font; each font pixel is `scale` screen pixels. Advance 6 font pixels.
int TextWidth(const std::string& s, int scale);
void DrawText(Canvas& c, const std::string& s, float x, float y, int scale, Colour colour);
void DrawTextCentred(Canvas& c, const std::string& s, float cx, float y, int scale, Colour colour);
// Text along a direction (unit vector d) from origin o, glyph top towards -normal.
void DrawTextAlong(Canvas& c, const std::string& s, Pt o, Pt d, float scale, Colour colour);

// Writes the canvas as the smallest of palette / RGB / RGBA that holds it exactly.
// An image without transparency never gets a pure black pixel (black keys out).
bool WritePng(const Canvas& c, const std::string& path);

}  // namespace art
