// Recordings of a run's keys: the file format, its reader and writer, and the session that
// records the keys the director receives or plays them back instead of the keyboard.
#pragma once

#include <cstddef>
#include <cstdint>

#include "assets/assets.h"
#include "common/keymap.h"

struct RunInputs;

// The file, all numbers little-endian:
//   offset 0  "VXRC"                magic
//          4  u16 version           kRecordingVersion
//          6  u16 reserved          written 0, ignored on reading
//          8  u32 data checksum     recording_data_checksum of the folder the run played
//         12  u32 frame count       at most kRecordingFrameLimit
//         16  zlib stream           frame count KeyBits, u16 each, one per director update;
//                                   the stream ends the file
constexpr uint16_t kRecordingVersion = 1;
constexpr size_t kRecordingHeaderSize = 16;
// 24 hours at the game's 56.4 frames a second: a count beyond it is refused before anything
// is allocated for it, and a recording stops growing there.
constexpr uint32_t kRecordingFrameLimit = 4872960;
// The largest file read: the longest recording (9.3 MiB of keys) cannot deflate to more.
constexpr size_t kRecordingFileLimit = 16u << 20;
// The checksum of a run without SGM1.DAT (the scaffold shooter), which has no data to sum.
constexpr uint32_t kRecordingScaffoldChecksum = 0x5CAF0000;

enum RecordingRefusal {
    kRecordingAccepted = 0,
    kRecordingNotRecording,  // shorter than the magic, or another magic
    kRecordingBadVersion,    // a version this program does not read
    kRecordingTruncated,     // the header or the key stream ends early
    kRecordingTooLong,       // a frame count beyond kRecordingFrameLimit
    kRecordingDamaged,       // the key stream is not zlib, holds more keys or has bytes after it
    kRecordingOtherData,     // made on other data than the run plays
    kRecordingNoMemory,
};

// "not a recording", "truncated", "made on other data", ...
const char *recording_refusal_text(RecordingRefusal why);

// The keys of a run and the data it was played on; owns keys (malloc).
struct Recording {
    uint32_t data_checksum;
    KeyBits *keys;
    uint32_t count;     // frames held
    uint32_t capacity;  // frames keys has room for
};

// Adds one frame's keys. 0, or -1 when the recording is at kRecordingFrameLimit or no memory
// is left (the recording is unchanged).
int recording_append(Recording *r, KeyBits keys);
// The file's bytes in a new buffer (malloc; the caller frees it). 0, or -1 with the outputs
// untouched.
int recording_encode(const Recording *r, uint8_t **bytes, size_t *size);
// Reads a file's bytes into out (cleared first). 0, or -1 with out empty and the reason in *why
// (when why is not null). The checksum is not compared here.
int recording_parse(const uint8_t *bytes, size_t size, Recording *out, RecordingRefusal *why);
// Lets go of the keys and clears the record. r may be null.
void recording_free(Recording *r);

// CRC-32 over what the run in dir plays: SGM1.DAT, FPLAY.COM and SONG.DAT in that order, each
// as its u32 length and its bytes (a file that cannot be read as its length 0xFFFFFFFF alone).
// Without SGM1.DAT the run is the scaffold shooter: kRecordingScaffoldChecksum.
uint32_t recording_data_checksum(const char *dir);

// One run's recording and replay, from the options' --record and --replay.
struct RecordingSession {
    const char *record_path;  // null: not recording
    const char *replay_path;  // null: not replaying
    Recording recorded;       // the keys the director received so far
    Recording replay;         // the keys played back
    uint32_t replayed;        // frames of replay handed to the director
    int full_reported;        // the recording reached its limit and said so
    AtomicFile out;           // the recording's temporary file beside record_path, made at the
                              // open so that a place it cannot be written is known before play
};

// Refuses a record_path that is one of the files the run reads (reads; null: none) and reads
// the recording to replay (when replay_path is not null), checked against the data in dir;
// then, when recording, makes the recording's temporary file beside record_path. 0, or -1
// after one line on standard error ("vexlan: FILE: truncated", "vexlan: cannot write FILE
// (reason)") with the session empty and nothing written.
int recording_session_open(RecordingSession *s, const char *record_path, const char *replay_path,
                           const char *dir, const RunInputs *reads = nullptr);
// One frame, after the input poll: when replaying, the recorded keys replace the polled ones
// (a quit from the window or F10 stays); when recording, the keys are kept. 0, or -1 when the
// replay has no more frames (state untouched).
int recording_session_frame(RecordingSession *s, InputState *state);
// The end of the run: says when the replay ran out ("vexlan: replay ended after N frames"),
// writes the recording into its temporary file, renames that into place and frees the
// session. 0, or -1 after "vexlan: cannot write FILE (reason)" on standard error, with the
// temporary file removed.
int recording_session_close(RecordingSession *s);
// Frees the session without writing anything; the temporary file is removed. s may be null.
void recording_session_free(RecordingSession *s);
