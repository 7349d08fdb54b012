// PNG images as textures, and the draws onto the current target.
#include <png.h>

#include <climits>
#include <cstdint>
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

// Decodes to B,G,R,A bytes. An image without alpha gets alpha 0 on its pure black pixels
// and 255 elsewhere, so one blended draw leaves black out and an opaque draw copies it.
// Opaque images go into the back screen's own format, so that drawing them is a plain copy
// (B,G,R,A bytes and the 32-bit RGB formats share their colour layout).
SDL_Texture* DecodePng(const std::string& file, int* width, int* height, bool* opaque,
                       std::vector<SDL_Rect>* pieces) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return nullptr;

  const Runtime& rt = CurrentRuntime();
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // A picture is drawn 1:1 on a 1280 x 720 screen; one far larger than that is damaged or
  // not meant for us, and holding it could take gigabytes.
  constexpr unsigned long long kMostPixels = 4096ull * 4096ull;
  if (image.width == 0 || image.height == 0 ||
      image.width > static_cast<png_uint_32>(rt.maxTextureSide) ||
      image.height > static_cast<png_uint_32>(rt.maxTextureSide) ||
      static_cast<unsigned long long>(image.width) * image.height > kMostPixels) {
    png_image_free(&image);
    return nullptr;
  }
  image.format = PNG_FORMAT_BGRA;
  // 16-bit files without gAMA are taken as sRGB like 8-bit ones, as paint programs write
  // them, not as linear light. (begin_read clears the flags, so this goes after it.)
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const size_t bytes = PNG_IMAGE_SIZE(image);
  DrawState& draw = Draw();
  if (static_cast<long long>(bytes) > draw.largestPixelRequest) {
    draw.largestPixelRequest = static_cast<long long>(bytes);
  }
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  // Without an alpha channel the image is most likely opaque; black in it is found later.
  const Uint32 format = hasAlpha ? static_cast<Uint32>(SDL_PIXELFORMAT_BGRA32) : rt.backFormat;
  unsigned char* pixels = nullptr;
  int pitch = 0;
  SDL_Texture* texture = LockedTexture(format, w, h, &pixels, &pitch);
  if (texture == nullptr) {
    png_image_free(&image);
    return nullptr;
  }
  // The stride counts components, which are bytes here.
  if (png_image_finish_read(&image, nullptr, pixels, pitch, nullptr) == 0) {
    SDL_UnlockTexture(texture);
    SDL_DestroyTexture(texture);
    png_image_free(&image);
    return nullptr;
  }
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
