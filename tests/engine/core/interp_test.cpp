// The interpreter on hand-assembled code: time slices and break polls,
// instructions run again after 502 and 503, try/catch across frames,
// sandboxed calls, resumable builtins, deferred calls, and a suspended run
// that resumes after the block and its code have moved.
#include <string>
#include <vector>

#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "engine/core/hooks.h"
#include "engine/core/stream.h"
#include "engine/core/varblock.h"
#include "system/libraries.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

// What the test builtins saw.
struct Seen {
    int ticks = 0;
    int ready_calls = 0;
    int not_ready = 0; // answers of 502 still to give
    int waiting = 0;   // answers of 503 still to give
    int line_at = 0;   // the next byte of the line read
    int resumed_nargin = 0;
    double resumed_value = 0;
    int breaks = 0;   // calls of the break callback
    int break_at = 0; // the call that answers "stop" (0: never)
    int aborts = 0;
    int busy = 0;
    int deferred = 0;
    int deferred_word = 0;
    int generic_nargin = 0;
};
Seen seen;

int b_tick(EngineContext*, int, int, uintptr_t) {
    ++seen.ticks;
    return 0;
}

double pop_real(EngineContext* ctx) {
    const double x = top_real(ctx);
    stack_drop_below(ctx, 0, 1);
    return x;
}

int b_inc(EngineContext* ctx, int, int, uintptr_t) {
    return push_real(ctx, pop_real(ctx) + 1);
}

int b_lt(EngineContext* ctx, int, int, uintptr_t) {
    const double b = pop_real(ctx), a = pop_real(ctx);
    return push_real(ctx, a < b ? 1 : 0);
}

// The standard input: a "+read" hook that waits for the user (503) or has
// no byte yet (the stream layer gives 502) as often as asked, then gives
// the line "7".
int h_read(EngineContext*, int fd, char* buffer, int, int* count, uintptr_t) {
    static const char kLine[] = "7\n";
    if (fd != 0) return 302;
    *count = 0;
    if (seen.waiting > 0) {
        --seen.waiting;
        return ST_WAITING_FOR_INPUT;
    }
    if (seen.not_ready > 0) {
        --seen.not_ready;
        return 0;
    }
    buffer[0] = kLine[seen.line_at];
    seen.line_at = (seen.line_at + 1) % 2;
    *count = 1;
    return 0;
}

// An input instruction: reads a line of standard input as a number.
int b_ready(EngineContext* ctx, int, int, uintptr_t) {
    ++seen.ready_calls;
    char line[16];
    int n = 0;
    if (int st = io_read(ctx, 0, line, sizeof line, true, &n)) return st;
    return push_real(ctx, line[0] - '0');
}

int b_fail(EngineContext* ctx, int, int, uintptr_t) {
    return int(pop_real(ctx));
}

// Calls "plus2" with 3, and once resumed gives ten times its result.
int b_resum(EngineContext* ctx, int nargin, int, uintptr_t) {
    if (nargin >= 0) {
        if (int st = push_real(ctx, 3)) return st;
        if (int st = call_by_name(ctx, "plus2", 0, 1, 1, false, false, true)) return st;
        ctx->desc_base[ctx->frame + FRAME_RESUME] = 1;
        return ST_SUSPENDED;
    }
    seen.resumed_nargin = nargin;
    seen.resumed_value = pop_real(ctx);
    return push_real(ctx, 10 * seen.resumed_value);
}

int b_reenter(EngineContext* ctx, int, int, uintptr_t) {
    const int32_t top = ctx->desc_top;
    const CodeLocation at = ctx->location;
    seen.busy = run_by_name(ctx, "bump", 0, 0, 0, false);
    EXPECT_EQ(ctx->desc_top, top);
    EXPECT_EQ(ctx->location.offset, at.offset);
    return 0;
}

int b_cancel(EngineContext*, int, int, uintptr_t) {
    return ST_CANCELLED;
}

void deferred_fn(EngineContext* ctx, uintptr_t arg) {
    seen.deferred += int(arg);
    const CodeWord* at = code_pointer(ctx);
    seen.deferred_word = at ? *at : -1;
}

int b_defer(EngineContext* ctx, int, int, uintptr_t) {
    ctx->deferred[ctx->deferred_count++] = {reinterpret_cast<uintptr_t>(&deferred_fn), 1};
    return 0;
}

int h_generic(EngineContext* ctx, const char*, int, int, int run, int nargin, int, uintptr_t) {
    seen.generic_nargin = nargin;
    stack_drop_below(ctx, 0, nargin);
    return run == 1 ? 20 : 0;
}

void h_onabort(EngineContext*, uintptr_t) {
    ++seen.aborts;
}

int break_fn(uintptr_t) {
    return ++seen.breaks == seen.break_at;
}

BuiltinRecord rec(const char* name, BuiltinHandler h, int32_t cls = 0) {
    BuiltinRecord r{reinterpret_cast<const void*>(h), 0, cls, {}, 0, 64, 0, 64};
    for (int i = 0; name[i]; ++i)
        r.name[i] = name[i];
    return r;
}

enum Builtin {
    LIB,
    TICK,
    INC,
    LT,
    READY,
    FAIL,
    RESUM,
    REENTER,
    CANCEL,
    DEFER,
    METHOD,
    HOOK,
    ONABORT,
    GROUP,
    GROUPED,
    GENERIC,
};

const BuiltinRecord kTable[] = {
    rec("!testlib", nullptr),
    rec("tick", b_tick),
    rec("inc", b_inc),
    rec("lt", b_lt),
    rec("ready", b_ready),
    rec("fail", b_fail),
    rec("resum", b_resum),
    rec("reenter", b_reenter),
    rec("cancel", b_cancel),
    rec("defer", b_defer),
    rec("method", b_tick, 1),
    rec("+other", b_tick),
    {handler_address(h_onabort), 0, 0, "+onabort", 0, 0, 0, 0},
    rec("@group", nullptr),
    rec("grouped", b_tick),
    {handler_address(h_generic), 0, 0, "+genericFun0", 1, 1, 1, 1},
    {handler_address(h_read), 0, 0, "+read", 0, 0, 0, 0},
    {},
};

class Interp : public ::testing::Test {
protected:
    void SetUp() override {
        seen = Seen{};
        // The system's tables (error messages), a console, and the test
        // builtins last, so that their numbers count from 0.
        const BuiltinRecord* tables[] = {console_.table(), kTable};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 2), 0);
        ctx()->break_fn = break_fn;
        // plus2(x) = x + 2 and bump(), which ticks; both used by several tests.
        install({"plus2",
                 0,
                 {"y", "x"},
                 {1},
                 1,
                 Asm()
                     .op(OP_GETVAR, {1})
                     .builtin(INC, 1, 1)
                     .builtin(INC, 1, 1)
                     .op(OP_SETVAR, {0})
                     .op(OP_RET)
                     .words()});
        install({"bump", 0, {}, {}, 0, Asm().builtin(TICK, 0, 0).op(OP_RET).words()});
    }

    EngineContext* ctx() const { return eng_.ctx(); }
    void install(const FunctionDef& f) { install_function(ctx(), f); }

    // Enters `main` with no arguments as the outermost frame of a run.
    void start(const std::string& name, int nargout) {
        const FunctionBlockHeader* block;
        int32_t index;
        ASSERT_EQ(find_compiled_function(ctx(), name.c_str(), &block, &index), 0);
        ASSERT_EQ(enter_function(ctx(), nullptr, block, 0, 0, nargout, 0), 0);
        code_location_of(ctx(), function_first_code(block), &ctx()->location);
    }

    // Runs until the run neither suspends nor waits; returns the last status.
    int run_to_end(bool sliced, int* suspensions = nullptr) {
        int st;
        while ((st = engine_run(ctx(), sliced)) == ST_SUSPENDED || st == ST_WAITING_FOR_INPUT)
            if (suspensions) ++*suspensions;
        return st;
    }

    // The code offset of a label in the function `name`.
    int32_t offset_in(const std::string& name, const Asm& code, const std::string& label) {
        const FunctionBlockHeader* block;
        int32_t index;
        EXPECT_EQ(find_compiled_function(ctx(), name.c_str(), &block, &index), 0);
        CodeLocation at;
        code_location_of(ctx(), function_first_code(block) + code.offset_of(label), &at);
        return at.offset;
    }

    // What was shown on the console (errors go to descriptor 2).
    const std::string& shown() const { return console_.written; }

    TestEngine eng_;
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
};

TEST_F(Interp, TimeSlicedEndlessLoopSuspendsAtItsHeadAndResumesThere) {
    Asm code;
    code.label("head").op(OP_STMTINFO, {1, 2}).builtin(TICK, 0, 0).op(OP_DONOTJUMP, {0});
    code.jump(OP_JUMP, "head");
    install({"main", 0, {}, {}, 0, code.words()});
    start("main", 0);
    for (int run = 1; run <= 3; ++run) {
        ASSERT_EQ(engine_run(ctx(), 1), ST_SUSPENDED);
        EXPECT_EQ(seen.ticks, run);
        EXPECT_EQ(ctx()->location.kind, 1u);
        EXPECT_EQ(ctx()->location.offset, offset_in("main", code, "head"));
        EXPECT_EQ(ctx()->running, 0);
    }
}

TEST_F(Interp, LoopsAreHaltedOnEvery503rdPass) {
    struct Case {
        const char* what;
        bool statement; // the body passes the loop head once per iteration
        int break_at;   // the break callback says stop on its n-th call
        int ticks;      // iterations run when halted
    };
    const Case cases[] = {
        // The loop head passes once at the start and once after setcatch.
        {"a statement in the body", true, 1, 501},
        {"asked again 503 passes later", true, 2, 501 + 503},
        {"empty endless loop", false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen = Seen{};
        seen.break_at = c.break_at;
        Asm code;
        code.setcatch("catch", 0).label("head").op(OP_STMTINFO, {1, 2});
        if (c.statement) code.builtin(TICK, 0, 0);
        code.op(OP_DONOTJUMP, {0}).jump(OP_JUMP, "head");
        code.label("catch").op(OP_RET);
        const std::string name = std::string("loop") + char('a' + (&c - cases));
        install({name, 0, {}, {}, 0, code.words()});
        EXPECT_EQ(run_by_name(ctx(), name.c_str(), 0, 0, 0, false), ST_HALTED); // never caught
        EXPECT_EQ(seen.breaks, c.break_at);
        EXPECT_EQ(seen.ticks, c.ticks);
        EXPECT_EQ(seen.aborts, 1);
        EXPECT_EQ(ctx()->location.kind, 0u);
        leave_frames(ctx(), 0);
    }
}

TEST_F(Interp, InstructionRunsAgainAfter502And503) {
    struct Case {
        const char* what;
        int not_ready, waiting;
        std::vector<int> statuses; // what the host sees, call by call
    };
    const Case cases[] = {
        {"input not ready", 1, 0, {ST_SUSPENDED, 0}},
        {"waiting for input", 0, 1, {ST_WAITING_FOR_INPUT, 0}},
        {"both, twice", 2, 1, {ST_WAITING_FOR_INPUT, ST_SUSPENDED, ST_SUSPENDED, 0}},
    };
    install({"main",
             0,
             {"r"},
             {},
             1,
             Asm().builtin(READY, 0, 1).op(OP_SETVAR, {0}).op(OP_RET).words()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen = Seen{};
        seen.not_ready = c.not_ready;
        seen.waiting = c.waiting;
        start("main", 1);
        for (int expected : c.statuses)
            EXPECT_EQ(engine_run(ctx(), 0), expected);
        EXPECT_EQ(seen.ready_calls, int(c.statuses.size()));
        EXPECT_EQ(top_real(ctx()), 7.0);
        stack_drop_below(ctx(), 0, 1);
    }
}

TEST_F(Interp, ErrorTwoFramesDownIsCaughtWithTheValuesOfTheTryPoint) {
    install({"inner",
             0,
             {},
             {},
             0,
             Asm()
                 .op(OP_PUSHREALINT, {1})
                 .op(OP_PUSHREALINT, {20})
                 .builtin(FAIL, 1, 0)
                 .op(OP_RET)
                 .words()});
    install({"middle",
             0,
             {"a", "b"},
             {},
             0,
             Asm()
                 .op(OP_PUSHREALINT, {5})
                 .op(OP_SETVAR, {0})
                 .op(OP_PUSHREALINT, {6})
                 .op(OP_CALL, {intern(ctx(), "inner"), 0, 0})
                 .op(OP_RET)
                 .words()});
    Asm main;
    main.op(OP_PUSHREALINT, {9}).setcatch("catch", 1).op(OP_PUSHREALINT, {8});
    main.op(OP_CALL, {intern(ctx(), "middle"), 0, 0}).op(OP_PUSHREALINT, {0}).op(OP_RET);
    main.label("catch").op(OP_SETVAR, {0}).op(OP_LASTERROR).op(OP_SETVAR, {1}).op(OP_RET);
    install({"main", 0, {"r", "e"}, {}, 2, main.words()});
    const int32_t top = ctx()->desc_top, cells = variable_cells_used(ctx());
    ASSERT_EQ(run_by_name(ctx(), "main", 0, 0, 2, false), 0);
    EXPECT_EQ(top_real(ctx()), 9.0); // the value kept at the try point
    ASSERT_EQ(arg_push_field(ctx(), 1, intern(ctx(), "message")), 0);
    char text[64];
    ASSERT_EQ(pop_string8_copy(ctx(), text, sizeof text, nullptr), 0);
    EXPECT_STREQ(text, "Incompatible size");
    EXPECT_EQ(ctx()->desc_top, top + 6);
    EXPECT_EQ(ctx()->frame, 0);
    EXPECT_EQ(shown(), ""); // a caught error is not shown
    // The locals of the frames passed are gone; the error's record stays.
    EXPECT_EQ(variable_cells_used(ctx()), cells + varblock_cells(ctx(), ctx()->last_error) + 1);
}

TEST_F(Interp, SandboxedFrameMayCallOnlyLibraryRecords) {
    struct Case {
        const char* what;
        int builtin;
        bool sandboxed;
        int status;
    };
    const Case cases[] = {
        {"a record after a library marker", TICK, true, 0},
        {"a record in a group", GROUPED, true, ST_SECURITY},
        {"a group outside a sandbox", GROUPED, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asm code;
        code.setcatch("catch", 0).builtin(c.builtin, 0, 0).op(OP_RET);
        code.label("catch").op(OP_RET); // a security error is not caught in the sandbox
        const std::string name = std::string("sb") + char('a' + (&c - cases));
        install({name, 0, {}, {}, 0, code.words()});
        EXPECT_EQ(run_by_name(ctx(), name.c_str(), 0, 0, 0, c.sandboxed), c.status);
        leave_frames(ctx(), 0);
    }
}

TEST_F(Interp, ResumableBuiltinSeesTheResultsOfItsCall) {
    install({"main",
             0,
             {"r"},
             {},
             1,
             Asm().builtin(RESUM, 0, 1).op(OP_SETVAR, {0}).op(OP_RET).words()});
    start("main", 1);
    int suspensions = 0;
    ASSERT_EQ(run_to_end(false, &suspensions), 0);
    EXPECT_EQ(suspensions, 1); // the posted call
    EXPECT_EQ(seen.resumed_nargin, ~1);
    EXPECT_EQ(seen.resumed_value, 5.0);
    EXPECT_EQ(top_real(ctx()), 50.0);
    EXPECT_EQ(ctx()->desc_top, kBaseFrameWords + 3);
}

TEST_F(Interp, SuspendedRunResumesAfterTheCodeAreaGrew) {
    // count() counts to 5 in a loop that a time-sliced run leaves at every
    // backward jump; main calls it inside a try and fails afterwards, so the
    // caller's location and the catch code are kept in frames too.
    Asm count;
    count.op(OP_PUSH0).op(OP_SETVAR, {0}).label("head");
    count.op(OP_GETVAR, {0}).builtin(INC, 1, 1).op(OP_SETVAR, {0});
    count.op(OP_GETVAR, {0}).op(OP_PUSHREALINT, {5}).builtin(LT, 2, 1);
    count.jump(OP_JUMPIFFALSE, "end").jump(OP_JUMP, "head").label("end").op(OP_RET);
    install({"count", 0, {"n"}, {}, 1, count.words()});
    Asm main;
    main.setcatch("catch", 0).op(OP_CALL, {intern(ctx(), "count"), 0, 1}).op(OP_SETVAR, {0});
    main.op(OP_PUSHREALINT, {20}).builtin(FAIL, 1, 0).op(OP_RET);
    main.label("catch").op(OP_RET);
    install({"main", 0, {"r"}, {}, 1, main.words()});
    start("main", 1);
    const int32_t fun_max = ctx()->fun_max;
    int suspensions = 0;
    int st;
    while ((st = engine_run(ctx(), 1)) == ST_SUSPENDED) {
        ++suspensions;
        ASSERT_EQ(eng_.grow(eng_.size() + 32768, 6), 0);
    }
    EXPECT_EQ(st, 0);
    EXPECT_EQ(suspensions, 4);
    EXPECT_GT(ctx()->fun_max, fun_max);
    EXPECT_EQ(top_real(ctx()), 5.0);
    EXPECT_EQ(ctx()->desc_top, kBaseFrameWords + 3);
}

TEST_F(Interp, DeferredCallsRunAtTheLoopHead) {
    // A function entry sees the location of the instruction that follows.
    install(
        {"main", 0, {}, {}, 0, Asm().builtin(DEFER, 0, 0).builtin(TICK, 0, 0).op(OP_RET).words()});
    ASSERT_EQ(run_by_name(ctx(), "main", 0, 0, 0, false), 0);
    EXPECT_EQ(seen.deferred, 1);
    EXPECT_EQ(seen.deferred_word, kBuiltinOpcodeBase + TICK);

    // A value entry calls a function value with its arguments; one that
    // cannot be called is dropped and the run goes on as it was.
    for (const std::string name : {"bump", "gone"}) {
        SCOPED_TRACE(name);
        std::vector<uint64_t> list(5, 0); // {double 0; one record}
        const ValueRecord ref{VALUE_TYPED, 2, BLOCK_FUNCTION_REF, 0};
        std::memcpy(&list[1], &ref, sizeof ref);
        const int16_t head[2] = {4, 0};
        std::memcpy(&list[3], head, 4);
        std::memcpy(reinterpret_cast<uint8_t*>(&list[3]) + 4, name.data(), 4);
        start("bump", 0);
        ctx()->deferred[0] = {0, reinterpret_cast<uintptr_t>(list.data())};
        ctx()->deferred_count = 1;
        const int ticks = seen.ticks;
        EXPECT_EQ(engine_run(ctx(), 0), 0);
        EXPECT_EQ(seen.ticks, ticks + (name == "bump" ? 2 : 1));
        EXPECT_EQ(ctx()->desc_top, kBaseFrameWords);
    }
}

TEST_F(Interp, CallDuringARunIsRefusedAsBusy) {
    install({"main", 0, {}, {}, 0, Asm().builtin(REENTER, 0, 0).op(OP_RET).words()});
    ASSERT_EQ(run_by_name(ctx(), "main", 0, 0, 0, false), 0);
    EXPECT_EQ(seen.busy, ST_BUSY);
    EXPECT_EQ(seen.ticks, 0);
    EXPECT_EQ(ctx()->running, 0);
}

TEST_F(Interp, FailingInstructionsEndTheRunWithTheirStatus) {
    struct Case {
        const char* what;
        std::vector<int16_t> code;
        int status;
        const char* where; // the name of what failed
    };
    const Case cases[] = {
        {"calllocal", {OP_CALLLOCAL, 0, 0, 0}, ST_NOT_SUPPORTED, ""},
        {"a negative word", {-5}, ST_NOT_SUPPORTED, ""},
        {"a builtin beyond the registry", {kBuiltinOpcodeBase + 500, 0, 0}, ST_NOT_SUPPORTED, ""},
        {"a method record", {kBuiltinOpcodeBase + METHOD, 0, 0}, ST_WRONG_ARG_TYPE, "method"},
        {"a hook other than the generic function",
         {kBuiltinOpcodeBase + HOOK, 0, 0},
         ST_ILLEGAL,
         "+other"},
        {"cancel", {kBuiltinOpcodeBase + CANCEL, 0, 0}, ST_CANCELLED, "cancel"},
        {"assert false", {OP_PUSH0, OP_ASSERT, 1}, ST_ASSERTION, "assert"},
        {"assert false with a message",
         {OP_PUSH0, OP_PUSHSTRING, 2, 'n' | 'o' << 8, OP_ASSERT, 2},
         ST_USER_ERROR,
         ""},
        {"error", {OP_PUSHSTRING, 1, 'x', OP_ERROR, 1}, ST_USER_ERROR, ""},
        {"a call of a symbol that names nothing", {OP_CALL, 0, 0, 0}, ST_INVALID_KEY, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int16_t> code = c.code;
        code.push_back(OP_RET);
        const std::string name = std::string("f") + char('a' + (&c - cases));
        install({name, 0, {}, {}, 0, code});
        EXPECT_EQ(run_by_name(ctx(), name.c_str(), 0, 0, 0, false), c.status);
        EXPECT_STREQ(ctx()->err_where, c.where);
        EXPECT_EQ(shown().empty(), c.status == ST_CANCELLED) << shown();
        console_.written.clear();
        EXPECT_EQ(ctx()->location.kind, 0u);
        EXPECT_EQ(ctx()->running, 0);
        leave_frames(ctx(), 0);
    }
}

TEST_F(Interp, InputNotGivenIsReportedAsSuch) {
    // g(a, b) with its locals a, b, c; called with one argument.
    struct Case {
        int slot;
        int status;
        const char* shown;
    };
    const Case cases[] = {{0, 0, ""},
                          {1, ST_UNDEFINED_INPUT, "Undefined input argument 'b'"},
                          {2, ST_UNDEFINED_VARIABLE, "Undefined variable 'c'"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const int32_t index = ctx()->fun_count;
        const std::string name = std::string("g") + char('0' + c.slot);
        install({name,
                 0,
                 {"a", "b", "c"},
                 {0, 1},
                 0,
                 Asm()
                     .op(OP_STMTINFO, {index, 1})
                     .op(OP_GETVAR, {c.slot})
                     .op(OP_NARGIN, {0})
                     .op(OP_RET)
                     .words()});
        ASSERT_EQ(push_real(ctx(), 1), 0);
        EXPECT_EQ(run_by_name(ctx(), name.c_str(), 0, 1, 0, false), c.status);
        EXPECT_EQ(ctx()->err_function, c.status ? index : -1);
        EXPECT_EQ(shown().substr(0, std::strlen(c.shown)), c.shown);
        console_.written.clear();
        leave_frames(ctx(), 0);
    }
}

TEST_F(Interp, GenericFunctionHookTakesTheNameAsFirstArgument) {
    // A name the hook claimed, then one more argument; the hook fails, and
    // the name (cut to 32 characters) tells where.
    const std::string name(60, 'q');
    ASSERT_EQ(push_text(ctx(), name), 0);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    const CodeWord call[] = {CodeWord(kBuiltinOpcodeBase + GENERIC), 2, 1};
    ASSERT_EQ(enter_code_fragment(0, 1, ctx(), call, 3, 2, 0), 0);
    EXPECT_EQ(engine_run(ctx(), 0), 20);
    EXPECT_EQ(seen.generic_nargin, 2);
    EXPECT_EQ(std::string(ctx()->err_where), name.substr(0, 32));
}

// Runs code words as a fragment with the given arguments on the stack and
// keeps `outputs` values; returns the run's status.
int run_fragment(EngineContext* ctx, const std::vector<int16_t>& code, int nargin, int outputs) {
    const int st =
        enter_code_fragment(0, outputs, ctx, code.data(), int32_t(code.size()), nargin, 0);
    return st ? st : engine_run(ctx, 0);
}

// "code dims value" of the array on top: its element code, its first two
// dimensions and its first element (the imaginary part after an i).
std::string array_text(EngineContext* ctx) {
    ArrayView v;
    if (!array_view(ctx, 0, &v)) return "not an array";
    char buf[96];
    int n = std::snprintf(buf, sizeof buf, "%#x %dx%d", v.code, v.dims[0], v.dims[1]);
    if (v.count == 0) return buf;
    if (elem_is_int(v.code) || v.kind == BLOCK_CHAR_ARRAY) {
        const uint64_t bits = int_elem_bits(v.data, v.code);
        n += std::snprintf(buf + n, sizeof buf - size_t(n),
                           (v.code & ELEM_UNSIGNED) ? " %llu" : " %lld",
                           static_cast<unsigned long long>(bits));
    } else {
        const bool single = v.code & 2;
        auto at = [&](const uint8_t* p) {
            if (!single) {
                double x;
                std::memcpy(&x, p, 8);
                return x;
            }
            float f;
            std::memcpy(&f, p, 4);
            return double(f);
        };
        n += std::snprintf(buf + n, sizeof buf - size_t(n), " %.17g", at(v.data));
        if (elem_is_complex(v.code))
            std::snprintf(buf + n, sizeof buf - size_t(n), " i%.17g", at(array_imag(v)));
    }
    return buf;
}

TEST_F(Interp, LiteralsPushTheirValues) {
    auto words = [](std::initializer_list<int> w) {
        return std::vector<int16_t>(w.begin(), w.end());
    };
    auto wide = [](int opcode, auto x) {
        std::vector<int16_t> w(1 + sizeof x / 2, int16_t(opcode));
        std::memcpy(&w[1], &x, sizeof x);
        return w;
    };
    struct Case {
        const char* what;
        std::vector<int16_t> code;
        const char* value;
    };
    const Case cases[] = {
        {"push1", words({OP_PUSH1}), "0x40 1x1 1"},
        {"pushrealint", words({OP_PUSHREALINT, -7}), "0x40 1x1 -7"},
        {"pushintimag", words({OP_PUSHINTIMAG, 3}), "0x41 1x1 0 i3"},
        {"pushpi", words({OP_PUSHPI}), "0x40 1x1 3.1415926535897931"},
        {"-pushreal", wide(OP_PUSHREAL, 0.1), "0x40 1x1 0.10000000000000001"},
        {"-pushsinglereal", wide(OP_PUSHSINGLEREAL, 0.1), "0x42 1x1 0.10000000149011612"},
        {"-pushsingleimag", wide(OP_PUSHSINGLEIMAG, 2.0), "0x43 1x1 0 i2"},
        {"pushint8 takes the low byte", words({OP_PUSHINT8, 0x0180}), "0x1 1x1 -128"},
        {"pushuint8", words({OP_PUSHUINT8, 0x01ff}), "0x81 1x1 255"},
        {"pushuint16 zero-extends", words({OP_PUSHUINT16, -1}), "0x82 1x1 65535"},
        {"pushint32 sign-extends", words({OP_PUSHINT32, -2}), "0x4 1x1 -2"},
        {"pushuint32 sign-extends", words({OP_PUSHUINT32, -1}), "0x84 1x1 4294967295"},
        {"pushint32long", wide(OP_PUSHINT32LONG, int32_t(-100000)), "0x4 1x1 -100000"},
        {"pushuint64", words({OP_PUSHUINT64, -1}), "0x88 1x1 18446744073709551615"},
        {"pushint64long", wide(OP_PUSHINT64LONG, int64_t(-5000000000)), "0x8 1x1 -5000000000"},
        {"-pushstring", words({OP_PUSHSTRING, 3, 'a' | 'b' << 8, 'c'}), "0x82 1x3 97"},
        {"pushwstring", words({OP_PUSHWSTRING, 2, 0x263a, 'x'}), "0x82 1x2 9786"},
        {"pushbytes of five", words({OP_PUSHBYTES, 5, 0, 0x0201, 0x0403, 0x05}), "0x81 1x5 1"},
        {"pushbytes of none", words({OP_PUSHBYTES, 0, 0}), "0x81 0x0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(run_fragment(ctx(), c.code, 0, 1), 0);
        EXPECT_EQ(array_text(ctx()), c.value);
        stack_drop_below(ctx(), 0, 1);
    }
}

// A function reference: {i16 length; i16 calling library; name; 0}.
int push_function_ref(EngineContext* ctx, const std::string& name) {
    const int16_t head[2] = {int16_t(name.size()), 0};
    void* data;
    if (int st = push_block(ctx, int64_t(name.size()) + 5, BLOCK_FUNCTION_REF, &data)) return st;
    std::memcpy(data, head, 4);
    std::memcpy(static_cast<uint8_t*>(data) + 4, name.data(), name.size());
    static_cast<uint8_t*>(data)[4 + name.size()] = 0;
    return 0;
}

// An inline function value {i16 m; m code words; i16 0 (no source); padding;
// the value it stores, if any} whose code returns its first input; the
// stored value comes before the arguments.
int push_inline_first_input(EngineContext* ctx, const double* stored) {
    const int inputs = stored ? 2 : 1;
    std::vector<int16_t> words = {FB_NO_NAMES, 3, int16_t(inputs), 1, 1, 1, 2};
    words.resize(size_t(kFunctionHeaderWords + inputs));
    const std::vector<int16_t> code =
        Asm().op(OP_GETVAR, {1}).op(OP_SETVAR, {0}).op(OP_RET).words();
    words.insert(words.end(), code.begin(), code.end());
    std::vector<uint8_t> bytes(2 + 2 * words.size() + 2, 0);
    const int16_t m = int16_t(words.size());
    std::memcpy(bytes.data(), &m, 2);
    std::memcpy(bytes.data() + 2, words.data(), 2 * words.size());
    if (stored) {
        bytes.resize((bytes.size() + 7) & ~size_t(7));
        const ValueRecord r{0, 1, 1, 0};
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&r),
                     reinterpret_cast<const uint8_t*>(&r) + 16);
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(stored),
                     reinterpret_cast<const uint8_t*>(stored) + 8);
    }
    void* data;
    if (int st = push_block(ctx, int64_t(bytes.size()), BLOCK_INLINE_FUNCTION, &data)) return st;
    std::memcpy(data, bytes.data(), bytes.size());
    return 0;
}

TEST_F(Interp, InlineFunctionRunsFromTheStackWithItsStoredValueFirst) {
    const double five = 5;
    for (const double* stored : {static_cast<const double*>(nullptr), &five}) {
        SCOPED_TRACE(stored ? "stored value" : "no stored value");
        const int32_t cells = variable_cells_used(ctx());
        ASSERT_EQ(push_real(ctx(), 7), 0);
        ASSERT_EQ(push_inline_first_input(ctx(), stored), 0);
        ASSERT_EQ(run_fragment(ctx(), {OP_FEVALFREELISTARGS, 2, 1}, 2, 1), 0);
        EXPECT_EQ(top_real(ctx()), stored ? 5.0 : 7.0);
        EXPECT_EQ(ctx()->desc_top, kBaseFrameWords + 3);
        EXPECT_EQ(ctx()->data_top, 1);
        EXPECT_EQ(variable_cells_used(ctx()), cells);
        stack_drop_below(ctx(), 0, 1);
    }
}

TEST_F(Interp, FunctionValuesAreCalledWithFreeListsExpanded) {
    // plus2 through a reference whose argument comes in a free list of one,
    // the reference on top; and through its name, pushed first.
    const ValueRecord three{0, 1, 1, 0};
    std::vector<uint64_t> list(3);
    std::memcpy(list.data(), &three, 16);
    const double x = 3;
    std::memcpy(&list[2], &x, 8);
    ASSERT_EQ(push_raw(ctx(), VALUE_CONTAINER, CONTAINER_FREE_LIST, list), 0);
    ASSERT_EQ(push_function_ref(ctx(), "plus2"), 0);
    ASSERT_EQ(run_fragment(ctx(), {OP_FEVALFREELISTARGS, 2, 1}, 2, 1), 0);
    EXPECT_EQ(top_real(ctx()), 5.0);
    stack_drop_below(ctx(), 0, 1);

    ASSERT_EQ(push_text(ctx(), "plus2"), 0);
    ASSERT_EQ(push_real(ctx(), 10), 0);
    ASSERT_EQ(push_empty(ctx()), 0);
    ASSERT_EQ(run_fragment(ctx(), {OP_FEVALFREELISTARGS, 3, 1}, 3, 1), 0);
    EXPECT_EQ(top_real(ctx()), 12.0);
    EXPECT_EQ(ctx()->desc_top, kBaseFrameWords + 3);
}

} // namespace
