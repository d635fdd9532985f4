// Recordings of a run's keys: the versioned zlib file, the data checksum, and the session that
// records or replays one run.
#include "app/recording.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/run_inputs.h"
#include "assets/assets.h"

namespace {

// Opens a recording: recording_encode writes these bytes and recording_parse compares them before
// it looks at any other field.
constexpr uint8_t kMagic[4] = {'V', 'X', 'R', 'C'};
// Deflate packs at most 1032 bytes into one (from zlib's technical notes), so a stream of n
// bytes cannot give more than 1032 * n: a count it could never fill is refused before the keys
// are allocated.
constexpr uint64_t kInflateRatio = 1032;

// Least significant byte first, whatever the machine's own order: 01 02 00 00 gives 513. Each byte
// is widened before its shift, as a high p[3] shifted as an int would run into the sign bit.
uint32_t rd32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void wr32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// Returns -1 in each case, so a caller can store the reason and leave in one statement. why may be
// null.
int refuse(RecordingRefusal *why, RecordingRefusal r)
{
    if (why) *why = r;
    return -1;
}

// The one line of a recording that cannot be written, at the start or at the end.
void say_cannot_write(const char *path, const char *why)
{
    std::fprintf(stderr, "vexlan: cannot write %s (%s)\n", path, why ? why : "unknown reason");
}

// Adds the number as four bytes in a fixed order, so that the checksum is the same on machines of
// either byte order.
uLong crc_u32(uLong crc, uint32_t v)
{
    uint8_t b[4];
    wr32(b, v);
    return crc32(crc, b, 4);
}

}  // namespace

const char *recording_refusal_text(RecordingRefusal why)
{
    switch (why) {
        case kRecordingAccepted: return "accepted";
        case kRecordingNotRecording: return "not a recording";
        case kRecordingBadVersion: return "a recording of a version this program does not read";
        case kRecordingTruncated: return "truncated";
        case kRecordingTooLong: return "more frames than 24 hours of play";
        case kRecordingDamaged: return "damaged";
        case kRecordingOtherData: return "made on other data";
        case kRecordingNoMemory: return "not enough memory";
    }
    // Reached only by a value outside the enumeration.
    return "refused";
}

int recording_append(Recording *r, KeyBits keys)
{
    if (!r || r->count >= kRecordingFrameLimit) return -1;
    if (r->count == r->capacity) {
        // Here count equals capacity and is below the limit, so even the capped size leaves room
        // for at least one more frame.
        uint32_t grown = r->capacity ? r->capacity * 2 : 4096;  // 4096 frames: 73 s of play
        if (grown > kRecordingFrameLimit) grown = kRecordingFrameLimit;
        // Kept in a separate pointer: when realloc fails the old block is still valid, and the
        // frames recorded so far stay in r->keys.
        void *p = realloc(r->keys, size_t(grown) * sizeof(KeyBits));
        if (!p) return -1;
        r->keys = static_cast<KeyBits *>(p);
        r->capacity = grown;
    }
    r->keys[r->count++] = keys;
    return 0;
}

int recording_encode(const Recording *r, uint8_t **bytes, size_t *size)
{
    if (!r || !bytes || !size || r->count > kRecordingFrameLimit) return -1;
    uLong raw_size = uLong(r->count) * 2;
    // malloc(0) may return null, which would make an empty recording look like a lack of memory.
    uint8_t *raw = static_cast<uint8_t *>(malloc(raw_size ? raw_size : 1));
    if (!raw) return -1;
    for (uint32_t i = 0; i < r->count; i++) {
        // Two bytes a frame, low byte first, matching how recording_parse joins them again.
        raw[2 * i] = uint8_t(r->keys[i]);
        raw[2 * i + 1] = uint8_t(r->keys[i] >> 8);
    }
    // The largest size zlib can need for this input. compress2 takes packed as the room available
    // and leaves the size actually used in it, so the file's size is worked out only afterwards.
    uLongf packed = compressBound(raw_size);
    uint8_t *out = static_cast<uint8_t *>(malloc(kRecordingHeaderSize + packed));
    if (!out) {
        free(raw);
        return -1;
    }
    int z = compress2(out + kRecordingHeaderSize, &packed, raw, raw_size, Z_BEST_COMPRESSION);
    free(raw);
    if (z != Z_OK) {
        free(out);
        return -1;
    }
    // The header: magic at 0, version at 4, two zero bytes at 6, data checksum at 8, frame count
    // at 12. Numbers are stored low byte first. recording_parse reads the same offsets, so a
    // change of layout has to be made in both.
    memcpy(out, kMagic, 4);
    out[4] = uint8_t(kRecordingVersion);
    out[5] = uint8_t(kRecordingVersion >> 8);
    out[6] = out[7] = 0;
    wr32(out + 8, r->data_checksum);
    wr32(out + 12, r->count);
    *bytes = out;
    *size = kRecordingHeaderSize + packed;
    return 0;
}

int recording_parse(const uint8_t *bytes, size_t size, Recording *out, RecordingRefusal *why)
{
    // What out held is overwritten below without being freed, so the caller must pass a Recording
    // that owns no keys.
    if (!out) return refuse(why, kRecordingNotRecording);
    *out = Recording{};
    if (!bytes || size < 4 || memcmp(bytes, kMagic, 4) != 0) return refuse(why, kRecordingNotRecording);
    if (size < kRecordingHeaderSize) return refuse(why, kRecordingTruncated);
    uint16_t version = uint16_t(bytes[4] | bytes[5] << 8);
    if (version != kRecordingVersion) return refuse(why, kRecordingBadVersion);
    uint32_t count = rd32(bytes + 12);
    if (count > kRecordingFrameLimit) return refuse(why, kRecordingTooLong);
    size_t packed = size - kRecordingHeaderSize;
    if (packed > kRecordingFileLimit) return refuse(why, kRecordingDamaged);  // no file we write
    uint64_t raw_size = uint64_t(count) * 2;
    // With 10 packed bytes at most 10320 can come out, or 5160 frames; a count of 5161 needs 10322
    // and is refused.
    if (raw_size > kInflateRatio * packed) return refuse(why, kRecordingTruncated);

    // one byte more than the keys, so that a stream holding more keys than its count shows
    uint8_t *raw = static_cast<uint8_t *>(malloc(raw_size + 1));
    if (!raw) return refuse(why, kRecordingNoMemory);
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        free(raw);
        return refuse(why, kRecordingNoMemory);
    }
    zs.next_in = const_cast<Bytef *>(bytes + kRecordingHeaderSize);
    zs.avail_in = uInt(packed);  // at most kRecordingFileLimit when read from a file
    zs.next_out = raw;
    zs.avail_out = uInt(raw_size + 1);
    // One call with the whole input and room for the whole output, so anything but Z_STREAM_END
    // means the stream did not finish.
    int z = inflate(&zs, Z_FINISH);
    // The spare byte is tested before the stream's end: for 3 frames raw_size is 6, and a stream
    // of 4 fills the seventh byte, so total_out is 7. A stream that ended well must still give
    // exactly raw_size bytes and use up its input, so trailing bytes count as damage.
    RecordingRefusal result = kRecordingAccepted;
    if (z == Z_MEM_ERROR)
        result = kRecordingNoMemory;
    else if (zs.total_out > raw_size)
        result = kRecordingDamaged;  // more keys than the count
    else if (z == Z_STREAM_END)
        result = zs.total_out == raw_size && zs.avail_in == 0 ? kRecordingAccepted : kRecordingDamaged;
    else if (z == Z_BUF_ERROR && zs.avail_in == 0)
        result = kRecordingTruncated;  // the file ended before the stream did
    else
        result = kRecordingDamaged;
    inflateEnd(&zs);
    if (result != kRecordingAccepted) {
        free(raw);
        return refuse(why, result);
    }

    KeyBits *keys = static_cast<KeyBits *>(malloc(count ? size_t(count) * sizeof(KeyBits) : 1));
    if (!keys) {
        free(raw);
        return refuse(why, kRecordingNoMemory);
    }
    for (uint32_t i = 0; i < count; i++) keys[i] = KeyBits(raw[2 * i] | raw[2 * i + 1] << 8);
    free(raw);
    // out is filled only after the last thing that can fail, so a refused file leaves it empty and
    // there is nothing to free.
    out->data_checksum = rd32(bytes + 8);
    out->keys = keys;
    out->count = count;
    out->capacity = count;
    if (why) *why = kRecordingAccepted;
    return 0;
}

void recording_free(Recording *r)
{
    if (!r) return;
    // Freed, then cleared, so a second call finds a null pointer and does no harm.
    free(r->keys);
    *r = Recording{};
}

uint32_t recording_data_checksum(const char *dir)
{
    // The order is part of the checksum: the files are chained into one CRC, and another order
    // would give another number for the same data.
    static const char *const kFiles[] = {"SGM1.DAT", "FPLAY.COM", "SONG.DAT"};
    uLong crc = crc32(0, nullptr, 0);
    char path[4096];
    for (const char *name : kFiles) {
        uint8_t *data = nullptr;
        size_t size = 0;
        int n = std::snprintf(path, sizeof path, "%s/%s", dir ? dir : "", name);
        bool read = n > 0 && size_t(n) < sizeof path && dir && dir[0] &&
                    read_whole_file(path, kDiskFileLimit, &data, &size) == 0;
        // Without the first file the others are not looked at, and a fixed checksum stands for the
        // whole set. The comparison is of pointers, which holds because name is taken from this
        // very array.
        if (!read && name == kFiles[0]) return kRecordingScaffoldChecksum;
        if (!read) {
            // A marker in place of the size keeps a missing file apart from an empty one, which
            // adds a size of 0.
            crc = crc_u32(crc, 0xFFFFFFFFu);
            continue;
        }
        // The size goes in before the contents, so bytes moved from the end of one file to the
        // start of the next change the result.
        crc = crc_u32(crc, uint32_t(size));
        crc = crc32(crc, data, uInt(size));  // at most kDiskFileLimit
        free(data);
    }
    return uint32_t(crc);
}

int recording_session_open(RecordingSession *s, const char *record_path, const char *replay_path,
                           const char *dir, const RunInputs *reads)
{
    if (!s) return -1;
    *s = RecordingSession{};
    // With neither path the session stays cleared, and the frame and close calls then have nothing
    // to do.
    if (!record_path && !replay_path) return 0;
    // Checked before the output is begun, because the finished recording would take the place of a
    // file the run reads.
    if (const char *input = record_path ? run_inputs_find(reads, record_path) : nullptr) {
        std::fprintf(stderr, "vexlan: %s is the input %s; choose another recording\n", record_path, input);
        return -1;
    }
    uint32_t checksum = recording_data_checksum(dir);
    if (replay_path) {
        uint8_t *data = nullptr;
        size_t size = 0;
        FileRefusal file_why = kFileAccepted;
        if (read_whole_file(replay_path, kRecordingFileLimit, &data, &size, &file_why) != 0) {
            std::fprintf(stderr, "vexlan: %s: %s\n", replay_path, file_refusal_text(file_why));
            return -1;
        }
        RecordingRefusal why = kRecordingAccepted;
        int parsed = recording_parse(data, size, &s->replay, &why);
        free(data);
        // The file itself was sound, so the replay already owns its keys and must be freed before
        // it is refused.
        if (parsed == 0 && s->replay.data_checksum != checksum) {
            recording_free(&s->replay);
            why = kRecordingOtherData;
            parsed = -1;
        }
        if (parsed != 0) {
            std::fprintf(stderr, "vexlan: %s: %s\n", replay_path, recording_refusal_text(why));
            return -1;
        }
    }
    // The temporary file now, so that a folder that is missing or cannot be written is known
    // before the game starts rather than after the session is played.
    const char *why = nullptr;
    if (record_path && assets_atomic_begin(&s->out, record_path, &why) != 0) {
        say_cannot_write(record_path, why);
        recording_free(&s->replay);
        return -1;
    }
    // The paths switch replaying and recording on, so they are set only when all steps have
    // succeeded; after a failed open, a frame call does nothing. They are not copied and must
    // outlive the session.
    s->replay_path = replay_path;
    s->record_path = record_path;
    s->recorded.data_checksum = checksum;
    return 0;
}

int recording_session_frame(RecordingSession *s, InputState *state)
{
    if (!s || !state) return 0;
    if (s->replay_path) {
        // The replay has run out; state is left as it is and nothing is recorded for this frame.
        if (s->replayed >= s->replay.count) return -1;
        // The recorded keys replace the live ones except for quit, which is merged in so that the
        // player can still leave during a replay. The directions are worked out afterwards, from
        // the replaced keys.
        state->keys = KeyBits(s->replay.keys[s->replayed++] | (state->keys & kKeyQuit));
        input_directions(state);
    }
    // Comes after the replay step, so with both paths given the replayed keys are what is
    // recorded. A failed append does not stop the run: it is reported once, and the frames already
    // held are still written at the close.
    if (s->record_path && recording_append(&s->recorded, state->keys) != 0 && !s->full_reported) {
        s->full_reported = 1;
        std::fprintf(stderr, "vexlan: %s: recording stopped after %u frames\n", s->record_path,
                     s->recorded.count);
    }
    return 0;
}

int recording_session_close(RecordingSession *s)
{
    if (!s) return 0;
    if (s->replay_path && s->replayed >= s->replay.count)
        std::fprintf(stderr, "vexlan: replay ended after %u frames\n", s->replayed);
    int result = 0;
    if (s->record_path) {
        uint8_t *bytes = nullptr;
        size_t size = 0;
        // Stands when encoding fails, as no commit is then reached that could give its own reason.
        const char *why = "not enough memory";
        bool written = recording_encode(&s->recorded, &bytes, &size) == 0;
        if (written) {
            assets_atomic_append(&s->out, bytes, size);  // a failure stays for the commit to report
            written = assets_atomic_commit(&s->out, &why) == 0;
        }
        if (!written) {
            say_cannot_write(s->record_path, why);
            result = -1;
        }
        free(bytes);
    }
    // Last, since the messages above still use the paths and counts it clears. If encoding failed,
    // this is also what gets rid of the temporary file begun at the open.
    recording_session_free(s);
    return result;
}

// Called on its own it drops the session without writing the recording; recording_session_close is
// the call that keeps it.
void recording_session_free(RecordingSession *s)
{
    if (!s) return;
    recording_free(&s->recorded);
    recording_free(&s->replay);
    assets_atomic_abort(&s->out);  // after a commit there is nothing left to remove
    *s = RecordingSession{};
}
