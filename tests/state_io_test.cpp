// The state writer and reader: one description read back as written, little-endian bytes,
// and every way a damaged input is caught.
#include <gtest/gtest.h>

#include <vector>

#include "common/state_io.h"

namespace {

enum class Colour : uint8_t { kRed = 1, kBlue = 7 };

struct Sample {
    uint8_t b;
    int16_t s;
    uint32_t u;
    int64_t big;
    bool flag;
    Colour colour;
    uint16_t words[3];
    uint8_t grid[2][3];
    bool flags[2];
};

// The one description of Sample, for both directions.
template <typename S, typename R>
void sample_io(S *s, R &r)
{
    state_io(s, r.b);
    state_io(s, r.s);
    state_io(s, r.u);
    state_io(s, r.big);
    state_io(s, r.flag);
    state_io(s, r.colour);
    state_io(s, r.words);
    state_io(s, r.grid);
    state_io(s, r.flags);
    state_check(s, r.b < 200);
}

std::vector<uint8_t> saved(const Sample &v)
{
    StateOut o{};
    sample_io(&o, v);
    std::vector<uint8_t> bytes(o.data, o.data + o.size);
    state_out_free(&o);
    return bytes;
}

const Sample kSample = {0x12, -2, 0xA1B2C3D4u, -5, true, Colour::kBlue, {1, 0x0203, 0xFFFF}, {{1, 2, 3}, {4, 5, 6}}, {false, true}};

TEST(StateIo, ReadsBackWhatItWroteInLittleEndianBytes)
{
    const std::vector<uint8_t> bytes = saved(kSample);
    ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 1 + 1 + 6 + 6 + 2);
    EXPECT_EQ(bytes[1], 0xFE);  // -2, low byte first
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xD4);  // 0xA1B2C3D4, low byte first
    EXPECT_EQ(bytes[6], 0xA1);
    StateIn in = state_in(bytes.data(), bytes.size());
    Sample back{};
    sample_io(&in, back);
    EXPECT_EQ(in.failed, 0);
    EXPECT_EQ(in.pos, bytes.size());
    EXPECT_EQ(saved(back), bytes);
    EXPECT_EQ(back.s, -2);
    EXPECT_EQ(back.big, -5);
    EXPECT_EQ(back.words[1], 0x0203);
    EXPECT_EQ(back.grid[1][2], 6);
    EXPECT_TRUE(back.flags[1]);
}

// A cut input, a bool that is not 0 or 1, and a failed check each fail the read; what lies
// past the end reads as zeros.
TEST(StateIo, DamagedInputsFail)
{
    const std::vector<uint8_t> good = saved(kSample);
    struct Case {
        const char *what;
        size_t cut;       // bytes kept
        size_t poke;      // byte to change (past the end: none)
        uint8_t value;
    } cases[] = {
        {"empty", 0, 99, 0},
        {"cut in the 64-bit field", 10, 99, 0},
        {"cut before the last bool", good.size() - 1, 99, 0},
        {"a bool of 2", good.size(), 15, 2},
        {"a bool in an array of 0xFF", good.size(), good.size() - 1, 0xFF},
        {"the module's own check", good.size(), 0, 250},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + long(c.cut));
        if (c.poke < bytes.size()) bytes[c.poke] = c.value;
        StateIn in = state_in(bytes.data(), bytes.size());
        Sample back{};
        sample_io(&in, back);
        EXPECT_EQ(in.failed, 1) << c.what;
    }
    StateIn in = state_in(good.data(), 3);
    Sample back{};
    back.u = 77;
    sample_io(&in, back);
    EXPECT_EQ(back.u, 0u) << "past the end reads zeros";
}

// Sections: each is found whole with its tag; a length beyond the input fails it.
TEST(StateIo, SectionsAreFoundWholeOrNotAtAll)
{
    StateOut o{};
    size_t a = state_section_begin(&o, state_tag("AAAA"));
    state_io(&o, uint32_t{7});
    state_section_end(&o, a);
    size_t b = state_section_begin(&o, state_tag("BBBB"));
    state_section_end(&o, b);
    std::vector<uint8_t> bytes(o.data, o.data + o.size);
    state_out_free(&o);
    ASSERT_EQ(bytes.size(), 8u + 4 + 8);
    EXPECT_EQ(bytes[0], 'A');

    StateIn in = state_in(bytes.data(), bytes.size());
    uint32_t tag = 0;
    StateIn s{};
    ASSERT_EQ(state_section_next(&in, &tag, &s), 0);
    EXPECT_EQ(tag, state_tag("AAAA"));
    uint32_t v = 0;
    state_io(&s, v);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(state_section_done(&s), 0);
    ASSERT_EQ(state_section_next(&in, &tag, &s), 0);
    EXPECT_EQ(tag, state_tag("BBBB"));
    EXPECT_EQ(s.size, 0u);
    EXPECT_EQ(state_section_next(&in, &tag, &s), -1) << "the end";
    EXPECT_EQ(in.failed, 0);

    // a reader that leaves bytes unread has not read the section
    StateIn first = state_in(bytes.data(), bytes.size());
    ASSERT_EQ(state_section_next(&first, &tag, &s), 0);
    EXPECT_EQ(state_section_done(&s), -1);

    // a length one beyond the input
    bytes[4] = 5;
    StateIn bad = state_in(bytes.data(), 12);
    EXPECT_EQ(state_section_next(&bad, &tag, &s), -1);
    EXPECT_EQ(bad.failed, 1);
}

}  // namespace
