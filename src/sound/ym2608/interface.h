// How the YM2608 reaches memory outside itself, and tells its host a timer was programmed.
#pragma once
#include <cstdint>

namespace opna {

enum class Access { AdpcmA, AdpcmB };
enum class Fidelity { Min, Med, Max };

// The chip's two timers, as timer_changed names them.
constexpr int kTimerA = 0;
constexpr int kTimerB = 1;

class ChipInterface {
public:
    virtual ~ChipInterface() = default;
    // ADPCM-A: the rhythm ROM; ADPCM-B: the sample memory. Unconnected memory reads 0.
    virtual uint8_t external_read(Access access, uint32_t address);
    virtual void external_write(Access access, uint32_t address, uint8_t data);
    // Timer kTimerA or kTimerB was programmed: its period in FM samples, the unit it counts
    // (1024 - NA for A, (256 - NB) x 16 for B), and whether it is loaded and counting. Called
    // after writes to 0x24 and 0x25 (A), 0x26 (B), 0x27 when a timer's load bit changes, and
    // by reset and a loaded state for both; never from the constructor, which may run before
    // the host is whole.
    // Nothing by default.
    virtual void timer_changed(int timer, uint32_t period, bool enabled);
};

}  // namespace opna
