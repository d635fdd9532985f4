// The libretro host: the director driven one frame per run, its frame and samples handed to the
// front end, its snapshots as the front end's states.
#include "libretro/core.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/entry.h"
#include "app/snapshot.h"
#include "assets/packing.h"
#include "sound/fplay_machine.h"
#include "sound/sound.h"
#include "vm/vm.h"

namespace {

constexpr const char *kAspectKey = "vexlan_aspect";
constexpr const char *kAspectSquare = "square pixels";

// The keyboard keys of the program's key table (common/keymap.h), by the front end's key
// codes: the table is written in USB scancodes, the front end names keys by their symbols.
struct KeyCode {
    int scancode;
    unsigned retro;
};
const KeyCode kKeys[] = {
    {kScanA, RETROK_a},           {kScanD, RETROK_d},
    {kScanM, RETROK_m},           {kScanN, RETROK_n},
    {kScanS, RETROK_s},           {kScanW, RETROK_w},
    {kScanX, RETROK_x},           {kScanZ, RETROK_z},
    {kScan1, RETROK_1},           {kScan2, RETROK_2},
    {kScan3, RETROK_3},           {kScan4, RETROK_4},
    {kScanReturn, RETROK_RETURN}, {kScanEscape, RETROK_ESCAPE},
    {kScanSpace, RETROK_SPACE},   {kScanRight, RETROK_RIGHT},
    {kScanLeft, RETROK_LEFT},     {kScanDown, RETROK_DOWN},
    {kScanUp, RETROK_UP},         {kScanKpEnter, RETROK_KP_ENTER},
    {kScanKp2, RETROK_KP2},       {kScanKp4, RETROK_KP4},
    {kScanKp6, RETROK_KP6},       {kScanKp8, RETROK_KP8},
    {kScanKp0, RETROK_KP0},       {kScanLShift, RETROK_LSHIFT},
    {kScanRShift, RETROK_RSHIFT}, {kScanLAlt, RETROK_LALT},
    {kScanRAlt, RETROK_RALT},
};
constexpr int kScanCount = 256;

// The RetroPad by position, as the program reads a controller: the bottom face button fires,
// the right one is MODE, the left one SHIFT.
const retro_input_descriptor kDescriptors[] = {
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "Up"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "Down"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "Left"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "Right"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "Fire"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A, "Mode"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y, "Shift"},
    {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "Start"},
    {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X, "Move left / right"},
    {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y, "Move up / down"},
    {0, 0, 0, 0, nullptr},
};

const retro_variable kVariables[] = {
    {kAspectKey, "Picture shape; 4:3|square pixels"},
    {nullptr, nullptr},
};

bool environment(const LrCore *c, unsigned cmd, void *data)
{
    return c->fe.environment && c->fe.environment(cmd, data);
}

void log_line(const LrCore *c, retro_log_level level, const char *text)
{
    if (c->fe.log) c->fe.log(level, "%s\n", text);
}

// The disk-file message (title and text, as the program's box has them) to the front end:
// every line to the log, and on the screen the title with the rows of the files that are not
// there or not usable.
void show_box(void *ctx, const char *title, const char *text)
{
    auto *c = static_cast<LrCore *>(ctx);
    if (!title) title = "Vexlan";
    if (!text) text = "";
    log_line(c, RETRO_LOG_WARN, title);
    std::snprintf(c->message, sizeof c->message, "%s:", title);
    const char *sep = " ";
    for (const char *p = text; *p;) {
        const char *end = std::strchr(p, '\n');
        size_t len = end ? size_t(end - p) : std::strlen(p);
        char line[kLrMessageSize];
        std::snprintf(line, sizeof line, "%.*s", int(len < sizeof line ? len : sizeof line - 1), p);
        log_line(c, RETRO_LOG_WARN, line);
        // a file's row: "  NAME   required   status"; found and an absent optional file are fine
        const char *word = line;
        while (*word == ' ') word++;
        bool row = word != line && (std::strstr(line, " required ") || std::strstr(line, " optional "));
        if (row && !std::strstr(line, " found") && !std::strstr(line, " absent")) {
            size_t used = std::strlen(c->message);
            // the row's own spacing lines up a box; one space apart reads better on one line
            char compact[kLrMessageSize];
            size_t n = 0;
            for (const char *q = word; *q && n + 1 < sizeof compact; q++)
                if (*q != ' ' || (q[1] != ' ' && q[1] != '\0')) compact[n++] = *q;
            compact[n] = '\0';
            std::snprintf(c->message + used, sizeof c->message - used, "%s%s", sep, compact);
            sep = "; ";
        }
        p = end ? end + 1 : p + len;
    }
    retro_message_ext ext{};
    ext.msg = c->message;
    ext.duration = kLrMessageMs;
    ext.priority = 3;
    ext.level = RETRO_LOG_WARN;
    ext.target = RETRO_MESSAGE_TARGET_OSD;
    ext.type = RETRO_MESSAGE_TYPE_NOTIFICATION;
    ext.progress = -1;
    if (!environment(c, RETRO_ENVIRONMENT_SET_MESSAGE_EXT, &ext)) {
        retro_message old{c->message, kLrMessageMs * kLrFramesPerSecond / 1000};
        environment(c, RETRO_ENVIRONMENT_SET_MESSAGE, &old);
    }
}

// The bytes all chunks of the loaded data unpack to: slot n of the VM holds chunk n, so a
// state holds at most these.
size_t all_chunk_bytes(const AssetSet *set)
{
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[VM_CHUNK_CAPACITY]);
    size_t total = 0;
    for (unsigned k = 0; k < set->chunk_count && k < VM_CHUNK_SLOTS; k++) {
        uint32_t len = 0;
        const uint8_t *src = assets_chunk(set, uint16_t(k), &len);
        total += !buffer ? VM_CHUNK_CAPACITY
                         : (src ? unpack_chunk(src, len, buffer.get(), VM_CHUNK_CAPACITY, nullptr) : 0);
    }
    return total;
}

// The frame the front end takes: 0x00RRGGBB words from the director's 0xRRGGBBAA, a format
// the interface has no name for, so one pass converts it. It goes straight into the front
// end's own frame memory when the front end offers some in that format, else into ours.
void send_frame(LrCore *c, bool wanted)
{
    const uint32_t *from = c->director.video.pixels;
    if (!from || !c->xrgb || !wanted) {
        if (c->fe.video) c->fe.video(nullptr, kFrameWidth, kFrameHeight, 0);  // the last one again
        return;
    }
    retro_framebuffer fb{};
    fb.width = kFrameWidth;
    fb.height = kFrameHeight;
    fb.access_flags = RETRO_MEMORY_ACCESS_WRITE;
    auto *to = reinterpret_cast<uint8_t *>(c->xrgb);
    size_t pitch = size_t(kFrameWidth) * 4;
    if (environment(c, RETRO_ENVIRONMENT_GET_CURRENT_SOFTWARE_FRAMEBUFFER, &fb) && fb.data &&
        fb.format == RETRO_PIXEL_FORMAT_XRGB8888 && fb.width == unsigned(kFrameWidth) &&
        fb.height == unsigned(kFrameHeight) && fb.pitch >= pitch && fb.pitch % 4 == 0) {
        to = static_cast<uint8_t *>(fb.data);
        pitch = fb.pitch;
    }
    for (int y = 0; y < kFrameHeight; y++) {
        auto *row = reinterpret_cast<uint32_t *>(to + size_t(y) * pitch);
        const uint32_t *src = from + size_t(y) * kFrameWidth;
        for (int x = 0; x < kFrameWidth; x++) row[x] = src[x] >> 8;
    }
    if (c->fe.video) c->fe.video(to, kFrameWidth, kFrameHeight, pitch);
}

// The frame's samples are always made, as the driver's state moves on with them; a front end
// that does not want them is not handed them.
void send_samples(LrCore *c, bool silent, bool wanted)
{
    unsigned n = lr_frame_samples(c->frames_run, kLrSampleRate, kLrFramesPerSecond, 1);
    c->frames_run++;
    if (silent || !c->director.sound)
        std::memset(c->audio, 0, size_t(n) * 2 * sizeof c->audio[0]);
    else
        fplay_render(c->director.sound, c->audio, int(n));
    if (c->fe.audio_batch && wanted) c->fe.audio_batch(c->audio, n);
}

}  // namespace

unsigned lr_frame_samples(uint64_t n, unsigned sample_rate, unsigned fps_num, unsigned fps_den)
{
    if (fps_num == 0) return 0;
    auto start = [&](uint64_t k) { return k * sample_rate * fps_den / fps_num; };
    return unsigned(start(n + 1) - start(n));
}

KeyBits lr_poll_keys(const LrFrontEnd *fe, KeyBits held)
{
    if (!fe || !fe->input_state) return held;
    retro_input_state_t in = fe->input_state;
    InputPad pad{};
    pad.dpad_up = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP) != 0;
    pad.dpad_down = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN) != 0;
    pad.dpad_left = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT) != 0;
    pad.dpad_right = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT) != 0;
    pad.a = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B) != 0;
    pad.b = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_A) != 0;
    pad.x = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_Y) != 0;
    pad.start = in(0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START) != 0;
    pad.left_x = in(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X);
    pad.left_y = in(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y);
    uint8_t keyboard[kScanCount] = {};
    for (const KeyCode &k : kKeys) keyboard[k.scancode] = in(0, RETRO_DEVICE_KEYBOARD, 0, k.retro) != 0;
    KeyBits keys = KeyBits((input_pad_bits(pad) | input_keyboard_bits(keyboard, kScanCount)) & ~kKeyQuit);
    return KeyBits(keys | held);
}

void lr_core_announce(LrCore *c)
{
    c->aspect_4_3 = 1;  // until the option is read, as a front end may ask before a load
    const char *dir = nullptr;
    c->system_dir[0] = '\0';
    if (environment(c, RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &dir) && dir && *dir &&
        std::strlen(dir) < sizeof c->system_dir)
        std::strcpy(c->system_dir, dir);
    retro_log_callback log{};
    c->fe.log = environment(c, RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &log) ? log.log : nullptr;
    bool yes = true;
    environment(c, RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME, &yes);
    environment(c, RETRO_ENVIRONMENT_SET_VARIABLES, const_cast<retro_variable *>(kVariables));
}

int lr_core_read_options(LrCore *c)
{
    retro_variable var{kAspectKey, nullptr};
    int square = environment(c, RETRO_ENVIRONMENT_GET_VARIABLE, &var) && var.value &&
                 std::strcmp(var.value, kAspectSquare) == 0;
    int was = c->aspect_4_3;
    c->aspect_4_3 = !square;
    return was != c->aspect_4_3;
}

void lr_core_av_info(const LrCore *c, retro_system_av_info *info)
{
    *info = retro_system_av_info{};
    info->geometry.base_width = info->geometry.max_width = kFrameWidth;
    info->geometry.base_height = info->geometry.max_height = kFrameHeight;
    info->geometry.aspect_ratio = float(c->aspect_4_3 ? kLrAspect43 : kLrAspectSquare);
    info->timing.fps = kLrFramesPerSecond;
    info->timing.sample_rate = kLrSampleRate;
}

int lr_core_load(LrCore *c, const char *path)
{
    lr_core_unload(c);
    // The front end takes the frame as 32-bit words; without that it could show nothing right.
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environment(c, RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format))
        log_line(c, RETRO_LOG_WARN, "vexlan: the front end did not accept the XRGB8888 pixel format");
    environment(c, RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS,
                const_cast<retro_input_descriptor *>(kDescriptors));
    c->aspect_4_3 = 1;
    lr_core_read_options(c);

    app_options_parse(&c->opts, 0, nullptr, nullptr);  // the environment's variables only
    c->opts.firmware_dir = c->system_dir[0] ? c->system_dir : nullptr;
    c->data_dir[0] = '\0';
    if (path && *path) {
        const char *slash = std::strrchr(path, '/');
        if (!slash)
            std::strcpy(c->data_dir, ".");
        else if (size_t(slash - path) < sizeof c->data_dir)
            std::snprintf(c->data_dir, sizeof c->data_dir, "%.*s", int(slash == path ? 1 : slash - path),
                          path);
        else
            return -1;  // a folder name that does not fit is not cut: no other folder is read
    }
    c->xrgb = new (std::nothrow) uint32_t[size_t(kFrameWidth) * kFrameHeight];
    if (!c->xrgb) return -1;
    // no content: the scaffold game, and no message about files nobody asked to be read
    MessageBoxOut box{show_box, c, c->data_dir[0] ? 0 : 1};
    director_init(&c->director, &c->opts, &box, c->data_dir,
                  c->data_dir[0] ? kDirContent : kDirProgramFallback, nullptr);
    if (!c->director.video.pixels || !c->director.sound) {
        lr_core_unload(c);
        return -1;
    }
    // Room for the fullest state: every chunk loaded and the scaffold game's lists full, beyond
    // the state now.
    if (snapshot_save(&c->director, &c->state) != 0) {
        lr_core_unload(c);
        return -1;
    }
    size_t room = c->state.size + sizeof(ScaffoldGame) + 65536;
    if (c->director.vm) room += all_chunk_bytes(&c->director.assets);
    c->state_size = room;
    c->frames_run = 0;
    c->shutdown_asked = 0;
    c->loaded = 1;
    return 0;
}

void lr_core_unload(LrCore *c)
{
    director_free(&c->director);  // a director never started has nothing to free
    c->director = Director{};
    state_out_free(&c->state);
    delete[] c->xrgb;
    c->xrgb = nullptr;
    c->loaded = 0;
    c->state_size = 0;
}

void lr_core_run(LrCore *c)
{
    if (c->fe.input_poll) c->fe.input_poll();
    bool runs = c->loaded && !director_should_quit(&c->director);
    if (runs) {
        c->director.input.keys = lr_poll_keys(&c->fe, c->opts.held);
        input_directions(&c->director.input);
        director_update(&c->director);
        director_render(&c->director);
    }
    bool changed = false;
    if (environment(c, RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &changed) && changed &&
        lr_core_read_options(c)) {
        retro_system_av_info info;
        lr_core_av_info(c, &info);
        environment(c, RETRO_ENVIRONMENT_SET_GEOMETRY, &info.geometry);
    }
    // A front end running frames it will not show (run-ahead) says so: no frame is converted.
    int wanted = 3;  // bit 0 the frame, bit 1 the sound
    if (!environment(c, RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE, &wanted)) wanted = 3;
    send_frame(c, wanted & 1);
    send_samples(c, !runs, wanted & 2);
    // The game asked to end (VEXLAN_FRAMES, VEXLAN_STOP, a held QUIT): the front end ends it.
    if (c->loaded && !c->shutdown_asked && director_should_quit(&c->director)) {
        c->shutdown_asked = 1;
        environment(c, RETRO_ENVIRONMENT_SHUTDOWN, nullptr);
    }
}

size_t lr_core_state_size(const LrCore *c)
{
    return c->loaded ? c->state_size : 0;
}

int lr_core_serialize(LrCore *c, void *data, size_t size)
{
    if (!c->loaded || !data || snapshot_save(&c->director, &c->state) != 0) return -1;
    if (c->state.size > size) {
        log_line(c, RETRO_LOG_ERROR, "vexlan: the state does not fit the room the front end gave");
        return -1;
    }
    std::memcpy(data, c->state.data, c->state.size);
    std::memset(static_cast<uint8_t *>(data) + c->state.size, 0, size - c->state.size);
    return 0;
}

int lr_core_unserialize(LrCore *c, const void *data, size_t size)
{
    if (!c->loaded || !data) return -1;
    const auto *bytes = static_cast<const uint8_t *>(data);
    // The room is larger than the snapshot: the snapshot's own size field says where it ends.
    size_t used = size;
    if (size >= kSnapshotHeaderSize) {
        uint32_t stated = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8 | uint32_t(bytes[14]) << 16 |
                          uint32_t(bytes[15]) << 24;
        if (stated <= size) used = stated;
    }
    SnapshotRefusal why = kSnapshotAccepted;
    if (snapshot_load(&c->director, bytes, used, &why) != 0) {
        char line[160];
        std::snprintf(line, sizeof line, "vexlan: state not loaded: %s", snapshot_refusal_text(why));
        log_line(c, RETRO_LOG_ERROR, line);
        return -1;
    }
    // A state from before the game asked to end plays on.
    c->shutdown_asked = director_should_quit(&c->director);
    return 0;
}
