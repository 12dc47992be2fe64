// The variable store: its edge cases as a table, records that grow only
// while they are the last, small resizes, and random sequences of undo
// steps and writes checked against a plain model of sixteen levels.
#include "runtime/block/variable_store.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "runtime/block/app_status.h"

namespace {

struct Store {
    std::vector<uint64_t> mem;
    explicit Store(int32_t size) : mem(size_t(size) / 8 + 64, 0x5A5A5A5A5A5A5A5Aull) {
        EXPECT_EQ(var_store_init(s(), size), 0);
    }
    uint8_t* s() { return reinterpret_cast<uint8_t*>(mem.data()); }
};

int set_bytes(uint8_t* store, int32_t id, int32_t level, int32_t code, int32_t cells, int seed) {
    uint8_t* data = nullptr;
    const int st = var_store_set(store, id, level, code, cells, &data);
    if (st == 0 && data != nullptr)
        for (int32_t i = 0; i < cells * 8; ++i)
            data[i] = uint8_t(seed + i);
    return st;
}

// The seed a value was written with, -1 for no value.
int seed_of(const uint8_t* store, int32_t id, int32_t level, int32_t code) {
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    if (var_store_get(id, store, level, code, &cells, &data) != 0 || data == nullptr) return -1;
    return data[0];
}

// Every used block's count equals the references to it; the blocks cover
// the cell area.
void check_counts(const uint8_t* store) {
    const VariableStoreInfo info = var_store_info(store);
    const auto* w = reinterpret_cast<const int32_t*>(store);
    std::map<int32_t, int32_t> refs;
    const int32_t* r = w + 7;
    for (int32_t k = 0; k < info.record_count; ++k) {
        const int32_t n = r[2];
        if (r[0] > 5 + 2 * n)
            for (int32_t level = 0; level < kStoreLevels; ++level)
                for (int32_t j = 1; j <= n; ++j) {
                    const int32_t ref = r[5 + 2 * n + level * (n + 1) + j];
                    if (ref >= 0) refs[ref] += 1;
                    if (level >= r[3]) {
                        EXPECT_EQ(ref, kRefUndefined) << "unused level " << level;
                    }
                }
        r += r[0];
    }
    int32_t i = 0;
    while (i < info.cell_count) {
        const int32_t* b = w + 2 * (int64_t(info.first_cell) + i);
        ASSERT_GE(b[0], 0);
        EXPECT_EQ(b[0], refs.count(i) ? refs[i] : 0) << "block " << i;
        refs.erase(i);
        i += b[1] + 1;
    }
    EXPECT_EQ(i, info.cell_count);
    EXPECT_TRUE(refs.empty());
}

void levels(const uint8_t* store, int32_t id, int32_t* in_use, int32_t* current) {
    ASSERT_TRUE(var_store_levels(store, id, in_use, current));
}

TEST(VariableStore, EdgeCases) {
    Store st(16384);
    uint8_t* s = st.s();
    ASSERT_EQ(var_store_add_record(s, 7), 0);
    ASSERT_EQ(var_store_add_var(7, s, 100, 0), 0);
    ASSERT_EQ(var_store_add_var(7, s, 101, kVarNoHistory), 0);
    EXPECT_EQ(var_store_add_var(7, s, 100, 0), ST_VK_VAR_DUPLICATE);
    EXPECT_EQ(var_store_add_var(8, s, 100, 0), ST_VK_NO_UNDO_SET);
    ASSERT_EQ(var_store_reset(7, s), 0);
    int32_t in_use, current, ref;

    // After a reset every variable is undefined and there is nothing to undo.
    EXPECT_FALSE(var_store_is_defined(s, 7, 0, 100));
    EXPECT_EQ(var_store_undo(s, 7), ST_VK_CANNOT_UNDO);
    EXPECT_EQ(var_store_redo(s, 7), ST_VK_CANNOT_REDO);
    EXPECT_EQ(seed_of(s, 7, 1, 100), -1);
    int32_t cells;
    const uint8_t* data;
    EXPECT_EQ(var_store_get(7, s, 1, 100, &cells, &data), ST_VK_NO_UNDO_SET);
    EXPECT_EQ(var_store_get(7, s, 0, 555, &cells, &data), ST_VK_VAR_NOT_FOUND);

    // An empty value is defined and takes no cell.
    ASSERT_EQ(set_bytes(s, 7, 0, 100, 0, 0), 0);
    ASSERT_EQ(var_store_reference(s, 7, 0, 100, &ref), 0);
    EXPECT_EQ(ref, kRefEmpty);
    EXPECT_TRUE(var_store_is_defined(s, 7, 0, 100));

    // Fifteen steps fill sixteen levels; the sixteenth drops the oldest.
    ASSERT_EQ(set_bytes(s, 7, 0, 100, 2, 1), 0);
    for (int k = 2; k <= 16; ++k) {
        ASSERT_EQ(begin_undo_step(s, 7), 0);
        ASSERT_EQ(set_bytes(s, 7, 0, 100, 2, k), 0);
    }
    levels(s, 7, &in_use, &current);
    EXPECT_EQ(in_use, 16);
    EXPECT_EQ(current, 15);
    EXPECT_EQ(seed_of(s, 7, 15, 100), 1);
    ASSERT_EQ(begin_undo_step(s, 7), 0);
    levels(s, 7, &in_use, &current);
    EXPECT_EQ(in_use, 16);
    EXPECT_EQ(seed_of(s, 7, 15, 100), 2);
    EXPECT_EQ(seed_of(s, 7, 0, 100), 16); // the new level shares the value

    // A step after an undo discards the redo levels.
    ASSERT_EQ(var_store_undo(s, 7), 0);
    ASSERT_EQ(begin_undo_step(s, 7), 0);
    EXPECT_EQ(var_store_redo(s, 7), ST_VK_CANNOT_REDO);

    // Invalidation marks, and clearing the marks leaves them undefined.
    ASSERT_EQ(var_store_invalidate(s, 7, 0, 100), 0);
    EXPECT_TRUE(var_store_is_invalidated(s, 7, 0, 100));
    EXPECT_FALSE(var_store_is_defined(s, 7, 0, 100));
    ASSERT_EQ(var_store_clear_invalid(7, s, 0), 0);
    EXPECT_FALSE(var_store_is_invalidated(s, 7, 0, 100));

    // A variable without history discards every older level when written.
    ASSERT_EQ(set_bytes(s, 7, 0, 101, 1, 50), 0);
    levels(s, 7, &in_use, &current);
    EXPECT_EQ(current, 0);
    EXPECT_EQ(in_use, 1);
    EXPECT_EQ(var_store_undo(s, 7), ST_VK_CANNOT_UNDO);

    // Dropping needs two levels.
    EXPECT_EQ(drop_undo_step(s, 7), ST_VK_NO_UNDO_SET);
    ASSERT_EQ(begin_undo_step(s, 7), 0);
    ASSERT_EQ(drop_undo_step(s, 7), 0);
    int32_t code;
    EXPECT_EQ(var_store_var_at(1, 7, s, false, &code), 0);
    EXPECT_EQ(code, 101);
    EXPECT_EQ(var_store_var_at(1, 7, s, true, &code), ST_VK_VAR_NOT_FOUND);
    EXPECT_TRUE(var_store_has_var(s, 101, 7));
    EXPECT_FALSE(var_store_has_var(s, 102, 7));
    check_counts(s);
    ASSERT_EQ(var_store_remove_record(7, s), 0);
    EXPECT_EQ(var_store_remove_record(7, s), ST_VK_NO_UNDO_SET);
    check_counts(s);
}

// Four levels of values a quarter of the cells long each; a value of half
// the cells written at `current` after the undos.
void four_levels(uint8_t* s, int undos, int32_t* quarter) {
    *quarter = var_store_info(s).cell_count / 4 - 2;
    ASSERT_EQ(var_store_add_record(s, 0), 0);
    ASSERT_EQ(var_store_add_var(0, s, 5, 0), 0);
    ASSERT_EQ(var_store_reset(0, s), 0);
    for (int k = 0; k < 4; ++k) {
        if (k > 0) {
            ASSERT_EQ(begin_undo_step(s, 0), 0);
        }
        ASSERT_EQ(set_bytes(s, 0, 0, 5, *quarter, 10 + k), 0);
    }
    for (int k = 0; k < undos; ++k)
        ASSERT_EQ(var_store_undo(s, 0), 0);
}

TEST(VariableStore, ShortOfCellsSacrificesOldLevelsFirst) {
    struct Case {
        const char* what;
        int undos;
        int32_t in_use, current;
        std::vector<int> seeds; // level 0 (current) downward
        int redo_seed;          // -1: no redo level
    };
    const Case cases[] = {
        {"the oldest level goes before a redo level", 1, 3, 1, {20, 11}, 13},
        {"the level below is kept, a redo level goes", 2, 3, 1, {20, 10}, 12},
    };
    for (const Case& c : cases) {
        Store st(8192);
        uint8_t* s = st.s();
        int32_t quarter;
        four_levels(s, c.undos, &quarter);
        ASSERT_EQ(set_bytes(s, 0, 0, 5, 2 * quarter, 20), 0) << c.what;
        int32_t in_use, current;
        levels(s, 0, &in_use, &current);
        EXPECT_EQ(in_use, c.in_use) << c.what;
        EXPECT_EQ(current, c.current) << c.what;
        for (size_t l = 0; l < c.seeds.size(); ++l)
            EXPECT_EQ(seed_of(s, 0, int32_t(l), 5), c.seeds[l]) << c.what << " level " << l;
        ASSERT_EQ(var_store_redo(s, 0), 0) << c.what;
        EXPECT_EQ(seed_of(s, 0, 0, 5), c.redo_seed) << c.what;
        check_counts(s);
    }
    // A value larger than the store leaves the variable undefined and only
    // the level below it.
    Store st(8192);
    uint8_t* s = st.s();
    int32_t quarter;
    four_levels(s, 1, &quarter);
    EXPECT_EQ(set_bytes(s, 0, 0, 5, 5 * quarter, 30), ST_VK_VAR_TOO_LARGE);
    EXPECT_FALSE(var_store_is_defined(s, 0, 0, 5));
    int32_t in_use, current;
    levels(s, 0, &in_use, &current);
    EXPECT_EQ(in_use, 2);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(seed_of(s, 0, 1, 5), 11);
    check_counts(s);
}

// A replacement finds its room before the old value goes: without room
// the variable and every level stay as they were.
TEST(VariableStore, AReplacementWithoutRoomKeepsTheValue) {
    Store st(8192);
    uint8_t* s = st.s();
    int32_t quarter;
    four_levels(s, 0, &quarter);
    uint8_t* data = nullptr;
    EXPECT_EQ(var_store_replace(s, 0, 0, 5, 2 * quarter, &data), ST_VK_VAR_TOO_LARGE);
    EXPECT_EQ(data, nullptr);
    for (int32_t level = 0; level < 4; ++level)
        EXPECT_EQ(seed_of(s, 0, level, 5), 13 - level) << "level " << level;
    // With room, the new value takes the place of the old one.
    ASSERT_EQ(var_store_replace(s, 0, 0, 5, 1, &data), 0);
    ASSERT_NE(data, nullptr);
    data[0] = 77;
    EXPECT_EQ(seed_of(s, 0, 0, 5), 77);
    EXPECT_EQ(seed_of(s, 0, 1, 5), 12);
    ASSERT_EQ(var_store_replace(s, 0, 0, 5, 0, &data), 0);
    EXPECT_EQ(seed_of(s, 0, 0, 5), -1);
    EXPECT_TRUE(var_store_is_defined(s, 0, 0, 5)) << "the empty value";
    check_counts(s);
}

TEST(VariableStore, RecordsGrowOnlyWhileLast) {
    Store st(16384);
    uint8_t* s = st.s();
    ASSERT_EQ(var_store_add_record(s, 1), 0);
    ASSERT_EQ(var_store_add_var(1, s, 10, 0), 0);
    ASSERT_EQ(var_store_add_record(s, 2), 0);
    ASSERT_EQ(var_store_add_var(2, s, 20, 0), 0);
    // Record 1 is no longer the last: neither a variable nor its rows fit
    // without writing over record 2.
    EXPECT_EQ(var_store_add_var(1, s, 11, 0), ST_VK_NO_UNDO_SET);
    EXPECT_EQ(var_store_reset(1, s), ST_VK_NO_UNDO_SET);
    ASSERT_EQ(var_store_reset(2, s), 0);
    // A record with rows takes no more variables.
    EXPECT_EQ(var_store_add_var(2, s, 21, 0), ST_VK_NO_UNDO_SET);
    EXPECT_TRUE(var_store_has_var(s, 20, 2));
    int32_t code;
    ASSERT_EQ(var_store_var_at(0, 2, s, false, &code), 0);
    EXPECT_EQ(code, 20);
    // Removing record 1 moves record 2 down intact.
    ASSERT_EQ(set_bytes(s, 2, 0, 20, 3, 77), 0);
    ASSERT_EQ(var_store_remove_record(1, s), 0);
    EXPECT_EQ(seed_of(s, 2, 0, 20), 77);
    check_counts(s);
}

TEST(VariableStore, RecordsRefusedWhenTheRecordAreaIsFull) {
    Store st(8192);
    uint8_t* s = st.s();
    ASSERT_EQ(var_store_add_record(s, 0), 0);
    int added = 0;
    while (var_store_add_var(0, s, 1000 + added, 0) == 0)
        ++added;
    EXPECT_EQ(var_store_add_var(0, s, 5000, 0), ST_VK_TOO_MANY_VARS);
    EXPECT_GT(added, 0);
    ASSERT_EQ(var_store_reset(0, s), 0);
    EXPECT_LE(var_store_info(s).words_used, var_store_info(s).record_capacity);
    EXPECT_EQ(var_store_add_record(s, 1), ST_VK_TOO_MANY_VARS);
}

TEST(VariableStore, SmallResizeStepsKeepEveryReference) {
    Store st(40000);
    uint8_t* s = st.s();
    ASSERT_EQ(var_store_init(s, 8192), 0);
    ASSERT_EQ(var_store_add_record(s, 0), 0);
    for (int32_t v = 0; v < 4; ++v)
        ASSERT_EQ(var_store_add_var(0, s, v, 0), 0);
    ASSERT_EQ(var_store_reset(0, s), 0);
    for (int32_t v = 0; v < 4; ++v)
        ASSERT_EQ(set_bytes(s, 0, 0, v, 3 + v, 10 * v + 1), 0);
    EXPECT_EQ(var_store_resize(8000, s), ST_VK_UNDO_BUFFER_SMALL);
    for (int32_t size = 8192; size < 8192 + 600; size += 1 + size % 13) {
        ASSERT_EQ(var_store_resize(size, s), 0);
        ASSERT_EQ(var_store_info(s).size, size);
        for (int32_t v = 0; v < 4; ++v)
            ASSERT_EQ(seed_of(s, 0, 0, v), 10 * v + 1) << size;
        check_counts(s);
    }
    // The room gained can be used.
    ASSERT_EQ(set_bytes(s, 0, 0, 3, 50, 99), 0);
    EXPECT_EQ(seed_of(s, 0, 0, 3), 99);
}

// Compaction moves thousands of blocks under many more references in one
// pass over the rows (block by block it took seconds here, and grew with
// the square of the blocks), and every value and count survives it.
TEST(VariableStore, CompactionOfManyBlocksIsLinear) {
    constexpr int32_t kVars = 12000;
    Store st(8 << 20);
    uint8_t* s = st.s();
    ASSERT_EQ(var_store_add_record(s, 0), 0);
    for (int32_t v = 0; v <= kVars; ++v)
        ASSERT_EQ(var_store_add_var(0, s, v, 0), 0);
    ASSERT_EQ(var_store_reset(0, s), 0);
    for (int32_t v = 0; v < kVars; ++v)
        ASSERT_EQ(set_bytes(s, 0, 0, v, 1, v % 200), 0);
    // A value fills the rest of the cells; every other small one goes, so
    // only holes of one cell are left.
    const int32_t rest = var_store_info(s).cell_count - 2 * kVars - 3;
    ASSERT_EQ(set_bytes(s, 0, 0, kVars, rest, 77), 0);
    for (int32_t v = 0; v < kVars; v += 2)
        ASSERT_EQ(set_bytes(s, 0, 0, v, 0, 0), 0);
    // The thread's time, which other work on the machine does not stretch.
    const auto thread_seconds = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
    };
    const double start = thread_seconds();
    ASSERT_EQ(set_bytes(s, 0, 0, 0, 3, 5), 0);
    EXPECT_LT(thread_seconds() - start, 1.0);
    EXPECT_EQ(seed_of(s, 0, 0, 0), 5);
    for (int32_t v = 1; v < kVars; v += 2)
        ASSERT_EQ(seed_of(s, 0, 0, v), v % 200) << v;
    EXPECT_EQ(seed_of(s, 0, 0, kVars), 77);
    check_counts(s);
}

// A plain model: per instance a list of levels, each a value per variable.
struct Value {
    int state = 0; // 0 undefined, 1 empty, 2 value, 3 marked
    int seed = -1;
    bool operator==(const Value&) const = default;
};
struct Instance {
    std::vector<int32_t> codes;
    std::vector<bool> no_history;
    std::vector<std::vector<Value>> levels;
    int current = 0;
    void reset() {
        levels.assign(1, std::vector<Value>(codes.size()));
        current = 0;
    }
};

TEST(VariableStore, RandomStepsMatchAModel) {
    std::mt19937 rng(3636);
    for (int round = 0; round < 30; ++round) {
        Store st(8192);
        uint8_t* s = st.s();
        std::map<int32_t, Instance> model;
        model[0] = Instance{{10, 11, 12}, {false, false, true}, {}, 0};
        model[1] = Instance{{10, 20}, {false, false}, {}, 0};
        for (auto& [id, inst] : model) {
            ASSERT_EQ(var_store_add_record(s, id), 0);
            for (size_t k = 0; k < inst.codes.size(); ++k)
                ASSERT_EQ(var_store_add_var(id, s, inst.codes[k], inst.no_history[k] ? 1 : 0), 0);
            ASSERT_EQ(var_store_reset(id, s), 0);
            inst.reset();
        }
        int seed = 0;
        for (int step = 0; step < 400; ++step) {
            const int32_t id = int32_t(rng() % 2);
            Instance& m = model[id];
            const size_t var = rng() % m.codes.size();
            const int32_t code = m.codes[var];
            const int op = int(rng() % 20);
            const int32_t level = int32_t(rng() % 3) - 1; // -1, 0, 1
            const int target = m.current - (level < 0 ? 0 : level);
            SCOPED_TRACE(testing::Message()
                         << "round " << round << " step " << step << " op " << op);
            if (op < 4) {
                ASSERT_EQ(begin_undo_step(s, id), 0);
                m.levels.resize(size_t(m.current) + 1);
                if (m.levels.size() == kStoreLevels) {
                    m.levels.erase(m.levels.begin());
                    m.current -= 1;
                }
                m.levels.push_back(m.levels[size_t(m.current)]);
                m.current += 1;
            } else if (op < 11) {
                const int32_t cells = rng() % 8 == 0 ? 0 : int32_t(1 + rng() % 200);
                seed = (seed + 7) % 200;
                int32_t before_levels = int32_t(m.levels.size());
                int32_t before_current = m.current;
                const int got = set_bytes(s, id, level, code, cells, seed);
                if (target < 0) {
                    ASSERT_EQ(got, ST_VK_NO_UNDO_SET);
                    continue;
                }
                int t = target;
                m.levels[size_t(t)][var] = Value{};
                if (cells >= 1 && m.no_history[var] && t > 0) {
                    m.levels.erase(m.levels.begin(), m.levels.begin() + t);
                    m.current -= t;
                    before_levels -= t;
                    before_current -= t;
                    t = 0;
                }
                int32_t in_use, current;
                levels(s, id, &in_use, &current);
                const int dropped_old = before_current - current;
                const int dropped_new = (before_levels - before_current) - (in_use - current);
                ASSERT_GE(dropped_old, 0);
                ASSERT_GE(dropped_new, 0);
                // Redo levels go only once at most one level lies below.
                if (dropped_new > 0) {
                    ASSERT_LE(t - dropped_old, 1);
                }
                m.levels.erase(m.levels.begin(), m.levels.begin() + dropped_old);
                m.levels.resize(m.levels.size() - size_t(dropped_new));
                m.current -= dropped_old;
                t -= dropped_old;
                if (got == 0) {
                    m.levels[size_t(t)][var] = cells < 1 ? Value{1, -1} : Value{2, seed};
                } else {
                    ASSERT_EQ(got, ST_VK_VAR_TOO_LARGE);
                    // Nothing is left above, at most one level below.
                    ASSERT_LE(t, 1);
                    ASSERT_EQ(m.levels.size(), size_t(m.current) + 1);
                }
            } else if (op < 13) {
                const int got = var_store_undo(s, id);
                ASSERT_EQ(got, m.current == 0 ? ST_VK_CANNOT_UNDO : 0);
                if (got == 0) m.current -= 1;
            } else if (op < 15) {
                const int got = var_store_redo(s, id);
                ASSERT_EQ(got, m.current + 1 == int(m.levels.size()) ? ST_VK_CANNOT_REDO : 0);
                if (got == 0) m.current += 1;
            } else if (op < 16) {
                const int got = drop_undo_step(s, id);
                ASSERT_EQ(got, m.levels.size() < 2 ? ST_VK_NO_UNDO_SET : 0);
                if (got == 0) {
                    m.levels.pop_back();
                    if (m.current >= int(m.levels.size())) m.current = int(m.levels.size()) - 1;
                }
            } else if (op < 18) {
                const int got = var_store_invalidate(s, id, level < 0 ? 0 : level, code);
                ASSERT_EQ(got, target < 0 ? ST_VK_NO_UNDO_SET : 0);
                if (got == 0) m.levels[size_t(target)][var] = Value{3, -1};
            } else if (op < 19) {
                const int got = var_store_clear_invalid(id, s, level < 0 ? 0 : level);
                ASSERT_EQ(got, target < 0 ? ST_VK_NO_UNDO_SET : 0);
                if (got == 0)
                    for (Value& v : m.levels[size_t(target)])
                        if (v.state == 3) v = Value{};
            } else if (rng() % 4 == 0) {
                ASSERT_EQ(var_store_reset(id, s), 0);
                m.reset();
            }
            for (auto& [who, inst] : model) {
                int32_t in_use, current;
                levels(s, who, &in_use, &current);
                ASSERT_EQ(in_use, int32_t(inst.levels.size()));
                ASSERT_EQ(current, inst.current);
                for (int l = 0; l <= inst.current; ++l)
                    for (size_t k = 0; k < inst.codes.size(); ++k) {
                        const Value& v = inst.levels[size_t(inst.current - l)][k];
                        const int32_t c = inst.codes[k];
                        ASSERT_EQ(var_store_is_defined(s, who, l, c), v.state == 1 || v.state == 2);
                        ASSERT_EQ(var_store_is_invalidated(s, who, l, c), v.state == 3);
                        ASSERT_EQ(seed_of(s, who, l, c), v.state == 2 ? v.seed : -1);
                    }
            }
            check_counts(s);
            if (testing::Test::HasFatalFailure()) return;
        }
    }
}

} // namespace
