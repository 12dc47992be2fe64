// The names of what opcodes call: core functions, operators and the
// registry's builtin records.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/engine.h"

namespace {

// A registry of two libraries, newest first, inside a bare context.
struct Registry {
    // The entry below counts only two of these three records, so newer[2] stays zeroed and no
    // opcode reaches it.
    BuiltinRecord newer[3] = {};
    BuiltinRecord older[4] = {};
    LibraryEntry libs[2] = {};
    std::unique_ptr<EngineContext> ctx = std::make_unique<EngineContext>();

    static void name(BuiltinRecord& r, const std::string& n) {
        // Copies at most the field's size and adds no terminator; a shorter name ends at the zero
        // left by the {} initialisers.
        std::memcpy(r.name, n.data(), std::min(n.size(), sizeof r.name));
    }
    Registry() {
        name(newer[0], "!newer");
        name(newer[1], "alpha");
        name(older[0], "!older");
        name(older[1], std::string(32, 'x')); // fills the field, no terminator
        name(older[2], "plus");
        // The second member bounds the records reached: two here and three below give five
        // builtins, opcodes 360 to 364 in library order, so 365 names nothing.
        libs[0] = {newer, 2, 0, 0};
        libs[1] = {older, 3, 0, 0};
        ctx->libraries = libs;
        ctx->library_count = 2;
    }
};

TEST(OpcodeName, NamesWhatTheOpcodeCalls) {
    Registry reg;
    struct Case {
        int opcode;
        bool operator_form;
        std::string name;
    };
    const Case cases[] = {
        {3, false, "i"},   // first record wins over "j"
        {6, false, "inf"}, // over "Inf"
        {7, false, "nan"},
        {OP_SHOW, false, "disp"},
        {OP_FIELDNAME, false, "fieldnames"},
        {OP_SUPERCLASSES, false, "superclasses"}, // 12 bytes, no terminator in the table
        {OP_PLUS, false, "plus"},
        {OP_PLUS, true, "+"},
        {OP_MINUS, true, "-"},
        {OP_UMINUS, true, "-"},
        {OP_CTRANSPOSE, true, "'"},
        {OP_VERTCAT, true, ";"},
        {OP_COLON, true, ":"},
        {OP_SAME, true, "==="},
        {OP_SUM, true, "sum"},
        {360, false, "!newer"},
        {361, false, "alpha"},
        {362, false, "!older"},
        {363, false, std::string(32, 'x')},
        {364, true, "+"}, // a builtin named like an operator function
        {365, false, ""}, // beyond the registry
        {OP_GETVAR, false, ""},
        {OP_ABORT, false, ""},
        {-5, false, ""},
    };
    for (const Case& c : cases) {
        // Seven canary bytes past the name buffer catch any write beyond kOpcodeNameBytes.
        char out[kOpcodeNameBytes + 7];
        // 0x7f is not zero, so any byte the call leaves unwritten fails the zero-fill check.
        std::memset(out, 0x7f, sizeof out);
        const int len = opcode_name(c.opcode, reg.ctx.get(), out, c.operator_form);
        EXPECT_EQ(len, int(c.name.size())) << c.opcode;
        EXPECT_EQ(std::string(out), c.name) << c.opcode;
        // Every byte from the returned length up to kOpcodeNameBytes must be zeroed, even when the
        // name is empty.
        for (int i = len; i < kOpcodeNameBytes; ++i)
            ASSERT_EQ(out[i], 0) << "zero fill, opcode " << c.opcode << " byte " << i;
        for (size_t i = kOpcodeNameBytes; i < sizeof out; ++i)
            ASSERT_EQ(out[i], 0x7f) << "canary, opcode " << c.opcode;
    }
}

TEST(OpcodeName, NoRegistryNoBuiltinNames) {
    char out[kOpcodeNameBytes];
    std::memset(out, 0x7f, sizeof out);
    // Builtin opcodes need the context's libraries; with none the name is empty and the whole
    // buffer is zeroed.
    EXPECT_EQ(opcode_name(360, nullptr, out, false), 0);
    for (char ch : out)
        EXPECT_EQ(ch, 0);
    // Core opcodes are still named with no context, and with operator form set OP_PUSHTRUE still
    // gives its plain name, four bytes.
    EXPECT_EQ(opcode_name(OP_PUSHTRUE, nullptr, out, true), 4);
    EXPECT_STREQ(out, "true");
}

} // namespace
