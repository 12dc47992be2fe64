// Handler calls on compiled VK files: the make pass and what it runs, the
// busy test, the routing of outputs, cancel and the cancel test, progress
// on a fake clock, growth during a run and after a full store, the init,
// draw and watch runners and undo steps.
#include "runtime/handlers/handler_call.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "runtime/block/app_status.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/handlers/undo_steps.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/handler_fixture.h"

namespace {

// b is made from a and c from b, r reads c, and a is written from a constant. The numbers 1 to 4
// passed to note show in g_log which handler ran.
const char* kMakeChain = "variable a, b, c, r\n"
                         "make b = note(1, a + 1)\n"
                         "make c = note(2, b * 10)\n"
                         "init r = note(3, c)\n"
                         "init a = note(4, 5)\n";

TEST(HandlerCall, MakeHandlersRunInOrderForWhatIsMissing) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile(kMakeChain), 0);
    // Handlers of kind 8 are counted in compile order. The names mark the first as the one reading
    // c and the second as the one writing a.
    const int32_t use_c = t.handler(8, 0), write_a = t.handler(8, 1);
    ASSERT_GE(use_c, 0);
    ASSERT_GE(write_a, 0);
    struct Step {
        int32_t position;
        std::vector<int> log;
        const char* r;
    };
    // Traced: while a is undefined, the handler logs 3 and r gets []. Writing a = 5 logs 4. The
    // next call makes b = 5 + 1 = 6 and c = 6 * 10 = 60 before r = 60, logging 1, 2, 3. After that
    // b and c are still defined, so only 3 is logged.
    const Step steps[] = {
        // a has no producer: neither make runs, c arrives as [].
        {use_c, {3}, "[]"},
        // Once a holds a value, b then c are made before the handler.
        {write_a, {4}, "[]"},
        {use_c, {1, 2, 3}, "60"},
        // Nothing missing: the handler alone.
        {use_c, {3}, "60"},
    };
    // The log is cleared before each step, so each comparison covers that call alone.
    for (const Step& s : steps) {
        g_log.clear();
        ASSERT_EQ(call_handler(t.call(s.position)), 0) << t.errors;
        EXPECT_EQ(g_log, s.log) << s.position;
        EXPECT_EQ(t.value("r"), s.r);
        if (s.position == write_a) {
            // What a handler writes makes its dependants undefined.
            EXPECT_EQ(t.value("a"), "5");
            EXPECT_FALSE(t.defined("b"));
            EXPECT_FALSE(t.defined("c"));
        }
    }
    EXPECT_EQ(t.value("b"), "6");
    EXPECT_EQ(t.value("c"), "60");
    // After every call the running flag is back to 0 and no instance is current.
    EXPECT_EQ(t.block->handler_running, 0);
    EXPECT_EQ(t.block->environment.instance_id, -1);
}

// handler_running is set by hand to stand for an outer run in progress. A non-nested call returns
// ST_CANCELLED, runs nothing, and leaves the flag at 1.
TEST(HandlerCall, ASecondOutermostCallRunsNothing) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile(kMakeChain), 0);
    t.set("a", 1);
    t.block->handler_running = 1;
    EXPECT_EQ(call_handler(t.call(t.handler(8, 0))), ST_CANCELLED);
    EXPECT_TRUE(g_log.empty()) << "no make handler, no handler";
    EXPECT_FALSE(t.defined("b"));
    EXPECT_EQ(t.block->handler_running, 1);
    // A nested call (the make pass) is not refused.
    HandlerCall nested = t.call(t.handler(8, 0));
    nested.nested = true;
    // The nested call logs only 3: although a is set, b and c are not made in it.
    EXPECT_EQ(call_handler(nested), 0);
    EXPECT_EQ(g_log, std::vector<int>{3});
}

// The mousedown outputs go to _param, _msg, _cursor and v. fail raises an error, stop cancels with
// or without a value, and spin loops 40 times so that the cancel and progress tests have a run
// long enough to reach.
const char* kRouting = "variable v, w\n"
                       "idle _idlerate = 2.5\n"
                       "init w = note(1, 7)\n"
                       "keydown \"s\" v = spin()\n"
                       "figure \"F\"\n"
                       "mousedown (_param, _msg, _cursor, v) = four()\n"
                       "mouseup (_cursor, v) = fail()\n"
                       "mousedrag v = stop(false)\n"
                       "mouseover v = stop(true)\n"
                       "functions {@\n"
                       "function [a, b, c, d] = four()\n"
                       "  a = [7 8]; b = sprintf('hello\\nworld'); c = false; d = 5;\n"
                       "function y = fail()\n"
                       "  error('no');\n"
                       "function y = stop(f)\n"
                       "  if f, cancel; else, cancel(false); end\n"
                       "  y = 1;\n"
                       "function y = spin()\n"
                       "  y = 0; for k = 1:40, y = y + 1; end\n"
                       "@}\n";

std::string g_message;
// Keeps the last status text so the test can check what _msg showed.
void record_message(InstanceBlockHeader*, int32_t, const char* text, void*) {
    g_message = text;
}

// four() returns [7 8] for _param, 'hello' newline 'world' for _msg, false for _cursor and 5 for
// v. The instance flags are zeroed first, so a VARS_CHANGED bit afterwards can only come from
// writing v.
TEST(HandlerCall, OutputsAreRouted) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile(kRouting), 0);
    t.block->callbacks.status_message = record_message;
    t.block->cursor_enabled = 1;
    *instance_flags(t.block, t.id) = 0;

    HandlerCall down = t.call(t.handler(31));
    down.call_subplot = 1;
    down.name = "mousedown";
    const int32_t depth = block_engine(t.block)->desc_top;
    ASSERT_EQ(call_handler(down), 0) << t.errors;
    // With call_subplot set to 1, _param lands on subplot 1 and subplot 0 stays [].
    ASSERT_EQ(push_subplot_param(t.block, 1, t.id, false), 0);
    EXPECT_EQ(t.top_text(), "7 8");
    ASSERT_EQ(push_subplot_param(t.block, 0, t.id, false), 0);
    EXPECT_EQ(t.top_text(), "[]");
    // Only the text before the newline reaches the status callback, and the record marks the
    // status as shown.
    EXPECT_EQ(g_message, "hello");
    EXPECT_EQ(find_instance_record(t.block, t.id)->status_shown, 1);
    EXPECT_EQ(t.block->cursor_enabled, 0);
    EXPECT_EQ(t.value("v"), "5");
    EXPECT_NE(*instance_flags(t.block, t.id) & VARS_CHANGED, 0u);
    EXPECT_EQ(block_engine(t.block)->desc_top, depth) << "every output dropped";

    // Expected to be the idle line's handler: afterwards idle_mode is 1 and idle_parameter holds
    // the 2.5 from _idlerate.
    ASSERT_EQ(call_handler(t.call(t.handler(46))), 0);
    const InstanceRecord* r = find_instance_record(t.block, t.id);
    EXPECT_EQ(r->idle_mode, 1);
    EXPECT_EQ(r->idle_parameter, 2.5);

    // A failing handler with _cursor among its outputs turns the cursor off.
    t.block->cursor_enabled = 1;
    HandlerCall up = t.call(t.handler(34));
    up.name = "mouseup";
    // The call's name goes into the error text as "in mouseup handler".
    EXPECT_NE(call_handler(up), 0);
    EXPECT_EQ(t.block->cursor_enabled, 0);
    EXPECT_NE(t.errors.find("in mouseup handler"), std::string::npos) << t.errors;

    // cancel(false) succeeds without outputs; cancel stops silently.
    t.errors.clear();
    // cancel(false) ends the run with status 0 and writes no output, so v keeps 5. A plain cancel
    // returns ST_CANCELLED, adds no error text and clears the running flag.
    ASSERT_EQ(call_handler(t.call(t.handler(32))), 0);
    EXPECT_EQ(t.value("v"), "5");
    HandlerCall over = t.call(t.handler(36));
    over.name = "mouseover";
    EXPECT_EQ(call_handler(over), ST_CANCELLED);
    EXPECT_EQ(t.errors, "");
    EXPECT_EQ(t.block->handler_running, 0);
}

// begin_undo_step adds a level above the reset store. With nested and previous_level set, w = 7 is
// written at level 1 and level 0 stays undefined. The same call without nested writes level 0.
TEST(HandlerCall, NestedCallsWriteOneLevelDown) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile(kRouting), 0);
    ASSERT_EQ(var_store_reset(t.id, block_region(t.block, 4)), 0);
    ASSERT_EQ(begin_undo_step(block_region(t.block, 4), t.id), 0);
    HandlerCall c = t.call(t.handler(8));
    c.nested = true;
    c.previous_level = true;
    ASSERT_EQ(call_handler(c), 0) << t.errors;
    EXPECT_EQ(t.value("w", 1), "7");
    EXPECT_EQ(t.value("w", 0), "undefined");
    c.nested = false;
    ASSERT_EQ(call_handler(c), 0);
    EXPECT_EQ(t.value("w", 0), "7");
}

bool g_cancel = false;
// Returns whatever the test has set; while it is true, a run that polls it halts.
bool cancel_test(void*) {
    return g_cancel;
}

// g_cancel is reset right after the call so that the later call runs. The halted run writes no v,
// clears the engine location kind to 0 and adds "Execution halted" to the errors.
TEST(HandlerCall, TheCancelTestHaltsARun) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile(kRouting), 0);
    t.block->callbacks.cancel_test = cancel_test;
    g_cancel = true;
    HandlerCall c = t.call(t.handler(45));
    c.name = "keydown";
    const int st = call_handler(c);
    g_cancel = false;
    EXPECT_NE(st, 0);
    EXPECT_NE(t.errors.find("Execution halted"), std::string::npos) << t.errors;
    EXPECT_EQ(t.value("v"), "undefined");
    EXPECT_EQ(block_engine(t.block)->location.kind, 0u);
    g_log.clear();
    ASSERT_EQ(call_handler(t.call(t.handler(8))), 0) << "the engine runs again";
}

double g_time = 0;
std::vector<std::pair<int, double>> g_progress;
// Each read moves the time forward by 0.0625 s, which is exactly 1/16, so the sums carry no
// rounding. A reset returns 0.
double fake_clock(void*, int, int reset, uintptr_t) {
    if (reset) return g_time = 0;
    return g_time += 0.0625;
}
void record_progress(int flag, double seconds, double, void*) {
    g_progress.emplace_back(flag, seconds);
}

// The first report comes at exactly 0.5 s, eight ticks. Each later report lands on the first tick
// at least 0.1 s after the one before, so on this clock the gap is 0.125, under 0.1625. A final
// report of (0, 0) removes the indication.
TEST(HandlerCall, ProgressFromHalfASecondEveryTenth) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile(kRouting), 0);
    t.block->callbacks.host_clock = fake_clock;
    t.block->callbacks.progress_callback = record_progress;
    ASSERT_EQ(call_handler(t.call(t.handler(45))), 0);
    ASSERT_GE(g_progress.size(), 4u);
    EXPECT_EQ(g_progress[0], std::make_pair(1, 0.5));
    for (size_t k = 1; k + 1 < g_progress.size(); ++k) {
        EXPECT_EQ(g_progress[k].first, 1);
        EXPECT_GE(g_progress[k].second - g_progress[k - 1].second, 0.1);
        EXPECT_LT(g_progress[k].second - g_progress[k - 1].second, 0.1 + 0.0625);
    }
    EXPECT_EQ(g_progress.back(), std::make_pair(0, 0.0)) << "the indication is removed";
    // A short handler shows none.
    g_progress.clear();
    // The note handler finishes well before 0.5 s, so no report is made.
    ASSERT_EQ(call_handler(t.call(t.handler(8))), 0);
    EXPECT_TRUE(g_progress.empty());
}

// The block is 256 KiB, while zeros(1, 60000) needs 480,000 bytes, so the first call must grow it
// mid-run. For the second, write_index starts at 3 and grow_list adds 5. An end value of 8 shows
// bump ran once, even though the store grew while the 60000-element output waited on the stack.
TEST(HandlerCall, GrowthDuringTheRunAndAfterAFullStore) {
    Handlers t;
    t.begin(256 << 10);
    ASSERT_EQ(t.compile("variable big, small\n"
                        "init small = note(1, numel(zeros(1, 60000)))\n"
                        "init big = note(2, ones(1, 60000) + bump())\n"
                        "functions {@\n"
                        "function y = bump()\n"
                        "  grow_list; y = 0;\n"
                        "@}\n"),
              0)
        << t.errors;
    const int calls = t.calls;
    ASSERT_EQ(call_handler(t.call(t.handler(8, 0))), 0) << t.errors;
    EXPECT_EQ(g_log, std::vector<int>{1}) << "the data stack grew in place";
    EXPECT_EQ(t.errors.find("handler"), std::string::npos) << t.errors;
    EXPECT_GT(t.calls, calls);
    EXPECT_EQ(t.value("small"), "60000");

    g_log.clear();
    t.block->write_index = 3;
    const int32_t store_before = t.block->store_size;
    ASSERT_EQ(call_handler(t.call(t.handler(8, 1))), 0) << t.errors;
    EXPECT_GT(t.block->store_size, store_before);
    // The store grows while the output waits on the stack: the handler,
    // and what it did, once.
    EXPECT_EQ(g_log, std::vector<int>{2}) << "no second run after the store grew";
    EXPECT_EQ(t.block->write_index, 8) << "the records of the one run";
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    ASSERT_EQ(var_store_get(t.id, block_region(t.block, 4), 0, t.code("big"), &cells, &data), 0);
    // The record for big holds the 60000 values plus more cells, so its count is above 60000.
    EXPECT_GT(cells, 60000);
}

TEST(HandlerCall, ALargeValueGrowsTheBlockOnce) {
    Handlers t;
    t.begin(256 << 10);
    // zeros(1, 2000000) is 16,000,000 bytes of doubles, far past the 256 KiB block.
    ASSERT_EQ(t.compile("variable n\n"
                        "init n = numel(zeros(1, 2000000))\n"),
              0)
        << t.errors;
    const int calls = t.calls;
    ASSERT_EQ(call_handler(t.call(t.handler(8, 0))), 0) << t.errors;
    EXPECT_EQ(t.value("n"), "2000000");
    // 16 MB asked for at once, not in rounds of half the block each.
    EXPECT_LE(t.calls - calls, 2) << t.errors;
}

TEST(HandlerCall, InitTerminateWatchAndUndo) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile("variable a, b, n\n"
                        "init a = note(1, 1)\n"
                        "init n = note(2, 0)\n"
                        "terminate note(9, 0)\n"
                        "watch {a b} n = note(5, n + 1)\n"
                        "watch _all\n  note(6, 0)\n"
                        "watch {b} note(7, 0)\n"),
              0)
        << t.errors;
    InstanceRecord* r = find_instance_record(t.block, t.id);
    // NEW and RESET are set by hand. run_draw_handlers skips a NEW instance. run_init_handlers
    // then runs both init lines in order, clears RESET and marks the instance initialised.
    r->flags = NEW | RESET;
    EXPECT_EQ(run_draw_handlers(&t.block, t.id), 0);
    EXPECT_TRUE(g_log.empty()) << "a NEW instance is not drawn";
    ASSERT_EQ(run_init_handlers(&t.block, t.id), 0) << t.errors;
    r = find_instance_record(t.block, t.id);
    EXPECT_EQ(g_log, (std::vector<int>{1, 2}));
    EXPECT_EQ(r->flags & RESET, 0u) << "a reset is served once";
    EXPECT_EQ(r->initialised, 1);

    g_log.clear();
    // The {a b} and _all watches run while the {b} one does not, since only a holds a value. n
    // becomes 0 + 1 = 1.
    ASSERT_EQ(run_watch_handlers(&t.block, t.id), 0);
    EXPECT_EQ(g_log, (std::vector<int>{5, 6})) << "a holds a value, b does not";
    EXPECT_EQ(t.value("n"), "1");

    // Re-initialising runs the terminate handlers first; variables start anew.
    g_log.clear();
    // b is set to 4 inside a new undo step. Re-initialising logs terminate's 9 before 1 and 2,
    // leaves b undefined and leaves nothing to undo.
    ASSERT_EQ(begin_undo_step(block_region(t.block, 4), t.id), 0);
    t.set("b", 4);
    ASSERT_EQ(run_init_handlers(&t.block, t.id), 0);
    EXPECT_EQ(g_log, (std::vector<int>{9, 1, 2}));
    EXPECT_FALSE(t.defined("b"));
    EXPECT_FALSE(can_undo(t.block, t.id));

    // Undo and redo move one level and run the watch handlers.
    ASSERT_EQ(begin_undo_step(block_region(t.block, 4), t.id), 0);
    t.set("a", 10);
    EXPECT_TRUE(can_undo(t.block, t.id));
    EXPECT_FALSE(can_redo(t.block, t.id));
    g_log.clear();
    EXPECT_EQ(undo_step(&t.block, t.id), 0);
    EXPECT_EQ(t.value("a"), "1");
    EXPECT_EQ(g_log, (std::vector<int>{5, 6}));
    EXPECT_TRUE(can_redo(t.block, t.id));
    EXPECT_EQ(undo_step(&t.block, t.id), 0) << "at the oldest level nothing happens";
    EXPECT_EQ(redo_step(&t.block, t.id), 0);
    EXPECT_EQ(t.value("a"), "10");
    EXPECT_NE(*instance_flags(t.block, t.id) & REPAINT, 0u);
}

// The first init handler fails, so the second never runs. A later call returns ST_VK_INIT_FAILED
// instead of running them again.
TEST(HandlerCall, AFailedInitialisationIsRemembered) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile("variable a\ninit a = fail()\ninit a = note(1, 1)\n"
                        "functions {@\nfunction y = fail()\n  error('no');\n@}\n"),
              0);
    EXPECT_NE(run_init_handlers(&t.block, t.id), 0);
    EXPECT_TRUE(g_log.empty()) << "the second init handler does not run";
    EXPECT_EQ(run_init_handlers(&t.block, t.id), ST_VK_INIT_FAILED);
    EXPECT_NE(t.errors.find("in init handler"), std::string::npos) << t.errors;
}

// The failing terminate handler makes close_instance return nonzero, yet the record and header are
// gone and record_fill shrinks. A second close finds no instance.
TEST(HandlerCall, ClosingRemovesTheInstanceEvenWhenTerminateFails) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile("variable a\ninit a = note(1, 1)\nterminate a = fail()\n"
                        "functions {@\nfunction y = fail()\n  error('no');\n@}\n"),
              0);
    ASSERT_EQ(run_init_handlers(&t.block, t.id), 0) << t.errors;
    const int32_t fill = t.block->record_fill;
    EXPECT_NE(close_instance(&t.block, t.id), 0);
    EXPECT_EQ(find_instance_record(t.block, t.id), nullptr);
    EXPECT_EQ(find_instance_header(t.block, t.id, nullptr), ST_VK_NO_INSTANCE);
    EXPECT_LT(t.block->record_fill, fill);
    EXPECT_EQ(close_instance(&t.block, t.id), ST_VK_NO_INSTANCE);
}

// For an unknown id, call_handler, the init runner and the watch runner return ST_VK_NO_INSTANCE,
// and the running flag stays 0. undo_step returns 0 and reports nothing to undo.
TEST(HandlerCall, UnknownInstances) {
    Handlers t;
    t.begin();
    ASSERT_EQ(t.compile(kMakeChain), 0);
    HandlerCall c = t.call(t.handler(8));
    c.instance = t.id + 5;
    EXPECT_EQ(call_handler(c), ST_VK_NO_INSTANCE);
    EXPECT_EQ(t.block->handler_running, 0);
    EXPECT_EQ(run_init_handlers(&t.block, t.id + 5), ST_VK_NO_INSTANCE);
    EXPECT_EQ(run_watch_handlers(&t.block, t.id + 5), ST_VK_NO_INSTANCE);
    EXPECT_EQ(undo_step(&t.block, t.id + 5), 0);
    EXPECT_FALSE(can_undo(t.block, t.id + 5));
}

} // namespace
