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

Colour rgb(int r, int g, int b, float a = 1.0f);
Colour mix(const Colour& c, const Colour& d, float t);  // t = 0 gives c
Colour withAlpha(Colour c, float a);

struct Box {
  int x0, y0, x1, y1;  // x1, y1 exclusive
};

class Canvas {
 public:
  Canvas(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  Colour get(int x, int y) const;
  void set(int x, int y, const Colour& c);
  // Porter-Duff "over" with straight alpha; alpha 1 replaces the pixel exactly.
  void blend(int x, int y, const Colour& c, float coverage);
  // Multiplies the alpha of each pixel by (1 - mask alpha) of the same pixel.
  void cutOut(const Canvas& mask);

 private:
  int w_, h_;
  std::vector<Colour> px_;
};

using Inside = std::function<bool(float, float)>;
using Shader = std::function<Colour(float, float)>;

// Fills where `inside` holds, antialiased; colour from `shade` at the pixel centre.
void fill(Canvas& c, Box box, const Inside& inside, const Shader& shade);
void fill(Canvas& c, Box box, const Inside& inside, Colour colour);
// Paints a colour with its own alpha into every pixel of the box (glows, shadows).
void paint(Canvas& c, Box box, const Shader& shade);

// Shape predicates and their bounding boxes.
struct Pt {
  float x, y;
};
float segmentDistance(Pt p, Pt a, Pt b);
Inside capsule(Pt a, Pt b, float radius);
Box capsuleBox(Pt a, Pt b, float radius);
Inside polyline(std::vector<Pt> pts, float radius);
// A thick polyline; visits only pixels near its segments.
void stroke(Canvas& c, const std::vector<Pt>& pts, float radius, Colour colour);
Box polylineBox(const std::vector<Pt>& pts, float radius);
Inside disc(Pt c, float radius);
Inside ring(Pt c, float r0, float r1);
Box circleBox(Pt c, float radius);
Inside ellipse(Pt c, float rx, float ry);
Inside roundRect(float x0, float y0, float x1, float y1, float radius);
Inside polygon(std::vector<Pt> pts);
Box polygonBox(const std::vector<Pt>& pts);
Inside both(Inside a, Inside b);
Inside minus(Inside a, Inside b);
// Quadratic and cubic curves as point lists, for strokes and outlines.
std::vector<Pt> cubic(Pt p0, Pt p1, Pt p2, Pt p3, int steps);

// Text in the 5x7 font; each font pixel is `scale` screen pixels. Advance 6 font pixels.
int textWidth(const std::string& s, int scale);
void drawText(Canvas& c, const std::string& s, float x, float y, int scale, Colour colour);
void drawTextCentred(Canvas& c, const std::string& s, float cx, float y, int scale, Colour colour);
// Text along a direction (unit vector d) from origin o, glyph top towards -normal.
void drawTextAlong(Canvas& c, const std::string& s, Pt o, Pt d, float scale, Colour colour);

// Writes the canvas as the smallest of palette / RGB / RGBA that holds it exactly.
// An image without transparency never gets a pure black pixel (black keys out).
bool writePng(const Canvas& c, const std::string& path);

}  // namespace art
