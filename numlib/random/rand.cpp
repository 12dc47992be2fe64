// The random generators of every engine context: seeding, the five methods'
// recurrences and the draws built on their words. The streams of each
// method depend only on the method and its seed words; all arithmetic on
// state words wraps at 32 bits.
#include "numlib/random/random.h"

#include <bit>
#include <cmath>
#include <cstring>

const RandMethodRecord kRandMethods[kRandMethodCount] = {
    {0, nullptr, 1.0},
    {1, "kiss", 4294967296.0},
    {2, "original", 4294967296.0},
    {3, "mcg16807", 2147483647.0},
    {4, "overton32", 4294967296.0},
    {5, "mwc", 4294967296.0},
};

namespace {

constexpr uint32_t kKissStartValues[4] = {362436069u, 521288629u, 380116160u, 123456789u};

enum RandMethod : uint32_t {
    RAND_KISS = 1,
    RAND_ORIGINAL = 2,
    RAND_MCG16807 = 3,
    RAND_OVERTON32 = 4,
    RAND_MWC = 5,
};

} // namespace

void rand_seed_state(RandState* state, uint32_t method, int count, const uint32_t* seeds) {
    if (method != 0) state->method = method;
    for (uint32_t& w : state->w)
        w = 0;
    if (count < 0 || seeds == nullptr) count = 0;
    switch (state->method) {
    case RAND_KISS:
    case RAND_MWC: {
        int n = state->method == RAND_KISS ? 4 : 2;
        for (int i = 0; i < n && i < count; ++i)
            state->w[i] = seeds[i];
        for (int i = 0; i < n; ++i)
            if (state->w[i] == 0) state->w[i] = kKissStartValues[i];
        break;
    }
    case RAND_ORIGINAL:
        for (int i = 0; i < 2 && i < count; ++i)
            state->w[i] = seeds[i];
        if (state->w[1] == 0) state->w[1] = 1;
        break;
    case RAND_MCG16807:
        state->w[0] = (count > 0 && seeds[0] != 0) ? seeds[0] : 1144108930u;
        break;
    case RAND_OVERTON32:
        if (count == 0) {
            state->w[0] = 735593496u;
            state->w[1] = 1640766258u;
            state->w[2] = 481793190u;
        } else if (count == 1) {
            uint32_t v = seeds[0];
            state->w[0] = (v & 0xFFFFFFu) + 735593496u;
            state->w[1] = (v & 0xFFFFFu) + 1640766258u;
            state->w[2] = (v >> 13) + 481793190u;
        } else {
            for (int i = 0; i < 3 && i < count; ++i)
                state->w[i] = seeds[i];
        }
        break;
    default:
        break;
    }
}

namespace {

// The two 16-bit multiply-with-carry steps that "kiss" and "mwc" share.
void mwc_step(RandState* s) {
    s->w[0] = 36969u * (s->w[0] & 0xFFFFu) + (s->w[0] >> 16);
    s->w[1] = 18000u * (s->w[1] & 0xFFFFu) + (s->w[1] >> 16);
}

// Park and Miller's minimal standard by Schrage's method, on the word read
// as a signed 32-bit number (so that a negative seed runs as it is).
uint32_t mcg16807_step(RandState* s) {
    const int64_t w = static_cast<int32_t>(s->w[0]);
    int64_t r = 16807 * (w % 127773) - 2836 * (w / 127773);
    if (r <= 0) r += 2147483647;
    s->w[0] = uint32_t(r);
    return s->w[0];
}

} // namespace

const RandMethodRecord& rand_method_record(uint32_t method) {
    return kRandMethods[method >= 1 && method <= 5 ? method : RAND_KISS];
}

int rand_method_by_name(const char* name, int length, uint32_t* method) {
    const size_t n = length < 0 ? std::strlen(name) : size_t(length);
    auto is = [&](const char* word) {
        return std::strlen(word) == n && std::memcmp(word, name, n) == 0;
    };
    if (is("default")) {
        *method = RAND_KISS;
        return 0;
    }
    for (int i = 1; i < kRandMethodCount; ++i) {
        if (is(kRandMethods[i].name)) {
            *method = kRandMethods[i].id;
            return 0;
        }
    }
    return kRandUnknownMethod;
}

uint32_t rand_next(RandState* s) {
    switch (s->method) {
    case RAND_ORIGINAL:
        s->w[1] ^= s->w[1] << 13;
        s->w[1] ^= s->w[1] >> 17;
        s->w[1] ^= s->w[1] << 5;
        s->w[0] = 1664525u * s->w[0] + 1013904223u;
        return s->w[1] ^ s->w[0];
    case RAND_MCG16807:
        return mcg16807_step(s);
    case RAND_OVERTON32:
        s->w[0] = std::rotr(s->w[0] * 2648253259u, 14);
        s->w[1] = std::rotl(s->w[1] * 773663125u, 16);
        s->w[2] = std::rotl(s->w[2] * 1834882833u, 15);
        return s->w[0] + s->w[1] + s->w[2];
    case RAND_MWC:
        mwc_step(s);
        return (s->w[0] << 16) + s->w[1];
    default: // "kiss", and any method id that is not one
        mwc_step(s);
        s->w[2] = 69069u * s->w[2] + 1234567u;
        s->w[3] ^= s->w[3] << 17;
        s->w[3] ^= s->w[3] >> 13;
        s->w[3] ^= s->w[3] << 5;
        return (((s->w[0] << 16) + s->w[1]) ^ s->w[2]) + s->w[3];
    }
}

double rand_draw(RandState* s, int kind) {
    const double divisor = rand_method_record(s->method).divisor;
    switch (kind) {
    case RAND_NORMAL: {
        // A first word of 0 counts as half a step, so that the logarithm
        // stays finite; every other word is used as it is.
        const uint32_t first = rand_next(s);
        const double u1 = first == 0 ? 0.5 / divisor : first / divisor;
        const double u2 = rand_next(s) / divisor;
        return std::sqrt(-2 * std::log(u1)) * std::sin(6.283185307179586 * u2);
    }
    case RAND_RAW:
        return rand_next(s);
    case RAND_DIVISOR:
        return divisor;
    default:
        return rand_next(s) / divisor;
    }
}
