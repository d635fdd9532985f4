// vexlan-shot DATA_DIR STAGE FRAMES OUT.ppm [KEYS]
// Runs the script VM headless on the disk files of DATA_DIR: starts STAGE (1 to 5, or
// `title` / `over` for the flows of chunk 1 at entry 0 / 2, entered by the main task as a
// far jump would), runs FRAMES frames with the game keys KEYS held (a KeyBits number such
// as 0x10 for FIRE), and writes
// the composed 640 x 400 frame as a binary PPM. While the VM has drawn nothing yet, the
// frame shows the actors' debug boxes on black instead, as the program would.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "gfx/compose.h"
#include "vm/vm.h"

namespace {

const char kUsage[] = "usage: vexlan-shot DATA_DIR STAGE|title|over FRAMES OUT.ppm [KEYS]\n";

bool parse_number(const char *text, unsigned long hi, unsigned long *out) {
  char *end = nullptr;
  unsigned long v = std::strtoul(text, &end, 0);
  if (!end || end == text || *end || v > hi) return false;
  *out = v;
  return true;
}

// Sends the stage's main task (slot 0) to an entry of the flow chunk 1.
int enter_flow(Vm *vm, int entry) {
  if (vm_load_chunk(vm, 1) != 0 || vm->chunk_size[1] < 2u * entry + 2) return -1;
  uint16_t ip = static_cast<uint16_t>(vm->chunk[1][2 * entry] | vm->chunk[1][2 * entry + 1] << 8);
  vm->task_chunk[0] = 1;
  vm->task_origin[0] = ip;
  vm->stage_chunk = 1;
  set_actor_word(vm, 0, ACTOR_IP, ip);
  return 0;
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
  int flow_entry = -1;
  if (argc >= 3 && std::strcmp(argv[2], "title") == 0) flow_entry = 0;
  if (argc >= 3 && std::strcmp(argv[2], "over") == 0) flow_entry = 2;
  if (argc < 5 || argc > 6 || (flow_entry < 0 && !parse_number(argv[2], 5, &stage)) ||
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
  vm_start_stage(vm, flow_entry < 0 ? static_cast<int>(stage) : 1);
  if (flow_entry >= 0 && enter_flow(vm, flow_entry) != 0) {
    std::fprintf(stderr, "vexlan-shot: chunk 1 has no entry %d\n", flow_entry);
    return 1;
  }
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
  std::printf("vexlan-shot: %s, %lu frames, %s\n", argv[2], frames,
              vm_screen_has_content(vm) ? "screen" : "debug boxes");
  vm_destroy(vm);
  assets_free(&set);
  return ok ? 0 : 1;
}
