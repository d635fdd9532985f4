// Snapshots from anywhere: each input becomes a snapshot, which is refused or restored and then
// played for 8 frames with its sound; no crash, no sanitizer report, no hang. Most inputs are
// edits of a real snapshot taken mid-play of the demo (with its size, CRC and data checksum
// made right again, or the edits would only ever test the CRC); the rest are taken as they
// are. After each input the engine goes back to the real snapshot, so every input starts
// from the same moment.
//
// Byte 0, bit 0 clear: the rest is a list of edits, each 4 bytes: a 24-bit offset into the
// snapshot (modulo its size) and the byte to put there; bit 1 set also cuts the snapshot at the
// last edit's offset. Bit 0 set: the rest is the snapshot itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <zlib.h>

#include "app/director.h"
#include "app/snapshot.h"
#include "sound/sound_path.h"
#include "vm/vm.h"

namespace {

constexpr int kFrames = 8;
// A short buffer a frame: the driver's ticks and the chip's every unit still run from the
// loaded state (a whole frame's 788 would spend most of an input in the chip, which
// fuzz_chip_state covers on its own).
constexpr int kAudioPerFrame = 96;
// Short frames, as fuzz_vm_run's: a runaway frame costs little more than a quick one.
constexpr int64_t kFrameWork = 6000;
constexpr uint32_t kDriverCallLimit = 20000;

struct Harness {
    Director d;
    std::vector<uint8_t> base;  // the real snapshot every input starts from and edits
};

Harness *harness()
{
    static Harness *h = [] {
        auto *n = new Harness{};
        std::FILE *saved = stderr;  // the start-up lines
        stderr = std::fopen("/dev/null", "w");
        director_init(&n->d, nullptr, nullptr, VEXLAN_DEMO_DIR);
        if (!n->d.vm || !n->d.sound) abort();
        n->d.vm->frame_work_limit = kFrameWork;
        n->d.sound->machine.call_limit = kDriverCallLimit;
        // into the game: start, then some play with fire held
        for (int i = 0; i < 120; i++) {
            n->d.input.keys = i == 1 ? kKeyStart : (i % 3 ? kKeyFire | kKeyLeft : 0);
            director_update(&n->d);
        }
        std::fclose(stderr);
        stderr = saved;
        StateOut out{};
        if (snapshot_save(&n->d, &out) != 0) abort();
        n->base.assign(out.data, out.data + out.size);
        state_out_free(&out);
        return n;
    }();
    return h;
}

void put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The size, data checksum and CRC as a real snapshot has them, so that edits reach the sections.
void make_consistent(std::vector<uint8_t> &b, uint32_t checksum)
{
    if (b.size() < kSnapshotHeaderSize + 4) return;
    put32(b, 12, uint32_t(b.size()));
    put32(b, 16, checksum);
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, b.data(), uInt(b.size() - 4));
    put32(b, b.size() - 4, uint32_t(crc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    Harness *h = harness();
    Director *d = &h->d;
    std::vector<uint8_t> bytes;
    if (data[0] & 1) {
        bytes.assign(data + 1, data + size);
    } else {
        bytes = h->base;
        size_t last = bytes.size();
        for (size_t i = 1; i + 4 <= size; i += 4) {
            last = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % bytes.size();
            bytes[last] = data[i + 3];
        }
        if ((data[0] & 2) && last < bytes.size()) bytes.resize(last);
        make_consistent(bytes, d->data_checksum);
    }

    std::FILE *saved = stderr;  // the engine's own lines about what it meets
    stderr = std::fopen("/dev/null", "w");
    if (snapshot_load(d, bytes.data(), bytes.size(), nullptr) == 0) {
        int16_t audio[2 * kAudioPerFrame];
        for (int i = 0; i < kFrames; i++) {
            d->input.keys = KeyBits(i & 1 ? kKeyFire : kKeyRight);
            director_update(d);
            if (i == kFrames - 1) director_render(d);  // the picture from the loaded state, once
            fplay_render(d->sound, audio, kAudioPerFrame);
        }
        if (snapshot_load(d, h->base.data(), h->base.size(), nullptr) != 0) abort();
    }
    std::fclose(stderr);
    stderr = saved;
    return 0;
}
