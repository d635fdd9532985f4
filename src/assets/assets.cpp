#include "assets/assets.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int read_whole_file(const char *path, uint8_t **data, size_t *size) {
  if (!path || !data || !size) return -1;
  FILE *f = fopen(path, "rb");
  if (!f) return -1;
  // A folder opens too, and glibc then reports its end at LONG_MAX: not a file to allocate for.
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || fseek(f, 0, SEEK_END) != 0) {
    fclose(f);
    return -1;
  }
  long end = ftell(f);
  if (end < 0 || fseek(f, 0, SEEK_SET) != 0) {
    fclose(f);
    return -1;
  }
  size_t n = static_cast<size_t>(end);
  // malloc(0) may answer null; one spare byte keeps an empty file readable.
  uint8_t *buf = static_cast<uint8_t *>(malloc(n ? n : 1));
  if (!buf) {
    fclose(f);
    return -1;
  }
  if (n && fread(buf, 1, n, f) != n) {
    free(buf);
    fclose(f);
    return -1;
  }
  fclose(f);
  *data = buf;
  *size = n;
  return 0;
}

// A directory entry is a 32-bit offset stored as two little-endian words, high word first.
static uint32_t directory_entry(const uint8_t *p) {
  uint32_t hi = p[0] | (p[1] << 8);
  uint32_t lo = p[2] | (p[3] << 8);
  return (hi << 16) | lo;
}

void assets_parse_directory(AssetSet *set) {
  if (!set) return;
  set->chunk_count = 0;
  memset(set->chunk_offset, 0, sizeof set->chunk_offset);
  memset(set->chunk_length, 0, sizeof set->chunk_length);
  const uint8_t *d = set->sgm1;
  size_t size = set->sgm1_size;
  if (!d || size < 4) return;

  // Entry 0 is taken as it stands; later entries end the directory when they are
  // incomplete, all zero or point at or past the end of the file.
  set->chunk_offset[0] = directory_entry(d);
  set->chunk_count = 1;
  for (size_t k = 1; k < ASSETS_MAX_CHUNKS; k++) {
    if (size < 4 * (k + 1)) break;
    const uint8_t *e = d + 4 * k;
    uint32_t off = directory_entry(e);
    if (off >= size) break;
    if ((e[0] | e[1] | e[2] | e[3]) == 0) break;
    set->chunk_offset[k] = off;
    set->chunk_count++;
  }

  uint32_t file_end = static_cast<uint32_t>(size);
  for (int k = 0; k < set->chunk_count; k++) {
    uint32_t end = k + 1 < set->chunk_count ? set->chunk_offset[k + 1] : file_end;
    uint32_t off = set->chunk_offset[k];
    set->chunk_length[k] = off < end ? end - off : 0;
  }
}

int assets_load(AssetSet *set, const char *dir) {
  if (!set) return -1;
  memset(set, 0, sizeof *set);
  if (!dir || !dir[0]) return -1;

  char path[1024];
  snprintf(path, sizeof path, "%s/SGM1.DAT", dir);
  if (read_whole_file(path, &set->sgm1, &set->sgm1_size) != 0) return -1;
  assets_parse_directory(set);

  snprintf(path, sizeof path, "%s/SONG.DAT", dir);
  if (read_whole_file(path, &set->song, &set->song_size) != 0) {
    set->song = nullptr;
    set->song_size = 0;
  }
  snprintf(path, sizeof path, "%s/VXRANK.DAT", dir);
  if (read_whole_file(path, &set->ranking, &set->ranking_size) != 0) {
    set->ranking = nullptr;
    set->ranking_size = 0;
  }
  set->loaded = 1;
  return 0;
}

const uint8_t *assets_chunk(const AssetSet *set, uint16_t k, uint32_t *length) {
  if (length) *length = 0;
  if (!set || !set->loaded || k >= set->chunk_count) return nullptr;
  if (length) *length = set->chunk_length[k];
  // A chunk 0 stored past the end of the file has length 0; its pointer stays at the end.
  size_t off = set->chunk_offset[k] < set->sgm1_size ? set->chunk_offset[k] : set->sgm1_size;
  return set->sgm1 + off;
}

void assets_free(AssetSet *set) {
  if (!set) return;
  free(set->sgm1);
  free(set->song);
  free(set->ranking);
  memset(set, 0, sizeof *set);
}
