// The opcode, core-function and operator tables: counts, the positions that
// compiled code and saved images depend on, and the self-check on the real
// tables and on tampered copies.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/code/opcodes.h"

namespace {

// The name field is a fixed array that need not hold a terminating NUL when the name fills it, so
// strnlen bounds the read to the field's size.
std::string core_name(int index) {
    const CoreFunctionRecord& r = kCoreFunctions[index];
    return std::string(r.name, strnlen(r.name, sizeof r.name));
}

TEST(OpcodeTables, OpcodeNumbersAreFixed) {
    struct Anchor {
        int opcode;
        const char* mnemonic;
    };
    // The anchors are spread over the whole table, so any row added or removed before one of them
    // shifts it and fails that anchor.
    const Anchor anchors[] = {
        {0, "nop"},
        {1, "push0"},
        {6, "pushinf"},
        {12, "null"},
        {15, "pushrealint"},
        {17, "-pushreal"},
        {20, "-pushsingleimag"},
        {27, "pushint32long"},
        {31, "pushint64long"},
        {34, "-pushstring"},
        {35, "pushwstring"},
        {36, "pushbytes"},
        {38, "pushkey"},
        {41, "pop"},
        {44, "show"},
        {65, "clc"},
        {66, "pushemptya"},
        {67, "horzcat"},
        {77, "size"},
        {94, "ind2sub"},
        {95, "global"},
        {97, "getvar"},
        {99, "setvar"},
        {107, "-extractfield"},
        {109, "extractmat"},
        {117, "pushvarrefget"},
        {122, "setvarindfromref"},
        {126, "var2struct"},
        {136, "ctranspose"},
        {154, "exp"},
        {178, "acot"},
        {190, "sum"},
        {218, "double"},
        {236, "swapbytes"},
        {253, "plus"},
        {268, "mpower"},
        {284, "not"},
        {306, "struct"},
        {321, "superclasses"},
        {328, "inline"},
        {330, "str2funincontext"},
        {333, "jump"},
        {341, "discardcount"},
        {344, "-call"},
        {346, "fevalfreelistargs"},
        {347, "ret"},
        {348, "retexpr"},
        {355, "setcatch"},
        {356, "stmtinfo"},
        {357, "info"},
        {359, "abort"},
    };
    for (const Anchor& a : anchors) {
        // Stops the test at the first anchor that lies past the table instead of comparing a null
        // mnemonic.
        ASSERT_NE(opcode_mnemonic(a.opcode), nullptr) << a.opcode;
        EXPECT_STREQ(opcode_mnemonic(a.opcode), a.mnemonic) << a.opcode;
    }
    // Both ends just outside the valid range, -1 and kOpcodeCount, give no mnemonic.
    EXPECT_EQ(opcode_mnemonic(-1), nullptr);
    EXPECT_EQ(opcode_mnemonic(kOpcodeCount), nullptr);
    // Each descriptor's opcode field must equal its index, which is what lets later tests index
    // kOpcodeDescriptors directly by opcode.
    for (int i = 0; i < kOpcodeCount; ++i)
        EXPECT_EQ(kOpcodeDescriptors[i].opcode, i);
}

// Each listed row fixes the operand kind, the operand count, the stack-effect byte and the pure
// flag. For example, pushstring and dispstring share OPK_BYTES with one operand but differ in
// purity.
TEST(OpcodeTables, DescriptorsStateOperandsAndStackEffects) {
    struct Row {
        int opcode;
        int kind;
        int count;
        int effect;
        bool pure;
    };
    const Row rows[] = {
        {OP_NOP, OPK_NONE, 0, 0x00, true},
        {OP_PUSHINF, OPK_WORDS, 1, 0xF1, true},
        {OP_PUSHREALINT, OPK_WORDS, 1, kEffectNone, true},
        {OP_PUSHREAL, OPK_DOUBLE, 1, kEffectNone, true},
        {OP_PUSHINT32LONG, OPK_INT32, 1, kEffectNone, true},
        {OP_PUSHINT64LONG, OPK_INT64, 1, kEffectNone, true},
        {OP_PUSHSTRING, OPK_BYTES, 1, kEffectNone, true},
        {OP_PUSHWSTRING, OPK_CHARS16, 1, kEffectNone, true},
        {OP_PUSHBYTES, OPK_BYTES32, 1, kEffectNone, true},
        {OP_DISPSTRING, OPK_BYTES, 1, kEffectNone, false},
        {OP_PICKN, OPK_WORDS, 2, 0xFF, true},
        {OP_SSCANF, OPK_WORDS, 1, 0x2F, true},
        {OP_UNIQUE, OPK_WORDS, 1, 0x1F, true},
        {OP_PUSHEMPTYA, OPK_NONE, 0, 0x01, true}, // it pushes []
        {OP_SETVAR, OPK_WORDS, 1, kEffectNone, false},
        {OP_SUBSASGN, OPK_NONE, 0, 0x31, true},
        {OP_EXTRACTMAT, OPK_WORDS, 3, kEffectNone, true},
        {OP_SHOW, OPK_WORDS, 1, 0xF0, false},
        {OP_RAND, OPK_WORDS, 1, 0xF1, false},
        {OP_PLUS, OPK_NONE, 0, 0x21, true},
        {OP_JUMP, OPK_WORDS, 1, kEffectNone, false},
        {OP_CALL, OPK_WORDS, 3, kEffectNone, false},
        {OP_STMTINFO, OPK_WORDS, 2, kEffectNone, true},
        {OP_INFO, OPK_NONE, 0, 0x01, true},
        {OP_ABORT, OPK_NONE, 0, kEffectNone, false},
    };
    for (const Row& r : rows) {
        // Indexing by opcode relies on the position check in OpcodeNumbersAreFixed.
        const OpcodeDescriptor& d = kOpcodeDescriptors[r.opcode];
        EXPECT_EQ(d.kind, r.kind) << opcode_mnemonic(r.opcode);
        EXPECT_EQ(d.count, r.count) << opcode_mnemonic(r.opcode);
        EXPECT_EQ(d.effect, r.effect) << opcode_mnemonic(r.opcode);
        EXPECT_EQ((d.flags & kOpcodePure) != 0, r.pure) << opcode_mnemonic(r.opcode);
    }
}

TEST(OpcodeTables, CoreFunctionOrderAndTerminator) {
    struct Anchor {
        int index;
        const char* name;
        uint32_t opcode;
    };
    // Aliases share one opcode: inf and Inf give 6, nan and NaN give 7, and i and j give 3, so
    // lookups by opcode meet more than one name.
    const Anchor anchors[] = {
        {0, "abs", 133},
        {54, "disp", 44},
        {72, "fieldnames", 315},
        {74, "find", 291},
        {75, "isfinite", 296},
        {93, "goldenratio", 5},
        {96, "i", 3},
        {99, "inf", 6},
        {100, "Inf", 6},
        {138, "j", 3},
        {171, "nan", 7},
        {172, "NaN", 7},
        {175, "ndgrid", 208},
        {176, "deal", 125},
        {177, "variables", 126},
        {191, "pi", 4},
        {228, "size", 77},
        {252, "sum", 190},
        {253, "superclasses", 321},
        {265, "true", 13},
        {280, "zeros", 84},
    };
    for (const Anchor& a : anchors) {
        EXPECT_EQ(core_name(a.index), a.name) << a.index;
        EXPECT_EQ(kCoreFunctions[a.index].opcode, a.opcode) << a.name;
    }
    // A non-empty name separates every real entry from the terminator record that follows the last
    // one.
    for (int i = 0; i < kCoreFunctionCount; ++i)
        EXPECT_NE(kCoreFunctions[i].name[0], 0) << i;
    // kCoreFunctions holds kCoreFunctionCount + 1 records; the extra one is a sentinel with
    // kCoreTerminator, no inputs or outputs and an empty name.
    const CoreFunctionRecord& end = kCoreFunctions[kCoreFunctionCount];
    EXPECT_EQ(end.opcode, kCoreTerminator);
    EXPECT_EQ(end.in, 0u);
    EXPECT_EQ(end.out, 0u);
    EXPECT_EQ(end.name[0], 0);
}

TEST(OpcodeTables, CoreFunctionCounts) {
    int one_to_one = 0, two_to_one = 0;
    for (int i = 0; i < kCoreFunctionCount; ++i) {
        const CoreFunctionRecord& r = kCoreFunctions[i];
        // Each comparison adds 1 when true and 0 when false, so these sums count the fixed
        // 1-in/1-out and 2-in/1-out entries.
        one_to_one += r.in == 1 && r.out == 1;
        two_to_one += r.in == 2 && r.out == 1;
    }
    EXPECT_EQ(one_to_one, 109);
    EXPECT_EQ(two_to_one, 42);

    struct Conversion {
        const char* name;
        CountSpec in;
        CountSpec out;
    };
    // A plain value is an exact count, and 0x8000 | max << 7 | min is a range. For example, sum's
    // 0x8000 | 2 << 7 | 1 = 0x8101 accepts 1 or 2 inputs. A max field of 127 (0x3f80) has no upper
    // limit, and disp's 0xff80 is 0xbf80 plus bit 0x4000.
    const Conversion formats[] = {
        {"disp", 0xff80, 0},             // any number, named arguments
        {"sum", 0x8000 | 2 << 7 | 1, 1}, // 1-2 inputs
        {"size", 0x8000 | 2 << 7 | 1, 0x8000 | 16 << 7 | 1},
        {"feval", 0xbf80, 0xbf80},    // 0+ / 0+
        {"assert", 0xbf81, 0},        // 1+
        {"inf", 0x8000 | 17 << 7, 1}, // 0-17
        {"deconv", 2, 0x8000 | 2 << 7 | 1},
        {"goldenratio", 0, 1},
    };
    for (const Conversion& s : formats) {
        // A length of -1 takes the name up to its terminating NUL.
        const int i = core_function_find(s.name, -1);
        ASSERT_GE(i, 0) << s.name;
        EXPECT_EQ(kCoreFunctions[i].in, s.in) << s.name;
        EXPECT_EQ(kCoreFunctions[i].out, s.out) << s.name;
    }
}

TEST(OpcodeTables, CountSpecsAcceptTheirRanges) {
    struct Case {
        CountSpec word;
        int n;
        bool ok;
    };
    // The range 0x8000 | 3 << 7 | 1 accepts only 1 to 3, while 0xbf81 still accepts 1000 because
    // its max field is the unbounded 127.
    const Case cases[] = {
        {2, 2, true},
        {2, 1, false},
        {2, 3, false},
        {0x8000 | 3 << 7 | 1, 0, false},
        {0x8000 | 3 << 7 | 1, 1, true},
        {0x8000 | 3 << 7 | 1, 3, true},
        {0x8000 | 3 << 7 | 1, 4, false},
        {0xbf81, 0, false},
        {0xbf81, 1000, true},
        {0xff80, 0, true},
        {0xff80, 500, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(countspec_accepts(c.word, c.n), c.ok) << std::hex << c.word << " " << c.n;
    EXPECT_TRUE(countspec_accepts_named(kCountNamed));
    EXPECT_FALSE(countspec_accepts_named(0xbf80));
    // An unbounded range reports -1 as its maximum, while a bounded one reports its max field.
    EXPECT_EQ(countspec_max(0xbf80), -1);
    EXPECT_EQ(countspec_max(0x8000 | 16 << 7 | 1), 16);
}

TEST(OpcodeTables, CoreFunctionLookups) {
    EXPECT_EQ(core_function_find("abs", -1), 0);
    EXPECT_EQ(core_function_find("sumx", 3), 252); // by length, no terminator needed
    EXPECT_EQ(core_function_find("Inf", -1), 100);
    // getvar is an opcode but has no core-function entry. Matches must be exact, so superclassesx
    // misses, and an empty name of length 0 finds nothing.
    EXPECT_EQ(core_function_find("getvar", -1), -1);
    EXPECT_EQ(core_function_find("superclasses", -1), 253);
    EXPECT_EQ(core_function_find("superclassesx", -1), -1);
    EXPECT_EQ(core_function_find("", 0), -1);
    // Searching by opcode returns the first entry that holds it, so of i at 96 and j at 138 the
    // lookup gives 96.
    EXPECT_EQ(core_function_by_opcode(3), 96); // "i" comes before "j"
    EXPECT_EQ(core_function_by_opcode(OP_GETVAR), -1);
    EXPECT_EQ(core_function_by_opcode(-1), -1);
}

TEST(OpcodeTables, OperatorRows) {
    struct Row {
        int row;
        int kind;
        int precedence;
        const char* symbol;
        const char* function;
    };
    // Rows marked OPER_SPECIAL name "***" instead of a function. The listed precedences climb from
    // 8 for ";" through 19 for comparisons to 24 for the postfix transposes.
    const Row rows[] = {
        {0, OPER_INFIX, 8, ";", "vertcat"},        {2, OPER_INFIX, 12, ":", "colon"},
        {3, OPER_SPECIAL, 12, "?", "***"},         {4, OPER_SPECIAL, 13, "||", "***"},
        {8, OPER_INFIX, 19, "<=", "le"},           {12, OPER_INFIX, 19, "===", "same"},
        {14, OPER_INFIX, 19, "~==", "unsame"},     {16, OPER_INFIX, 20, "+", "plus"},
        {20, OPER_INFIX, 21, "\\", "mldivide"},    {23, OPER_INFIX, 21, ".\\", "ldivide"},
        {25, OPER_INFIX, 23, ".^", "power"},       {26, OPER_PREFIX, 18, "~", "not"},
        {27, OPER_PREFIX, 22, "-", "uminus"},      {29, OPER_POSTFIX, 24, "'", "ctranspose"},
        {30, OPER_POSTFIX, 24, ".'", "transpose"},
    };
    for (const Row& r : rows) {
        const OperatorRecord& o = kOperatorRecords[r.row];
        EXPECT_EQ(o.kind, r.kind) << r.row;
        EXPECT_EQ(o.precedence, r.precedence) << r.row;
        EXPECT_STREQ(o.symbol, r.symbol) << r.row;
        // The function field is bounded by strnlen, like core names, whereas the symbol is
        // compared as a NUL-terminated string.
        EXPECT_EQ(std::string(o.function, strnlen(o.function, sizeof o.function)), r.function);
    }
    // The operator table also ends in a sentinel row, at index kOperatorCount.
    EXPECT_EQ(kOperatorRecords[kOperatorCount].kind, OPER_END);
}

// Copies of the real tables that a test may spoil.
struct TableCopy {
    // The opcode copy has no terminator, while the core-function and operator copies keep theirs
    // (the +1), because the self-check inspects those sentinels.
    std::vector<OpcodeDescriptor> ops{kOpcodeDescriptors, kOpcodeDescriptors + kOpcodeCount};
    std::vector<CoreFunctionRecord> fns{kCoreFunctions, kCoreFunctions + kCoreFunctionCount + 1};
    std::vector<OperatorRecord> opers{kOperatorRecords, kOperatorRecords + kOperatorCount + 1};

    // The index comes from the real table, and it holds in the copy because the copy starts with
    // the same rows.
    CoreFunctionRecord& fn(const char* name) { return fns[size_t(core_function_find(name, -1))]; }
    int check() {
        // Builds the table set from the copies so that check_core_tables_of examines spoiled data
        // rather than the built-in tables.
        const CoreTables t = {ops.data(),         kOpcodeCount, fns.data(),
                              kCoreFunctionCount, opers.data(), kOperatorCount};
        return check_core_tables_of(t);
    }
};

TEST(OpcodeTables, SelfCheckPassesOnTheRealTables) {
    // Passing both the built-in check and the untouched copy shows that the copy alone is
    // faithful, so a later refusal comes from the spoiled field.
    EXPECT_EQ(check_core_tables(), 0);
    TableCopy copy;
    EXPECT_EQ(copy.check(), 0);
}

TEST(OpcodeTables, SelfCheckRefusesTamperedCopies) {
    struct Case {
        const char* what;
        std::function<void(TableCopy&)> spoil;
        int status;
    };
    // Each spoiled field must be refused with status 600. Core entries are checked against their
    // opcode's stack effect, as with plus at 3 inputs, and ranges are checked for order, as with
    // 0x8000 | 1 << 7 | 2, whose min of 2 exceeds its max of 1.
    const Case cases[] = {
        {"opcode field differs from position", [](TableCopy& c) { c.ops[100].opcode = 101; }, 600},
        {"kind 0 with a count", [](TableCopy& c) { c.ops[OP_NOP].count = 1; }, 600},
        {"kind 1 without a count", [](TableCopy& c) { c.ops[OP_GETVAR].count = 0; }, 600},
        {"unknown operand kind", [](TableCopy& c) { c.ops[OP_NOP].kind = 9; }, 600},
        {"count from a missing operand", [](TableCopy& c) { c.ops[OP_PUSH0].effect = 0xF1; }, 600},
        {"sum gives 2 outputs", [](TableCopy& c) { c.fn("sum").out = 2; }, 600},
        {"sum takes exactly 1 input", [](TableCopy& c) { c.fn("sum").in = 1; }, 600},
        {"plus takes 3 inputs", [](TableCopy& c) { c.fn("plus").in = 3; }, 600},
        {"size gives exactly 1 output", [](TableCopy& c) { c.fn("size").out = 1; }, 600},
        {"range with min above max", [](TableCopy& c) { c.fn("sum").in = 0x8000 | 1 << 7 | 2; },
         600},
        {"opcode beyond the table", [](TableCopy& c) { c.fn("abs").opcode = 360; }, 600},
        {"empty name before the end", [](TableCopy& c) { c.fns[10].name[0] = 0; }, 600},
        {"terminator lost", [](TableCopy& c) { c.fns[kCoreFunctionCount].opcode = OP_ABS; }, 600},
        {"operator function unknown",
         [](TableCopy& c) { std::memcpy(c.opers[16].function, "plux", 5); }, 600},
        {"operator symbol unterminated",
         [](TableCopy& c) { std::memcpy(c.opers[12].symbol, "====", 4); }, 600},
        {"operator terminator lost",
         [](TableCopy& c) { c.opers[kOperatorCount].kind = OPER_INFIX; }, 600},
        // A function without a fixed stack effect is not compared.
        {"error takes exactly 5", [](TableCopy& c) { c.fn("error").in = 5; }, 0},
    };
    for (const Case& k : cases) {
        // A fresh copy for each case keeps one spoiled field from hiding or causing the result of
        // another.
        TableCopy copy;
        k.spoil(copy);
        EXPECT_EQ(copy.check(), k.status) << k.what;
    }
}

} // namespace
