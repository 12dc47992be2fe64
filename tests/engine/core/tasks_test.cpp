// Cooperative tasks: the choice of the next task by credit, wake time and
// list order, the end of a task, and runs in which the interpreter switches
// between the main task and tasks built by hand.
#include "engine/core/tasks.h"

#include <algorithm>

#include "engine/core/varblock.h"
#include "tests/engine/core/task_programs.h"

namespace {

using namespace task_programs;

// Only fixed_clock reads this value. The tests set it before a case, so every reading during that
// case returns the same time.
double g_clock = 0;

// A clock hook with the clock_fn signature. It ignores its arguments and returns g_clock, so wake
// times and slices are judged against a time the test chooses.
double fixed_clock(void*, int, int, uintptr_t) {
    return g_clock;
}

// Each test gets a fresh engine with the log, add and lt builtins registered and three counters
// installed. main logs 101 to 104, w1 logs 201 to 203 and w2 logs 301 to 303, so every value tells
// which program logged it.
class Tasks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(register_builtin_table(ctx(), kTable), 0);
        // b_log casts its selector back to this vector, so log_ must outlive every run of the
        // engine.
        ctx()->host_word = reinterpret_cast<uintptr_t>(&log_);
        install_function(ctx(), counter("main", 100, 4));
        install_function(ctx(), counter("w1", 200, 3));
        install_function(ctx(), counter("w2", 300, 3));
    }
    EngineContext* ctx() const { return eng_.ctx(); }

    TestEngine eng_{1 << 17};
    std::vector<double> log_;
};

// Each case builds tasks after main has been entered and makes one choice with kChooseTask. It
// then checks the winner and the credits of the others, and checks that removing the tasks gives
// back every cell they took.
TEST_F(Tasks, ChoiceByCreditWakeTimeAndOrder) {
    struct Case {
        const char* what;
        std::vector<TaskSetup> tasks;
        bool clock;
        int expected; // 0 the main task, k the k-th task
    };
    // Braced setups fill TaskSetup in order: function, priority, credit, wake. With g_clock at
    // 1.0, a wake of 5.0 lies ahead and 0.5 lies behind. Tasks left at credit 0 tie with the main
    // task, and the first case expects the main task to win that tie.
    const Case cases[] = {
        {"equal credits: the main task first", {{"w1"}, {"w2"}}, false, 0},
        {"a greater credit wins", {{"w1", 1, 1}}, false, 1},
        {"of two equal the earlier wins", {{"w1", 1, 2}, {"w2", 1, 2}}, false, 1},
        {"a later greater credit wins", {{"w1", 1, 1}, {"w2", 1, 2}}, false, 2},
        {"a sleeping task waits for its time", {{"w1", 1, 3, 5.0}}, true, 0},
        {"a task whose wake time came", {{"w1", 1, 3, 0.5}}, true, 1},
        {"without a clock every task is awake", {{"w1", 1, 3, 5.0}}, false, 1},
        {"a task with nothing to run is passed over", {{"", 1, 9}, {"w1", 1, 1}}, false, 2},
    };
    ASSERT_EQ(start_main(ctx(), "main"), 0);
    // This baseline is taken after main is entered, so each case must free exactly the cells its
    // make_task calls took.
    const int32_t used = variable_cells_used(ctx());
    g_clock = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ctx()->clock_fn = c.clock ? fixed_clock : nullptr;
        std::vector<int32_t> cells;
        for (const TaskSetup& t : c.tasks)
            cells.push_back(make_task(ctx(), t));
        // make_task returns 0 when an allocation or the entry into the function fails, and a zero
        // cell would make the checks below meaningless.
        ASSERT_EQ(std::count(cells.begin(), cells.end(), 0), 0);

        task_switch(kChooseTask, ctx());
        // expected counts from 1 into cells; 0 stands for cell 0, the main task's record.
        const int32_t chosen = c.expected == 0 ? 0 : cells[size_t(c.expected - 1)];
        EXPECT_EQ(ctx()->current_task, chosen);
        // The winner's credit is reset to 0, and a built task that wins also has its wake set
        // below zero.
        EXPECT_EQ(task_record(ctx(), chosen)->credit, 0);
        if (chosen != 0) {
            EXPECT_LT(task_record(ctx(), chosen)->wake, 0);
        }
        // Every other runnable task gained its priority.
        for (size_t k = 0; k < cells.size(); ++k) {
            if (cells[k] == chosen) continue;
            // A task with an empty function gains nothing, so the idle task in the last case stays
            // at 9 while w1 wins. A sleeping task still gains: with credit 3 and priority 1 it
            // ends at 4.
            const int32_t gain = c.tasks[k].function.empty() ? 0 : c.tasks[k].priority;
            EXPECT_EQ(task_record(ctx(), cells[k])->credit, c.tasks[k].credit + gain);
        }

        // Removing every built task must leave the main task current, the list empty and the
        // variable area at the baseline, so the next case starts from the same state.
        for (int32_t cell : cells)
            task_remove(ctx(), cell);
        EXPECT_EQ(ctx()->current_task, 0);
        EXPECT_EQ(ctx()->task_list, 0);
        EXPECT_EQ(variable_cells_used(ctx()), used);
    }
}

TEST_F(Tasks, RemovingTheRunningTaskReturnsToTheMainTaskFirst) {
    ASSERT_EQ(start_main(ctx(), "main"), 0);
    // The main task's descriptor stack and location are taken before the task exists, to check
    // that task_remove brings them back.
    const int32_t* main_desc = ctx()->desc_base;
    const int32_t main_top = ctx()->desc_top;
    const CodeLocation main_at = ctx()->location;
    const int32_t used = variable_cells_used(ctx());
    const int32_t t = make_task(ctx(), {"w1"});
    ASSERT_NE(t, 0);
    // This copy keeps the snapshot that make_task stored, before the switch can change the record.
    const TaskRecord record = *task_record(ctx(), t);

    task_switch(t, ctx());
    ASSERT_EQ(ctx()->current_task, t);
    // snap.desc_base holds a byte offset into the variable area (make_task stores 8 * desc_cell),
    // so the live pointer must be var_base plus that offset.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ctx()->desc_base),
              reinterpret_cast<const uint8_t*>(ctx()->var_base) + record.snap.desc_base);
    EXPECT_EQ(ctx()->location.offset, record.snap.location_offset);
    EXPECT_EQ(task_current(ctx()), task_record(ctx(), t));

    task_remove(ctx(), t);
    EXPECT_EQ(ctx()->current_task, 0);
    EXPECT_EQ(ctx()->task_list, 0);
    EXPECT_EQ(ctx()->desc_base, main_desc);
    EXPECT_EQ(ctx()->desc_top, main_top);
    EXPECT_EQ(ctx()->location.offset, main_at.offset);
    // The record, both stacks and the task's local are free again.
    EXPECT_EQ(variable_cells_used(ctx()), used);
    EXPECT_EQ(*varblock_header(ctx(), t - 1) & kVarInUse, 0u);
}

TEST_F(Tasks, SnapshotKeepsA32CharacterWhereTextAndTerminatesIt) {
    TaskRecord r;
    std::memset(ctx()->err_where, 'x', kName32);
    save_stack_snapshot(ctx(), &r);
    std::memset(ctx()->err_where, 'y', sizeof ctx()->err_where);
    restore_stack_snapshot(ctx(), &r);
    EXPECT_EQ(std::string(ctx()->err_where), std::string(kName32, 'x'));
}

// Each case runs main with w1 and w2 until a run no longer returns ST_SUSPENDED, each time under a
// different switch trigger.
TEST_F(Tasks, InterpreterSwitchesTasksAndEndsThemWhenTheyReturn) {
    struct Case {
        const char* what;
        StepFn step;
        bool clock;
        bool sliced;
    };
    const Case cases[] = {
        {"a step hook that always switches", switch_every_instruction, false, false},
        {"a slice clock", nullptr, true, false},
        {"time-sliced runs", switch_every_instruction, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        ctx()->step_fn = c.step;
        ctx()->clock_fn = c.clock ? fixed_clock : nullptr;
        g_clock = 0.03; // two readings make a slice of 0.05 s pass
        const int32_t used = variable_cells_used(ctx());
        ASSERT_NE(make_task(ctx(), {"w1"}), 0);
        // w2 gets priority 2, so when passed over it gains credit twice as fast as w1.
        ASSERT_NE(make_task(ctx(), {"w2", 2}), 0);
        // Cell 0 is the main task's record. Its priority is set so that the main task, too, gains
        // credit when it is passed over.
        task_record(ctx(), 0)->priority = 1;
        ASSERT_EQ(start_main(ctx(), "main"), 0);

        int st, runs = 0;
        // A sliced run may stop with ST_SUSPENDED, and each resumption is counted. The bound of
        // 1000 ends a loop that never finishes.
        while ((st = engine_run(ctx(), c.sliced)) == ST_SUSPENDED)
            ASSERT_LT(++runs, 1000);
        EXPECT_EQ(st, 0);
        if (c.sliced) {
            EXPECT_GT(runs, 0);
        }
        // of_base splits the interleaved log by hundreds, so each program must log its own values
        // in order however the switches fall.
        EXPECT_EQ(of_base(log_, 100), counted(100, 4));
        EXPECT_EQ(of_base(log_, 200), counted(200, 3));
        EXPECT_EQ(of_base(log_, 300), counted(300, 3));
        // The tasks ran while the main task was not finished.
        const auto first_task = std::find(log_.begin(), log_.end(), 201.0);
        EXPECT_LT(first_task - log_.begin(),
                  std::find(log_.begin(), log_.end(), 104.0) - log_.begin())
            << ::testing::PrintToString(log_);
        // Tasks that return are removed, so the list is empty again and their record and stack
        // cells are freed.
        EXPECT_EQ(ctx()->task_list, 0);
        EXPECT_EQ(ctx()->current_task, 0);
        EXPECT_EQ(variable_cells_used(ctx()), used);
    }
}

TEST_F(Tasks, AnErrorInATaskEndsOnlyThatTask) {
    // w1 fails at its first call: a builtin number beyond the registry.
    install_function(ctx(), {"bad", 0, {}, {}, 0, {kBuiltinOpcodeBase + 99, 0, 0, OP_RET}});
    ctx()->step_fn = switch_every_instruction;
    // Priority 5 lets the task outgain the main task (priority 1), so it is chosen soon after the
    // run starts.
    ASSERT_NE(make_task(ctx(), {"bad", 5}), 0);
    task_record(ctx(), 0)->priority = 1;
    ASSERT_EQ(start_main(ctx(), "main"), 0);
    // The first run stops with the task's error status instead of finishing main, and that task is
    // removed.
    int st = engine_run(ctx(), 0);
    EXPECT_EQ(st, ST_NOT_SUPPORTED);
    EXPECT_EQ(ctx()->task_list, 0);
    EXPECT_EQ(ctx()->current_task, 0);
    // The main task goes on where it was.
    while ((st = engine_run(ctx(), 0)) == ST_SUSPENDED) {
    }
    EXPECT_EQ(st, 0);
    EXPECT_EQ(of_base(log_, 100), counted(100, 4));
}

} // namespace
