// PNG images as textures, and the draws onto the current target.
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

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
};

struct DrawState {
  Uint8 tint[3] = {255, 255, 255};
  int blendMode = 0;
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

// Decodes to B,G,R,A bytes. An image without alpha gets alpha 0 on its pure black pixels
// and 255 elsewhere, so one blended draw leaves black out and an opaque draw copies it.
SDL_Texture* DecodePng(const std::string& file, int* width, int* height, bool* opaque) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) return nullptr;

  const Runtime& rt = CurrentRuntime();
  const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  if (image.width == 0 || image.height == 0 ||
      image.width > static_cast<png_uint_32>(rt.maxTextureSide) ||
      image.height > static_cast<png_uint_32>(rt.maxTextureSide)) {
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
  auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
  if (pixels == nullptr) {
    png_image_free(&image);
    return nullptr;
  }
  if (png_image_finish_read(&image, nullptr, pixels, 0, nullptr) == 0) {
    std::free(pixels);
    png_image_free(&image);
    return nullptr;
  }
  if (!hasAlpha) {
    for (size_t i = 0; i < bytes; i += 4) {
      const bool black = pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
      pixels[i + 3] = black ? 0 : 255;
    }
  }
  bool allOpaque = true;
  for (size_t i = 3; i < bytes && allOpaque; i += 4) allOpaque = pixels[i] == 255;
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  SDL_Texture* texture =
      SDL_CreateTexture(rt.renderer, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (texture != nullptr && SDL_UpdateTexture(texture, nullptr, pixels, w * 4) != 0) {
    SDL_DestroyTexture(texture);
    texture = nullptr;
  }
  std::free(pixels);
  if (texture == nullptr) return nullptr;
  *width = w;
  *height = h;
  *opaque = allOpaque;
  return texture;
}

int DrawTexture(const SDL_Rect& destination, int handle, int transparent) {
  const Runtime& rt = CurrentRuntime();
  if (!rt.started) return -1;
  auto found = Images().find(handle);
  if (found == Images().end()) return -1;
  SDL_Texture* texture = found->second.texture;
  // Blending a fully opaque image gives the same pixels as copying it, at a far higher cost.
  const bool blend = transparent != 0 && !found->second.opaque;
  const DrawState& draw = Draw();
  SDL_SetTextureColorMod(texture, draw.tint[0], draw.tint[1], draw.tint[2]);
  SDL_SetTextureAlphaMod(texture, 255);
  SDL_SetTextureBlendMode(texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
  if (SDL_RenderCopy(rt.renderer, texture, nullptr, &destination) != 0) return -1;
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
  image.texture = DecodePng(file, &image.width, &image.height, &image.opaque);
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
  if (mode != 0) return -1;
  Draw().blendMode = mode;
  return 0;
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
