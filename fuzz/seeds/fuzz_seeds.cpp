// fuzz_seeds: writes a fuzz target's seed inputs, laid out as that target decodes them, from
// files the build made itself (the demo's SGM1.DAT, the test driver, the 8086 test programs).
//
//   fuzz_seeds LAYOUT OUTDIR FILE...
//
// Layouts: raw (each file as it is), vm_run (stage and frame bytes, then SGM1.DAT), chunks_dis,
// chunks_unpack, chunks_gfx (one seed per chunk of an SGM1.DAT, with the target's header),
// native (8086 code as a script chunk), recording (the file's bytes as the keys of a
// recording) and fplay (8086 code as the FM driver, entered at each
// of its three routines). Seeds are named seed-FILE[-N]; a run of the build rewrites them.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/recording.h"
#include "assets/assets.h"
#include "assets/packing.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct SeedWriter {
    std::string dir;
    int written;
    int failed;
};

std::string base_name(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void seeds_put(SeedWriter *w, const std::string &name, const Bytes &bytes)
{
    std::string path = w->dir + "/seed-" + name;
    const char *why = nullptr;
    if (assets_write_file_atomic(path.c_str(), bytes.data(), bytes.size(), &why) != 0) {
        fprintf(stderr, "fuzz_seeds: cannot write %s (%s)\n", path.c_str(), why ? why : "?");
        w->failed++;
        return;
    }
    w->written++;
}

int read_file(const char *path, Bytes *out)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    FileRefusal why = kFileAccepted;
    if (read_whole_file(path, kDiskFileLimit, &data, &size, &why) != 0) {
        fprintf(stderr, "fuzz_seeds: cannot read %s (%s)\n", path, file_refusal_text(why));
        return -1;
    }
    out->assign(data, data + size);
    free(data);
    return 0;
}

Bytes join(const Bytes &head, const uint8_t *tail, size_t tail_size)
{
    Bytes out = head;
    out.insert(out.end(), tail, tail + tail_size);
    return out;
}

// The chunks of an SGM1.DAT image, packed as stored and unpacked as the VM sees them.
void seeds_chunks(SeedWriter *w, const std::string &layout, const std::string &name, const Bytes &file)
{
    AssetSet set{};
    set.sgm1 = static_cast<uint8_t *>(malloc(file.size() ? file.size() : 1));
    if (!set.sgm1) return;
    if (!file.empty()) memcpy(set.sgm1, file.data(), file.size());
    set.sgm1_size = file.size();
    set.loaded = 1;
    assets_parse_directory(&set);
    Bytes raw(kAssetsChunkLimit);
    for (int k = 0; k < set.chunk_count; k++) {
        uint32_t len = 0;
        const uint8_t *packed = assets_chunk(&set, static_cast<uint16_t>(k), &len);
        if (!packed || len == 0) continue;
        size_t n = unpack_chunk(packed, len, raw.data(), raw.size(), nullptr);
        std::string seed = name + "-" + std::to_string(k);
        if (layout == "chunks_unpack") {
            // byte 0: the output's size in 4-byte steps, enough for the whole chunk if it fits
            size_t steps = (n + 3) / 4;
            seeds_put(w, seed, join({static_cast<uint8_t>(steps < 255 ? steps : 255)}, packed, len));
        } else if (layout == "chunks_dis") {
            // no extra entry, entry table read: the chunk as the kit would disassemble it, its
            // first 512 bytes only (the entry table and the code it starts with). The longest
            // seed sets how long the run's inputs grow, and every input is disassembled and
            // assembled back: 1 KiB seeds ran 460 inputs a second, 512-byte ones 1,300, with
            // the same coverage after 30 s.
            seeds_put(w, seed, join({0, 0, 0}, raw.data(), n < 512 ? n : 512));
        } else if (layout == "chunks_gfx") {
            // 64 argument bytes, then the chunk as image data, at most a text screen's 16 KiB:
            // once plain, once with arguments that put the drawing on screen at an odd shift
            size_t take = n < 16384 ? n : 16384;
            Bytes args(64, 0);
            seeds_put(w, seed, join(args, raw.data(), take));
            for (size_t i = 0; i < args.size(); i++) args[i] = static_cast<uint8_t>(i * 37 + 5);
            seeds_put(w, seed + "b", join(args, raw.data(), take));
        }
    }
    assets_free(&set);
}

void seeds_file(SeedWriter *w, const std::string &layout, const std::string &name, const Bytes &file)
{
    if (layout == "raw") {
        seeds_put(w, name, file);
    } else if (layout == "vm_run") {
        // byte 0: stage, byte 1: frames (8 of the 16 the target allows); every stage of the
        // image once. Seeds of 8 frames ran 1,500-1,600 inputs a second against 1,070-1,170
        // for 16, and reached more coverage in 60 s (3,376-3,467 against 2,494-2,893).
        for (uint8_t stage = 0; stage < 6; stage++)
            seeds_put(w, name + "-" + std::to_string(stage), join({stage, 0x07}, file.data(), file.size()));
    } else if (layout.rfind("chunks_", 0) == 0) {
        seeds_chunks(w, layout, name, file);
    } else if (layout == "native") {
        // entry 0, slot 0, half of the rest is code; the other half (zeros) fills the actors,
        // vars and native work area
        Bytes seed = join({0, 0, 0, 127}, file.data(), file.size());
        seed.resize(4 + 2 * file.size(), 0);
        seeds_put(w, name, seed);
    } else if (layout == "recording") {
        // a recording whose frames' keys are the file's first bytes, two to a frame, so the
        // seeds carry key patterns of every kind, each with the file's checksum
        Recording r{};
        r.data_checksum = static_cast<uint32_t>(crc32(0, file.data(), static_cast<uInt>(file.size())));
        for (size_t i = 0; i + 1 < file.size() && i < 4096; i += 2)
            recording_append(&r, static_cast<KeyBits>(file[i] | file[i + 1] << 8));
        uint8_t *bytes = nullptr;
        size_t size = 0;
        if (recording_encode(&r, &bytes, &size) == 0) {
            seeds_put(w, name + ".vxr", Bytes(bytes, bytes + size));
            free(bytes);
        } else {
            w->failed++;
        }
        recording_free(&r);
    } else if (layout == "fplay") {
        // registers AX..DI with SP at the top of memory, segments 0, flags with IF, then IP
        // less 0x0100 at each of the driver's routines; the code follows
        const uint16_t entries[] = {0x0BD0, 0x0801, 0x1000};
        for (uint16_t entry : entries) {
            Bytes head(28, 0);
            head[8] = 0xFE;  // SP = 0xFFFE
            head[9] = 0xFF;
            head[24] = 0x02;  // FLAGS = 0x0202
            head[25] = 0x02;
            head[26] = static_cast<uint8_t>(entry - 0x0100);
            head[27] = static_cast<uint8_t>((entry - 0x0100) >> 8);
            char tag[8];
            snprintf(tag, sizeof tag, "%04X", entry);
            seeds_put(w, name + "-" + tag, join(head, file.data(), file.size()));
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    const char *layouts[] = {"raw",        "vm_run", "chunks_dis", "chunks_unpack",
                             "chunks_gfx", "native", "fplay",      "recording"};
    bool known = false;
    for (const char *l : layouts) known = known || (argc > 1 && strcmp(argv[1], l) == 0);
    if (argc < 3 || !known) {
        fprintf(stderr, "usage: fuzz_seeds raw|vm_run|chunks_dis|chunks_unpack|chunks_gfx|native|fplay|"
                        "recording "
                        "OUTDIR FILE...\n");
        return 2;
    }
    SeedWriter w{argv[2], 0, 0};
    for (int i = 3; i < argc; i++) {
        Bytes file;
        if (read_file(argv[i], &file) != 0) {
            w.failed++;
            continue;
        }
        seeds_file(&w, argv[1], base_name(argv[i]), file);
    }
    if (w.failed) return 1;
    if (w.written == 0) {
        fprintf(stderr, "fuzz_seeds: no seed came out of the %d files given\n", argc - 3);
        return 1;
    }
    return 0;
}
