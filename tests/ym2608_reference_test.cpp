// Replays the reference register scripts through the chip and compares every output sample
// with the reference renders in ../shared/fixtures/opna.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound/ym2608/script.h"
#include "sound/ym2608/ym2608.h"

namespace {

// Each case named in the manifest supplies a register script, a full-rate three-channel render and
// a 44.1 kHz stereo render. The test runs the script on a newly built chip, gathers error
// statistics per channel, and feeds the same samples through a decimator to count equal stereo
// frames. A case passes at 30 dB signal-to-noise or better on each channel; bit-exact cases are
// only counted and printed. Without the manifest the test is skipped.
const std::string kDir = std::string(VEXLAN_FIXTURES_DIR) + "/opna";

bool fixtures_present()
{
    std::ifstream f(kDir + "/manifest.tsv");
    return f.good();
}

// The fixtures' synthetic rhythm ROM: xorshift32 from 0x2608A5C3, masked per 64-byte block.
std::vector<uint8_t> synthetic_rom()
{
    static const uint8_t mask[4] = {0xff, 0xbb, 0x33, 0x77};
    std::vector<uint8_t> rom(8192);
    uint32_t x = 0x2608A5C3;
    for (size_t i = 0; i < rom.size(); i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // The mask changes every 64 bytes and repeats every 256: at i = 130, 130 >> 6 is 2, so
        // mask 0x33 keeps the low two bits of each nibble.
        rom[i] = uint8_t((x >> 24) & mask[(i >> 6) & 3]);
    }
    return rom;
}

struct RomInterface : opna::ChipInterface {
    std::vector<uint8_t> rom = synthetic_rom();
    uint8_t external_read(opna::Access access, uint32_t address) override
    {
        return access == opna::Access::AdpcmA && address < rom.size() ? rom[address] : 0;
    }
};

// Gives an empty vector if the file can't be opened. A read error ends the loop like end of file
// does, so callers must check the size.
std::vector<uint8_t> read_gz(const std::string &path)
{
    std::vector<uint8_t> data;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return data;
    uint8_t buf[65536];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) data.insert(data.end(), buf, buf + n);
    gzclose(f);
    return data;
}

std::vector<std::string> case_names()
{
    std::vector<std::string> names;
    std::ifstream f(kDir + "/manifest.tsv");
    std::string line;
    std::getline(f, line);  // header
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string name;
        // Takes the first whitespace-separated word of the row; a blank row adds no name.
        if (in >> name) names.push_back(name);
    }
    return names;
}

struct ChannelStats {
    double signal = 0, error = 0;
    int64_t max_abs_error = 0;
    int64_t first_mismatch = -1;
    bool ref_sounds = false, ours_sounds = false;

    double snr_db() const
    {
        // Tested before the signal, so a silent channel that matches gives +infinity, while any
        // error against a silent reference gives -infinity and fails the limit. Signal 1,000,000
        // with error 1,000 gives 30 dB.
        if (error == 0) return INFINITY;
        if (signal == 0) return -INFINITY;
        return 10 * std::log10(signal / error);
    }
};

TEST(Ym2608Reference, EveryCaseMatchesTheReferenceRender)
{
    if (!fixtures_present()) GTEST_SKIP() << "skipped: reference fixtures not present";

    std::printf("%-16s %10s %10s %10s %8s %8s %8s  %s\n", "case", "snr0 dB", "snr1 dB", "snr2 dB", "maxerr0",
                "maxerr1", "maxerr2", "44.1k frames");
    int exact_cases = 0, total_cases = 0;
    for (const std::string &name : case_names()) {
        SCOPED_TRACE(name);
        opna::Script script;
        // A failed ASSERT leaves the whole test, so the cases after it don't run.
        ASSERT_EQ(opna::script_load((kDir + "/" + name + ".regs").c_str(), &script), 0);
        std::vector<uint8_t> ref_bytes = read_gz(kDir + "/" + name + ".ref.gz");
        std::vector<uint8_t> ref44_bytes = read_gz(kDir + "/" + name + ".out44k.gz");
        // Twelve bytes are three int32 values per sample. The callback indexes ref without a
        // bounds check and relies on this.
        ASSERT_EQ(ref_bytes.size(), script.samples * 12);
        const int32_t *ref = reinterpret_cast<const int32_t *>(ref_bytes.data());
        const int16_t *ref44 = reinterpret_cast<const int16_t *>(ref44_bytes.data());
        const size_t frames44 = ref44_bytes.size() / 4;

        RomInterface intf;
        opna::Ym2608 chip(intf);
        chip.set_fidelity(opna::Fidelity::Med);
        chip.reset();

        ChannelStats st[3];
        opna::Decimator dec;
        size_t n = 0, frame = 0, frames_equal = 0;
        opna::script_run(script, chip, [&](const int32_t out[3]) {
            for (int c = 0; c < 3; c++) {
                // 64 bits, because the difference of two int32 values can overflow 32.
                int64_t r = ref[3 * n + c], o = out[c], e = o - r;
                st[c].signal += double(r) * double(r);
                st[c].error += double(e) * double(e);
                if (e < 0) e = -e;
                if (e > st[c].max_abs_error) st[c].max_abs_error = e;
                if (e && st[c].first_mismatch < 0) st[c].first_mismatch = int64_t(n);
                st[c].ref_sounds |= r != 0;
                st[c].ours_sounds |= o != 0;
            }
            int16_t lr[2];
            // The push must come first: the decimator has to take in every sample, even once the
            // reference frames are used up. The second test keeps the ref44 reads in bounds.
            if (dec.push(out, lr) && frame < frames44) {
                frames_equal += lr[0] == ref44[2 * frame] && lr[1] == ref44[2 * frame + 1];
                frame++;
            }
            n++;
        });

        std::printf("%-16s %10.2f %10.2f %10.2f %8lld %8lld %8lld  %zu/%zu equal", name.c_str(),
                    st[0].snr_db(), st[1].snr_db(), st[2].snr_db(), (long long)st[0].max_abs_error,
                    (long long)st[1].max_abs_error, (long long)st[2].max_abs_error, frames_equal, frames44);
        for (int c = 0; c < 3; c++)
            if (st[c].first_mismatch >= 0)
                std::printf("  ch%d first differs at %lld", c, (long long)st[c].first_mismatch);
        std::printf("\n");

        bool exact = true;
        for (int c = 0; c < 3; c++) {
            // Fails only when the reference sounds and the chip doesn't; a channel silent in both
            // passes.
            EXPECT_TRUE(!st[c].ref_sounds || st[c].ours_sounds) << "channel " << c << " is silent";
            EXPECT_GE(st[c].snr_db(), 30.0) << "channel " << c;
            // Squared errors can't cancel, so a zero sum means every sample was equal.
            exact &= st[c].error == 0;
        }
        EXPECT_EQ(frame, frames44);
        exact_cases += exact;
        total_cases++;
    }
    std::printf("bit-exact cases: %d of %d\n", exact_cases, total_cases);
}

}  // namespace
