// Fills the engine API table. A slot is set once the operation behind it
// exists; the others stay null, as slot 75 always does.
#include "engine/core/api.h"
#include "engine/core/errors.h"
#include "engine/core/frame_walk.h"
#include "engine/engine.h"
#include "engine/textio/stream.h"

namespace {

// Casts a function of any signature to the common ApiSlot type so that all of them fit one array;
// a caller must cast a slot back to the function's own type before calling it, because C++ allows
// no call through a different function type.
template <class Fn> ApiSlot slot(Fn* fn) {
    return reinterpret_cast<ApiSlot>(fn);
}

// One row of the fill list: a slot number from ApiSlotIndex and the function stored at that slot.
struct SlotFill {
    int index;
    ApiSlot fn;
};

} // namespace

// Gives ctx->api its layout: each function in the list is set at its ApiSlotIndex number, and
// every other slot is null.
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
        {API_err_clear_location, slot(err_clear_location)},
        {API_err_raise_id, slot(err_raise_id)},
        {API_in_function_frame, slot(in_function_frame)},
        {API_io_write, slot(io_write)},
        {API_io_write_number, slot(io_write_number)},
        {API_io_write_newline, slot(io_write_newline)},
        {API_io_set_buffering, slot(io_set_buffering)},
        {API_io_control, slot(io_control)},
        {API_io_read, slot(io_read)},
        {API_io_reserve_fds, slot(io_reserve_fds)},
    };
    // Every slot is nulled first, so a slot that no row names, such as API_empty_slot (75), reads
    // null whatever the context held before.
    for (ApiSlot& s : ctx->api)
        s = nullptr;
    // Each row names its own index, so the rows may stand in any order; an index given by two rows
    // would keep the later row's function.
    for (const SlotFill& f : fills)
        ctx->api[f.index] = f.fn;
}
