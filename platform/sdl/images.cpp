// PNG images as textures, and the draws onto the current target.
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"
#include "platform/sdl/sdl_testing.h"

namespace sdlplatform {
namespace {

struct Image {
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  bool opaque = false;  // every pixel at full alpha: a transparent draw may copy it
  // What a transparent draw blends; the rest is wholly transparent. Unused when opaque.
  std::vector<SDL_Rect> pieces;
};

struct DrawState {
  Uint8 tint[3] = {255, 255, 255};
  long long largestPixelRequest = 0;
};

std::map<int, Image>& Images() {
  static std::map<int, Image> images;
  return images;
}

DrawState& Draw() {
  static DrawState state;
  return state;
}

Uint8 ClampChannel(int value) {
  return static_cast<Uint8>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Splits an image with transparency into tiles and leaves out the wholly transparent ones:
// a transparent draw blends only the rest. (Copying the fully opaque tiles instead was
// measured slower: the copy converts formats, while the blend skips full alpha cheaply.)
// Neighbouring tiles are merged into wider and taller rectangles.
constexpr int kTileSide = 32;

std::vector<SDL_Rect> FindPieces(const unsigned char* pixels, int w, int h, int pitch) {
  std::vector<SDL_Rect> pieces;
  std::vector<bool> shown;
  for (int ty = 0; ty < h; ty += kTileSide) {
    const int th = h - ty < kTileSide ? h - ty : kTileSide;
    shown.clear();
    for (int tx = 0; tx < w; tx += kTileSide) {
      const int tw = w - tx < kTileSide ? w - tx : kTileSide;
      bool any = false;
      for (int y = ty; y < ty + th && !any; ++y) {
        const unsigned char* a = pixels + static_cast<size_t>(y) * pitch + tx * 4 + 3;
        for (int x = 0; x < tw && !any; ++x, a += 4) any = *a != 0;
      }
      shown.push_back(any);
    }
    for (size_t i = 0; i < shown.size();) {
      size_t j = i + 1;
      while (j < shown.size() && shown[j] == shown[i]) ++j;
      if (shown[i]) {
        const int x0 = static_cast<int>(i) * kTileSide;
        const int x1 = static_cast<int>(j) * kTileSide < w ? static_cast<int>(j) * kTileSide : w;
        // The same span in the tile row above grows downwards instead of adding a piece.
        bool merged = false;
        for (SDL_Rect& p : pieces) {
          if (p.x == x0 && p.w == x1 - x0 && p.y + p.h == ty) {
            p.h += th;
            merged = true;
            break;
          }
        }
        if (!merged) pieces.push_back(SDL_Rect{x0, ty, x1 - x0, th});
      }
      i = j;
    }
  }
  return pieces;
}

// A texture the decoder writes into directly: one buffer per image, no copy. Streaming
// textures also keep the software renderer from run-length encoding them at the first draw.
SDL_Texture* LockedTexture(Uint32 format, int w, int h, unsigned char** pixels, int* pitch) {
  SDL_Texture* texture =
      SDL_CreateTexture(CurrentRuntime().renderer, format, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (texture == nullptr) return nullptr;
  void* locked = nullptr;
  if (SDL_LockTexture(texture, nullptr, &locked, pitch) != 0) {
    SDL_DestroyTexture(texture);
    return nullptr;
  }
  *pixels = static_cast<unsigned char*>(locked);
  return texture;
}

bool HasPureBlack(const unsigned char* pixels, int w, int h, int pitch) {
  for (int y = 0; y < h; ++y) {
    const unsigned char* p = pixels + static_cast<size_t>(y) * pitch;
    for (int x = 0; x < w; ++x, p += 4) {
      if ((p[0] | p[1] | p[2]) == 0) return true;
    }
  }
  return false;
}

bool AllOpaque(const unsigned char* pixels, int w, int h, int pitch) {
  for (int y = 0; y < h; ++y) {
    const unsigned char* p = pixels + static_cast<size_t>(y) * pitch + 3;
    for (int x = 0; x < w; ++x, p += 4) {
      if (*p != 255) return false;
    }
  }
  return true;
}

// One decode's state, in plain data only: libpng leaves ReadPng by longjmp on an error,
// which would skip destructors, so whatever ReadPng made lives here for its caller to free.
struct PngRead {
  FILE* file = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int passes = 1;
  bool hasAlpha = false;
  SDL_Texture* texture = nullptr;  // locked while pixels is set
  unsigned char* pixels = nullptr;
  int pitch = 0;
};

void PngFailed(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void PngWarned(png_structp /*png*/, png_const_charp /*message*/) {}

// Decodes straight into a locked texture, as B,G,R,A bytes with the values the file
// stores: every colour type widened to 8-bit channels, with its alpha where it has one,
// and no gamma or colour space step (a gAMA, sRGB or iCCP chunk changes nothing).
// No object with a destructor may live in here.
bool ReadPng(PngRead* read) {
  if (setjmp(png_jmpbuf(read->png)) != 0) return false;
  png_init_io(read->png, read->file);
  png_read_info(read->png, read->info);
  read->width = png_get_image_width(read->png, read->info);
  read->height = png_get_image_height(read->png, read->info);
  const Runtime& rt = CurrentRuntime();
  // A picture is drawn 1:1 on a 1280 x 720 screen; one far larger than that is damaged or
  // not meant for us, and holding it could take gigabytes.
  constexpr unsigned long long kMostPixels = 4096ull * 4096ull;
  if (read->width == 0 || read->height == 0 ||
      read->width > static_cast<png_uint_32>(rt.maxTextureSide) ||
      read->height > static_cast<png_uint_32>(rt.maxTextureSide) ||
      static_cast<unsigned long long>(read->width) * read->height > kMostPixels) {
    return false;
  }
  read->hasAlpha = (png_get_color_type(read->png, read->info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                   png_get_valid(read->png, read->info, PNG_INFO_tRNS) != 0;
  png_set_expand(read->png);    // palette to RGB, grey to 8 bits, tRNS to alpha
  png_set_scale_16(read->png);  // the nearest 8-bit value, not the high byte
  png_set_gray_to_rgb(read->png);
  if (!read->hasAlpha) png_set_filler(read->png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(read->png);
  read->passes = png_set_interlace_handling(read->png);
  png_read_update_info(read->png, read->info);
  if (png_get_rowbytes(read->png, read->info) != static_cast<size_t>(read->width) * 4) return false;

  DrawState& draw = Draw();
  const long long bytes = static_cast<long long>(read->width) * read->height * 4;
  if (bytes > draw.largestPixelRequest) draw.largestPixelRequest = bytes;
  // Without an alpha channel the image is most likely opaque; black in it is found later.
  // Opaque images go into the back screen's own format, so that drawing them is a plain
  // copy (B,G,R,A bytes and the 32-bit RGB formats share their colour layout).
  const Uint32 format = read->hasAlpha ? static_cast<Uint32>(SDL_PIXELFORMAT_BGRA32) : rt.backFormat;
  read->texture = LockedTexture(format, static_cast<int>(read->width),
                                static_cast<int>(read->height), &read->pixels, &read->pitch);
  if (read->texture == nullptr) return false;
  // Each pass of an interlaced image fills in its own pixels of the rows.
  for (int pass = 0; pass < read->passes; ++pass) {
    for (png_uint_32 y = 0; y < read->height; ++y) {
      png_read_row(read->png, read->pixels + static_cast<size_t>(y) * read->pitch, nullptr);
    }
  }
  return true;
}

// An image without alpha gets alpha 0 on its pure black pixels and 255 elsewhere, so one
// blended draw leaves black out and an opaque draw copies it.
SDL_Texture* DecodePng(const std::string& file, int* width, int* height, bool* opaque,
                       std::vector<SDL_Rect>* pieces) {
  PngRead read;
  read.file = std::fopen(file.c_str(), "rb");
  if (read.file == nullptr) return nullptr;
  read.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
  if (read.png != nullptr) read.info = png_create_info_struct(read.png);
  const bool decoded = read.info != nullptr && ReadPng(&read);
  png_destroy_read_struct(&read.png, &read.info, nullptr);
  std::fclose(read.file);
  SDL_Texture* texture = read.texture;
  if (!decoded) {
    if (texture != nullptr) {
      SDL_UnlockTexture(texture);
      SDL_DestroyTexture(texture);
    }
    return nullptr;
  }
  const int w = static_cast<int>(read.width);
  const int h = static_cast<int>(read.height);
  unsigned char* pixels = read.pixels;
  int pitch = read.pitch;
  const bool hasAlpha = read.hasAlpha;
  bool allOpaque = hasAlpha ? AllOpaque(pixels, w, h, pitch) : !HasPureBlack(pixels, w, h, pitch);
  if (!hasAlpha && !allOpaque) {
    // Black is left out of transparent draws: this one needs an alpha channel after all.
    unsigned char* keyed = nullptr;
    int keyedPitch = 0;
    SDL_Texture* withAlpha = LockedTexture(SDL_PIXELFORMAT_BGRA32, w, h, &keyed, &keyedPitch);
    if (withAlpha != nullptr) {
      for (int y = 0; y < h; ++y) {
        const unsigned char* from = pixels + static_cast<size_t>(y) * pitch;
        unsigned char* to = keyed + static_cast<size_t>(y) * keyedPitch;
        for (int x = 0; x < w * 4; x += 4) {
          to[x] = from[x];
          to[x + 1] = from[x + 1];
          to[x + 2] = from[x + 2];
          to[x + 3] = (from[x] | from[x + 1] | from[x + 2]) == 0 ? 0 : 255;
        }
      }
    }
    SDL_UnlockTexture(texture);
    SDL_DestroyTexture(texture);
    texture = withAlpha;
    pixels = keyed;
    pitch = keyedPitch;
  }
  if (texture == nullptr) return nullptr;
  if (!allOpaque) *pieces = FindPieces(pixels, w, h, pitch);
  SDL_UnlockTexture(texture);
  *width = w;
  *height = h;
  *opaque = allOpaque;
  return texture;
}

bool Covers(const SDL_Rect& r, int width, int height) {
  return r.x <= 0 && r.y <= 0 && static_cast<long long>(r.x) + r.w >= width &&
         static_cast<long long>(r.y) + r.h >= height;
}

bool Outside(const SDL_Rect& r, int width, int height) {
  return r.x >= width || r.y >= height || static_cast<long long>(r.x) + r.w <= 0 ||
         static_cast<long long>(r.y) + r.h <= 0;
}

int DrawTexture(const SDL_Rect& destination, int handle, int transparent) {
  Runtime& rt = CurrentRuntime();
  if (!rt.started) return -1;
  auto found = Images().find(handle);
  if (found == Images().end()) return -1;
  const Image& image = found->second;
  SDL_Texture* texture = image.texture;
  // Blending a fully opaque image gives the same pixels as copying it, at a far higher cost.
  const bool blend = transparent != 0 && !image.opaque;
  const Settings& settings = CurrentSettings();
  if (Outside(destination, settings.width, settings.height)) return 0;
  if (rt.target == kBackScreen) {
    // A copy over the whole back screen leaves nothing of a clear before it.
    if (!blend && Covers(destination, settings.width, settings.height)) {
      rt.backClearPending = false;
    } else {
      ResolvePendingClear();
    }
  }
  const DrawState& draw = Draw();
  SDL_SetTextureColorMod(texture, draw.tint[0], draw.tint[1], draw.tint[2]);
  SDL_SetTextureAlphaMod(texture, 255);
  const bool stretched = destination.w != image.width || destination.h != image.height;
  if (!blend || stretched) {
    SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (SDL_RenderCopy(rt.renderer, texture, nullptr, &destination) != 0) return -1;
  } else {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    for (const SDL_Rect& piece : image.pieces) {
      const SDL_Rect to{destination.x + piece.x, destination.y + piece.y, piece.w, piece.h};
      if (Outside(to, settings.width, settings.height)) continue;
      if (SDL_RenderCopy(rt.renderer, texture, &piece, &to) != 0) return -1;
    }
  }
  if (rt.target == kFrontScreen) SDL_RenderPresent(rt.renderer);
  return 0;
}

}  // namespace

int NextPlatformHandle() {
  static int last = 0;
  if (last == INT_MAX) return -1;
  return ++last;
}

void ReleaseAllImages() {
  for (auto& entry : Images()) SDL_DestroyTexture(entry.second.texture);
  Images().clear();
}

void ResetDrawState() { Draw() = DrawState(); }

}  // namespace sdlplatform

using namespace sdlplatform;

int LoadImageFile(const char* path, int /*kind*/) {
  if (!CurrentRuntime().started || path == nullptr) return -1;
  std::string file;
  if (!ResolveAssetPath(path, &file)) return -1;
  Image image;
  image.texture = DecodePng(file, &image.width, &image.height, &image.opaque, &image.pieces);
  if (image.texture == nullptr) return -1;
  const int handle = NextPlatformHandle();
  if (handle <= 0) {
    SDL_DestroyTexture(image.texture);
    return -1;
  }
  Images()[handle] = image;
  return handle;
}

int FreeImage(int handle, int /*unused*/) {
  auto found = Images().find(handle);
  if (found == Images().end()) return -1;
  SDL_DestroyTexture(found->second.texture);
  Images().erase(found);
  return 0;
}

int SetDrawTint(int red, int green, int blue) {
  DrawState& draw = Draw();
  draw.tint[0] = ClampChannel(red);
  draw.tint[1] = ClampChannel(green);
  draw.tint[2] = ClampChannel(blue);
  return 0;
}

int SetBlendMode(int mode, int /*parameter*/) {
  // Only "no blending of its own" exists here; draws follow their transparency flag.
  return mode == 0 ? 0 : -1;
}

int DrawImage(int x, int y, int handle, int transparent) {
  auto found = Images().find(handle);
  if (found == Images().end()) return -1;
  const SDL_Rect destination{x, y, found->second.width, found->second.height};
  return DrawTexture(destination, handle, transparent);
}

int DrawImageStretched(int x1, int y1, int x2, int y2, int handle, int transparent) {
  // Widths computed in 64 bits: corners far apart must not overflow.
  const long long w = static_cast<long long>(x2) - x1;
  const long long h = static_cast<long long>(y2) - y1;
  if (w <= 0 || h <= 0 || w > INT_MAX || h > INT_MAX) return -1;
  const SDL_Rect destination{x1, y1, static_cast<int>(w), static_cast<int>(h)};
  return DrawTexture(destination, handle, transparent);
}

long long TestLargestPixelRequest() { return Draw().largestPixelRequest; }

int TestReadImagePixels(int handle, int x, int y, int w, int h, uint32_t* out) {
  auto found = Images().find(handle);
  if (found == Images().end() || out == nullptr || x < 0 || y < 0 || w <= 0 || h <= 0 ||
      w > found->second.width - x || h > found->second.height - y) {
    return -1;
  }
  void* locked = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(found->second.texture, nullptr, &locked, &pitch) != 0) return -1;
  for (int row = 0; row < h; ++row) {
    const unsigned char* p =
        static_cast<const unsigned char*>(locked) + static_cast<size_t>(y + row) * pitch + x * 4;
    for (int col = 0; col < w; ++col, p += 4) {
      out[row * w + col] = uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
  }
  SDL_UnlockTexture(found->second.texture);
  return 0;
}
