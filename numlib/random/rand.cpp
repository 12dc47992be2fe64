// Seeding of the random-generator state that every engine context carries.
// The streams of each method depend only on the method and its seed words.
#include "numlib/random/random.h"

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
