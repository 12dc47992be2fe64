// vkcall between two compiled instances: the _xdata it stores in the
// target is gone after the call, whether the call returned or failed, the
// caller is the calling instance again, and a handler that gives back too
// few values is refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "runtime/block/app_status.h"
#include "runtime/block/variable_store.h"
#include "runtime/instance_builtins.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compiler.h"
#include "tests/runtime/instance_fixture.h"

namespace {

const char kTarget[] = "title \"Target\"\n"
                       "variable v\n"
                       "publichandler \"pass\" (_xdata, v) = deal(7, 3)\n"
                       "publichandler \"two\" (v, _xdata) = deal(1, 2)\n"
                       "publichandler \"fail\" v = [1 2] * [3 4]\n";
const char kCaller[] = "title \"Caller\"\nvariable q\n";

struct Vkcall : BlockHost {
    int32_t target = -1;
    int32_t caller = -1;

    EngineContext* ctx() { return block_engine(block); }

    void SetUp() {
        ASSERT_EQ(start(4 << 20, kRuntimeLibraryTable), 0);
        ASSERT_EQ(compile_vk_file(block, kTarget, int64_t(sizeof kTarget - 1), &target, "t.vk"), 0);
        ASSERT_EQ(compile_vk_file(block, kCaller, int64_t(sizeof kCaller - 1), &caller, "c.vk"), 0);
        block->environment.instance_id = caller;
    }

    // The _xdata stored in the target holds nothing.
    bool xdata_is_empty() {
        int32_t cells = -1;
        const uint8_t* data = nullptr;
        const int st = var_store_get(target, block_region(block, 4), 0, 38, &cells, &data);
        return st == 0 && (data == nullptr || cells < 1);
    }
};

TEST(Vkcall, StoredDataIsClearedOnBothPaths) {
    Vkcall t;
    t.SetUp();
    const std::string id = std::to_string(t.target);
    EXPECT_EQ(run(t.block, ("x = vkcall(" + id + ", 'pass', 5); assert(x == 7)").c_str()), 0)
        << t.errors;
    EXPECT_TRUE(t.xdata_is_empty());
    EXPECT_EQ(t.block->environment.instance_id, t.caller);
    EXPECT_EQ(run(t.block, ("try, vkcall(" + id + ", 'fail', 5); catch, end").c_str()), 0)
        << t.errors;
    EXPECT_TRUE(t.xdata_is_empty());
    EXPECT_EQ(t.block->environment.instance_id, t.caller);
    // Uncaught, the failure ends the run; the caller is back all the same.
    EXPECT_NE(run(t.block, ("vkcall(" + id + ", 'fail', 5)").c_str()), 0);
    EXPECT_EQ(t.block->environment.instance_id, t.caller);
    EXPECT_TRUE(t.xdata_is_empty());
}

TEST(Vkcall, PublicHandlerNamesAreExact) {
    Vkcall t;
    t.SetUp();
    int32_t at = -1;
    EXPECT_EQ(find_public_handler(t.block, t.target, "pass", 4, &at), 0);
    for (const char* name : {"Pass", "pas", "passs", ""})
        EXPECT_EQ(find_public_handler(t.block, t.target, name, int32_t(std::strlen(name)), &at),
                  ST_VK_UNDEFINED_ELEMENT)
            << name;
    EXPECT_EQ(find_public_handler(t.block, t.caller, "pass", 4, &at), ST_VK_UNDEFINED_ELEMENT);
}

TEST(Vkcall, TooFewValuesBackAreRefused) {
    Vkcall t;
    t.SetUp();
    EngineContext* ctx = t.ctx();
    int32_t at = -1;
    ASSERT_EQ(find_public_handler(t.block, t.target, "two", 3, &at), 0);
    // The stacks as the first half leaves them for a call without data,
    // with one value come back where the handler has two outputs.
    ASSERT_EQ(push_real(ctx, t.target), 0);
    ASSERT_EQ(push_string_bytes(ctx, -1, "two"), 0);
    double* row;
    ASSERT_EQ(push_matrix(ctx, 1, 5, &row, nullptr), 0);
    row[0] = t.caller;
    row[1] = t.target;
    row[2] = at;
    row[3] = 2;
    row[4] = -1;                   // no make handler running
    ASSERT_EQ(push_empty(ctx), 0); // the function
    ASSERT_EQ(push_real(ctx, 1), 0);
    t.block->environment.instance_id = t.target;
    EXPECT_EQ(builtin_vkcall(ctx, ~1, 1, ctx->host_word), ST_TOO_FEW_ARGOUT);
    EXPECT_EQ(t.block->environment.instance_id, t.caller);
    EXPECT_TRUE(t.xdata_is_empty());
}

} // namespace
