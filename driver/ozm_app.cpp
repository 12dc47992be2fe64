// ozm-app: runs the commands of a script (and of -e and -c) on the runtime's
// instance block, headless. A failing command shows its message and the
// line that gave it and ends the run with status 1; 2 is a usage error, 130
// a run stopped by SIGINT (in a command, a VK file's init handlers or a
// restore alike).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "driver/app_host.h"
#include "driver/host.h"

namespace {

// Asked for, it goes to standard output; after a usage error, to standard
// error.
void usage(std::FILE* out = stderr) {
    std::fputs(
        "usage: ozm-app [-O1] [-L DIR]... [--mem N] [--max-mem N] [--always-move] [--no-init]\n"
        "               [-e TEXT] [-c CMD]... [-s SCRIPT|-] [FILE.vkd | --embedded FILE]\n"
        "               [FILE.vk]...\n"
        "a saved application (FILE.vkd, or the stream appended to FILE) is restored\n"
        "first, with the extension libraries it lists from VKRuntimeExt beside ozm-app;\n"
        "each FILE.vk is compiled into an instance, in order, before the commands;\n"
        "evals run in the base workspace on behalf of the current instance (vkcall,\n"
        "vkcurrentinstance), which does not see its variables (print shows them)\n"
        "commands (one per -c or script line):\n",
        out);
    std::fputs(AppHost::command_usage().c_str(), out);
}

bool parse_bytes(const char* text, int64_t* out) {
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != 0 || v <= 0 || v > INT32_MAX) return false;
    *out = v;
    return true;
}

// One command with where it came from, for the message of a failure.
struct Command {
    std::string text;
    std::string where;
};

bool read_script(const char* path, std::vector<Command>* out) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (std::strcmp(path, "-") != 0) {
        file.open(path);
        if (!file) return false;
        in = &file;
    }
    std::string line;
    for (int n = 1; std::getline(*in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        out->push_back({line.substr(start), std::string(path) + ":" + std::to_string(n)});
    }
    return true;
}

// The status of a run that failed: 130 when SIGINT stopped it.
int failed() {
    return interrupted() ? 130 : 1;
}

} // namespace

int main(int argc, char** argv) {
    AppHost::Options options;
    std::vector<Command> commands;
    std::vector<std::string> vk_files;
    const char* script = nullptr;
    std::string saved; // the saved application to restore
    bool embedded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg.size() == 3 && arg.compare(0, 2, "-O") == 0 && arg[2] >= '0' && arg[2] <= '4') {
            options.level = arg[2] - '0';
        } else if (arg == "-L" && has_value) {
            options.folders.emplace_back(argv[++i]);
        } else if (arg == "--mem" && has_value) {
            if (!parse_bytes(argv[++i], &options.bytes)) return usage(), 2;
        } else if (arg == "--max-mem" && has_value) {
            if (!parse_bytes(argv[++i], &options.max_bytes)) return usage(), 2;
        } else if (arg == "--always-move") {
            options.always_move = true;
        } else if (arg == "--no-init") {
            options.no_init = true;
        } else if (arg == "-e" && has_value) {
            commands.push_back({std::string("eval ") + argv[++i], "-e"});
        } else if (arg == "-c" && has_value) {
            commands.push_back({argv[++i], "-c"});
        } else if (arg == "-s" && has_value) {
            script = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg == "--embedded" && has_value && saved.empty()) {
            saved = argv[++i];
            embedded = true;
        } else if (arg.size() > 4 && arg.compare(arg.size() - 4, 4, ".vkd") == 0 && saved.empty()) {
            saved = arg;
        } else if (arg.size() > 3 && arg.compare(arg.size() - 3, 3, ".vk") == 0) {
            vk_files.push_back(arg);
        } else {
            std::fprintf(stderr, "ozm-app: %s: not an option or a file ozm-app can use\n", argv[i]);
            usage();
            return 2;
        }
    }
    if (script != nullptr && !read_script(script, &commands)) {
        std::fprintf(stderr, "ozm-app: cannot read %s\n", script);
        return 2;
    }

    // The saved application's extensions register with the host's tables;
    // a list that cannot be read stops the restore below.
    if (!saved.empty()) AppRuntime::saved_extensions(saved, embedded, &options.extensions);
    install_break_handler();
    AppHost host(options);
    AppRuntime& app = host.runtime();
    if (app.status() != 0) {
        std::fprintf(stderr, "ozm-app: %s\n", app.error_text(app.status()));
        return 1;
    }
    if (!saved.empty()) {
        // A restore replaces the regions: VK files compile into its block.
        const int st = app.restore(saved, embedded);
        // A quit the application asked for is a normal end.
        if (app.quitting()) return app.quit_status();
        if (st != 0) {
            std::fprintf(stderr, "ozm-app: %s: %s\n", saved.c_str(), app.error_text(st));
            return failed();
        }
    }
    for (const std::string& path : vk_files) {
        const int st = app.load_vk(path);
        if (app.quitting()) return app.quit_status();
        if (st == 0) continue;
        std::fflush(stdout);
        std::fprintf(stderr, "ozm-app: %s: %s\n", path.c_str(), host.error_text(st).c_str());
        return failed();
    }
    for (const Command& c : commands) {
        const int st = host.run_command(c.text);
        if (app.quitting()) return app.quit_status();
        if (st == 0 && !interrupted()) continue;
        if (st == 0) return 130;
        if (st == AppPictures::kTold) return 1;
        if (st == AppRuntime::kUnknownCommand) {
            std::fprintf(stderr, "ozm-app: %s: unknown command: %s\n", c.where.c_str(),
                         c.text.c_str());
            return 2;
        }
        std::fflush(stdout);
        // A paint that SIGINT stopped leaves no error of the engine's.
        const char* text = st == ST_HALTED ? "Execution halted" : app.error_text(st);
        std::fprintf(stderr, "ozm-app: %s: %s\n  in: %s\n", c.where.c_str(), text, c.text.c_str());
        return st == ST_HALTED ? 130 : failed();
    }
    return interrupted() ? 130 : 0;
}
