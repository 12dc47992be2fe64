// The block saved through the runtime's face, as the packer appends it,
// restores in another runtime with its variables and their undo history.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "runtime/runtime.h"

namespace {

// What the engine writes on its standard output.
std::string g_out;
int collect(EngineContext*, int fd, const char* bytes, int length, uintptr_t) {
    if (fd != 1) return 302;
    g_out.append(bytes, size_t(length));
    return 0;
}

AppRuntime::Options collecting() {
    AppRuntime::Options options;
    options.write = collect;
    return options;
}

std::string printed(AppRuntime& app) {
    g_out.clear();
    return app.print_variables({"v"}) == 0 ? g_out : "(print failed)";
}

std::string temp_path(const std::string& suffix) {
    return ::testing::TempDir() + "saved_stream_" + suffix;
}

TEST(SavedStream, RestoresVariablesAndUndoInAnotherRuntime) {
    const std::string vk = temp_path("app.vk");
    std::ofstream(vk) << "title \"Saved\"\nvariable v = 1\n";
    std::string stream;
    {
        AppRuntime app(collecting());
        ASSERT_EQ(app.status(), 0);
        ASSERT_EQ(app.load_vk(vk), 0);
        ASSERT_EQ(app.set_variable("v", "[1 2 3] * 7"), 0);
        stream = app.saved_stream();
    }
    ASSERT_FALSE(stream.empty());
    const std::string vkd = temp_path("app.vkd");
    std::ofstream(vkd, std::ios::binary) << stream;

    AppRuntime app(collecting());
    ASSERT_EQ(app.restore(vkd, false), 0);
    EXPECT_EQ(printed(app), "v = [7,14,21];\n");
    ASSERT_EQ(app.undo(), 0);
    EXPECT_EQ(printed(app), "v = 1;\n") << "undo gives the first value back";
}

} // namespace
