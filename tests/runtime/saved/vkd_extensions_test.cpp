// A saved application's extensions, as a runtime host loads them: the names
// of the list load their libraries from the extension folder before the
// host registers its tables, and the restore checks the list against them.
// A listed library's builtin is callable afterwards; a name the folder lacks
// gives 600 and leaves the block usable; a name that reaches outside the
// folder opens nothing there.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/host/app_hooks.h"
#include "runtime/saved/vkd_restore.h"
#include "runtime/saved/vkd_writer.h"
#include "runtime/vk/vk_compiler.h"
#include "system/host_kit.h"
#include "tests/engine/core/image_writer.h"
#include "tests/runtime/block_host.h"
#include "tests/runtime/quiet_hooks.h"

namespace {

namespace fs = std::filesystem;

void quit_nothing(InstanceBlockHeader*, int) {}

const AppHostFunctions kFunctions{write_nothing, buffer_nothing, control_nothing, 0, quit_nothing};

int compile(InstanceBlockHeader* block, const char* text) {
    int32_t id = -1;
    return compile_vk_file(block, text, int64_t(std::strlen(text)), &id, "app.vk");
}

// <temporary>/bin/VKRuntimeExt/newstyle.so, and a library beside the folder
// (bin/outside.so) that no list may reach.
class Layout {
public:
    Layout() {
        char pattern[] = "/tmp/ozm-vkdext-XXXXXX";
        root_ = mkdtemp(pattern);
        fs::create_directories(root_ / "bin" / "VKRuntimeExt");
        fs::copy_file(OZM_EXT_NEW, folder() + "/newstyle.so");
        fs::copy_file(OZM_EXT_NEW, outside());
    }
    ~Layout() { fs::remove_all(root_); }
    std::string folder() const { return (root_ / "bin" / "VKRuntimeExt").string(); }
    std::string outside() const { return (root_ / "bin" / "outside.so").string(); }

private:
    fs::path root_;
};

bool mapped(const std::string& path) {
    std::ifstream maps("/proc/self/maps");
    std::stringstream text;
    text << maps.rdbuf();
    return text.str().find(path) != std::string::npos;
}

// A saved application whose stream lists `list`. It is saved without those
// extensions, whose records come first in the builtin numbers when restored, so its
// code calls no builtin by number (`x + x`, where `2 * x` would call the
// lapack group's mtimes).
std::string saved_with(const std::string& list) {
    AppWrapper app;
    EXPECT_EQ(app.create_block(1 << 20, false, NEWLINE_LF), 0);
    EXPECT_EQ(install_app_hooks(&app, kFunctions, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(compile(app.block, "variable n\ninit n = 1\n"
                                 "functions {@\nfunction y = twice(x)\n y = x + x;\n@}\n"),
              0);
    EXPECT_EQ(run(app.block, "kept = 7;"), 0);
    VkdParts parts = vkd_of(app.block);
    parts.extensions = list;
    return encode_vkd(parts);
}

TEST(VkdExtensions, ListedLibrariesLoadFromTheFolderOnly) {
    const Layout layout;
    struct Case {
        const char* list;
        int status;
        std::vector<std::string> missing;
        bool loaded; // newstyle's nadd registered
    };
    const Case cases[] = {
        {"newstyle", 0, {}, true},
        {"NewStyle.so;;newstyle", 0, {}, true},
        {"", 0, {}, false},
        {"newstyle;absent", ST_INIT_FAILED, {"absent"}, true},
        {"outside", ST_INIT_FAILED, {"outside"}, false},
        {"../outside", ST_INIT_FAILED, {"../outside"}, false},
        {"VKRuntimeExt/../outside.so;newstyle",
         ST_INIT_FAILED,
         {"VKRuntimeExt/../outside.so"},
         true},
        {"..\\outside", ST_INIT_FAILED, {"..\\outside"}, false},
        {"..", 0, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::string bytes = saved_with(c.list);
        HostExtensions extensions;
        AppWrapper app;
        ASSERT_EQ(app.create_block(256 << 10, false, NEWLINE_LF), 0);
        const std::string list = c.list;
        std::vector<std::string> missing;
        EXPECT_EQ(extensions.load_listed(block_engine(app.block), layout.folder(), list.data(),
                                         int32_t(list.size()), &missing),
                  c.missing.empty() ? 0 : ST_INIT_FAILED);
        EXPECT_EQ(missing, c.missing);
        const BuiltinRecord* const* tables;
        const int n = extensions.tables(&tables);
        EXPECT_EQ(n, c.loaded ? 1 : 0);
        ASSERT_EQ(install_app_hooks(&app, kFunctions, nullptr, 0, tables, n), 0);

        ByteStream s(bytes);
        const VkdExtensions check{HostExtensions::check_list, &extensions};
        EXPECT_EQ(restore_app_dump(nullptr, &app.block, nullptr, nullptr, s.get(), &check),
                  c.status);
        EXPECT_FALSE(mapped(layout.outside()));
        if (c.status == 0) {
            EXPECT_EQ(run(app.block, "assert(kept == 7 && twice(kept) == 14)"), 0);
        }
        if (c.loaded) {
            EXPECT_EQ(run(app.block, "assert(nadd(2, 3) == 5)"), 0);
        }
        // Refused or not, the block compiles and runs a VK file.
        EXPECT_EQ(compile(app.block, "variable q\ninit q = 1\n"), 0);
        EXPECT_EQ(run(app.block, "x = 1 + 1; assert(x == 2)"), 0);
    }
}

// A list that names a library twice, or tables in another order than the
// host registered them, is refused by the check.
TEST(VkdExtensions, CheckComparesWithTheRegisteredTables) {
    const Layout layout;
    HostExtensions extensions;
    AppWrapper app;
    ASSERT_EQ(app.create_block(256 << 10, false, NEWLINE_LF), 0);
    std::vector<std::string> missing;
    ASSERT_EQ(
        extensions.load_listed(block_engine(app.block), layout.folder(), "newstyle", 8, &missing),
        0);
    EngineContext* ctx = block_engine(app.block);
    // Loaded but not registered yet.
    EXPECT_EQ(HostExtensions::check_list(ctx, "newstyle", 8, &extensions), ST_INIT_FAILED);
    const BuiltinRecord* const* tables;
    const int n = extensions.tables(&tables);
    ASSERT_EQ(install_app_hooks(&app, kFunctions, nullptr, 0, tables, n), 0);
    ctx = block_engine(app.block);
    EXPECT_EQ(HostExtensions::check_list(ctx, "newstyle", 8, &extensions), 0);
    EXPECT_EQ(HostExtensions::check_list(ctx, "", 0, &extensions), ST_INIT_FAILED);
    EXPECT_EQ(HostExtensions::check_list(ctx, "./newstyle", 10, &extensions), ST_INIT_FAILED);
}

} // namespace
