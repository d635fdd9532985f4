// The user's disk files, read once at start-up and kept for the whole run.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ASSETS_MAX_CHUNKS = 38;

struct AssetSet {
    uint8_t *sgm1;  // the whole SGM1.DAT image, owned
    size_t sgm1_size;
    uint16_t chunk_count;  // directory entries accepted, 0 to 38
    uint32_t chunk_offset[ASSETS_MAX_CHUNKS];
    uint32_t chunk_length[ASSETS_MAX_CHUNKS];
    uint8_t *song;  // SONG.DAT, owned, may be null
    size_t song_size;
    uint8_t *ranking;  // VXRANK.DAT, owned, may be null
    size_t ranking_size;
    uint32_t loaded;  // 1 once SGM1.DAT has been read, even with zero chunks
};

// Largest sizes of the disk files, checked before anything is allocated. A PC-98 2HD floppy
// holds 1,261,568 bytes, so no file of the game's disk comes near 4 MiB.
constexpr size_t kDiskFileLimit = 4u << 20;  // SGM1.DAT, VXRANK.DAT
constexpr size_t kSongFileLimit = 1u << 20;  // SONG.DAT: the driver keeps 49,152 bytes of it;
                                             // a larger file is not its music data

// Why read_whole_file refused a file.
enum FileRefusal {
    kFileAccepted = 0,
    kFileCannotOpen,  // missing, unreadable, or the path is empty
    kFileNotRegular,  // a folder, FIFO, device or socket
    kFileTooLarge,    // larger than the caller's limit
    kFileShortRead,   // fewer bytes arrived than fstat reported
    kFileNoMemory,
};

// A few words for the refusal, to end a one-line message ("cannot be opened", ...).
const char *file_refusal_text(FileRefusal why);

// What read_whole_file would make of a file, found by the same open and fstat without reading.
struct FileCheck {
    FileRefusal why;  // kFileAccepted, kFileCannotOpen, kFileNotRegular or kFileTooLarge
    int error;        // open's errno when why is kFileCannotOpen (ENOENT: not there)
    int is_dir;       // 1 when the path is a folder
    size_t size;      // bytes, when accepted
};
// 0 when read_whole_file would take the file (so far as opening and its size tell), or -1
// with the reason in *out (out may be null). A FIFO is refused without waiting for a writer.
int file_check(const char *path, size_t limit, FileCheck *out);

// Reads the whole regular file at path into a new heap buffer (malloc; the caller frees it;
// an empty file gives size 0 and a buffer of one byte). Refuses anything but a regular file,
// a file larger than limit bytes and a file that delivers fewer bytes than fstat reported;
// a FIFO is refused without waiting for a writer. 0 with both outputs filled, or -1 with
// them untouched and the reason in *why (when why is not null).
int read_whole_file(const char *path, size_t limit, uint8_t **data, size_t *size, FileRefusal *why = nullptr);

// Writes size bytes to path whole or not at all: into a new file beside it (mkstemp), renamed
// over path once every byte is written and the file is closed. On failure the temporary file
// is removed and an existing file at path stays as it was. Only a regular file is replaced.
// 0, or -1 with a few words of the reason in *why (when why is not null).
int assets_write_file_atomic(const char *path, const uint8_t *bytes, size_t size, const char **why = nullptr);

// The input that out names, or null: out exists and is the same file (device and inode) as one
// of the count paths in inputs (null entries are skipped). A tool checks this before it writes
// anything, so that it never replaces a file it is reading.
const char *assets_output_is_input(const char *out, const char *const *inputs, int count);
// The same for the files read from a data folder (SGM1.DAT, SONG.DAT, VXRANK.DAT, FPLAY.COM):
// the input's path, made in buffer, or null.
const char *assets_output_in_data_dir(const char *out, const char *dir, char *buffer, size_t capacity);

// Clears `set` and loads SGM1.DAT, SONG.DAT and VXRANK.DAT from `dir`.
// 0 when SGM1.DAT was read, -1 otherwise: the set then holds no chunks and is not loaded,
// but keeps SONG.DAT and VXRANK.DAT when they were read (free it with assets_free).
int assets_load(AssetSet *set, const char *dir);

// Splits `sgm1` into chunks by its directory of offsets: fills chunk_count,
// chunk_offset and chunk_length. Never fails; a bad directory only ends early.
void assets_parse_directory(AssetSet *set);

// Chunk k inside `sgm1`, or null with length 0 when it does not exist.
const uint8_t *assets_chunk(const AssetSet *set, uint16_t k, uint32_t *length);

// Frees the three buffers and clears the record.
void assets_free(AssetSet *set);
