// A small libretro front end for the tests and benchmarks: loads the built core with dlopen,
// answers its environment calls, feeds it a scripted pad and keeps what it hands back (the
// last frame, every sample, the messages and log lines). The interface's callbacks carry no
// context, so one front end is active at a time (RetroFrontEnd::active).
#pragma once

#include <dlfcn.h>
#include <libretro.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Resolves a core's entry points into a table of function pointers, calls them for a test, and
// records what the core sends back in public fields the test reads. The expected order is open,
// load, run once per frame, then close. The static callbacks find their object through the shared
// pointer active, which open, load, run and close each set before calling into the core. Answers
// such as system_dir or aspect_option are set by the test; recordings are filled by the callbacks
// and cleared by the next open.
struct RetroCoreApi {
    void *handle = nullptr;
    void (*set_environment)(retro_environment_t) = nullptr;
    void (*set_video_refresh)(retro_video_refresh_t) = nullptr;
    void (*set_audio_sample)(retro_audio_sample_t) = nullptr;
    void (*set_audio_sample_batch)(retro_audio_sample_batch_t) = nullptr;
    void (*set_input_poll)(retro_input_poll_t) = nullptr;
    void (*set_input_state)(retro_input_state_t) = nullptr;
    unsigned (*api_version)() = nullptr;
    void (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*get_system_info)(retro_system_info *) = nullptr;
    void (*get_system_av_info)(retro_system_av_info *) = nullptr;
    bool (*load_game)(const retro_game_info *) = nullptr;
    void (*unload_game)() = nullptr;
    void (*reset)() = nullptr;
    void (*run)() = nullptr;
    size_t (*serialize_size)() = nullptr;
    bool (*serialize)(void *, size_t) = nullptr;
    bool (*unserialize)(const void *, size_t) = nullptr;
};

class RetroFrontEnd {
public:
    // Two front ends can take turns because run points this at its own object first. While it is
    // null the callbacks record nothing, and the environment callback answers false.
    static inline RetroFrontEnd *active = nullptr;

    // What the front end offers and records.
    std::string system_dir;             // empty: GET_SYSTEM_DIRECTORY fails
    std::string aspect_option;          // the value of vexlan_aspect, empty: not answered
    bool option_changed = false;        // GET_VARIABLE_UPDATE's next answer
    bool offer_framebuffer = false;     // GET_CURRENT_SOFTWARE_FRAMEBUFFER answers
    std::vector<uint32_t> framebuffer;  // its memory: rows of kOfferedPitch bytes
    // 2560 bytes of pixels plus 64 of padding make 2624 bytes, or 656 words a row. A core that
    // assumes rows of 640 words would therefore draw a skewed picture, which shows in frame.
    static constexpr size_t kOfferedPitch = 640 * 4 + 64;
    size_t frames_in_framebuffer = 0;  // frames sent from that memory
    int audio_video = -1;              // GET_AUDIO_VIDEO_ENABLE's answer, -1: not answered
    bool refuse_ext_messages = false;  // SET_MESSAGE_EXT fails (an older front end)
    uint16_t pad = 0;                  // RetroPad buttons held, 1 << RETRO_DEVICE_ID_JOYPAD_*
    int16_t stick_x = 0, stick_y = 0;  // the left stick
    std::vector<unsigned> keys_down;   // RETROK_* codes held
    // When false, audio stays empty over a long run, while audio_batches and batch_sizes still
    // count.
    bool keep_audio = true;            // append every sample to audio
    std::vector<uint32_t> frame;       // the last frame sent, 640 x 400 0x00RRGGBB
    unsigned frame_width = 0, frame_height = 0;
    size_t frames_sent = 0, frames_duped = 0;
    std::vector<int16_t> audio;  // every stereo sample sent
    size_t audio_batches = 0;
    std::vector<size_t> batch_sizes;    // frames of each batch
    std::vector<std::string> messages;  // SET_MESSAGE and SET_MESSAGE_EXT texts
    std::vector<std::string> log_lines;
    bool shutdown_asked = false;
    // The format libretro assumes until the core sets another.
    retro_pixel_format pixel_format = RETRO_PIXEL_FORMAT_0RGB1555;
    std::vector<retro_input_descriptor> descriptors;  // copies, descriptions kept below
    std::vector<std::string> descriptor_texts;
    std::vector<std::string> variables;  // "key=description; values" as declared
    std::string error;                   // why open failed
    RetroCoreApi api;

    ~RetroFrontEnd() { close(); }

    // Opens the library and connects the callbacks (before retro_init, as front ends do).
    bool open(const char *path)
    {
        close();
        // Recordings are cleared here and not in close, so a test can still read them after
        // closing. The settings are left alone, because a test may fill them in before open.
        frame.clear();
        frame_width = frame_height = 0;
        frames_sent = frames_duped = audio_batches = frames_in_framebuffer = 0;
        audio.clear();
        batch_sizes.clear();
        messages.clear();
        log_lines.clear();
        shutdown_asked = false;
        // RTLD_NOW makes an unresolved symbol fail here, with a reason in dlerror, and not in the
        // middle of a later call. RTLD_LOCAL keeps the core's symbols out of the global scope, so
        // they are looked up through the handle.
        api.handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!api.handle) {
            error = dlerror();
            return false;
        }
        bool ok = true;
        // Casts each symbol to the type of the pointer it fills. A missing one does not end the
        // search, so error lists every absent name at once.
        auto sym = [&](auto &fn, const char *name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(api.handle, name));
            if (!fn) {
                error += std::string("missing ") + name + "; ";
                ok = false;
            }
        };
        sym(api.set_environment, "retro_set_environment");
        sym(api.set_video_refresh, "retro_set_video_refresh");
        sym(api.set_audio_sample, "retro_set_audio_sample");
        sym(api.set_audio_sample_batch, "retro_set_audio_sample_batch");
        sym(api.set_input_poll, "retro_set_input_poll");
        sym(api.set_input_state, "retro_set_input_state");
        sym(api.api_version, "retro_api_version");
        sym(api.init, "retro_init");
        sym(api.deinit, "retro_deinit");
        sym(api.get_system_info, "retro_get_system_info");
        sym(api.get_system_av_info, "retro_get_system_av_info");
        sym(api.load_game, "retro_load_game");
        sym(api.unload_game, "retro_unload_game");
        sym(api.reset, "retro_reset");
        sym(api.run, "retro_run");
        sym(api.serialize_size, "retro_serialize_size");
        sym(api.serialize, "retro_serialize");
        sym(api.unserialize, "retro_unserialize");
        // Nothing in the core's interface has been called yet, so an incomplete library is turned
        // down before it runs as a core.
        if (!ok) return false;
        // Must come before set_environment: the core may make environment calls from inside it,
        // and without an active front end they would all be answered false.
        active = this;
        api.set_environment(on_environment);
        api.set_video_refresh(on_video);
        api.set_audio_sample(on_sample);
        api.set_audio_sample_batch(on_batch);
        api.set_input_poll(on_poll);
        api.set_input_state(on_input);
        api.init();
        return true;
    }

    // Loads content (null: none); the environment's variables are read now.
    bool load(const char *path)
    {
        active = this;
        if (!path) return api.load_game(nullptr);
        // Only the path is filled in; data stays null and size 0, so the core has to read the file
        // itself.
        retro_game_info info{};
        info.path = path;
        return api.load_game(&info);
    }

    void run()
    {
        active = this;
        api.run();
    }

    // Asks for the size anew at each save and gives the state in a buffer of that size. An empty
    // result means the core refused to serialize.
    std::vector<uint8_t> save()
    {
        std::vector<uint8_t> state(api.serialize_size());
        if (!api.serialize(state.data(), state.size())) state.clear();
        return state;
    }

    bool restore(const std::vector<uint8_t> &state) { return api.unserialize(state.data(), state.size()); }

    // Does nothing when no library is open, so calling it twice, or from the destructor after an
    // explicit close, is harmless. The game is unloaded before deinit, and the library is unmapped
    // last because both calls run code inside it.
    void close()
    {
        if (!api.handle) return;
        active = this;
        api.unload_game();
        api.deinit();
        dlclose(api.handle);
        // Puts every pointer back to null; the null handle is what makes the next close return
        // early.
        api = RetroCoreApi{};
        if (active == this) active = nullptr;
    }

private:
    static bool on_environment(unsigned cmd, void *data)
    {
        RetroFrontEnd *f = active;
        if (!f) return false;
        switch (cmd) {
            case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
                // The core receives a pointer into system_dir itself, so the string must not be
                // changed while the core may still use it.
                if (f->system_dir.empty()) return false;
                *static_cast<const char **>(data) = f->system_dir.c_str();
                return true;
            case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
                static_cast<retro_log_callback *>(data)->log = on_log;
                return true;
            case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
                f->pixel_format = *static_cast<const retro_pixel_format *>(data);
                return true;
            case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS: {
                f->descriptors.clear();
                f->descriptor_texts.clear();
                // The list ends at an entry with a null description. Each copied descriptor still
                // points at the core's own text, so the text is copied too, at the same index, and
                // outlives the library.
                for (auto *d = static_cast<const retro_input_descriptor *>(data); d->description; d++) {
                    f->descriptors.push_back(*d);
                    f->descriptor_texts.push_back(d->description);
                }
                return true;
            }
            case RETRO_ENVIRONMENT_SET_VARIABLES:
                f->variables.clear();
                // The list ends at a null key.
                for (auto *v = static_cast<const retro_variable *>(data); v->key; v++)
                    f->variables.push_back(std::string(v->key) + "=" + v->value);
                return true;
            case RETRO_ENVIRONMENT_GET_VARIABLE: {
                auto *v = static_cast<retro_variable *>(data);
                if (f->aspect_option.empty() || std::strcmp(v->key, "vexlan_aspect") != 0) return false;
                v->value = f->aspect_option.c_str();
                return true;
            }
            case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
                *static_cast<bool *>(data) = f->option_changed;
                // The answer is given once: a test sets the flag, the next query reports the
                // change, and later queries say false until it is set again.
                f->option_changed = false;
                return true;
            case RETRO_ENVIRONMENT_SET_MESSAGE:
                f->messages.push_back(static_cast<const retro_message *>(data)->msg);
                return true;
            case RETRO_ENVIRONMENT_SET_MESSAGE_EXT:
                if (f->refuse_ext_messages) return false;
                f->messages.push_back(static_cast<const retro_message_ext *>(data)->msg);
                return true;
            case RETRO_ENVIRONMENT_GET_CURRENT_SOFTWARE_FRAMEBUFFER: {
                auto *fb = static_cast<retro_framebuffer *>(data);
                // Only a request for exactly 640 x 400 is met; for others the core has to send a
                // buffer of its own.
                if (!f->offer_framebuffer || fb->width != 640 || fb->height != 400) return false;
                // 656 words times 400 rows is 262400 words. The whole buffer is refilled on each
                // request, so pixels the core fails to draw show the fill value and not the
                // previous frame.
                f->framebuffer.assign(kOfferedPitch / 4 * 400, 0xDEADBEEF);
                fb->data = f->framebuffer.data();
                fb->pitch = kOfferedPitch;
                fb->format = RETRO_PIXEL_FORMAT_XRGB8888;
                fb->memory_flags = 0;
                return true;
            }
            case RETRO_ENVIRONMENT_GET_AUDIO_VIDEO_ENABLE:
                if (f->audio_video < 0) return false;
                *static_cast<int *>(data) = f->audio_video;
                return true;
            case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME: return true;
            // The request is only noted; the test decides whether to stop calling run.
            case RETRO_ENVIRONMENT_SHUTDOWN: f->shutdown_asked = true; return true;
            case RETRO_ENVIRONMENT_SET_GEOMETRY: return true;
            // False tells the core that the call is not supported.
            default: return false;
        }
    }

    // Formats the core's arguments into one line, cut at 2047 characters, and drops a single
    // trailing newline so that tests can compare whole texts. The level is not kept.
    static void on_log(retro_log_level, const char *fmt, ...)
    {
        if (!active) return;
        char line[2048];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(line, sizeof line, fmt, ap);
        va_end(ap);
        std::string s = line;
        if (!s.empty() && s.back() == '\n') s.pop_back();
        active->log_lines.push_back(s);
    }

    static void on_video(const void *data, unsigned width, unsigned height, size_t pitch)
    {
        RetroFrontEnd *f = active;
        if (!f) return;
        // Null data means that the last frame is to be shown again, so it is counted apart and
        // frame keeps its picture.
        if (!data) {
            f->frames_duped++;
            return;
        }
        f->frames_sent++;
        // The pitch must match as well as the address for the frame to count as drawn in the
        // offered memory.
        if (!f->framebuffer.empty() && data == f->framebuffer.data() && pitch == kOfferedPitch)
            f->frames_in_framebuffer++;
        f->frame_width = width;
        f->frame_height = height;
        // Rows are copied one at a time because pitch counts bytes and may include padding; frame
        // ends up packed, with pixel (x, y) at y * width + x. Four bytes are taken per pixel,
        // which requires a core that sends 32-bit pixels.
        f->frame.resize(size_t(width) * height);
        for (unsigned y = 0; y < height; y++)
            std::memcpy(&f->frame[size_t(y) * width], static_cast<const uint8_t *>(data) + y * pitch,
                        width * 4);
    }

    // Single samples are dropped; only those sent in batches reach audio.
    static void on_sample(int16_t, int16_t) {}

    // A frame is a left and right pair, so 735 frames append 1470 values. Returning the full count
    // tells the core that everything was taken and nothing needs sending again.
    static size_t on_batch(const int16_t *data, size_t frames)
    {
        RetroFrontEnd *f = active;
        if (!f) return frames;
        f->audio_batches++;
        f->batch_sizes.push_back(frames);
        if (f->keep_audio) f->audio.insert(f->audio.end(), data, data + frames * 2);
        return frames;
    }

    static void on_poll() {}

    static int16_t on_input(unsigned port, unsigned device, unsigned index, unsigned id)
    {
        RetroFrontEnd *f = active;
        if (!f || port != 0) return 0;
        // The bound keeps the shift within the 16 bits of pad, as an id may also be larger than
        // any button's. With pad 0x0008, id 3 gives 1 and id 2 gives 0.
        if (device == RETRO_DEVICE_JOYPAD) return id < 16 && (f->pad >> id & 1) ? 1 : 0;
        if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT)
            return id == RETRO_DEVICE_ID_ANALOG_X ? f->stick_x
                                                  : (id == RETRO_DEVICE_ID_ANALOG_Y ? f->stick_y : 0);
        // For the keyboard, id is a key code, looked up among the held keys; a key not found falls
        // through to 0, as do other devices and the right stick.
        if (device == RETRO_DEVICE_KEYBOARD)
            for (unsigned k : f->keys_down)
                if (k == id) return 1;
        return 0;
    }
};
