// A real runtime for the window's parts: an application compiled from a VK
// text of the test's own, its output (descriptors 1 and 2) kept as text.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "runtime/runtime.h"
#include "shell/runtime_port.h"

class VkApp : public RuntimeHost {
public:
    std::string output;

    VkApp() {
        AppRuntime::Options options;
        options.host = this;
        options.write = write_hook;
        options.buffering = buffering_hook;
        options.hook_data = reinterpret_cast<uintptr_t>(&output);
        runtime = std::make_unique<AppRuntime>(options);
        port = std::make_unique<AppRuntimePort>(*runtime);
    }
    // Compiles the text as the test's VK file: 0 or the status.
    int load(const std::string& text) {
        const std::string path = ::testing::TempDir() + "shell_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".vk";
        std::ofstream(path) << text;
        return runtime->load_vk(path);
    }
    void print(const char* text, size_t length) override { output.append(text, length); }

    std::unique_ptr<AppRuntime> runtime;
    std::unique_ptr<AppRuntimePort> port;

private:
    static int write_hook(EngineContext*, int fd, const char* bytes, int length, uintptr_t data) {
        if (fd != 1 && fd != 2) return 302;
        reinterpret_cast<std::string*>(data)->append(bytes, size_t(length));
        return 0;
    }
    static int buffering_hook(EngineContext*, int fd, int, uintptr_t) {
        return fd == 1 || fd == 2 ? 0 : 302;
    }
};
