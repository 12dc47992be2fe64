// A paint's poll of the break request: the host's test, the one the
// interpreter asks, called once every kPaintBreakEvery units of drawing
// work rather than once per primitive, so that a long paint stops soon
// after Ctrl-C or Ctrl+Break and a short one pays next to nothing. A unit
// is about a point drawn; the depth order counts its own, cheaper work.
// Once the test said stop, the paint stays stopped: a host's test may take
// the request away as it answers.
#pragma once

#include <cstdint>

#include "engine/engine.h"

// What a paint that was stopped reports: the interpreter's "halted".
constexpr int kPaintHalted = ST_HALTED;
constexpr int64_t kPaintBreakEvery = 4096;

struct PaintBreak {
    bool (*test)(void* context) = nullptr; // null: never stops
    void* context = nullptr;
    int64_t due = kPaintBreakEvery; // units left before the next poll
    bool stopped = false;
};

// Asks the host now; true once the paint must stop.
inline bool paint_poll(PaintBreak* b) {
    if (b == nullptr) return false;
    b->due = kPaintBreakEvery;
    if (!b->stopped && b->test != nullptr && b->test(b->context)) b->stopped = true;
    return b->stopped;
}

// Counts `units` of work and asks the host when they add up to a poll;
// true once the paint must stop.
inline bool paint_halted(PaintBreak* b, int64_t units) {
    if (b == nullptr) return false;
    if (b->stopped) return true;
    b->due -= units;
    return b->due > 0 ? false : paint_poll(b);
}
