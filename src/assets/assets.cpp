// The one whole-file reader, the whole-or-nothing writer, and the loading of SGM1.DAT,
// SONG.DAT and VXRANK.DAT with the split of SGM1.DAT into chunks by its directory.
#include "assets/assets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *file_refusal_text(FileRefusal why)
{
    switch (why) {
        case kFileAccepted: return "read";
        case kFileCannotOpen: return "cannot be opened";
        case kFileNotRegular: return "not a regular file";
        case kFileTooLarge: return "too large";
        case kFileShortRead: return "could not be read whole";
        case kFileNoMemory: return "out of memory";
    }
    return "unreadable";
}

static int refuse(FileRefusal *why, FileRefusal reason, int fd)
{
    if (fd >= 0) close(fd);
    if (why) *why = reason;
    return -1;
}

// The check both file_check and read_whole_file make: open without waiting, a regular file,
// no larger than limit. 0 with the descriptor in *fd_out (or closed when fd_out is null), or
// -1 with the refusal in *out.
static int open_checked(const char *path, size_t limit, FileCheck *out, int *fd_out)
{
    *out = FileCheck{};
    if (!path || !*path) return refuse(&out->why, kFileCannotOpen, -1);
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It changes
    // nothing for a regular file.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        out->error = errno;
        return refuse(&out->why, kFileCannotOpen, -1);
    }
    struct stat st;
    if (fstat(fd, &st) != 0) return refuse(&out->why, kFileNotRegular, fd);
    out->is_dir = S_ISDIR(st.st_mode) ? 1 : 0;
    if (!S_ISREG(st.st_mode)) return refuse(&out->why, kFileNotRegular, fd);
    if (st.st_size < 0 || static_cast<uintmax_t>(st.st_size) > limit)
        return refuse(&out->why, kFileTooLarge, fd);
    out->size = static_cast<size_t>(st.st_size);
    if (fd_out)
        *fd_out = fd;
    else
        close(fd);
    return 0;
}

int file_check(const char *path, size_t limit, FileCheck *out)
{
    FileCheck local;
    return open_checked(path, limit, out ? out : &local, nullptr);
}

int read_whole_file(const char *path, size_t limit, uint8_t **data, size_t *size, FileRefusal *why)
{
    if (why) *why = kFileAccepted;
    if (!data || !size) return refuse(why, kFileCannotOpen, -1);
    FileCheck check;
    int fd = -1;
    if (open_checked(path, limit, &check, &fd) != 0) return refuse(why, check.why, -1);
    size_t n = check.size;
    // malloc(0) may answer null; one spare byte keeps an empty file readable.
    uint8_t *buf = static_cast<uint8_t *>(malloc(n ? n : 1));
    if (!buf) return refuse(why, kFileNoMemory, fd);
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    if (got != n) {
        free(buf);
        return refuse(why, kFileShortRead, fd);
    }
    close(fd);
    *data = buf;
    *size = n;
    return 0;
}

// A directory entry is a 32-bit offset stored as two little-endian words, high word first.
static uint32_t directory_entry(const uint8_t *p)
{
    uint32_t hi = p[0] | (p[1] << 8);
    uint32_t lo = p[2] | (p[3] << 8);
    return (hi << 16) | lo;
}

void assets_parse_directory(AssetSet *set)
{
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

int assets_load(AssetSet *set, const char *dir)
{
    if (!set) return -1;
    memset(set, 0, sizeof *set);
    if (!dir || !dir[0]) return -1;

    char path[1024];
    // SONG.DAT and VXRANK.DAT do not depend on SGM1.DAT: the music driver plays without it.
    snprintf(path, sizeof path, "%s/SONG.DAT", dir);
    if (read_whole_file(path, kSongFileLimit, &set->song, &set->song_size) != 0) {
        set->song = nullptr;
        set->song_size = 0;
    }
    snprintf(path, sizeof path, "%s/VXRANK.DAT", dir);
    if (read_whole_file(path, kDiskFileLimit, &set->ranking, &set->ranking_size) != 0) {
        set->ranking = nullptr;
        set->ranking_size = 0;
    }
    snprintf(path, sizeof path, "%s/SGM1.DAT", dir);
    if (read_whole_file(path, kDiskFileLimit, &set->sgm1, &set->sgm1_size) != 0) return -1;
    assets_parse_directory(set);
    set->loaded = 1;
    return 0;
}

const uint8_t *assets_chunk(const AssetSet *set, uint16_t k, uint32_t *length)
{
    if (length) *length = 0;
    if (!set || !set->loaded || k >= set->chunk_count) return nullptr;
    if (length) *length = set->chunk_length[k];
    // A chunk 0 stored past the end of the file has length 0; its pointer stays at the end.
    size_t off = set->chunk_offset[k] < set->sgm1_size ? set->chunk_offset[k] : set->sgm1_size;
    return set->sgm1 + off;
}

void assets_free(AssetSet *set)
{
    if (!set) return;
    free(set->sgm1);
    free(set->song);
    free(set->ranking);
    memset(set, 0, sizeof *set);
}

namespace {

int atomic_fail(const char **why, const char *reason)
{
    if (why) *why = reason;
    return -1;
}

// rename that never replaces: renameat2's flag where the file system has it, else a hard link
// (which fails on a taken name), else a look before renaming on file systems without either.
int rename_no_replace(const char *from, const char *to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return -1;
#endif
    if (link(from, to) == 0) {
        unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return -1;
    struct stat st;
    if (lstat(to, &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

void atomic_release(AtomicFile *f)
{
    std::free(f->temp);
    std::free(f->path);
    *f = AtomicFile{};
}

}  // namespace

int assets_atomic_begin(AtomicFile *f, const char *path, const char **why)
{
    if (!f) return atomic_fail(why, "no path");
    *f = AtomicFile{};
    if (!path || !*path) return atomic_fail(why, "no path");
    // Only a regular file is replaced: renaming over a device or a folder would take its place.
    struct stat old;
    if (stat(path, &old) == 0 && !S_ISREG(old.st_mode)) return atomic_fail(why, "not a regular file");
    const size_t length = std::strlen(path);
    const char *slash = std::strrchr(path, '/');
    const size_t dir_length = slash ? size_t(slash - path) + 1 : 0;
    static const char kTempName[] = ".vx-XXXXXX";
    f->path = static_cast<char *>(std::malloc(length + 1));
    f->temp = static_cast<char *>(std::malloc(dir_length + sizeof kTempName));
    if (!f->path || !f->temp) {
        atomic_release(f);
        return atomic_fail(why, "out of memory");
    }
    std::memcpy(f->path, path, length + 1);
    std::memcpy(f->temp, path, dir_length);
    std::memcpy(f->temp + dir_length, kTempName, sizeof kTempName);
    f->fd = mkostemp(f->temp, O_CLOEXEC);
    if (f->fd < 0) {
        const char *reason = std::strerror(errno);
        atomic_release(f);
        return atomic_fail(why, reason);
    }
    return 0;
}

int assets_atomic_append(AtomicFile *f, const void *bytes, size_t size)
{
    if (!f || !f->temp) return -1;
    if (f->failed) return -1;
    if (!bytes && size) {
        f->failed = "no data";
        return -1;
    }
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    for (size_t done = 0; done < size;) {
        ssize_t n = write(f->fd, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            f->failed = n < 0 ? std::strerror(errno) : "nothing written";
            return -1;
        }
        done += size_t(n);
        f->size += uint64_t(n);
    }
    return 0;
}

int assets_atomic_patch(AtomicFile *f, uint64_t offset, const void *bytes, size_t size)
{
    if (!f || !f->temp) return -1;
    if (f->failed) return -1;
    if (!bytes || offset > f->size || size > f->size - offset) {
        f->failed = "a patch beyond the bytes written";
        return -1;
    }
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    for (size_t done = 0; done < size;) {
        ssize_t n = pwrite(f->fd, p + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            f->failed = n < 0 ? std::strerror(errno) : "nothing written";
            return -1;
        }
        done += size_t(n);
    }
    return 0;
}

int assets_atomic_commit(AtomicFile *f, const char **why, AtomicCommit how)
{
    if (!f || !f->temp) return atomic_fail(why, "no file");
    const char *reason = f->failed;
    // The target may have changed since the begin: look again.
    struct stat old;
    const bool exists = stat(f->path, &old) == 0;
    if (!reason && exists && !S_ISREG(old.st_mode)) reason = "not a regular file";
    // mkstemp makes the file 0600; the new file gets the old one's mode, or the usual one.
    mode_t mask = umask(0);
    umask(mask);
    if (!reason && fchmod(f->fd, exists && how == kAtomicReplace ? old.st_mode & 07777 : 0666 & ~mask) != 0)
        reason = std::strerror(errno);
    if (!reason && fsync(f->fd) != 0) reason = std::strerror(errno);
    if (close(f->fd) != 0 && !reason) reason = std::strerror(errno);
    if (!reason) {
        int moved = how == kAtomicReplace ? rename(f->temp, f->path) : rename_no_replace(f->temp, f->path);
        if (moved != 0) reason = std::strerror(errno);
    }
    if (reason) unlink(f->temp);
    atomic_release(f);
    return reason ? atomic_fail(why, reason) : 0;
}

void assets_atomic_abort(AtomicFile *f)
{
    if (!f || !f->temp) return;
    close(f->fd);
    unlink(f->temp);
    atomic_release(f);
}

int assets_write_file_atomic(const char *path, const uint8_t *bytes, size_t size, const char **why)
{
    if (!path || !*path || (!bytes && size)) return atomic_fail(why, "no path");
    AtomicFile f{};
    if (assets_atomic_begin(&f, path, why) != 0) return -1;
    assets_atomic_append(&f, bytes, size);  // a failure stays for the commit to report
    return assets_atomic_commit(&f, why);
}

const char *assets_output_is_input(const char *out, const char *const *inputs, int count)
{
    struct stat o, in;
    if (!out || stat(out, &o) != 0) return nullptr;  // a file yet to be made is no input
    for (int i = 0; i < count; i++)
        if (inputs[i] && stat(inputs[i], &in) == 0 && in.st_dev == o.st_dev && in.st_ino == o.st_ino)
            return inputs[i];
    return nullptr;
}

const char *assets_output_in_data_dir(const char *out, const char *dir, char *buffer, size_t capacity)
{
    static const char *const kNames[] = {"SGM1.DAT", "SONG.DAT", "VXRANK.DAT", "FPLAY.COM"};
    for (const char *name : kNames) {
        int n = snprintf(buffer, capacity, "%s/%s", dir, name);
        if (n < 0 || size_t(n) >= capacity) continue;
        const char *inputs[1] = {buffer};
        if (assets_output_is_input(out, inputs, 1)) return buffer;
    }
    return nullptr;
}
