// The instance texts and their builtins.
#include "runtime/block/instance_strings.h"

#include "engine/builtin.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_store.h"

namespace {

// The variable of a letter, 0 for none.
int32_t text_code(int letter) {
    // The codes match the last five entries of the instance variables each store record is created
    // with.
    switch (letter) {
    case 't':
        return 104;
    case 'v':
        return 105;
    case 'h':
        return 106;
    case 's':
        return 107;
    case 'd':
        return 108;
    default:
        return 0;
    }
}

// The declaration record of a letter, 0 for none.
int32_t text_kind(int letter) {
    // 'd' has no declaration record, so that text can come only from the variable or fall back to
    // empty.
    switch (letter) {
    case 't':
        return kTitleKind;
    case 'v':
        return kVersionKind;
    case 'h':
        return kHelpKind;
    case 's':
        return 6;
    default:
        return 0;
    }
}

// Stores the value on top (or, with empty, the empty value) as the
// variable at the current level; the value stays.
int store_top(InstanceBlockHeader* block, int32_t instance, int32_t code, bool empty) {
    // With `empty`, units stays 0, and nothing is copied unless the store still hands back data.
    // The caller must pop the value afterwards.
    EngineContext* ctx = block_engine(block);
    int32_t units = 0;
    if (!empty) value_record_size(ctx, 0, &units);
    uint8_t* data = nullptr;
    if (int st = var_store_set(block_region(block, 4), instance, 0, code, units, &data)) return st;
    if (data != nullptr) value_to_record(ctx, 0, data);
    return 0;
}

} // namespace

int push_instance_string(int letter, InstanceBlockHeader* block, int32_t instance) {
    const int32_t code = text_code(letter);
    if (code == 0) return ST_ILLEGAL;
    EngineContext* ctx = block_engine(block);
    int32_t cells = 0;
    const uint8_t* data = nullptr;
    // A stored value counts only if it is a character value. Any other value is popped again, and
    // the declaration record is tried next.
    if (var_store_get(instance, block_region(block, 4), 0, code, &cells, &data) == 0 &&
        data != nullptr) {
        if (int st = push_value_record(ctx, data)) return st;
        if (value_is_char(ctx, 0)) return 0;
        pop_top(ctx);
    }
    int32_t* text = nullptr;
    int32_t length = 0;
    const int32_t kind = text_kind(letter);
    // The record's first word is taken as the byte length of the UTF-8 payload that follows it.
    if (kind != 0 && find_declaration_record(block, instance, kind, &text, &length) == 0 &&
        text != nullptr)
        return push_string_utf8(ctx, length, reinterpret_cast<const char*>(text));
    // With no variable and no declaration, an empty string is pushed, so the call pushes exactly
    // one value on success.
    return push_string_bytes(ctx, 0, "");
}

int set_instance_string(const char* text, InstanceBlockHeader* block, int32_t instance,
                        int32_t length, int letter) {
    const int32_t code = text_code(letter);
    if (code == 0) return ST_ILLEGAL;
    EngineContext* ctx = block_engine(block);
    // The pushed text is popped whatever the store returns, which keeps the stack balanced on
    // failure.
    if (int st = push_string_utf8(ctx, length, text)) return st;
    const int st = store_top(block, instance, code, false);
    pop_top(ctx);
    return st;
}

int instance_string_property(EngineContext* ctx, int nargin, int nargout,
                             const BuiltinEnvironment* host, int letter) {
    if (host == nullptr || host->block == nullptr) return ST_BAD_CONTEXT;
    InstanceBlockHeader* block = host->block;
    const int32_t id = host->instance_id;
    // The builtin acts only on the instance named by its host environment, and only if that record
    // still exists.
    if (find_instance_record(block, id) == nullptr) return ST_BAD_CONTEXT;
    if (nargin > 0) {
        // A non-character argument is stored as the empty value, which makes later reads fall back
        // to the declaration record.
        if (int st = store_top(block, id, text_code(letter), !value_is_char(ctx, 0))) return st;
        pop_top(ctx);
    }
    // A statement that shows its value (nargout < 0) shows the text unless
    // it set it.
    if (nargout == 0) return 0;
    if (nargout < 0 && nargin > 0) return push_null(ctx);
    return push_instance_string(letter, block, id);
}

int builtin_vktitle(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    // The selector passed to the builtin is the address of the BuiltinEnvironment.
    return instance_string_property(ctx, nargin, nargout,
                                    reinterpret_cast<const BuiltinEnvironment*>(selector), 't');
}

int builtin_vkversion(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    return instance_string_property(ctx, nargin, nargout,
                                    reinterpret_cast<const BuiltinEnvironment*>(selector), 'v');
}

int builtin_vkhelp(EngineContext* ctx, int nargin, int nargout, uintptr_t selector) {
    return instance_string_property(ctx, nargin, nargout,
                                    reinterpret_cast<const BuiltinEnvironment*>(selector), 'h');
}

int instance_string_by_code(InstanceBlockHeader* block, int32_t id, int letter, const char** text,
                            int32_t* length) {
    // An unknown instance would read as an empty text.
    if (find_instance_record(block, id) == nullptr) return ST_VK_NO_INSTANCE;
    EngineContext* ctx = block_engine(block);
    if (int st = push_instance_string(letter, block, id)) return st;
    uint8_t* bytes = nullptr;
    int32_t n = 0;
    const int st = arg_get_string_encoded(ctx, 0, true, &bytes, &n);
    // The popped value's encoded bytes are still returned, and an empty result is reported as an
    // undefined element.
    pop_top(ctx);
    if (st != 0) return st;
    if (n == 0) return ST_VK_UNDEFINED_ELEMENT;
    *text = reinterpret_cast<const char*>(bytes);
    *length = n;
    return 0;
}
