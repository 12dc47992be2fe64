// Deep formulas on a small machine stack: the walk keeps its path in the
// work area, so nesting is bounded by the area (7), never by the stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "tests/formats/tex/tex_harness.h"

namespace {

void run_on_small_stack(const std::function<void()>& body) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
    pthread_t thread;
    auto trampoline = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

std::string nested_roots(int n) {
    std::string s;
    for (int k = 0; k < n; ++k)
        s += "\\sqrt{";
    s += "x";
    s += std::string(size_t(n), '}');
    return s;
}

std::string alternating(int operators) {
    std::string s = "a";
    for (int k = 0; k < operators; ++k)
        s += k % 2 ? "+a" : "-a";
    return s;
}

TEST(TexDeep, NestedRootsOnSmallStack) {
    TexRun r;
    const std::string text = nested_roots(10000);
    run_on_small_stack([&] { r = tex_run(text, 7, 1 << 22); });
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.mathml.substr(0, 14), "<msqrt><msqrt>");
    int64_t depth = -1;
    EXPECT_EQ(tex_xml_check(r.mathml, &depth), 0);
    EXPECT_EQ(depth, 0);
}

TEST(TexDeep, AlternatingRowsOnSmallStack) {
    TexRun r;
    const std::string text = alternating(10000);
    run_on_small_stack([&] { r = tex_run(text, 7, 1 << 22); });
    ASSERT_EQ(r.status, 0);
    int64_t depth = -1;
    EXPECT_EQ(tex_xml_check(r.mathml, &depth), 0);
    EXPECT_EQ(depth, 0);
}

TEST(TexDeep, PathTooDeepForTheAreaGives7) {
    // The tree fits the node area, but the path of 10^4 rows does not fit
    // the open-node stack.
    TexRun r;
    const std::string text = alternating(10000);
    run_on_small_stack([&] { r = tex_run(text, 7, 1 << 18); });
    EXPECT_EQ(r.status, 7);
    EXPECT_TRUE(r.canaries_intact);
}

} // namespace
