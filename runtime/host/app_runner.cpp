// The headless runner's operations on an instance.
#include "runtime/host/app_runner.h"

#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_runners.h"

namespace {

// Variable codes up to and including this one are never taken as an instance's own: own_code
// refuses them and the full listing skips them.
constexpr int32_t kLastSpecialCode = 108;
// The word that record_handler_position requires two words into the function part it finds at a
// record's end.
constexpr int32_t kInlineFunctionKind = 3;

// One keyword of the definition file paired with the record kind it names, so that a keyword given
// as text can become the kind find_record searches for.
struct KeywordKind {
    const char* word;
    int32_t kind;
};

// Only the VK_KEYWORD rows of the definition file expand into entries here; VK_RECORD and
// VK_UI_OPTION rows expand to nothing.
const KeywordKind kKeywordKinds[] = {
#define VK_KEYWORD(name, word, kind, shape, figure) {word, kind},
#define VK_RECORD(name, kind)
#define VK_UI_OPTION(word, set, clear)
#include "runtime/block/vk_keywords.def"
#undef VK_KEYWORD
#undef VK_RECORD
#undef VK_UI_OPTION
};

// A linear search in definition order, so the first row with an equal word decides; -1 for a word
// no row has, which run_record_handler reports as an undefined element.
int32_t kind_of(const std::string& keyword) {
    for (const KeywordKind& k : kKeywordKinds)
        if (keyword == k.word) return k.kind;
    return -1;
}

// Looks the name up in region 3's name table, then asks region 4's store whether the instance has
// that code; an unknown name, a special code or a variable the instance lacks all give
// ST_VK_VAR_NOT_FOUND, and *code may already be written then.
int own_code(InstanceBlockHeader* block, int32_t id, const std::string& name, int32_t* code) {
    if (find_var_name(name.c_str(), block_region(block, 3), int(name.size()), code) != 0 ||
        *code <= kLastSpecialCode || !var_store_has_var(block_region(block, 4), *code, id))
        return ST_VK_VAR_NOT_FOUND;
    return 0;
}

// Pushes the stored value, or an empty one when the store gives no data, and lets dump_value_text
// write it with the engine's current digits; only a failed dump pops the pushed value here.
int print_one(InstanceBlockHeader* block, int32_t id, int32_t code, const char* name) {
    EngineContext* ctx = block_engine(block);
    if (!var_store_is_defined(block_region(block, 4), id, 0, code)) {
        io_write(ctx, 1, name, -1);
        io_write(ctx, 1, " undefined", -1);
        return io_write_newline(ctx, 1);
    }
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    var_store_get(id, block_region(block, 4), 0, code, &cells, &data);
    if (int st = data ? push_value_record(ctx, data) : push_empty(ctx)) return st;
    int32_t unused = 0;
    const int st = dump_value_text(ctx, 0, &unused, nullptr, 1, name, int(std::strlen(name)), false,
                                   engine_number_format(ctx).digits);
    if (st != 0) pop_top(ctx);
    return st;
}

} // namespace

// The selector carries the address of a HeldValue; the argument is measured in 8-byte units,
// copied into cells of that size, marked held and then popped from the stack.
int builtin_hold_value(EngineContext* ctx, int nargin, int, uintptr_t selector) {
    if (nargin != 1) return ST_BAD_ARGUMENT;
    auto* held = reinterpret_cast<HeldValue*>(selector);
    int32_t units = 0;
    if (int st = value_record_size(ctx, 0, &units)) return st;
    held->cells.assign(size_t(units), 0);
    value_to_record(ctx, 0, held->cells.data());
    held->held = true;
    pop_top(ctx);
    return 0;
}

// The name is resolved before the held flag is checked, so an unknown name reports
// ST_VK_VAR_NOT_FOUND even when nothing is held.
int store_held_value(InstanceBlockHeader** block, int32_t id, const std::string& name,
                     const HeldValue& value) {
    int32_t code;
    if (int st = own_code(*block, id, name, &code)) return st;
    if (!value.held) return ST_BAD_ARGUMENT;
    if (int st = begin_undo_step(block_region(*block, 4), id)) return st;
    int st;
    uint8_t* data = nullptr;
    // The store region is looked up afresh on each attempt because growing the block may move it;
    // the loop ends at success, at a status that asks for no growth, or when growth is refused.
    while ((st = var_store_set(block_region(*block, 4), id, 0, code, int32_t(value.cells.size()),
                               &data)) != 0 &&
           status_asks_block_growth(st) && grow_instance_block(block, st)) {
    }
    if (st != 0) {
        drop_undo_step(block_region(*block, 4), id);
        return st;
    }
    if (data) std::memcpy(data, value.cells.data(), value.cells.size() * 8);
    if (uint32_t* f = instance_flags(*block, id)) *f |= VARS_CHANGED;
    return invalidate_make_dependants(*block, id, &code, 1);
}

// end = p + w[p+1]; each h from p+2 with two non-negative lengths puts a function part at fn = h +
// 2 + w[h] + w[h+1], taken when its 4 words plus 2*w[fn+1] end exactly at end. For p=10, w[11]=21,
// w[12]=2, w[13]=3: fn=19, and w[20]=4 gives 23+8=31. The result is h relative to header.
int32_t record_handler_position(InstanceBlockHeader* block, int32_t header, int32_t p) {
    const int32_t* w = record_words(block);
    if (p < 0 || p + 2 > block->record_fill) return -1;
    const int64_t end = int64_t(p) + w[p + 1];
    for (int64_t h = p + 2; h + 6 <= end; ++h) {
        if (w[h] < 0 || w[h + 1] < 0) continue;
        const int64_t fn = h + 2 + int64_t(w[h]) + w[h + 1];
        if (fn + 4 <= end && fn + 4 + 2 * int64_t(w[fn + 1]) == end &&
            w[fn + 2] == kInlineFunctionKind)
            return int32_t(h - header);
    }
    return -1;
}

// find_record is called n times from p=-1, stepping to the n-th record of the kind; with n of 0 or
// less p stays -1 and the position check answers ST_VK_UNDEFINED_ELEMENT. The draw and watch
// handlers' statuses are not returned.
int run_record_handler(InstanceBlockHeader** block, int32_t id, const std::string& keyword, int n) {
    const int32_t kind = kind_of(keyword);
    int32_t header;
    if (find_instance_header(*block, id, &header) != 0) return ST_VK_NO_INSTANCE;
    int32_t p = -1;
    for (int k = 0; k < n; ++k)
        if (kind < 0 || find_record(*block, id, &p, kind) != 0) return ST_VK_UNDEFINED_ELEMENT;
    const int32_t position = record_handler_position(*block, header, p);
    if (position < 0) return ST_VK_UNDEFINED_ELEMENT;
    if (int st = begin_undo_step(block_region(*block, 4), id)) return st;
    HandlerCall call;
    call.block = block;
    call.instance = id;
    call.handler_position = position;
    call.kind = kind;
    call.name = keyword.c_str();
    const int st = call_handler(call);
    if (st != 0) {
        drop_undo_step(block_region(*block, 4), id);
        return st == ST_CANCELLED ? 0 : st;
    }
    run_draw_handlers(block, id);
    run_watch_handlers(block, id);
    return 0;
}

int print_instance_variables(InstanceBlockHeader* block, int32_t id,
                             const std::vector<std::string>& names) {
    // Room for the longest name and its terminating zero.
    char name[kNameChars + 1];
    if (names.empty()) {
        int32_t code;
        // var_store_var_at enumerates by index until it answers nonzero; special codes and codes
        // without a name are skipped, and the first print failure ends the listing.
        for (int32_t k = 0; var_store_var_at(k, id, block_region(block, 4), false, &code) == 0;
             ++k) {
            if (code <= kLastSpecialCode || var_name_of_code(name, block_region(block, 3), code))
                continue;
            if (int st = print_one(block, id, code, name)) return st;
        }
        return 0;
    }
    // The first name that is not the instance's own stops the listing with its status, after the
    // earlier names were already written.
    for (const std::string& n : names) {
        int32_t code;
        if (int st = own_code(block, id, n, &code)) return st;
        // Its status is not checked: own_code has just found this code from the name.
        var_name_of_code(name, block_region(block, 3), code);
        if (int st = print_one(block, id, code, name)) return st;
    }
    return 0;
}
