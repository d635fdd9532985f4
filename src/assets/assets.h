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

// A file written whole or not at all, a piece at a time. assets_atomic_begin makes a new
// temporary file beside the target (".vx-XXXXXX" in its folder: short, so that every name the
// folder takes can be a target, and on the target's file system, so that rename can move it);
// appends go into it; assets_atomic_commit makes it durable and renames it over the target;
// assets_atomic_abort removes it. Until the commit an existing file at the target stays as it
// was, and a failed commit or an abort leaves nothing behind. A cleared record ({}) holds no
// file; commit and abort both leave it cleared.
struct AtomicFile {
    int fd;              // the temporary file, when temp is not null
    char *temp;          // its path (malloc), null when no file is held
    char *path;          // the target (malloc)
    uint64_t size;       // bytes appended
    const char *failed;  // the first failed append's reason, null while all went well
};

// How the commit treats a file already at the target.
enum AtomicCommit {
    kAtomicReplace,    // a regular file there is replaced (its mode kept)
    kAtomicNoReplace,  // anything there, even a symbolic link, makes the commit fail
};

// Refuses a target that exists but is not a regular file, then makes the temporary file.
// 0, or -1 with the record cleared and a few words of the reason in *why (when not null).
int assets_atomic_begin(AtomicFile *f, const char *path, const char **why = nullptr);
// Adds size bytes at the end. 0, or -1 after a failed write; the failure stays, and the
// commit then fails with its reason.
int assets_atomic_append(AtomicFile *f, const void *bytes, size_t size);
// Writes over size bytes already appended, from offset (a header whose sizes are known at the
// end). 0, or -1 (also when the bytes reach past what was appended); the failure stays.
int assets_atomic_patch(AtomicFile *f, uint64_t offset, const void *bytes, size_t size);
// Gives the new file the mode of the file it replaces (else the usual one, 0666 less the
// umask), makes it durable and renames it into place. 0, or -1 with the temporary file
// removed and the reason in *why. The record is cleared either way.
int assets_atomic_commit(AtomicFile *f, const char **why = nullptr, AtomicCommit how = kAtomicReplace);
// Removes the temporary file and clears the record. f may be null or cleared.
void assets_atomic_abort(AtomicFile *f);

// Writes size bytes to path whole or not at all: begin, one append, commit. Only a regular
// file is replaced. 0, or -1 with a few words of the reason in *why (when why is not null).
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
