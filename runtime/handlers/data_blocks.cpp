// Data blocks: the input handler's text, or the data function `_d_`.
#include "runtime/handlers/data_blocks.h"

#include <cstring>
#include <initializer_list>

#include "engine/builtin.h"
#include "graphics/model/heap.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/handlers/handler_call.h"
#include "runtime/handlers/handler_run.h"

namespace {

constexpr int32_t kFirstOwnCode = 109;
constexpr int32_t kTitleCode = 104;
constexpr int32_t kVersionCode = 105;
constexpr int32_t kHelpCode = 106;
constexpr int kLayoutValues = 12;
constexpr int64_t kScratchSlack = 1024;
const char kLayoutOutputs[] = "_plots,_plotprops,_plot3d,_plotsync,_plotpos,_plotsize,_plotspring,"
                              "_plotparam,_title,_version,_help,_winsize)=";
const char kLayoutDefaults[] = "_plots='';_plotprops=[];_plot3d=[];_plotsync=[];_plotpos=[];"
                               "_plotsize=[];_plotspring=[];_plotparam={};_title=[];_version=[];"
                               "_help=[];_winsize=[]; ";

// The k-th own variable a data block may set (in store order, nondumpable
// ones left out) from *k on: false after the last.
bool next_dumpable(InstanceBlockHeader* block, int32_t id, int32_t* k, int32_t* code) {
    while (var_store_var_at((*k)++, id, block_region(block, 4), true, code) == 0)
        if (*code >= kFirstOwnCode) return true;
    return false;
}

// Stores the top value as variable `code` at the current level and pops it;
// the block grows while the store lacks room.
int store_top(InstanceBlockHeader** block_ref, int32_t id, int32_t code) {
    int32_t units = 0;
    if (int st = value_record_size(block_engine(*block_ref), 0, &units)) return st;
    for (;;) {
        uint8_t* data = nullptr;
        const int st = var_store_set(block_region(*block_ref, 4), id, 0, code, units, &data);
        if (st == 0) {
            value_to_record(block_engine(*block_ref), 0, data);
            break;
        }
        if (!status_asks_block_growth(st) || !grow_instance_block(block_ref, st)) return st;
    }
    pop_top(block_engine(*block_ref));
    return 0;
}

// The text "_undef" that marks a value the block did not set.
bool is_undef(EngineContext* ctx) {
    static const char kUndef[] = "_undef";
    uint16_t* units = nullptr;
    int32_t n = 0;
    if (!value_is_char(ctx, 0) || arg_get_string16(ctx, 0, &units, &n) != 0 ||
        n != int32_t(sizeof kUndef - 1))
        return false;
    for (int32_t k = 0; k < n; ++k)
        if (units[k] != uint16_t(kUndef[k])) return false;
    return true;
}

// The instance texts `_title`, `_version` and `_help`: a string becomes the
// instance's text, anything else the empty value, under which the VK file's
// own text shows.
int apply_instance_text(InstanceBlockHeader** block_ref, int32_t id, int32_t code) {
    EngineContext* ctx = block_engine(*block_ref);
    if (value_is_char(ctx, 0)) return store_top(block_ref, id, code);
    pop_top(ctx);
    uint8_t* data = nullptr;
    return var_store_set(block_region(*block_ref, 4), id, 0, code, 0, &data);
}

// Hands the nargin values on top to the runtime's builtin `name` as its
// inputs. A host without the graphics builtins takes empty values only.
int apply_layout_builtin(InstanceBlockHeader* block, const char* name, int nargin) {
    EngineContext* ctx = block_engine(block);
    const BuiltinRecord* record = find_library_record(ctx, name, nullptr, 0, nullptr);
    if (record != nullptr && record->handler != nullptr) {
        const auto handler = reinterpret_cast<BuiltinHandler>(const_cast<void*>(record->handler));
        return call_builtin_by_handler(ctx, handler, nargin, 0);
    }
    int st = 0;
    for (int k = 0; k < nargin; ++k) {
        int ndims;
        int32_t dims[kMaxDims];
        int64_t count = 0;
        if (arg_get_dims(ctx, k, &ndims, dims, &count) != 0 || count != 0) st = ST_NOT_SUPPORTED;
    }
    stack_drop_below(ctx, 0, nargin);
    return st;
}

// The twelve layout values on top, `_plots` first, go to their builtins in
// order; the first failure ends the walk.
int apply_layout_values(InstanceBlockHeader** block_ref, int32_t id) {
    InstanceBlockHeader* block = *block_ref;
    EngineContext* ctx = block_engine(block);
    if (int st = apply_layout_builtin(block, "subplots", 1)) return st;
    roll_to_top(ctx, 1);
    if (int st = apply_layout_builtin(block, "subplotprops", 2)) return st;
    if (int st = apply_layout_builtin(block, "subplotsync", 1)) return st;
    if (int st = apply_layout_builtin(block, "subplotpos", 1)) return st;
    roll_to_top(ctx, 1);
    if (int st = apply_layout_builtin(block, "subplotspring", 1)) return st;
    if (int st = apply_layout_builtin(block, "subplotsize", 1)) return st;
    if (int st = apply_layout_builtin(block, "subplotparam", 1)) return st;
    for (const int32_t code : {kTitleCode, kVersionCode, kHelpCode})
        if (int st = apply_instance_text(block_ref, id, code)) return st;
    return apply_layout_builtin(*block_ref, "vkwindowsize", 1);
}

// The instance's input handler (its record at word p) reads the text from
// the input descriptor.
int run_input_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t p, int32_t offset,
                      int32_t length) {
    int32_t header;
    if (find_instance_header(*block_ref, id, &header) != 0) return ST_VK_NO_INSTANCE;
    InstanceBlockHeader* block = *block_ref;
    HandlerCall call;
    call.block = block_ref;
    call.instance = id;
    call.handler_position = p + 2 - header;
    call.kind = kInputKind;
    call.descriptor = block->input_fd;
    call.name = "input";
    block->input_text = offset;
    block->input_remaining = length;
    block->input_position = 0;
    const int st = call_handler(call);
    block = *block_ref;
    block->input_text = -1;
    block->input_remaining = 0;
    block->input_position = 0;
    return st;
}

// A failure of the data block is told as a handler's is: the engine's
// message, unless its run showed it already, then "in data block".
int report_data_error(InstanceBlockHeader* block, int st, bool shown) {
    EngineContext* ctx = block_engine(block);
    if (!shown) err_display(ctx, st, true);
    io_write(ctx, 2, "in data block", -1);
    io_write_newline(ctx, 2);
    return st;
}

} // namespace

int find_data_text(InstanceBlockHeader* block, int32_t id, int32_t* offset, int32_t* length) {
    int32_t p = -1;
    if (int st = find_record(block, id, &p, kDataKind)) return st;
    const int32_t len = record_length(block, p);
    const int32_t n = len >= 3 ? record_words(block)[p + 2] : -1;
    if (n < 0 || (int64_t(n) + 4) / 4 > len - 3) return ST_VK_UNDEFINED_ELEMENT;
    *offset = (p + 3) * 4;
    *length = n;
    return 0;
}

int build_data_function(InstanceBlockHeader* block, int32_t id, const char* text, int32_t length) {
    if (find_instance_record(block, id) == nullptr) return ST_VK_NO_INSTANCE;
    int64_t bytes = (int64_t(block->records_size / 4) - block->record_fill) * 4;
    char* scratch =
        reinterpret_cast<char*>(block_region(block, 2)) + int64_t(block->record_fill) * 4;
    if (bytes < int64_t(length) + kScratchSlack) {
        uint8_t* heap = block_region(block, 1);
        int32_t position = 0, capacity = 0;
        graphics_heap_walk(heap, true, &position, &capacity, nullptr);
        bytes = capacity > 0 ? int64_t(capacity) * 8 : 0;
        scratch = reinterpret_cast<char*>(graphics_heap_slots(heap, position));
        if (bytes < int64_t(length) + kScratchSlack) return ST_VK_EXHAUSTED;
    }
    BoundedText w{scratch, bytes, BoundedText::WHOLE};
    w.put("function (");
    char name[kNameChars + 1];
    int32_t k = 0, code;
    while (next_dumpable(block, id, &k, &code)) {
        if (var_name_of_code(name, block_region(block, 3), code) != 0) return ST_VK_VAR_NOT_FOUND;
        w.put(name);
        w.put(",");
    }
    w.put(kLayoutOutputs);
    w.put("f; ");
    for (k = 0; next_dumpable(block, id, &k, &code);) {
        var_name_of_code(name, block_region(block, 3), code);
        w.put(name);
        w.put("='_undef'; ");
    }
    w.put(kLayoutDefaults);
    w.put(text, length);
    if (w.full) return ST_VK_EXHAUSTED;
    return define_cli_function(block_engine(block), scratch, w.pos);
}

int run_data_function(InstanceBlockHeader** block_ref, int32_t id) {
    const InstanceRecord* r = find_instance_record(*block_ref, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    int outputs = kLayoutValues;
    int32_t code;
    for (int32_t k = 0; next_dumpable(*block_ref, id, &k, &code);)
        ++outputs;
    EngineContext* ctx = block_engine(*block_ref);
    const int32_t mark = stack_mark(ctx);
    int st = run_by_name(ctx, "_d_", 0, 0, outputs, r->sandboxed != 0);
    st = finish_engine_run(block_ref, st);
    funtab_pop_temporary(block_engine(*block_ref));
    if (st != 0) {
        // A run shows its error; a refused one ran nothing.
        stack_drop_to(block_engine(*block_ref), mark);
        return report_data_error(*block_ref, st, st != ST_BUSY);
    }
    for (int32_t k = 0; st == 0 && next_dumpable(*block_ref, id, &k, &code);) {
        if (is_undef(block_engine(*block_ref)))
            pop_top(block_engine(*block_ref));
        else
            st = store_top(block_ref, id, code);
    }
    InstanceBlockHeader* block = *block_ref;
    if (st == 0) {
        block->environment = BuiltinEnvironment{block, id, 0, 0};
        st = apply_layout_values(block_ref, id);
        block = *block_ref;
        block->environment.instance_id = -1;
    }
    stack_drop_to(block_engine(block), mark);
    return st != 0 ? report_data_error(block, st, false) : 0;
}

int compile_input_handler(InstanceBlockHeader** block_ref, int32_t id, int32_t offset,
                          int32_t length) {
    int32_t p = -1;
    int st = find_record(*block_ref, id, &p, kInputKind);
    if (st == ST_VK_NO_INSTANCE) return st;
    if (offset < 0 || length < 0 || int64_t(offset) + length > (*block_ref)->records_size)
        return ST_VK_UNDEFINED_ELEMENT;
    if (st == 0) return run_input_handler(block_ref, id, p, offset, length);
    while ((st = build_data_function(
                *block_ref, id, reinterpret_cast<const char*>(block_region(*block_ref, 2)) + offset,
                length)) != 0)
        if (!status_asks_block_growth(st) || !grow_instance_block(block_ref, st))
            return report_data_error(*block_ref, st, false);
    return run_data_function(block_ref, id);
}
