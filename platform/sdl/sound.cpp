// WAV sounds on SDL_mixer: each sound owns a run of mixer channels, its play buffers.
#include <SDL_mixer.h>

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/platform.h"
#include "platform/sdl/sdl_state.h"
#include "platform/sdl/sdl_testing.h"

namespace sdlplatform {
namespace {

constexpr int kMostPlayBuffers = 16;

struct Sound {
  Mix_Chunk* chunk = nullptr;
  int firstChannel = 0;
  int buffers = 1;
  int next = 0;
};

std::map<int, Sound>& Sounds() {
  static std::map<int, Sound> sounds;
  return sounds;
}

int& ChannelsInUse() {
  static int used = 0;
  return used;
}

uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A RIFF file whose chunks claim more bytes than the file holds would have the mixer reserve
// memory for them (gigabytes for a damaged header); such a file is refused. Only the RIFF
// container is walked, as far as the file holds it: tag editors append records after it.
// The last chunk may end the file without its pad byte. Other formats are left to the mixer.
bool ChunksFitTheFile(const std::string& file) {
  FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = true;
  unsigned char header[12];
  if (std::fread(header, 1, sizeof header, f) == sizeof header &&
      std::memcmp(header, "RIFF", 4) == 0 && std::fseek(f, 0, SEEK_END) == 0) {
    const long fileSize = std::ftell(f);
    const uint64_t size = fileSize < 0 ? 0 : static_cast<uint64_t>(fileSize);
    const uint64_t declaredEnd = 8 + uint64_t{LittleEndian32(header + 4)};
    const uint64_t end = declaredEnd < size ? declaredEnd : size;
    uint64_t offset = 12;
    unsigned char chunk[8];
    while (ok && offset + 8 <= end && std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(chunk, 1, sizeof chunk, f) == sizeof chunk) {
      const uint32_t length = LittleEndian32(chunk + 4);
      ok = offset + 8 + length <= size;
      offset += 8 + uint64_t{length} + (length & 1);
    }
  }
  std::fclose(f);
  return ok;
}

}  // namespace

void OpenSound() {
  Runtime& rt = CurrentRuntime();
  rt.audioOpen = false;
  ChannelsInUse() = 0;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  Mix_AllocateChannels(0);
  rt.audioOpen = true;
}

void CloseSound() {
  Runtime& rt = CurrentRuntime();
  if (rt.audioOpen) {
    Mix_HaltChannel(-1);
    for (auto& entry : Sounds()) Mix_FreeChunk(entry.second.chunk);
    Mix_CloseAudio();
  }
  Sounds().clear();
  ChannelsInUse() = 0;
  rt.audioOpen = false;
}

void PauseSounds() {
  if (CurrentRuntime().audioOpen) Mix_Pause(-1);
}

void ResumeSounds() {
  if (CurrentRuntime().audioOpen) Mix_Resume(-1);
}

}  // namespace sdlplatform

using namespace sdlplatform;

int LoadSoundFile(const char* path, int playBuffers, int /*unused*/) {
  Runtime& rt = CurrentRuntime();
  if (!rt.started || !rt.audioOpen || path == nullptr) return -1;
  std::string file;
  if (!ResolveAssetPath(path, &file)) return -1;
  const int buffers = playBuffers < 1 ? 1 : (playBuffers > kMostPlayBuffers ? kMostPlayBuffers
                                                                          : playBuffers);
  if (!ChunksFitTheFile(file)) return -1;
  Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
  if (chunk == nullptr) return -1;
  const int first = ChannelsInUse();
  if (Mix_AllocateChannels(first + buffers) < first + buffers) {
    Mix_FreeChunk(chunk);
    return -1;
  }
  const int handle = NextPlatformHandle();
  if (handle <= 0) {
    Mix_FreeChunk(chunk);
    return -1;
  }
  ChannelsInUse() = first + buffers;
  Sound sound;
  sound.chunk = chunk;
  sound.firstChannel = first;
  sound.buffers = buffers;
  Sounds()[handle] = sound;
  return handle;
}

int PlaySoundHandle(int handle, int /*playType*/, int /*restart*/) {
  if (!CurrentRuntime().audioOpen) return -1;
  auto found = Sounds().find(handle);
  if (found == Sounds().end()) return -1;
  Sound& sound = found->second;
  const int channel = sound.firstChannel + sound.next;
  sound.next = (sound.next + 1) % sound.buffers;
  // A channel still sounding starts over from the beginning.
  return Mix_PlayChannel(channel, sound.chunk, 0) == channel ? 0 : -1;
}

int TestSoundBufferChannel(int soundHandle, int buffer) {
  auto found = Sounds().find(soundHandle);
  if (found == Sounds().end() || buffer < 0 || buffer >= found->second.buffers) return -1;
  return found->second.firstChannel + buffer;
}

bool TestAudioOpen() { return CurrentRuntime().audioOpen; }
