// ozm-pack: makes a program of an application. The VK files are compiled
// (and initialised) as ozm-app does, the commands run on them as a session
// would, and the block is saved as a stream behind a copy of ozm-shell,
// whose last four bytes give the stream's offset (little-endian). The
// shell registers ozm-app's tables, so the saved builtin numbers agree.
//   ozm-pack SHELL OUT [-L DIR]... [-c CMD]... FILE.vk...
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver/app_host.h"

namespace {

int fail(const std::string& what) {
    std::fprintf(stderr, "ozm-pack: %s\n", what.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: ozm-pack SHELL OUT [-L DIR]... [-c CMD]... FILE.vk...\n");
        return 2;
    }
    const std::string shell = argv[1], out = argv[2];
    AppHost::Options options;
    std::vector<std::string> commands, files;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-c" && i + 1 < argc)
            commands.emplace_back(argv[++i]);
        else if (arg == "-L" && i + 1 < argc)
            options.folders.emplace_back(argv[++i]);
        else
            files.push_back(arg);
    }

    AppHost host{options};
    AppRuntime& app = host.runtime();
    if (app.status() != 0) return fail(app.error_text(app.status()));
    for (const std::string& f : files)
        if (int st = app.load_vk(f)) return fail(f + ": " + host.error_text(st));
    for (const std::string& c : commands)
        if (int st = host.run_command(c)) return fail(c + ": " + app.error_text(st));

    std::ifstream in(shell, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in || bytes.empty()) return fail("cannot read " + shell);
    if (bytes.size() > UINT32_MAX) return fail(shell + " is too large to carry an application");
    const uint32_t at = uint32_t(bytes.size());
    bytes += app.saved_stream();
    const uint8_t offset[4] = {uint8_t(at), uint8_t(at >> 8), uint8_t(at >> 16), uint8_t(at >> 24)};
    bytes.append(reinterpret_cast<const char*>(offset), 4);

    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (f == nullptr) return fail("cannot write " + out);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written) return fail("cannot write " + out);
    ::chmod(out.c_str(), 0755);
    return 0;
}
