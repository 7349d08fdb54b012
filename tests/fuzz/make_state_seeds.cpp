// Writes the fuzzer's starting corpus: state files the program makes itself, and the kinds of
// damaged or hand-made ones it must survive. Usage: make_state_seeds <dir>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Words = std::vector<int32_t>;

Words Defaults() {
  Words w(32, 0);
  w[5] = 2;                                // screenMode
  w[6] = w[7] = w[8] = w[9] = w[10] = 1;   // choices
  w[11] = w[13] = 1280;                    // panel x
  w[12] = w[14] = 15;                      // panel y
  return w;
}

std::vector<unsigned char> Bytes(const Words& w) {
  std::vector<unsigned char> out;
  for (int32_t v : w)
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * b)));
  return out;
}

Words With(std::initializer_list<std::pair<int, int32_t>> changes) {
  Words w = Defaults();
  for (const auto& c : changes) w[c.first] = c.second;
  return w;
}

// One step of the pointer script past the 128 bytes, as MakeScript in the fuzzer reads it:
// kind (bits 2-4 the buttons), target index, placement, x and y offsets, and length in frames
// (1 + low five bits). Targets 0-4 are the button rows, 5 the icon, 6-31 the colour cells.
void Step(std::vector<unsigned char>& out, unsigned char buttons, unsigned char target, int frames) {
  const unsigned char kind = static_cast<unsigned char>(0x01 | (buttons << 2));
  for (unsigned char b : {kind, target, static_cast<unsigned char>(7), static_cast<unsigned char>(0),
                          static_cast<unsigned char>(0), static_cast<unsigned char>(0),
                          static_cast<unsigned char>(0), static_cast<unsigned char>(frames - 1)})
    out.push_back(b);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <dir>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  std::vector<std::pair<std::string, std::vector<unsigned char>>> seeds = {
      {"empty", {}},
      {"defaults", Bytes(Defaults())},
      {"colour_panel_open", Bytes(With({{15, 2}, {13, 869}, {16, 1}}))},
      {"second_colour_target", Bytes(With({{15, 2}, {13, 869}, {16, 2}}))},
      {"variant_panel_opening", Bytes(With({{15, 4}, {11, 1270}, {16, 3}}))},
      {"variant_panel_closing_far", Bytes(With({{15, 6}, {11, kMin}, {16, 5}}))},
      {"colour_panel_opening_far", Bytes(With({{15, 1}, {13, kMax}, {16, 4}}))},
      {"mode1_toggle", Bytes(With({{5, 1}, {31, 1}}))},
      {"mode3", Bytes(With({{5, 3}, {7, 26}}))},
      {"mode4", Bytes(With({{5, 4}, {6, 27}}))},
      {"mode7", Bytes(With({{5, 7}, {8, 16}}))},
      {"mode_out_of_range", Bytes(With({{5, kMin}, {6, kMax}, {8, kMin}, {15, 7}, {31, -1}}))},
      {"pulse_extremes", Bytes(With({{18, kMax}, {19, kMin}, {20, 254}, {21, 0}, {22, 1}, {23, 7}}))},
      {"reserved_words", Bytes(With({{24, 0x11223344}, {26, -5}, {27, kMax}, {30, kMin}}))},
      {"all_max", Bytes(Words(32, kMax))},
      {"all_min", Bytes(Words(32, kMin))},
      {"all_minus_one", Bytes(Words(32, -1))},
  };
  std::vector<unsigned char> ten = Bytes(Defaults());
  ten.resize(10);
  seeds.push_back({"ten_bytes", ten});
  // Longer files: the program takes 128 bytes; the rest steers the pointer. Open the colour
  // panel, wait for it, pick colour 5, close it with the right button.
  std::vector<unsigned char> pick = Bytes(Defaults());
  Step(pick, 1, 0, 1);
  for (int i = 0; i < 3; ++i) Step(pick, 0, 0, 16);
  Step(pick, 1, 10, 2);
  Step(pick, 2, 10, 2);
  Step(pick, 0, 10, 32);
  seeds.push_back({"open_pick_close", pick});
  std::vector<unsigned char> longer = Bytes(Defaults());
  longer.resize(200, 0xA5);
  seeds.push_back({"two_hundred_bytes", longer});

  for (const auto& seed : seeds) {
    const std::string path = dir + "/" + seed.first;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
      perror(path.c_str());
      return 1;
    }
    if (!seed.second.empty()) fwrite(seed.second.data(), 1, seed.second.size(), f);
    if (fclose(f) != 0) return 1;
  }
  return 0;
}
