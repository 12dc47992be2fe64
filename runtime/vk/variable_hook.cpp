// The variable hook and the push of handler inputs.
#include "runtime/vk/variable_hook.h"

#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"

namespace {

// Codes up to this one are refused as own variables even when the name is found in the name table.
constexpr int32_t kLastSpecialCode = 108;

// The code of an own variable of the instance: 0 or 10010.
int own_variable(InstanceBlockHeader* block, int32_t id, const char* name, int len, int32_t* code) {
    if (int st = find_var_name(name, block_region(block, 3), len, code)) return st;
    // A name counts only when its code lies above the special codes and the store holds it for
    // this instance id.
    if (*code <= kLastSpecialCode || !var_store_has_var(block_region(block, 4), *code, id))
        return ST_VK_VAR_NOT_FOUND;
    return 0;
}

// Lists the code once among the inputs of the handler being compiled.
int add_input(InstanceBlockHeader* block, InstanceRecord* r, int32_t code) {
    // The target is the word of n_in of the handler record being built; a negative value (no
    // handler, or kCompileTargetOverflow from an earlier overflow) refuses every further input.
    const int32_t t = r->compile_target;
    if (t < 0) return ST_VK_VAR_NOT_FOUND;
    int32_t* w = record_words(block);
    const int32_t n_in = w[t], n_out = w[t + 1];
    const int32_t* inputs = w + t + 2 + n_out;
    // A variable read twice is listed once, so inputs keep the order of first use.
    for (int32_t k = 0; k < n_in; ++k)
        if (inputs[k] == code) return 0;
    // The new code goes right after the current inputs: with t = 100, n_out = 2 and n_in = 1 it
    // lands at word 105.
    const int64_t at = int64_t(t) + 2 + n_out + n_in;
    if (at >= block->records_size / 4) {
        // Marking the target makes later inputs of the same handler fail too, not only this one.
        r->compile_target = kCompileTargetOverflow;
        return ST_VK_FILE_MEMORY;
    }
    w[at] = code;
    // n_in grows only after the code is written, so a refused input leaves the record unchanged.
    w[t] = n_in + 1;
    return 0;
}

int compile_query(InstanceBlockHeader* block, int32_t id, const char* name, int len, int library) {
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_BAD_CONTEXT;
    int32_t header;
    // The instance header must have at least 4 words, and its library word must match the library
    // being compiled; otherwise the name is not this instance's variable.
    if (find_instance_header(block, id, &header) != 0 || record_words(block)[header + 1] < 4 ||
        record_words(block)[header + 3] != library)
        return ST_VK_VAR_NOT_FOUND;
    int32_t code;
    if (int st = own_variable(block, id, name, len, &code)) return st;
    return add_input(block, r, code);
}

void name_in_error_location(EngineContext* ctx, const char* name) {
    err_set_where(ctx, name);
}

} // namespace

int variable_hook(EngineContext* ctx, const char* name, int name_len, int library, int run,
                  int nargin, int /*nargout*/, uintptr_t selector) {
    // The selector carries the host's environment, which names the block and the instance.
    const auto* host = reinterpret_cast<const BuiltinEnvironment*>(selector);
    if (host == nullptr || host->block == nullptr) return ST_BAD_CONTEXT;
    InstanceBlockHeader* block = host->block;
    const int32_t id = host->instance_id;
    // run = 0 means the handler is compiling: the name is only checked and listed, and nothing is
    // pushed.
    if (!run) return compile_query(block, id, name, name_len, library);

    char text[68];
    // Without a name, the last argument supplies it as text copied into the local buffer.
    if (name == nullptr) {
        if (nargin < 1) return ST_TOO_FEW_INPUTS;
        int32_t n = 0;
        if (int st = arg_get_string8_copy(ctx, nargin - 1, text, sizeof text, &n)) return st;
        name = text;
        name_len = int(n);
    }
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_BAD_CONTEXT;
    int32_t code;
    if (int st = own_variable(block, id, name, name_len, &code)) return st;
    // A set previous_level reads the value one level below the current one.
    const int32_t level = r->previous_level ? 1 : 0;
    // The value goes on above the arguments, which go only once it is
    // there: a push short of room leaves the stacks as they were, so the
    // instruction runs again once the block grew.
    if (int st = push_handler_input(code, level, block, id)) return st;
    return stack_drop_below(ctx, 1, nargin);
}

int push_handler_input(int32_t code, int32_t level, InstanceBlockHeader* block, int32_t instance) {
    EngineContext* ctx = block_engine(block);
    // Codes beyond the variable range carry numbers: with limit L, code L + 5 pushes 5 and code −L
    // − 3 pushes −3.
    if (code >= kVariableCodeLimit) return push_real(ctx, double(code - kVariableCodeLimit));
    if (code < -kVariableCodeLimit) return push_real(ctx, double(code + kVariableCodeLimit));
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    int st = var_store_get(instance, block_region(block, 4), level, code, &cells, &data);
    // No cells or no data means the variable is undefined, and [] is pushed.
    if (st == 0) st = cells > 0 && data != nullptr ? push_value_record(ctx, data) : push_empty(ctx);
    if (st != 0) {
        char name[kNameChars + 1] = "?";
        var_name_of_code(name, block_region(block, 3), code);
        name_in_error_location(ctx, name);
    }
    return st;
}
