// vexkit: the game-data kit. Assembles script chunks, converts images, builds SGM1.DAT.
//
//   vexkit asm [-IDIR ...] IN.vxs OUT.bin   (-I: more folders for .include and .incbin)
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
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "kit/asm.h"
#include "kit/image.h"

namespace {

int usage() {
  fprintf(stderr,
          "usage: vexkit asm [-IDIR ...] IN.vxs OUT.bin\n"
          "       vexkit image FORMAT IN OUT.bin [PALETTE]\n"
          "              FORMAT: tiles sprites mono glyphs planar planar-masked picture\n"
          "       vexkit palette IN OUT.bin\n"
          "       vexkit sgm1 OUT.DAT CHUNK0 [CHUNK1 ...]   (a chunk: FILE, - or stored:FILE)\n");
  return 2;
}

int write_file(const char *path, const std::vector<uint8_t> &data) {
  FILE *f = fopen(path, "wb");
  if (!f || fwrite(data.data(), 1, data.size(), f) != data.size()) {
    fprintf(stderr, "vexkit: cannot write %s\n", path);
    if (f) fclose(f);
    return 1;
  }
  return fclose(f) == 0 ? 0 : 1;
}

int read_file(const char *path, std::vector<uint8_t> *out) {
  uint8_t *data = nullptr;
  size_t size = 0;
  FileRefusal why = kFileAccepted;
  if (read_whole_file(path, kDiskFileLimit, &data, &size, &why) != 0) {
    fprintf(stderr, "vexkit: cannot read %s (%s)\n", path, file_refusal_text(why));
    return -1;
  }
  out->assign(data, data + size);
  free(data);
  return 0;
}

int run_image(const char *format_name, const char *in, const char *out, const char *palette) {
  struct Name {
    const char *name;
    KitFormat format;
  };
  const Name names[] = {{"tiles", KIT_TILES},   {"sprites", KIT_SPRITES}, {"mono", KIT_MONO},
                        {"glyphs", KIT_GLYPHS}, {"planar", KIT_PLANAR},   {"planar-masked", KIT_PLANAR_MASKED},
                        {"picture", KIT_PICTURE}};
  const Name *chosen = nullptr;
  for (const Name &n : names)
    if (strcmp(n.name, format_name) == 0) chosen = &n;
  if (!chosen) return usage();
  std::string error;
  KitImage img;
  KitPalette pal;
  if (palette) {
    KitImage pimg;
    if (kit_read_image(palette, &pimg, &error) != 0 || kit_palette_from_image(pimg, &pal, &error) != 0) {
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

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) return usage();
  std::string cmd = argv[1];
  if (cmd == "asm" && argc >= 4) {
    std::vector<std::string> dirs;
    int i = 2;
    while (i + 2 < argc && strncmp(argv[i], "-I", 2) == 0) dirs.push_back(argv[i++] + 2);
    if (i + 2 != argc) return usage();
    std::vector<uint8_t> bytes;
    std::string errors;
    if (kit_assemble_file(argv[i], &bytes, &errors, dirs) != 0) {
      fputs(errors.c_str(), stderr);
      return 1;
    }
    return write_file(argv[i + 1], bytes);
  }
  if (cmd == "image" && (argc == 5 || argc == 6)) return run_image(argv[2], argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
  if (cmd == "palette" && argc == 4) {
    KitImage img;
    KitPalette pal;
    std::string error;
    if (kit_read_image(argv[2], &img, &error) != 0 || kit_palette_from_image(img, &pal, &error) != 0) {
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
    std::vector<std::vector<uint8_t>> packed;
    for (int i = 3; i < argc; i++) {
      std::vector<uint8_t> raw;
      if (strcmp(argv[i], "-") == 0) {
        packed.push_back(assets_pack_chunk(nullptr, 0));
      } else if (strncmp(argv[i], "stored:", 7) == 0) {
        if (read_file(argv[i] + 7, &raw) != 0) return 1;
        packed.push_back(raw);
      } else {
        if (read_file(argv[i], &raw) != 0) return 1;
        if (raw.size() > 262144) {
          fprintf(stderr, "vexkit: %s is larger than a chunk slot (262144 bytes)\n", argv[i]);
          return 1;
        }
        packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
      }
    }
    return write_file(argv[2], assets_build_container(packed));
  }
  return usage();
}
