// Checks the assembled test driver (FPLAY.COM) and its song (SONG.DAT) against the contract the
// engine relies on, without running them: sizes, entry placement, the instructions reachable
// from the entry points, and the song's header, patches and event streams; and the demo's own
// song's streams the same way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

const std::string kDriverDir = VEXLAN_TEST_DRIVER_DIR;

// A file offset is an address minus this value, so the byte at entry 0x0801 is byte 0x0701 of
// FPLAY.COM. byte_at and DriverFiles::at both do this conversion.
constexpr uint32_t kLoadAddr = 0x0100;
// The song sits here in the same 64K as the driver, which leaves the driver 0x4000 - 0x0100 =
// 16128 bytes.
constexpr uint32_t kSongAddr = 0x4000;
constexpr uint32_t kCommandEntry = 0x0801;
constexpr uint32_t kStartupEntry = 0x0BD0;
constexpr uint32_t kTimerEntry = 0x1000;
constexpr uint32_t kTrackCountAddr = 0x0280;
constexpr double kFmRate = 7987200.0 / 144.0;   // FM sample rate at the PC-98's clock
constexpr double kSsgClock = 7987200.0 / 64.0;  // SSG tone = this / period

// A file that cannot be opened gives an empty vector and no error, so callers have to check for
// emptiness. The stream buffer iterators take the bytes raw; formatted reading would skip
// whitespace values.
std::vector<uint8_t> read_all(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------------------------
// Instruction walk. The driver's processor runs the 8086 set plus a few 80186 additions; this
// follows every path from an entry point, decoding lengths, and reports the first instruction
// the processor would not run, or a path that runs off into padding (HLT) or out of the file.

bool has_modrm(uint8_t op)
{
    // Below 0x40 the opcodes repeat in rows of eight: low bits 0-3 are the ModRM forms, 4 and 5
    // take an accumulator and an immediate, 6 and 7 are segment pushes and pops, prefixes or
    // decimal adjusts. So 0x05 (5) has no ModRM byte, while 0x2B (3) has one.
    if (op < 0x40) return (op & 7) < 4;
    return (op >= 0x80 && op <= 0x8F) || op == 0xC0 || op == 0xC1 || (op >= 0xC4 && op <= 0xC7) ||
           (op >= 0xD0 && op <= 0xD3) || op == 0xF6 || op == 0xF7 || op == 0xFE || op == 0xFF;
}

// Bytes of immediate data after the opcode and ModRM; -1 for an opcode the processor lacks.
int immediate_size(uint8_t op, uint8_t reg)
{
    // ModRM displacement bytes are not counted here, because walk_code adds them from mod and rm.
    // Branch offsets and the direct addresses of A0-A3 do count as immediate data.
    if (op < 0x40) {
        switch (op & 7) {
            case 0:
            case 1:
            case 2:
            case 3: return 0;
            case 4: return 1;
            case 5: return 2;
            case 6: return (op == 0x06 || op == 0x0E || op == 0x16 || op == 0x1E) ? 0 : -1;  // PUSH seg
            default: return (op == 0x07 || op == 0x17 || op == 0x1F) ? 0 : -1;               // POP seg
        }
    }
    if (op <= 0x61) return 0;  // INC, DEC, PUSH, POP, PUSHA, POPA
    if (op == 0x68) return 2;
    if (op == 0x6A) return 1;
    if (op >= 0x70 && op <= 0x7F) return 1;
    if (op == 0x80 || op == 0x82 || op == 0x83) return 1;
    if (op == 0x81) return 2;
    if (op >= 0x84 && op <= 0x99) return 0;
    if (op >= 0x9C && op <= 0x9F) return 0;
    if (op >= 0xA0 && op <= 0xA3) return 2;
    if ((op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF)) return 0;
    if (op == 0xA8) return 1;
    if (op == 0xA9) return 2;
    if (op >= 0xB0 && op <= 0xB7) return 1;
    if (op >= 0xB8 && op <= 0xBF) return 2;
    if (op == 0xC0 || op == 0xC1) return 1;
    if (op == 0xC2 || op == 0xCA) return 2;
    if (op == 0xC3 || op == 0xC4 || op == 0xC5 || op == 0xCB || op == 0xCF) return 0;
    if (op == 0xC6) return 1;
    if (op == 0xC7) return 2;
    if (op == 0xCD) return 1;
    if (op >= 0xD0 && op <= 0xD3) return 0;
    if (op == 0xD7) return 0;
    if (op >= 0xE0 && op <= 0xE7) return 1;
    if (op == 0xE8 || op == 0xE9) return 2;
    if (op == 0xEA) return 4;
    if (op == 0xEB) return 1;
    if (op >= 0xEC && op <= 0xEF) return 0;
    if (op == 0xF5 || (op >= 0xF8 && op <= 0xFD)) return 0;
    // The F6 and F7 groups share one opcode among several operations. Only reg values 0 and 1, the
    // TEST forms, carry an immediate, so without reg the length would be wrong and the walk would
    // lose its place.
    if (op == 0xF6) return reg < 2 ? 1 : 0;
    if (op == 0xF7) return reg < 2 ? 2 : 0;
    if (op == 0xFE || op == 0xFF) return 0;
    // What falls through here, leaving out the prefixes and HLT that walk_code handles first, is
    // the same set that EveryUnlistedOpcodeStops in fplay_cpu_test.cpp expects the emulated
    // processor to refuse. A change to one list needs the same change in the other.
    return -1;
}

bool is_prefix(uint8_t b)
{
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x66 || b == 0xF0 || b == 0xF2 ||
           b == 0xF3;
}

// One Walk can be passed to several walk_code calls. The sets then add up over the entry points,
// and code already visited from one entry is not decoded again from the next.
struct Walk {
    std::set<uint32_t> visited;  // addresses of decoded instructions
    std::set<uint8_t> opcodes;
    std::string error;  // first problem found, empty when none
};

// Follows all paths from entry through the driver image com (loaded at 0x0100).
void walk_code(const std::vector<uint8_t> &com, uint32_t entry, Walk &w)
{
    // Branch targets wait on this stack while the inner loop decodes straight ahead. A path ends
    // at a jump, a return or an address already visited, and then the next target is taken.
    std::vector<uint32_t> todo{entry};
    auto byte_at = [&](uint32_t addr) -> int {
        // Addresses from 0x4000 up count as outside even if the file reaches that far, because the
        // song replaces whatever was loaded there.
        if (addr < kLoadAddr || addr - kLoadAddr >= com.size() || addr >= kSongAddr) return -1;
        return com[addr - kLoadAddr];
    };
    auto fail = [&](uint32_t addr, const char *what) {
        if (w.error.empty()) {
            char buf[96];
            snprintf(buf, sizeof buf, "%s at %04X (from entry %04X)", what, addr, entry);
            w.error = buf;
        }
    };
    while (!todo.empty() && w.error.empty()) {
        uint32_t ip = todo.back();
        todo.pop_back();
        for (;;) {
            // Each address is decoded once, which is what ends the walk on loops in the driver's
            // code. The address recorded is that of the first prefix, if there is one, since ip
            // has not yet moved past the prefixes.
            if (!w.visited.insert(ip).second) break;
            uint32_t at = ip;
            int b = byte_at(ip);
            while (b >= 0 && is_prefix(uint8_t(b))) b = byte_at(++ip);
            if (b < 0) {
                fail(at, "code runs outside the driver");
                return;
            }
            const uint8_t op = uint8_t(b);
            // immediate_size would refuse 0xF4 as well, but running into padding means a path lost
            // its way, so it gets its own message first.
            if (op == 0xF4) {
                fail(at, "path runs into HLT padding");
                return;
            }
            // INT has a valid length in immediate_size, so it has to be refused here. Otherwise
            // the walk would pass over it as an ordinary two-byte instruction.
            if (op == 0xCD) {
                fail(at, "software interrupt");
                return;
            }
            uint32_t len = 1;
            uint8_t reg = 0;
            if (has_modrm(op)) {
                int m = byte_at(ip + 1);
                if (m < 0) {
                    fail(at, "truncated instruction");
                    return;
                }
                reg = uint8_t((m >> 3) & 7);
                const int mod = m >> 6, rm = m & 7;
                // Mod 1 adds a displacement byte and mod 2 adds two. Mod 0 with rm 6 is the
                // exception, a bare 16-bit address without a register. For C6 06 34 12 05 the
                // ModRM byte is 0x06, so len is 4 here and the immediate makes it 5.
                len = 2 + (mod == 1 ? 1 : mod == 2 ? 2 : (mod == 0 && rm == 6) ? 2 : 0);
            }
            const int imm = immediate_size(op, reg);
            if (imm < 0) {
                fail(at, "instruction the processor does not implement");
                return;
            }
            len += uint32_t(imm);
            w.opcodes.insert(op);
            // Offsets count from the end of the instruction. ip already points at the opcode
            // behind any prefixes, so len must not include them.
            const uint32_t next = ip + len;
            // The offset is signed. E2 FD at 0x1000 has next = 0x1002 and goes to 0x0FFF. The mask
            // keeps the result within 64K.
            auto rel8 = [&] { return uint32_t(next + int8_t(byte_at(ip + 1))) & 0xFFFF; };
            // No sign extension is needed, since the 16-bit mask gives the same result: with next
            // = 0x0103, offset 0xFFFD sums to 0x10100 and becomes 0x0100.
            auto rel16 = [&] {
                return uint32_t(next + uint32_t(byte_at(ip + 1) | byte_at(ip + 2) << 8)) & 0xFFFF;
            };
            // Both outcomes are followed: the target is queued and decoding goes on at next. E0-E3
            // are the LOOP forms and JCXZ.
            if ((op >= 0x70 && op <= 0x7F) || (op >= 0xE0 && op <= 0xE3)) {
                todo.push_back(rel8());
            } else if (op == 0xE8) {
                // A call is assumed to return, so the bytes after it are walked as code too.
                todo.push_back(rel16());
            } else if (op == 0xE9) {
                todo.push_back(rel16());
                break;
            } else if (op == 0xEB) {
                todo.push_back(rel8());
                break;
            } else if (op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF || op == 0xEA ||
                       (op == 0xFF && (reg == 4 || reg == 5))) {
                // The path ends here. FF /4 and /5 jump to an address known only at run time, so
                // their targets are not followed. Code reached solely through such a jump is
                // checked only if another path leads to it.
                break;
            }
            ip = next;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Song file

enum Kind { kFm, kSsg, kRhythm };
constexpr int kMusicParts = 7;
// The index is the part's place in a track's row of the track table. The single-track tests use 5
// for the SSG part and 6 for the rhythm part directly, so they depend on this order.
const Kind kPartKind[kMusicParts] = {kFm, kFm, kFm, kFm, kFm, kSsg, kRhythm};
// One byte for algorithm and feedback, then four slots of six bytes: 1 + 4 * 6 = 25.
constexpr size_t kPatchSize = 25;

// All words are little-endian and all table entries are offsets from the start of the file. Reads
// past the end return 0, so a short file shows up as zero counts and offsets.
struct Song {
    std::vector<uint8_t> d;
    unsigned rd8(size_t o) const { return o < d.size() ? d[o] : 0; }
    unsigned rd16(size_t o) const { return rd8(o) | rd8(o + 1) << 8; }
    unsigned tracks() const { return rd8(4); }
    unsigned effects() const { return rd8(5); }
    unsigned patches() const { return rd8(6); }
    unsigned patch_table() const { return rd16(8); }
    unsigned track_table() const { return rd16(10); }
    unsigned effect_table() const { return rd16(12); }
    unsigned part_stream(unsigned track, int part) const
    {
        // A track's row is seven words, or 14 bytes. Part 5 of track 2 is therefore read at
        // track_table() + 28 + 10. An offset of 0 marks a part the track does not use.
        return rd16(track_table() + track * kMusicParts * 2 + unsigned(part) * 2);
    }
};

// What one stream does, as the driver would play it.
struct StreamInfo {
    std::string error;
    bool loops = false;
    uint32_t lead_ticks = 0;        // ticks before the loop point
    // Both tick counts are filled in only when the walk reaches an end or a jump. Without a loop,
    // lead_ticks stays 0 and this holds the full length.
    uint32_t loop_ticks = 0;        // ticks of one pass through the loop (or of the whole stream)
    std::vector<unsigned> notes;    // note numbers / rhythm masks played
    std::vector<unsigned> patches;  // patches selected
    std::vector<unsigned> pitches;  // raw pitch words played
    unsigned volume = 12;           // last volume set (SSG default 12)
    unsigned gate = 1;              // last gate setting
};

StreamInfo walk_stream(const Song &s, unsigned start, Kind kind)
{
    StreamInfo info;
    // The keys are the offsets where events start, so a jump into the middle of an event is not
    // found here and counts as an error.
    std::map<unsigned, uint32_t> tick_at;  // event offset -> ticks elapsed before it
    uint32_t ticks = 0;
    unsigned o = start;
    // n covers the event byte and its operands. It must be checked before the operands are read,
    // because rd8 would return 0 past the end and hide the truncation.
    auto need = [&](unsigned n) {
        if (o + n > s.d.size()) {
            info.error = "event runs past the end of the file at " + std::to_string(o);
            return false;
        }
        return true;
    };
    auto duration = [&](unsigned d) {
        if (d == 0) info.error = "zero length at " + std::to_string(o);
        ticks += d;
    };
    // An error set inside an event does not leave the loop at once; the rest of the event is
    // handled and this condition then ends the walk.
    for (int guard = 0; guard < 100000 && info.error.empty(); guard++) {
        // Recorded before the event is decoded, so a jump to its own offset is found in the map
        // and ends as a loop of zero ticks, which is reported.
        tick_at[o] = ticks;
        if (!need(1)) break;
        const unsigned ev = s.rd8(o);
        if (ev < 0x80) {
            if (!need(2)) break;
            if (kind == kRhythm && (ev == 0 || ev > 0x3F))
                info.error = "rhythm mask outside 0x01-0x3F at " + std::to_string(o);
            // Eight octaves of twelve notes starting at 12 end at 12 + 96 - 1 = 107.
            if (kind != kRhythm && (ev < 12 || ev > 107))
                info.error = "note outside the driver's octaves 0-7 at " + std::to_string(o);
            info.notes.push_back(ev);
            duration(s.rd8(o + 1));
            o += 2;
        } else if (ev == 0x80 || ev == 0x84) {
            // Both events only let time pass as far as this walk is concerned, so they add ticks
            // and leave notes and pitches alone.
            if (!need(2)) break;
            duration(s.rd8(o + 1));
            o += 2;
        } else if (ev == 0x81) {
            if (!need(2)) break;
            if (kind != kFm) info.error = "patch event on a non-FM part";
            if (s.rd8(o + 1) >= s.patches()) info.error = "patch number out of range";
            info.patches.push_back(s.rd8(o + 1));
            o += 2;
        } else if (ev == 0x82) {
            if (!need(2)) break;
            info.volume = s.rd8(o + 1);
            if (kind == kSsg && info.volume > 15) info.error = "SSG volume above 15";
            if (kind == kRhythm && info.volume > 63) info.error = "rhythm level above 63";
            o += 2;
        } else if (ev == 0x83) {
            if (!need(2)) break;
            info.gate = s.rd8(o + 1);
            o += 2;
        } else if (ev == 0x85) {
            if (!need(4)) break;
            const unsigned w = s.rd16(o + 1);
            // An FM pitch word holds the F-number in bits 0-10 and the block in bits 11-13.
            // Anything in the top two bits would mean a block of 8 or more.
            if (kind == kFm && (w >> 14) != 0) info.error = "FM pitch word above block 7";
            if (kind == kSsg && (w == 0 || w > 0xFFF)) info.error = "SSG period outside 1-4095";
            if (kind == kRhythm) info.error = "pitch event on the rhythm part";
            info.pitches.push_back(w);
            duration(s.rd8(o + 3));
            o += 4;
        } else if (ev == 0xFE) {
            info.loop_ticks = ticks;
            return info;
        } else if (ev == 0xFF) {
            if (!need(3)) break;
            // The operand is an offset from the start of the file, as in the tables, and not a
            // distance from this event.
            const unsigned target = s.rd16(o + 1);
            auto it = tick_at.find(target);
            if (it == tick_at.end()) {
                info.error = "jump to " + std::to_string(target) +
                             ", which is not an earlier event of the same stream";
                break;
            }
            info.loops = true;
            // With 48 ticks before the target and 240 at the jump, the lead is 48 and the loop
            // 192.
            info.lead_ticks = it->second;
            info.loop_ticks = ticks - it->second;
            if (info.loop_ticks == 0) info.error = "loop that takes no time (the driver would stop it)";
            return info;
        } else {
            info.error = "undefined event byte " + std::to_string(ev) + " at " + std::to_string(o);
        }
    }
    // A truncated stream has already set its own error, so this is left for a walk that used up
    // the guard count.
    if (info.error.empty()) info.error = "stream does not end";
    return info;
}

// SetUp loads both files afresh for each test. Its ASSERTs keep the test body from running when
// either file is empty, so the bodies may read without checking for that again.
class DriverFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        com = read_all(kDriverDir + "/FPLAY.COM");
        song.d = read_all(kDriverDir + "/SONG.DAT");
        ASSERT_FALSE(com.empty()) << "FPLAY.COM not built in " << kDriverDir;
        ASSERT_FALSE(song.d.empty()) << "SONG.DAT not built in " << kDriverDir;
    }
    // vector::at throws for an address beyond the file. An address below 0x0100 wraps to a huge
    // index and throws too.
    uint8_t at(uint32_t addr) const { return com.at(addr - kLoadAddr); }
    // n must be below song.patches() and the patch table must lie inside the file. The pointer
    // refers to song.d and holds only while that vector is unchanged.
    const uint8_t *patch(unsigned n) const { return &song.d[song.patch_table() + n * kPatchSize]; }

    std::vector<uint8_t> com;
    Song song;
};

// ---------------------------------------------------------------------------------------------

TEST_F(DriverFiles, DriverFitsBelowTheSongAndHoldsEveryEntryPoint)
{
    // 65280 is 65536 - 0x0100, the room in one segment above the load address.
    EXPECT_LE(com.size(), 65280u);
    // SONG.DAT is copied over anything at 0x4000 and above
    EXPECT_LE(com.size(), kSongAddr - kLoadAddr);
    // the timer routine, the highest entry, must be inside the file
    EXPECT_GT(com.size(), kTimerEntry - kLoadAddr + 16);
    // 49152 is 65536 - 0x4000, so the song must end by the top of the 64K memory.
    EXPECT_LE(song.d.size(), 49152u);
}

TEST_F(DriverFiles, EntryPointsStartRoutinesRightAfterPadding)
{
    // Padding is HLT, so a routine shifted by even one byte shows here: the entry byte would be
    // padding, or the byte before it would be code.
    for (uint32_t entry : {kCommandEntry, kStartupEntry, kTimerEntry}) {
        SCOPED_TRACE(entry);
        EXPECT_NE(at(entry), 0xF4) << "entry is padding";
        EXPECT_NE(at(entry), 0x00) << "entry is zero fill";
        EXPECT_EQ(at(entry - 1), 0xF4) << "entry point lies inside earlier code";
    }
}

TEST_F(DriverFiles, TrackCountIsLeftForStartUpToFillIn)
{
    // The count comes from the song header at start-up; a song the driver rejects leaves 0 and
    // the engine then treats the driver as not ready.
    EXPECT_EQ(at(kTrackCountAddr), 0);
    // The tests below look at tracks 0, 1 and 2 by number.
    EXPECT_GE(song.tracks(), 3u);
}

TEST_F(DriverFiles, EveryReachableInstructionIsOneTheProcessorRuns)
{
    Walk w;
    // All three walks share w, so an error found from one entry also keeps the later walks from
    // starting.
    for (uint32_t entry : {kCommandEntry, kStartupEntry, kTimerEntry}) walk_code(com, entry, w);
    EXPECT_EQ(w.error, "");
    // the walk must actually have covered code: the routines, their helpers and the sequencer
    EXPECT_GT(w.visited.size(), 150u);
    // the chip is reached through OUT DX only; port-immediate forms and port reads are unused
    EXPECT_TRUE(w.opcodes.count(0xEE));
    // The word form 0xEF is on the list as well, which leaves OUT DX, AL as the only port
    // instruction allowed.
    for (uint8_t op : {0xE4, 0xE5, 0xE6, 0xE7, 0xEC, 0xED, 0xEF})
        EXPECT_FALSE(w.opcodes.count(op)) << "opcode " << int(op);
    // the interrupt-like routines return with IRET, start-up with RET
    EXPECT_TRUE(w.opcodes.count(0xCF));
    EXPECT_TRUE(w.opcodes.count(0xC3));
}

TEST_F(DriverFiles, SongHeaderAndTablesLieInsideTheFile)
{
    ASSERT_GE(song.d.size(), 16u);
    EXPECT_EQ(std::string(song.d.begin(), song.d.begin() + 4), "VXSG");
    EXPECT_EQ(song.rd8(7), 1u) << "format version";
    EXPECT_GE(song.effects(), 1u);
    EXPECT_GE(song.patches(), 1u);
    EXPECT_LE(song.patch_table() + song.patches() * kPatchSize, song.d.size());
    EXPECT_LE(song.track_table() + song.tracks() * kMusicParts * 2, song.d.size());
    EXPECT_LE(song.effect_table() + song.effects() * 2, song.d.size());
    for (unsigned p = 0; p < song.patches(); p++) {
        const uint8_t *pt = patch(p);
        for (int slot = 0; slot < 4; slot++) {
            // Slot groups start at bytes 1, 7, 13 and 19 of the patch, and the last one ends at
            // byte 24.
            const uint8_t *op = pt + 1 + slot * 6;
            SCOPED_TRACE("patch " + std::to_string(p) + " slot " + std::to_string(slot + 1));
            EXPECT_LT(op[1], 128) << "TL is 7 bits";
            EXPECT_NE(op[5] & 0x0F, 0) << "release rate 0 would never fall silent after stop";
        }
    }
}

TEST_F(DriverFiles, EveryStreamIsWellFormedAndPartsOfATrackStayInStep)
{
    for (unsigned t = 0; t < song.tracks(); t++) {
        // Equal timings collapse into one entry, so a track in step leaves exactly one. Parts of
        // 192 and 96 ticks count as two, even though the shorter would line up again every second
        // pass.
        std::set<std::pair<uint32_t, uint32_t>> timings;  // (ticks before the loop, loop length)
        int used = 0;
        for (int p = 0; p < kMusicParts; p++) {
            const unsigned off = song.part_stream(t, p);
            if (off == 0) continue;
            used++;
            SCOPED_TRACE("track " + std::to_string(t) + " part " + std::to_string(p));
            StreamInfo info = walk_stream(song, off, kPartKind[p]);
            EXPECT_EQ(info.error, "");
            EXPECT_TRUE(info.loops) << "music parts loop until stopped";
            timings.insert({info.lead_ticks, info.loop_ticks});
        }
        EXPECT_GE(used, 1) << "track " << t << " plays nothing";
        EXPECT_LE(timings.size(), 1u) << "track " << t << " parts drift apart on looping";
    }
}

TEST_F(DriverFiles, EffectsEndAndUseAnFmPatch)
{
    for (unsigned e = 0; e < song.effects(); e++) {
        SCOPED_TRACE(e);
        StreamInfo info = walk_stream(song, song.rd16(song.effect_table() + e * 2), kFm);
        EXPECT_EQ(info.error, "");
        EXPECT_FALSE(info.loops) << "an effect must end on its own";
        EXPECT_FALSE(info.patches.empty());
        EXPECT_FALSE(info.notes.empty() && info.pitches.empty());
        // An effect does not loop, so loop_ticks is its whole length.
        EXPECT_GT(info.loop_ticks, 0u);
    }
}

TEST_F(DriverFiles, TrackZeroIsAPureSineAtA440)
{
    for (int p = 1; p < kMusicParts; p++)
        EXPECT_EQ(song.part_stream(0, p), 0u) << "track 0 must be the sine alone";
    StreamInfo info = walk_stream(song, song.part_stream(0, 0), kFm);
    ASSERT_EQ(info.error, "");
    ASSERT_EQ(info.patches.size(), 1u);
    ASSERT_EQ(info.pitches.size(), 1u);
    EXPECT_TRUE(info.notes.empty());
    EXPECT_EQ(info.gate, 0u) << "the tone is never keyed off";

    const uint8_t *pt = patch(info.patches[0]);
    EXPECT_EQ(pt[0] & 7, 7) << "algorithm 7: every slot goes straight to the output";
    EXPECT_EQ(pt[0] >> 3, 0) << "no feedback";
    int audible = 0;
    for (int slot = 0; slot < 4; slot++) {
        const uint8_t *op = pt + 1 + slot * 6;
        // A total level of 127 is full attenuation, so such a slot is silent and its other
        // settings do not matter.
        if (op[1] == 127) continue;
        audible++;
        EXPECT_EQ(op[0], 0x01) << "DT 0, MUL 1";
        EXPECT_EQ(op[3] & 0x80, 0) << "no amplitude modulation";
        // Either condition holds the level: with decay rate 0 the decay does not proceed, and with
        // sustain level 0 it ends at the peak where it starts.
        EXPECT_TRUE((op[3] & 0x1F) == 0 || (op[5] >> 4) == 0) << "tone must not decay";
        EXPECT_EQ(op[4], 0) << "no sustain decay";
    }
    EXPECT_EQ(audible, 1);

    const unsigned w = info.pitches[0];
    const unsigned block = w >> 11, fnum = w & 0x7FF;
    // The YM2608 tone is fnum * 2^(block - 1) * rate / 2^20. Block 4 with F-number 1040 gives
    // about 440.1 Hz, and one F-number step there is about 0.42 Hz, so the 0.5 Hz tolerance allows
    // little more than one step.
    const double hz = fnum * std::ldexp(kFmRate, int(block) - 1) / 1048576.0;
    EXPECT_NEAR(hz, 440.0, 0.5);
}

TEST_F(DriverFiles, TrackOneIsAnSsgToneAtA440Alone)
{
    for (int p = 0; p < kMusicParts; p++) {
        if (p != 5) {
            EXPECT_EQ(song.part_stream(1, p), 0u) << "track 1 must be the SSG tone alone";
        }
    }
    StreamInfo info = walk_stream(song, song.part_stream(1, 5), kSsg);
    ASSERT_EQ(info.error, "");
    ASSERT_EQ(info.pitches.size(), 1u);
    EXPECT_GT(info.volume, 0u);
    EXPECT_EQ(info.gate, 0u);
    // The period is a whole number, so 440 Hz is not met exactly: 124800 / 284 is about 439.4 and
    // 124800 / 283 about 441.0. The tolerance is one percent.
    EXPECT_NEAR(kSsgClock / info.pitches[0], 440.0, 4.4);
}

TEST_F(DriverFiles, TrackTwoSoundsFmSsgAndRhythm)
{
    std::set<unsigned> fm_patches;
    int fm_parts = 0;
    for (int p = 0; p < 5; p++) {
        const unsigned off = song.part_stream(2, p);
        if (off == 0) continue;
        // info.error is not looked at here, since the test of all streams already covers it.
        StreamInfo info = walk_stream(song, off, kFm);
        if (!info.notes.empty()) fm_parts++;
        fm_patches.insert(info.patches.begin(), info.patches.end());
    }
    EXPECT_GE(fm_parts, 2);
    fm_patches.erase(0);  // the sine is for the tone test, not a real instrument
    EXPECT_GE(fm_patches.size(), 2u);
    ASSERT_NE(song.part_stream(2, 5), 0u);
    EXPECT_FALSE(walk_stream(song, song.part_stream(2, 5), kSsg).notes.empty());
    ASSERT_NE(song.part_stream(2, 6), 0u);
    StreamInfo rhythm = walk_stream(song, song.part_stream(2, 6), kRhythm);
    EXPECT_FALSE(rhythm.notes.empty());
    EXPECT_GT(rhythm.volume, 0u);
}

// The demo's song (demo/song.asm): every stream well-formed, the parts of a track in step,
// whether they loop (the tunes) or all end together (the game-over phrase); effects end.
TEST(DemoSongFiles, StreamsAreWellFormedAndPartsOfATrackStayInStep)
{
    // This test uses no driver binary, so it loads its song itself instead of going through the
    // DriverFiles fixture.
    Song song;
    song.d = read_all(std::string(VEXLAN_DEMO_DIR) + "/SONG.DAT");
    ASSERT_GE(song.d.size(), 16u) << "SONG.DAT not built in " << VEXLAN_DEMO_DIR;
    EXPECT_EQ(std::string(song.d.begin(), song.d.begin() + 4), "VXSG");
    EXPECT_LE(song.track_table() + song.tracks() * kMusicParts * 2, song.d.size());
    EXPECT_LE(song.effect_table() + song.effects() * 2, song.d.size());
    int looping = 0, ending = 0;
    for (unsigned t = 0; t < song.tracks(); t++) {
        // The loop flag is part of the key. Otherwise a part that ends after 192 ticks would look
        // the same as one that loops over 192 ticks from its start.
        std::set<std::tuple<bool, uint32_t, uint32_t>> timings;  // (loops, lead, loop or whole length)
        for (int p = 0; p < kMusicParts; p++) {
            const unsigned off = song.part_stream(t, p);
            if (off == 0) continue;
            SCOPED_TRACE("track " + std::to_string(t) + " part " + std::to_string(p));
            StreamInfo info = walk_stream(song, off, kPartKind[p]);
            EXPECT_EQ(info.error, "");
            if (kPartKind[p] == kFm) {
                EXPECT_FALSE(info.patches.empty()) << "an FM part sets its patch";
            }
            timings.insert({info.loops, info.lead_ticks, info.loop_ticks});
        }
        // Exactly one entry also rules out a track with no parts at all. It has to be an ASSERT,
        // because the next line reads the first element.
        ASSERT_EQ(timings.size(), 1u) << "track " << t << ": parts out of step";
        (std::get<0>(*timings.begin()) ? looping : ending)++;
    }
    EXPECT_GE(looping, 4) << "title and stage tunes";
    EXPECT_GE(ending, 1) << "the game-over phrase";
    for (unsigned e = 0; e < song.effects(); e++) {
        SCOPED_TRACE("effect " + std::to_string(e));
        StreamInfo info = walk_stream(song, song.rd16(song.effect_table() + e * 2), kFm);
        EXPECT_EQ(info.error, "");
        EXPECT_FALSE(info.loops) << "an effect must end on its own";
        EXPECT_FALSE(info.patches.empty());
    }
}

}  // namespace
