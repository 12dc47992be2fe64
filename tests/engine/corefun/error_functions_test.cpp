// The language's error functions: error and warning with identifiers,
// formats and throwAsCaller, rethrow of an error struct, lasterr and
// lasterror, and retries after a growth code.
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/corefun/error_functions.h"
#include "system/engine_library.h"
#include "tests/engine/core/frame_builder.h"
#include "tests/engine/test_values.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

// Registers the engine library and a console mock whose output collects in console_.written. Each
// test pushes its inputs on the value stack and calls the builtin directly, checking the status,
// what is left on the stack and the error state in ctx().
class ErrorFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(register_builtin_table(ctx(), kEngineLibraryTable), 0);
        ASSERT_EQ(register_builtin_table(ctx(), console_.table()), 0);
    }
    EngineContext* ctx() { return e_.ctx(); }

    std::string current_text(int* code = nullptr) {
        const char* t = error_record_text(ctx(), ctx()->current_error, code);
        return t ? t : "<none>";
    }
    // Copies the 16-bit units at that stack position one per char, which holds only for the ASCII
    // text these tests use. Returns "<not text>" when the value is not text.
    std::string text_at(int position) {
        uint16_t* units;
        int32_t n;
        if (arg_get_string16(ctx(), position, &units, &n) != 0) return "<not text>";
        return std::string(units, units + n);
    }
    // Pushes the pair throwAsCaller=b as a marker and then a value, so it adds two to the nargin
    // given to the builtin.
    void push_throw_as_caller(bool b) {
        ASSERT_EQ(push_named_arg_marker(ctx(), ctx()->sym_throw_as_caller), 0);
        ASSERT_EQ(push_bool(ctx(), b), 0);
    }
    // A struct with the given text fields, in order.
    void push_struct(const std::vector<std::pair<std::string, std::string>>& fields) {
        // Each field value is pushed above the struct and then taken into it by struct_set_field,
        // so the struct is the single value this leaves.
        ASSERT_EQ(push_empty_struct(ctx()), 0);
        for (const auto& [name, value] : fields) {
            ASSERT_EQ(push_text(ctx(), value), 0);
            ASSERT_EQ(struct_set_field(ctx(), test_symbol(ctx(), name)), 0);
        }
    }
    // Pushes the named field of the struct at that position, reads it from the top and drops it
    // again, leaving the stack as it was. Returns "<missing>" when the field cannot be pushed.
    std::string field(int position, const char* name) {
        if (arg_push_field(ctx(), position, sym_find(ctx(), name, -1)) != 0) return "<missing>";
        std::string s = text_at(0);
        stack_drop_below(ctx(), 0, 1);
        return s;
    }

    TestEngine e_;
    std::vector<HookCall> log_;
    MockBackend console_{"console", {1, 2}, 1, 0, &log_};
};

// One call of error: the texts are pushed in order as its inputs, code is the expected status, and
// message is the current error's text afterwards. A null message means no error record may exist.
struct RaiseCase {
    const char* name;
    std::vector<std::string> texts; // the inputs, all character arrays
    int code;                       // 0: nothing raised; 1: a negative symbol code
    const char* message;
};

TEST_F(ErrorFunctions, ErrorRaisesByIdentifierAndFormat) {
    // Worked example for the first case: the text argument feeds the format element by element, so
    // 'a' fills %d as 97 and 'b' fills %s. A blank after the colon makes "a: b" a plain message,
    // not an identifier.
    const RaiseCase cases[] = {
        {"format", {"x %d|%s", "ab"}, 10, "x 97|b"},
        {"identifier and format", {"OZM:undefVar", "v%s", "1"}, 120, "v1"},
        {"identifier only", {"OZM:wrongType"}, 46, "Wrong type"},
        {"unknown identifier only", {"my:id"}, 1, "Error"},
        {"unknown identifier and message", {"my:other", "mine"}, 1, "mine"},
        {"stream codes stay ordinary errors", {"OZM:badFileID", "gone"}, 302, "gone"},
        {"protocol identifier", {"OZM:suspended", "m"}, 10, "m"},
        {"protocol identifier only", {"OZM:halted"}, 10, "Execution halted"},
        {"not an identifier: a blank", {"a: b"}, 10, "a: b"},
        {"empty message raises nothing", {""}, 0, nullptr},
        {"empty formatted message", {"OZM:undefVar", "%s", ""}, 0, nullptr},
    };
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null message clears the current error, so each case starts with current_error at -1
        // and the empty cases can show they raised nothing.
        err_set_message(ctx(), 0, nullptr, -1, false); // no current error
        const int32_t desc = ctx()->desc_top;
        for (const std::string& t : c.texts)
            ASSERT_EQ(push_text(ctx(), t), 0);
        // false asks for error; the warning test passes true for the same builtin.
        const int code = core_error_warning(ctx(), int(c.texts.size()), false);
        EXPECT_EQ(ctx()->desc_top, desc); // the inputs are gone
        if (c.code == 1) {
            // An identifier missing from the error table gives as status its own symbol number,
            // which is negative.
            EXPECT_EQ(code, sym_find(ctx(), c.texts[0].c_str(), -1));
            EXPECT_LT(code, 0);
        } else {
            EXPECT_EQ(code, c.code);
        }
        if (c.message) {
            EXPECT_EQ(current_text(), c.message);
        } else {
            EXPECT_EQ(ctx()->current_error, -1);
        }
    }
    // error never writes to the console; only warning does.
    EXPECT_TRUE(console_.written.empty());
}

TEST_F(ErrorFunctions, ProtocolIdentifiersKeepTheirTextInLastError) {
    ASSERT_EQ(push_text(ctx(), "OZM:suspended"), 0);
    ASSERT_EQ(push_text(ctx(), "later"), 0);
    EXPECT_EQ(core_error_warning(ctx(), 2, false), 10);
    // err_commit makes the raised error the one that lasterr then reports.
    err_commit(ctx());
    ASSERT_EQ(core_lasterr(ctx(), 1, 'L'), 0);
    EXPECT_EQ(field(0, "message"), "later");
    EXPECT_EQ(field(0, "identifier"), "OZM:suspended");
}

TEST_F(ErrorFunctions, ThrowAsCallerIsTakenWhereverItStands) {
    set_test_function(ctx(), 1, "outer");
    set_test_function(ctx(), 2, "inner");
    push_test_frame(ctx(), 0, 1, 7);
    push_test_frame(ctx(), 1, 2, 3);
    const int32_t desc = ctx()->desc_top;
    // The named pair comes first here and last in the second call, so its position among the
    // inputs does not matter. The four inputs are the marker, true, the format and 4.
    push_throw_as_caller(true);
    ASSERT_EQ(push_text(ctx(), "bad %d"), 0);
    ASSERT_EQ(push_real(ctx(), 4), 0);
    EXPECT_EQ(core_error_warning(ctx(), 4, false), 10);
    EXPECT_EQ(ctx()->desc_top, desc);
    EXPECT_EQ(current_text(), "bad 4");
    EXPECT_EQ(ctx()->err_as_caller, 1);
    EXPECT_EQ(ctx()->err_function, 1);
    EXPECT_EQ(ctx()->err_line, 7);
    EXPECT_STREQ(ctx()->err_where, "inner");

    // Clears the location left by the first call, so the second call's values are its own.
    err_clear_location(ctx());
    ASSERT_EQ(push_text(ctx(), "m"), 0);
    push_throw_as_caller(false);
    EXPECT_EQ(core_error_warning(ctx(), 3, false), 10);
    EXPECT_EQ(ctx()->err_as_caller, 0);
    EXPECT_EQ(ctx()->err_function, 2);
}

TEST_F(ErrorFunctions, ArgumentFailures) {
    const int32_t desc = ctx()->desc_top;
    // No inputs, or only the named pair with no message, both give 125.
    EXPECT_EQ(core_error_warning(ctx(), 0, false), 125);
    push_throw_as_caller(true);
    EXPECT_EQ(core_error_warning(ctx(), 2, false), 125);
    // The stack is reset by hand, so nothing left from the failed call counts as input to the next
    // one.
    ctx()->desc_top = desc;
    ASSERT_EQ(push_text(ctx(), "m"), 0);
    ASSERT_EQ(push_named_arg_marker(ctx(), test_symbol(ctx(), "other")), 0);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    // A named argument other than throwAsCaller gives 130.
    EXPECT_EQ(core_error_warning(ctx(), 3, false), 130);
}

TEST_F(ErrorFunctions, WarningsWriteToStandardErrorAndRaiseNothing) {
    ASSERT_EQ(push_text(ctx(), "%d"), 0);
    ASSERT_EQ(push_real(ctx(), 3), 0);
    EXPECT_EQ(core_error_warning(ctx(), 2, true), 0);
    ASSERT_EQ(push_text(ctx(), "my:warn"), 0);
    EXPECT_EQ(core_error_warning(ctx(), 1, true), 0);
    ASSERT_EQ(push_text(ctx(), "OZM:undefVar"), 0);
    ASSERT_EQ(push_text(ctx(), "w"), 0);
    EXPECT_EQ(core_error_warning(ctx(), 2, true), 0);
    ASSERT_EQ(push_text(ctx(), ""), 0);
    EXPECT_EQ(core_error_warning(ctx(), 1, true), 0);
    // Four calls write three lines. The format gives 3, the unknown identifier alone gives
    // Warning, the known identifier gives its message w, and the empty message writes nothing.
    EXPECT_EQ(console_.written, "3\nWarning\nw\n");
    EXPECT_EQ(ctx()->current_error, -1);
}

TEST_F(ErrorFunctions, AMessageThatDoesNotFitLeavesTheInputsForTheRetry) {
    push_throw_as_caller(true);
    ASSERT_EQ(push_text(ctx(), "OZM:undefVar"), 0);
    ASSERT_EQ(push_text(ctx(), "%3000d"), 0);
    ASSERT_EQ(push_real(ctx(), 1), 0);
    const int32_t desc = ctx()->desc_top, data = ctx()->data_top;
    // Status 3 asks for more room. Both stack tops are unchanged, so the same five inputs are
    // still in place for the retry.
    EXPECT_EQ(core_error_warning(ctx(), 5, false), 3);
    EXPECT_EQ(ctx()->desc_top, desc);
    EXPECT_EQ(ctx()->data_top, data);
    // After the block is grown, the same call succeeds. "%3000d" with 1 gives 2999 blanks and then
    // 1.
    ASSERT_EQ(e_.grow(e_.size() * 4, 3), 0);
    EXPECT_EQ(core_error_warning(ctx(), 5, false), 120);
    EXPECT_EQ(current_text(), std::string(2999, ' ') + "1");
    EXPECT_EQ(ctx()->err_as_caller, 1);
}

TEST_F(ErrorFunctions, RethrowRaisesTheStructsErrorWithItsMessageVerbatim) {
    const int32_t desc = ctx()->desc_top;
    // The % is not read as a format; rethrow takes the message exactly as it is.
    push_struct({{"message", "100% sure"}, {"identifier", "OZM:undefVar"}});
    EXPECT_EQ(core_rethrow(ctx(), 1), 120);
    EXPECT_EQ(current_text(), "100% sure");
    EXPECT_EQ(ctx()->desc_top, desc);

    push_struct({{"message", "only"}});
    EXPECT_EQ(core_rethrow(ctx(), 1), 10);
    EXPECT_EQ(current_text(), "only");

    push_struct({{"identifier", "OZM:wrongType"}});
    EXPECT_EQ(core_rethrow(ctx(), 1), 46);
    EXPECT_EQ(current_text(), "Wrong type");

    push_struct({{"identifier", "OZM:halted"}, {"message", "h"}});
    // record receives the code kept in the error record: the identifier's symbol, even though the
    // status is 10.
    int record = 0;
    EXPECT_EQ(core_rethrow(ctx(), 1), 10);
    EXPECT_EQ(current_text(&record), "h");
    EXPECT_EQ(record, sym_find(ctx(), "OZM:halted", -1));

    push_struct({{"identifier", "not one"}, {"message", "kept"}});
    EXPECT_EQ(core_rethrow(ctx(), 1), 10);
    EXPECT_EQ(current_text(), "kept");

    set_test_function(ctx(), 1, "f");
    push_test_frame(ctx(), 0, 1, 9);
    push_struct({{"message", "up"}});
    push_throw_as_caller(true);
    // Three inputs: the struct plus the named pair.
    EXPECT_EQ(core_rethrow(ctx(), 3), 10);
    EXPECT_EQ(ctx()->err_as_caller, 1);
    EXPECT_STREQ(ctx()->err_where, "f");
}

TEST_F(ErrorFunctions, RethrowArgumentFailures) {
    EXPECT_EQ(core_rethrow(ctx(), 0), 125);
    push_struct({{"other", "x"}});
    // A struct with neither message nor identifier gives 39. A second input that is not a named
    // pair gives 124.
    EXPECT_EQ(core_rethrow(ctx(), 1), 39);
    push_struct({});
    EXPECT_EQ(core_rethrow(ctx(), 2), 124);
    // The failed calls left both structs on the stack, so both are dropped before the number is
    // pushed.
    stack_drop_below(ctx(), 0, 2);
    ASSERT_EQ(push_real(ctx(), 5), 0);
    EXPECT_EQ(core_rethrow(ctx(), 1), 46);
}

TEST_F(ErrorFunctions, LastErrorReportsTextAndIdentifier) {
    // With no error yet, lasterr gives empty text.
    ASSERT_EQ(core_lasterr(ctx(), 1, 'l'), 0);
    EXPECT_EQ(text_at(0), "");
    stack_drop_below(ctx(), 0, 1);

    ASSERT_EQ(err_raise_id(ctx(), "OZM:undefVar", -1, "boom", -1), 120);
    err_commit(ctx());
    // Two outputs give the message at position 0 and the identifier at position 1.
    ASSERT_EQ(core_lasterr(ctx(), 2, 'l'), 0);
    EXPECT_EQ(text_at(0), "boom");
    EXPECT_EQ(text_at(1), "OZM:undefVar");
    stack_drop_below(ctx(), 0, 2);

    for (char kind : {'L', 'M'}) {
        ASSERT_EQ(core_lasterr(ctx(), 1, kind), 0);
        EXPECT_TRUE(value_is_struct(ctx(), 0));
        EXPECT_EQ(field(0, "message"), "boom");
        EXPECT_EQ(field(0, "identifier"), "OZM:undefVar");
        char first[33];
        const char* name;
        int len;
        // The first field's name comes as a pointer and a length, so it is copied and ended with a
        // zero before it is compared.
        ASSERT_EQ(arg_get_field_name(ctx(), 0, 1, &name, &len), 0);
        std::memcpy(first, name, size_t(len));
        first[len] = 0;
        EXPECT_STREQ(first, "message");
        stack_drop_below(ctx(), 0, 1);
    }

    // Without a record: the table text of the located code.
    err_commit(ctx());
    // Sets only the code, with no record behind it.
    ctx()->err_code = 46;
    ASSERT_EQ(core_lasterr(ctx(), 1, 'L'), 0);
    EXPECT_EQ(field(0, "message"), "Wrong type");
    EXPECT_EQ(field(0, "identifier"), "OZM:wrongType");
}

TEST_F(ErrorFunctions, IdentifiersOfCodes) {
    const int32_t mine = test_symbol(ctx(), "pkg:thing");
    const std::pair<int, const char*> cases[] = {
        {0, ""}, {46, "OZM:wrongType"}, {4242, ""}, {mine, "pkg:thing"}};
    for (const auto& [code, id] : cases) {
        ASSERT_EQ(err_push_identifier(code, ctx()), 0);
        EXPECT_EQ(text_at(0), id) << code;
        stack_drop_below(ctx(), 0, 1);
    }
}

} // namespace
