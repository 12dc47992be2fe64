// Data instructions run through run_data_opcode: globals shared by two
// functions and persistents kept apart (frames and function-table entries
// made by hand, calls simulated by pushing frames), clear, var2struct, the
// displays of assignments, stream instructions and the mapping of core
// functions with their statuses.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/code/opcodes.h"
#include "engine/core/upcalls.h"
#include "engine/core/varblock.h"
#include "system/engine_library.h"
#include "tests/engine/core/frame_builder.h"
#include "tests/engine/textio/mock_streams.h"
#include "tests/engine/value_readers.h"

namespace {

// Each test gets its own engine. Frames, function-table entries and local names are written by
// hand, so instructions can be run without compiled code.
class DataOps : public ::testing::Test {
protected:
    void SetUp() override {
        // The library table is registered first, then the mock console's table; the mock serves
        // descriptors 1 and 2 and records its hook calls in log_.
        ASSERT_EQ(register_builtin_table(ctx(), kEngineLibraryTable), 0);
        console_ = std::make_unique<MockBackend>("console", std::set<int>{1, 2}, 1, 0, &log_);
        ASSERT_EQ(register_builtin_table(ctx(), console_->table()), 0);
    }
    EngineContext* ctx() { return e_.ctx(); }

    // Appends two zero words, so every call passes at least two zero words after the listed
    // operands.
    int run(int opcode, std::vector<CodeWord> operands = {0, 0, 0}) {
        operands.resize(operands.size() + 2, 0);
        return run_data_opcode(ctx(), opcode, operands.data());
    }

    // Local names of a function, 32 bytes each, `at` units behind the code
    // origin.
    void put_names(int32_t at, const std::vector<std::string>& names) {
        // Each name takes 32 bytes, zero-filled first, so a shorter name ends with zeros.
        char* p = reinterpret_cast<char*>(code_origin(ctx()) + at);
        for (const std::string& n : names) {
            std::memset(p, 0, 32);
            std::memcpy(p, n.data(), n.size());
            p += 32;
        }
        // code_used is only ever raised, so a later call at a smaller offset cannot shrink it.
        const int32_t used = ctx()->fun_max * 8 + at + 16 * int32_t(names.size());
        ctx()->code_used = std::max(ctx()->code_used, used);
    }

    // A call of a function with `locals` slots named at `names_at`.
    struct Call {
        // The frame and descriptor top saved before a call, restored by leave.
        int32_t frame, top;
    };
    // Saves the caller's frame and stack top, then pushes a frame for the function with `locals`
    // slots whose names sit at names_at.
    Call enter(int32_t function, int32_t locals, int32_t names_at) {
        Call c{ctx()->frame, ctx()->desc_top};
        push_test_frame(ctx(), 1, function, 1, locals, names_at);
        return c;
    }
    void leave(const Call& c) {
        // Locals are unlinked while the called frame is still current, since clear_local_link
        // finds the slots through ctx()->frame; restoring frame and desc_top first would unlink
        // the caller's locals.
        for (int32_t i = 0; i < ctx()->desc_base[ctx()->frame + FRAME_LOCAL_COUNT]; ++i)
            clear_local_link(i);
        ctx()->frame = c.frame;
        ctx()->desc_top = c.top;
    }
    // Drops local i's block without touching a global it links to.
    void clear_local_link(int32_t i) {
        int32_t* slot = ctx()->desc_base + ctx()->frame + kFrameHeaderWords + i;
        varblock_release(ctx(), *slot);
        *slot = -1;
    }

    // Reads a local as a real through a pushed copy, then pops the copy, so the stack is left as
    // it was.
    double local(int32_t slot) {
        EXPECT_EQ(push_local_copy(ctx(), slot), 0);
        double x = top_real(ctx());
        pop_top(ctx());
        return x;
    }
    void assign(int32_t slot, double x) {
        ASSERT_EQ(push_real(ctx(), x), 0);
        ASSERT_EQ(set_local(ctx(), slot), 0);
    }
    // Returns the console text written so far and clears it, so each check sees only new output.
    std::string shown() {
        std::string s = console_->written;
        console_->written.clear();
        return s;
    }

    TestEngine e_;
    // Declared before console_ so that, since members are destroyed in reverse order, the log
    // outlives the backend that writes into it.
    std::vector<HookCall> log_;
    std::unique_ptr<MockBackend> console_;
};

// ---------------------------------------------------------------------------
// Globals and persistents.

TEST_F(DataOps, AGlobalIsSharedByTwoFunctions) {
    set_test_function(ctx(), 1, "f");
    set_test_function(ctx(), 2, "g");
    // Entry 3 holds the global named counter; its word e[2] starts at -1 and holds the variable's
    // block once the global is declared.
    set_test_entry(ctx(), 3, 1, test_symbol(ctx(), "counter"), -1, -1);
    put_names(10, {"counter"});
    // For g, counter is local slot 1, behind x in slot 0.
    put_names(40, {"x", "counter"});

    Call f = enter(1, 1, 10);
    // The operands are the local slot and a second operand, 0 here; the persistent test passes 1
    // instead.
    ASSERT_EQ(run(OP_GLOBAL, {0, 0}), 0);
    EXPECT_EQ(push_local_copy(ctx(), 0), 0); // the first declaration makes it []
    EXPECT_EQ(value_descriptor(ctx(), 0)->size, 0);
    pop_top(ctx());
    assign(0, 5);

    // g is entered while f's frame is still live, as a nested call.
    Call g = enter(2, 2, 40);
    ASSERT_EQ(run(OP_GLOBAL, {1, 0}), 0);
    EXPECT_EQ(local(1), 5);
    assign(1, 7);
    leave(g);

    // f's slot still links to the global, so it sees g's 7 after g returns.
    EXPECT_EQ(local(0), 7);
    leave(f);
    // The variable outlives the functions.
    const int32_t* e = function_entry(ctx(), 3);
    ASSERT_GE(e[2], 1);
    // Reads the stored double straight from the entry's block, two units into its data.
    EXPECT_EQ(reinterpret_cast<const double*>(varblock_data(ctx(), e[2]) + 2)[0], 7);
}

TEST_F(DataOps, PersistentsOfTwoFunctionsStayApart) {
    set_test_function(ctx(), 1, "f");
    set_test_function(ctx(), 2, "g");
    const int32_t n = test_symbol(ctx(), "n");
    // Entries 3 and 4 share the symbol n and differ only in their last argument, 1 and 2, the
    // numbers given to f and g.
    set_test_entry(ctx(), 3, 1, n, -1, 1);
    set_test_entry(ctx(), 4, 1, n, -1, 2);
    put_names(10, {"n"});

    // Round 1 assigns; round 2 re-enters each function and expects the value it left, not the
    // other function's.
    for (int round = 1; round <= 2; ++round) {
        Call f = enter(1, 1, 10);
        ASSERT_EQ(run(OP_GLOBAL, {0, 1}), 0);
        if (round == 1)
            assign(0, 10);
        else
            EXPECT_EQ(local(0), 10);
        leave(f);

        Call g = enter(2, 1, 10);
        ASSERT_EQ(run(OP_GLOBAL, {0, 1}), 0);
        if (round == 1)
            assign(0, 20);
        else
            EXPECT_EQ(local(0), 20);
        leave(g);
    }
    // A global of the same name is yet another variable.
    ASSERT_EQ(run(OP_GLOBAL, {0, 0}), ST_ILLEGAL);
}

TEST_F(DataOps, AFailedDeclarationKeepsTheLocal) {
    set_test_function(ctx(), 1, "f");
    set_test_entry(ctx(), 2, 1, test_symbol(ctx(), "known"), -1, -1);
    put_names(10, {"unknown", "known"});
    enter(1, 2, 10);
    assign(0, 3);
    assign(1, 4);

    // No entry for the name.
    EXPECT_EQ(run(OP_GLOBAL, {0, 0}), ST_ILLEGAL);
    EXPECT_EQ(local(0), 3);
    // A slot beyond the locals.
    EXPECT_EQ(run(OP_GLOBAL, {2, 0}), ST_ILLEGAL);

    // A full variable area.
    std::vector<int32_t> taken;
    // Takes variable cells until allocation fails, so the declaration below finds no room.
    for (int32_t cell; alloc_variable(ctx(), 1, &cell) == 0;)
        taken.push_back(cell);
    // The failed declaration keeps local 1 at 4 and leaves entry 2 undeclared (-1).
    EXPECT_EQ(run(OP_GLOBAL, {1, 0}), ST_VARIABLE_OVERFLOW);
    EXPECT_EQ(local(1), 4);
    EXPECT_EQ(function_entry(ctx(), 2)[2], -1);
    for (int32_t cell : taken)
        varblock_release(ctx(), cell);
    // Once the cells are released the same declaration succeeds and replaces the local's 4.
    ASSERT_EQ(run(OP_GLOBAL, {1, 0}), 0);
    ASSERT_EQ(push_local_copy(ctx(), 1), 0); // now the new global, []
    EXPECT_EQ(value_descriptor(ctx(), 0)->size, 0);
}

TEST_F(DataOps, ASandboxedFrameDeclaresNothing) {
    set_test_function(ctx(), 1, "f");
    set_test_entry(ctx(), 2, 1, test_symbol(ctx(), "x"), -1, -1);
    put_names(10, {"x"});
    enter(1, 1, 10);
    // Marks the current frame as sandboxed before the declaration.
    ctx()->desc_base[ctx()->frame + FRAME_SANDBOXED] = 1;
    // The frame is refused with status 404, and no global is made.
    EXPECT_EQ(run(OP_GLOBAL, {0, 0}), 404);
    EXPECT_EQ(function_entry(ctx(), 2)[2], -1);
}

// ---------------------------------------------------------------------------
// clear and var2struct.

TEST_F(DataOps, ClearByNameAllAndFunctions) {
    // Names two locals of the base frame, the command level.
    name_base_local(ctx(), 1, "a");
    name_base_local(ctx(), 2, "b");
    assign(1, 1);
    assign(2, 2);
    ASSERT_EQ(push_text(ctx(), "nosuch"), 0);
    ASSERT_EQ(push_text(ctx(), "a"), 0);
    int depth = ctx()->desc_top;
    // The two names are consumed, six descriptor words in all; the unknown name is passed over and
    // only a is cleared.
    ASSERT_EQ(run(OP_CLEAR, {2}), 0);
    EXPECT_EQ(ctx()->desc_top, depth - 6);
    EXPECT_EQ(push_local_copy(ctx(), 1), ST_UNDEFINED_VARIABLE);
    EXPECT_EQ(local(2), 2);

    // A count of 0 clears every local.
    ASSERT_EQ(run(OP_CLEAR, {0}), 0);
    EXPECT_EQ(push_local_copy(ctx(), 2), ST_UNDEFINED_VARIABLE);

    ASSERT_EQ(push_real(ctx(), 1), 0);
    // A number is not a name to clear.
    EXPECT_EQ(run(OP_CLEAR, {1}), ST_WRONG_TYPE);
    pop_top(ctx());

    // At the command level the functions lose their code (tests/lang covers
    // compiling them again).
    const int32_t before = ctx()->desc_top;
    ASSERT_EQ(push_text(ctx(), "-f"), 0);
    // At the command level "-f" succeeds and consumes its argument.
    EXPECT_EQ(run(OP_CLEAR, {1}), 0);
    EXPECT_EQ(ctx()->desc_top, before);
    set_test_function(ctx(), 1, "f");
    enter(1, 1, 0);
    ASSERT_EQ(push_text(ctx(), "-functions"), 0);
    // Inside a called function the request gives status 400.
    EXPECT_EQ(run(OP_CLEAR, {1}), 400);
}

TEST_F(DataOps, VariablesSkipsWhatIsUndefined) {
    set_test_entry(ctx(), 1, 1, test_symbol(ctx(), "g"), -1, -1);
    name_base_local(ctx(), 1, "a");
    name_base_local(ctx(), 2, "b"); // never assigned
    name_base_local(ctx(), 3, "g");
    name_base_local(ctx(), 4, "c");
    assign(1, 1);
    ASSERT_EQ(run(OP_GLOBAL, {3, 0}), 0);
    assign(4, 4);
    // b was never assigned, so it is left out; g was declared, so it is kept with its value [].
    ASSERT_EQ(run(OP_VAR2STRUCT), 0);
    int32_t f;
    ASSERT_EQ(arg_get_container(ctx(), 0, 's', nullptr, nullptr, nullptr, &f, nullptr), 0);
    EXPECT_EQ(f, 3); // a, g (still []), c
    pop_top(ctx());

    // A global cleared elsewhere is skipped.
    reinterpret_cast<int32_t*>(ctx()->code_base + 8)[2] = -1;
    ASSERT_EQ(run(OP_VAR2STRUCT), 0);
    ASSERT_EQ(arg_get_container(ctx(), 0, 's', nullptr, nullptr, nullptr, &f, nullptr), 0);
    EXPECT_EQ(f, 2);
    const char* text;
    int len;
    // With fields a and c, number 2 names c, so field numbers count from 1.
    ASSERT_EQ(arg_get_field_name(ctx(), 0, 2, &text, &len), 0);
    EXPECT_EQ(std::string(text, size_t(len)), "c");
}

// ---------------------------------------------------------------------------
// Displays of assignments and other instructions on locals.

TEST_F(DataOps, AssignmentDisplays) {
    name_base_local(ctx(), 1, "x");
    // No value: nothing assigned, nothing shown.
    ASSERT_EQ(push_null(ctx()), 0);
    int depth = ctx()->desc_top;
    // The null value is consumed (3 descriptor words) and x stays undefined.
    ASSERT_EQ(run(OP_SETSHOWVAR, {1}), 0);
    EXPECT_EQ(ctx()->desc_top, depth - 3);
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(push_local_copy(ctx(), 1), ST_UNDEFINED_VARIABLE);

    // A value sequence: all but the last shown, the last assigned.
    ASSERT_EQ(push_real(ctx(), 1), 0);
    ASSERT_EQ(push_real(ctx(), 2), 0);
    ASSERT_EQ(push_real(ctx(), 3), 0);
    ASSERT_EQ(push_raw_value(ctx(), VALUE_CONTAINER, 0, CONTAINER_FREE_LIST, nullptr), 0);
    // Rolls the freshly pushed free-list marker among the three numbers before push_list_or_struct
    // gathers them with its flag set to true.
    ASSERT_EQ(stack_roll(ctx(), 4, 3), 0);
    ASSERT_EQ(push_list_or_struct(ctx(), 3, true, nullptr, 0), 0);
    ASSERT_EQ(run(OP_SETSHOWVAR, {1}), 0);
    // 1 and 2 are shown without a name; only the last, 3, is assigned to x and shown under its
    // name.
    EXPECT_EQ(shown(), "         1\n         2\nx =\n         3\n");
    // The whole sequence is consumed, so the stack is back to what it was before the null was
    // pushed.
    EXPECT_EQ(ctx()->desc_top, depth - 3);

    // Shows x without changing it.
    ASSERT_EQ(run(OP_SHOWVAR, {1}), 0);
    EXPECT_EQ(shown(), "x =\n         3\n");
    ASSERT_EQ(push_text(ctx(), "hi"), 0);
    // The pushed text is shown under x's name.
    ASSERT_EQ(run(OP_SHOWWITHVARNAME, {1}), 0);
    EXPECT_EQ(shown(), "x =\nhi\n");

    ASSERT_EQ(run(OP_INC, {1}), 0);
    ASSERT_EQ(run(OP_INC, {1}), 0);
    ASSERT_EQ(run(OP_DEC, {1}), 0);
    // 3 + 1 + 1 - 1 = 4.
    EXPECT_EQ(local(1), 4);
    ASSERT_EQ(run(OP_ISDEFINED, {1}), 0);
    bool defined;
    ASSERT_EQ(pop_bool(ctx(), &defined), 0);
    EXPECT_TRUE(defined);
    // After CLEAROP, ISDEFINED pushes false.
    ASSERT_EQ(run(OP_CLEAROP, {1}), 0);
    ASSERT_EQ(run(OP_ISDEFINED, {1}), 0);
    ASSERT_EQ(pop_bool(ctx(), &defined), 0);
    EXPECT_FALSE(defined);
}

TEST_F(DataOps, TextAndStreamInstructions) {
    // The first word is the character count, 3; here 'h' and 'i' share the next word, low byte
    // first, and '!' fills the third.
    const CodeWord text[] = {3, 'h' | ('i' << 8), '!'};
    ASSERT_EQ(run_data_opcode(ctx(), OP_DISPSTRING, text), 0);
    // The wide form takes one character per word, after its count of 2.
    const CodeWord wide[] = {2, 'o', 'k'};
    ASSERT_EQ(run_data_opcode(ctx(), OP_DISPWSTRING, wide), 0);
    EXPECT_EQ(shown(), "hi!ok");

    ASSERT_EQ(push_real(ctx(), 2), 0);
    // fflush takes the pushed 2 and makes the console's iocontrol hook run on descriptor 2; clc
    // does the same on descriptor 1, each with its own mode.
    ASSERT_EQ(run(OP_FFLUSH), 0);
    ASSERT_EQ(run(OP_CLC, {0}), 0);
    std::vector<std::pair<int, int>> controls;
    for (const HookCall& c : log_)
        if (c.hook == "iocontrol" && c.backend == "console") controls.push_back({c.fd, c.mode});
    EXPECT_EQ(controls, (std::vector<std::pair<int, int>>{{2, 5}, {1, 6}}));

    ASSERT_EQ(push_real(ctx(), 0.5), 0);
    ASSERT_EQ(run(OP_SHOW, {1}), 0);
    EXPECT_EQ(shown(), "       0.5\n");
    ASSERT_EQ(push_text(ctx(), "rat"), 0);
    // format 'rat' changes how the next value is shown: 0.5 appears as 1/2.
    ASSERT_EQ(run(OP_FORMAT, {1}), 0);
    ASSERT_EQ(push_real(ctx(), 0.5), 0);
    ASSERT_EQ(run(OP_SHOW, {1}), 0);
    EXPECT_EQ(shown(), " 1/2 \n");
    ASSERT_EQ(push_real(ctx(), 0.75), 0);
    // rat with two outputs: 0.75 = 3/4, the numerator 3 on top and the denominator 4 below it.
    ASSERT_EQ(run(OP_RAT, {1, 2}), 0);
    EXPECT_EQ(top_real(ctx(), 0), 3);
    EXPECT_EQ(top_real(ctx(), 1), 4);
}

// ---------------------------------------------------------------------------
// Core functions: operators, casts and transposes.

Result run_op(std::vector<Push> args, int opcode) {
    // Every operand word is zero, so the instruction sees no count or selector.
    return run_body(args, [opcode](EngineContext* ctx) {
        CodeWord none[4] = {};
        return run_data_opcode(ctx, opcode, none);
    });
}

TEST(DataOpsCore, OperatorsAndCasts) {
    // Integer results wrap rather than saturate: int8 -100 - 100 = -200 gives -200 + 256 = 56,
    // uint8 -5 gives 251, int8(300) gives 300 - 256 = 44, int32(1e10) gives 1e10 - 2*2^32 =
    // 1410065408, and 2^32 + 5 gives 5. Fractions go toward zero (-2.7 gives -2). rem keeps the
    // dividend's sign and mod the divisor's.
    struct Case {
        int opcode;
        std::vector<Push> args;
        Cls cls;
        std::vector<long double> re;
    } cases[] = {
        {OP_PLUS, {dbl({1}), dbl({2})}, Cls::Double, {3}},
        {OP_MINUS, {values(Cls::Int8, {-100}), values(Cls::Int8, {100})}, Cls::Int8, {56}},
        {OP_TIMES, {dbl({2, 3}), dbl({4, 5})}, Cls::Double, {8, 15}},
        {OP_RDIVIDE, {dbl({1}), dbl({4})}, Cls::Double, {0.25}},
        {OP_LDIVIDE, {dbl({4}), dbl({1})}, Cls::Double, {0.25}},
        {OP_REM, {dbl({-7}), dbl({2})}, Cls::Double, {-1}},
        {OP_MOD, {dbl({-7}), dbl({2})}, Cls::Double, {1}},
        {OP_POWER, {dbl({2, 3}), dbl({2})}, Cls::Double, {4, 9}},
        {OP_REALPOW, {dbl({2}), dbl({3})}, Cls::Double, {8}},
        {OP_MTIMES, {dbl({2}), dbl({3})}, Cls::Double, {6}},
        {OP_MRDIVIDE, {dbl({3}), dbl({2})}, Cls::Double, {1.5}},
        {OP_MLDIVIDE, {dbl({2}), dbl({3})}, Cls::Double, {1.5}},
        {OP_MPOWER, {dbl({2}), dbl({10})}, Cls::Double, {1024}},
        {OP_UMINUS, {values(Cls::Uint8, {5})}, Cls::Uint8, {251}},
        {OP_DOUBLE, {values(Cls::Int16, {-3})}, Cls::Double, {-3}},
        {OP_SINGLE, {dbl({0.5})}, Cls::Single, {0.5}},
        {OP_INT8, {dbl({300})}, Cls::Int8, {44}},
        {OP_INT16, {dbl({-2.7})}, Cls::Int16, {-2}},
        {OP_INT32, {dbl({1e10})}, Cls::Int32, {1410065408}},
        {OP_UINT8, {dbl({-1})}, Cls::Uint8, {255}},
        {OP_UINT16, {values(Cls::Char, {'a'})}, Cls::Uint16, {97}},
        {OP_UINT32, {dbl({4294967296.0 + 5})}, Cls::Uint32, {5}},
        {OP_INT64, {dbl({-5})}, Cls::Int64, {-5}},
        {OP_UINT64, {dbl({1e19})}, Cls::Uint64, {1e19L}},
        {OP_LOGICAL, {dbl({0, 2})}, Cls::Logical, {0, 1}},
        {OP_REAL, {cplx({1}, {2})}, Cls::Double, {1}},
        {OP_TRANSPOSE, {dbl({1, 2, 3, 4, 5, 6}, {2, 3})}, Cls::Double, {1, 4, 2, 5, 3, 6}},
        {OP_TRANSPOSE, {values(Cls::Int8, {1, 2, 3, 4}, {2, 2})}, Cls::Int8, {1, 3, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(opcode_mnemonic(c.opcode));
        Result r = run_op(c.args, c.opcode);
        ASSERT_EQ(r.status, 0);
        EXPECT_STREQ(cls_name(r.cls), cls_name(c.cls));
        EXPECT_EQ(r.re, c.re);
        // Each instruction leaves exactly one value.
        EXPECT_EQ(r.values, 1);
    }
}

TEST(DataOpsCore, BodiesWithTheirCountsAndSelectors) {
    // operands holds each instruction's argument count or selector words; a case lists only the
    // words it needs, and the rest are zero-padded to four.
    struct Case {
        int opcode;
        std::vector<CodeWord> operands;
        std::vector<Push> args;
        std::vector<long double> re;
        std::vector<int32_t> dims;
    } cases[] = {
        {OP_PUSHINF, {0}, {}, {INFINITY}, {1, 1}},
        {OP_PUSHNAN, {1}, {dbl({2})}, {NAN, NAN, NAN, NAN}, {2, 2}},
        {OP_FLINTMAX, {0}, {}, {9007199254740992.0}, {1, 1}},
        {OP_EPS, {0}, {}, {2.220446049250313e-16}, {1, 1}},
        {OP_PUSHTRUE, {2}, {dbl({1}), dbl({2})}, {1, 1}, {1, 2}},
        {OP_ZEROS, {2}, {dbl({2}), dbl({1})}, {0, 0}, {2, 1}},
        {OP_EYE, {1}, {dbl({2})}, {1, 0, 0, 1}, {2, 2}},
        {OP_HORZCAT, {2}, {dbl({1}), dbl({2, 3})}, {1, 2, 3}, {1, 3}},
        {OP_VERTCAT, {2}, {dbl({1}), dbl({2})}, {1, 2}, {2, 1}},
        {OP_NUMEL, {}, {dbl({1, 2, 3})}, {3}, {1, 1}},
        {OP_RESHAPE, {2}, {dbl({1, 2, 3, 4}), dbl({2, 2})}, {1, 2, 3, 4}, {2, 2}},
        {OP_EQ, {}, {dbl({1, 2}), dbl({1, 3})}, {1, 0}, {1, 2}},
        {OP_SUM, {1}, {dbl({1, 2, 3})}, {6}, {1, 1}},
        {OP_MAX, {1, 1}, {dbl({1, 5, 2})}, {5}, {1, 1}},
        {OP_ABS, {}, {dbl({-3})}, {3}, {1, 1}},
        {OP_UPLUS, {}, {values(Cls::Char, {'a'})}, {97}, {1, 1}},
        {OP_ISNAN, {}, {dbl({NAN, 1})}, {1, 0}, {1, 2}},
        {OP_ISSTRUCT,
         {},
         {[](EngineContext* c) {
             return push_struct(c, {{"a", 1}});
         }},
         {1},
         {1, 1}},
        {OP_GETFIELD,
         {},
         {[](EngineContext* c) {
              return push_struct(c, {{"a", 5}});
          },
          [](EngineContext* c) { return push_text(c, "a"); }},
         {5},
         {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(opcode_mnemonic(c.opcode));
        std::vector<CodeWord> ops = c.operands;
        ops.resize(4, 0);
        Result r = run_body(
            c.args, [&](EngineContext* ctx) { return run_data_opcode(ctx, c.opcode, ops.data()); });
        ASSERT_EQ(r.status, 0);
        EXPECT_EQ(r.values, 1);
        EXPECT_EQ(r.dims, c.dims);
        ASSERT_EQ(r.re.size(), c.re.size());
        for (size_t k = 0; k < c.re.size(); ++k)
            EXPECT_TRUE(same_number(r.re[k], c.re[k])) << k;
    }
}

TEST(DataOpsCore, ConjugateTransposeAndRefusals) {
    // The conjugate transpose of a 1-by-2 complex row is a 2-by-1 column with negated imaginary
    // parts.
    Result r = run_op({cplx({1, 2}, {3, 4})}, OP_CTRANSPOSE);
    EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(r.im, (std::vector<long double>{-3, -4}));
    // The plain transpose keeps the imaginary parts' signs.
    r = run_op({cplx({1, 2}, {3, 4})}, OP_TRANSPOSE);
    EXPECT_EQ(r.im, (std::vector<long double>{3, 4}));
    // The single form is negated the same way.
    r = run_op({cplx({1, 2}, {3, 4}, {}, true)}, OP_CTRANSPOSE);
    EXPECT_EQ(r.im, (std::vector<long double>{-3, -4}));
    // Transposing text keeps the char class.
    r = run_op({values(Cls::Char, {'a', 'b'})}, OP_CTRANSPOSE);
    EXPECT_EQ(r.cls, Cls::Char);
    EXPECT_EQ(r.dims, (std::vector<int32_t>{2, 1}));

    auto a_struct = [](EngineContext* ctx) { return push_struct(ctx, {{"a", 1}}); };
    auto a_null = [](EngineContext* ctx) { return push_null_value(ctx); };
    // Arrays of three dimensions and containers exchange their first two
    // dimensions.
    r = run_op({cplx({1, 2, 3, 4, 5, 6, 7, 8}, {1, 0, 0, 0, 0, 0, 0, 0}, {1, 4, 2})},
               OP_CTRANSPOSE);
    ASSERT_EQ(r.status, 0);
    // 1-by-4-by-2 becomes 4-by-1-by-2; with a leading 1 the element order stays, and only the
    // conjugate sign changes, so im[0] is -1.
    EXPECT_EQ(r.dims, (std::vector<int32_t>{4, 1, 2}));
    EXPECT_EQ(r.re, (std::vector<long double>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(r.im[0], -1);
    r = run_op({dbl({1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2})}, OP_TRANSPOSE);
    // Each 2-by-2 page is transposed on its own: 1 2 3 4 becomes 1 3 2 4, and 5 6 7 8 becomes 5 7
    // 6 8.
    EXPECT_EQ(r.re, (std::vector<long double>{1, 3, 2, 4, 5, 7, 6, 8}));
    // A struct may be transposed.
    EXPECT_EQ(run_op({a_struct}, OP_CTRANSPOSE).status, 0);
    // A null value cannot be transposed, and the conversions below refuse a struct with
    // ST_WRONG_ARG_TYPE.
    EXPECT_EQ(run_op({a_null}, OP_TRANSPOSE).status, ST_WRONG_ARG_TYPE);
    // A getter's 46 lets an object try its method.
    for (int op :
         {OP_REAL, OP_DOUBLE, OP_SINGLE, OP_INT8, OP_UINT64, OP_LOGICAL, OP_UMINUS, OP_CONJ})
        EXPECT_EQ(run_op({a_struct}, op).status, ST_WRONG_ARG_TYPE) << opcode_mnemonic(op);
    // Instructions the interpreter runs itself.
    for (int op : {int(OP_SUBSREF), int(OP_EXTRACTMAT), int(OP_FEVAL), int(OP_BUILTIN)})
        EXPECT_EQ(run_op({dbl({1}), dbl({1})}, op).status, ST_NOT_SUPPORTED) << opcode_mnemonic(op);
}

} // namespace
