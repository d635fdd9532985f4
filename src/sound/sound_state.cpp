// The sound path's state: the driver machine with its processor and 64 KiB, the bridge's
// resampling position and the timers it was told of, and the chip's own state. The rhythm ROM,
// the audio device and the step limits are the running path's own and are not part of it.
#include <cstring>

#include "common/state_io.h"
#include "sound/sound_path.h"

namespace {

template <typename S, typename C>
void cpu_io(S *s, C &c)
{
    state_io(s, c.reg);
    state_io(s, c.seg);
    state_io(s, c.flags);
    state_io(s, c.ip);
    state_io(s, c.memory);
    state_io(s, c.override_active);
    state_io(s, c.override_value);
    state_io(s, c.repeat_mode);
    state_io(s, c.fault_value);
    state_io(s, c.fault_addr);
    // a run starts by clearing the prefix state; between runs it is what the last one left
    state_check(s, c.override_active <= 1 && c.repeat_mode <= 2);
}

template <typename S, typename M>
void machine_io(S *s, M &m)
{
    cpu_io(s, m.cpu);
    state_io(s, m.ready);
    state_io(s, m.busy);
    state_io(s, m.tick_countdown);
    state_io(s, m.port_writes);
    state_io(s, m.timer_stopped);
    state_io(s, m.limit_hits);
    state_io(s, m.unusable_files);
    state_io(s, m.steps);
    // A state is taken between driver calls: never busy.
    state_check(s, (m.ready == 0 || m.ready == 1) && m.busy == 0 && (m.timer_stopped == 0 || m.timer_stopped == 1) &&
                       m.unusable_files <= (kFplayComUnusable | kFplaySongUnusable));
}

template <typename S, typename B>
void bridge_io(S *s, B &b)
{
    state_io(s, b.initialised);
    state_io(s, b.phase);
    state_io(s, b.last_left);
    state_io(s, b.last_right);
    state_io(s, b.chip_samples);
    state_io(s, b.timer_period);
    state_io(s, b.timer_enabled);
    // Between frames the phase is below one frame's worth: a frame runs the chip while it is not.
    state_check(s, (b.initialised == 0 || b.initialised == 1) && b.phase < kOpnaFrameRate);
    for (int i = 0; i < 2; i++) state_check(s, b.timer_enabled[i] == 0 || b.timer_enabled[i] == 1);
}

// The device lock, as the commands take it: the audio thread renders from this path.
struct Locked {
    SoundPath *p;
    bool held;
    explicit Locked(SoundPath *path) : p(path)
    {
        const SoundHost &h = p->host;
        held = h.opened && h.opened(h.device) && h.lock && h.unlock;
        if (held) h.lock(h.device);
    }
    ~Locked()
    {
        if (held) p->host.unlock(p->host.device);
    }
};

}  // namespace

void sound_state_save(SoundPath *path, StateOut *out)
{
    if (!path || !out) return;
    Locked lock(path);
    machine_io(out, path->machine);
    bridge_io(out, path->bridge);
    path->chip.save_state(out);
}

int sound_state_load(SoundPath *path, StateIn *in)
{
    if (!path || !in) return -1;
    Locked lock(path);
    // Read into copies first: the chip checks its own part, and nothing changes unless all of
    // it holds. The machine is 64 KiB, the cost of one copy.
    FplayMachine machine = path->machine;
    OpnaBridge bridge = path->bridge;
    machine_io(in, machine);
    bridge_io(in, bridge);
    if (in->failed || path->chip.load_state(in) != 0) return -1;
    machine.cpu.path = path;
    machine.startup_limit = path->machine.startup_limit;  // the harness's, not the state's
    machine.call_limit = path->machine.call_limit;
    std::memcpy(bridge.rom, path->bridge.rom, sizeof bridge.rom);  // the running path's ROM
    bridge.rom_loaded = path->bridge.rom_loaded;
    bridge.chip_rate = bridge.initialised ? path->chip.sample_rate(kOpnaClock) : path->bridge.chip_rate;
    path->machine = machine;
    path->bridge = bridge;
    return 0;
}
