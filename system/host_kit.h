// The host kit: what every host does with the engine's block, written once.
// A HostKit holds the block through an allocator, grows it when the engine
// asks for room, makes room before a text, runs a text and runs it again
// after growth, and keeps the process's break request. Hosts (the console
// driver, the test and fuzz hosts, the coming runtime and shell) keep only
// their own parts: hook tables, callbacks and where their texts come from.
//
// Part of the host face: it includes engine/engine.h alone, and hosts that
// may include nothing else of the engine include it. The protocol it follows
// is described under "Host protocol" in docs/design.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/engine.h"

struct ExtensionLoader;

// Where the memory of a block comes from and goes to. The kit allocates a
// new block before it releases the old one, so a grown block always lies at
// a new address.
class BlockAllocator {
public:
    // 16-byte aligned memory of at least `bytes` bytes; null when there is none.
    virtual void* allocate(size_t bytes) = 0;
    virtual void release(void* block) = 0;
    // The block (`old_bytes` long) made `bytes` long, its bytes kept, where
    // the allocator can do that without a copy of its own (the system may
    // remap the pages); null when it cannot, and the block stays as it was.
    virtual void* resize(void* block, size_t old_bytes, size_t bytes);

protected:
    ~BlockAllocator() = default;
};

// Heap memory as it comes (aligned_alloc, realloc and free).
BlockAllocator& heap_blocks();

// Heap memory filled with a pattern: 0xA5 in the first block, 0x5A in every
// later one, so that nothing can rely on zeroed memory and a byte nobody
// wrote tells which block it came from. It never resizes in place, so every
// growth moves the block. Test and fuzz hosts use it.
class PatternBlocks : public BlockAllocator {
public:
    void* allocate(size_t bytes) override;
    void release(void* block) override;

private:
    bool first_ = true;
};

// The owner of a block that holds the engine inside a larger block of its
// own (the runtime's instance block): the kit asks it to grow the engine's
// area and to tell where the engine lies afterwards.
class EngineGrower {
public:
    // Gives the area that the overflow code names more room; false when the
    // block cannot grow.
    virtual bool grow_engine(int overflow) = 0;
    virtual EngineContext* engine() = 0;

protected:
    ~EngineGrower() = default;
};

class HostKit {
public:
    explicit HostKit(BlockAllocator& memory = heap_blocks()) : memory_(memory) {}
    ~HostKit();
    HostKit(const HostKit&) = delete;
    HostKit& operator=(const HostKit&) = delete;

    // Allocates a block of `bytes` bytes and starts an engine in it: 0 or
    // engine_start's status (600 also when there is no memory).
    int start(size_t bytes);
    // The engine in `block` (`bytes` long, already started, such as a copy
    // restored into a host's home block) becomes the kit's; the block held
    // before is released unless it is the same.
    void take_block(void* block, size_t bytes);

    // The kit runs texts in an engine it does not own: growth goes to the
    // grower, and the kit never releases that block.
    void attach(EngineGrower& grower);

    // Null until an engine started.
    EngineContext* ctx() const { return ctx_; }
    size_t size() const { return size_; }

    // Moves the engine into a new block of `bytes` bytes and re-lays its
    // areas out, giving the new room to the area that the overflow code (1
    // to 6, 0 for none) names. Returns engine_from_offsets' status: 0, or
    // the overflow code when the areas stay as they were inside the new
    // block. Without memory it returns the overflow code (110 for none) and
    // the block stays where it was.
    int grow_to(size_t bytes, int overflow);
    // Grows by the size policy (grow_size_policy) up to the block limit, and
    // at least by the room the engine said it lacks (the context's
    // grow_bytes, which it clears); false when it cannot.
    bool grow(int overflow);
    // The largest block grow may make (the engine's own limit by default);
    // tests set a small one to reach exhaustion quickly.
    void set_block_limit(size_t bytes) { limit_ = bytes; }
    // Grows the block until every area has a quarter of its room free (at
    // least 256 KiB), so that most texts run without stopping to grow.
    void make_room();

    // Registers the system's tables and then the given ones
    // (register_system_libraries), growing the block while it asks for room;
    // without the lapack group when `lapack` is false (a test option).
    int register_libraries(const BuiltinRecord* const* tables, int n, bool lapack = true);

    // Runs a text as command lines of the base workspace: compiles it,
    // growing the block while the compiler asks for room, and runs it with
    // the context's grow_in_run offer, growing and running again after every
    // growth code and resuming after 500. 0 when it ran to its end, else the
    // status that ended it, already shown on descriptor 2 (501 when halted).
    // An error leaves the frames of the run, so the next text starts from
    // the base workspace.
    int run_text(const char* text, size_t length);

    // Closes every descriptor the back-ends hold open (files above all):
    // 0, or the first failure to write or close (303).
    int close_files();

    // The break request of the process: request_break may be called from a
    // signal handler, and raises the engine's break signal so that a run
    // stops at once; break_requested is the context's break callback
    // (BreakFn). run_text withdraws the request once it halted a run.
    static void request_break();
    static void withdraw_break();
    static int break_requested(uintptr_t);

private:
    int compile_with_growth(const char* text, size_t length);

    BlockAllocator& memory_;
    void* block_ = nullptr;
    size_t size_ = 0;
    size_t limit_ = 0; // 0: the engine's own limit
    EngineContext* ctx_ = nullptr;
    EngineGrower* grower_ = nullptr;
};

// The extension libraries a saved application lists, for a host that
// registers them with its own tables (system/host_extensions.cpp). A name
// of the list is only compared with the file names of the extension folder,
// never joined into a path, so nothing outside that folder is opened. Loaded
// libraries stay loaded: the object lives as long as the engine that
// registered its tables.
class HostExtensions {
public:
    HostExtensions();
    ~HostExtensions();
    HostExtensions(const HostExtensions&) = delete;
    HostExtensions& operator=(const HostExtensions&) = delete;

    // The folder of a host's extensions: "VKRuntimeExt" beside the running
    // executable (empty when its folder cannot be read).
    static std::string default_folder();

    // Loads, for each ';'-separated name of `list` (a name is its text up to
    // the first '.'; empty names are skipped), the library of that name in
    // `folder` (an absolute path). 0 when every name was loaded; else 600,
    // with the names that no library of the folder answers in *missing, a
    // name holding '/' or '\\' among them.
    int load_listed(EngineContext* ctx, const std::string& folder, const char* list, int32_t length,
                    std::vector<std::string>* missing);
    // The tables of the loaded libraries, to register after the host's own.
    int tables(const BuiltinRecord* const** tables) const;
    // The check of a saved application's list (VkdExtensions, context: a
    // HostExtensions): 0 when its names are exactly the tables loaded here
    // and registered, in their order; else 600.
    static int check_list(EngineContext* ctx, const char* list, int32_t length, void* self);

private:
    ExtensionLoader* loader_;
};
