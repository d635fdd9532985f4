// Actor blocks: short operation lists in the script chunks that apply typed arithmetic
// to one target actor's record and to vars, plus the geometry they use and the
// hit-box overlap test of the collision scans.
//
// Angles: high byte = direction in 256 steps per turn (0x00 +x, 0x40 +y down,
// 0x80 -x, 0xC0 -y), low byte a fraction.
#include <array>

#include "vm/isa.h"
#include "vm/vm.h"

namespace {

// round(32767 * sin(i * pi / 128)), a quarter wave.
// clang-format off
constexpr uint16_t kSine[64] = {
    0,     804,   1608,  2410,  3212,  4011,  4808,  5602,  6393,  7179,  7962,
    8739,  9512,  10278, 11039, 11793, 12539, 13279, 14010, 14732, 15446, 16151,
    16846, 17530, 18204, 18868, 19519, 20159, 20787, 21403, 22005, 22594, 23170,
    23731, 24279, 24811, 25329, 25832, 26319, 26790, 27245, 27683, 28105, 28510,
    28898, 29268, 29621, 29956, 30273, 30571, 30852, 31113, 31356, 31580, 31785,
    31971, 32137, 32285, 32412, 32521, 32609, 32678, 32728, 32757};

// round(256 * tan(i * pi / 128)).
constexpr uint16_t kTangent[64] = {
    0,   6,   13,  19,  25,  32,  38,  44,  51,   57,   64,   71,   78,   85,   92,   99,
    106, 113, 121, 129, 137, 145, 153, 162, 171,  180,  190,  200,  210,  221,  232,  244,
    256, 269, 282, 297, 312, 328, 345, 363, 383,  404,  427,  452,  479,  509,  541,  578,
    618, 664, 715, 775, 844, 925, 1022, 1140, 1287, 1475, 1726, 2076, 2599, 3471, 5211, 10428};

// Length of each block operation; also the step by which an unrun block is skipped.
// 0xFF (end) is handled by the callers.
constexpr std::array<uint8_t, 256> kOpLength = [] {
  std::array<uint8_t, 256> length{};
  for (int op = 0; op < 256; op++) length[op] = static_cast<uint8_t>(vm_block_op_length(op));
  return length;
}();
// clang-format on
constexpr uint8_t op_length(uint8_t op)
{
    return kOpLength[op];
}

// (dx * 256) / dy limited to 0xFFFF, then the count of tangent entries <= it (1 to 64).
int tangent_steps(uint16_t dx, uint16_t dy)
{
    uint32_t m = (uint32_t{dx} * 256) / dy;
    if (m > 0xFFFF) m = 0xFFFF;
    int k = 0;
    while (k < 64 && kTangent[k] <= m) k++;
    return k;
}

}  // namespace

uint8_t actor_block_op_length(uint8_t op)
{
    return op_length(op);
}

int16_t actor_velocity(uint16_t angle, uint16_t speed)
{
    int dir = angle >> 8;
    int q;
    if (dir < 64)
        q = kSine[dir];
    else if (dir < 128)
        q = kSine[127 - dir];
    else if (dir < 192)
        q = -kSine[dir - 128];
    else
        q = -kSine[255 - dir];
    int c = static_cast<int8_t>(static_cast<uint16_t>(q) >> 8);
    int sp = static_cast<int8_t>(speed >> 8);
    return static_cast<int16_t>(c * sp);
}

uint16_t angle_to_point(const Vm *vm, int slot, int16_t tx, int16_t ty)
{
    if (!vm) return 0;
    int16_t x = static_cast<int16_t>(actor_word(vm, slot & 0xFF, ACTOR_X));
    int16_t y = static_cast<int16_t>(actor_word(vm, slot & 0xFF, ACTOR_Y));
    auto diff = [](int16_t a, int16_t b) { return static_cast<uint16_t>(a - b); };
    int dir;
    if (ty > y) {
        uint16_t dy = diff(ty, y);
        if (x < tx)
            dir = 0x40 - tangent_steps(diff(tx, x), dy);
        else
            dir = 0x3F + tangent_steps(diff(x, tx), dy);
    } else {
        uint16_t dy = diff(y, ty);
        if (x > tx) {
            if (dy == 0) return 0xC000;
            dir = 0xC0 - tangent_steps(diff(x, tx), dy);
        } else {
            if (dy == 0) return 0xBF00;
            dir = 0xBF + tangent_steps(diff(tx, x), dy);
        }
    }
    return static_cast<uint16_t>((dir & 0xFF) << 8);
}

uint16_t aim_step(const Vm *vm, int slot, int16_t tx, int16_t ty)
{
    if (!vm) return 0;
    uint16_t a = angle_to_point(vm, slot, tx, ty);
    uint16_t h = actor_word(vm, slot & 0xFF, ACTOR_HEADING);
    uint16_t r = actor_word(vm, slot & 0xFF, ACTOR_TURN_RATE);
    uint8_t d = static_cast<uint8_t>((a >> 8) - (h >> 8));
    if (d == 0x80) return 0;  // the point lies exactly behind
    if (d > 0x80) return static_cast<uint16_t>(h - r);
    return static_cast<uint16_t>(h + r);
}

bool boxes_overlap(int16_t ax, int16_t ay, int16_t a_left, int16_t a_right, int16_t a_top, int16_t a_bottom,
                   int16_t bx, int16_t by, int16_t b_left, int16_t b_right, int16_t b_top, int16_t b_bottom)
{
    auto add = [](int16_t p, int16_t o) { return static_cast<int16_t>(p + o); };
    int16_t al = add(ax, a_left), ar = add(ax, a_right), at = add(ay, a_top), ab = add(ay, a_bottom);
    int16_t bl = add(bx, b_left), br = add(bx, b_right), bt = add(by, b_top), bb = add(by, b_bottom);
    // Inclusive at A's bottom and right, exclusive at its top and left; a candidate whose
    // box ends above line 32 never overlaps.
    return ab >= bt && at < bb && bb >= 32 && ar >= bl && al < br;
}

bool actors_overlap(const Vm *vm, int a, int b)
{
    if (!vm) return false;
    auto w = [vm](int s, int off) { return static_cast<int16_t>(actor_word(vm, s & 0xFF, off)); };
    return boxes_overlap(w(a, ACTOR_X), w(a, ACTOR_Y), w(a, ACTOR_BOX_LEFT), w(a, ACTOR_BOX_RIGHT),
                         w(a, ACTOR_BOX_TOP), w(a, ACTOR_BOX_BOTTOM), w(b, ACTOR_X), w(b, ACTOR_Y),
                         w(b, ACTOR_BOX_LEFT), w(b, ACTOR_BOX_RIGHT), w(b, ACTOR_BOX_TOP),
                         w(b, ACTOR_BOX_BOTTOM));
}

// Each operation is a unit of the frame's work. A run is short (256 operations at most),
// so it always finishes; the interpreter ends the frame after the instruction.
void run_actor_block(Vm *vm, int code, int target, uint16_t *ip)
{
    if (!vm || !ip) return;
    vm_work_open(vm);
    uint8_t c = vm->task_chunk[code & 0xFF];
    const uint8_t *chunk = c < VM_CHUNK_SLOTS ? vm->chunk[c] : nullptr;
    uint32_t size = chunk ? vm->chunk_size[c] : 0;
    uint8_t *a = vm->script + ACTOR_BYTES * (target & 0xFF);  // target record; reaches past it
    uint8_t *v = vm->vars;
    uint16_t pos = *ip;
    auto b = [&](int k) { return rd8b(chunk, size, static_cast<uint16_t>(pos + k)); };
    // Both bytes of an immediate must lie inside the chunk; positions are 16-bit, so one
    // at 0xFFFF takes its high byte from 0x0000.
    auto w = [&](int k) {
        uint16_t at = static_cast<uint16_t>(pos + k), next = static_cast<uint16_t>(at + 1);
        return at < size && next < size ? static_cast<uint16_t>(chunk[at] | (chunk[next] << 8)) : uint16_t{0};
    };

    int n = 0;
    for (; n < 256; n++) {
        if (pos < size && chunk[pos] == BLOCK_END) {
            *ip = static_cast<uint16_t>(pos + 1);
            vm->work_left -= n;
            return;
        }
        uint8_t op = b(0), x = b(1), t = b(2), y = b(3), z = b(4);
        switch (op) {
            case BLOCK_A_B: a[x] = alu8(vm, t, a[x], y); break;
            case BLOCK_A_W: wr16(a + x, alu16(vm, t, rd16(a + x), w(3))); break;
            case BLOCK_A_BA: a[x] = alu8(vm, t, a[x], a[y]); break;
            case BLOCK_A_WA: wr16(a + x, alu16(vm, t, rd16(a + x), rd16(a + y))); break;
            case BLOCK_A_BV:
            case BLOCK_A_BV_ALT: a[x] = alu8(vm, t, a[x], v[y]); break;
            case BLOCK_A_WV:
            case BLOCK_A_WV_ALT: wr16(a + x, alu16(vm, t, rd16(a + x), rd16(v + y))); break;
            case BLOCK_V_B: v[x] = alu8(vm, t, v[x], y); break;
            case BLOCK_V_W: wr16(v + x, alu16(vm, t, rd16(v + x), w(3))); break;
            case BLOCK_V_BA: v[x] = alu8(vm, t, v[x], a[y]); break;
            case BLOCK_V_WA: wr16(v + x, alu16(vm, t, rd16(v + x), rd16(a + y))); break;
            case BLOCK_A_BVI: a[x] = alu8(vm, t, a[x], v[a[y]]); break;
            case BLOCK_A_WVI: wr16(a + x, alu16(vm, t, rd16(a + x), rd16(v + a[y]))); break;
            case BLOCK_A_VEL:
                wr16(a + x, alu16(vm, t, rd16(a + x),
                                  static_cast<uint16_t>(actor_velocity(rd16(a + y), rd16(a + z)))));
                break;
            case BLOCK_A_VELC:
                wr16(a + x, alu16(vm, t, rd16(a + x),
                                  static_cast<uint16_t>(actor_velocity(
                                      static_cast<uint16_t>(rd16(a + y) + 0x4000), rd16(a + z)))));
                break;
            case BLOCK_A_ANGLE:
                wr16(a + x, alu16(vm, t, rd16(a + x),
                                  angle_to_point(vm, target, static_cast<int16_t>(rd16(v + y)),
                                                 static_cast<int16_t>(rd16(v + z)))));
                break;
            case BLOCK_A_AIM:
                vm->stat_aim_steps++;
                wr16(a + x, alu16(vm, t, rd16(a + x),
                                  aim_step(vm, target, static_cast<int16_t>(rd16(v + y)),
                                           static_cast<int16_t>(rd16(v + z)))));
                break;
            default: break;  // 28, 32, 36, 40, odd values and 44-254: no effect
        }
        pos = static_cast<uint16_t>(pos + op_length(op));
    }
    *ip = pos;
    vm->work_left -= n;
}
