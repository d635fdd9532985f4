// The kit's assembler on arbitrary source text: nothing may crash or read outside the text,
// and a source either assembles with no message or fails with at least one. Every '/' of the
// input becomes '_', so .include and .incbin name only files in a private folder this target
// fills at start with the demo's shared sources and routines (and a source that includes
// itself); nothing outside that folder is ever opened.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "kit/asm.h"

namespace {

constexpr const char *kFolderFiles[] = {"defs.vxs",  "stage.vxs",   "mover.bin",
                                        "burst.bin", "palette.bin", "self.vxs"};

struct AsmFolder {
    char path[64];
};

void copy_in(const AsmFolder &folder, const std::string &from, const char *name)
{
    uint8_t *data = nullptr;
    size_t size = 0;
    if (read_whole_file(from.c_str(), kKitSourceFileLimit, &data, &size) != 0) return;  // no seed then
    assets_write_file_atomic((std::string(folder.path) + "/" + name).c_str(), data, size);
    free(data);
}

void put_text(const AsmFolder &folder, const char *name, const std::string &text)
{
    assets_write_file_atomic((std::string(folder.path) + "/" + name).c_str(),
                             reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

const AsmFolder *asm_folder()
{
    static AsmFolder folder = [] {
        AsmFolder f{"/tmp/vexlan-fuzz-asm-XXXXXX"};
        if (!mkdtemp(f.path)) abort();
        const std::string src = std::string(VEXLAN_SOURCE_DIR) + "/demo/";
        const std::string work = std::string(VEXLAN_DEMO_DIR) + "/work/";
        for (const char *name : kFolderFiles)
            copy_in(f, (std::string(name).ends_with(".bin") ? work : src) + name, name);
        put_text(f, "self.vxs", "db 1\n.include \"self.vxs\"\n");
        return f;
    }();
    static const int removed_at_exit = atexit([] {
        for (const char *name : kFolderFiles) unlink((std::string(asm_folder()->path) + "/" + name).c_str());
        rmdir(asm_folder()->path);
    });
    (void)removed_at_exit;
    return &folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const AsmFolder *folder = asm_folder();
    std::string text(reinterpret_cast<const char *>(data), size);
    for (char &c : text)
        if (c == '/') c = '_';
    std::vector<uint8_t> out;
    std::string errors;
    int rc = kit_assemble_text("fuzz.vxs", text, folder->path, &out, &errors);
    if ((rc == 0) != errors.empty()) abort();
    return 0;
}
