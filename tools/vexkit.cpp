// vexkit: the game-data kit. Assembles script chunks, converts images, builds SGM1.DAT.
//
//   vexkit asm [-IDIR ...] IN.vxs OUT.bin   (-I: more folders for .include and .incbin)
//   vexkit dis FILE|SGM1.DAT [--chunk N] [--entry E ...] [--no-table]
//          a chunk as assembler source on standard output
//   vexkit isa [--update README.md]      the instruction-set reference (Markdown)
//   vexkit image FORMAT IN OUT.bin [PALETTE]
//          FORMAT: tiles sprites mono glyphs planar planar-masked picture
//   vexkit palette IN OUT.bin
//   vexkit sgm1 OUT.DAT CHUNK0 [CHUNK1 ...]
//          a chunk is a raw file (packed here), "-" (an empty chunk) or stored:FILE
//          (already packed, such as a picture, stored as given)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "common/number.h"
#include "common/version.h"
#include "kit/asm.h"
#include "kit/dis.h"
#include "kit/image.h"

namespace {

// Each subcommand follows one path: check the arguments, load the input files fully into memory,
// hand the bytes to a kit or assets function, then write the result to a file or standard output.
// No state outlives a subcommand; buffers and error strings are locals passed down by pointer. The
// helpers return exit statuses that run passes on unchanged: 0 for success, 1 for a failed
// operation and 2 for a command line that does not fit. Where an output path is given beside
// separate inputs, it is compared with them before any of them is read.
const char kUsage[] = "usage: vexkit asm [-IDIR ...] IN.vxs OUT.bin\n"
                      "       vexkit dis FILE|SGM1.DAT [--chunk N] [--entry E ...] [--no-table]\n"
                      "       vexkit isa [--update README.md]\n"
                      "       vexkit image FORMAT IN OUT.bin [PALETTE]\n"
                      "              FORMAT: tiles sprites mono glyphs planar planar-masked picture\n"
                      "       vexkit palette IN OUT.bin\n"
                      "       vexkit sgm1 OUT.DAT CHUNK0 [CHUNK1 ...]   (a chunk: FILE, - or stored:FILE)\n";

// Returns 2 so that callers can write "return usage();" and give a bad command line a status
// distinct from the 1 of a failed operation.
int usage()
{
    fputs(kUsage, stderr);
    return 2;
}

// Unlike read_file, failure gives 1 rather than -1, because callers return this value directly as
// the exit status. The message is already printed by then.
int write_file(const char *path, const std::vector<uint8_t> &data)
{
    const char *why = nullptr;
    if (assets_write_file_atomic(path, data.data(), data.size(), &why) != 0) {
        fprintf(stderr, "vexkit: cannot write %s (%s)\n", path, why);
        return 1;
    }
    return 0;
}

// Refuses an output that is one of the inputs, before anything is read or written.
bool refuse_input(const char *out, const char *const *inputs, int count)
{
    const char *input = assets_output_is_input(out, inputs, count);
    if (input) fprintf(stderr, "vexkit: %s is the input %s; choose another output\n", out, input);
    return input != nullptr;
}

// Returns 0, or -1 after printing the reason; callers turn that into exit status 1. On failure
// *out keeps its old contents. The default limit suits whole disk files; chunk inputs pass
// kAssetsChunkLimit instead.
int read_file(const char *path, std::vector<uint8_t> *out, size_t limit = kDiskFileLimit)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    FileRefusal why = kFileAccepted;
    if (read_whole_file(path, limit, &data, &size, &why) != 0) {
        // The limit doubles as the sign that a chunk was being read, so only then does the message
        // speak of a chunk; a file over another limit gets the general refusal text.
        if (why == kFileTooLarge && limit == kAssetsChunkLimit)
            fprintf(stderr, "vexkit: %s is larger than a chunk (%zu bytes)\n", path, kAssetsChunkLimit);
        else
            fprintf(stderr, "vexkit: cannot read %s (%s)\n", path, file_refusal_text(why));
        return -1;
    }
    // The loader's buffer is copied into the vector and then released with free, so the caller
    // owns only the vector.
    out->assign(data, data + size);
    free(data);
    return 0;
}

int run_image(const char *format_name, const char *in, const char *out, const char *palette)
{
    // palette is null when the optional argument was left out, so the second entry may be null
    // while the count stays 2.
    const char *inputs[2] = {in, palette};
    if (refuse_input(out, inputs, 2)) return 1;
    struct Name {
        const char *name;
        KitFormat format;
    };
    const Name names[] = {{"tiles", KIT_TILES},    {"sprites", KIT_SPRITES},
                          {"mono", KIT_MONO},      {"glyphs", KIT_GLYPHS},
                          {"planar", KIT_PLANAR},  {"planar-masked", KIT_PLANAR_MASKED},
                          {"picture", KIT_PICTURE}};
    const Name *chosen = nullptr;
    for (const Name &n : names)
        if (strcmp(n.name, format_name) == 0) chosen = &n;
    // An unknown format name counts as a bad command line, status 2, and is caught before either
    // image is opened.
    if (!chosen) return usage();
    std::string error;
    KitImage img;
    KitPalette pal;
    // The palette is itself read from an image, and before the main one, so a bad palette stops
    // the run first. Without it the converter receives a null palette pointer instead of the
    // unfilled pal.
    if (palette) {
        KitImage pimg;
        if (kit_read_image(palette, &pimg, &error) != 0) {
            fprintf(stderr, "vexkit: %s\n", error.c_str());
            return 1;
        }
        if (kit_palette_from_image(pimg, &pal, &error) != 0) {
            fprintf(stderr, "vexkit: %s: %s\n", palette, error.c_str());
            return 1;
        }
    }
    if (kit_read_image(in, &img, &error) != 0) {
        fprintf(stderr, "vexkit: %s\n", error.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (kit_convert_image(img, palette ? &pal : nullptr, chosen->format, &bytes, &error) != 0) {
        fprintf(stderr, "vexkit: %s: %s\n", in, error.c_str());
        return 1;
    }
    return write_file(out, bytes);
}

int run_dis(int argc, char **argv)
{
    const char *path = nullptr;
    // -1 means that no chunk was chosen; parsed values cannot be negative, so chunk 0 stays a real
    // choice.
    long chunk = -1;
    KitDisOptions options;
    for (int i = 2; i < argc; i++) {
        uint64_t v = 0;
        // The number is parsed inside the condition, so a missing or malformed one makes the
        // branch fail. "--chunk abc" then matches no later branch, since it starts with a dash,
        // and ends in usage. The extra i++ steps over the number just used.
        if (strcmp(argv[i], "--chunk") == 0 && i + 1 < argc &&
            number_parse_decimal(argv[i + 1], 255, &v) == 0) {
            chunk = long(v);
            i++;
        } else if (strcmp(argv[i], "--entry") == 0 && i + 1 < argc &&
                   number_parse_hex_or_decimal(argv[i + 1], 0xFFFF, &v) == 0) {
            options.entries.push_back(static_cast<uint16_t>(v));
            i++;
        } else if (strcmp(argv[i], "--no-table") == 0) {
            // A second path also falls through to usage, because path is already set.
            options.entry_table = false;
        } else if (argv[i][0] != '-' && !path) {
            path = argv[i];
        } else {
            return usage();
        }
    }
    if (!path) return usage();
    std::vector<uint8_t> file, bytes;
    if (read_file(path, &file) != 0) return 1;
    // base points into path, past the last slash, so "data/SGM1.DAT" gives "SGM1.DAT" both for the
    // comparison and for the title.
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    // Ignoring case lets "sgm1.dat" be recognised too. Only the name is tested, so a container
    // under another name is disassembled as one plain chunk unless --chunk is given.
    if (chunk < 0 && strcasecmp(base, "SGM1.DAT") == 0) {
        fprintf(stderr, "vexkit: %s holds several chunks; choose one with --chunk N\n", path);
        return 1;
    }
    if (chunk >= 0) {
        int count = 0;
        // count is filled for the message, so a chunk number out of range can be answered with how
        // many there are.
        if (kit_sgm1_chunk(file.data(), file.size(), static_cast<int>(chunk), &bytes, &count) != 0) {
            fprintf(stderr, "vexkit: %s has no chunk %ld (it has %d)\n", path, chunk, count);
            return 1;
        }
        options.title = std::string("chunk ") + std::to_string(chunk) + " of " + base + ", " +
                        std::to_string(bytes.size()) + " bytes";
    } else {
        bytes = file;
        options.title = std::string(base) + ", " + std::to_string(bytes.size()) + " bytes";
    }
    std::string text;
    if (kit_disassemble(bytes.data(), bytes.size(), options, &text) != 0) {
        fprintf(stderr, "vexkit: %s: %zu bytes are more than the assembler takes (65536)\n", path,
                bytes.size());
        return 1;
    }
    fputs(text.c_str(), stdout);
    return 0;
}

int run_isa(int argc, char **argv)
{
    if (argc == 2) {
        fputs(kit_isa_markdown().c_str(), stdout);
        return 0;
    }
    // Here the same file is deliberately input and output, so refuse_input is not used; the text
    // is held in memory and updated before write_file replaces it.
    if (argc != 4 || strcmp(argv[2], "--update") != 0) return usage();
    std::vector<uint8_t> file;
    if (read_file(argv[3], &file) != 0) return 1;
    std::string text(file.begin(), file.end()), updated;
    if (kit_isa_update(text, &updated) != 0) {
        fprintf(stderr, "vexkit: %s has no section marked for the instruction set\n", argv[3]);
        return 1;
    }
    return write_file(argv[3], std::vector<uint8_t>(updated.begin(), updated.end()));
}

}  // namespace

static int run(int argc, char **argv)
{
    if (vexlan_tool_info(argc, argv, "vexkit", kUsage)) return 0;
    if (argc < 2) return usage();
    std::string cmd = argv[1];
    if (cmd == "asm" && argc >= 4) {
        std::vector<std::string> dirs;
        // The last two arguments are kept back for IN and OUT. With "asm -Iinc a.vxs a.bin", argc
        // is 5: i goes from 2 to 3, "inc" is stored, and i + 2 equals argc. With "-I inc", an
        // empty folder is stored, the loop stops at "inc", and the sum no longer matches, giving
        // usage.
        int i = 2;
        while (i + 2 < argc && strncmp(argv[i], "-I", 2) == 0) dirs.push_back(argv[i++] + 2);
        if (i + 2 != argc) return usage();
        if (refuse_input(argv[i + 1], argv + i, 1)) return 1;
        std::vector<uint8_t> bytes;
        std::string errors;
        if (kit_assemble_file(argv[i], &bytes, &errors, dirs) != 0) {
            fputs(errors.c_str(), stderr);
            return 1;
        }
        return write_file(argv[i + 1], bytes);
    }
    if (cmd == "dis") return run_dis(argc, argv);
    if (cmd == "isa") return run_isa(argc, argv);
    if (cmd == "image" && (argc == 5 || argc == 6))
        return run_image(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
    if (cmd == "palette" && argc == 4) {
        if (refuse_input(argv[3], argv + 2, 1)) return 1;
        KitImage img;
        KitPalette pal;
        std::string error;
        if (kit_read_image(argv[2], &img, &error) != 0) {
            fprintf(stderr, "vexkit: %s\n", error.c_str());
            return 1;
        }
        if (kit_palette_from_image(img, &pal, &error) != 0) {
            fprintf(stderr, "vexkit: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        return write_file(argv[3], kit_palette_records(pal));
    }
    if (cmd == "sgm1" && argc >= 4) {
        if (argc - 3 > ASSETS_MAX_CHUNKS) {
            fprintf(stderr, "vexkit: at most %d chunks\n", ASSETS_MAX_CHUNKS);
            return 1;
        }
        // The "stored:" prefix is dropped here so that the comparison with the output sees the
        // real path.
        std::vector<const char *> inputs;
        for (int i = 3; i < argc; i++)
            inputs.push_back(strncmp(argv[i], "stored:", 7) == 0 ? argv[i] + 7 : argv[i]);
        if (refuse_input(argv[2], inputs.data(), int(inputs.size()))) return 1;
        std::vector<std::vector<uint8_t>> packed;
        for (int i = 3; i < argc; i++) {
            std::vector<uint8_t> raw;
            if (strcmp(argv[i], "-") == 0) {
                // An empty chunk still takes its place, which keeps later numbers steady: "A - B"
                // puts A in chunk 0, nothing in chunk 1 and B in chunk 2.
                packed.push_back(assets_pack_chunk(nullptr, 0));
            } else if (strncmp(argv[i], "stored:", 7) == 0) {
                // The size limit applies here to the packed bytes, whereas for a raw file it
                // applies before packing.
                if (read_file(argv[i] + 7, &raw, kAssetsChunkLimit) != 0) return 1;
                packed.push_back(raw);
            } else {
                if (read_file(argv[i], &raw, kAssetsChunkLimit) != 0) return 1;
                packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
            }
        }
        // The container is built only once all inputs have been read, so a failed read leaves an
        // existing output untouched.
        return write_file(argv[2], assets_build_container(packed));
    }
    // Known commands with a wrong argument count end up here as well as unknown ones.
    return usage();
}

// Whatever the run printed must have reached standard output, or the run did not succeed.
int main(int argc, char **argv)
{
    return vexlan_finish_output(stdout, "vexkit", run(argc, argv));
}
