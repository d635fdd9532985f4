// A record's state as little-endian bytes, with one description for both directions: a module
// writes one template over its record's fields, called with a StateOut to save and with a
// StateIn to load, and then checks what it read. Nothing read is trusted: a read past the end
// gives zeros and marks the input failed, and so does a bool that is neither 0 nor 1 or any
// check the module makes (state_check). Writing never fails but for memory, which marks the
// output failed.
//
// Sections: a 4-character tag, a 32-bit length, then that many bytes. A reader finds each
// section's bytes whole or not at all, so a module's reader never reaches into the next one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct StateOut {
    uint8_t *data;    // owned: state_out_free lets go of it
    size_t size;      // bytes written
    size_t capacity;  // bytes allocated
    int failed;       // memory ran out: the bytes are incomplete
};

struct StateIn {
    const uint8_t *data;  // borrowed
    size_t size;
    size_t pos;  // the next byte to read
    int failed;  // a read past the end or a failed check: the state read is not to be used
};

// Lets go of the bytes and leaves an empty output.
void state_out_free(StateOut *o);
// Forgets the bytes written, keeping the memory for the next state.
inline void state_out_rewind(StateOut *o)
{
    o->size = 0;
    o->failed = 0;
}
// Makes room for n more bytes: 0, or -1 (and failed) when memory runs out.
int state_out_reserve(StateOut *o, size_t n);

inline void state_put(StateOut *o, const void *bytes, size_t n)
{
    if (n == 0 || (o->capacity - o->size < n && state_out_reserve(o, n) != 0)) return;
    std::memcpy(o->data + o->size, bytes, n);
    o->size += n;
}

// n bytes into bytes; past the end they are zeros and the input fails.
inline void state_get(StateIn *in, void *bytes, size_t n)
{
    if (n == 0) return;
    if (in->failed || in->size - in->pos < n) {
        std::memset(bytes, 0, n);
        in->failed = 1;
        in->pos = in->size;
        return;
    }
    std::memcpy(bytes, in->data + in->pos, n);
    in->pos += n;
}

// The input over bytes.
inline StateIn state_in(const uint8_t *bytes, size_t size)
{
    return StateIn{bytes, size, 0, 0};
}

// A failed check fails the input; writing ignores checks.
inline void state_check(StateIn *in, bool ok)
{
    if (!ok) in->failed = 1;
}
inline void state_check(StateOut *, bool) {}

// ---- fields --------------------------------------------------------------------------------
// Integers and enums by their size, little-endian; bools as one byte, 0 or 1.

template <typename T>
constexpr bool kStatePlain = std::is_integral_v<T> || std::is_enum_v<T>;

// The unsigned integer of T's size: an enum's underlying type or the integer itself.
template <typename T, bool = std::is_enum_v<T>>
struct StateBits {
    using type = std::make_unsigned_t<T>;
};
template <typename T>
struct StateBits<T, true> {
    using type = std::make_unsigned_t<std::underlying_type_t<T>>;
};

template <typename T>
inline void state_io(StateOut *o, const T &v)
{
    static_assert(kStatePlain<T>, "state_io takes integers, enums and bools");
    if constexpr (std::is_same_v<T, bool>) {
        const uint8_t b = v ? 1 : 0;
        state_put(o, &b, 1);
    } else if constexpr (std::endian::native == std::endian::little) {
        state_put(o, &v, sizeof v);
    } else {
        uint8_t b[sizeof v];
        auto u = static_cast<typename StateBits<T>::type>(v);
        for (size_t i = 0; i < sizeof v; i++) b[i] = static_cast<uint8_t>(u >> (8 * i));
        state_put(o, b, sizeof v);
    }
}

template <typename T>
inline void state_io(StateIn *in, T &v)
{
    static_assert(kStatePlain<T>, "state_io takes integers, enums and bools");
    if constexpr (std::is_same_v<T, bool>) {
        uint8_t b = 0;
        state_get(in, &b, 1);
        state_check(in, b <= 1);
        v = b == 1;
    } else {
        using U = typename StateBits<T>::type;
        uint8_t b[sizeof v];
        state_get(in, b, sizeof v);
        U u = 0;
        for (size_t i = 0; i < sizeof v; i++) u = static_cast<U>(u | U(b[i]) << (8 * i));
        v = static_cast<T>(u);
    }
}

// Arrays, any number of dimensions: bytes (and, on little-endian hosts, any integers) go in
// one copy; bools and enums element by element, so each is checked.
template <typename T, size_t N>
inline void state_io(StateOut *o, const T (&a)[N])
{
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                  (sizeof(T) == 1 || std::endian::native == std::endian::little)) {
        state_put(o, a, sizeof a);
    } else {
        for (const T &e : a) state_io(o, e);
    }
}
template <typename T, size_t N>
inline void state_io(StateIn *in, T (&a)[N])
{
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                  (sizeof(T) == 1 || std::endian::native == std::endian::little)) {
        state_get(in, a, sizeof a);
    } else {
        for (T &e : a) state_io(in, e);
    }
}

// count bytes at p (a buffer whose size the module knows and checks).
inline void state_bytes(StateOut *o, const uint8_t *p, size_t count)
{
    state_put(o, p, count);
}
inline void state_bytes(StateIn *in, uint8_t *p, size_t count)
{
    state_get(in, p, count);
}

// ---- sections ------------------------------------------------------------------------------

// A tag from four characters, as it reads in a dump: state_tag("VMRC").
constexpr uint32_t state_tag(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

// Starts a section; the answer goes to state_section_end once its bytes are written.
size_t state_section_begin(StateOut *o, uint32_t tag);
void state_section_end(StateOut *o, size_t begun);

// The next section of in: its tag and its bytes as an input of their own. 0, or -1 at the end
// of in or when the section's length goes beyond it (in then fails).
int state_section_next(StateIn *in, uint32_t *tag, StateIn *section);
// A section's reader must have used every byte of it and failed no check.
inline int state_section_done(const StateIn *section)
{
    return !section->failed && section->pos == section->size ? 0 : -1;
}
