// Handler declarations, variable statements and watch lists.
#include "runtime/vk/handler_decl.h"

#include <cstring>

#include "engine/builtin.h"
#include "engine/runtime_face.h"
#include "runtime/block/app_status.h"
#include "runtime/block/instance_record.h"
#include "runtime/block/record_kinds.h"
#include "runtime/block/record_search.h"
#include "runtime/block/variable_names.h"
#include "runtime/block/variable_store.h"
#include "runtime/vk/variable_hook.h"
#include "runtime/vk/vk_records.h"

namespace {

constexpr int32_t kLastEventCode = 44;

// Special variables a handler kind may name as outputs.
bool special_output_allowed(int32_t kind, int32_t code) {
    // Kind 22 allows one special output, and kinds 19 and 24 share another. Kinds 31 to 40 share
    // one set of three. Any other kind allows none.
    switch (kind) {
    case 19: // import
    case 24: // menu
        return code == 32;
    case 20: // export
        return code == 32 || code == 38 || code == 39;
    case 22: // publichandler
        return code == 38;
    case 46: // idle
        return code == 42 || code == 43;
    default:
        if (kind >= 31 && kind <= 40) return code == 32 || code == 40 || code == 41;
        return false;
    }
}

// The code of a name that a list or an output uses, declared on the fly
// when implicit.
int resolve_listed(InstanceBlockHeader* block, int32_t id, const char* name, int len, bool implicit,
                   int32_t kind, bool output, int32_t* code) {
    uint8_t* names = block_region(block, 3);
    uint8_t* store = block_region(block, 4);
    // A name not yet known is refused unless implicit, in which case it is declared. A duplicate
    // reported by add_var_name_auto still yields its code, and the variable is added to this
    // instance's store.
    if (find_var_name(name, names, len, code) != 0) {
        if (!implicit) return ST_VK_VAR_NOT_FOUND;
        const int st = add_var_name_auto(name, names, len, code);
        if (st != 0 && st != ST_VK_VAR_DUPLICATE) return st;
        return var_store_add_var(id, store, *code, 0);
    }
    // A name the instance already stores is accepted for inputs and outputs alike. Only outputs go
    // on to the special checks.
    if (var_store_has_var(store, *code, id)) return 0;
    if (output && special_output_allowed(kind, *code)) return 0;
    // Codes 1 to kLastEventCode are refused as outputs unless the kind allows them just above.
    // Inputs and watch lists (output false) never reach this test.
    if (output && *code >= 1 && *code <= kLastEventCode) return ST_VK_UNEXPECTED_STD_VAR;
    if (!implicit) return ST_VK_VAR_NOT_FOUND;
    return var_store_add_var(id, store, *code, 0);
}

// Appends an output: the record's n_out word counts it.
int add_output(InstanceBlockHeader* block, int32_t id, int32_t at, VkCursor* c, int32_t len,
               bool implicit, int32_t kind) {
    int32_t code;
    if (int st = resolve_listed(block, id, c->text + c->pos, len, implicit, kind, true, &code))
        return st;
    if (int st = vk_append_word(block, code)) return st;
    // The output's code is appended after the words already in the record, and the n_out word at
    // at + 1 is counted up.
    record_words(block)[at + 1] += 1;
    c->pos += len;
    return 0;
}

int bracket_outputs(InstanceBlockHeader* block, int32_t id, int32_t at, VkCursor* c, bool implicit,
                    int32_t kind) {
    // The close must match the opener: '[' is closed by ']', and anything else (here '(') by ')'.
    const char close = c->peek() == '[' ? ']' : ')';
    c->pos += 1;
    // Identifiers and commas make up the list, and any other character ends it. For "[a, b] =
    // f(x)" the loop adds a and b and stops at ']'.
    for (;;) {
        vk_skip_space(c);
        if (c->at_end()) return ST_VK_UNTERMINATED_OUT_ARGS;
        if (const int32_t len = vk_identifier_length(*c)) {
            if (int st = add_output(block, id, at, c, len, implicit, kind)) return st;
        } else if (c->peek() == ',') {
            c->pos += 1;
        } else {
            break;
        }
    }
    // The closing bracket may begin the next line.
    if (vk_at_line_end(*c)) vk_skip_blanks(c);
    if (c->at_end()) return ST_VK_UNTERMINATED_OUT_ARGS;
    if (c->peek() != close) return ST_VK_UNBALANCED_OUT_ARGS;
    c->pos += 1;
    vk_skip_blanks(c);
    if (c->peek() != '=') return ST_VK_MISSING_EQUAL;
    c->pos += 1;
    vk_skip_blanks(c);
    return 0;
}

// "name =" on one line: the single output; otherwise the expression starts
// where the name does.
int single_output(InstanceBlockHeader* block, int32_t id, int32_t at, VkCursor* c, bool implicit,
                  int32_t kind) {
    if (c->peek() == ',') {
        c->pos += 1;
        vk_skip_space(c);
    }
    const int32_t len = vk_identifier_length(*c);
    if (len == 0) return 0;
    VkCursor ahead = *c;
    ahead.pos += len;
    vk_skip_space(&ahead);
    // "y = x + 1" takes y as the output, while "y == 1" and a name with no '=' after it leave the
    // cursor on the name. In those cases the whole text is the expression.
    if (ahead.peek() != '=' || ahead.peek(1) == '=') return 0;
    if (int st = add_output(block, id, at, c, len, implicit, kind)) return st;
    *c = ahead;
    c->pos += 1;
    return 0;
}

bool opens_string_after(char prev) {
    // A quote at the start, or after an operator, comma or opening bracket, opens a string, as in
    // f('a'). After a name or a closing bracket it is a transpose, as in a'.
    return prev == 0 || std::strchr("&*+,-/:;<=>\\^|~([{", prev) != nullptr;
}

// Two quotes stand for one and backslash-quote is skipped; a line end
// ends an unclosed string, for the compiler to report.
void skip_string(VkCursor* c) {
    c->pos += 1;
    while (!c->at_end() && !vk_at_line_end(*c)) {
        const char ch = c->peek();
        // A doubled quote and a backslash-quote both step over two characters. Any other quote
        // closes the string and returns with the cursor past it.
        if ((ch == '\\' || ch == '\'') && c->peek(1) == '\'') {
            c->pos += 2;
        } else {
            c->pos += 1;
            if (ch == '\'') return;
        }
    }
}

// Moves the cursor to the end of the expression: the first line end or ";"
// outside brackets and strings.
void scan_expression(VkCursor* c) {
    int32_t depth = 0;
    char prev = 0;
    while (!c->at_end()) {
        const char ch = c->peek();
        // Line ends inside brackets are taken in as continuation, so "f(1,\n 2)" stays one
        // expression.
        if (vk_at_line_end(*c)) {
            if (depth == 0) return;
            vk_take_line_end(c);
        } else if (ch == ';' && depth == 0) {
            return;
        } else if (ch == ' ' || ch == '\t' || ch == '%' ||
                   (ch == '/' && (c->peek(1) == '/' || c->peek(1) == '*')) ||
                   (ch == '.' && c->peek(1) == '.' && c->peek(2) == '.')) {
            vk_skip_space(c);
        } else if (ch == '\'') {
            if (opens_string_after(prev))
                skip_string(c);
            else
                c->pos += 1;
            // After a quote, string or transpose, prev becomes ')', so a following quote is read
            // as a transpose. In a'' both quotes are transposes.
            prev = ')';
        } else {
            if (ch == '(' || ch == '[' || ch == '{') depth += 1;
            // A closer at depth 0 is stepped over without making the depth negative.
            if ((ch == ')' || ch == ']' || ch == '}') && depth > 0) depth -= 1;
            prev = ch;
            c->pos += 1;
        }
    }
}

int notify_names(InstanceBlockHeader* block, const int32_t* codes, int32_t n, int count_event) {
    // Each name is sent as its own event, and a final event of the given kind carries the count n.
    // This also happens when n is 0.
    for (int32_t k = 0; k < n; ++k) {
        char name[kNameChars + 1] = "?";
        var_name_of_code(name, block_region(block, 3), codes[k]);
        if (int st = vk_notify(block, 0x85, 0, name, int(std::strlen(name)))) return st;
    }
    return vk_notify(block, count_event, n, nullptr, 0);
}

// Compiles the expression with the handler record at `at` as the compile
// target, so that the variable hook lists its inputs there.
int compile_expression(InstanceBlockHeader* block, int32_t id, int32_t at, int32_t library,
                       const char* text, int64_t length) {
    EngineContext* ctx = block_engine(block);
    InstanceRecord* r = find_instance_record(block, id);
    if (r == nullptr) return ST_VK_NO_INSTANCE;
    // The environment and compile_target are set for the compile and restored on every path after
    // it, failure included.
    const BuiltinEnvironment saved = block->environment;
    block->environment = BuiltinEnvironment{block, id, 0, 0};
    r->compile_target = at;
    const int32_t depth = stack_mark(ctx);
    // The compiler is given the n_out word, so it knows how many outputs the record lists.
    int st = compile_inline_function(ctx, text, length, library, record_words(block)[at + 1]);
    // After a failure, a value left on the stack is popped, so the stack depth matches the mark
    // again.
    if (st != 0 && stack_mark(ctx) != depth) pop_top(ctx);
    // The overflow marker turns any result, success included, into ST_VK_FILE_MEMORY. A value
    // compiled despite the overflow is popped first.
    if (r->compile_target == kCompileTargetOverflow) {
        if (st == 0) pop_top(ctx);
        st = ST_VK_FILE_MEMORY;
    }
    r->compile_target = -1;
    block->environment = saved;
    return st;
}

// Copies the compiled value on top into the record and drops it.
int store_value(InstanceBlockHeader* block) {
    EngineContext* ctx = block_engine(block);
    int32_t units = 0;
    value_record_size(ctx, 0, &units);
    // Each unit of the value takes 2 record words. The value is popped whether or not room was
    // found, so a failure leaves the stack as it was before the compile.
    int st = vk_room(block, 2 * int64_t(units));
    if (st == 0) {
        value_to_record(ctx, 0, record_words(block) + block->record_fill);
        block->record_fill += 2 * units;
    }
    pop_top(ctx);
    return st;
}

} // namespace

int compile_handler_decl(InstanceBlockHeader* block, int32_t id, int32_t header, int32_t library,
                         VkCursor* c, bool implicit, int32_t kind, bool* has_inputs) {
    if (int st = vk_room(block, 2)) return st;
    // The declaration's words start at `at`: the n_in count, the n_out count, the output codes,
    // then the input codes listed by the hook, and after them the compiled value.
    const int32_t at = block->record_fill;
    record_words(block)[at] = 0;
    record_words(block)[at + 1] = 0;
    block->record_fill += 2;
    vk_skip_blanks(c);
    if (c->at_end()) return ST_VK_MISSING_FUN_DECL;
    const int st = c->peek() == '[' || c->peek() == '('
                       ? bracket_outputs(block, id, at, c, implicit, kind)
                       : single_output(block, id, at, c, implicit, kind);
    if (st != 0) return st;

    const int64_t start = c->pos;
    scan_expression(c);
    // The third word of the record header takes the instance id before the expression is compiled.
    record_words(block)[header + 2] = id;
    if (int st2 = compile_expression(block, id, at, library, c->text + start, c->pos - start))
        return st2;
    const int32_t n_in = record_words(block)[at];
    const int32_t n_out = record_words(block)[at + 1];
    // record_fill moves past the n_in input words that follow the outputs, so the value is stored
    // after them.
    block->record_fill += n_in;
    if (int st2 = store_value(block)) return st2;

    const int32_t* w = record_words(block);
    // Inputs are notified before outputs. The words are read again from record_words, as the first
    // reading w is not reused for the outputs.
    if (int st2 = notify_names(block, w + at + 2 + n_out, n_in, 0x83)) return st2;
    if (int st2 = notify_names(block, record_words(block) + at + 2, n_out, 0x84)) return st2;
    if (has_inputs) *has_inputs = n_in > 0;
    return 0;
}

int parse_variable_list(InstanceBlockHeader* block, int32_t id, VkCursor* c, bool nondumpable,
                        bool* definition) {
    *definition = false;
    vk_skip_space(c);
    if (vk_identifier_length(*c) == 0) return ST_VK_BAD_VAR_DECL;
    uint8_t* names = block_region(block, 3);
    // Names may be separated by commas or by spaces alone, so "a b, c" declares all three. Each
    // name is declared and stored before the rest of the line is looked at.
    for (bool first = true;; first = false) {
        const int64_t name_at = c->pos;
        const int32_t len = vk_identifier_length(*c);
        int32_t code;
        const int st = add_var_name_auto(c->text + c->pos, names, len, &code);
        if (st != 0 && st != ST_VK_VAR_DUPLICATE) return st;
        if (int st2 = var_store_add_var(id, block_region(block, 4), code,
                                        nondumpable ? kVarNoHistory : 0))
            return st2;
        c->pos += len;
        vk_skip_space(c);
        if (c->at_end() || vk_at_line_end(*c)) return 0;
        if (c->peek() == ';') {
            c->pos += 1;
            return 0;
        }
        // Only the first name may start a definition. The cursor goes back to that name, so
        // compile_variable_definition reads "name = expr" whole; the name itself is already
        // declared by then.
        if (first && c->peek() == '=' && c->peek(1) != '=') {
            c->pos = name_at;
            *definition = true;
            return 0;
        }
        if (c->peek() == ',') {
            c->pos += 1;
            vk_skip_space(c);
        }
        if (vk_identifier_length(*c) == 0) return ST_VK_BAD_VAR_DECL;
    }
}

int compile_variable_definition(InstanceBlockHeader* block, int32_t id, int32_t header,
                                int32_t library, VkCursor* c, bool implicit) {
    int32_t start;
    if (int st = vk_begin_record(block, kInitKind, &start)) return st;
    bool has_inputs = false;
    if (int st =
            compile_handler_decl(block, id, header, library, c, implicit, kInitKind, &has_inputs))
        return st;
    // The record begins as kInitKind and becomes kMakeKind when the expression has inputs. The
    // notification names the kind that was kept.
    if (has_inputs) record_words(block)[start] = kMakeKind;
    vk_end_record(block, start);
    return vk_notify(block, 0x82, 0, has_inputs ? "make" : "init", 4);
}

int parse_watch_list(InstanceBlockHeader* block, int32_t id, VkCursor* c, bool implicit) {
    vk_skip_blanks(c);
    if (c->at_end()) return ST_VK_MISSING_VAR_LIST;
    const int32_t len = vk_identifier_length(*c);
    // "_all" appends a single 0 word and takes no braces. Any other list must open with '{'.
    if (len == 4 && std::memcmp(c->text + c->pos, "_all", 4) == 0) {
        c->pos += 4;
        return vk_append_word(block, 0);
    }
    if (c->peek() != '{') return ST_VK_MISSING_VAR_LIST;
    c->pos += 1;
    if (int st = vk_room(block, 1)) return st;
    // The count word is reserved before the codes, and each resolved code appended after it raises
    // the count.
    const int32_t at = block->record_fill++;
    record_words(block)[at] = 0;
    for (;;) {
        vk_skip_space(c);
        if (c->at_end()) return ST_VK_UNTERMINATED_VAR_LIST;
        if (const int32_t n = vk_identifier_length(*c)) {
            int32_t code;
            if (int st = resolve_listed(block, id, c->text + c->pos, n, implicit, 0, false, &code))
                return st;
            if (int st = vk_append_word(block, code)) return st;
            record_words(block)[at] += 1;
            c->pos += n;
        } else if (c->peek() == ',') {
            c->pos += 1;
        } else {
            break;
        }
    }
    // The list stops at its first character that is neither an identifier nor a comma, and that
    // character must be '}'.
    if (c->peek() != '}') return ST_VK_CHAR_IN_VAR_LIST;
    c->pos += 1;
    return 0;
}
