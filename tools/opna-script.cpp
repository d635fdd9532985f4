// opna-script SCRIPT OUT.wav [--rom FILE]
// opna-script --write-demo SCRIPT
// Plays a YM2608 register script (at most an hour of samples) through the chip at 332,800 samples/s and writes the host's
// 44,100 Hz stereo decimation of it as a WAV file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "common/version.h"
#include "sound/opna_bridge.h"
#include "sound/wav.h"
#include "sound/ym2608/script.h"
#include "sound/ym2608/ym2608.h"

namespace {

const char kUsage[] = "usage: opna-script SCRIPT OUT.wav [--rom FILE]\n"
                      "       opna-script --write-demo SCRIPT\n";

struct RomFile : opna::ChipInterface {
    std::vector<uint8_t> rom;
    uint8_t external_read(opna::Access access, uint32_t address) override
    {
        return access == opna::Access::AdpcmA && address < rom.size() ? rom[address] : 0;
    }
};

// The ROM image is the file's first 8192 bytes; a dump with something after the image is
// taken too, up to a limit far above any such dump.
constexpr size_t kRomDumpFileLimit = 1 << 20;

int load_rom(const char *path, std::vector<uint8_t> *rom, FileRefusal *why)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    if (read_whole_file(path, kRomDumpFileLimit, &data, &size, why) != 0) return -1;
    int ok = size >= kOpnaRomSize;
    if (ok)
        rom->assign(data, data + kOpnaRomSize);
    else if (why)
        *why = kFileShortRead;
    std::free(data);
    return ok ? 0 : -1;
}

// A few bars for when no script is at hand: an FM bell arpeggio over an SSG bass.
int write_demo(const char *path, const char **why)
{
    std::string text;
    auto reg = [&](int bank, int r, int d) {
        char line[32];
        std::snprintf(line, sizeof line, "w %d %02X\nw %d %02X\n", 2 * bank, r, 2 * bank + 1, d);
        text += line;
    };
    text += "# demo: FM bell arpeggio over an SSG bass\n";
    reg(0, 0x29, 0x80);
    for (int ch = 0; ch < 3; ch++) {
        reg(0, 0xb0 + ch, 0x3c);  // algorithm 4, feedback 7
        reg(0, 0xb4 + ch, ch == 0 ? 0x80 : (ch == 1 ? 0x40 : 0xc0));
        static const int tl[4] = {0x22, 0x00, 0x28, 0x00};
        static const int mul[4] = {0x07, 0x01, 0x03, 0x01};
        for (int s = 0; s < 4; s++) {
            int o = ch + s * 4;
            reg(0, 0x30 + o, mul[s]);
            reg(0, 0x40 + o, tl[s]);
            reg(0, 0x50 + o, 0x1f);
            reg(0, 0x60 + o, 0x0a);
            reg(0, 0x70 + o, 0x04);
            reg(0, 0x80 + o, 0x36);
        }
    }
    reg(0, 0x07, 0x3e);
    reg(0, 0x08, 0x0c);
    static const int notes[8] = {0x269, 0x2dc, 0x337, 0x3d1, 0x337, 0x2dc, 0x269, 0x206};
    for (int bar = 0; bar < 4; bar++) {
        int bass = bar % 2 ? 568 : 758;  // SSG periods
        reg(0, 0x00, bass & 0xff);
        reg(0, 0x01, bass >> 8);
        for (int i = 0; i < 8; i++) {
            int ch = i % 3;
            reg(0, 0x28, ch);
            reg(0, 0xa4 + ch, (4 << 3) | (notes[i] >> 8));
            reg(0, 0xa0 + ch, notes[i] & 0xff);
            reg(0, 0x28, 0xf0 | ch);
            text += "g 41600\n";
        }
    }
    reg(0, 0x28, 0x00);
    reg(0, 0x28, 0x01);
    reg(0, 0x28, 0x02);
    reg(0, 0x08, 0x00);
    text += "g 166400\n";
    return assets_write_file_atomic(path, reinterpret_cast<const uint8_t *>(text.data()), text.size(), why);
}

}  // namespace

static int run(int argc, char **argv)
{
    if (vexlan_tool_info(argc, argv, "opna-script", kUsage)) return 0;
    if (argc == 3 && std::strcmp(argv[1], "--write-demo") == 0) {
        const char *why = nullptr;
        if (write_demo(argv[2], &why) != 0) {
            std::fprintf(stderr, "opna-script: cannot write %s (%s)\n", argv[2], why);
            return 1;
        }
        return 0;
    }
    const char *script_path = nullptr, *wav_path = nullptr, *rom_path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--rom") == 0 && i + 1 < argc)
            rom_path = argv[++i];
        else if (!script_path)
            script_path = argv[i];
        else if (!wav_path)
            wav_path = argv[i];
        else
            script_path = nullptr, i = argc;
    }
    if (!script_path || !wav_path) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    const char *inputs[2] = {script_path, rom_path};
    if (const char *input = assets_output_is_input(wav_path, inputs, 2)) {
        std::fprintf(stderr, "opna-script: %s is the input %s; choose another output\n", wav_path, input);
        return 1;
    }
    RomFile memory;
    FileRefusal why = kFileAccepted;
    if (rom_path && load_rom(rom_path, &memory.rom, &why) != 0) {
        std::fprintf(stderr, "opna-script: cannot read an 8192-byte ROM from %s (%s)\n", rom_path,
                     file_refusal_text(why));
        return 1;
    }
    opna::Script script;
    int bad_line = 0;
    if (opna::script_load(script_path, &script, &bad_line) != 0) {
        if (bad_line > 0)
            std::fprintf(stderr,
                         "opna-script: %s:%d: not 'w O DD' (hex) or 'g N' (decimal), or more than an "
                         "hour of samples\n",
                         script_path, bad_line);
        else
            std::fprintf(stderr, "opna-script: cannot read the script %s\n", script_path);
        return 1;
    }
    opna::Ym2608 chip(memory);
    chip.set_fidelity(opna::Fidelity::Med);
    chip.reset();
    // The frames of an hour (the script's limit) take about 635 MB; a machine without that
    // much gets a message, not an abort.
    std::vector<int16_t> frames;
    try {
        frames.reserve(size_t(script.samples / 7 + 2) * 2);
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "opna-script: not enough memory for %llu samples\n",
                     (unsigned long long)script.samples);
        return 1;
    }
    opna::Decimator decimator;
    int peak = 0;
    opna::script_run(script, chip, [&](const int32_t out[3]) {
        int16_t lr[2];
        if (decimator.push(out, lr) && frames.size() + 2 <= frames.capacity()) {
            frames.push_back(lr[0]);
            frames.push_back(lr[1]);
            peak = std::max({peak, std::abs(int(lr[0])), std::abs(int(lr[1]))});
        }
    });
    const char *write_why = nullptr;
    if (wav_write(wav_path, frames.data(), frames.size() / 2, 44100, &write_why) != 0) {
        std::fprintf(stderr, "opna-script: cannot write %s (%s)\n", wav_path, write_why);
        return 1;
    }
    std::printf("opna-script: %llu chip samples, %zu frames (%.2f s), peak %d -> %s\n",
                (unsigned long long)script.samples, frames.size() / 2, double(frames.size() / 2) / 44100.0,
                peak, wav_path);
    return 0;
}

// Whatever the run printed must have reached standard output, or the run did not succeed.
int main(int argc, char **argv)
{
    return vexlan_finish_output(stdout, "opna-script", run(argc, argv));
}
