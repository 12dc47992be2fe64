// The console host: block, growth, callbacks and the hook table.
//
// Hooks reach the host through their record's data word (the selector), so
// the table is built per host; it lives outside the engine's block, which
// only keeps its address.
#include "driver/host.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/compiler/cmdline.h"
#include "engine/core/errors.h"
#include "engine/core/hooks.h"
#include "engine/core/stream.h"
#include "engine/core/utf8.h"
#include "engine/core/varblock.h"
#include "system/libraries.h"

namespace {

volatile std::sig_atomic_t g_break = 0;

void on_sigint(int) {
    g_break = 1;
}

int poll_break_flag(uintptr_t) {
    return g_break != 0;
}

int64_t monotonic_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Clock slots hold the origin of each clock in nanoseconds.
int64_t g_clock_slots[4];

// Seconds since the slot's origin; with reset, the origin becomes now.
double monotonic_clock(void* slot, int, int reset, uintptr_t) {
    int64_t* origin = slot ? static_cast<int64_t*>(slot) : g_clock_slots;
    const int64_t now = monotonic_ns();
    const double seconds = double(now - *origin) * 1e-9;
    if (reset) *origin = now;
    return seconds;
}

std::FILE* stream_of(int fd) {
    return fd == 2 ? stderr : fd == 1 || fd == 3 ? stdout : nullptr;
}

int write_hook(EngineContext*, int fd, const char* bytes, int length, uintptr_t) {
    std::FILE* f = stream_of(fd);
    if (f == nullptr) return ST_NOT_MY_DESCRIPTOR;
    // Errors appear after the output that came before them.
    if (f == stderr) std::fflush(stdout);
    if (length > 0 && std::fwrite(bytes, 1, size_t(length), f) != size_t(length))
        return ST_IO_ERROR;
    return ST_OK;
}

int iocontrol_hook(EngineContext*, int fd, int request, int32_t*, uintptr_t) {
    std::FILE* f = stream_of(fd);
    if (f == nullptr) return ST_NOT_MY_DESCRIPTOR;
    if (request == IOC_FLUSH || request == IOC_FFLUSH) std::fflush(f);
    return ST_OK;
}

int read_source_hook(EngineContext*, const char* name, const char* ext, const char*, char* buffer,
                     int size, int* count, int, int* line, uint8_t*, uintptr_t data) {
    const auto* host = reinterpret_cast<const ConsoleHost*>(data);
    *count = 0;
    *line = 1;
    return read_source_file(host->source_folders(), name, ext ? ext : "", buffer, size, count);
}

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

BuiltinRecord hook_record(const void* fn, const char* name, uint8_t style, const void* host) {
    BuiltinRecord r{};
    r.handler = fn;
    r.selector = reinterpret_cast<uintptr_t>(host);
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.min_in = style;
    return r;
}

} // namespace

int read_source_file(const std::vector<std::string>& folders, const char* name, const char* ext,
                     char* buffer, int size, int* count) {
    *count = 0;
    // A name or extension that could leave the folder is no source.
    if (!plain_word(name, false) || !plain_word(ext, true)) return ST_NOT_HERE;
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + name;
        if (*ext) path += std::string(".") + ext;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) continue;
        const size_t n = std::fread(buffer, 1, size_t(size > 0 ? size : 0), f);
        const bool more = std::fgetc(f) != EOF;
        const bool failed = std::ferror(f) != 0;
        std::fclose(f);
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

ConsoleHost::ConsoleHost(int level, size_t bytes) {
    hooks_[0] = hook_record(handler_address(write_hook), "+write", NEWLINE_LF, this);
    hooks_[1] = hook_record(handler_address(iocontrol_hook), "+iocontrol", 0, this);
    hooks_[2] = hook_record(handler_address(read_source_hook), "+readlib", 0, this);
    hooks_[3] = hook_record(handler_address(read_source_hook), "+readfn", 0, this);
    block_ = std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
    if (block_ == nullptr || engine_start(bytes, block_, &ctx_) != 0) {
        ctx_ = nullptr;
        return;
    }
    size_ = bytes;
    ctx_->copy_tables = 0;
    ctx_->host_word = reinterpret_cast<uintptr_t>(this);
    ctx_->optimization = level;
    ctx_->lang_extensions = 1;
    ctx_->grow_in_run = 1;
    engine_reset(ctx_);
    const BuiltinRecord* tables[] = {hooks_};
    int st;
    while ((st = register_system_libraries(ctx_, tables, 1)) == ST_DATA_OVERFLOW)
        if (!grow(st)) break;
    if (st != 0) {
        ctx_ = nullptr;
        return;
    }
    ctx_->clock_fn = monotonic_clock;
    ctx_->clock_slots = reinterpret_cast<uint8_t*>(g_clock_slots);
    ctx_->break_fn = poll_break_flag;
    ctx_->bom_length_fn = utf8_bom_length;
    ctx_->charset_decode_fn = utf8_decode_chars;
    ctx_->charset_encode_fn = utf8_encode_chars;
    monotonic_clock(nullptr, 1, 1, 0);
}

ConsoleHost::~ConsoleHost() {
    std::free(block_);
}

bool ConsoleHost::grow(int overflow) {
    int64_t next = 0;
    if (!grow_size_policy(0, &next, 0, int64_t(size_))) return false;
    const size_t bytes = size_t(next);
    void* moved = std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
    if (moved == nullptr) return false;
    engine_to_offsets(ctx_);
    std::memcpy(moved, block_, size_);
    std::free(block_);
    block_ = moved;
    ctx_ = static_cast<EngineContext*>(moved);
    // A refused re-layout keeps the areas as they were, inside the larger
    // block.
    const int st = engine_from_offsets(ctx_, bytes, overflow);
    size_ = bytes;
    return st == 0;
}

namespace {

// Free room wanted before a text runs, as a share of each area (1/kShare)
// and at least kMinFree bytes, so that most texts run without stopping to
// grow the block.
constexpr int64_t kShare = 4;
constexpr int64_t kMinFree = 256 * 1024;

bool short_of(int64_t free_bytes, int64_t cap_bytes) {
    return free_bytes < cap_bytes / kShare || free_bytes < kMinFree;
}

} // namespace

void ConsoleHost::make_room() {
    for (int round = 0; round < 8; ++round) {
        const EngineContext* c = ctx_;
        int overflow = 0;
        if (short_of(8 * (int64_t(c->data_cap) - c->data_top), 8 * int64_t(c->data_cap)))
            overflow = ST_DATA_OVERFLOW;
        else if (short_of(4 * (int64_t(c->desc_cap) - c->desc_top), 4 * int64_t(c->desc_cap)))
            overflow = ST_STACK_OVERFLOW;
        else if (short_of(2 * (int64_t(c->code_units) + c->sym_bytes / 2 - c->code_used),
                          2 * int64_t(c->code_units)))
            overflow = ST_CODE_OVERFLOW;
        else if (short_of(8 * (int64_t(c->var_cells) - variable_cells_used(ctx_)),
                          8 * int64_t(c->var_cells)))
            overflow = ST_VARIABLE_OVERFLOW;
        if (overflow == 0 || !grow(overflow)) return;
    }
}

int ConsoleHost::compile_with_growth(const char* text, size_t length) {
    for (;;) {
        make_room();
        const int st = run_command_line(ctx_, text, int64_t(length));
        if (!status_asks_growth(st)) return st;
        if (!grow(st)) {
            // The area stays full: the text cannot run.
            err_display(ctx_, st, true);
            return st;
        }
    }
}

int ConsoleHost::run_text(const char* text, size_t length) {
    if (length > size_t(INT32_MAX)) return ST_TOO_LARGE;
    int st = compile_with_growth(text, length);
    if (st != ST_SUSPENDED) return st;
    for (;;) {
        st = engine_run(ctx_, 0);
        if (st == ST_HALTED) g_break = 0;
        if (st == ST_SUSPENDED) continue;
        if (!status_asks_growth(st)) break;
        // An instruction asked for room and will run again; when the block
        // cannot grow, it runs once more without that offer and fails.
        if (!grow(st)) ctx_->grow_in_run = 0;
    }
    ctx_->grow_in_run = 1;
    // An error leaves the frames of the run; the next text starts from the
    // base workspace.
    if (st != 0) leave_frames(ctx_, 0);
    return st;
}
