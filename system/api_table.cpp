// Fills the engine API table. A slot is set once the operation behind it
// exists; the others stay null, as slot 75 always does.
#include "system/api_table.h"

#include "engine/builtin.h"
#include "engine/compiler/cmdline.h"
#include "engine/core/api.h"
#include "engine/core/calls.h"
#include "engine/core/frame_walk.h"
#include "engine/core/frames.h"
#include "engine/core/interp.h"
#include "engine/ext/extensions.h"

namespace {

// Stores any function under the table's one pointer type, with the parameter deduced from the
// function named, so no entry has to spell out a signature. The slot keeps only the address: code
// that reads a slot has to convert it back to the operation's own function type before calling it,
// because the table no longer records that type.
template <class Fn> ApiSlot slot(Fn* fn) {
    return reinterpret_cast<ApiSlot>(fn);
}

// One entry of the fill list: the index of a slot in ctx->api and the function that slot receives.
// Each entry names its own index, so the list need not follow the table's order, and a slot with
// no entry is simply absent from it.
struct SlotFill {
    // An API_ enumerator. The fill loop writes ctx->api at this index without a bounds check, so
    // each value must lie inside the table.
    int index;
    // Already converted by slot(), so functions of different signatures fit in one array.
    ApiSlot fn;
};

} // namespace

// Builds the table in two passes over ctx->api: every slot is nulled, then each listed pair is
// written in list order. The result depends only on the list and not on what ctx->api held before,
// so a fresh or a reused context ends the same. Two indices may share one function:
// API_push_string_buffer_alias reuses push_string_buffer, and API_io_write_text16 receives
// io_write_value.
void init_engine_api_table(EngineContext* ctx) {
    // A local constant array. Adding an operation takes one line here with its enumerator and
    // function. If an index appeared twice, the later line would win, because the loop below
    // writes in order.
    const SlotFill fills[] = {
        {API_engine_version, slot(engine_version)},
        {API_get_function_signature, slot(get_function_signature)},
        {API_call_function_value, slot(call_function_value)},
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
        {API_build_option_set, slot(build_option_set)},
        {API_options_parse_args, slot(options_parse_args)},
        {API_option_push_value, slot(option_push_value)},
        {API_pop_option_double, slot(pop_option_double)},
        {API_get_option_double, slot(get_option_double)},
        {API_get_option_bool, slot(get_option_bool)},
        {API_engine_named_block, slot(engine_named_block)},
        {API_find_library_record, slot(find_library_record)},
        {API_builtin_record_by_index, slot(builtin_record_by_index)},
        {API_call_builtin_by_handler, slot(call_builtin_by_handler)},
        {API_args_check, slot(args_check)},
        {API_count_named_args, slot(count_named_args)},
        {API_find_named_arg, slot(find_named_arg)},
        {API_named_arg_get_real, slot(named_arg_get_real)},
        {API_named_arg_get_int, slot(named_arg_get_int)},
        {API_push_object_block, slot(push_object_block)},
        {API_arg_get_own_object, slot(arg_get_own_object)},
        {API_ext_call_hook, slot(ext_call_hook)},
        {API_call_by_name, slot(call_by_name)},
        {API_compile_text_to_stack, slot(compile_text_to_stack)},
        {API_code_is_data_only, slot(code_is_data_only)},
        {API_abandon_text_code, slot(abandon_text_code)},
        {API_engine_run, slot(engine_run)},
        {API_poll_break, slot(poll_break)},
        {API_stack_depth, slot(stack_depth)},
        {API_leave_frames, slot(leave_frames)},
        {API_code_location_get, slot(code_location_get)},
        {API_code_location_set, slot(code_location_set)},
        {API_push_ndarray, slot(push_ndarray)},
        {API_push_single_ndarray, slot(push_single_ndarray)},
        {API_push_int_array, slot(push_int_array)},
        {API_push_char_array, slot(push_char_array)},
        {API_push_string, slot(push_string)},
        {API_push_logical_array, slot(push_logical_array)},
        {API_top_get_matrix, slot(top_get_matrix)},
        {API_pop_real_scalar, slot(pop_real_scalar)},
        {API_pop_complex_scalar, slot(pop_complex_scalar)},
        {API_arg_get_int_scalar, slot(arg_get_int_scalar)},
        {API_pop_int_scalar, slot(pop_int_scalar)},
        {API_pop_bool, slot(pop_bool)},
        {API_pop_truth, slot(pop_truth)},
        {API_arg_get_matrix, slot(arg_get_matrix)},
        {API_arg_get_real_scalar, slot(arg_get_real_scalar)},
        {API_arg_get_bool, slot(arg_get_bool)},
        {API_arg_get_dims, slot(arg_get_dims)},
        {API_arg_get_ndarray, slot(arg_get_ndarray)},
        {API_arg_get_single_ndarray, slot(arg_get_single_ndarray)},
        {API_arg_get_int_array, slot(arg_get_int_array)},
        {API_args_common_class, slot(args_common_class)},
        {API_args_binary_operands, slot(args_binary_operands)},
        {API_top_make_real, slot(top_make_real)},
        {API_top_make_complex, slot(top_make_complex)},
        {API_value_is_char, slot(value_is_char)},
        {API_value_is_logical, slot(value_is_logical)},
        {API_convert_to_float_class, slot(convert_to_float_class)},
        {API_convert_to_int_class, slot(convert_to_int_class)},
        {API_value_to_logical, slot(value_to_logical)},
        {API_push_string_bytes, slot(push_string_bytes)},
        {API_push_string16, slot(push_string16)},
        {API_push_string_buffer, slot(push_string_buffer)},
        {API_top_finish_string8, slot(top_finish_string8)},
        {API_push_string_buffer_alias, slot(push_string_buffer)},
        {API_top_finish_string16, slot(top_finish_string16)},
        {API_push_byte_buffer, slot(push_byte_buffer)},
        {API_top_utf8_to_string, slot(top_utf8_to_string)},
        {API_push_string_utf8, slot(push_string_utf8)},
        {API_pop_string8_copy, slot(pop_string8_copy)},
        {API_arg_get_string8_copy, slot(arg_get_string8_copy)},
        {API_arg_get_string8, slot(arg_get_string8)},
        {API_arg_get_string_encoded, slot(arg_get_string_encoded)},
        {API_top_transpose, slot(top_transpose)},
        {API_push_list_or_struct, slot(push_list_or_struct)},
        {API_push_empty_list, slot(push_empty_list)},
        {API_list_append_top, slot(list_append_top)},
        {API_push_empty_struct, slot(push_empty_struct)},
        {API_struct_set_field, slot(struct_set_field)},
        {API_arg_get_list, slot(arg_get_list)},
        {API_push_empty_cell, slot(push_empty_cell)},
        {API_top_reshape, slot(top_reshape)},
        {API_top_reshape_container, slot(top_reshape_container)},
        {API_top_struct_list_to_array, slot(top_struct_list_to_array)},
        {API_value_is_list_or_cell, slot(value_is_list_or_cell)},
        {API_value_is_struct, slot(value_is_struct)},
        {API_value_is_object, slot(value_is_object)},
        {API_arg_get_cell, slot(arg_get_cell)},
        {API_arg_push_element, slot(arg_push_element)},
        {API_arg_push_field, slot(arg_push_field)},
        {API_top_expand_list, slot(top_expand_list)},
        {API_arg_get_field_id, slot(arg_get_field_id)},
        {API_err_clear_location, slot(err_clear_location)},
        {API_err_raise_id, slot(err_raise_id)},
        {API_in_function_frame, slot(in_function_frame)},
        {API_io_write, slot(io_write)},
        {API_io_write_text16, slot(io_write_value)},
        {API_io_write_number, slot(io_write_number)},
        {API_io_write_newline, slot(io_write_newline)},
        {API_io_set_buffering, slot(io_set_buffering)},
        {API_io_control, slot(io_control)},
        {API_io_read, slot(io_read)},
        {API_io_reserve_fds, slot(io_reserve_fds)},
        {API_ext_get_defer_api, slot(ext_get_defer_api)},
        {API_ext_args_size, slot(ext_args_size)},
        {API_ext_export_args, slot(ext_export_args)},
    };
    // Nulling comes first so that slots with no entry end up null. Doing it after the fill would
    // erase the whole table.
    for (ApiSlot& s : ctx->api)
        s = nullptr;
    // Writes each pair in list order. A slot that is not named keeps the null just written.
    for (const SlotFill& f : fills)
        ctx->api[f.index] = f.fn;
}
