// vexlan-shot DATA_DIR STAGE FRAMES OUT.ppm [KEYS]
// Runs the script VM headless on the disk files of DATA_DIR: starts STAGE (1 to 5, or
// `title` / `over` for the flows of chunk 1 at entry 0 / 2, entered by the main task as a
// far jump would), runs FRAMES frames with the game keys KEYS held (a KeyBits number such
// as 0x10 for FIRE), and writes
// the composed 640 x 400 frame as a binary PPM. While the VM has drawn nothing yet, the
// frame shows the actors' debug boxes on black instead, as the program would.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "common/number.h"
#include "common/version.h"
#include "gfx/compose.h"
#include "gfx/debug_boxes.h"
#include "kit/image.h"
#include "vm/vm.h"

namespace {

const char kUsage[] = "usage: vexlan-shot DATA_DIR STAGE|title|over FRAMES OUT.ppm [KEYS]\n"
                      "       STAGE 1-5 and FRAMES in decimal, KEYS 0x and hex digits or decimal\n";

// The actors' debug boxes on black, as the program shows them before the VM draws.
void draw_boxes(const Vm *vm, uint32_t *frame)
{
    std::fill(frame, frame + 640 * 400, 0x000000FFu);
    static DebugBox boxes[256];
    int n = vm_debug_boxes(vm, boxes, 256);
    gfx_draw_debug_boxes(frame, boxes, n);
}

}  // namespace

static int run(int argc, char **argv)
{
    if (vexlan_tool_info(argc, argv, "vexlan-shot", kUsage)) return 0;
    uint64_t stage = 0, frames = 0, keys = 0;
    int flow_entry = -1;
    if (argc >= 3 && std::strcmp(argv[2], "title") == 0) flow_entry = 0;
    if (argc >= 3 && std::strcmp(argv[2], "over") == 0) flow_entry = 2;
    if (argc < 5 || argc > 6 || (flow_entry < 0 && number_parse_decimal(argv[2], 5, &stage) != 0) ||
        number_parse_decimal(argv[3], 10000000, &frames) != 0 ||
        (argc == 6 && number_parse_hex_or_decimal(argv[5], 0xFFFF, &keys) != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    char input_path[1100];
    if (const char *input = assets_output_in_data_dir(argv[4], argv[1], input_path, sizeof input_path)) {
        std::fprintf(stderr, "vexlan-shot: %s is the input %s; choose another output\n", argv[4], input);
        return 1;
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
    if (flow_entry >= 0 && vm_send_main_task(vm, 1, flow_entry) != 0) {
        std::fprintf(stderr, "vexlan-shot: chunk 1 has no entry %d\n", flow_entry);
        return 1;
    }
    uint16_t held = static_cast<uint16_t>(keys);
    for (uint64_t i = 0; i < frames; i++) {
        vm_feed_keys(vm, &held);
        vm_step(vm);
    }
    std::vector<uint32_t> frame(640 * 400);
    if (vm_screen_has_content(vm))
        vm_compose(vm, frame.data(), 640, 400);
    else
        draw_boxes(vm, frame.data());
    std::vector<uint8_t> rgb = kit_frame_rgb(frame.data(), frame.size());
    const char *why = nullptr;
    if (kit_write_ppm(argv[4], rgb.data(), 640, 400, false, &why) != 0) {
        std::fprintf(stderr, "vexlan-shot: cannot write %s (%s)\n", argv[4], why);
        vm_destroy(vm);
        assets_free(&set);
        return 1;
    }
    std::printf("vexlan-shot: %s, %llu frames, %s\n", argv[2], (unsigned long long)frames,
                vm_screen_has_content(vm) ? "screen" : "debug boxes");
    vm_destroy(vm);
    assets_free(&set);
    return 0;
}

// Whatever the run printed must have reached standard output, or the run did not succeed.
int main(int argc, char **argv)
{
    return vexlan_finish_output(stdout, "vexlan-shot", run(argc, argv));
}
