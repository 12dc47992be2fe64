// The tests' saver of applications (the system only restores them): runs
// VK files and commands in an ozm-app host, as ozm-app would, and writes
// the block as a `.vkd` stream with the tests' writer. With --embedded the
// stream follows a stand-in executable and its offset ends the file. A
// line "# extensions NAMES" of the script has the host load and register
// those extensions (from VKRuntimeExt beside this executable), and the
// stream lists them.
//   vkd_save OUT [--embedded] [-s SCRIPT] [FILE.vk]...
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "driver/app_host.h"
#include "runtime/saved/vkd_writer.h"
#include "tests/engine/core/image_writer.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vkd_save OUT [--embedded] [-s SCRIPT] [FILE.vk]...\n");
        return 2;
    }
    const std::string out = argv[1];
    bool embedded = false;
    AppHost::Options options;
    std::vector<std::string> commands, files;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--embedded") {
            embedded = true;
        } else if (arg == "-s" && i + 1 < argc) {
            std::ifstream script(argv[++i]);
            const std::string listed = "# extensions ";
            for (std::string line; std::getline(script, line);)
                if (line.compare(0, listed.size(), listed) == 0)
                    options.extensions = line.substr(listed.size());
                else if (!line.empty() && line[0] != '#')
                    commands.push_back(line);
        } else {
            files.push_back(arg);
        }
    }
    AppHost host(options);
    if (host.status() != 0) return 1;
    for (const std::string& f : files)
        if (host.runtime().load_vk(f) != 0) return 1;
    for (const std::string& c : commands)
        if (host.run_command(c) != 0) return 1;
    VkdParts parts = vkd_of(host.runtime().block());
    parts.extensions = options.extensions;
    std::string bytes = encode_vkd(parts);
    if (embedded) {
        const std::string program = "a stand-in for the executable\n";
        const uint32_t at = uint32_t(program.size());
        bytes = program + bytes + bytes_at(&at, 4);
    }
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) return 1;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}
