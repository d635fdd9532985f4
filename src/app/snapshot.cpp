// Saving and loading the whole running program: the header, the sections in their order, the
// CRC, and the rule that a refused snapshot leaves the running state as it was.
#include "app/snapshot.h"

#include <zlib.h>

#include <cstring>

#include "app/director.h"
#include "scaffold/scaffold_state.h"
#include "sound/sound_path.h"
#include "vm/vm.h"
#include "vm/vm_state.h"

namespace {

constexpr char kMagic[8] = {'V', 'X', 'L', 'N', 'S', 'N', 'A', 'P'};
constexpr uint32_t kDirectorTag = state_tag("DIRC");
constexpr uint32_t kScaffoldTag = state_tag("SCAF");
constexpr uint32_t kVmTag = state_tag("VMST");
constexpr uint32_t kSoundTag = state_tag("SNDP");

template <typename S, typename I>
void input_io(S *s, I &i)
{
    state_io(s, i.keys);
    state_io(s, i.dx);
    state_io(s, i.dy);
}

// The director's own fields: what it decides the next frame from. The frame it draws into is
// drawn whole every frame, and its settings are the run's.
template <typename S, typename D>
void director_io(S *s, D &d)
{
    state_io(s, d.state);
    state_io(s, d.frame);
    state_io(s, d.score);
    state_io(s, d.high_score);
    state_io(s, d.stage);
    state_io(s, d.speed);
    input_io(s, d.input);
    input_io(s, d.prev_input);
    state_io(s, d.smoke.stop_reached);
    state_io(s, d.smoke.stage1_armed);
    state_io(s, d.smoke.stage1_start_x);
    state_io(s, d.smoke.stage1_reported);
    state_io(s, d.smoke.clear_reported);
    state_io(s, d.smoke.over_reported);
    state_check(s, d.state >= kStateBoot && d.state <= kStateQuit);
}

uint32_t read_u32(const uint8_t *p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint32_t crc_of(const uint8_t *bytes, size_t size)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call; a snapshot is far below that
    return uint32_t(crc32(crc, bytes, uInt(size)));
}

// The next section, which must carry tag.
bool next_section(StateIn *in, uint32_t tag, StateIn *section)
{
    uint32_t found = 0;
    return state_section_next(in, &found, section) == 0 && found == tag;
}

// Puts the sections of a checked snapshot into d. 0, or -1 with d partly written.
int load_sections(Director *d, const uint8_t *bytes, size_t size)
{
    StateIn in = state_in(bytes + kSnapshotHeaderSize, size - kSnapshotHeaderSize - 4);
    StateIn s{};
    if (!next_section(&in, kDirectorTag, &s)) return -1;
    Director fields = *d;  // the director's own fields are read into a copy
    director_io(&s, fields);
    if (state_section_done(&s) != 0) return -1;
    if (!next_section(&in, kScaffoldTag, &s) || scaffold_state_load(&d->game, &d->ship, &s) != 0 ||
        state_section_done(&s) != 0)
        return -1;
    if (d->vm && (!next_section(&in, kVmTag, &s) || vm_state_load(d->vm, &s) != 0 || state_section_done(&s) != 0))
        return -1;
    if (!next_section(&in, kSoundTag, &s) || sound_state_load(d->sound, &s) != 0 || state_section_done(&s) != 0)
        return -1;
    if (in.pos != in.size) return -1;  // nothing may follow the sound path
    d->state = fields.state;
    d->frame = fields.frame;
    d->score = fields.score;
    d->high_score = fields.high_score;
    d->stage = fields.stage;
    d->speed = fields.speed;
    d->input = fields.input;
    d->prev_input = fields.prev_input;
    d->smoke = fields.smoke;
    return 0;
}

}  // namespace

const char *snapshot_refusal_text(SnapshotRefusal why)
{
    switch (why) {
        case kSnapshotAccepted: return "accepted";
        case kSnapshotNotState: return "not a saved state";
        case kSnapshotBadVersion: return "saved by another version";
        case kSnapshotTruncated: return "cut short";
        case kSnapshotDamaged: return "damaged";
        case kSnapshotOtherData: return "saved on other data";
        case kSnapshotNoMemory: return "out of memory";
    }
    return "refused";
}

int snapshot_save(const Director *d, StateOut *out)
{
    if (!d || !out || !d->sound) return -1;
    state_out_rewind(out);
    state_put(out, kMagic, sizeof kMagic);
    state_io(out, kSnapshotVersion);
    state_io(out, uint32_t{0});  // the size, once known
    state_io(out, d->data_checksum);

    size_t at = state_section_begin(out, kDirectorTag);
    director_io(out, *d);
    state_section_end(out, at);
    at = state_section_begin(out, kScaffoldTag);
    scaffold_state_save(&d->game, &d->ship, out);
    state_section_end(out, at);
    if (d->vm) {
        at = state_section_begin(out, kVmTag);
        vm_state_save(d->vm, out);
        state_section_end(out, at);
    }
    at = state_section_begin(out, kSoundTag);
    sound_state_save(d->sound, out);
    state_section_end(out, at);

    if (out->failed || out->size > UINT32_MAX - 4) return -1;
    const uint32_t total = uint32_t(out->size + 4);
    for (int i = 0; i < 4; i++) out->data[12 + i] = uint8_t(total >> (8 * i));
    state_io(out, crc_of(out->data, out->size));
    return out->failed ? -1 : 0;
}

int snapshot_load(Director *d, const uint8_t *bytes, size_t size, SnapshotRefusal *why)
{
    SnapshotRefusal ignored;
    if (!why) why = &ignored;
    *why = kSnapshotNotState;
    if (!d || !d->sound || !bytes || size < kSnapshotHeaderSize + 4 || std::memcmp(bytes, kMagic, 8) != 0)
        return -1;
    *why = kSnapshotBadVersion;
    if (read_u32(bytes + 8) != kSnapshotVersion) return -1;
    const uint32_t stated = read_u32(bytes + 12);
    *why = kSnapshotTruncated;
    if (size < stated) return -1;
    *why = kSnapshotDamaged;
    if (stated < kSnapshotHeaderSize + 4 || size != stated || read_u32(bytes + size - 4) != crc_of(bytes, size - 4))
        return -1;
    *why = kSnapshotOtherData;
    if (read_u32(bytes + 16) != d->data_checksum) return -1;

    // The running state is kept aside first: a snapshot that passes its CRC can still hold a
    // section that is impossible, found only when half of the engine has taken the rest.
    *why = kSnapshotNoMemory;
    if (snapshot_save(d, &d->snapshot_backup) != 0) return -1;
    if (load_sections(d, bytes, size) == 0) {
        *why = kSnapshotAccepted;
        return 0;
    }
    // A snapshot of this very state loads: only memory for a chunk buffer could fail it.
    load_sections(d, d->snapshot_backup.data, d->snapshot_backup.size);
    *why = kSnapshotDamaged;
    return -1;
}
