// Interned symbols: ids, limits, and reads of bad ids.
#include <string>

#include "tests/engine/engine_fixture.h"

namespace {

// Returns "<error>" when sym_name fails so that mismatches print readably, and builds the string
// from the returned length rather than a terminator.
std::string name_of(EngineContext* ctx, int32_t id) {
    const char* text = nullptr;
    int len = 0;
    if (sym_name(ctx, id, &text, &len) != 0) return "<error>";
    return std::string(text, size_t(len));
}

// An engine with an empty symbol store, so that ids are predictable.
struct Fresh : TestEngine {
    Fresh() : TestEngine(1 << 16) {
        // Drop the names engine_init interned; nothing refers to them here.
        ctx()->sym_bytes = 0;
    }
};

// Each entry takes its length plus one byte, and an id is sym_bytes after the entry is stored. The
// 32-byte name takes 33 bytes, giving -33; "x" then takes 2, giving -35.
TEST(Symbols, IdsCountFromTheEndOfTheArea) {
    Fresh e;
    EngineContext* ctx = e.ctx();
    int32_t id = 0;
    const std::string field(32, 'f');
    ASSERT_EQ(sym_intern(ctx, field.c_str(), -1, 32, &id), 0);
    EXPECT_EQ(id, -33);
    int32_t x = 0, xy = 0, again = 0;
    ASSERT_EQ(sym_intern(ctx, "x", -1, 32, &x), 0);
    EXPECT_EQ(x, -35);
    // Only the first 2 bytes are interned, so "xy" typed with a terminator later finds the same id
    // and the store grows by 3 bytes only once.
    ASSERT_EQ(sym_intern(ctx, "xyz", 2, 32, &xy), 0); // explicit length, no terminator
    EXPECT_NE(xy, x);
    ASSERT_EQ(sym_intern(ctx, "xy", -1, 32, &again), 0);
    EXPECT_EQ(again, xy);
    EXPECT_EQ(ctx->sym_bytes, -(33 + 2 + 3));
    EXPECT_EQ(name_of(ctx, xy), "xy");
    EXPECT_EQ(name_of(ctx, id), field);
    // A name that was never interned gives 0.
    EXPECT_EQ(sym_find(ctx, "nope", -1), 0);
}

TEST(Symbols, LimitsAndFailuresLeaveTheStoreUnchanged) {
    Fresh e;
    EngineContext* ctx = e.ctx();
    int32_t id = 0;
    ASSERT_EQ(sym_intern(ctx, "abc", -1, 32, &id), 0);
    const int32_t bytes = ctx->sym_bytes;
    struct Case {
        std::string name;
        int max_len;
        int status;
    };
    // An empty name fails with 211. A name longer than max_len or longer than 255 bytes fails with
    // 212. No case changes sym_bytes.
    const Case cases[] = {
        {"", 32, 211},
        {"abc", 2, 212}, // too long even though interned
        {std::string(33, 'a'), 32, 212},
        {std::string(256, 'b'), 1000, 212}, // the length byte holds at most 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sym_intern(ctx, c.name.c_str(), int(c.name.size()), c.max_len, &id), c.status)
            << c.name.size();
        EXPECT_EQ(ctx->sym_bytes, bytes);
    }
    // A null name is refused like an empty one, while a 255-byte name is still accepted when
    // max_len allows it.
    EXPECT_EQ(sym_intern(ctx, nullptr, 3, 32, &id), 211);
    EXPECT_EQ(sym_intern(ctx, std::string(255, 'c').c_str(), 255, 1000, &id), 0);
}

TEST(Symbols, FullCodeAreaGivesCodeOverflowButFindsExistingNames) {
    Fresh e;
    EngineContext* ctx = e.ctx();
    int32_t id = 0, old = 0;
    ASSERT_EQ(sym_intern(ctx, "kept", -1, 32, &old), 0);
    // Code fills the area up to the symbols but for 3 bytes.
    ctx->code_used = ctx->code_units + ctx->sym_bytes / 2 - 1;
    const int32_t bytes = ctx->sym_bytes;
    // A new name needs 8 bytes but only 3 are free, so interning fails with 6 and the store is
    // unchanged. A name already stored is still found and keeps its id.
    EXPECT_EQ(sym_intern(ctx, "newname", -1, 32, &id), 6);
    EXPECT_EQ(ctx->sym_bytes, bytes);
    ASSERT_EQ(sym_intern(ctx, "kept", -1, 32, &id), 0);
    EXPECT_EQ(id, old);
}

TEST(Symbols, StoreIsLimitedTo32766Bytes) {
    TestEngine e(1 << 20);
    EngineContext* ctx = e.ctx();
    ctx->sym_bytes = 0;
    int status = 0;
    // Each name is 250 'a's plus a counter, about 252 to 254 bytes with the length byte. Interning
    // continues until the first failure, and a null id pointer is accepted.
    for (int i = 0; status == 0 && i < 1000; ++i) {
        std::string name = std::string(250, 'a') + std::to_string(i);
        status = sym_intern(ctx, name.c_str(), -1, 255, nullptr);
    }
    // The store stops with status 7 before passing 32766 bytes.
    EXPECT_EQ(status, 7);
    EXPECT_GE(ctx->sym_bytes, -32766);
}

TEST(Symbols, BadIdsAreRefused) {
    Fresh e;
    EngineContext* ctx = e.ctx();
    int32_t id = 0;
    ASSERT_EQ(sym_intern(ctx, "name", -1, 32, &id), 0);
    // Zero, positive ids, an id just past the store's extent and a far negative one all fail with
    // 41. The valid id still reads back afterwards.
    for (int32_t bad : {0, 1, 1000, ctx->sym_bytes - 1, -100000}) {
        const char* text = nullptr;
        EXPECT_EQ(sym_name(ctx, bad, &text, nullptr), 41) << bad;
    }
    EXPECT_EQ(name_of(ctx, id), "name");
}

} // namespace
