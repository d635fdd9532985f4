// sgm1pack: packs raw chunk files into an SGM1.DAT container, or packs one file alone.
//
//   sgm1pack OUT.DAT CHUNK0 [CHUNK1 ...]   build a container, chunk k from the k-th file
//   sgm1pack --chunk IN OUT                pack one file into a single packed stream
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "common/version.h"

static const char kUsage[] = "usage: sgm1pack OUT.DAT CHUNK0 [CHUNK1 ...]\n"
                             "       sgm1pack --chunk IN OUT\n";

static int usage()
{
    fputs(kUsage, stderr);
    return 2;
}

static int read_file(const char *path, std::vector<uint8_t> *out)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    FileRefusal why = kFileAccepted;
    if (read_whole_file(path, kAssetsChunkLimit, &data, &size, &why) != 0) {
        if (why == kFileTooLarge)
            fprintf(stderr, "sgm1pack: %s is larger than a chunk (%zu bytes)\n", path, kAssetsChunkLimit);
        else
            fprintf(stderr, "sgm1pack: cannot read %s (%s)\n", path, file_refusal_text(why));
        return -1;
    }
    out->assign(data, data + size);
    free(data);
    return 0;
}

static int write_file(const char *path, const std::vector<uint8_t> &data)
{
    const char *why = nullptr;
    if (assets_write_file_atomic(path, data.data(), data.size(), &why) != 0) {
        fprintf(stderr, "sgm1pack: cannot write %s (%s)\n", path, why);
        return -1;
    }
    return 0;
}

// Refuses an output that is one of the inputs, before anything is read or written.
static bool refuse_input(const char *out, const char *const *inputs, int count)
{
    const char *input = assets_output_is_input(out, inputs, count);
    if (input) fprintf(stderr, "sgm1pack: %s is the input %s; choose another output\n", out, input);
    return input != nullptr;
}

static int run(int argc, char **argv)
{
    if (vexlan_tool_info(argc, argv, "sgm1pack", kUsage)) return 0;
    if (argc == 4 && strcmp(argv[1], "--chunk") == 0) {
        const char *inputs[1] = {argv[2]};
        if (refuse_input(argv[3], inputs, 1)) return 1;
        std::vector<uint8_t> raw;
        if (read_file(argv[2], &raw) != 0) return 1;
        return write_file(argv[3], assets_pack_chunk(raw.data(), raw.size())) == 0 ? 0 : 1;
    }
    if (argc < 3 || argc - 2 > ASSETS_MAX_CHUNKS) return usage();
    if (refuse_input(argv[1], argv + 2, argc - 2)) return 1;
    std::vector<std::vector<uint8_t>> packed;
    for (int i = 2; i < argc; i++) {
        std::vector<uint8_t> raw;
        if (read_file(argv[i], &raw) != 0) return 1;
        packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
    }
    return write_file(argv[1], assets_build_container(packed)) == 0 ? 0 : 1;
}

// Whatever the run printed must have reached standard output, or the run did not succeed.
int main(int argc, char **argv)
{
    return vexlan_finish_output(stdout, "sgm1pack", run(argc, argv));
}
