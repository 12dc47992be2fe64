// Fills the engine API table. A slot is set once the operation behind it
// exists; the others stay null, as slot 75 always does.
#include "engine/core/api.h"
#include "engine/core/calls_standin.h"
#include "engine/engine.h"

namespace {

template <class Fn> ApiSlot slot(Fn* fn) {
    return reinterpret_cast<ApiSlot>(fn);
}

struct SlotFill {
    int index;
    ApiSlot fn;
};

} // namespace

void init_engine_api_table(EngineContext* ctx) {
    const SlotFill fills[] = {
        {API_engine_version, slot(engine_version)},
        {API_sym_find, slot(sym_find)},
        {API_sym_intern, slot(sym_intern)},
        {API_sym_name, slot(sym_name)},
        {API_push_real, slot(push_real)},
        {API_push_inf, slot(push_inf)},
        {API_push_nan, slot(push_nan)},
        {API_push_bool, slot(push_bool)},
        {API_push_complex, slot(push_complex)},
        {API_push_empty, slot(push_empty)},
        {API_push_null, slot(push_null)},
        {API_push_named_arg_marker, slot(push_named_arg_marker)},
        {API_push_marker64, slot(push_marker64)},
        {API_value_is_marker64, slot(value_is_marker64)},
        {API_push_matrix, slot(push_matrix)},
        {API_value_is_null, slot(value_is_null)},
        {API_data_reserve_top, slot(data_reserve_top)},
        {API_data_free_space, slot(data_free_space)},
        {API_stack_drop_below, slot(stack_drop_below)},
        {API_stack_roll, slot(stack_roll)},
        {API_stack_reverse, slot(stack_reverse)},
        {API_stack_dup, slot(stack_dup)},
        {API_push_null_value, slot(push_null_value)},
        {API_value_record_size, slot(value_record_size)},
        {API_value_to_record, slot(value_to_record)},
        {API_push_value_record, slot(push_value_record)},
        {API_engine_named_block, slot(engine_named_block)},
        {API_find_library_record, slot(find_library_record)},
        {API_builtin_record_by_index, slot(builtin_record_by_index)},
        {API_call_builtin_by_handler, slot(call_builtin_by_handler)},
        {API_args_check, slot(args_check)},
        {API_count_named_args, slot(count_named_args)},
        {API_find_named_arg, slot(find_named_arg)},
        {API_push_object_block, slot(push_object_block)},
        {API_arg_get_own_object, slot(arg_get_own_object)},
        {API_ext_call_hook, slot(ext_call_hook)},
        {API_call_by_name, slot(call_by_name)},
        {API_engine_run, slot(engine_run)},
        {API_poll_break, slot(poll_break)},
        {API_stack_depth, slot(stack_depth)},
        {API_leave_frames, slot(leave_frames)},
        {API_code_location_get, slot(code_location_get)},
        {API_code_location_set, slot(code_location_set)},
    };
    for (ApiSlot& s : ctx->api)
        s = nullptr;
    for (const SlotFill& f : fills)
        ctx->api[f.index] = f.fn;
}
