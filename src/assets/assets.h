// The user's disk files, read once at start-up and kept for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ASSETS_MAX_CHUNKS = 38;

struct AssetSet {
  uint8_t *sgm1;          // the whole SGM1.DAT image, owned
  size_t sgm1_size;
  uint16_t chunk_count;   // directory entries accepted, 0 to 38
  uint32_t chunk_offset[ASSETS_MAX_CHUNKS];
  uint32_t chunk_length[ASSETS_MAX_CHUNKS];
  uint8_t *song;          // SONG.DAT, owned, may be null
  size_t song_size;
  uint8_t *ranking;       // VXRANK.DAT, owned, may be null
  size_t ranking_size;
  uint32_t loaded;        // 1 once SGM1.DAT has been read, even with zero chunks
};

// Reads a whole file into a new heap buffer (malloc; the caller frees it).
// 0 with both outputs filled, or -1 with them untouched.
int read_whole_file(const char *path, uint8_t **data, size_t *size);

// Clears `set` and loads SGM1.DAT, SONG.DAT and VXRANK.DAT from `dir`.
// 0 when SGM1.DAT was read, -1 otherwise (the set is then all zero).
int assets_load(AssetSet *set, const char *dir);

// Splits `sgm1` into chunks by its directory of offsets: fills chunk_count,
// chunk_offset and chunk_length. Never fails; a bad directory only ends early.
void assets_parse_directory(AssetSet *set);

// Chunk k inside `sgm1`, or null with length 0 when it does not exist.
const uint8_t *assets_chunk(const AssetSet *set, uint16_t k, uint32_t *length);

// Frees the three buffers and clears the record.
void assets_free(AssetSet *set);
