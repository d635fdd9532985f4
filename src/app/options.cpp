// Reading the command line and the environment into the options record, once at start.
#include "app/options.h"

#include <cstdlib>
#include <cstring>

#include "app/entry.h"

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

}  // namespace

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
    o->xdg_data_home = non_empty(lookup("XDG_DATA_HOME"));
    o->xdg_data_dirs = non_empty(lookup("XDG_DATA_DIRS"));
    o->home = non_empty(lookup("HOME"));
}

void app_options_parse(AppOptions *o, int argc, char **argv, AppEnvLookup lookup)
{
    if (!o) return;
    *o = AppOptions{};
    entry_scan_args(argc, argv, o);
    app_options_read_env(o, lookup);
}

int app_options_unattended(const AppOptions *o)
{
    return o && (o->fast || o->stop || o->trace_set);
}
