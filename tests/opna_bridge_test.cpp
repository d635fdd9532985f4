// The host side of the chip: port map, rhythm ROM search and check, decimation to 44.1 kHz.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "sound/opna_bridge.h"
#include "sound_test_support.h"

namespace fs = std::filesystem;

namespace {

using sound_test::forged_rom;

struct TempDir {
    fs::path path;
    explicit TempDir(const char *name)
    {
        path = fs::path(VEXLAN_TEST_OUTPUT_DIR) / name;
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string file(const char *name, const std::vector<uint8_t> &bytes) const
    {
        std::string p = (path / name).string();
        FILE *f = std::fopen(p.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return p;
    }
};

class OpnaBridgeTest : public ::testing::Test {
protected:
    sound_test::OwnPath sp;  // each test's own
};

// The ROM search's inputs as a caller hands them in.
SoundFiles rom_places(const char *data_dir, const char *program_dir, const char *env_rom,
                      const char *const *more = nullptr, int more_count = 0, const char *option = nullptr)
{
    SoundFiles f{};
    f.data_dir = data_dir;
    f.program_dir = program_dir;
    f.env_rom = env_rom;
    f.rom_dirs = more;
    f.rom_dir_count = more_count;
    f.rom_option = option;
    return f;
}

void find_rom(SoundPath *sp, const char *data_dir, const char *program_dir, const char *env_rom,
              const char *const *more = nullptr, int more_count = 0, const char *option = nullptr)
{
    SoundFiles f = rom_places(data_dir, program_dir, env_rom, more, more_count, option);
    opna_find_rom(sp, &f);
}

int record_place(void *context, const char *path)
{
    static_cast<std::vector<std::string> *>(context)->push_back(path);
    return 0;
}

// Every reader of the ROM (the load, the list of a run's inputs, vexlan-check) takes its places
// from this one search: a named ROM alone, else the folders in their order.
TEST(OpnaRomSearch, VisitsThePlacesInTheirOrderAndANamedRomAlone)
{
    const std::string long_dir(1020, 'x');
    const char *more[] = {"/user", "", nullptr, long_dir.c_str(), "/shared"};
    const std::string rom = "/ym2608_adpcm_rom.bin";
    struct Case {
        const char *what;
        SoundFiles files;
        std::vector<std::string> places;
    } cases[] = {
        {"the folders", rom_places("/data", "/prog", nullptr, more, 5),
         {"/prog" + rom, "/data" + rom, "/user" + rom, "/shared" + rom}},
        {"the environment's ROM alone", rom_places("/data", "/prog", "/env.bin", more, 5), {"/env.bin"}},
        {"the command line's before the environment's", rom_places("/data", "/prog", "/env.bin", more, 5, "/opt.bin"),
         {"/opt.bin"}},
        {"empty names are not given", rom_places("", "", "", nullptr, 0, ""), {}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> seen;
        EXPECT_EQ(opna_rom_search(&c.files, record_place, &seen), 0) << c.what;
        EXPECT_EQ(seen, c.places) << c.what;
    }
    // the first nonzero answer ends the search and is returned
    SoundFiles f = rom_places("/data", "/prog", nullptr, more, 5);
    int visits = 0;
    auto second = [](void *context, const char *) { return ++*static_cast<int *>(context) == 2 ? 7 : 0; };
    EXPECT_EQ(opna_rom_search(&f, second, &visits), 7);
    EXPECT_EQ(visits, 2);
    EXPECT_EQ(opna_rom_search(nullptr, second, &visits), 0);
}

TEST(OpnaRom, ForgedRomHasTheRhythmRomCrc)
{
    std::vector<uint8_t> rom = forged_rom(7);
    EXPECT_EQ(crc32(0L, rom.data(), uInt(rom.size())), kOpnaRomCrc);
}

TEST_F(OpnaBridgeTest, RomOfWrongSizeOrContentIsRejectedByName)
{
    TempDir dir("opna_rom_reject");
    std::vector<uint8_t> good = forged_rom(1);
    std::vector<uint8_t> changed = good;
    changed[100] ^= 1;
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        int accepted;
    } cases[] = {
        {"short.bin", std::vector<uint8_t>(good.begin(), good.end() - 1), 0},
        {"long.bin",
         [&] {
             auto v = good;
             v.push_back(0);
             return v;
         }(),
         0},
        {"changed.bin", changed, 0},
        {"good.bin", good, 1},
    };
    for (const Case &c : cases) {
        std::string path = dir.file(c.name, c.bytes);
        testing::internal::CaptureStderr();
        int result = opna_try_rom(sp, path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.accepted) << c.name;
        EXPECT_EQ(sp->bridge.rom_loaded, c.accepted) << c.name;
        if (c.accepted)
            EXPECT_EQ(err, "opna: ADPCM-A rhythm ROM loaded\n");
        else
            EXPECT_EQ(err, "opna: rhythm ROM rejected (" + path + ")\n");
    }
    // missing files and empty paths are quiet
    testing::internal::CaptureStderr();
    EXPECT_EQ(opna_try_rom(sp, (dir.path / "none.bin").c_str()), 0);
    EXPECT_EQ(opna_try_rom(sp, ""), 0);
    EXPECT_EQ(opna_try_rom(sp, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(OpnaBridgeTest, SearchOrderCommandLineThenEnvironmentThenProgramThenData)
{
    TempDir data("opna_rom_search");
    TempDir program("opna_rom_search_program");
    std::string data_rom = data.file("ym2608_adpcm_rom.bin", forged_rom(2));
    std::string other = data.file("other.bin", forged_rom(3));
    const std::string missing = (data.path / "missing.bin").string();
    const char *prog = program.path.c_str();

    // a command-line path that does not exist ends the search, silently
    testing::internal::CaptureStderr();
    find_rom(sp, data.path.c_str(), prog, other.c_str(), nullptr, 0, missing.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(sp->bridge.rom_loaded, 0);

    // the environment's value comes next, and also ends the search
    opna_clear(sp);
    find_rom(sp, data.path.c_str(), prog, missing.c_str());
    EXPECT_EQ(sp->bridge.rom_loaded, 0);
    testing::internal::CaptureStderr();
    find_rom(sp, data.path.c_str(), prog, other.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sp->bridge.rom_loaded, 1);

    // nothing beside the program (or no program folder, or an empty value): the data directory's
    for (const char *where : {prog, static_cast<const char *>(nullptr), ""}) {
        opna_clear(sp);
        testing::internal::CaptureStderr();
        find_rom(sp, data.path.c_str(), where, "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "opna: ADPCM-A rhythm ROM loaded\n");
        EXPECT_EQ(sp->bridge.rom_loaded, 1);
    }

    // an invalid one beside the program is rejected, then the data directory's is loaded
    std::string beside = program.file("ym2608_adpcm_rom.bin", {'n', 'o', 't', ' ', 'a', ' ', 'r', 'o', 'm'});
    opna_clear(sp);
    testing::internal::CaptureStderr();
    find_rom(sp, data.path.c_str(), prog, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "opna: rhythm ROM rejected (" + beside + ")\nopna: ADPCM-A rhythm ROM loaded\n");
    EXPECT_EQ(sp->bridge.rom_loaded, 1);

    // a valid one beside the program is taken before the data directory's
    beside = program.file("ym2608_adpcm_rom.bin", forged_rom(5));
    opna_clear(sp);
    testing::internal::CaptureStderr();
    find_rom(sp, nullptr, prog, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "opna: ADPCM-A rhythm ROM loaded\n");
    EXPECT_EQ(sp->bridge.rom_loaded, 1);
    EXPECT_EQ(sp->bridge.rom[0], forged_rom(5)[0]);
}

// After the program's folder and the data directory, the user's data folders in their order;
// one found earlier ends the search.
TEST_F(OpnaBridgeTest, SearchGoesOnInTheDataFoldersAfterTheDataDirectory)
{
    TempDir data("opna_rom_folders_data");
    TempDir user("opna_rom_folders_user");
    TempDir shared("opna_rom_folders_shared");
    const char *more[] = {"", user.path.c_str(), shared.path.c_str()};
    shared.file("ym2608_adpcm_rom.bin", forged_rom(7));
    find_rom(sp, data.path.c_str(), nullptr, nullptr, more, 3);
    EXPECT_EQ(sp->bridge.rom_loaded, 1);
    EXPECT_EQ(sp->bridge.rom[0], forged_rom(7)[0]);

    user.file("ym2608_adpcm_rom.bin", forged_rom(8));
    opna_clear(sp);
    testing::internal::CaptureStderr();
    find_rom(sp, data.path.c_str(), nullptr, nullptr, more, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "opna: ADPCM-A rhythm ROM loaded\n") << "one ROM, once";
    EXPECT_EQ(sp->bridge.rom[0], forged_rom(8)[0]);

    data.file("ym2608_adpcm_rom.bin", forged_rom(9));
    opna_clear(sp);
    testing::internal::CaptureStderr();
    find_rom(sp, data.path.c_str(), nullptr, nullptr, more, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "opna: ADPCM-A rhythm ROM loaded\n");
    EXPECT_EQ(sp->bridge.rom[0], forged_rom(9)[0]) << "the data directory comes first";

    // a command-line path that is not there still ends the search before the folders
    const std::string missing = (data.path / "missing.bin").string();
    opna_clear(sp);
    find_rom(sp, nullptr, nullptr, nullptr, more, 3, missing.c_str());
    EXPECT_EQ(sp->bridge.rom_loaded, 0);
}

// Names that are not plain files: refused with the message, and a FIFO without waiting for a
// writer (the search runs at start-up, before the window opens).
TEST_F(OpnaBridgeTest, RomThatIsNoFileIsRejectedWithoutBlocking)
{
    TempDir dir("opna_rom_not_a_file");
    fs::create_directories(dir.path / "folder.bin");
    const std::string fifo = (dir.path / "fifo.bin").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string &path : {(dir.path / "folder.bin").string(), fifo}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(opna_try_rom(sp, path.c_str()), 0) << path;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "opna: rhythm ROM rejected (" + path + ")\n");
        EXPECT_EQ(sp->bridge.rom_loaded, 0);
    }
}

TEST_F(OpnaBridgeTest, RhythmReadsComeFromTheRomOnlyBelow8K)
{
    TempDir dir("opna_rom_reads");
    std::vector<uint8_t> rom = forged_rom(4);
    ASSERT_EQ(opna_try_rom(sp, dir.file("rom.bin", rom).c_str()), 1);
    OpnaBridge bridge = *(&sp->bridge);  // the interface also records timers there
    OpnaIfc ifc(&bridge);
    EXPECT_EQ(ifc.external_read(opna::Access::AdpcmA, 0x1fff), rom[0x1fff]);
    EXPECT_EQ(ifc.external_read(opna::Access::AdpcmA, 0x2000), 0);
    EXPECT_EQ(ifc.external_read(opna::Access::AdpcmA, 0xffffffff), 0);
    EXPECT_EQ(ifc.external_read(opna::Access::AdpcmB, 0x10), 0);
}

TEST_F(OpnaBridgeTest, FramesTakeSevenOrEightChipSamplesAndKeepTheLast)
{
    int16_t frame[2] = {1, 1};
    opna_next_frame(sp, frame);
    EXPECT_EQ(frame[0], 0) << "silence before any reset";
    EXPECT_EQ(sp->bridge.initialised, 0);

    opna_reset(sp);
    EXPECT_EQ(sp->bridge.chip_rate, 332800u);
    opna_next_frame(sp, frame);
    EXPECT_EQ(sp->bridge.chip_samples, 7u);
    EXPECT_EQ(sp->bridge.phase, 24100u);
    opna_next_frame(sp, frame);
    EXPECT_EQ(sp->bridge.chip_samples, 15u);
    // 441 frames take exactly 3328 chip samples
    for (int i = 2; i < 441; i++) opna_next_frame(sp, frame);
    EXPECT_EQ(sp->bridge.chip_samples, 3328u);
    opna_next_frame(sp, nullptr);
    EXPECT_EQ(sp->bridge.chip_samples, 3328u);
}

// Six channels of four full-level carriers plus the SSG at full level overflow 16 bits:
// the frame must clamp, not wrap.
TEST_F(OpnaBridgeTest, LoudMixClampsToSixteenBits)
{
    auto reg = [this](int bank, int r, int d) {
        opna_port_write(sp, bank ? 0x18C : 0x188, uint8_t(r));
        opna_port_write(sp, bank ? 0x18E : 0x18A, uint8_t(d));
    };
    opna_port_write(sp, 0x188, 0x29);  // before any reset: the bridge resets on the spot
    EXPECT_EQ(sp->bridge.initialised, 1);
    opna_port_write(sp, 0x18A, 0x80);
    for (int bank = 0; bank < 2; bank++)
        for (int ch = 0; ch < 3; ch++) {
            reg(bank, 0xb0 + ch, 0x07);
            for (int s = 0; s < 4; s++) {
                reg(bank, 0x30 + ch + 4 * s, 0x01);
                reg(bank, 0x40 + ch + 4 * s, 0x00);
                reg(bank, 0x50 + ch + 4 * s, 0x1f);
                reg(bank, 0x80 + ch + 4 * s, 0x0f);
            }
            reg(bank, 0xa4 + ch, 0x22);
            reg(bank, 0xa0 + ch, 0x6a);
            reg(0, 0x28, 0xf0 | (bank << 2) | ch);
        }
    reg(0, 0x07, 0x38);
    for (int c = 0; c < 3; c++) reg(0, 0x08 + c, 0x0f);
    int16_t frame[2];
    int top = 0, bottom = 0;
    for (int i = 0; i < 4410; i++) {
        opna_next_frame(sp, frame);
        top += frame[0] == 32767;
        bottom += frame[0] == -32768;
    }
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
}

TEST_F(OpnaBridgeTest, OnlyTheFourChipPortsReachTheChip)
{
    opna_reset(sp);
    // a key-on sent through neighbouring ports must not sound
    for (uint16_t port : {0x189, 0x18B, 0x18D, 0x18F, 0x088, 0x1188}) {
        opna_port_write(sp, port, 0x28);
        opna_port_write(sp, port, 0xf0);
    }
    opna_port_write(sp, 0x188, 0x07);
    opna_port_write(sp, 0x18B, 0x3e);  // would enable SSG tone A
    opna_port_write(sp, 0x188, 0x08);
    opna_port_write(sp, 0x189, 0x0f);
    int16_t frame[2];
    int nonzero = 0;
    for (int i = 0; i < 2000; i++) {
        opna_next_frame(sp, frame);
        nonzero += frame[0] != 0 || frame[1] != 0;
    }
    EXPECT_EQ(nonzero, 0);
    // and the real ports do
    opna_port_write(sp, 0x188, 0x08);
    opna_port_write(sp, 0x18A, 0x0f);
    opna_port_write(sp, 0x188, 0x07);
    opna_port_write(sp, 0x18A, 0x3e);
    for (int i = 0; i < 2000; i++) {
        opna_next_frame(sp, frame);
        nonzero += frame[0] != 0;
    }
    EXPECT_GT(nonzero, 0);
}

TEST_F(OpnaBridgeTest, RhythmSoundsWithTheRomAndIsSilentWithout)
{
    TempDir dir("opna_rhythm");
    auto bass_drum_energy = [this]() {
        opna_reset(sp);
        opna_port_write(sp, 0x188, 0x11);
        opna_port_write(sp, 0x18A, 0x3f);  // rhythm total level: loudest
        opna_port_write(sp, 0x188, 0x10);
        opna_port_write(sp, 0x18A, 0x01);  // key on the bass drum
        int16_t frame[2];
        double energy = 0;
        for (int i = 0; i < 2000; i++) {
            opna_next_frame(sp, frame);
            energy += double(frame[0]) * frame[0];
        }
        return energy;
    };
    EXPECT_EQ(bass_drum_energy(), 0.0);
    EXPECT_EQ(opna_register(sp, 0x10), 0x01) << "the key-on is kept as the register's value";
    testing::internal::CaptureStderr();
    ASSERT_EQ(opna_try_rom(sp, dir.file("rom.bin", forged_rom(5)).c_str()), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_GT(bass_drum_energy(), 1e6);
}

}  // namespace
