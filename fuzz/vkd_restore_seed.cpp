// Writes starting streams for the restore's fuzz target into the folder
// given: a block with one VK application saved by the tests' writer, as a
// stream and as uncompressed blocks (the target's two input forms).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/seed_file.h"
#include "fuzz/vkd_raw.h"
#include "runtime/runtime_library.h"
#include "runtime/vk/vk_compiler.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vkd_restore_seed FOLDER\n");
        return 2;
    }
    // The target's block: 2 MiB with the runtime's table.
    constexpr size_t kBytes = size_t(1) << 21;
    void* memory = std::aligned_alloc(16, kBytes);
    InstanceBlockHeader* block = nullptr;
    if (memory == nullptr ||
        init_instance_block(int64_t(kBytes), memory, &block, false, false, 0, 1) != 0)
        return 1;
    const BuiltinRecord* tables[] = {kRuntimeLibraryTable};
    if (register_system_libraries(block_engine(block), tables, 1) != 0) return 1;
    const char text[] = "title \"Seed\"\nvariable a\ninit a = 1\nrestore a = 2\nidle a = a\n"
                        "beginlanguage \"English;en\"\nendlanguage\n"
                        "figure \"f\"\ndraw disp(a)\n"
                        "functions {@\nfunction y = twice(x)\n y = 2 * x;\n@}\n";
    int32_t id = -1;
    if (compile_vk_file(block, text, int64_t(sizeof text - 1), &id, "seed.vk") != 0) return 1;
    const VkdParts v = vkd_of(block, "the application's text");
    const std::string folder = argv[1];
    const bool ok = write_seed_file(folder + "/app", std::string(1, '\0') + encode_vkd(v)) &&
                    write_seed_file(folder + "/app-raw", std::string(1, '\1') + raw_vkd_of(v));
    std::free(memory);
    return ok ? 0 : 1;
}
