// The host kit: block, growth, the run loop and the break request.
#include "system/host_kit.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <malloc.h>
#include <sys/mman.h>

#include "engine/core/frames.h"
#include "engine/core/stream.h"
#include "engine/core/varblock.h"

namespace {

size_t round16(size_t n) {
    return (n + 15) & ~size_t(15);
}

// A large block is mapped pages, which fault in one at a time when first
// written: huge pages make the first pass over a large value several times
// cheaper. Only a hint, given for the whole mapping (the usable size reaches
// its end), so that the mapping stays one piece that realloc can remap.
void* with_huge_pages(void* block, size_t bytes) {
    constexpr size_t kHugeFrom = size_t(8) << 20, kPage = 4096;
    if (block == nullptr || bytes < kHugeFrom) return block;
    const auto at = reinterpret_cast<uintptr_t>(block);
    const uintptr_t from = at & ~(kPage - 1);
    const uintptr_t to = (at + malloc_usable_size(block)) & ~(kPage - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    return block;
}

class HeapBlocks : public BlockAllocator {
public:
    void* allocate(size_t bytes) override {
        return with_huge_pages(std::aligned_alloc(16, round16(bytes)), bytes);
    }
    void release(void* block) override { std::free(block); }
    // Large blocks are mapped pages, which realloc remaps instead of copying.
    void* resize(void* block, size_t, size_t bytes) override {
        void* p = with_huge_pages(std::realloc(block, round16(bytes)), bytes);
        if (p == nullptr || reinterpret_cast<uintptr_t>(p) % 16 == 0) return p;
        // Not aligned as promised: an aligned copy, and the old block goes.
        void* aligned = std::aligned_alloc(16, round16(bytes));
        if (aligned != nullptr) std::memcpy(aligned, p, bytes);
        std::free(p);
        return aligned;
    }
};

volatile std::sig_atomic_t g_break = 0;

// Free room wanted before a text runs, as a share of each area (1/kShare)
// and at least kMinFree bytes.
constexpr int64_t kShare = 4;
constexpr int64_t kMinFree = 256 * 1024;

bool short_of(int64_t free_bytes, int64_t cap_bytes) {
    return free_bytes < cap_bytes / kShare || free_bytes < kMinFree;
}

// The room an area must gain to have its share free: g more bytes give
// free + g >= (cap + g) / kShare and free + g >= kMinFree.
int64_t shortage(int64_t free_bytes, int64_t cap_bytes) {
    const int64_t share = (cap_bytes - kShare * free_bytes) / (kShare - 1) + 1;
    return std::max({share, kMinFree - free_bytes, int64_t(0)});
}

} // namespace

void* BlockAllocator::resize(void*, size_t, size_t) {
    return nullptr;
}

BlockAllocator& heap_blocks() {
    static HeapBlocks heap;
    return heap;
}

void* PatternBlocks::allocate(size_t bytes) {
    void* p = heap_blocks().allocate(bytes);
    if (p != nullptr) std::memset(p, first_ ? 0xA5 : 0x5A, round16(bytes));
    first_ = false;
    return p;
}

void PatternBlocks::release(void* block) {
    heap_blocks().release(block);
}

HostKit::~HostKit() {
    if (block_ != nullptr) memory_.release(block_);
}

int HostKit::start(size_t bytes) {
    void* block = memory_.allocate(bytes);
    if (block == nullptr) return ST_INIT_FAILED;
    if (block_ != nullptr) memory_.release(block_);
    block_ = block;
    size_ = bytes;
    ctx_ = nullptr;
    return engine_start(bytes, block_, &ctx_);
}

void HostKit::take_block(void* block, size_t bytes) {
    if (block_ != nullptr && block_ != block) memory_.release(block_);
    block_ = block;
    size_ = bytes;
    ctx_ = static_cast<EngineContext*>(block);
}

int HostKit::grow_to(size_t bytes, int overflow) {
    engine_to_offsets(ctx_);
    void* moved = bytes > size_ ? memory_.resize(block_, size_, bytes) : nullptr;
    if (moved == nullptr) {
        moved = memory_.allocate(bytes);
        if (moved == nullptr) {
            engine_from_offsets(ctx_, 0, 0);
            return overflow >= 1 && overflow <= 6 ? overflow : ST_TOO_LARGE;
        }
        std::memcpy(moved, block_, std::min(size_, bytes));
        memory_.release(block_);
    }
    block_ = moved;
    size_ = bytes;
    ctx_ = static_cast<EngineContext*>(moved);
    // A refused re-layout keeps the areas as they were, inside the new block.
    return engine_from_offsets(ctx_, bytes, overflow);
}

void HostKit::attach(EngineGrower& grower) {
    if (block_ != nullptr) memory_.release(block_);
    block_ = nullptr;
    size_ = 0;
    grower_ = &grower;
    ctx_ = grower.engine();
}

bool HostKit::grow(int overflow) {
    if (grower_ != nullptr) {
        // The instance block grows by its own policy, by at least the room
        // the engine lacks (grow_bytes, which the grower reads and clears).
        const bool grown = grower_->grow_engine(overflow);
        ctx_ = grower_->engine();
        return grown;
    }
    // One round gives the room asked for and a quarter of it again, so that
    // a value that keeps growing asks again only after geometric growth.
    const int64_t need = ctx_->grow_bytes;
    ctx_->grow_bytes = 0;
    if (need < 0) return false; // growth cannot help
    const int64_t current = int64_t(size_);
    int64_t requested = 0;
    if (need > 0) requested = current + std::max(current / 2, need + need / 4);
    int64_t next = 0;
    if (!grow_size_policy(int64_t(limit_), &next, requested, current)) return false;
    return grow_to(size_t(next), overflow) == 0;
}

void HostKit::make_room() {
    ctx_->grow_bytes = 0; // a shortage some earlier instruction met and got past
    // Each short area is grown once, by the room it lacks.
    for (int round = 0; round < 8; ++round) {
        const EngineContext* c = ctx_;
        const struct {
            int overflow;
            int64_t free_bytes, cap_bytes;
        } areas[] = {
            {ST_DATA_OVERFLOW, 8 * (int64_t(c->data_cap) - c->data_top), 8 * int64_t(c->data_cap)},
            {ST_STACK_OVERFLOW, 4 * (int64_t(c->desc_cap) - c->desc_top), 4 * int64_t(c->desc_cap)},
            {ST_CODE_OVERFLOW, 2 * (int64_t(c->code_units) + c->sym_bytes / 2 - c->code_used),
             2 * int64_t(c->code_units)},
            {ST_VARIABLE_OVERFLOW, 8 * (int64_t(c->var_cells) - variable_cells_used(ctx_)),
             8 * int64_t(c->var_cells)},
        };
        int overflow = 0;
        for (const auto& a : areas)
            if (overflow == 0 && short_of(a.free_bytes, a.cap_bytes)) {
                overflow = a.overflow;
                ctx_->grow_bytes = shortage(a.free_bytes, a.cap_bytes);
            }
        if (overflow == 0 || !grow(overflow)) return;
    }
}

int HostKit::register_libraries(const BuiltinRecord* const* tables, int n, bool lapack) {
    int st;
    while ((st = lapack ? register_system_libraries(ctx_, tables, n)
                        : register_system_libraries_without_lapack(ctx_, tables, n)) ==
           ST_DATA_OVERFLOW)
        if (!grow(st)) break;
    return st;
}

int HostKit::close_files() {
    if (ctx_ == nullptr) return 0;
    const int st = io_close(ctx_, -1);
    return st == ST_NOT_MY_DESCRIPTOR ? 0 : st;
}

int HostKit::compile_with_growth(const char* text, size_t length) {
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

int HostKit::run_text(const char* text, size_t length) {
    if (length > size_t(INT32_MAX)) return ST_TOO_LARGE;
    int st = compile_with_growth(text, length);
    if (st != ST_SUSPENDED) return st;
    for (;;) {
        st = engine_run(ctx_, 0);
        if (st == ST_HALTED) withdraw_break();
        if (st == ST_SUSPENDED) continue;
        // A growth code with no location left is the error of an instruction
        // that could not have its room: shown already, it ends the text.
        if (!status_asks_growth(st) || ctx_->location.kind == 0) break;
        // The instruction asked for room and runs again; when the block
        // cannot grow, it runs once more without that offer and fails.
        ctx_->grow_in_run = grow(st) ? 1 : 2;
    }
    ctx_->grow_in_run = 1;
    // An error leaves the frames of the run; the next text starts from the
    // base workspace.
    if (st != 0) leave_frames(ctx_, 0);
    return st;
}

void HostKit::request_break() {
    g_break = 1;
    engine_raise_break_signal();
}

void HostKit::withdraw_break() {
    // A request made in between stays, polled at the engine's counted polls.
    g_break = 0;
    engine_lower_break_signal();
}

int HostKit::break_requested(uintptr_t) {
    return g_break != 0;
}
