// The console host of ozm-app: the runtime's options, its output and its
// dialogs.
#include "driver/app_host.h"

#include <cstdio>
#include <cstring>

#include "driver/host.h"

namespace {

// Connects the ozm-app runtime to the console. Options are built with console write, buffering and
// I/O-control hooks plus two source records bound to the host's folder list. AppHost takes
// commands first: `draw` (unless a transcript) and `probe` go to the picture helper, `dialog`
// queues an answer, and everything else goes to the runtime. Runtime dialogs are echoed to stdout
// and take queued answers in order; when the queue is empty, they cancel.
int buffering_hook(EngineContext*, int fd, int, uintptr_t) {
    return fd == 1 || fd == 2 || fd == 3 ? ST_OK : ST_NOT_MY_DESCRIPTOR;
}

BuiltinRecord source_record(const char* name, const std::vector<std::string>* folders) {
    // Value-initialised, so the name's last byte stays zero and a truncated name is still
    // terminated.
    BuiltinRecord r{};
    r.handler = handler_address(folder_source_hook);
    // The folder list travels as the record's selector, so it must outlive the runtime.
    r.selector = reinterpret_cast<uintptr_t>(folders);
    std::strncpy(r.name, name, sizeof r.name - 1);
    return r;
}

AppRuntime::Options runtime_options(const AppHost::Options& options,
                                    const std::vector<std::string>* folders, RuntimeHost* host) {
    AppRuntime::Options o;
    o.host = host;
    o.level = options.level;
    o.bytes = options.bytes;
    o.max_bytes = options.max_bytes;
    o.always_move = options.always_move;
    o.no_init = options.no_init;
    o.write = console_write_hook;
    o.buffering = buffering_hook;
    o.control = console_iocontrol_hook;
    o.records = {source_record("+readlib", folders), source_record("+readfn", folders)};
    o.engine_clock = monotonic_clock;
    o.header_clock = monotonic_or_cpu_clock;
    o.extensions = options.extensions;
    return o;
}

} // namespace

AppHost::AppHost(const Options& options)
    : folders_(options.folders), runtime_(runtime_options(options, &folders_, this)) {
    for (const std::string& name : runtime_.missing_extensions())
        std::fprintf(stderr, "ozm-app: extension library \"%s\" is not in %s or cannot be loaded\n",
                     name.c_str(), AppRuntime::extension_folder().c_str());
}

// For "draw out.png 2", name is "draw" and rest is "out.png 2". A line with no blank keeps the
// whole line as name, and rest is empty, because both finds return npos.
int AppHost::run_command(const std::string& line) {
    const size_t end = line.find_first_of(" \t");
    const std::string name = line.substr(0, end);
    const size_t from = line.find_first_not_of(" \t", end);
    const std::string rest = from == std::string::npos ? std::string() : line.substr(from);
    // A rest of "-" or starting "- " asks for a transcript, so that draw falls through to the
    // runtime.
    const bool transcript = rest == "-" || rest.compare(0, 2, "- ") == 0;
    if (name == "draw" && !transcript) return pictures_.draw(runtime_, rest);
    if (name == "probe") return pictures_.probe(rest);
    if (name != "dialog") return runtime_.run_command(line);
    const std::string& answer = rest;
    // "cancel" queues a refusal. Any other text, even empty, is queued as an accepted answer.
    answers_.push_back(answer == "cancel" ? Answer{false, {}} : Answer{true, answer});
    return 0;
}

std::string AppHost::error_text(int status) const {
    std::string text = runtime_.error_text(status);
    if (status != ST_LIBRARY_NOT_FOUND) return text;
    text += "; looked in ";
    // With folders {"a", "b"} this yields "...; looked in a, b, the current folder".
    for (const std::string& folder : folders_)
        text += folder + ", ";
    return text + "the current folder";
}

std::string AppHost::command_usage() {
    return AppRuntime::command_usage() +
           "  dialog TEXT answer the next dialog with TEXT ('cancel' cancels; no answer\n"
           "              left cancels too)\n"
           "  draw FILE [SCALE] [copy]  write the current figure as FILE.png, .svg or\n"
           "              .pdf (a PNG SCALE x its size in pixels; copy: the Copy\n"
           "              command's picture)\n"
           "  probe X Y #RRGGBB [TOL]  the last PNG's pixel at (X, Y) has that colour\n"
           "              within TOL (32) per channel; probe X0 Y0 X1 Y1 [not] #RRGGBB [TOL]\n"
           "              every pixel of that rectangle has it (not: some pixel has not)\n";
}

void AppHost::print(const char* text, size_t length) {
    std::fwrite(text, 1, length, stdout);
}

void AppHost::status(const char* text) {
    std::printf("status: %s\n", text);
}

bool AppHost::dialog(const char* title, int title_length, const char* prompt, int prompt_length,
                     char* text, int capacity, int* length, bool, bool) {
    std::string shown = "dialog [" + std::string(title, size_t(title_length)) + "] " +
                        std::string(prompt, size_t(prompt_length));
    if (text != nullptr) shown += ": " + std::string(text, size_t(*length));
    std::fflush(stdout);
    std::fprintf(stdout, "%s\n", shown.c_str());
    std::fflush(stdout);
    if (answers_.empty()) return false;
    const Answer a = answers_.front();
    answers_.pop_front();
    if (!a.ok) return false;
    if (text == nullptr) return true;
    // The copy is cut to leave room for the terminator: capacity 4 and answer "hello" give "hel".
    const size_t n = a.text.size() < size_t(capacity) ? a.text.size() : size_t(capacity - 1);
    std::memcpy(text, a.text.data(), n);
    text[n] = 0;
    *length = int(n);
    return true;
}
