// The PC-98's four OPNA ports as the FM driver reaches them with OUT DX (the driver relies on
// this), and the chip's write offset behind each.
#pragma once
#include <cstdint>

constexpr uint16_t kOpnaPortAddr0 = 0x188;  // register address, bank 0: FM 1-3, SSG, rhythm, timers
constexpr uint16_t kOpnaPortData0 = 0x18A;  // data, bank 0
constexpr uint16_t kOpnaPortAddr1 = 0x18C;  // register address, bank 1: FM 4-6, ADPCM-B
constexpr uint16_t kOpnaPortData1 = 0x18E;  // data, bank 1

// The chip's write offset for port: 0 and 1 the address and data of bank 0, 2 and 3 those of
// bank 1; -1 for any other port, which reaches no device.
constexpr int opna_port_offset(uint16_t port)
{
    // every second port from 0x188: two compares in the driver's OUT path, no table
    const uint16_t d = uint16_t(port - kOpnaPortAddr0);
    return (d & 1) == 0 && d <= 6 ? d / 2 : -1;
}
static_assert(opna_port_offset(kOpnaPortAddr0) == 0 && opna_port_offset(kOpnaPortData0) == 1 &&
              opna_port_offset(kOpnaPortAddr1) == 2 && opna_port_offset(kOpnaPortData1) == 3);
