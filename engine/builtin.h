// The face of the engine for authors of builtins: the engine's own bodies
// and the areas of builtins outside it (numlib/, runtime/, graphics/,
// formats/), which see only this header and the host face. A builtin is a
// BuiltinHandler in a table of BuiltinRecords (engine/engine.h); it takes its
// arguments from the top of the stacks, checks them, leaves its results in
// their place and returns 0 or a status. This header declares what such a
// body uses: the value layouts and the pushes, getters and stack operations
// (the operations the API table hands to extension libraries, and the rest
// of their families), argument signatures and named arguments, option
// tables, raising errors, calls of function values with the resumable
// protocol, builtin records and objects of native classes, the streams,
// named blocks and the break poll, and two helpers: a bounded text writer
// and the room check made before pushes.
//
// What serves one area outside the engine alone lies in a face of its own
// that includes this one: engine/runtime_face.h for the application
// runtime (handler calls, libraries from application text, data texts,
// saved images), engine/parts_face.h for classes kept as parts (the
// quaternions). The declarations live in these faces and nowhere else: the
// engine's internal headers include them and keep only what its own areas
// share (array views, container records, frames, the tables of the core).
// This face includes the host face (engine/engine.h) and one leaf, the
// integer helpers (engine/base/intops.h, also the home of kMaxDims);
// nothing else of the engine. The numbered statuses are
// engine/base/status.h's.
//
// A pointer a getter returns points into the stacks: it stays valid until
// the stacks change shape or the block moves.
#pragma once

#include <cstdint>

#include "engine/base/intops.h"
#include "engine/engine.h"

// ---------------------------------------------------------------------------
// Values on the stacks (saved layouts: fixed width, little-endian).

enum DescriptorFlags : uint32_t {
    VALUE_COMPLEX = 1,
    VALUE_TYPED = 2,
    VALUE_CONTAINER = 4,
    VALUE_VARREF = 8,
    VALUE_NONE = 16,
    VALUE_NAMED_ARG = 32,
    VALUE_MARKER64 = 64,
};
// Bits 7-31 of the flags count the iterations of a for loop over the value.
constexpr uint32_t kClassBits = 0x7f;

enum TypedBlockKind : int32_t {
    BLOCK_CODE = 1,
    BLOCK_NULL = 2,
    BLOCK_INLINE_FUNCTION = 3,
    BLOCK_FUNCTION_REF = 4,
    BLOCK_NUMERIC_ARRAY = 5,
    BLOCK_CHAR_ARRAY = 6,
    BLOCK_LOGICAL_ARRAY = 7,
    BLOCK_FUNCTION_NAME = 8,
    BLOCK_FIRST_NATIVE_CLASS = 9,
};

enum ElementCode : uint32_t {
    ELEM_INT8 = 1,
    ELEM_INT16 = 2,
    ELEM_INT32 = 4,
    ELEM_INT64 = 8,
    ELEM_UNSIGNED = 128,
    ELEM_UINT8 = 0x81,  // also logical arrays
    ELEM_UINT16 = 0x82, // also character arrays
    ELEM_UINT32 = 0x84,
    ELEM_UINT64 = 0x88,
    ELEM_DOUBLE = 0x40,
    ELEM_DOUBLE_COMPLEX = 0x41,
    ELEM_SINGLE = 0x42,
    ELEM_SINGLE_COMPLEX = 0x43,
};

enum ContainerKind : int32_t {
    CONTAINER_LIST = 0,
    CONTAINER_STRUCT = 1,
    CONTAINER_CELL = 2,
    CONTAINER_STRUCT_ARRAY = 3,
    CONTAINER_FREE_LIST = 4,
};

struct ValueDescriptor {
    uint32_t flags;
    int32_t size; // payload units
    int32_t kind;
};
static_assert(sizeof(ValueDescriptor) == 12, "a descriptor is three words");

struct ValueRecord {
    uint32_t flags;
    int32_t size;
    int32_t kind;
    int32_t name; // field-name SymbolId, 0 when none
    // payload of size units follows
};
static_assert(sizeof(ValueRecord) == 16, "a value record header is two units");

// Descriptor and payload of the value at a position from the top.
ValueDescriptor* value_descriptor(EngineContext* ctx, int position);
uint64_t* value_payload(EngineContext* ctx, int position);

// A plain double matrix: none of the class bits 1-6 set.
inline bool desc_is_plain(const ValueDescriptor* d) {
    return (d->flags & kClassBits & ~uint32_t(VALUE_COMPLEX)) == 0;
}
inline uint32_t desc_class(const ValueDescriptor* d) {
    return d->flags & kClassBits;
}
// A container of kind a or b.
inline bool desc_is_container(const ValueDescriptor* d, int32_t a, int32_t b) {
    return desc_class(d) == VALUE_CONTAINER && (d->kind == a || d->kind == b);
}
inline bool desc_is_container(const ValueDescriptor* d, int32_t kind) {
    return desc_is_container(d, kind, kind);
}
// A named-argument marker at a position.
inline bool value_is_named_marker(EngineContext* ctx, int position) {
    return value_descriptor(ctx, position)->flags == VALUE_NAMED_ARG;
}
// Getters answer 46 for another kind of value; a body that passes it on as
// 47 lets the interpreter retry the operation as a method of an object (or
// on doubles).
inline int as_overload(int st) {
    return st == ST_WRONG_TYPE ? ST_WRONG_ARG_TYPE : st;
}

// ---------------------------------------------------------------------------
// Values and the two stacks. (engine/core/stack.cpp)

int push_empty(EngineContext* ctx);
int push_null(EngineContext* ctx);
int push_null_value(EngineContext* ctx);
int push_named_arg_marker(EngineContext* ctx, int32_t name);
int push_marker64(EngineContext* ctx, int32_t n);
bool value_is_marker64(EngineContext* ctx, int position, int32_t* n);
int push_real(EngineContext* ctx, double x);
int push_inf(EngineContext* ctx);
int push_nan(EngineContext* ctx);
int push_complex(EngineContext* ctx, double re, double im);
int push_bool(EngineContext* ctx, bool b);
int push_zeros(EngineContext* ctx, bool complex, int32_t m, int32_t n);
int push_matrix(EngineContext* ctx, int32_t m, int32_t n, double** re, double** im);
int push_block(EngineContext* ctx, int64_t bytes, int32_t kind, void** data);
int arg_get_block(EngineContext* ctx, int64_t* bytes, int position, int32_t* kind, void** data);
bool value_is_null(EngineContext* ctx, int position);

int value_record_size(EngineContext* ctx, int position, int32_t* units);
int value_to_record(EngineContext* ctx, int position, void* record);
int push_value_record(EngineContext* ctx, const void* record);

// The tops of the two stacks, as marks to come back to: (stack_mark -
// mark) / 3 values and data_mark - mark payload units were pushed since.
int32_t stack_mark(const EngineContext* ctx);
int32_t data_mark(const EngineContext* ctx);

int data_free_space(EngineContext* ctx, int64_t* bytes, void** start);
int data_reserve_top(EngineContext* ctx, int32_t units, void** address);
// 3 for a push of `units` payload units that does not fit, with the room
// missing noted for the host, so that one growth gives enough.
int data_short_of(EngineContext* ctx, int64_t units);
// The room that was noted, in bytes (0 none, below 0 growth cannot help),
// taken away: a host grows the block once by that much.
int64_t engine_take_grow_bytes(EngineContext* ctx);
// The room check a builtin makes before it changes the stacks, so that a
// growth status leaves its arguments as they were and the call can run
// again: 0 when `pushes` more values with `units` payload units in all fit
// as the pushes keep room (one descriptor word and one data unit spare);
// else 1, or 3 with the room missing noted as data_short_of notes it. 110
// for negative counts; bounding the sizes is the caller's.
int stack_check_room(EngineContext* ctx, int64_t pushes, int64_t units);

int stack_drop_below(EngineContext* ctx, int keep, int remove);
int stack_roll(EngineContext* ctx, int n, int k);
int stack_move_top_under(EngineContext* ctx, int n);
int stack_reverse(EngineContext* ctx, int n);
int stack_dup(EngineContext* ctx, int depth, int n);

// Pops the top value.
inline void pop_top(EngineContext* ctx) {
    stack_drop_below(ctx, 0, 1);
}

// Drops every value pushed since desc_mark, an earlier stack_mark.
void stack_drop_to(EngineContext* ctx, int32_t desc_mark);

// Brings the value at a position to the top, and puts the top value back.
inline void roll_to_top(EngineContext* ctx, int position) {
    stack_roll(ctx, position + 1, 1);
}
inline void roll_back_to(EngineContext* ctx, int position) {
    stack_roll(ctx, position + 1, position);
}

// ---------------------------------------------------------------------------
// Interned symbols. (engine/core/symbols.cpp)

int32_t sym_find(EngineContext* ctx, const char* name, int len);
int sym_intern(EngineContext* ctx, const char* name, int len, int max_len, int32_t* id);
int sym_name(EngineContext* ctx, int32_t id, const char** text, int* len);

// Names the engine interns when it starts ("dim", "fd", "id", "tol", "type",
// "subs", "throwAsCaller"), for builtins that look for them among named
// arguments and fields.
enum class KnownSymbol { dim, fd, id, tol, type, subs, throw_as_caller };
int32_t sym_known(const EngineContext* ctx, KnownSymbol name);

// ---------------------------------------------------------------------------
// Pushing arrays, elements not initialised. (engine/core/numeric.cpp)

int push_ndarray(EngineContext* ctx, int ndims, const int32_t* dims, double** re, double** im);
int push_single_ndarray(EngineContext* ctx, int ndims, const int32_t* dims, float** re, float** im);
int push_int_array(EngineContext* ctx, int ndims, const int32_t* dims, int elem_size,
                   bool is_unsigned, void** data);
int push_char_array(EngineContext* ctx, int ndims, const int32_t* dims, uint16_t** data);
int push_logical_array(EngineContext* ctx, int ndims, const int32_t* dims, uint8_t** data);
int push_string(EngineContext* ctx, int32_t n, uint16_t** data);

// ---------------------------------------------------------------------------
// Reading arrays. dims arrays hold kMaxDims entries.

int arg_get_dims(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count);
int arg_get_ndarray(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                    double** re, double** im);
int arg_get_single_ndarray(EngineContext* ctx, int position, int* ndims, int32_t* dims,
                           int64_t* count, float** re, float** im);
int arg_get_int_array(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                      int* elem_size, uint8_t* is_unsigned, void** data);
int arg_get_matrix(EngineContext* ctx, int position, int32_t* rows, int32_t* columns, double** re,
                   double** im);
int top_get_matrix(EngineContext* ctx, int32_t* rows, int32_t* columns, double** re, double** im);
bool value_is_char(EngineContext* ctx, int position);
bool value_is_logical(EngineContext* ctx, int position);

// ---------------------------------------------------------------------------
// Scalars and truth values.

int arg_get_real_scalar(EngineContext* ctx, int position, double* x);
int pop_real_scalar(EngineContext* ctx, double* x);
int arg_get_complex_scalar(EngineContext* ctx, int position, double* re, double* im);
int pop_complex_scalar(EngineContext* ctx, double* re, double* im);
// With the unsigned flag the value must lie in 0..2^32-1 (else 103) and comes
// back as the same 32 bits; without it in the int32 range (else 102). Values
// of every numeric class are judged by the same rule.
int arg_get_int_scalar(EngineContext* ctx, int position, bool is_unsigned, int32_t* n);
int pop_int_scalar(EngineContext* ctx, bool is_unsigned, int32_t* n);
// The same rule for the int64 range (else 102): file positions and sizes.
int arg_get_int64_scalar(EngineContext* ctx, int position, int64_t* n);
int arg_get_bool(EngineContext* ctx, int position, bool* b);
int pop_bool(EngineContext* ctx, bool* b);
int arg_get_truth(EngineContext* ctx, int position, bool* b);
int pop_truth(EngineContext* ctx, bool* b);

// ---------------------------------------------------------------------------
// Sizes and operands.

// The `count` size arguments lie at positions first, first - 1, ... (the
// first one deepest). dims holds kMaxDims entries.
int args_get_size(EngineContext* ctx, int count, int first, int* ndims, int32_t* dims,
                  int64_t* total);
int args_common_class(EngineContext* ctx, int n);
// Per-operand arrays have n entries, operand i being the value at position i;
// every array is optional, and the classes accepted follow from which element
// pointer arrays are given. A caller reads operand i at index k * non_scalar[i].
int args_binary_operands(EngineContext* ctx, int n, int* ndims, int32_t* dims, int64_t* count,
                         double** re, double** im, float** sre, float** sim, void** idata,
                         int* elem_size, uint8_t* is_unsigned, uint8_t* non_scalar);

// ---------------------------------------------------------------------------
// In-place changes of the top value.

int top_make_real(EngineContext* ctx);
// im receives double* or float* by the value's class.
int top_make_complex(EngineContext* ctx, void** im);
int top_transpose(EngineContext* ctx);

// ---------------------------------------------------------------------------
// Numeric class conversion. (engine/core/convert.cpp)

// position >= 0 converts that value; -n converts the top n values.
int convert_to_float_class(EngineContext* ctx, int position, bool to_single, bool* changed);
int convert_to_int_class(EngineContext* ctx, int position, int elem_size, bool is_unsigned,
                         bool strict);
int value_to_logical(EngineContext* ctx, int position);

// ---------------------------------------------------------------------------
// Numbers as text. (engine/core/numfmt.cpp)

// The width and flags of one conversion, as printf's "%-+ 0#12" gives them.
// The integer formatters read the width, left and the flags that apply to
// them: plus and space (decimal), capital (hexadecimal), alternate
// (hexadecimal and octal).
struct NumberStyle {
    int width = 0;          // padded with spaces to this many characters
    bool left = false;      // the padding goes after the text
    bool capital = false;   // "E", "Inf", "NaN", and hexadecimal digits in capitals
    bool plus = false;      // '+' before a number that is not negative
    bool space = false;     // ' ' there instead
    bool zero = false;      // zeros pad after the sign (format_number only)
    bool alternate = false; // always a point; "0x" before hexadecimal; octal's leading 0
};

// Conversions: 'f' fixed; 'e' exponent; 'g' fixed for 0.1 <= |x| < 2e9 and 0,
// else exponent, trailing zeros dropped; 'n' engineering; 'P' engineering with
// an SI prefix letter; 'k' and 'K' the shortest of three forms; any other
// letter chooses as 'g' with no digits after the point. The exponent is
// written as "e", an optional '-' and its digits ("1.5e-7", "2e9"). The
// ASCII text goes to dst[*pos] and below index `size`, unterminated; 3 when
// it was cut for lack of room.
int format_number(char* dst, int precision, char conversion, NumberStyle style, int size,
                  double value, int* pos);
// One double through a printf-like text with one conversion (%d %i %u %e
// %f %g %k %n %p %o %x, either case; flags - + # space 0, width and
// precision; "%%" writes '%'; other bytes are copied) at dst[*pos]; the
// output stays below index 20 of dst. pattern_len < 0: the text ends at its
// 0 byte. 3 when the text was cut.
int format_number_pattern(char* dst, int* pos, const char* pattern, int pattern_len, double value);
// One conversion letter without width or flags (d i o x X e f g k n P E F G
// K N), left-justified, at dst[*pos] and below index `size`; 3 when the
// text was cut. d, i, o, x and X round to an integer; a value beyond 64 bits
// is written as g.
int format_number_by_letter(char* dst, int* pos, int precision, char letter, double value,
                            int size);

// ---------------------------------------------------------------------------
// Text written into a buffer of fixed size. (engine/core/bounded_text.cpp)

// Writes bytes at dst[pos], never at or past dst[cap] (a negative cap is no
// room), and terminates nothing. A write that does not fit sets `full`: in
// CUT mode it keeps the part that fits; in WHOLE mode it writes nothing,
// and neither does any write after it.
struct BoundedText {
    enum Mode : uint8_t { CUT, WHOLE };
    char* dst;
    int64_t cap;
    Mode mode;
    int64_t pos = 0;
    bool full = false;

    void put(const char* text, int64_t n);
    void put(const char* text); // up to its 0 byte
    void put(char c) { put(&c, 1); }
    // The digits of x in a base from 2 to 36, zeros before them up to
    // min_digits characters; one write.
    void number(int64_t x, int base = 10, int min_digits = 1);
};

// ---------------------------------------------------------------------------
// Text in character arrays. A length n below 0 means the text ends at its
// first 0 byte or unit. (engine/core/strings.cpp)

// Pushing strings.
int push_string_bytes(EngineContext* ctx, int32_t n, const char* text);
int push_string16(EngineContext* ctx, int32_t n, const uint16_t* units);
int push_string_utf8(EngineContext* ctx, int32_t n, const char* text);

// String buffers: n units, -1 for the largest the free data stack allows
// (4 x free units - 24), -2 for 2 x free units; the length used is written
// back (in bytes, twice the units, for push_byte_buffer when n was negative).
// 3 when a buffer of at least one unit does not fit.
int push_string_buffer(EngineContext* ctx, int32_t* n, uint16_t** data);
int push_byte_buffer(EngineContext* ctx, int32_t* n, uint8_t** data);
// The buffer on top becomes a 1-by-n character array of its first n units,
// of its first n bytes widened, or of its first n bytes decoded.
int top_finish_string16(EngineContext* ctx, int32_t n);
int top_finish_string8(EngineContext* ctx, int32_t n);
int top_utf8_to_string(EngineContext* ctx, int32_t n);

// Reading character arrays (46 for other values).
// Without a length pointer the argument is rewritten as a row ending in a 0
// unit, and the units returned are terminated.
int arg_get_string16(EngineContext* ctx, int position, uint16_t** units, int32_t* n);
// Narrows the argument in place to bytes followed by a 0 byte; the argument
// must not be read as a character array afterwards.
int arg_get_string8(EngineContext* ctx, int position, char** text, int32_t* n);
// Copies the low bytes into buffer; without a length pointer a 0 byte
// follows. 110 when the text does not fit.
int arg_get_string8_copy(EngineContext* ctx, int position, char* buffer, int32_t capacity,
                         int32_t* n);
int pop_string8_copy(EngineContext* ctx, char* buffer, int32_t capacity, int32_t* n);
// Replaces the argument by a uint8 row of its text encoded through the host's
// output converter (with a counted 0 byte when terminated).
int arg_get_string_encoded(EngineContext* ctx, int position, bool terminate, uint8_t** bytes,
                           int32_t* n);

// ---------------------------------------------------------------------------
// Containers: lists, structs, cell arrays and struct arrays. Element and
// field numbers are 1-based; dims arrays hold kMaxDims entries.
// (engine/core/containers.cpp)

// Building.
int push_empty_list(EngineContext* ctx);
int push_empty_struct(EngineContext* ctx);
int push_list_or_struct(EngineContext* ctx, int n, bool append, const char* name, int name_len);
int list_append_top(EngineContext* ctx);
int struct_set_field(EngineContext* ctx, int32_t field);
int push_empty_cell(EngineContext* ctx, int ndims, const int32_t* dims);
int top_struct_list_to_array(EngineContext* ctx);

// Reshaping: a null dims pointer means no new dimensions (a cell array
// becomes a list, a struct array a column). The element count must not
// change (21).
int top_reshape_container(EngineContext* ctx, int ndims, const int32_t* dims);
int top_reshape(EngineContext* ctx, int ndims, const int32_t* dims);

// Reading.
int arg_get_cell(EngineContext* ctx, int position, int* ndims, int32_t* dims, int64_t* count,
                 uint64_t** first);
int arg_get_list(EngineContext* ctx, int position, int64_t* count, uint64_t** first);
bool value_is_list_or_cell(EngineContext* ctx, int position);
bool value_is_struct(EngineContext* ctx, int position);
bool value_is_object(EngineContext* ctx, int position);
int arg_get_field_id(EngineContext* ctx, int position, int n, int32_t* field);
int arg_get_field_name(EngineContext* ctx, int position, int n, const char** text, int* length);

// Copying out.
int arg_push_element(EngineContext* ctx, int position, int64_t n);
int arg_push_field(EngineContext* ctx, int position, int32_t field);
// Field `field` of element n of a struct array (or of a struct, n = 1).
int arg_push_struct_array_field(EngineContext* ctx, int position, int64_t n, int32_t field);
int top_expand_list(EngineContext* ctx, int* count);

// ---------------------------------------------------------------------------
// Argument signatures and named arguments. A signature holds one letter
// per argument, the first letter for the deepest argument; a mismatch is 47.
// A named argument reaches a builtin as a marker {32, 0, name} with its value
// directly above it. (engine/core/args.cpp, args_named.cpp)

// Checks the top n values against the signature; 0 or 47. A null signature
// only refuses objects (of native classes or of classes of the language).
int args_check(EngineContext* ctx, int n, const char* signature);

// Markers among positions 1 to n - 1 (a marker on top has no value).
int count_named_args(EngineContext* ctx, int n);
// The position of the value of the deepest named argument called `name`
// among the top n values; -1 when there is none.
int find_named_arg(EngineContext* ctx, int n, int32_t name);
// Reads a named argument as a real scalar or a 32-bit integer and removes the
// pair; 130 when it is absent, the getter's code (the pair stays) when its
// value does not fit.
int named_arg_get_real(EngineContext* ctx, int n, int32_t name, double* x);
int named_arg_get_int(EngineContext* ctx, int n, int32_t name, bool is_unsigned, int32_t* i);

// ---------------------------------------------------------------------------
// Option tables: the settings of builtins with many options as a static
// table of names, types and defaults. An options struct is an ordinary
// struct whose fields are named by interned option names, compared exactly.
// (engine/core/options.cpp)

enum OptionType : uint32_t {
    OPT_REAL = 0,    // real scalar defaults[0]
    OPT_VECTOR2 = 1, // real row of type + 1 elements: defaults[0..type]
    OPT_VECTOR3 = 2,
    OPT_VECTOR4 = 3,
    OPT_BOOL = 4,    // defaults[0] rounded; true when its low byte is not 0
    OPT_ANY = 5,     // [] (defaults[0] only serves callers as their own fallback)
    OPT_LIST = 6,    // an empty list
    OPT_STRING0 = 7, // 7 to 11: a string of type - 7 characters from defaults[k]
    OPT_STRING4 = 11,
    OPT_NULL = 12, // the null value
    OPT_END = 13,  // ends a table
};

struct OptionDescriptor {
    const char* name; // NUL-terminated
    uint32_t type;    // OptionType
    uint8_t hidden;   // accepted, but left out of a struct of the defaults
    uint32_t reserved;
    double defaults[4];
};

// The index of the descriptor named exactly `name` (len < 0: terminated), or -1.
int find_option(const char* name, const OptionDescriptor* table, int len);

// n even: a struct of the visible defaults in table order, which the n
// values below it (name/value pairs), if any, then update; n odd: the
// options struct or [] at position n - 1 updated with the n - 1 values above
// it taken as name/value pairs. Either way one struct replaces the n values.
// A name is a named-argument marker (130 when the table lacks it) or a
// character array (109 when no option has that name). A 1-by-1 struct array
// counts as a struct, a larger one gives 105, any other value 47. Failures
// leave the stacks as they were.
int build_option_set(EngineContext* ctx, int n, const OptionDescriptor* table);

// Gathers the options among a builtin's *nargin arguments into one struct at
// the options argument's place and adjusts *nargin. position >= 0 names the
// options argument; -1 takes it after the named pairs on top; -2 also a
// struct right below them; -3 a struct or []; -4 first searches the
// arguments for a struct whose fields all name options. Named pairs whose
// names are options move into the struct; the others stay for the builtin.
// With `optional` and nothing found, the arguments stay as they are.
int options_parse_args(EngineContext* ctx, int* nargin, int position, bool optional,
                       const OptionDescriptor* table);

// Pushes the option's value from the options struct at position k (a field
// holding [] counts as absent), or its default; 39 when the table lacks the
// option, 46 when the value at k is neither [] nor a container.
int option_push_value(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table);

// Pops the top value as a real scalar (converted to double first); an empty
// value gives the fallback; 21 for more than one element.
int pop_option_double(EngineContext* ctx, double fallback, double* out);

// One option read as a double or as a truth value. The fallback applies to
// options whose default is [] (the table's default serves the others).
int get_option_double(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table,
                      double fallback, double* out);
int get_option_bool(EngineContext* ctx, int k, const char* name, const OptionDescriptor* table,
                    bool fallback, bool* out);

// The system's option tables, each ended by an OPT_END record: the ODE
// solvers, quadrature, the optimisers and tasks. (engine/core/option_tables.cpp)
extern const OptionDescriptor kOdeOptionTable[];
extern const OptionDescriptor kQuadOptionTable[];
extern const OptionDescriptor kOptimOptionTable[];
extern const OptionDescriptor kTaskOptionTable[];

// ---------------------------------------------------------------------------
// Errors. A builtin raises an error by returning its code, after
// err_format or err_raise_id when the message names more than the code.
// A library may attach an error table of its own through a "+errmsgtable"
// record whose handler field holds the table. (engine/core/errors.cpp)

struct ErrorTableEntry {
    int32_t code;
    const char* identifier; // "OZM:wrongType"
    const char* message;    // null ends a table
};

// Raises code with its detailed message, filled from the name of local
// `variable` (-1 none), the field or function `symbol` (0 none), `number`
// (-1 none) and `text` (null none); returns code. The message is built in
// the free data stack and falls back to the short message where it lacks room.
int err_format(EngineContext* ctx, int code, int variable, int32_t symbol, int number,
               const char* text);
// Raises an error by identifier with a message (API slot 12); returns the
// code to return.
int err_raise_id(EngineContext* ctx, const char* identifier, int id_len, const char* message,
                 int msg_len);
// err_code 0, err_line 0, err_function -1, err_where empty (API slot 10).
void err_clear_location(EngineContext* ctx);

// ---------------------------------------------------------------------------
// Calls of function values, and the resumable protocol: a builtin that
// calls a function value posts the call and returns; when the call returns,
// the interpreter calls the builtin again with nargin = ~results (negative),
// the call's results on top. (engine/core/function_values.cpp)

// Posts the call of the function argument at `position` (a name, an inline
// function or a function reference) with the nargin values on top for a
// builtin that is called again with ~results once the call returns (mark:
// the new frame carries the resume mark). 501 when the host asks for a break.
int call_function_value(EngineContext* ctx, int position, int nargin, int nargout, bool mark);
// Hands the top nargin values to the function `name`, resolved as a call by
// name resolves it (user function, builtin record, core function), in
// place of the builtin that asks: that builtin returns this status at once,
// and the function's nargout results take the place of the values when it
// returns. (engine/core/calls.cpp)
int call_named_in_place(EngineContext* ctx, const char* name, int nargin, int nargout);

// A function of the system written in the language: `text` holds its
// definitions, compiled (when `name` has no code yet) as private functions
// of the library entry `library`, a name no source can write. With nargin
// >= 0, `name` is then entered with the nargin values on top as a plain
// call: its results take their place after the calling instruction.
// (engine/compiler/system_source.cpp)
int call_system_function(EngineContext* ctx, const char* library, const char* text, int64_t length,
                         const char* name, int nargin, int nargout);

// ---------------------------------------------------------------------------
// Data texts: exchanged and pasted values compiled and checked.
// (engine/compiler/cmdline.cpp, engine/core/strings.cpp)

// Compiles a list of expressions (one value each) in a frame of its own
// that sees the locals of the nearest frame with locals and adds none
// (engine API slot 7); *count receives the number of expressions. A
// failure leaves no frame behind.
int compile_text_to_stack(EngineContext* ctx, const char* text, int64_t length, int32_t* count);
// Undoes compile_text_to_stack after the code was refused (API slot 9).
int abandon_text_code(EngineContext* ctx);
// True when the code at the location up to its retexpr only builds data:
// literals, constructors of values and the core functions of a fixed list,
// no call of anything that could read a file or run code (API slot 8). The
// location is then marked nested, for a run inside a running builtin.
bool code_is_data_only(EngineContext* ctx);
// The byte buffer on top becomes a character array of its first n bytes
// decoded by the input converter.
int top_bytes_to_string(EngineContext* ctx, int32_t n);

// ---------------------------------------------------------------------------
// Frames. (engine/core/frames.cpp)

// Pops frames down to the base frame (depth 0 or -1; 0 also ends the code
// location) or down to the first frame below the given descriptor depth.
int leave_frames(EngineContext* ctx, int32_t depth);

// ---------------------------------------------------------------------------
// Builtin records and objects of native classes. (engine/core/builtins.cpp)

// Record number n counted over the libraries in list order; null beyond.
const BuiltinRecord* builtin_record_by_index(EngineContext* ctx, int32_t n);
// The next record named `name` after `after` (null: from the start) in list
// order; with class_id not 0 only records of that class id qualify. index
// (optional) receives the record's builtin number. Null when none.
const BuiltinRecord* find_library_record(EngineContext* ctx, const char* name,
                                         const BuiltinRecord* after, int32_t class_id,
                                         int32_t* index);
// Calls a handler given by address with the selector and class id of the
// first record holding it, or with host_word when no record holds it.
int call_builtin_by_handler(EngineContext* ctx, BuiltinHandler handler, int nargin, int nargout);
// Calls the first record named `name` whose class field is `code` and whose
// handler is set, as (ctx, arg, selector); 208 when there is none.
int ext_call_hook(EngineContext* ctx, const char* name, int32_t code, uintptr_t arg);

// Objects of native classes: typed blocks whose kind is the class id of the
// builtin being called (9 + 128 x its library's position + |class|).
int32_t current_class_id(const EngineContext* ctx);
int push_object_block(EngineContext* ctx, int64_t bytes, void** data);
int arg_get_own_object(EngineContext* ctx, int position, int64_t* bytes, void** data);

// ---------------------------------------------------------------------------
// Streams: the engine knows descriptors and hands each request to the
// hook records of the registered libraries (engine/engine.h), newest first,
// until one owns the descriptor. (engine/core/stream.cpp)

constexpr int kFirstReservedFd = 1024;

// Writes length bytes (length < 0: up to the terminating 0). With no "+write"
// record registered at all, writes to 1, 2 and 3 succeed and are discarded.
int io_write(EngineContext* ctx, int fd, const char* bytes, int length);
// Writes n 16-bit units (n < 0: up to a 0 unit), encoded through the output
// character set (API slot 118, also known as io_write_text16).
int io_write_value(EngineContext* ctx, int fd, const uint16_t* text16, int n);
inline int io_write_text16(EngineContext* ctx, int fd, const uint16_t* text16, int n) {
    return io_write_value(ctx, fd, text16, n);
}
// Writes x with the digits of the number format and conversion 'g'.
void io_write_number(EngineContext* ctx, int fd, double x);
// Writes x at dst[*pos] with the digits and letter of the number format,
// never at or past dst[size]; plus forces a sign. 3 when the text was cut.
int io_format_number(EngineContext* ctx, char* dst, int* pos, int size, double x, bool plus);
// Ends a line: each "+write" record receives the line end of its own style.
int io_write_newline(EngineContext* ctx, int fd);
// Tells the back-end that a block of output begins (1) or ends (0).
int io_set_buffering(EngineContext* ctx, int fd, int mode);
// Passes a control request; int_result receives the value word of TELL and
// BYTES_AVAILABLE, bool_result the end-of-file answer (either may be null).
int io_control(EngineContext* ctx, int fd, int request, int64_t value, int64_t* int_result,
               bool* bool_result);
// Reads at most length bytes; line_mode asks for one line, whose end (CR or
// LF) is stored as LF. 502: no data yet (the caller retries later); 306: end
// of file; for 502 and partial lines count holds the bytes read so far.
int io_read(EngineContext* ctx, int fd, char* buffer, int length, bool line_mode, int* count);
// Returns the first of n new descriptor numbers.
int32_t io_reserve_fds(EngineContext* ctx, int n);
// The bytes that can still be read from fd: the back-end's answer, or when
// it has none, the distance from the position to the end.
// (engine/textio/file_control.cpp)
int io_bytes_available(EngineContext* ctx, int fd, int64_t* n);

// ---------------------------------------------------------------------------
// Named blocks, the engine's own state and the break poll.

// The data of the named block `name` of `size` bytes in the data-stack
// region, made zero-filled on first use; 600 when there is no room.
// (engine/core/context.cpp)
int engine_named_block(EngineContext* ctx, const char* name, int32_t size, void** data);

// The state of the random generators. (engine/core/context_access.cpp)
RandState* rand_state(EngineContext* ctx);
// Names this engine among those of the process: tables kept across
// engines note whose entries they hold. It stays when the block moves.
uint32_t engine_identity(const EngineContext* ctx);

// True when the host's break callback asks to stop; runs the "+onabort"
// hooks then. Long computations poll it.
// (engine/core/interp.cpp)
int poll_break(EngineContext* ctx);
// True while the host's break signal is raised (engine_raise_break_signal):
// one load, no call of the host.
bool break_signalled();

// The break check of a builtin's loop over large data: step() counts the
// work done since the last step (elements, nodes, bytes) and asks the
// host's break poll as soon as the break signal is raised, and once per
// kWork units in any case, for hosts whose callback is a poll of their own.
// Each step costs an addition and a load, so loops call it every element
// or every few thousand elements; the callback is asked well within 0.1 s.
class BreakCheck {
public:
    explicit BreakCheck(EngineContext* ctx) : ctx_(ctx) {}
    // 0, or ST_HALTED: the builtin returns it at once.
    int step(int64_t units = 1) {
        work_ += units;
        if (work_ < kWork && !break_signalled()) return 0;
        work_ = 0;
        return poll_break(ctx_) ? ST_HALTED : 0;
    }
    static constexpr int64_t kWork = int64_t(1) << 20;

private:
    EngineContext* ctx_;
    int64_t work_ = 0;
};
