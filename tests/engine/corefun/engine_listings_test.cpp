// The listings of info as a host sees them: the lines each mode writes, sent
// to the descriptor that the named argument fd chooses, each listing inside
// one output block.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/corefun/engine_listings.h"
#include "engine/corefun/engine_queries.h"
#include "tests/engine/textio/mock_streams.h"

namespace {

class EngineListings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kit_.start(1 << 20), 0);
        kit_.ctx()->grow_in_run = 1;
        engine_reset(kit_.ctx());
        const BuiltinRecord* tables[] = {out_.table()};
        ASSERT_EQ(kit_.register_libraries(tables, 1), 0);
    }
    // Runs a text and gives what it wrote, with the hooks it called.
    std::string run(const std::string& text) {
        log_.clear();
        out_.written.clear();
        EXPECT_EQ(kit_.run_text(text.data(), text.size()), 0) << text;
        return out_.written;
    }
    // The hooks of the last run, buffering with its mode: "iocbuffering1".
    std::vector<std::string> calls(int fd) const {
        std::vector<std::string> v;
        for (const HookCall& h : log_) {
            EXPECT_EQ(h.fd, fd) << h.hook;
            v.push_back(h.hook + (h.hook == "iocbuffering" ? std::to_string(h.mode) : ""));
        }
        return v;
    }

    HostKit kit_;
    std::vector<HookCall> log_;
    MockBackend out_{"out", {1, 2}, 1, 1, &log_};
};

TEST_F(EngineListings, VariablesAreDescribedByKind) {
    run("x = 1; c = [1+2i, 3]; s = 'ab'; a = zeros(2, 2, 2); t.f = 1; l = {1, 2};"
        "q = int8(1); global g");
    const std::string text = run("info('v')");
    for (const char* line :
         {"x (1x1)\n", "c (1x2 complex)\n", "s (char array ndim=2)\n", "a (array ndim=3)\n",
          "t (struct size=", "l (list length=2 size=", "q (array ndim=2)\n", "g (global)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

TEST_F(EngineListings, LibrariesAreListedWithWhatTheyUse) {
    // Before anything ran the table holds no library.
    ASSERT_EQ(push_string_bytes(kit_.ctx(), 1, "l"), 0);
    ASSERT_EQ(builtin_info(kit_.ctx(), 1, 0, 'i'), 0);
    EXPECT_EQ(out_.written, "No library\n");
    // The command line's library uses none.
    EXPECT_EQ(run("info('l')"), "_cli\n");
}

TEST_F(EngineListings, BuiltinsNameTheirModuleAndMarkGroups) {
    const std::string text = run("info('b')");
    EXPECT_EQ(text.rfind("OZM/abs\nOZM/acos\n", 0), 0u);
    for (const char* line : {"\nOZM/iskeyword\n", "\nOZM/info u\n", "\nOZM/cellfun\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Markers and hooks are no functions.
    for (const char* name : {"/!OZM", "/@OZM", "/+errmsgtable", "/+write"})
        EXPECT_EQ(text.find(name), std::string::npos) << name;
    CallableFunction f;
    int32_t n = 0;
    while (function_by_index(kit_.ctx(), n, &f))
        ++n;
    EXPECT_EQ(size_t(n), size_t(std::count(text.begin(), text.end(), '\n')));
}

TEST_F(EngineListings, OperatorsShowTheirFunctions) {
    const std::string text = run("info('o')");
    EXPECT_EQ(text.rfind("; (vertcat)\n, (horzcat)\n: (colon)\n?\n||\n&&\n| (or)\n", 0), 0u);
    EXPECT_NE(text.find("\n- (minus)\n"), std::string::npos);
    EXPECT_NE(text.find("\n- (uminus)\n"), std::string::npos);
    const std::string last = "' (ctranspose)\n.' (transpose)\n";
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    OperatorListing o;
    ASSERT_TRUE(operator_by_index(3, &o));
    EXPECT_EQ(std::string(o.text) + "|" + o.function, "?|");
    EXPECT_EQ(o.kind, OPERATOR_LISTED_SPECIAL);
    EXPECT_FALSE(operator_by_index(31, &o));
}

TEST_F(EngineListings, EachListingIsOneOutputBlockOnItsDescriptor) {
    run("x = 1;");
    for (const char* mode : {"v", "l", "f", "m", "g", "p", "u", "b", "e", "o", "t", "internal"}) {
        for (int fd : {1, 2}) {
            const std::string call =
                std::string("info('") + mode + "', fd=" + std::to_string(fd) + ")";
            // The workspace takes the slots of a text's locals at the next
            // text: compare two runs of the same call.
            run(call);
            const int32_t desc = kit_.ctx()->desc_top;
            run(call);
            EXPECT_EQ(kit_.ctx()->desc_top, desc) << call; // nothing left behind
            const std::vector<std::string> hooks = calls(fd);
            ASSERT_GE(hooks.size(), 2u) << call;
            EXPECT_EQ(hooks.front(), "iocbuffering1") << call;
            EXPECT_EQ(hooks.back(), "iocbuffering0") << call;
            EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "iocbuffering1"), 1) << call;
        }
    }
    run("inmem()");
    EXPECT_EQ(calls(1).front(), "iocbuffering1");
}

TEST_F(EngineListings, AListingShortOfRoomLeavesItsArgumentsForTheRetry) {
    EngineContext* ctx = kit_.ctx();
    ASSERT_EQ(push_string_bytes(ctx, 1, "b"), 0);
    // Leave the data stack a few hundred bytes.
    int64_t bytes;
    void* start;
    ASSERT_EQ(data_free_space(ctx, &bytes, &start), 0);
    void* data;
    ASSERT_EQ(push_block(ctx, bytes - 512, BLOCK_NUMERIC_ARRAY, &data), 0);
    ASSERT_EQ(stack_roll(ctx, 2, 1), 0); // the argument on top again
    const int32_t desc = ctx->desc_top, units = ctx->data_top;
    const int st = builtin_info(ctx, 1, 1, 'i');
    EXPECT_TRUE(status_asks_growth(st)) << st;
    EXPECT_EQ(ctx->desc_top, desc);
    EXPECT_EQ(ctx->data_top, units);
    EXPECT_TRUE(value_is_char(ctx, 0));
}

} // namespace
