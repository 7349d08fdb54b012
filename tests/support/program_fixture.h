// Each logic test starts from a fresh program in an empty working folder of its own.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "configurator/assets.h"
#include "configurator/frame_loop.h"
#include "configurator/input.h"
#include "configurator/lifecycle.h"
#include "configurator/program_state.h"
#include "configurator/state_block.h"
#include "platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch.h"

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    oldDir_ = cwd;
    dir_ = scratch::MakeDir("tintora-logic");
    ASSERT_NE(dir_, "") << "no scratch folder in " << scratch::Root();
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    fake::config = fake::Config{};
    fake::Reset();
    ResetProgramState();
  }

  void TearDown() override {
    (void)chdir(oldDir_.c_str());
    scratch::RemoveTree(dir_);
  }

  static StateBlock Defaults() {
    StateBlock saved = stateBlock;
    ResetStateBlock();
    StateBlock d = stateBlock;
    stateBlock = saved;
    return d;
  }

  static std::vector<unsigned char> Encode(const StateBlock& block) {
    std::vector<unsigned char> bytes(kStateFileSize);
    EncodeStateBlock(block, bytes.data());
    return bytes;
  }

  static void WriteFile(const std::string& name, const std::vector<unsigned char>& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  static std::vector<unsigned char> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }

  void WriteStateFileBytes(const StateBlock& block) { WriteFile("SAVEDATA.DAT", Encode(block)); }

  static StateBlock Decode(const std::vector<unsigned char>& bytes) {
    StateBlock b{};
    DecodeStateBytes(bytes.data(), static_cast<int>(bytes.size()), b);
    return b;
  }

  // Starts the program on the current working folder as at launch, without running frames.
  void Start() { Initialize(); }

  // Runs the scripted frames through the real loop; the window "closes" after the last one.
  void Frames(const std::vector<fake::FrameInput>& frames) {
    fake::Script(frames);
    MainLoop();
  }

  // Starts the program and runs one idle frame, so the start-up reload (and the click the
  // click rule plays for it when a button is down) is out of the way; the record starts empty.
  void StartIdle() {
    Start();
    Frames({At(-100, -100)});
    fake::calls.clear();
  }
  void Restart() {
    ResetProgramState();
    fake::Reset();
    StartIdle();
  }
  void Frame(int x, int y, int buttons = 0) { Frames({At(x, y, buttons)}); }
  void Idle(int frames) {
    for (int i = 0; i < frames; ++i) Frame(-100, -100);
  }
  static int Clicks() { return fake::CountOf("PlaySoundHandle"); }
  static bool Reloaded() { return fake::CountOf("FreeImage") + fake::CountOf("LoadImageFile") > 0; }

  static fake::FrameInput At(int x, int y, int buttons = 0) {
    fake::FrameInput f;
    f.mouseX = x;
    f.mouseY = y;
    f.buttons = buttons;
    return f;
  }

  std::string dir_;
  std::string oldDir_;
};
