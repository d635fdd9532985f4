// The packing used by every chunk of SGM1.DAT.
//
// A stream of tokens, each led by a control byte:
//   0x00          end of the stream
//   0x01..0x7F n  n literal bytes follow
//   0x80..0xFF    one distance byte d follows; copy (control & 0x7F) + 3 bytes from
//                 d + 1 bytes back, one byte at a time (a copy may overlap its output)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest chunk the kit packs or stores, in bytes: a chunk unpacks into one of the VM's
// chunk slots (VM_CHUNK_CAPACITY), so a raw chunk file larger than the slot cannot be used,
// and an already packed (stored) chunk is held to the same size.
constexpr size_t kAssetsChunkLimit = 262144;

// Decodes at most src_len bytes of `src` into at most dst_cap bytes of `dst` and returns
// the number of bytes written. `consumed`, when given, receives the input position after
// the last token examined; with the output full, the rest of the stream is walked so that
// it points just after the stream's end byte (a stream stored behind it can be found).
size_t unpack_chunk(const uint8_t *src, size_t src_len, uint8_t *dst, size_t dst_cap, size_t *consumed);

// Packs `data` with a greedy search for back-copies of 3 to 130 bytes up to 256 bytes
// back, literal runs of up to 127 bytes, and a closing end byte.
std::vector<uint8_t> assets_pack_chunk(const uint8_t *data, size_t size);

// Builds an SGM1.DAT image from already packed chunks: a directory of 32-bit offsets (two
// little-endian words, high word first) closed by an all-zero entry when there is room
// (fewer than 38 chunks), followed by the chunks in order.
std::vector<uint8_t> assets_build_container(const std::vector<std::vector<uint8_t>> &packed);
