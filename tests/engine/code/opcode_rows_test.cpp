// The per-row columns of opcodes.def that other code reads: which rows have
// no body yet, that core names reach no others, and which instructions code
// that only builds data may hold. The lists are fixed here, so that a row
// that gains or loses a body or a DATA mark changes this file deliberately,
// and a gap is seen when the tests run, not by a user.
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "engine/code/opcodes.h"

namespace {

// The mnemonics of the rows that keep, in opcode order, one space apart.
std::string mnemonics_where(bool (*keep)(int opcode)) {
    std::string out;
    for (int op = 0; op < kOpcodeCount; ++op)
        if (keep(op)) {
            // Appended a part at a time: GCC 12 at -O3 warns (-Wrestrict) on
            // the sum of two temporaries.
            if (!out.empty()) out += ' ';
            out += opcode_mnemonic(op);
        }
    return out;
}

// The rows without a body, by mnemonic. A gap is a fault the tests show:
// adding a body, or a row without one, changes this list.
const std::string kRowsWithoutBody = "-calllocal";

TEST(OpcodeRows, RowsWithoutABody) {
    EXPECT_EQ(mnemonics_where([](int op) { return opcode_runner(op) == RUNNER_NONE; }),
              kRowsWithoutBody);
}

// The compiler turns a core name into its opcode: every name reaches a
// body or the interpreter, but for the rows listed above, which the core
// names of the same spelling reach. A new name for a row without a body,
// which would answer 1000 to the user, fails here.
TEST(OpcodeRows, CoreNamesReachABodyOrTheInterpreter) {
    std::istringstream words(kRowsWithoutBody);
    const std::set<std::string> known{std::istream_iterator<std::string>(words), {}};
    for (int i = 0; i < kCoreFunctionCount; ++i) {
        const CoreFunctionRecord& r = kCoreFunctions[i];
        const std::string name(r.name, strnlen(r.name, sizeof r.name));
        if (opcode_runner(int(r.opcode)) != RUNNER_NONE) continue;
        EXPECT_EQ(known.count(name), 1u) << name;
    }
}

// The check of outside text is a security boundary: nothing on this list
// reads a file, runs code or calls a function by name.
const std::string kDataOnlyRows =
    "nop push0 push1 pushj pushpi pushgoldenratio pushinf pushnan eps pushtrue pushfalse "
    "pushrealint pushintimag -pushreal -pushimag -pushsinglereal -pushsingleimag pushint8 "
    "pushint16 pushint32 pushuint8 pushuint16 pushuint32 pushint64 pushuint64 -pushstring "
    "pushwstring pushbytes pushemptya horzcat vertcat cat structmerge makelist reshape zeros "
    "ones eye colon uminus ctranspose transpose diag single int8 int16 int32 uint8 uint16 "
    "uint32 int64 uint64 plus minus mtimes times logical struct structarray struct2cell "
    "cell2struct class inline str2fun str2funincontext retexpr stmtinfo";

TEST(OpcodeRows, RowsAllowedInDataOnlyCode) {
    EXPECT_EQ(mnemonics_where(opcode_builds_data_only), kDataOnlyRows);
    EXPECT_FALSE(opcode_builds_data_only(-1));
    EXPECT_FALSE(opcode_builds_data_only(kOpcodeCount));
    EXPECT_EQ(opcode_runner(-1), RUNNER_NONE);
    EXPECT_EQ(opcode_runner(kOpcodeCount), RUNNER_NONE);
}

} // namespace
