// vexlan-shot DATA_DIR STAGE FRAMES OUT.ppm [KEYS]
// Runs the script VM headless on the disk files of DATA_DIR: starts STAGE, runs FRAMES
// frames with the game keys KEYS held (a KeyBits number such as 0x10 for FIRE), and writes
// the composed 640 x 400 frame as a binary PPM. While the VM has drawn nothing yet, the
// frame shows the actors' debug boxes on black instead, as the program would.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "assets/assets.h"
#include "gfx/compose.h"
#include "vm/vm.h"

namespace {

const char kUsage[] = "usage: vexlan-shot DATA_DIR STAGE FRAMES OUT.ppm [KEYS]\n";

bool parse_number(const char *text, unsigned long hi, unsigned long *out) {
  char *end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (!end || end == text || *end || v > hi) return false;
  *out = v;
  return true;
}

void draw_boxes(const Vm *vm, std::vector<uint32_t> &frame) {
  std::fill(frame.begin(), frame.end(), 0x000000FFu);
  DebugBox boxes[256];
  int n = vm_debug_boxes(vm, boxes, 256);
  for (int i = 0; i < n; i++) {
    const DebugBox &b = boxes[i];
    int w = b.width < 1 ? 1 : b.width, h = b.height < 1 ? 1 : b.height;
    for (int y = b.y; y < b.y + h; y++)
      for (int x = b.x; x < b.x + w; x++)
        if (x >= 0 && x < 640 && y >= 0 && y < 400) frame[y * 640 + x] = b.colour;
  }
}

}  // namespace

int main(int argc, char **argv) {
  unsigned long stage = 0, frames = 0, keys = 0;
  if (argc < 5 || argc > 6 || !parse_number(argv[2], 5, &stage) ||
      !parse_number(argv[3], 10000000, &frames) || (argc == 6 && !parse_number(argv[5], 0xFFFF, &keys))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  AssetSet set{};
  if (assets_load(&set, argv[1]) != 0) {
    std::fprintf(stderr, "vexlan-shot: cannot read SGM1.DAT in %s\n", argv[1]);
    return 1;
  }
  Vm *vm = nullptr;
  if (vm_create(&vm, &set) != 0) {
    std::fprintf(stderr, "vexlan-shot: cannot create the VM\n");
    return 1;
  }
  vm_start_stage(vm, static_cast<int>(stage));
  uint16_t held = static_cast<uint16_t>(keys);
  for (unsigned long i = 0; i < frames; i++) {
    vm_feed_keys(vm, &held);
    vm_step(vm);
  }
  std::vector<uint32_t> frame(640 * 400);
  if (vm_screen_has_content(vm))
    vm_compose(vm, frame.data(), 640, 400);
  else
    draw_boxes(vm, frame);
  FILE *f = std::fopen(argv[4], "wb");
  if (!f) {
    std::fprintf(stderr, "vexlan-shot: cannot write %s\n", argv[4]);
    return 1;
  }
  std::fprintf(f, "P6\n640 400\n255\n");
  for (uint32_t p : frame) {
    unsigned char rgb[3] = {static_cast<unsigned char>(p >> 24), static_cast<unsigned char>(p >> 16),
                            static_cast<unsigned char>(p >> 8)};
    std::fwrite(rgb, 1, 3, f);
  }
  bool ok = std::fclose(f) == 0;
  std::printf("vexlan-shot: stage %lu, %lu frames, %s\n", stage, frames,
              vm_screen_has_content(vm) ? "screen" : "debug boxes");
  vm_destroy(vm);
  assets_free(&set);
  return ok ? 0 : 1;
}
