// Calls by name prepared without the compiler: the call stubs of builtin
// records and core functions, the choice among builtin records and core
// functions, posted calls of resumable builtins, names that are too long,
// and parent walks deeper than the free data stack.
#include "engine/core/calls.h"
#include "engine/core/errors.h"
#include "system/libraries.h"
#include "tests/engine/core/code_asm.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_text.h"

namespace {

// Each handler pushes its own number per output asked for, last first, so
// that the first output is 1, the second 2.
int h_numbered(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    stack_drop_below(ctx, 0, nargin);
    for (int k = nargout; k >= 1; --k)
        if (int st = push_real(ctx, double(selector) + k)) return st;
    return 0;
}

const void* const kNumbered = handler_address(h_numbered);

// Records after the marker count from kFirst: twice is 1 and 2, quiet 3 ...
const BuiltinRecord kCallTable[] = {
    {nullptr, 0, 0, "!calltest", 0, 0, 0, 0},
    {kNumbered, 100, 0, "twice", 2, 2, 0, 1},
    {kNumbered, 200, 0, "twice", 1, 1, 0, 1},
    {kNumbered, 300, 0, "quiet", 0, 64, 0, 0},
    {kNumbered, 400, 0, "pair", 0, 1, 2, 2},
    {kNumbered, 500, 0, "numel", 1, 1, 0, 1},
    {nullptr, 0, 1, "^Gadget", 0, 0, 0, 0},
    {kNumbered, 600, 1, "poke", 1, 1, 0, 1},
    {kNumbered, 700, -1, "Gadget", 0, 0, 1, 1},
    {kNumbered, 800, 0, "over", 2, 2, 0, 3}, // its signature says 3 outputs
    {kNumbered, 900, 0, "over", 1, 1, 0, 1}, // the record that one input reaches
    {},
};

class Calls : public ::testing::Test {
protected:
    void SetUp() override {
        const BuiltinRecord* tables[] = {console_.table(), kCallTable};
        ASSERT_EQ(register_system_libraries(ctx(), tables, 2), 0);
        ASSERT_EQ(ctx()->libraries[0].records, kCallTable); // the newest: list position 0
    }

    EngineContext* ctx() const { return eng_.ctx(); }

    // The opcode of record j of the test table.
    static int opcode_of(int j) { return kFirstBuiltinOpcode + j; }

    // A Gadget object (class 1 of the newest library).
    int push_gadget() {
        void* data;
        return push_block(ctx(), 8, builtin_class_id(0, 1), &data);
    }

    std::string error_text(int code) {
        char text[200];
        int len = 0;
        err_get_text(ctx(), code, text, true, sizeof text, &len);
        return std::string(text, size_t(len));
    }

    TestEngine eng_{1 << 20};
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1, 2}, 1, 1, &log_};
};

TEST_F(Calls, StubsOfBuiltinRecordsAndCoreFunctions) {
    struct Case {
        const char* name;
        int nargin, nargout;
        std::vector<int16_t> stub; // without retexpr
    };
    const Case cases[] = {
        {"sum", 2, -1, {OP_SUM, 2}},
        {"sum", 1, 0, {OP_SUM, 1}}, // the one output is dropped by the frame's return
        {"abs", 1, -1, {OP_ABS}},
        {"clc", 0, -1, {OP_CLC, 0, OP_PUSHVOID}},
        {"size", 1, 2, {OP_SIZE, 1, 2}},
        {"quiet", 3, -1, {int16_t(opcode_of(3)), 3, 0, OP_PUSHVOID}},
        {"twice", 1, -1, {int16_t(opcode_of(2)), 1, 0, OP_PUSHVOID}},
        {"Gadget", 0, -1, {int16_t(opcode_of(8)), 0, 1}},
        {"pair", 0, 1, {int16_t(opcode_of(4)), 0, 2}}, // the record gives at least two
    };
    for (const Case& c : cases) {
        for (int k = 0; k < c.nargin; ++k)
            ASSERT_EQ(push_real(ctx(), k + 1), 0);
        const int32_t depth = ctx()->desc_top;
        ASSERT_EQ(call_by_name(ctx(), c.name, 0, c.nargin, c.nargout, false, false, false), 0)
            << c.name;
        EXPECT_EQ(ctx()->location.kind, 3u) << c.name;
        // The stub lies under the arguments, above the new frame.
        std::vector<int16_t> want = c.stub;
        want.push_back(OP_RETEXPR);
        const auto* words = reinterpret_cast<const int16_t*>(value_payload(ctx(), c.nargin));
        EXPECT_EQ(std::vector<int16_t>(words, words + want.size()), want) << c.name;
        EXPECT_EQ(code_pointer(ctx()), reinterpret_cast<const CodeWord*>(words)) << c.name;
        EXPECT_EQ(ctx()->desc_top, depth + kFrameHeaderWords + 3) << c.name;
        leave_frames(ctx(), 0);
    }
}

TEST_F(Calls, AStubKeepsTheOutputsAskedFor) {
    // pair must give two outputs; asked for one, the first is kept.
    const int32_t depth = ctx()->desc_top;
    ASSERT_EQ(call_by_name(ctx(), "pair", 0, 0, 1, false, false, false), 0);
    ASSERT_EQ(engine_run(ctx(), 0), 0);
    EXPECT_EQ(ctx()->desc_top, depth + 3);
    EXPECT_EQ(top_real(ctx()), 401);
    // A statement call of a record that gives nothing leaves the no-value marker.
    ASSERT_EQ(push_real(ctx(), 5), 0);
    ASSERT_EQ(call_by_name(ctx(), "quiet", 0, 1, -1, false, false, false), 0);
    ASSERT_EQ(engine_run(ctx(), 0), 0);
    EXPECT_EQ(ctx()->desc_top, depth + 6);
    EXPECT_EQ(value_descriptor(ctx(), 0)->flags, uint32_t(VALUE_NONE));
}

TEST_F(Calls, OutputCountsBeyondTheCalleeFail) {
    struct Case {
        const char* name;
        int nargin, nargout, status;
    };
    const Case cases[] = {
        {"pair", 0, 3, ST_TOO_MANY_OUTPUTS},
        {"sum", 1, 2, ST_TOO_MANY_OUTPUTS},
        {"twice", 3, 1, ST_WRONG_NARGIN},
        {"nosuchfunction", 0, 1, ST_UNDEFINED_FUNCTION},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < c.nargin; ++k)
            ASSERT_EQ(push_real(ctx(), k), 0);
        const int32_t depth = ctx()->desc_top;
        ctx()->location = CodeLocation{1, 0, 40};
        EXPECT_EQ(call_by_name(ctx(), c.name, 0, c.nargin, c.nargout, false, false, true), c.status)
            << c.name;
        EXPECT_EQ(ctx()->location.kind, 0u) << c.name;
        EXPECT_EQ(ctx()->desc_top, depth) << c.name;
        stack_drop_below(ctx(), 0, c.nargin);
    }
}

TEST_F(Calls, TheFirstRecordThatTakesTheCountsIsChosen) {
    struct Case {
        const char* name;
        bool gadget; // a Gadget object as the first argument
        int nargin, nargout;
        int record; // index in kCallTable; 0 none
        const char* core;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"twice", false, 1, -1, 2, nullptr, 0, ""},
        {"twice", false, 2, 1, 1, nullptr, 0, ""},
        {"twice", false, 3, -1, 0, nullptr, ST_WRONG_NARGIN,
         "Wrong number of input arguments (3) for function 'twice'"},
        {"twice", false, 1, 2, 0, nullptr, ST_WRONG_NARGOUT,
         "Wrong number of output arguments (2) for function 'twice'"},
        // With a native object, plain builtins give way to the class's own
        // records, but core functions still serve.
        {"numel", false, 1, 1, 5, nullptr, 0, ""},
        {"numel", true, 1, 1, 0, "numel", 0, ""},
        {"poke", true, 1, 1, 7, nullptr, 0, ""},
        {"poke", false, 1, 1, 0, nullptr, ST_UNDEFINED_FUNCTION, "Undefined function 'poke'"},
        {"Gadget", false, 0, 1, 8, nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        for (int k = 0; k < c.nargin; ++k)
            ASSERT_EQ(k == 0 && c.gadget ? push_gadget() : push_real(ctx(), k), 0);
        const BuiltinRecord* rec = nullptr;
        const CoreFunctionRecord* core = nullptr;
        int32_t number = -1;
        const int st = resolve_function(nullptr, ctx(), c.name, 0, c.nargin, c.nargout, nullptr,
                                        &rec, &number, &core);
        EXPECT_EQ(st, c.status) << c.name << " " << c.nargin;
        if (c.record) {
            EXPECT_EQ(rec, &kCallTable[c.record]) << c.name;
            EXPECT_EQ(number, opcode_of(c.record)) << c.name;
        } else {
            EXPECT_EQ(rec, nullptr) << c.name;
        }
        EXPECT_EQ(core ? std::string(core->name) : "", c.core ? c.core : "") << c.name;
        if (st) {
            EXPECT_EQ(error_text(st), c.message) << c.name;
        }
        stack_drop_below(ctx(), 0, c.nargin);
    }
}

int g_breaks = 0;
int break_now(uintptr_t) {
    return ++g_breaks;
}

TEST_F(Calls, APostedCallChecksTheBreakFirst) {
    ASSERT_EQ(push_text(ctx(), "sum"), 0);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    const CodeLocation at{1, 0, 24};
    ctx()->location = at;
    const int32_t depth = ctx()->desc_top;
    ctx()->break_fn = break_now;
    EXPECT_EQ(call_function_value(ctx(), 1, 1, 1, true), ST_HALTED);
    EXPECT_EQ(g_breaks, 1);
    EXPECT_EQ(ctx()->location.kind, at.kind);
    EXPECT_EQ(ctx()->location.offset, at.offset);
    EXPECT_EQ(ctx()->desc_top, depth);
    ctx()->break_fn = nullptr;
    // Without a break the call is posted and its frame marked to resume.
    ASSERT_EQ(call_function_value(ctx(), 1, 1, 1, true), 0);
    EXPECT_EQ(ctx()->desc_base[ctx()->frame + FRAME_RESUME], 1);
}

TEST_F(Calls, NamesAreNeverCut) {
    const std::string name32(32, 'n');
    install_function(
        ctx(), {name32, 0, {"y"}, {}, 1, Asm().real(7).op(OP_SETVAR, {0}).op(OP_RET).words()});
    struct Case {
        std::string text;
        int status;
    };
    const Case cases[] = {
        {name32, 0},
        {name32 + "xyz", ST_FUNCTION_NOT_FOUND},
        {"", ST_NULL_NAME},
    };
    for (const Case& c : cases) {
        // feval and the posted call of a builtin alike.
        for (bool posted : {false, true}) {
            ASSERT_EQ(push_text(ctx(), c.text), 0);
            const int st = posted ? call_function_value(ctx(), 0, 0, 1, true)
                                  : feval_value(1, ctx(), false, 0, 1, false);
            ASSERT_EQ(st, c.status) << c.text.size() << " " << posted;
            if (st == 0) {
                ASSERT_EQ(engine_run(ctx(), 0), 0);
                EXPECT_EQ(top_real(ctx()), 7);
                stack_drop_below(ctx(), 0, 1);
            }
            stack_drop_below(ctx(), 0, posted || st ? 1 : 0);
        }
    }
    // Anything else is no name.
    ASSERT_EQ(push_real(ctx(), 3), 0);
    EXPECT_EQ(call_function_value(ctx(), 0, 0, 1, true), ST_WRONG_TYPE);
    EXPECT_EQ(feval_value(1, ctx(), false, 0, 1, false), ST_WRONG_ARG_TYPE);
}

TEST_F(Calls, AParentWalkDeeperThanTheFreeDataStackFails) {
    // An object of class P nesting its parent, also of class P, d times.
    const int32_t cls = intern(ctx(), "P");
    const int64_t room = int64_t(ctx()->data_cap) - ctx()->data_top;
    const int64_t d = room / 3;
    std::vector<uint64_t> payload(size_t(2 * d));
    for (int64_t level = 0; level < d; ++level) {
        const ValueRecord r{VALUE_CONTAINER, int32_t(2 * (d - level - 1)), cls, cls};
        std::memcpy(payload.data() + 2 * level, &r, sizeof r);
    }
    ASSERT_EQ(push_raw(ctx(), VALUE_CONTAINER, cls, payload), 0);
    int32_t user = 0, out_class = 0;
    EXPECT_EQ(
        resolve_function(&out_class, ctx(), "missing", 0, 1, -1, &user, nullptr, nullptr, nullptr),
        ST_DATA_OVERFLOW);
    // A shallow one is walked to its end.
    stack_drop_below(ctx(), 0, 1);
    payload.resize(20);
    const ValueRecord inner{VALUE_CONTAINER, 0, cls, cls};
    std::memcpy(payload.data() + 18, &inner, sizeof inner);
    for (int level = 0; level < 9; ++level) {
        const ValueRecord r{VALUE_CONTAINER, int32_t(2 * (9 - level)), cls, cls};
        std::memcpy(payload.data() + 2 * level, &r, sizeof r);
    }
    ASSERT_EQ(push_raw(ctx(), VALUE_CONTAINER, cls, payload), 0);
    EXPECT_EQ(
        resolve_function(&out_class, ctx(), "missing", 0, 1, -1, &user, nullptr, nullptr, nullptr),
        ST_UNDEFINED_FUNCTION);
}

// The values an anonymous function captures are packed as its compiled code
// does: each name as text (8- or 16-bit), then the local's value, then one
// struct of them all.
TEST_F(Calls, CapturedValuesBecomeOneStruct) {
    const Asm code = Asm()
                         .op(OP_MAKELIST, {0})
                         .op(OP_SETVAR, {1})
                         .real(3)
                         .op(OP_SETVAR, {2})
                         .op(OP_PUSHSTRING, {1, 'k'})
                         .op(OP_GETVAR, {2})
                         .op(OP_PUSHWSTRING, {2, 'w', '2'})
                         .op(OP_GETVAR, {1})
                         .op(OP_STRUCT, {4})
                         .op(OP_SETVAR, {0})
                         .op(OP_RET);
    install_function(ctx(), {"capture", 0, {"r", "w2", "k"}, {}, 1, code.words()});
    ASSERT_EQ(run_by_name(ctx(), "capture", 0, 0, 1, false), 0);
    EXPECT_EQ(value_text(ctx()), "struct(k=3, w2={})");
}

// apply asks for the outputs the function declares; when the record that
// the call reaches gives fewer, it asks for fewer. A count given stays.
TEST_F(Calls, ApplyAsksForFewerOutputsThanDeclaredWhenRefused) {
    int32_t apply = -1;
    ASSERT_NE(find_library_record(ctx(), "apply", nullptr, 0, &apply), nullptr);
    struct Case {
        int count; // apply's third input; -1 none
        int status;
        const char* result;
    };
    const Case cases[] = {
        {-1, 0, "{901}"},
        {1, 0, "{901}"},
        {2, ST_TOO_MANY_OUTPUTS, ""},
    };
    for (const Case& c : cases) {
        Asm code;
        code.op(OP_PUSHSTRING, {4, 'o' | 'v' << 8, 'e' | 'r' << 8}).real(5).op(OP_MAKELIST, {1});
        if (c.count >= 0) code.op(OP_PUSHREALINT, {c.count});
        code.builtin(apply, c.count >= 0 ? 3 : 2, 1).op(OP_SETVAR, {0}).op(OP_RET);
        const std::string name = "applier" + std::to_string(c.count + 1);
        install_function(ctx(), {name, 0, {"r"}, {}, 1, code.words()});
        const int st = run_by_name(ctx(), name.c_str(), 0, 0, 1, false);
        EXPECT_EQ(st, c.status) << name;
        if (st == 0) {
            EXPECT_EQ(value_text(ctx()), c.result) << name;
            stack_drop_below(ctx(), 0, 1);
        }
    }
}

} // namespace
