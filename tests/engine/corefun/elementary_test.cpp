// The elementary and random-array bodies called directly: results made
// complex as a whole, refusals that leave the arguments (and the generator)
// as they were, so that the instruction can run again once the block grew.
#include "engine/corefun/corefun.h"
#include "engine/corefun/elementary.h"
#include "tests/engine/corefun/body_cases.h"
#include "tests/engine/value_readers.h"
#include "tests/engine/value_text.h"

namespace {

// Adapts a body that takes a selector to the Body signature, fixing the selector and ignoring the
// int that run_cases passes.
Body with_selector(int (*f)(EngineContext*, int), int selector) {
    return [=](EngineContext* ctx, int) { return f(ctx, selector); };
}
// Fixes both the trig selector and whether the reciprocal is wanted.
Body trig(int selector, bool reciprocal) {
    return [=](EngineContext* ctx, int) { return core_trig(ctx, selector, reciprocal); };
}
Body two_args(int (*f)(EngineContext*)) {
    return [=](EngineContext* ctx, int) { return f(ctx); };
}

TEST(Elementary, ComplexAsAWholeAndRefusals) {
    // For sqrt, one negative element makes the whole row complex, so 4 also comes out as 2+0i.
    // Non-double arguments are refused.
    run_cases(with_selector(core_elementary, 's'),
              {
                  {"a real row", {row({4, 9})}, 0, "[2 3]"},
                  {"one negative element", {row({4, -4})}, 0, "[2+0i 0+2i]"},
                  {"an integer argument", {values(Cls::Int8, {4})}, ST_WRONG_ARG_TYPE, ""},
                  {"a single argument", {values(Cls::Single, {4})}, ST_WRONG_ARG_TYPE, ""},
                  {"a character argument", {text("a")}, ST_WRONG_ARG_TYPE, ""},
              });
    // 'x' matches no trig selector, so core_trig refuses with ST_ILLEGAL.
    run_cases(trig('x', false), {{"an unknown selector", {real(1)}, ST_ILLEGAL, ""}});
    // With n = 1 both parts of 12.5+7.5i round to tens, giving 10+10i. A non-integral or complex n
    // is refused with ST_NON_INTEGER.
    run_cases(two_args(core_roundn),
              {
                  {"n not integral", {real(1), real(1.5)}, ST_NON_INTEGER, ""},
                  {"n complex", {real(1), imaginary(1, 1)}, ST_NON_INTEGER, ""},
                  {"a complex x", {imaginary(12.5, 7.5), real(1)}, 0, "10+10i"},
                  {"n beyond 310: real zeros", {imaginary(12.5, 7.5), real(311)}, 0, "0"},
              });
}

// A refusal for room comes before anything is computed or drawn.
TEST(Elementary, RefusalsForRoomLeaveTheArguments) {
    // The worked values follow from the math: acos(0.5) = 1.0472, acos(2) = i·acosh(2) = 1.31696i,
    // roundn to n = −1 gives 1.25 → 1.3, and atan2(1, −1) = 3π/4 = 2.35619.
    const RoomCase cases[] = {
        {"sqrt made complex",
         with_selector(core_elementary, 's'),
         {row({16, -4})},
         "[4+0i 0+2i]",
         false,
         true},
        {"acos made complex",
         trig('C', false),
         {row({0.5, 2})},
         "[1.0472+0i 0+1.31696i]",
         false,
         true},
        {"roundn", two_args(core_roundn), {row({1.25, 2.5}), real(-1)}, "[1.3 2.5]"},
        {"atan2", two_args(core_atan2), {real(1), row({1, -1})}, "[0.785398 2.35619]"},
        {"rand",
         [](EngineContext* ctx, int n) { return core_rand(ctx, n, 0); },
         {real(1), real(2)},
         "[0.179151 0.172763]"}, // the first two kiss words over 2^32
        {"randi",
         [](EngineContext* ctx, int n) { return core_randi(ctx, n); },
         {real(6), real(3)},
         "[2 2 3; 4 5 6; 3 4 6]"},
        {"rng",
         [](EngineContext* ctx, int n) { return core_rng(ctx, n, 1); },
         {real(5)},
         "struct(type='kiss', state=[5 5.21289e+08 3.80116e+08 1.23457e+08], rawmax=4.29497e+09)"},
    };
    // Each case goes through the same room sweep.
    for (const RoomCase& c : cases)
        sweep_room(c);
}

} // namespace
