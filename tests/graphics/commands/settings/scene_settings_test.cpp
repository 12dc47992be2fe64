// The records of lightangle, material and sensor3: their exact doubles,
// the refusals that write nothing, and the room of two sensors tested
// before either is written (guard doubles past the capacity).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/commands/settings/scene_settings.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/test_values.h"

namespace {

// Fills every slot from the write index on, so any write past the capacity shows. None of the
// expected records contains this value.
constexpr double kCanary = -777.25;
// The worker writes these five doubles first on an empty list. written() skips them.
constexpr int32_t kStart = 5; // [77, -1, -1, 1, 0] on an empty list

// Copies v into the new matrix buffer in order, so v must hold rows times cols values. A failed
// push returns its status.
Push mat(int32_t rows, int32_t cols, std::vector<double> v) {
    return [=](EngineContext* c) {
        double* re = nullptr;
        if (int st = push_matrix(c, rows, cols, &re, nullptr)) return st;
        std::copy(v.begin(), v.end(), re);
        return 0;
    };
}

using Worker = int (*)(EngineContext*, int, SubplotRecord*, const ListView&);

// Each canvas has its own engine, subplot and list, so cases share no state.
struct Canvas {
    TestEngine eng{1 << 20};
    EngineContext* ctx = eng.ctx();
    SubplotRecord sp;
    int32_t capacity;
    std::vector<double> mem;
    int32_t wi = 0;

    // The list is 16 doubles longer than the capacity the worker is told, all set to the canary,
    // so overruns land in guard slots.
    explicit Canvas(int32_t cap = 4096) : capacity(cap), mem(size_t(cap) + 16, kCanary) {
        std::memset(&sp, 0, sizeof sp);
        // The subplot is zeroed before its reset, so no field starts with leftover bytes.
        subplot_reset(&sp);
    }
    int run(Worker w, const std::vector<Push>& args) {
        const int32_t mark = ctx->desc_top;
        // A push failure comes back negated, before the worker runs.
        for (const Push& p : args)
            if (int st = p(ctx)) return -st;
        // The worker writes from index wi and advances it through the pointer, bounded by
        // capacity.
        ListView view{mem.data(), capacity, &wi};
        // Each value takes three descriptor slots, so the division gives the argument count.
        return w(ctx, (ctx->desc_top - mark) / 3, &sp, view);
    }
    // The doubles after the start record.
    std::vector<double> written() const {
        // Empty when the worker wrote no more than the start record.
        return wi <= kStart ? std::vector<double>{}
                            : std::vector<double>(mem.begin() + kStart, mem.begin() + wi);
    }
    bool canaries_intact() const {
        // The check starts at the final write index, so even unused slots inside the capacity must
        // still hold the canary.
        for (size_t i = size_t(wi); i < mem.size(); ++i)
            if (mem[i] != kCanary) return false;
        return true;
    }
};

struct RecordCase {
    const char* what;
    Worker worker;
    std::vector<Push> args;
    int status;
    std::vector<double> record; // empty when nothing is written
};

TEST(SceneSettings, RecordsAndRefusals) {
    // Each light is written as its direction (cos el cos az, cos el sin az, sin el) then its
    // colour, six doubles per light, after a header whose fourth value counts them. For example az
    // 1, el 0 gives cos 1, sin 1, 0. One colour row serves every light, and white is used when no
    // colour is given.
    const double c1 = std::cos(1.0), s1 = std::sin(1.0);
    // Material fills coefficients it is not given with 0.8, 1, 3 and 1. A sensor record is four
    // header doubles plus the count its fourth value gives, so a sphere takes 9 doubles and a
    // plane of six values 12.
    const std::vector<RecordCase> cases = {
        {"one white light along x",
         lightangle_worker,
         {real(0), real(0)},
         0,
         {19, -1, -1, 6, 1, 0, 0, 1, 1, 1}},
        {"two red lights",
         lightangle_worker,
         {row({0, 1}), row({0, 0}), row({1, 0, 0})},
         0,
         {19, -1, -1, 12, 1, 0, 0, 1, 0, 0, c1, s1, 0, 1, 0, 0}},
        {"a colour row per light",
         lightangle_worker,
         {row({0, 1}), row({0, 0}), mat(2, 3, {1, 0, 0, 0, 1, 0})},
         0,
         {19, -1, -1, 12, 1, 0, 0, 1, 0, 0, c1, s1, 0, 0, 1, 0}},
        {"light straight above",
         lightangle_worker,
         {real(0), real(M_PI / 2)},
         0,
         {19, -1, -1, 6, std::cos(M_PI / 2), 0, 1, 1, 1, 1}},
        {"no lights", lightangle_worker, {mat(0, 0, {}), mat(0, 0, {})}, 0, {19, -1, -1, 0}},
        {"three colour rows for two lights",
         lightangle_worker,
         {row({0, 1}), row({0, 0}), mat(3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1})},
         20,
         {}},
        {"az and el of different counts", lightangle_worker, {row({0, 1}), real(0)}, 20, {}},
        {"a colour above 1", lightangle_worker, {real(0), real(0), row({1.5, 0, 0})}, 104, {}},
        {"a NaN colour", lightangle_worker, {real(0), real(0), row({NAN, 0, 0})}, 104, {}},
        {"two colour columns", lightangle_worker, {real(0), real(0), row({1, 0})}, 21, {}},
        {"material defaults", material_worker, {real(0.2)}, 0, {18, -1, -1, 5, 0.2, 0.8, 1, 3, 1}},
        {"material in full",
         material_worker,
         {row({1, 2, 3, 4, 5})},
         0,
         {18, -1, -1, 5, 1, 2, 3, 4, 5}},
        {"six coefficients", material_worker, {row({1, 2, 3, 4, 5, 6})}, 21, {}},
        {"a sphere",
         sensor3_worker,
         {text("s"), row({0, 0, 0}), real(7)},
         0,
         {20, 7, 0, 5, 115, 3, 0, 0, 0}},
        {"a plane then a sphere",
         sensor3_worker,
         {text("plane"), row({1, 2, 3, 4, 5, 6}), text("s"), row({7, 8, 9}), real(2)},
         0,
         {20, 2, 0, 8, 112, 1, 1, 2, 3, 4, 5, 6, 20, 2, 0, 5, 115, 2, 7, 8, 9}},
        {"an unknown kind", sensor3_worker, {text("q"), row({0, 0, 0}), real(7)}, 109, {}},
        {"an empty kind", sensor3_worker, {text(""), row({0, 0, 0}), real(7)}, 109, {}},
        {"a sphere of six values",
         sensor3_worker,
         {text("s"), row({1, 2, 3, 4, 5, 6}), real(7)},
         21,
         {}},
        {"the second kind unknown",
         sensor3_worker,
         {text("s"), row({0, 0, 0}), text("x"), row({0, 0, 0}), real(7)},
         109,
         {}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas cv;
        // A fresh canvas per case, so wi and the list start empty.
        ASSERT_EQ(cv.run(c.worker, c.args), c.status);
        EXPECT_EQ(cv.written(), c.record);
        if (c.status != 0) {
            // A refusal writes not even the start record.
            EXPECT_EQ(cv.wi, 0);
        }
        EXPECT_TRUE(cv.canaries_intact());
    }
}

// Two sensors need the room of both: with room for the first alone
// nothing is written and nothing past the capacity is touched.
TEST(SceneSettings, TwoSensorsFitTogetherOrNotAtAll) {
    // A plane of six values followed by a sphere.
    const std::vector<Push> args = {text("p"), row({1, 2, 3, 4, 5, 6}), text("s"), row({7, 8, 9}),
                                    real(1)};
    // The start record, 12 and 9 doubles, and the margin of one.
    const int32_t both = kStart + 12 + 9 + 1;
    // Exactly enough room, one double short, and room for the start record and the plane only.
    for (int32_t cap : {both, both - 1, kStart + 12 + 1}) {
        SCOPED_TRACE(cap);
        Canvas cv(cap);
        // Only the exact total fits. Both shorter capacities fail before anything is written.
        const bool fits = cap == both;
        EXPECT_EQ(cv.run(sensor3_worker, args), fits ? 0 : 10001);
        // The margin slot stays unused: with capacity 27, wi ends at 26.
        EXPECT_EQ(cv.wi, fits ? both - 1 : 0);
        EXPECT_TRUE(cv.canaries_intact());
    }
}

// lightangle keeps room for at least 15 doubles, material for 15.
TEST(SceneSettings, RoomOfLightAndMaterial) {
    struct Room {
        Worker worker;
        std::vector<Push> args;
        int32_t need;
    };
    // One light's record is 10 doubles, yet it needs room for 15 after the start record. Three
    // lights need their 4 header and 18 data doubles.
    const std::vector<Room> rooms = {
        {lightangle_worker, {real(0), real(0)}, kStart + 15 + 1},
        {lightangle_worker, {row({0, 1, 2}), row({0, 0, 0})}, kStart + 4 + 18 + 1},
        {material_worker, {real(0.5)}, kStart + 15 + 1},
    };
    for (const Room& r : rooms) {
        for (int32_t cap : {r.need, r.need - 1}) {
            SCOPED_TRACE(cap);
            Canvas cv(cap);
            // One double less than need fails with 10001, so need is the exact minimum.
            EXPECT_EQ(cv.run(r.worker, r.args), cap == r.need ? 0 : 10001);
            EXPECT_TRUE(cv.canaries_intact());
        }
    }
}

} // namespace
