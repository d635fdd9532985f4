// How the YM2608 reaches memory outside itself.
#pragma once
#include <cstdint>

namespace opna {

enum class Access { AdpcmA, AdpcmB };
enum class Fidelity { Min, Med, Max };

class ChipInterface {
public:
    virtual ~ChipInterface() = default;
    // ADPCM-A: the rhythm ROM; ADPCM-B: the sample memory. Unconnected memory reads 0.
    virtual uint8_t external_read(Access access, uint32_t address);
    virtual void external_write(Access access, uint32_t address, uint8_t data);
};

}  // namespace opna
