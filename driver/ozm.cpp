// The console driver of the engine: runs program files and texts as command
// lines of the base workspace.
//
//   ozm [-O1] [--no-lapack] [-L DIR]... [-e TEXT | FILE]...
//
// Output goes to standard output, errors with their location to standard
// error. Files and texts run in the order given, in one workspace; the
// first one that ends with an error ends the run with status 1 (130 when
// halted by SIGINT). Files left open are closed at the end; one that cannot
// be written or closed makes the status 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/host.h"

namespace {

struct Job {
    bool is_text;
    std::string value;
};

void usage(std::FILE* f) {
    std::fprintf(f, "usage: ozm [-O1] [--no-lapack] [-L DIR]... [-e TEXT | FILE]...\n"
                    "  -O1     compile at optimisation level 1 (default 4)\n"
                    "  --no-lapack  leave the lapack group out (tests of the builtins it shadows)\n"
                    "  -L DIR  find library sources (.lml) and function files (.m) in DIR\n"
                    "  -e TEXT run TEXT as command lines\n"
                    "  FILE    a program file; - reads standard input\n");
}

// The longest program text: the compiler copies a text into the descriptor
// stack a word per byte, and a quarter of the largest block is the most
// that stack can have.
constexpr size_t kMaxProgramBytes = size_t(1) << 29;

// Reads a program whole; *too_long when it goes beyond kMaxProgramBytes,
// which it is not read past (a device may never end).
bool read_file(const std::string& path, std::string* text, bool* too_long) {
    *too_long = false;
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        if (n > kMaxProgramBytes - text->size()) {
            *too_long = true;
            break;
        }
        text->append(chunk, n);
    }
    const bool ok = std::ferror(f) == 0;
    if (f != stdin) std::fclose(f);
    // A UTF-8 byte-order mark is no part of the program.
    if (text->compare(0, 3, "\xEF\xBB\xBF") == 0) text->erase(0, 3);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    int level = 4;
    bool lapack = true;
    std::vector<std::string> folders;
    std::vector<Job> jobs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-O1" || arg == "-O4") {
            level = arg[2] - '0';
        } else if (arg == "-L" || arg == "-e") {
            if (i + 1 >= argc) {
                usage(stderr);
                return 2;
            }
            if (arg == "-L")
                folders.push_back(argv[++i]);
            else
                jobs.push_back({true, argv[++i]});
        } else if (arg.rfind("-L", 0) == 0 && arg.size() > 2) {
            folders.push_back(arg.substr(2));
        } else if (arg == "--no-lapack") {
            lapack = false;
        } else if (arg == "--version") {
            std::printf("%s\n", engine_version());
            return 0;
        } else if (arg == "-h" || arg == "--help") {
            usage(stdout);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "ozm: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        } else {
            jobs.push_back({false, arg});
        }
    }
    if (jobs.empty()) {
        std::printf("%s\n", engine_version());
        usage(stderr);
        return 0;
    }

    ConsoleHost host(level, size_t(32) << 20, lapack);
    if (!host.ok()) {
        std::fprintf(stderr, "ozm: the engine did not start\n");
        return 1;
    }
    for (const std::string& folder : folders)
        host.add_source_folder(folder);
    install_break_handler();

    int status = 0;
    for (const Job& job : jobs) {
        std::string text;
        bool too_long = false;
        if (job.is_text) {
            text = job.value;
        } else if (!read_file(job.value, &text, &too_long)) {
            std::fprintf(stderr, "ozm: cannot read %s: %s\n", job.value.c_str(),
                         std::strerror(errno));
            status = 1;
            break;
        }
        if (too_long || text.size() > kMaxProgramBytes) {
            std::fprintf(stderr, "ozm: %s is longer than %zu bytes, the most a program may have\n",
                         job.is_text ? "the -e text" : job.value.c_str(), kMaxProgramBytes);
            status = 1;
            break;
        }
        const int st = host.run_text(text.data(), text.size());
        std::fflush(stdout);
        if (st != 0 || interrupted()) {
            status = st == ST_HALTED || interrupted() ? 130 : 1;
            break;
        }
    }
    // Files left open are closed here; data that cannot be written is an
    // error, never lost in silence.
    if (host.close_files() != 0) {
        std::fprintf(stderr, "ozm: a file could not be written or closed\n");
        if (status == 0) status = 1;
    }
    return interrupted() ? 130 : status;
}
