// The console host: callbacks and the hook table; the block, its growth and
// the run loop are the host kit's.
//
// Hooks reach the host through their record's data word (the selector), so
// the table is built per host; it lives outside the engine's block, which
// only keeps its address.
#include "driver/host.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Set only by on_sigint and read by interrupted(). It is a volatile sig_atomic_t so a signal
// handler may write it.
volatile std::sig_atomic_t g_interrupted = 0;

// Also raises the kit's break request, which the engine's break poll reads.
void on_sigint(int) {
    g_interrupted = 1;
    HostKit::request_break();
}

// Example: 2 s and 5 ns gives 2000000005.
int64_t clock_ns(clockid_t id) {
    timespec t{};
    clock_gettime(id, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Clock slots hold the origin of each clock in nanoseconds.
int64_t g_clock_slots[4];

// A null slot uses the process slot g_clock_slots[0]. The result is the time since the old origin,
// even when reset then moves the origin to now.
double seconds_since(void* slot, int reset, clockid_t id) {
    int64_t* origin = slot ? static_cast<int64_t*>(slot) : g_clock_slots;
    const int64_t now = clock_ns(id);
    const double seconds = double(now - *origin) * 1e-9;
    if (reset) *origin = now;
    return seconds;
}

// Descriptors 1 and 3 both go to standard output. Any other descriptor gives null.
std::FILE* stream_of(int fd) {
    return fd == 2 ? stderr : fd == 1 || fd == 3 ? stdout : nullptr;
}

// "../x" fails on its '.' and '/'. An empty word passes only when allow_empty is set.
bool plain_word(const char* s, bool allow_empty) {
    if (*s == 0) return allow_empty;
    for (; *s; ++s) {
        const char c = *s;
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// The host pointer travels in the selector as the hook's data word. r is zeroed and at most size -
// 1 bytes are copied, so the name stays terminated. min_in carries the style.
BuiltinRecord hook_record(const void* fn, const char* name, uint8_t style, const void* host) {
    BuiltinRecord r{};
    r.handler = fn;
    r.selector = reinterpret_cast<uintptr_t>(host);
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.min_in = style;
    return r;
}

} // namespace

double monotonic_clock(void* slot, int, int reset, uintptr_t) {
    return seconds_since(slot, reset, CLOCK_MONOTONIC);
}

double monotonic_or_cpu_clock(void* slot, int cpu, int reset, uintptr_t) {
    return seconds_since(slot, reset, cpu ? CLOCK_PROCESS_CPUTIME_ID : CLOCK_MONOTONIC);
}

int console_write_hook(EngineContext*, int fd, const char* bytes, int length, uintptr_t) {
    std::FILE* f = stream_of(fd);
    if (f == nullptr) return ST_NOT_MY_DESCRIPTOR;
    // Errors appear after the output that came before them.
    if (f == stderr) std::fflush(stdout);
    if (length > 0 && std::fwrite(bytes, 1, size_t(length), f) != size_t(length))
        return ST_IO_ERROR;
    return ST_OK;
}

int console_iocontrol_hook(EngineContext*, int fd, int request, int64_t*, uintptr_t) {
    std::FILE* f = stream_of(fd);
    if (f == nullptr) return ST_NOT_MY_DESCRIPTOR;
    // Other requests are accepted with no effect.
    if (request == IOC_FLUSH || request == IOC_FFLUSH) std::fflush(f);
    return ST_OK;
}

int folder_source_hook(EngineContext*, const char* name, const char* ext, const char*, char* buffer,
                       int size, int* count, int, int* line, uint8_t*, uintptr_t data) {
    // The data word is the address of folders_ set in the constructor, so folders added later are
    // searched too. A null ext reads as no extension.
    const auto* folders = reinterpret_cast<const std::vector<std::string>*>(data);
    *count = 0;
    *line = 1;
    return read_source_file(*folders, name, ext ? ext : "", buffer, size, count);
}

int read_source_file(const std::vector<std::string>& folders, const char* name, const char* ext,
                     char* buffer, int size, int* count) {
    *count = 0;
    // A name or extension that could leave the folder is no source.
    if (!plain_word(name, false) || !plain_word(ext, true)) return ST_NOT_HERE;
    // The first folder whose file opens decides the result; later folders are not tried, even
    // after a failed read.
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + name;
        if (*ext) path += std::string(".") + ext;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) continue;
        // One extra byte is tried to tell a file that fills the buffer exactly from a longer one.
        // With size 100, a 100-byte file is OK, but a 101-byte file overflows. A negative size
        // reads nothing.
        const size_t n = std::fread(buffer, 1, size_t(size > 0 ? size : 0), f);
        const bool more = std::fgetc(f) != EOF;
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
        // A read error takes precedence over an overflow.
        if (failed) return ST_IO_ERROR;
        if (more) return ST_DATA_OVERFLOW;
        *count = int(n);
        return ST_OK;
    }
    return ST_NOT_HERE;
}

void install_break_handler() {
    std::signal(SIGINT, on_sigint);
}

bool interrupted() {
    return g_interrupted != 0;
}

// The two reading hooks share one handler and differ only in name. Their data word points at
// folders_, not at the host.
ConsoleHost::ConsoleHost(int level, size_t bytes, bool lapack) {
    hooks_[0] = hook_record(handler_address(console_write_hook), "+write", NEWLINE_LF, this);
    hooks_[1] = hook_record(handler_address(console_iocontrol_hook), "+iocontrol", 0, this);
    hooks_[2] = hook_record(handler_address(folder_source_hook), "+readlib", 0, &folders_);
    hooks_[3] = hook_record(handler_address(folder_source_hook), "+readfn", 0, &folders_);
    // Each early return leaves ok_ false, so ctx() gives null.
    if (kit_.start(bytes) != 0) return;
    EngineContext* ctx = kit_.ctx();
    engine_copy_tables(ctx, false);
    engine_set_host_word(ctx, reinterpret_cast<uintptr_t>(this));
    engine_set_optimization(ctx, level);
    engine_allow_extensions(ctx, true);
    engine_set_growth_offer(ctx, 1);
    engine_reset(ctx);
    const BuiltinRecord* tables[] = {hooks_};
    if (kit_.register_libraries(tables, 1, lapack) != 0) return;
    ctx = kit_.ctx();
    // The clock keeps its origins in the process slots.
    engine_set_clock(ctx, monotonic_clock, reinterpret_cast<uint8_t*>(g_clock_slots), 0, 0);
    engine_set_break_poll(ctx, HostKit::break_requested, 0);
    engine_set_charsets(ctx, utf8_bom_length, utf8_decode_chars, utf8_encode_chars);
    // Resets the process slot so that clock readings count from the start of this host.
    monotonic_clock(nullptr, 1, 1, 0);
    ok_ = true;
}
