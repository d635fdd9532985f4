// Reading the command line and the environment into the options record, once at start.
#include "app/options.h"

#include <cstdlib>
#include <cstring>

#include "app/entry.h"
#include "common/number.h"

namespace {

const char *process_env(const char *name)
{
    return std::getenv(name);
}

int flag_on(const char *v)
{
    return v && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

const char *non_empty(const char *v)
{
    return v && v[0] != '\0' ? v : nullptr;
}

// A twin's value that cannot be used: the field stays unset, so its default is what plays.
void warn_env(AppOptions *o, const char *name, const char *value, const char *expected, const char *used)
{
    if (o->env_warning_count >= kAppEnvWarningsMax) return;
    std::snprintf(o->env_warning[o->env_warning_count++], kAppEnvWarningSize, "%s=%.64s: %s; using %s", name,
                  value, expected, used);
}

}  // namespace

int app_option_number(const char *text, int lo, int hi, int *out)
{
    uint64_t n = 0;
    if (number_parse_decimal(text, uint64_t(hi), &n) != 0 || n < uint64_t(lo)) return -1;
    *out = int(n);
    return 0;
}

int app_option_aspect(const char *text, int *out)
{
    if (!text) return -1;
    if (std::strcmp(text, "4:3") == 0) {
        *out = 1;
        return 0;
    }
    if (std::strcmp(text, "1:1") == 0) {
        *out = 0;
        return 0;
    }
    return -1;
}

unsigned long app_frame_limit(const char *text)
{
    if (!text) return 0;
    constexpr unsigned long kMax = ~0UL;
    unsigned long n = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        unsigned long digit = static_cast<unsigned long>(*text - '0');
        if (n > (kMax - digit) / 10) return kMax;
        n = n * 10 + digit;
    }
    return n;
}

void app_options_read_env(AppOptions *o, AppEnvLookup lookup)
{
    if (!o) return;
    if (!lookup) lookup = process_env;
    o->assets = non_empty(lookup("VEXLAN_ASSETS"));
    o->ym2608_rom_env = non_empty(lookup("VEXLAN_YM2608_ROM"));
    o->fast = flag_on(lookup("VEXLAN_FAST"));
    o->held = input_parse_hold(lookup("VEXLAN_HOLD"));
    const char *trace = lookup("VEXLAN_TRACE");
    o->trace = flag_on(trace);
    o->trace_set = trace != nullptr;
    o->stop = lookup("VEXLAN_STOP");
    o->frame_limit = app_frame_limit(non_empty(lookup("VEXLAN_FRAMES")));
    o->sustain = flag_on(lookup("VEXLAN_SUSTAIN"));

    // The player's options' twins, for launchers; the command line has the last word.
    const char *fullscreen = lookup("VEXLAN_FULLSCREEN");
    const char *window = lookup("VEXLAN_WINDOW");
    if (o->fullscreen < 0) {
        if (flag_on(window))
            o->fullscreen = 0;
        else if (flag_on(fullscreen))
            o->fullscreen = 1;
    }
    o->env_warning_count = 0;
    const char *scale = non_empty(lookup("VEXLAN_SCALE"));
    if (scale && o->scale == 0 && app_option_number(scale, 1, kAppScaleMax, &o->scale) != 0) {
        char used[12];
        std::snprintf(used, sizeof used, "%d", app_scale(o));
        warn_env(o, "VEXLAN_SCALE", scale, kAppScaleExpected, used);
    }
    const char *integer_scale = lookup("VEXLAN_INTEGER_SCALE");
    if (o->integer_scale < 0 && integer_scale) o->integer_scale = flag_on(integer_scale);
    const char *aspect = non_empty(lookup("VEXLAN_ASPECT"));
    if (aspect && o->aspect_4_3 < 0 && app_option_aspect(aspect, &o->aspect_4_3) != 0)
        warn_env(o, "VEXLAN_ASPECT", aspect, kAppAspectExpected, app_aspect_4_3(o) ? "4:3" : "1:1");
    const char *volume = non_empty(lookup("VEXLAN_VOLUME"));
    if (volume && o->volume < 0 && app_option_number(volume, 0, 100, &o->volume) != 0) {
        char used[12];
        std::snprintf(used, sizeof used, "%d", app_volume(o));
        warn_env(o, "VEXLAN_VOLUME", volume, kAppVolumeExpected, used);
    }
    const char *record = non_empty(lookup("VEXLAN_RECORD"));
    if (!o->record_path) o->record_path = record;
    const char *replay = non_empty(lookup("VEXLAN_REPLAY"));
    if (!o->replay_path) o->replay_path = replay;
    o->xdg_data_home = non_empty(lookup("XDG_DATA_HOME"));
    o->xdg_data_dirs = non_empty(lookup("XDG_DATA_DIRS"));
    o->xdg_config_home = non_empty(lookup("XDG_CONFIG_HOME"));
    o->home = non_empty(lookup("HOME"));
    o->pictures = non_empty(lookup("XDG_PICTURES_DIR"));
    o->sdl_driver = non_empty(lookup("SDL_VIDEODRIVER"));
}

void app_options_parse(AppOptions *o, int argc, char **argv, AppEnvLookup lookup)
{
    if (!o) return;
    *o = AppOptions{};
    entry_scan_args(argc, argv, o);
    app_options_read_env(o, lookup);
}

int app_fullscreen(const AppOptions *o)
{
    return o && o->fullscreen > 0;
}

int app_scale(const AppOptions *o)
{
    return o && o->scale >= 1 && o->scale <= kAppScaleMax ? o->scale : 1;
}

int app_integer_scale(const AppOptions *o)
{
    return o && o->integer_scale > 0;
}

int app_aspect_4_3(const AppOptions *o)
{
    return o && o->aspect_4_3 > 0;
}

int app_volume(const AppOptions *o)
{
    return o && o->volume >= 0 && o->volume <= 100 ? o->volume : 100;
}

DisplaySettings app_display_settings(const AppOptions *o)
{
    return DisplaySettings{app_scale(o), app_fullscreen(o), app_integer_scale(o), app_aspect_4_3(o)};
}

void app_print_env_warnings(const AppOptions *o, FILE *to)
{
    if (!o) return;
    for (int i = 0; i < o->env_warning_count && i < kAppEnvWarningsMax; i++)
        std::fprintf(to ? to : stderr, "vexlan: %s\n", o->env_warning[i]);
}

void app_print_options(FILE *to)
{
    std::fputs(kAppOptionsText, to ? to : stderr);
}

int app_options_unattended(const AppOptions *o)
{
    return o && (o->fast || o->stop || o->trace_set);
}
