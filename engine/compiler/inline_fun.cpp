// inline: the source of a small function made from an expression, its
// parameter names and the values an anonymous function captured, compiled
// into an inline-function value; and compile_inline_function, which makes
// such a value from an expression without keeping its text.
//
// The generated source is built in a byte buffer on the data stack and stays
// there, under the block being compiled, until the value is complete: the
// compiler needs its text outside the free parts of both stacks. Every
// argument stays on the stack until the end, so a failure leaves them as
// they came.
#include "engine/compiler/inline_fun.h"

#include <cstring>
#include <initializer_list>

#include "engine/compiler/compile_unit.h"
#include "engine/compiler/lexer.h"
#include "engine/core/containers.h"
#include "engine/core/errors.h"
#include "engine/core/frames.h"
#include "engine/core/funtab.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"
#include "engine/core/numeric.h"
#include "engine/engine.h"

namespace {

// ---------------------------------------------------------------------------
// The arguments.

// Positions count from the top of the arguments; `above` values may have
// been pushed over them since.
struct InlineArgs {
    int32_t library = 0; // the calling library
    int nargin = 0;
    int above = 0;
    bool pass = false;  // the pass-through flag
    int captured = -1;  // position of the struct of captured values; -1 none
    int32_t fields = 0; // its fields
    int params = 0;     // parameter names, deepest first
    int param_position(int k) const { return nargin - 2 - k + above; }
    int captured_position() const { return captured + above; }
};

struct Name {
    char text[kName32 + 1];
    int len;
};

bool is_name(const char* text, int len) {
    if (len < 1 || len > kName32 || !lex_is_name_start(text[0])) return false;
    for (int i = 1; i < len; ++i)
        if (!lex_is_ident(text[i])) return false;
    return true;
}

// A parameter name given as a character array; 108 when it is no name.
int param_name(EngineContext* ctx, int position, Name* out) {
    uint16_t* units;
    int32_t n;
    if (int st = arg_get_string16(ctx, position, &units, &n)) return st;
    if (n < 1 || n > kName32) return ST_BAD_ARGUMENT;
    for (int32_t i = 0; i < n; ++i) {
        if (units[i] > 0x7f) return ST_BAD_ARGUMENT;
        out->text[i] = char(units[i]);
    }
    out->text[n] = 0;
    out->len = n;
    return is_name(out->text, n) ? ST_OK : ST_BAD_ARGUMENT;
}

// The field records of the struct at a position, and their end.
uint64_t* struct_records(EngineContext* ctx, int position, uint64_t** end) {
    uint64_t* p = value_payload(ctx, position);
    *end = p + value_desc(ctx, position)->size;
    return p;
}

// The name of field k (0-based) of the captured struct; 108 when it is none.
int field_name(EngineContext* ctx, const InlineArgs& a, int32_t k, Name* out) {
    uint64_t* end;
    uint64_t* r = struct_records(ctx, a.captured_position(), &end);
    for (int32_t i = 0; i < k && r < end; ++i)
        r = record_next(r);
    const char* text = nullptr;
    int len = 0;
    if (r >= end || sym_name(ctx, reinterpret_cast<const ValueRecord*>(r)->name, &text, &len) != 0)
        return ST_BAD_ARGUMENT;
    if (!is_name(text, len)) return ST_BAD_ARGUMENT;
    std::memcpy(out->text, text, size_t(len));
    out->text[len] = 0;
    out->len = len;
    return ST_OK;
}

// Sorts out the arguments after the text: the flag, the captured values,
// the parameter names. Nothing is changed on the stack.
int classify(EngineContext* ctx, int nargin, InlineArgs* a) {
    a->nargin = nargin;
    int low = 0;
    if (nargin >= 2 && value_is_logical(ctx, 0)) {
        if (int st = arg_get_truth(ctx, 0, &a->pass)) return st;
        low = 1;
    }
    if (nargin - low >= 2 && !value_is_char(ctx, low)) {
        const ValueDescriptor* d = value_desc(ctx, low);
        if (desc_class(d) != VALUE_CONTAINER || d->kind != CONTAINER_STRUCT)
            return ST_WRONG_ARG_TYPE;
        uint64_t* end;
        for (uint64_t* r = struct_records(ctx, low, &end); r < end; r = record_next(r))
            ++a->fields;
        // A struct without fields captured nothing.
        if (a->fields > 0) a->captured = low;
        ++low;
    }
    a->params = nargin - 1 - low;
    Name name;
    for (int k = 0; k < a->params; ++k)
        if (int st = param_name(ctx, a->param_position(k), &name)) return st;
    for (int32_t k = 0; a->captured >= 0 && k < a->fields; ++k)
        if (int st = field_name(ctx, *a, k, &name)) return st;
    return ST_OK;
}

bool blank_text(EngineContext* ctx, const char* text, int32_t len) {
    int pos = 0;
    lex_skip_blanks(&pos, ctx, text, len, true, false, nullptr);
    return pos >= len;
}

bool definition_text(EngineContext* ctx, const char* text, int32_t len) {
    int pos = 0;
    lex_skip_blanks(&pos, ctx, text, len, true, false, nullptr);
    const int at = pos;
    if (lex_match_keyword(len, text, &pos, "function")) return true;
    pos = at;
    return lex_match_keyword(len, text, &pos, "define");
}

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

// A letter that names a captured value or a function cannot be the
// parameter: it would be given twice, or hide the function.
bool letter_taken(EngineContext* ctx, const InlineArgs& a, char c) {
    Name name;
    for (int32_t k = 0; a.captured >= 0 && k < a.fields; ++k)
        if (field_name(ctx, a, k, &name) == 0 && name.len == 1 && name.text[0] == c) return true;
    const char text[2] = {c, 0};
    return find_function_qualified(1, text, ctx, a.library) >= 0 || name_is_builtin(ctx, text, 1);
}

// The one parameter of a text given without names: the lower-case letter
// standing alone (no lower-case letter before or after it), other than i and
// j, nearest to x; on a tie the first found. Without a candidate: x, or the
// free letter nearest to it.
char inferred_parameter(EngineContext* ctx, const InlineArgs& a, const char* text, int32_t len) {
    char best = 0;
    int best_distance = 99;
    for (int32_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (!is_lower(c) || c == 'i' || c == 'j') continue;
        if ((i > 0 && is_lower(text[i - 1])) || (i + 1 < len && is_lower(text[i + 1]))) continue;
        const int distance = c < 'x' ? 'x' - c : c - 'x';
        if (distance < best_distance && !letter_taken(ctx, a, c)) {
            best = c;
            best_distance = distance;
        }
    }
    if (best != 0) return best;
    for (int distance = 0; distance < 26; ++distance) {
        for (const int c : {'x' - distance, 'x' + distance}) {
            if (c < 'a' || c > 'z' || c == 'i' || c == 'j') continue;
            if (!letter_taken(ctx, a, char(c))) return char(c);
        }
    }
    return 'x';
}

// N of a name "_N" (decimal digits; none counts as 0), capped so that it
// cannot overflow; -1 for other names.
int64_t underscore_number(const Name& name) {
    if (name.len < 1 || name.text[0] != '_') return -1;
    int64_t n = 0;
    for (int i = 1; i < name.len; ++i) {
        if (!lex_is_digit(name.text[i])) return -1;
        if (n < 1000000000000000) n = 10 * n + (name.text[i] - '0');
    }
    return n;
}

bool same_name(const Name& name, int64_t k) {
    char text[kName32 + 1];
    BoundedText candidate{text, kName32, BoundedText::WHOLE};
    candidate.put("_");
    if (k > 0) candidate.number(k);
    return !candidate.full && candidate.pos == name.len &&
           std::memcmp(text, name.text, size_t(name.len)) == 0;
}

// The parameter that takes the list of captured values: "_" followed by one
// more than the largest N of the names "_N" among the parameters and the
// captured names, or "_" alone when there is none; never a name that is
// there already. Returns K, 0 for none.
int64_t list_parameter(EngineContext* ctx, const InlineArgs& a) {
    auto each_name = [&](auto&& visit) {
        Name name;
        for (int k = 0; k < a.params; ++k)
            if (param_name(ctx, a.param_position(k), &name) == 0) visit(name);
        for (int32_t k = 0; k < a.fields; ++k)
            if (field_name(ctx, a, k, &name) == 0) visit(name);
    };
    int64_t largest = -1;
    each_name([&](const Name& name) {
        const int64_t n = underscore_number(name);
        if (n > largest) largest = n;
    });
    int64_t k = largest + 1;
    for (bool taken = true; taken;) {
        taken = false;
        each_name([&](const Name& name) { taken = taken || same_name(name, k); });
        if (taken) ++k;
    }
    return k;
}

struct Span {
    int32_t at = 0;
    int32_t len = 0;
};

// The callee and the argument text of a body that is one call, "g(x,2)", or
// a name alone; parentheses that only group it are removed. False for any
// other body.
bool split_call(const char* body, int32_t len, Span* callee, Span* args) {
    int32_t b = 0, e = len;
    while (e > b && lex_is_blank(body[e - 1]))
        --e;
    while (e - b >= 2 && body[b] == '(' && body[e - 1] == ')') {
        ++b;
        --e;
    }
    int32_t n = 0;
    while (b + n < e && lex_is_ident(body[b + n]))
        ++n;
    if (n == 0 || !lex_is_name_start(body[b])) return false;
    *callee = {b, n};
    const int32_t r = b + n;
    if (r == e) {
        *args = {r, 0};
        return true;
    }
    if (body[r] != '(' || body[e - 1] != ')') return false;
    *args = {r + 1, e - 1 - (r + 1)};
    return true;
}

// The function text: a header, the unpacking of a list of captured values,
// and a body giving y, or, with `call` (the callee and its arguments: the
// body is one call whose outputs pass on), varargout through apply.
void write_source(EngineContext* ctx, const InlineArgs& a, const char* body, int32_t len,
                  const Span* call, BoundedText* out) {
    const bool pass = call != nullptr;
    const bool deal = a.captured >= 0 && a.fields > 1;
    const int64_t k = deal ? list_parameter(ctx, a) : 0;
    Name name;

    out->put(pass ? "function varargout=f(" : "function y=f(");
    // A parameter always follows the captured values: a name given, or one
    // found in the text.
    if (a.captured >= 0) {
        if (deal) {
            out->put("_");
            if (k > 0) out->number(k);
        } else if (field_name(ctx, a, 0, &name) == 0) {
            out->put(name.text, name.len);
        }
        out->put(",");
    }
    if (a.params == 0) {
        const char letter = inferred_parameter(ctx, a, body, len);
        out->put(&letter, 1);
    }
    for (int p = 0; p < a.params; ++p) {
        if (p > 0) out->put(",");
        if (param_name(ctx, a.param_position(p), &name) == 0) out->put(name.text, name.len);
    }
    out->put(");");
    if (deal) {
        out->put("(");
        for (int32_t f = 0; f < a.fields; ++f) {
            if (f > 0) out->put(",");
            if (field_name(ctx, a, f, &name) == 0) out->put(name.text, name.len);
        }
        out->put(")=deal(_");
        if (k > 0) out->number(k);
        out->put("{:});");
    }
    if (pass) {
        out->put("varargout=apply(@");
        out->put(body + call[0].at, call[0].len);
        out->put(",{");
        out->put(body + call[1].at, call[1].len);
        out->put("},nargout);");
    } else {
        out->put("y=");
        out->put(body, len);
        out->put(";");
    }
}

// ---------------------------------------------------------------------------
// The value.

enum BoundForm {
    BOUND_NONE,
    BOUND_AS_IS,       // the argument itself
    BOUND_FIRST_FIELD, // the value of the struct's one field
    BOUND_LIST,        // the values of the struct's fields as one list
};

struct Bound {
    BoundForm form = BOUND_NONE;
    int position = -1; // of the argument, on the stack under the block
};

int64_t bound_bytes(EngineContext* ctx, const Bound& b) {
    if (b.form == BOUND_NONE) return 0;
    if (b.form == BOUND_FIRST_FIELD) {
        const auto* r = reinterpret_cast<const ValueRecord*>(value_payload(ctx, b.position));
        return 16 + 8 * int64_t(r->size);
    }
    return 16 + 8 * int64_t(value_desc(ctx, b.position)->size);
}

void write_bound(EngineContext* ctx, const Bound& b, uint8_t* dst) {
    const ValueDescriptor* d = value_desc(ctx, b.position);
    const auto* payload = reinterpret_cast<const uint8_t*>(value_payload(ctx, b.position));
    ValueRecord head{d->flags, d->size, d->kind, 0};
    if (b.form == BOUND_FIRST_FIELD) {
        std::memcpy(&head, payload, sizeof head);
        payload += sizeof head;
        head.name = 0;
    } else if (b.form == BOUND_LIST) {
        head = ValueRecord{VALUE_CONTAINER, d->size, CONTAINER_LIST, 0};
    }
    std::memcpy(dst, &head, sizeof head);
    std::memcpy(dst + sizeof head, payload, size_t(head.size) * 8);
    if (b.form != BOUND_LIST) return;
    // The elements of a list carry no names.
    auto* r = reinterpret_cast<uint64_t*>(dst + sizeof head);
    uint64_t* end = r + head.size;
    for (; r < end; r = record_next(r))
        reinterpret_cast<ValueRecord*>(r)->name = 0;
}

// Pushes a block of kind 3 over half of the free data stack and compiles the
// text into it behind its i16 count; *words receives the code words. The
// block stays on the stack whatever the outcome, once it was pushed.
int compile_into_block(EngineContext* ctx, const char* text, int64_t length, int32_t library,
                       int mode, int outputs, bool forward, int64_t* words, bool* pushed) {
    *pushed = false;
    const int64_t units = (int64_t(ctx->data_cap) - ctx->data_top) / 2;
    if (units < 1) return ST_DATA_OVERFLOW;
    void* data;
    if (int st = push_block(ctx, 8 * units, BLOCK_INLINE_FUNCTION, &data)) return st;
    *pushed = true;
    auto* code = reinterpret_cast<CodeWord*>(static_cast<uint8_t*>(data) + 2);
    int st = compile_unit(code, ctx, library, text, length, (8 * units - 2) / 2, words, mode,
                          {.values = outputs, .forward_refs = forward});
    // The block was too small, unless the symbols ran out of room.
    if (st == ST_CODE_OVERFLOW && funtab_code_room(ctx) > kName32) st = ST_DATA_OVERFLOW;
    return st;
}

// Completes the block on top: the code count, the source text, the padding
// and the bound value, and its size.
int finish_block(EngineContext* ctx, int64_t words, const char* source, int64_t length,
                 const Bound& bound) {
    if (words < kFunctionHeaderWords || words > INT16_MAX) return ST_COMPILE_OVERFLOW;
    if (length > INT16_MAX) return ST_TOO_LARGE;
    const int64_t text_at = 2 + 2 * words;
    const int64_t padded = (text_at + 2 + length + 7) & ~int64_t(7);
    const int64_t record = bound_bytes(ctx, bound);
    if (int st = top_resize(ctx, (padded + record) / 8)) return st;
    auto* p = reinterpret_cast<uint8_t*>(value_payload(ctx, 0));
    const int16_t count = int16_t(words), text_len = int16_t(length);
    std::memcpy(p, &count, 2);
    std::memcpy(p + text_at, &text_len, 2);
    if (length > 0) std::memcpy(p + text_at + 2, source, size_t(length));
    std::memset(p + text_at + 2 + length, 0, size_t(padded - (text_at + 2 + length)));
    if (record > 0) write_bound(ctx, bound, p + padded);
    return ST_OK;
}

// Compiles a function text into an inline-function value pushed on the
// stacks; on failure nothing is pushed.
int make_value(EngineContext* ctx, int32_t library, const char* source, int32_t length, Bound bound,
               bool pass) {
    const bool forward = hook_exists(ctx, "+readfn");
    int64_t words = 0;
    bool pushed;
    int st = compile_into_block(ctx, source, length, library, COMPILE_INLINE, 0, forward, &words,
                                &pushed);
    if (bound.position >= 0) ++bound.position; // under the block
    if (st == 0) st = finish_block(ctx, words, source, length, bound);
    if (st == 0) return ST_OK;
    if (pushed) stack_drop_below(ctx, 0, 1);
    if (pass && st != ST_STACK_OVERFLOW && st != ST_DATA_OVERFLOW) {
        // The text was made here, not written by the user: its error says
        // nothing to the user.
        err_set_message(ctx, 0, nullptr, 0, false);
        return ST_INLINE_ERROR;
    }
    return st;
}

} // namespace

int core_inline(EngineContext* ctx, int32_t library, int nargin) {
    if (int st = args_check(ctx, nargin, "S*")) return st;
    InlineArgs a;
    a.library = library;
    const int refused = classify(ctx, nargin, &a);

    // The text is copied as bytes to the top of a buffer; the source is made
    // at its start, in no more than half of it, which the widening into a
    // character array needs.
    uint16_t* units;
    int32_t len;
    if (int st = arg_get_string16(ctx, nargin - 1, &units, &len)) return st;
    if (len > INT16_MAX) return ST_TOO_LARGE; // the source would be longer still
    uint8_t* buffer;
    int32_t cap = -1;
    if (int st = push_byte_buffer(ctx, &cap, &buffer)) return st;
    a.above = 1;
    const int64_t room = cap / 2 < int64_t(cap) - len ? cap / 2 : int64_t(cap) - len;
    auto fail = [ctx](int st) {
        stack_drop_below(ctx, 0, 1);
        return st;
    };
    if (room < 0) return fail(ST_DATA_OVERFLOW);
    char* text = reinterpret_cast<char*>(buffer) + (cap - len);
    for (int32_t i = 0; i < len; ++i)
        text[i] = char(units[i] & 0xff);

    if (blank_text(ctx, text, len)) return fail(ST_BAD_ARGUMENT);
    BoundedText out{reinterpret_cast<char*>(buffer), room, BoundedText::WHOLE};
    Bound bound;
    bool pass = false;
    if (definition_text(ctx, text, len)) {
        if (nargin > 2 || (nargin == 2 && value_is_char(ctx, 1))) return fail(ST_TOO_MANY_INPUTS);
        if (nargin == 2) bound = {BOUND_AS_IS, 1};
        out.put(text, len);
    } else {
        if (refused) return fail(refused);
        if (a.captured >= 0)
            bound = {a.fields > 1 ? BOUND_LIST : BOUND_FIRST_FIELD, a.captured_position()};
        Span call[2];
        pass = a.pass && split_call(text, len, &call[0], &call[1]);
        write_source(ctx, a, text, len, pass ? call : nullptr, &out);
    }
    if (out.full) return fail(ST_DATA_OVERFLOW);
    if (out.pos > INT16_MAX) return fail(ST_TOO_LARGE);
    if (int st = top_finish_string8(ctx, int32_t(out.pos))) return fail(st);
    char* source;
    int32_t source_len;
    if (int st = arg_get_string8(ctx, 0, &source, &source_len)) return fail(st);
    if (int st = make_value(ctx, library, source, source_len, bound, pass)) return fail(st);
    return stack_drop_below(ctx, 1, nargin + 1);
}

int compile_inline_function(EngineContext* ctx, const char* text, int64_t length, int32_t library,
                            int outputs) {
    int64_t words = 0;
    bool pushed;
    if (int st = compile_into_block(ctx, text, length, library, COMPILE_MADE_UP_HEADER, outputs,
                                    true, &words, &pushed))
        return st;
    return finish_block(ctx, words, nullptr, 0, Bound{});
}
