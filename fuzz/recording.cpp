// The recording reader on arbitrary bytes: every file is read back or refused with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Recording r{};
    RecordingRefusal why = kRecordingAccepted;
    int result = recording_parse(data, size, &r, &why);
    if ((result == 0) != (why == kRecordingAccepted)) __builtin_trap();
    if (result != 0 && (r.keys || r.count)) __builtin_trap();
    if (result == 0) {
        if (r.count > kRecordingFrameLimit) __builtin_trap();
        // what was read writes back to a file that reads the same
        uint8_t *bytes = nullptr;
        size_t out_size = 0;
        if (recording_encode(&r, &bytes, &out_size) != 0) __builtin_trap();
        Recording back{};
        if (recording_parse(bytes, out_size, &back, nullptr) != 0 || back.count != r.count ||
            back.data_checksum != r.data_checksum)
            __builtin_trap();
        for (uint32_t i = 0; i < r.count; i++)
            if (back.keys[i] != r.keys[i]) __builtin_trap();
        free(bytes);
        recording_free(&back);
    }
    recording_free(&r);
    return 0;
}
