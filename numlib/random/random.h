// The state of the random generators that every engine context carries, and
// its seeding. A leaf: it includes no engine header, so the core, the core
// functions and the numerical library may all use it.
#pragma once

#include <cstdint>

struct RandState {
    uint32_t method; // 1..5
    uint32_t w[4];
};
static_assert(sizeof(RandState) == 20, "RandState is five 32-bit words");

// Seeds `state` for `method` (0 keeps the current one) from count seed words;
// missing or zero words take each method's start values.
void rand_seed_state(RandState* state, uint32_t method, int count, const uint32_t* seeds);
