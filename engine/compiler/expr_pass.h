// The state of one pass of the expression compiler and the operations that
// the operator side (expr.cpp) and the operand side (expr_names.cpp) share.
//
// A stack entry is seven int32 words in the caller's array:
// {precedence, kind, -1, operand, mask, count, index count}. What the
// operand and the mask hold depends on the kind (ExprEntryKind). Code
// positions are counted from the start of the code unit and stored in int32
// words, so the unit is limited to 2^31 words.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/code/opcodes.h"
#include "engine/compiler/expr.h"
#include "engine/engine.h"

enum ExprEntryKind : int32_t {
    EK_INFIX,          // operand: operator row; a row separator is row 0 (vertcat)
    EK_PREFIX,         // operand: operator row
    EK_RANGE,          // count: 1 once the second ':' was seen
    EK_SHORT_CIRCUIT,  // operand: position of the jump operand to patch
    EK_CONDITIONAL,    // operand: jumpiffalse operand; mask: jump operand; count: ':' seen
    EK_GROUP,          // '('
    EK_BRACE,          // '{' of a list literal
    EK_BRACKET,        // '[' of a matrix literal
    EK_LIST_COLLECTOR, // count: elements complete
    EK_ROW_COLLECTOR,  // count: elements complete
    EK_CORE_CALL,      // operand: core-function index; mask: end of an isdefined instruction
    EK_BUILTIN_CALL,   // operand: builtin number; mask: 1 when named arguments are taken
    EK_USER_CALL,      // operand: name SymbolId
    EK_LIST_CALL,      // operand: name SymbolId (0: feval or a discarded body's name)
    EK_INDEX_PAREN,    // operand: extractmat, getvarindfromref or setvarindfromref
    EK_INDEX_BRACE,    // operand: extractlistel
    EK_DYN_FIELD,      // '.(' after an operand
    EK_ELEM_DYN_FIELD, // ').(' after an index: operand, mask, count of the index kept
    EK_VARREF,         // operand: variable slot; mask: 1 for a set reference
    EK_ANON,           // operand: text position after "@("; mask: code position of the body
    EK_VERBATIM_CALL,  // operand: builtin number; the rest of the expression is its argument
};

enum ExprEntryWord : int {
    EW_PREC = 0,
    EW_KIND = 1,
    EW_ALWAYS_M1 = 2,
    EW_OPERAND = 3,
    EW_MASK = 4,
    EW_COUNT = 5,
    EW_INDICES = 6,
    kEntryWords = 7,
};

// Precedences of the entries that are not operators.
enum ExprPrecedence : int32_t {
    PREC_CALL = 2, // calls, indexes and dynamic fields
    PREC_GROUP = 4,
    PREC_BRACE = 5,
    PREC_BRACKET = 6,
    PREC_ROW_SEPARATOR = 8,
    PREC_COLLECTOR = 9,
    PREC_COMMA = 10,
    PREC_ANON = 11,
    PREC_VERBATIM_CALL = 7,
    PREC_RANGE = 12,
    PREC_RANGE_COLON = 13, // a ':' first completes everything tighter than a range
    PREC_POSTFIX = 24,
    PREC_VARREF = 25,
};

constexpr int kMaxLoneColons = 16; // bits of an index mask

struct ExprPass {
    ExprJob* job;
    EngineContext* ctx;
    const char* text;
    int end;
    int pos;
    CodeWord* code;
    int64_t cap;
    int64_t cp;    // next code word
    int64_t start; // where the expression's code began
    int32_t* st;
    int32_t st_cap;
    int32_t height; // words in use
    int flags;
    int requested;
    bool operand_expected;

    // The last call instruction written, for the pass-through flag of
    // anonymous functions: [call_pos, call_end).
    int64_t call_pos;
    int64_t call_end;
    // A call written as the outermost construct at the very end: the code
    // position after it and the output count it was given.
    int64_t final_end;
    int final_count;
    bool discarded; // an assertion was dropped
};

// Entries.
inline int32_t* expr_entry(ExprPass* p, int depth) {
    return p->st + p->height - kEntryWords * (depth + 1);
}
inline int32_t* expr_top(ExprPass* p) {
    return p->height > 0 ? expr_entry(p, 0) : nullptr;
}
inline int32_t expr_top_kind(ExprPass* p) {
    return p->height > 0 ? expr_entry(p, 0)[EW_KIND] : -1;
}
inline int expr_depth(const ExprPass* p) {
    return p->height / kEntryWords;
}
inline void expr_pop(ExprPass* p) {
    p->height -= kEntryWords;
}
int expr_push(ExprPass* p, int32_t prec, int32_t kind, int32_t operand, int32_t mask = 0,
              int32_t count = 0, int32_t indices = 0);

// Appends whole words; 6 when they do not fit, 185 when a value is beyond a
// signed code word. Nothing is written on failure.
int expr_emit(ExprPass* p, std::initializer_list<int64_t> words);

// Records the details of an error (number -1, name null for none) and
// returns the status.
int expr_fail(ExprPass* p, int status, int number = -1, const char* name = nullptr,
              int name_len = -1);

// The same for an error naming len bytes of text (%S): the name and its
// length, both cut to 33 characters.
int expr_fail_name(ExprPass* p, int status, const char* name, int len);

// Interns a name of at most 32 characters; when the unit lies in the code
// area, the symbol must not reach the code written so far (6), and the
// unit's room shrinks to what the symbols leave.
int expr_intern(ExprPass* p, const char* name, int len, int32_t* sym);
// True when a new symbol of len bytes fits above the code written so far.
bool expr_symbol_fits(ExprPass* p, int len);
// Shrinks the unit's room to what the symbols leave.
void expr_clamp_to_symbols(ExprPass* p);
// Declares an unknown function, to be found when the code has compiled.
int expr_forward_reference(ExprPass* p, const char* name, int n, int32_t* sym);

// Pops and compiles pending entries of precedence `level` or more
// (expr.cpp).
int expr_reduce(ExprPass* p, int level);

// The call of a function by name with n arguments and one output, as an
// operator compiles: a visible user function, a builtin, a core function.
int expr_emit_named_call(ExprPass* p, const char* name, int n);
int expr_emit_operator_call(ExprPass* p, int row, int n);
// A core function's instruction: its opcode, then n when its input count
// varies and out when its output count does.
int expr_emit_core(ExprPass* p, const CoreFunctionRecord& r, int n, int out);

// The output count of a call that ends at p->pos: 1 unless it is the
// outermost construct at the very end of the text, where the requested count
// or, for a statement, the callee's (min_out, max_out; max -1 unbounded)
// decide.
int expr_output_count(ExprPass* p, int min_out, int max_out);
bool expr_is_final(ExprPass* p);
// Records a call instruction just written [at, p->cp) with `outputs`.
void expr_note_call(ExprPass* p, int64_t at, int outputs);

// Writes a string literal of n bytes (16-bit with the context's wide_strings),
// telling the compile hook when `notify` is set.
int expr_emit_string(ExprPass* p, const char* bytes, int n, bool notify = true);

// Compile notifications (compile_hook.h, expr_notify.cpp); each does nothing
// without a hook. A hook's nonzero answer becomes the failure of the pass.
int expr_notify(ExprPass* p, int kind, int consumed, int produced, const char* text = nullptr,
                int len = 0);
// The same with the upper-case kind for a construct at the top level of an
// assignment target.
int expr_notify_part(ExprPass* p, char kind, int consumed, int produced, const char* text = nullptr,
                     int len = 0);
// A call by name symbol ("???" for symbol 0), or of a builtin record (a hook
// record claiming a generic name reports "$generic").
int expr_notify_call(ExprPass* p, int32_t sym, int consumed, int produced);
int expr_notify_record(ExprPass* p, const BuiltinRecord* rec, int consumed, int produced);
// An older function record of rec's name (one registered earlier, which rec
// shadows) that takes n inputs and `out` outputs, or named arguments when
// n < 0: its builtin number, -1 when there is none.
int32_t expr_older_record(ExprPass* p, const BuiltinRecord* rec, int n, int out);
// The literal instruction written at code position `at`.
int expr_notify_literal(ExprPass* p, int64_t at);

// Operand side (expr_names.cpp).
int expr_operand_name(ExprPass* p);
int expr_at_form(ExprPass* p);
int expr_lone_colon(ExprPass* p);
int expr_after_operand(ExprPass* p); // '(', '{', '.name' and '.(' after an operand
int expr_close_paren(ExprPass* p);   // ')' closing a call, an index or a dynamic field
int expr_close_brace_index(ExprPass* p);
int expr_reduce_varref(ExprPass* p, const int32_t* e);
int expr_reduce_anon(ExprPass* p, bool body_only_call);
bool expr_inside_anon(ExprPass* p);
// Turns the core, builtin or user call entry at `depth` into a call by name
// whose arguments may expand into several values; other entries stay.
int expr_make_list_call(ExprPass* p, int depth = 0);
// beginning, end, matrixrow, matrixcol (opcode given) of n characters.
int expr_index_keyword(ExprPass* p, int opcode, int n);
// -2 when name is a parameter of an anonymous function pending on the
// stack (all of them, or all but the innermost), else -1.
int expr_anon_param_index(ExprPass* p, const char* name, int len, bool all);

// True for the call entries that collect arguments.
inline bool expr_is_call_kind(int32_t kind) {
    return kind == EK_CORE_CALL || kind == EK_BUILTIN_CALL || kind == EK_USER_CALL ||
           kind == EK_LIST_CALL;
}
