// The key, idle and flag runners on compiled VK files, with handlers that
// log their runs and a clock the test sets.
#include "runtime/runners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtin.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_layout.h"
#include "runtime/gui_commands.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/handlers/idle_runner.h"
#include "runtime/plot_choice.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// The k of each note call in call order; SetUp and load clear it, so it holds only the handlers a
// test runs itself.
std::vector<int> g_log;
double g_now = 0;
// SetUp sets 0, so the clock stands still unless a test sets a step.
double g_step = 0; // added after every read

// note(k, v): logs k and gives v.
int b_note(EngineContext* ctx, int nargin, int nargout, uintptr_t) {
    double k = 0;
    if (nargin != 2) return ST_BAD_ARGUMENT;
    // Index 0 is the top of the stack (real() reads a single pushed value there), so index 1 is k,
    // below the v that was pushed last.
    if (int st = arg_get_real_scalar(ctx, 1, &k)) return st;
    g_log.push_back(int(k));
    // Drops k from below v, leaving v as the call's result; with no output asked for, v is popped
    // too.
    stack_drop_below(ctx, 1, 1);
    if (nargout == 0) pop_top(ctx);
    return 0;
}

const BuiltinRecord kTestTable[] = {
    {handler_address(b_note), 0, 0, "note", 2, 2, 0, 1},
    BuiltinRecord{},
};

// Installed as the block's host_clock in SetUp. With g_step 0.5 and g_now 20, two reads give 20
// and then 20.5.
double test_clock(void*, int, int, uintptr_t) {
    const double now = g_now;
    g_now += g_step;
    return now;
}

struct Runners : ::testing::Test, BlockHost {
    int32_t id = -1;

    void SetUp() override {
        g_log.clear();
        g_now = 10;
        g_step = 0;
        ASSERT_EQ(start(4 << 20, kRuntimeLibraryTable, kTestTable), 0);
        // Set after start, since the block exists only once start has made it.
        block->callbacks.host_clock = test_clock;
    }

    // Compiles a VK text into a new instance and initialises it.
    void load(const std::string& text, bool init = true) {
        int st;
        // Retries for as long as the status asks for a larger block and the growth succeeds.
        // Growth may move the block, hence &block.
        while ((st = compile_vk_file(block, text.data(), int64_t(text.size()), &id, "t.vk")) != 0 &&
               status_asks_block_growth(st) && grow_instance_block(&block, st)) {
        }
        ASSERT_EQ(st, 0) << text;
        if (init) {
            // Runs the init statements, such as n = 0; the engine's errors are printed if this
            // fails.
            ASSERT_EQ(run_init_handlers(&block, id), 0) << errors;
        }
        // Cleared so notes from init statements do not count.
        g_log.clear();
    }

    InstanceRecord* rec(int32_t which = -1) {
        return find_instance_record(block, which < 0 ? id : which);
    }

    // Finds the variable's code in the names region (3), reads its record at level 0 of the store
    // (region 4), and pushes it to read as a real scalar before popping it. Gives -1 when no
    // record is found.
    double real(const char* name) {
        int32_t code = -1, cells = 0;
        const uint8_t* data = nullptr;
        find_var_name(name, block_region(block, 3), -1, &code);
        var_store_get(id, block_region(block, 4), 0, code, &cells, &data);
        if (data == nullptr) return -1;
        EngineContext* ctx = block_engine(block);
        double v = -1;
        EXPECT_EQ(push_value_record(ctx, data), 0);
        arg_get_real_scalar(ctx, 0, &v);
        pop_top(ctx);
        return v;
    }

    // The current undo level of this instance in the store.
    int32_t level() {
        int32_t levels = 0, current = -1;
        var_store_levels(block_region(block, 4), id, &levels, &current);
        return current;
    }

    int key(uint16_t code) { return run_keydown_handler(&block, id, code); }
};

// No keyless record, and 'f' calls an undefined name so its handler fails. The "é" key is written
// in UTF-8 and is matched by the code 0xE9.
const char* const kKeys = "variable n\n"
                          "init n = 0\n"
                          "keydown \"a\" n = note(1, n + 1)\n"
                          "keydown \"up\" n = note(4, n + 10)\n"
                          "keydown \"left\" note(5, 0)\n"
                          "keydown \"\xC3\xA9\" note(6, 0)\n"
                          "keydown \"f\" n = note(3, undefined_thing)\n";

TEST_F(Runners, KeyRecordsThenTheKeylessOne) {
    load(std::string(kKeys) + "keydown note(2, 0)\n");
    EXPECT_EQ(key('a'), 0);
    EXPECT_EQ(key('b'), 0);
    EXPECT_EQ(key(kKeyUp), 0);
    EXPECT_EQ(key(kKeyLeft), 0);
    EXPECT_EQ(key(0xE9), 0);
    EXPECT_EQ(key(kKeyDown), 0);
    // Expects 'a'→1 (n = 1), 'b' with no record → the keyless 2, up→4 (n = 11), left→5, 0xE9→6,
    // and down with no record → 2 again.
    EXPECT_EQ(g_log, (std::vector<int>{1, 2, 4, 5, 6, 2}));
    EXPECT_EQ(real("n"), 11);
    EXPECT_NE(rec()->flags & REPAINT, 0u);
}

TEST_F(Runners, WithoutAKeylessRecordFigureKeysTakeOver) {
    load(kKeys);
    // With no keyless record, '2' falls to the figure commands and sets mouse mode 2. 'x', which
    // neither takes, gives ST_VK_UNDEFINED_ELEMENT.
    EXPECT_EQ(key('2'), 0);
    EXPECT_EQ(block->mouse_action_mode, 2);
    EXPECT_EQ(key('x'), ST_VK_UNDEFINED_ELEMENT);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Runners, AFailingKeyHandlerLeavesTheVariables) {
    load(kKeys);
    EXPECT_EQ(key('a'), 0);
    const int32_t before = level();
    // The failing run keeps the level, and n stays at the 1 that 'a' gave.
    EXPECT_NE(key('f'), 0);
    EXPECT_EQ(level(), before);
    EXPECT_EQ(real("n"), 1);
    EXPECT_EQ(run_keydown_handler(&block, id + 1, 'a'), ST_VK_NO_INSTANCE);
}

TEST_F(Runners, ModeKeysRepaintEveryInstance) {
    load("figure \"A\"\n");
    const int32_t first = id;
    load("figure \"B\"\n");
    for (char c : {'1', '2', '3', '4', '5'}) {
        // Cleared each round so that each key's repaint of the other instance is seen alone.
        rec(first)->flags = rec()->flags = 0;
        EXPECT_EQ(dispatch_figure_command(&block, id, uint16_t(c)), 0);
        EXPECT_EQ(block->mouse_action_mode, c - '0');
        EXPECT_EQ(rec(first)->flags, uint32_t(REPAINT)) << c;
    }
}

TEST_F(Runners, UndoAndRedoKeys) {
    load("variable n\ninit n = 0\nkeydown \"a\" n = n + 1\n");
    // Each run is its own undo step, so two presses reach level 2.
    key('a');
    key('a');
    EXPECT_EQ(level(), 2);
    struct Case {
        char key;
        int32_t level;
        double n;
    } cases[] = {{'9', 1, 1}, {'z', 0, 0}, {'z', 0, 0}, {'0', 1, 1}, {'Z', 2, 2}, {'Z', 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(key(uint16_t(c.key)), 0);
        EXPECT_EQ(level(), c.level) << c.key;
        EXPECT_EQ(real("n"), c.n) << c.key;
    }
}

const char* const kPlots = "figure \"A\"\n"
                           "figure \"B\"\n"
                           "figure \"C\"\n";

TEST_F(Runners, PlusAndMinusWalkThePlots) {
    load(kPlots);
    std::vector<int32_t> entries;
    PlotChoiceSource source{block, id};
    bool enabled;
    // Walks from -1 until a nonzero status, collecting the positions of the three figure entries
    // in order.
    for (int32_t p = -1; next_plot_choice(&source, &p, &enabled) == 0;)
        entries.push_back(p);
    ASSERT_EQ(entries.size(), 3u);
    struct Case {
        int32_t shown;
        char key;
        int32_t chosen;
    } cases[] = {{entries[0], '+', entries[1]}, {entries[2], '+', entries[0]},
                 {entries[1], '-', entries[0]}, {entries[0], '-', entries[2]},
                 {-1, '-', entries[2]},         {-3, '+', entries[0]}};
    for (const Case& c : cases) {
        rec()->subplots[0].figure_entry_pos = c.shown;
        EXPECT_EQ(key(uint16_t(c.key)), 0);
        EXPECT_EQ(rec()->subplots[0].figure_entry_pos, c.chosen) << c.shown << c.key;
    }
    // Two selected subplots: no single one to step; Delete shows no plot in
    // both.
    rec()->grid_rows = 2;
    rec()->selection = 0x3;
    rec()->subplots[1].figure_entry_pos = entries[2];
    // Both positions stay as they were.
    EXPECT_EQ(key('+'), 0);
    EXPECT_EQ(rec()->subplots[0].figure_entry_pos, entries[0]);
    EXPECT_EQ(rec()->subplots[1].figure_entry_pos, entries[2]);
    EXPECT_EQ(key(kKeyDelete), 0);
    EXPECT_EQ(rec()->subplots[0].figure_entry_pos, -1);
    EXPECT_EQ(rec()->subplots[1].figure_entry_pos, -1);
}

TEST_F(Runners, ScaleAndGridKeys) {
    load(kPlots);
    SubplotRecord& s = rec()->subplots[0];
    s.scale_kind = 0x13;
    // Sets the grid bits within the mask 0x70000 to 0x20000 and leaves the other option bits.
    s.options = (s.options & ~0x70000u) | 0x20000;
    struct Case {
        char key;
        uint32_t flags, grid;
    } cases[] = {{'l', 0x1, 0x20000}, {'L', 0x3, 0x20000}, {'d', 0x11, 0x20000},
                 {'d', 0x1, 0x20000}, {'g', 0x1, 0x10000}, {'g', 0x1, 0x20000},
                 {'G', 0x1, 0x40000}, {'G', 0x1, 0x10000}};
    for (const Case& c : cases) {
        EXPECT_EQ(key(uint16_t(c.key)), 0);
        EXPECT_EQ(rec()->subplots[0].scale_flags, c.flags) << c.key;
        EXPECT_EQ(rec()->subplots[0].options & 0x70000, c.grid) << c.key;
    }
}

TEST_F(Runners, RowAndColumnKeysStayWithinOneToFour) {
    load(kPlots);
    struct Case {
        int32_t rows, columns;
        char key;
        int32_t new_rows, new_columns;
    } cases[] = {{4, 2, 'k', 4, 2}, {3, 2, 'k', 4, 2}, {1, 1, 'j', 1, 1},
                 {2, 4, 'm', 2, 4}, {2, 1, 'n', 2, 1}, {2, 3, 'n', 2, 2}};
    for (const Case& c : cases) {
        rec()->grid_rows = c.rows;
        rec()->grid_columns = c.columns;
        EXPECT_EQ(key(uint16_t(c.key)), 0);
        EXPECT_EQ(rec()->grid_rows, c.new_rows) << c.key << c.rows;
        EXPECT_EQ(rec()->grid_columns, c.new_columns) << c.key << c.columns;
    }
}

// The resize handlers of an instance that is not initialised do not run;
// its rectangles follow the new extent all the same.
TEST_F(Runners, ResizeHandlersRunOnceInitialised) {
    load("resize note(1, 0)\n"
         "resize note(2, 0)\n"
         "figure \"A\"\n",
         false);
    // The second extent pair (0, 200) gives outer_rect[1] = 200 even without a handler run.
    run_resize_handler(&block, id, 0, 200, 0, 100);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(rec()->subplots[0].outer_rect[1], 200);
    ASSERT_EQ(run_init_handlers(&block, id), 0);
    run_resize_handler(&block, id, 0, 300, 0, 100);
    // Once initialised, both resize handlers run, in record order.
    EXPECT_EQ(g_log, (std::vector<int>{1, 2}));
    EXPECT_EQ(rec()->subplots[0].outer_rect[1], 300);
}

TEST_F(Runners, IdleScheduleFromTheClockBeforeTheRun) {
    load("variable n\n"
         "init n = 0\n"
         "idle _idlerate = note(1, 2)\n");
    EXPECT_EQ(run_idle_handler(&block, id, false), 0);
    // 12 is the clock's 10 plus the rate of 2 that note gives.
    EXPECT_EQ(rec()->idle_parameter, 12);
    EXPECT_EQ(rec()->idle_next, 10);
    g_now = 11.5;
    // At 11.5 the next run is not due.
    EXPECT_EQ(run_idle_handler(&block, id, false), ST_VK_NOT_NOW);
    g_now = 12;
    EXPECT_EQ(run_idle_handler(&block, id, true), 0);
    // The run at 12 makes the second entry, so there were two runs.
    EXPECT_EQ(g_log, (std::vector<int>{1, 1}));
}

TEST_F(Runners, IdleWithoutOutputComesBackSoon) {
    load("idle note(1, 0)\n");
    EXPECT_EQ(run_idle_handler(&block, id, true), 0);
    // With no rate assigned, the next run comes 0.1 s later: 10 + 0.1.
    EXPECT_DOUBLE_EQ(rec()->idle_parameter, 10.1);
    rec()->idle_state = 0;
    g_now = 20;
    // An idle_state of 0 keeps the handler from running, even though the time has passed.
    EXPECT_EQ(run_idle_handler(&block, id, true), ST_VK_NOT_NOW);
    EXPECT_EQ(run_idle_handler(&block, id + 1, true), ST_VK_NO_INSTANCE);
}

// Proportion p: 0.1 s after the first run, then the run's duration / p.
TEST_F(Runners, IdleProportion) {
    load("idle _idleamount = note(1, 0.25)\n");
    g_step = 0.5; // each read of the clock advances it
    EXPECT_EQ(run_idle_handler(&block, id, false), 0);
    EXPECT_DOUBLE_EQ(rec()->idle_parameter, 10.1);
    g_now = 20;
    EXPECT_EQ(run_idle_handler(&block, id, false), 0);
    // A start read of 20 and an end read of 20.5 give a duration of 0.5, and 20 + 0.5 / 0.25 = 22.
    EXPECT_DOUBLE_EQ(rec()->idle_parameter, 22);
    EXPECT_EQ(rec()->idle_mode, kIdleProportion);
}

TEST_F(Runners, AFailingIdleHandlerTurnsIdleOff) {
    load("variable n\nidle n = note(1, 0) + undefined_thing\n");
    // 2 after the load; the failed run then sets 0, so no later time runs it again.
    EXPECT_EQ(rec()->idle_state, 2);
    EXPECT_NE(run_idle_handler(&block, id, true), 0);
    EXPECT_EQ(rec()->idle_state, 0);
    g_now = 30;
    EXPECT_EQ(run_idle_handler(&block, id, true), ST_VK_NOT_NOW);
    EXPECT_EQ(g_log, (std::vector<int>{1}));
}

TEST_F(Runners, ResetIsServedOnce) {
    load("variable n\n"
         "init n = note(7, 1)\n"
         "figure \"A\"\n");
    run_gui_command(gui_command_code(-1, "file/reset"), block, id);
    EXPECT_EQ(process_instance_flags(&block), 0);
    // The second pass finds the reset already served and runs no init again.
    EXPECT_EQ(process_instance_flags(&block), 0);
    EXPECT_EQ(g_log, (std::vector<int>{7}));
}

TEST_F(Runners, OnlyDisplayChangedDoesNothing) {
    load(kPlots);
    rec()->flags = DISPLAY_CHANGED | NEW;
    block->list_instance = id;
    EXPECT_EQ(process_instance_flags(&block), 0);
    // Neither the flags nor the list instance are consumed by the pass.
    EXPECT_EQ(rec()->flags, uint32_t(DISPLAY_CHANGED | NEW));
    EXPECT_EQ(block->list_instance, id);
    block->list_instance = -1;
}

TEST_F(Runners, AFailingInstanceEndsThePass) {
    load("variable n\ninit n = note(1, 0) + undefined_thing\nfigure \"A\"\n", false);
    const int32_t failing = id;
    load("init note(2, 0)\nfigure \"B\"\n", false);
    rec(failing)->flags = RESET | NEW;
    rec()->flags = RESET | NEW;
    // The first instance's init fails and the pass stops before the second one's init runs.
    EXPECT_NE(process_instance_flags(&block), 0);
    EXPECT_EQ(g_log, (std::vector<int>{1}));
    // The failed instance's NEW is cleared, while the second keeps its RESET for the next pass,
    // which then runs it.
    EXPECT_EQ(rec(failing)->flags & NEW, 0u);
    EXPECT_NE(rec()->flags & RESET, 0u);
    EXPECT_EQ(process_instance_flags(&block), 0);
    EXPECT_EQ(g_log, (std::vector<int>{1, 2}));
}

TEST_F(Runners, ChangedInstancesInRecordOrder) {
    int32_t ids[3];
    for (int32_t& k : ids) {
        load(kPlots, false);
        k = id;
        rec()->flags = 0;
    }
    rec(ids[0])->flags = DISPLAY_CHANGED;
    rec(ids[2])->flags = DISPLAY_CHANGED | REDRAW;
    std::vector<int32_t> seen;
    // Walks from -1, each call giving the next flagged instance after k and -1 at the end. The
    // instance with flags 0 is skipped.
    for (int32_t k = next_changed_instance(block, -1); k >= 0; k = next_changed_instance(block, k))
        seen.push_back(k);
    EXPECT_EQ(seen, (std::vector<int32_t>{ids[0], ids[2]}));
    // Expects -1 when started past every instance.
    EXPECT_EQ(next_changed_instance(block, 99), -1);
}

} // namespace
