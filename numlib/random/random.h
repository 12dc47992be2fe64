// The state of the random generators that every engine context carries, its
// seeding, and the five generators with their draws. A leaf: it includes no
// engine header, so the core, the core functions and the numerical library
// may all use it. Every stream is fixed word for word by the method and its
// seed words.
#pragma once

#include <cstdint>

struct RandState {
    uint32_t method; // 1..5
    uint32_t w[4];
};
static_assert(sizeof(RandState) == 20, "RandState is five 32-bit words");

// One row per method id; row 0 is a placeholder that no method uses.
struct RandMethodRecord {
    uint32_t id;
    const char* name; // null in row 0
    double divisor;   // what a word is divided by for a uniform draw ("rawmax")
};
constexpr int kRandMethodCount = 6;
extern const RandMethodRecord kRandMethods[kRandMethodCount];

// The row of a method; a method outside 1..5 (a state read back from
// elsewhere) runs as "kiss".
const RandMethodRecord& rand_method_record(uint32_t method);

// The engine's "Unknown option", which a leaf cannot name.
constexpr int kRandUnknownMethod = 109;

// The id of the method called exactly `name` (length bytes, or up to a 0 byte
// when length < 0); "default" is 1. kRandUnknownMethod when none is, and
// *method stays as it was.
int rand_method_by_name(const char* name, int length, uint32_t* method);

// Seeds `state` for `method` (0 keeps the current one) from count seed words;
// missing or zero words take each method's start values.
void rand_seed_state(RandState* state, uint32_t method, int count, const uint32_t* seeds);

// The next 32-bit word of the current method.
uint32_t rand_next(RandState* state);

enum RandDrawKind : int {
    RAND_UNIFORM = 0, // word / divisor
    RAND_NORMAL = 1,  // Box-Muller from two words
    RAND_RAW = 2,     // the word itself
    RAND_DIVISOR = 3, // the divisor, nothing drawn
};
double rand_draw(RandState* state, int kind);
