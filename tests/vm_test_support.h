// Test helpers for the script VM: a bytecode builder that reads like the program it
// assembles, and a rig that packs chunks into a synthetic SGM1.DAT and creates a VM on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assets/assets.h"
#include "assets/packing.h"
#include "vm/isa.h"
#include "vm/vm.h"

// Comparison codes (EQ ... TZ, TNZ) and operation types (MOV ... SAR), from the
// instruction-set table; AND_ZERO and AND_NONZERO are the test-side names of TZ and TNZ.
using enum vm_cmp::Code;
using enum vm_alu::Type;
constexpr vm_cmp::Code AND_ZERO = TZ, AND_NONZERO = TNZ;

// Holds an index into the builder's bound_ list, not a position in the code. A label means
// something only to the Bytecode that made it: given to another builder, the same id would pick
// that builder's own entry or run past its list.
struct Label {
    int id;
};

// Each method appends its bytes at the end and returns the builder, so calls chain in program
// order. Jump targets may be labels that are not bound yet: word(Label) leaves a zero placeholder
// and a fixup, and bytes() writes the real positions into a copy. Positions are 16 bits wide, so a
// program has to stay below 65536 bytes.
class Bytecode {
public:
    // Starts with an entry table of `entries` words; entry 0 points right after the table
    // unless another position is bound with entry().
    explicit Bytecode(int entries = 1)
    {
        // The table is filled before any code, so each entry starts out valid. With two entries it
        // takes 4 bytes and both words hold 4, the position of the first instruction.
        code_.assign(2 * entries, 0);
        for (int e = 0; e < entries; e++) set_word(2 * e, static_cast<uint16_t>(2 * entries));
    }

    uint16_t here() const { return static_cast<uint16_t>(code_.size()); }
    Label label()
    {
        // -1 marks a label without a position, which bytes() reports if a fixup still refers to
        // it.
        bound_.push_back(-1);
        return Label{static_cast<int>(bound_.size()) - 1};
    }
    // Reads the position at once, with no fixup, so the label must be bound first; an unbound one
    // gives 0xFFFF. For a forward reference pass the label itself.
    uint16_t address(Label l) const { return static_cast<uint16_t>(bound_[l.id]); }
    Bytecode &bind(Label l)
    {
        // Binding again replaces the position, and since fixups are resolved only in bytes(),
        // earlier references to the label move along with it.
        bound_[l.id] = here();
        return *this;
    }
    Bytecode &entry(int e)
    {
        // Overwrites a word of the table made by the constructor, so e must be below the number of
        // entries given there. A larger e would land in the code or past its end.
        set_word(2 * e, here());
        return *this;
    }
    Bytecode &entry(int e, uint16_t at)
    {
        // For an entry that starts somewhere other than the current end, such as a position kept
        // from here() or address().
        set_word(2 * e, at);
        return *this;
    }

    Bytecode &byte(uint8_t v)
    {
        code_.push_back(v);
        return *this;
    }
    // Low byte first: 0x1234 is appended as 34 12.
    Bytecode &word(uint16_t v) { return byte(v & 0xFF).byte(v >> 8); }
    Bytecode &word(Label l)
    {
        // The fixup is recorded before the placeholder is appended, so here() is still the
        // position of the placeholder's low byte.
        fixups_.push_back({here(), l.id});
        return word(0);
    }
    Bytecode &bytes(std::initializer_list<uint8_t> v)
    {
        for (uint8_t b : v) byte(b);
        return *this;
    }
    // Gives the next instruction a known position. Code already at or past that position is left
    // as it is, so check here() if the exact place matters.
    Bytecode &pad_to(uint16_t at)
    {
        while (here() < at) byte(OP_YIELD);
        return *this;
    }

    // Control flow.
    Bytecode &stop() { return byte(OP_STOP); }
    Bytecode &end() { return byte(OP_END); }
    Bytecode &free_others() { return byte(OP_KILLOTHERS); }
    Bytecode &quit() { return byte(OP_QUIT); }
    Bytecode &yield() { return byte(OP_YIELD); }
    template <typename T>
    Bytecode &jump(T t)
    {
        // T picks the word() overload: a number is written as it is, a Label becomes a fixup. The
        // other templates taking a target or a data position work the same way.
        return byte(OP_JMP).word(t);
    }
    Bytecode &delay(uint16_t n) { return byte(OP_WAIT).word(n); }
    Bytecode &wait_key() { return byte(OP_WAITKEY); }
    template <typename T>
    Bytecode &call(T t)
    {
        return byte(OP_CALL).word(t);
    }
    Bytecode &ret() { return byte(OP_RET); }
    Bytecode &loop(uint16_t n) { return byte(OP_LOOP).word(n); }
    Bytecode &loop_end() { return byte(OP_NEXT); }
    Bytecode &native(uint16_t entry) { return byte(OP_NATIVE).word(entry); }
    // The zero comes before each number, the reverse of what word() would write for a small value:
    // far_jump(3, 1) puts 00 03 00 01 after the opcode.
    Bytecode &far_jump(uint8_t chunk, uint8_t e) { return bytes({OP_FARJMP, 0, chunk, 0, e}); }
    Bytecode &set_lives_shown(uint16_t v) { return byte(OP_SETSHOWN).word(v); }
    Bytecode &lives_shown_from_lives() { return byte(OP_SHOWLIVES); }
    Bytecode &set_lives(uint16_t v) { return byte(OP_SETLIVES).word(v); }

    // Flags.
    Bytecode &flag_op(uint8_t k, uint8_t type, uint8_t imm) { return bytes({OP_FOP, k, type, imm}); }
    Bytecode &flag_op_flag(uint8_t k, uint8_t type, uint8_t j) { return bytes({OP_FOPF, k, type, j}); }
    // One condition of a list; cond_list() writes it as three bytes in this order.
    struct Cond {
        uint8_t k, c, imm;
    };
    template <typename T>
    Bytecode &if_flags(std::initializer_list<Cond> list, T t)
    {
        return cond_list(OP_JFL, list, t);
    }
    template <typename T>
    Bytecode &call_if_flags(std::initializer_list<Cond> list, T t)
    {
        return cond_list(OP_CFL, list, t);
    }

    // Spawns.
    template <typename T>
    Bytecode &spawn(T entry, uint16_t bits)
    {
        return byte(OP_SPAWN).word(entry).word(bits);
    }
    template <typename T>
    Bytecode &spawn_after(T entry, uint16_t bits)
    {
        return byte(OP_SPAWNAFTER).word(entry).word(bits);
    }
    template <typename T>
    Bytecode &spawn_highest(T entry, uint16_t bits)
    {
        return byte(OP_SPAWNTOP).word(entry).word(bits);
    }
    template <typename T>
    Bytecode &spawn_from(T entry, uint16_t bits, uint16_t first)
    {
        return byte(OP_SPAWNFROM).word(entry).word(bits).word(first);
    }
    template <typename T>
    Bytecode &spawn_from_self(T entry, uint16_t bits, uint16_t first)
    {
        return byte(OP_SPAWNSELF).word(entry).word(bits).word(first);
    }

    // Conditionals on locals (L, LW) and globals (G, GW).
    template <typename T>
    Bytecode &if_local(uint8_t k, uint8_t c, uint8_t imm, T t)
    {
        // The target comes last, after the condition, unlike in the flag lists, where it precedes
        // them. This form takes 6 bytes.
        return bytes({OP_JL, k, c, imm}).word(t);
    }
    template <typename T>
    Bytecode &if_local_word(uint8_t k, uint8_t c, uint16_t imm, T t)
    {
        // The immediate is a word here, which makes the instruction 7 bytes, one more than
        // if_local().
        return bytes({OP_JLW, k, c}).word(imm).word(t);
    }
    template <typename T>
    Bytecode &if_local_local(uint8_t k, uint8_t c, uint8_t j, T t)
    {
        return bytes({OP_JLL, k, c, j}).word(t);
    }
    template <typename T>
    Bytecode &if_local_word_word(uint8_t k, uint8_t c, uint8_t j, T t)
    {
        return bytes({OP_JLWLW, k, c, j}).word(t);
    }
    template <typename T>
    Bytecode &call_if_local(uint8_t k, uint8_t c, uint8_t imm, T t)
    {
        return bytes({OP_CL, k, c, imm}).word(t);
    }
    template <typename T>
    Bytecode &call_if_local_word(uint8_t k, uint8_t c, uint16_t imm, T t)
    {
        return bytes({OP_CLW, k, c}).word(imm).word(t);
    }
    template <typename T>
    Bytecode &if_var(uint8_t k, uint8_t c, uint8_t imm, T t)
    {
        return bytes({OP_JG, k, c, imm}).word(t);
    }
    template <typename T>
    Bytecode &if_var_word(uint8_t k, uint8_t c, uint16_t imm, T t)
    {
        return bytes({OP_JGW, k, c}).word(imm).word(t);
    }
    template <typename T>
    Bytecode &if_var_var(uint8_t k, uint8_t c, uint8_t j, T t)
    {
        return bytes({OP_JGG, k, c, j}).word(t);
    }
    template <typename T>
    Bytecode &if_var_word_word(uint8_t k, uint8_t c, uint8_t j, T t)
    {
        return bytes({OP_JGWGW, k, c, j}).word(t);
    }
    template <typename T>
    Bytecode &call_if_var(uint8_t k, uint8_t c, uint8_t imm, T t)
    {
        return bytes({OP_CG, k, c, imm}).word(t);
    }
    template <typename T>
    Bytecode &call_if_var_word(uint8_t k, uint8_t c, uint16_t imm, T t)
    {
        return bytes({OP_CGW, k, c}).word(imm).word(t);
    }

    // Arithmetic on vars.
    Bytecode &var_op(uint8_t k, uint8_t type, uint8_t imm) { return bytes({OP_GOP, k, type, imm}); }
    Bytecode &var_word_op(uint8_t k, uint8_t type, uint16_t imm)
    {
        return bytes({OP_GOPW, k, type}).word(imm);
    }
    Bytecode &var_op_var(uint8_t k, uint8_t type, uint8_t j) { return bytes({OP_GOPG, k, type, j}); }
    Bytecode &var_word_op_var(uint8_t k, uint8_t type, uint8_t j) { return bytes({OP_GOPWG, k, type, j}); }
    Bytecode &var_op_local(uint8_t k, uint8_t type, uint8_t j) { return bytes({OP_GOPL, k, type, j}); }
    Bytecode &var_word_op_local(uint8_t k, uint8_t type, uint8_t j) { return bytes({OP_GOPWL, k, type, j}); }
    // MOV through the byte form, so the value is limited to 8 bits; store_word() writes the 16-bit
    // one.
    Bytecode &store_byte(uint8_t k, uint8_t v) { return var_op(k, MOV, v); }
    Bytecode &store_word(uint8_t k, uint16_t v) { return var_word_op(k, MOV, v); }
    Bytecode &add_word(uint8_t k, uint16_t v) { return var_word_op(k, ADD, v); }

    // Actor searches and collision scans; a block follows (see block()).
    Bytecode &on_self() { return byte(OP_ONSELF); }
    Bytecode &on_each_class(uint16_t mask) { return byte(OP_ONEACH).word(mask); }
    Bytecode &on_first_class(uint16_t mask) { return byte(OP_ONFIRST).word(mask); }
    Bytecode &on_each_kind(uint16_t kind) { return byte(OP_ONEACHKIND).word(kind); }
    Bytecode &on_first_kind(uint16_t kind) { return byte(OP_ONFIRSTKIND).word(kind); }
    Bytecode &on_each_hit(uint16_t mask) { return byte(OP_HITALL).word(mask); }
    Bytecode &on_first_hit(uint16_t mask) { return byte(OP_HITFIRST).word(mask); }

    // Actor block operations.
    Bytecode &a_byte(uint8_t x, uint8_t type, uint8_t y) { return bytes({BLOCK_A_B, x, type, y}); }
    Bytecode &a_word(uint8_t x, uint8_t type, uint16_t imm) { return bytes({BLOCK_A_W, x, type}).word(imm); }
    Bytecode &a_word_a(uint8_t x, uint8_t type, uint8_t y) { return bytes({BLOCK_A_WA, x, type, y}); }
    Bytecode &v_word(uint8_t x, uint8_t type, uint16_t imm) { return bytes({BLOCK_V_W, x, type}).word(imm); }
    Bytecode &v_word_a(uint8_t x, uint8_t type, uint8_t y) { return bytes({BLOCK_V_WA, x, type, y}); }
    // The builder keeps no record of open blocks, so a test has to write this itself after the
    // block's operations.
    Bytecode &block_end() { return byte(BLOCK_END); }

    // Screen, text and sound instructions; T is a position (uint16_t) or a Label.
    Bytecode &picture(uint16_t w1) { return byte(OP_PICTURE).word(w1); }
    // Always 6 bytes: the opcode, the two arguments and three zero bytes.
    Bytecode &bind_image(uint8_t slot, uint8_t chunk) { return bytes({OP_BIND, slot, chunk, 0, 0, 0}); }
    Bytecode &define_glyphs(uint8_t k, uint8_t first, uint8_t count, uint16_t code)
    {
        return bytes({OP_GLYPHS, k, first, count}).word(code);
    }
    template <typename T>
    Bytecode &grid_shifted(uint16_t address, T grid, uint8_t shift)
    {
        // The shift follows the grid's position here, whereas blit() puts its shift straight after
        // the address.
        return byte(OP_GRIDSHIFT).word(address).word(grid).byte(shift);
    }
    template <typename T>
    Bytecode &grid_fixed(uint8_t kx, uint8_t ky, T grid)
    {
        return bytes({OP_GRIDFIXED, kx, ky}).word(grid);
    }
    template <typename T>
    Bytecode &grid(uint16_t address, T grid)
    {
        return byte(OP_GRID).word(address).word(grid);
    }
    template <typename T>
    Bytecode &grid_at(uint8_t kx, uint8_t ky, T grid)
    {
        return bytes({OP_GRIDAT, kx, ky}).word(grid);
    }
    template <typename T>
    Bytecode &grid_masked(uint16_t address, T grid)
    {
        return byte(OP_GRIDMASK).word(address).word(grid);
    }
    template <typename T>
    Bytecode &grid_masked_at(uint8_t kx, uint8_t ky, T grid)
    {
        return bytes({OP_GRIDMASKAT, kx, ky}).word(grid);
    }
    Bytecode &blit(uint16_t address, uint8_t shift, uint16_t width, uint16_t height, uint8_t k,
                   uint16_t offset, uint16_t planes)
    {
        // Bytes and words are mixed, 13 bytes in all. The order must be kept exactly, since
        // nothing in the stream marks where an operand starts.
        return byte(OP_BLIT).word(address).byte(shift).word(width).word(height).byte(k).word(offset).word(
            planes);
    }
    Bytecode &blit_at(uint8_t kx, uint8_t ky, uint16_t width, uint16_t height, uint8_t k, uint16_t offset,
                      uint16_t planes)
    {
        return bytes({OP_BLITAT, kx, ky}).word(width).word(height).byte(k).word(offset).word(planes);
    }
    Bytecode &fill(uint16_t address, uint8_t width, uint16_t height, uint8_t colour)
    {
        // The width is one byte but the height a word, so a width above 255 cannot be expressed.
        return byte(OP_FILL).word(address).byte(width).word(height).byte(colour);
    }
    Bytecode &fill_at(uint8_t kx, uint8_t ky, uint8_t width, uint16_t height, uint8_t colour)
    {
        return bytes({OP_FILLAT, kx, ky, width}).word(height).byte(colour);
    }
    template <typename T>
    Bytecode &set_palette(T at)
    {
        return byte(OP_PALETTE).word(at);
    }
    template <typename T>
    Bytecode &fade_target(T at)
    {
        return byte(OP_FADETO).word(at);
    }
    Bytecode &fade_step(uint8_t shift) { return bytes({OP_FADE, shift}); }
    Bytecode &music(uint8_t track) { return bytes({OP_MUSIC, track}); }
    Bytecode &effect(uint8_t n) { return bytes({OP_SFX, n}); }
    Bytecode &effect_var(uint8_t k) { return bytes({OP_SFXG, k}); }
    Bytecode &stop_sound() { return byte(OP_SILENCE); }
    Bytecode &sound4(uint8_t n) { return bytes({OP_SOUND4, n}); }
    template <typename T>
    Bytecode &print_text(T at)
    {
        return byte(OP_PRINT).word(at);
    }
    Bytecode &print2(uint16_t pos, uint8_t k, uint16_t attr)
    {
        return byte(OP_NUM2).word(pos).byte(k).word(attr);
    }
    Bytecode &print5(uint16_t pos, uint8_t k, uint16_t attr)
    {
        return byte(OP_NUM5).word(pos).byte(k).word(attr);
    }
    Bytecode &print8(uint16_t pos, uint8_t khigh, uint8_t klow, uint16_t attr)
    {
        // The two var numbers go in as single bytes, khigh before klow.
        return byte(OP_NUM8).word(pos).bytes({khigh, klow}).word(attr);
    }
    Bytecode &scroll_step() { return byte(OP_SCROLL); }
    Bytecode &refresh_tiles() { return byte(OP_TILES); }
    Bytecode &fill_map() { return byte(OP_FILLMAP); }
    Bytecode &draw_actors() { return byte(OP_SPRITES); }
    Bytecode &data(const std::vector<uint8_t> &v)
    {
        // The bytes are copied as they are, without fixups. A table holding positions of labels
        // has to be built with word(Label) instead.
        code_.insert(code_.end(), v.begin(), v.end());
        return *this;
    }

    std::vector<uint8_t> bytes() const
    {
        // The patching is done on a copy, so the builder can be extended and bytes() called again
        // later.
        std::vector<uint8_t> out = code_;
        for (const auto &f : fixups_) {
            int at = bound_[f.second];
            // The check does not stop the test: an unbound label is still written, as 0xFFFF.
            EXPECT_GE(at, 0) << "unbound label";
            out[f.first] = static_cast<uint8_t>(at);
            out[f.first + 1] = static_cast<uint8_t>(at >> 8);
        }
        return out;
    }

private:
    template <typename T>
    Bytecode &cond_list(uint8_t op, std::initializer_list<Cond> list, T t)
    {
        // The layout is opcode, count, target, then the conditions, so two conditions make 1 + 1 +
        // 2 + 6 = 10 bytes. The count is a single byte, which limits a list to 255.
        byte(op).byte(static_cast<uint8_t>(list.size())).word(t);
        for (const Cond &c : list) bytes({c.k, c.c, c.imm});
        return *this;
    }
    void set_word(size_t at, uint16_t v)
    {
        // Overwrites two bytes that must already exist; it never makes the code longer.
        code_[at] = static_cast<uint8_t>(v);
        code_[at + 1] = static_cast<uint8_t>(v >> 8);
    }

    std::vector<uint8_t> code_;
    // Indexed by Label::id: the label's position, or -1 until bind().
    std::vector<int> bound_;
    // Pairs of the placeholder's position in code_ and the id of the label that belongs there.
    std::vector<std::pair<uint16_t, int>> fixups_;
};

#ifdef VEXLAN_TEST_ASM_DIR
// An 8086 test routine assembled at build time from tests/asm/NAME.asm.
inline std::vector<uint8_t> test_asm(const char *name)
{
    // Binary mode keeps the machine code from being altered by newline translation. If the file
    // cannot be opened, the expectation fails and an empty vector is returned.
    std::ifstream in(std::string(VEXLAN_TEST_ASM_DIR) + "/" + name + ".bin", std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing assembled routine " << name;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
#endif

// A VM on a synthetic SGM1.DAT. Chunks not given are empty streams.
struct VmRig {
    AssetSet set{};
    Vm *vm = nullptr;

    // `stored` chunks go into the file as given (already packed), the others are packed here.
    explicit VmRig(const std::map<int, std::vector<uint8_t>> &chunks, int count = 12,
                   const std::map<int, std::vector<uint8_t>> &stored = {})
    {
        // Filled in chunk order without gaps, because a chunk's number is its place in this list.
        // Chunks numbered `count` or higher are left out silently: with the default 12, a chunk 12
        // in the map never reaches the file.
        std::vector<std::vector<uint8_t>> packed;
        for (int k = 0; k < count; k++) {
            // Looked up first, so a chunk given in both maps is taken from `stored`.
            if (auto st = stored.find(k); st != stored.end()) {
                packed.push_back(st->second);
                continue;
            }
            auto it = chunks.find(k);
            std::vector<uint8_t> raw = it == chunks.end() ? std::vector<uint8_t>{} : it->second;
            packed.push_back(assets_pack_chunk(raw.data(), raw.size()));
        }
        std::vector<uint8_t> image = assets_build_container(packed);
        // The image is a local vector, so its bytes are copied into a buffer that outlives the
        // constructor.
        set.sgm1 = static_cast<uint8_t *>(malloc(image.size()));
        memcpy(set.sgm1, image.data(), image.size());
        set.sgm1_size = image.size();
        // Has only the set to work from, so sgm1 and sgm1_size must be filled in before it.
        assets_parse_directory(&set);
        set.loaded = 1;
        EXPECT_EQ(vm_create(&vm, &set), 0);
    }
    // Stage 1: the main task runs entry 0 of chunk 2; `more` adds further chunks.
    explicit VmRig(const Bytecode &main, std::map<int, std::vector<uint8_t>> more = {},
                   const std::map<int, std::vector<uint8_t>> &stored = {})
        : VmRig(with_chunk(std::move(more), 2, main.bytes()), 12, stored)
    {
        // The delegated constructor has finished by now, so the VM exists and chunk 2 is already
        // in its assets.
        vm_start_stage(vm, 1);
    }
    // A copy would hold the same pointers, and both destructors would release them.
    VmRig(const VmRig &) = delete;
    VmRig &operator=(const VmRig &) = delete;
    ~VmRig()
    {
        // The VM was created on the set, so it goes first and the assets after it.
        vm_destroy(vm);
        assets_free(&set);
    }

    static std::map<int, std::vector<uint8_t>> with_chunk(std::map<int, std::vector<uint8_t>> m, int k,
                                                          std::vector<uint8_t> bytes)
    {
        // Replaces a chunk k already in the map, so the main program wins over a chunk 2 passed in
        // `more`. The function is static because it runs before the rig is constructed.
        m[k] = std::move(bytes);
        return m;
    }
    void frames(int n, uint16_t keys = 0)
    {
        // The keys are fed again before every step, so they count as held for all n frames.
        for (int i = 0; i < n; i++) {
            vm_feed_keys(vm, &keys);
            vm_step(vm);
        }
    }
    uint16_t var(int k) const { return var_word(vm, k); }
    uint16_t word(int slot, int off) const { return actor_word(vm, slot, off); }
    void set_word(int slot, int off, uint16_t v) { set_actor_word(vm, slot, off, v); }
};
