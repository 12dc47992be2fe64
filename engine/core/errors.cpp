// Error tables, error records and their location, the expansion of detailed
// templates, and the display of an error on standard error.
//
// Nothing here allocates outside the engine's block: records live in the
// variable area, and err_format builds its text in the upper half of the free
// data stack, bounded by that room; a message that does not fit falls back to
// the short one, which needs no room at all.
#include <algorithm>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/frame.h"
#include "engine/core/frame_walk.h"
#include "engine/core/hooks.h"
#include "engine/core/names.h"
#include "engine/core/stream.h"
#include "engine/core/varblock.h"

// The X-macros turn every ERR and ERR_DETAIL line of errors.def into {code, identifier, message}
// and drop STATUS lines. The final entry's null message is the terminator that every table walk
// below stops on.
const ErrorTableEntry kEngineErrorTable[] = {
#define ERR(name, code, identifier, message) {code, identifier, message},
#define STATUS(name, code)
#define ERR_DETAIL(code, identifier, message) {code, identifier, message},
#include "engine/base/errors.def"
#undef ERR
#undef STATUS
#undef ERR_DETAIL
    {0, nullptr, nullptr},
};

namespace {

constexpr int kUserError = ST_USER_ERROR;
constexpr int kHalted = ST_HALTED;
// The shown message is cut to 123 characters plus its terminator; the location is built separately
// in kLocationBytes.
constexpr int kDisplayBytes = 124;
constexpr int kLocationBytes = 121; // 120 and the terminator
constexpr int kQualifiedNameBytes = 66;

// Entries for every code while no library attaches a table.
const ErrorTableEntry kNoTableShort = {11, "error", "Error"};
// The %e placeholder is replaced by the code, so without any table a detailed message reads
// "Error" followed by the number.
const ErrorTableEntry kNoTableDetailed = {11, "error", "Error %e"};

// err_code_of_identifier uses this so that raising by identifier never yields one of these codes
// directly.
bool is_protocol_code(int code) {
    return (code >= 500 && code <= 503) || code == 505 || code == 600;
}

// A text in a buffer of cap bytes whose last byte is kept for the
// terminator: what does not fit is cut, and `full` tells.
BoundedText text_in(char* dst, int64_t cap) {
    // The last byte is reserved for the terminator. A cap of 0 leaves a capacity of -1, which
    // finish takes as "no buffer at all".
    return BoundedText{dst, cap - 1, BoundedText::CUT};
}

// Terminates what fits (a cut text keeps what was written before); its
// length.
int finish(BoundedText& t) {
    // A negative capacity means the caller gave no byte, so no terminator is written and the
    // length is 0.
    if (t.cap >= 0) t.dst[t.pos] = 0;
    return int(t.pos);
}

void put_quoted(BoundedText* t, const char* s, int64_t n) {
    t->put('\'');
    t->put(s, n);
    t->put('\'');
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Code 0 never has a message; only the short entry is looked up.
const char* short_message(EngineContext* ctx, int code) {
    const ErrorTableEntry* e = code == 0 ? nullptr : errtable_lookup_code(ctx, code, false);
    return e ? e->message : nullptr;
}

// The cell of a record, or -1 when the cell holds no readable record.
bool valid_record(EngineContext* ctx, int32_t cell) {
    // Accepts a cell only when it lies inside the variable area, holds at least the code cell and
    // one text cell, and ends within var_cells. With var_cells 100, a 3-cell block at cell 98 is
    // rejected because 98 + 3 > 100.
    return cell >= 1 && cell < ctx->var_cells && varblock_cells(ctx, cell) >= 2 &&
           int64_t(cell) + varblock_cells(ctx, cell) <= ctx->var_cells;
}

// The text of the last error, or of the table, and the code it belongs to.
const char* error_text(EngineContext* ctx, int code, bool commit, int* text_code) {
    const char* text = nullptr;
    // When committing, a pending current error is committed first, so the last error is the one
    // shown. A user-error or negative (identifier) code reads the last error even with no current
    // error pending.
    if (commit) {
        // A current error of any code is committed first; only then is the
        // last error the one being shown.
        if (code != 0 && valid_record(ctx, ctx->current_error)) {
            err_commit(ctx);
            text = error_record_text(ctx, ctx->last_error, text_code);
        } else if (code == kUserError || code < 0) {
            text = error_record_text(ctx, ctx->last_error, text_code);
        }
    } else {
        text = error_record_text(ctx, ctx->last_error, text_code);
    }
    // A record's text wins and reports the record's stored code through text_code. Otherwise the
    // code's short table message is used, or "" when the table has none.
    if (text) return text;
    *text_code = code;
    const char* table = short_message(ctx, code);
    return table ? table : "";
}

// Skips frames that run no function, stopping at the outermost frame of a run.
int32_t skip_frames_without_function(EngineContext* ctx, int32_t f) {
    // Walks outward through frame_previous until frame_at gives null. Returns -1 when every frame
    // lacks a function and none has caller kind 0.
    for (const int32_t* w; (w = frame_at(ctx, f)) != nullptr; f = frame_previous(ctx, f))
        if (w[FRAME_CUR_FUNCTION] != -1 || w[FRAME_CALLER_KIND] == 0) return f;
    return -1;
}

// Expands a template's placeholders into out.
void expand_template(EngineContext* ctx, BoundedText* out, const char* t, int code,
                     const char* variable, int32_t symbol, int number, const char* text,
                     bool whole_name = false) {
    while (*t) {
        // Ordinary characters and a '%' ending the template are copied as they are.
        if (t[0] != '%' || t[1] == 0) {
            out->put(*t++);
            continue;
        }
        const char p = t[1];
        bool present = true;
        switch (p) {
        case 'v':
            present = variable != nullptr;
            if (present) put_quoted(out, variable, name32_length(variable));
            break;
        case 'n': {
            // A whole name is quoted entire, whatever characters it holds.
            if (whole_name) {
                present = text != nullptr && text[0] != 0;
                if (present) put_quoted(out, text, int64_t(std::strlen(text)));
                break;
            }
            // Otherwise only the leading name characters are quoted, at most kName32 of them;
            // "abc.def" gives 'abc'.
            present = text != nullptr && is_name_char(text[0]);
            int n = 0;
            while (present && n < kName32 && is_name_char(text[n]))
                ++n;
            if (present) put_quoted(out, text, n);
            break;
        }
        case 'f': {
            const char* name = nullptr;
            int n = 0;
            // Needs a nonzero symbol whose name sym_name resolves with status 0.
            present = symbol != 0 && sym_name(ctx, symbol, &name, &n) == 0;
            if (present) put_quoted(out, name, n);
            break;
        }
        case 's':
            present = text != nullptr;
            if (present) put_quoted(out, text, int64_t(std::strlen(text)));
            break;
        case 'S':
            // Quotes exactly the first `number` bytes of text, so text need not be terminated.
            present = text != nullptr && number >= 1;
            if (present) put_quoted(out, text, number);
            break;
        case 'i':
            present = number >= 0;
            if (present) {
                out->number(number);
            } else if (t[2] == ')' && !out->full && out->pos > 0 && out->dst[out->pos - 1] == '(') {
                // "(%i)" goes with its parentheses.
                out->pos -= 1;
                // With the t += 2 below, this skips "%i)" after the '(' was removed. "index (%i)
                // out" with a negative number becomes "index out", since the blank rule then drops
                // one space.
                t += 1;
            }
            break;
        case 'c':
            // Printable ASCII is quoted as a character; any other nonnegative value is written as
            // "0x" and hexadecimal digits. A negative value writes nothing.
            if (number >= 32 && number <= 126) {
                const char c = char(number);
                put_quoted(out, &c, 1);
            } else if (number >= 0) {
                out->put("0x", 2);
                out->number(number, 16, 2);
            }
            // The continue bypasses the blank rule, so a %c that wrote nothing keeps the blank
            // after it.
            t += 2;
            continue;
        case 'e':
            out->number(code);
            break;
        default:
            // A '%' before a non-letter is copied, and only the '%' is consumed, so "50% off"
            // keeps its blank.
            if (!is_letter(p)) {
                out->put('%');
                t += 1;
                continue;
            }
            t += 2; // an unknown placeholder is dropped alone
            continue;
        }
        // Dropping one blank after an absent value keeps a double space out of the sentence.
        t += 2;
        // A missing value takes one blank after it along.
        if (!present && *t == ' ') ++t;
    }
}

} // namespace

const ErrorTableEntry* errtable_lookup_code(EngineContext* ctx, int code, bool detailed) {
    // Without any "+errmsgtable" record, every nonzero code gets the built-in fallback entry.
    if (!hook_exists(ctx, "+errmsgtable")) {
        if (code == 0) return nullptr;
        return detailed ? &kNoTableDetailed : &kNoTableShort;
    }
    const ErrorTableEntry* found = nullptr;
    // The lambda returns whether this table held the code, which ends the walk, so the first table
    // holding the code decides.
    for_each_hook(ctx, "+errmsgtable", [&](const BuiltinRecord* rec) {
        for (const ErrorTableEntry* e = record_data<ErrorTableEntry>(rec); e->message; ++e) {
            if (e->code != code) continue;
            // In detailed mode, a second entry with the same code in the same table, the template,
            // replaces the short one. A table with only the short entry yields that one.
            if (found != nullptr) {
                found = e; // the template after the short entry
                break;
            }
            found = e;
            if (!detailed) break;
        }
        return found != nullptr;
    });
    return found;
}

// Matching is exact in length, so an identifier that is only a prefix of a table identifier gives
// 0.
int errtable_lookup_id(const char* identifier, EngineContext* ctx, int len) {
    if (identifier == nullptr) return 0;
    const size_t n = len < 0 ? std::strlen(identifier) : size_t(len);
    int code = 0;
    for_each_hook(ctx, "+errmsgtable", [&](const BuiltinRecord* rec) {
        for (const ErrorTableEntry* e = record_data<ErrorTableEntry>(rec); e->message; ++e) {
            if (e->identifier && std::strlen(e->identifier) == n &&
                std::memcmp(e->identifier, identifier, n) == 0) {
                code = e->code;
                return true;
            }
        }
        return false;
    });
    return code;
}

int err_code_of_identifier(EngineContext* ctx, const char* identifier, int len, int* code,
                           int* record, const char** message) {
    if (len < 0) len = int(std::strlen(identifier));
    const int known = errtable_lookup_id(identifier, ctx, len);
    if (message) *message = known != 0 ? short_message(ctx, known) : nullptr;
    // A known, non-protocol identifier raises and records its table code.
    if (known != 0 && !is_protocol_code(known)) {
        *code = *record = known;
        return 0;
    }
    // Otherwise the identifier is interned. A protocol identifier raises kUserError while its
    // record keeps the symbol, and an unknown one uses its symbol for both.
    int32_t symbol = 0;
    if (int st = sym_intern(ctx, identifier, len, 127, &symbol)) return st;
    *code = known != 0 ? kUserError : symbol;
    *record = symbol;
    return 0;
}

void err_set_location(EngineContext* ctx, int code, int line) {
    int32_t f = skip_frames_without_function(ctx, ctx->frame);
    // When the error is to be reported at the caller, the name of the function being left goes
    // into err_where. This happens once, unless the code is kHalted. The location then moves to
    // the next function-running frame outward.
    if (ctx->err_as_caller && f >= 0) {
        if (ctx->err_where[0] == 0 && code != kHalted) {
            const int32_t function = frame_at(ctx, f)[FRAME_CUR_FUNCTION];
            const char* name = "";
            int n = 0;
            if (function == -2) {
                name = "(inline)";
                n = 8;
            } else if (function >= 0 && function_name_by_index(ctx, function, &n, &name) != 0) {
                n = 0;
            }
            name32_store(ctx->err_where, name, n);
            ctx->err_where[kName32] = 0;
        }
        f = skip_frames_without_function(ctx, frame_previous(ctx, f));
    }
    const int32_t* w = frame_at(ctx, f);
    ctx->err_code = code;
    ctx->err_function = w ? w[FRAME_CUR_FUNCTION] : -1;
    // A line of 1 or more overrides the frame's current line; without a frame the line is -1.
    ctx->err_line = line >= 1 ? line : w ? w[FRAME_CUR_LINE] : -1;
}

void err_clear_location(EngineContext* ctx) {
    ctx->err_code = 0;
    ctx->err_line = 0;
    ctx->err_function = -1;
    ctx->err_where[0] = 0;
    // Reporting at the caller holds for the one error that asked for it.
    ctx->err_as_caller = 0;
}

int err_set_message(EngineContext* ctx, int code, const char* text, int len, bool with_location) {
    // The old current error is released before anything can fail, so a failed allocation leaves no
    // current error.
    varblock_release(ctx, ctx->current_error);
    ctx->current_error = -1;
    // Code 0 with no text only clears the current error.
    if (code == 0 && text == nullptr) return 0;
    if (text == nullptr) {
        text = short_message(ctx, code);
        if (text == nullptr) text = "Error";
        len = -1;
    }
    if (len < 0) len = int(std::strlen(text));
    err_set_location(ctx, code, 0);

    char name[kQualifiedNameBytes] = "";
    int line = -1;
    if (with_location) line = current_function_location(ctx, name, sizeof name, nullptr, 0);
    // A location is appended only for a line above 1.
    const bool located = line > 1;
    const int64_t name_len = located ? int64_t(std::strlen(name)) : 0;
    const int64_t m = name_len + len;

    int32_t cell;
    // For m = 20 this asks for ((20 + 11) >> 3) + 2 = 5 cells. The text gets m + 10 bytes: the
    // message, the name, " (", ';', ')', the digits and the terminator.
    if (int st = alloc_variable(ctx, int32_t(((m + 11) >> 3) + 2), &cell)) return st;
    const double stored = code;
    // Cell 0 holds the code as a double, which error_record_text reads back.
    std::memcpy(varblock_data(ctx, cell), &stored, 8);
    BoundedText out = text_in(reinterpret_cast<char*>(varblock_data(ctx, cell) + 1), m + 10);
    out.put(text, len);
    if (located) {
        out.put(" (", 2);
        out.put(name, name_len);
        out.put(';');
        out.number(line);
        out.put(')');
    }
    finish(out);
    ctx->current_error = cell;
    return 0;
}

void err_commit(EngineContext* ctx) {
    varblock_release(ctx, ctx->last_error);
    ctx->last_error = -1;
    // Only a positive cell becomes the last error; otherwise none remains.
    if (ctx->current_error > 0) ctx->last_error = ctx->current_error;
    ctx->current_error = -1;
}

const char* error_record_text(EngineContext* ctx, int32_t cell, int* code) {
    if (!valid_record(ctx, cell)) return nullptr;
    const uint64_t* data = varblock_data(ctx, cell);
    const auto* text = reinterpret_cast<const char*>(data + 1);
    const size_t room = size_t(varblock_cells(ctx, cell) - 1) * 8;
    // A text that reaches the end of its block without a terminator counts as no record.
    if (strnlen(text, room) == room) return nullptr;
    // A stored code outside the int range is reported as 0.
    if (code) {
        double stored;
        std::memcpy(&stored, data, 8);
        *code = stored >= -2147483648.0 && stored <= 2147483647.0 ? int(stored) : 0;
    }
    return text;
}

namespace {

int format_error(EngineContext* ctx, int code, int variable, int32_t symbol, int number,
                 const char* text, bool whole_name) {
    // Inside a hidden function, only short messages are used.
    const bool detailed = !in_hidden_function(ctx);
    const char* name = variable >= 0 ? local_names_of_frame(variable, ctx) : nullptr;
    if (name != nullptr && name[0] == 0) name = nullptr;

    // The upper half of the free data stack.
    const int64_t half_units = (int64_t(ctx->data_cap) - ctx->data_top) / 2;
    BoundedText out = text_in(reinterpret_cast<char*>(ctx->data_base + ctx->data_cap - half_units),
                              std::min<int64_t>(half_units * 8, INT32_MAX));
    if (const ErrorTableEntry* e = errtable_lookup_code(ctx, code, detailed)) {
        expand_template(ctx, &out, e->message, code, name, symbol, number, text, whole_name);
    } else {
        out.put("Error ", 6);
        out.number(code);
    }
    // A cut message, or no room at all, falls back to the code's short message.
    if (out.full || out.cap < 0) {
        err_set_message(ctx, code, nullptr, -1, false);
    } else {
        err_set_message(ctx, code, out.dst, int(out.pos), false);
    }
    return code;
}

} // namespace

int err_format(EngineContext* ctx, int code, int variable, int32_t symbol, int number,
               const char* text) {
    return format_error(ctx, code, variable, symbol, number, text, false);
}

int err_format_whole_name(EngineContext* ctx, int code, const char* name) {
    // No variable, symbol or number is given, so %v, %f and %i count as absent.
    return format_error(ctx, code, -1, 0, -1, name, true);
}

int err_raise_id(EngineContext* ctx, const char* identifier, int id_len, const char* message,
                 int msg_len) {
    if (message != nullptr && msg_len < 0) msg_len = int(std::strlen(message));
    // Without an identifier, both the raised and the recorded code are kUserError.
    int code = kUserError;
    int record = kUserError;
    const char* table_message = nullptr;
    if (identifier != nullptr && id_len != 0) {
        if (int st =
                err_code_of_identifier(ctx, identifier, id_len, &code, &record, &table_message))
            return st;
    }
    // An explicit message wins over the table's text.
    if (message != nullptr && msg_len > 0) {
        err_set_message(ctx, record, message, msg_len, false);
    } else if (record != code) {
        // The record keeps the identifier, with the text the table gives it.
        err_set_message(ctx, record, table_message, -1, false);
    }
    // The raised code is returned even when no record was made.
    return code;
}

int err_get_text(EngineContext* ctx, int code, char* dst, bool commit, int cap, int* len) {
    int text_code;
    BoundedText out = text_in(dst, cap);
    const char* text = error_text(ctx, code, commit, &text_code);
    // At most cap - 1 bytes are copied.
    out.put(text, std::min<int64_t>(int64_t(std::strlen(text)), int64_t(cap) - 1));
    const int n = finish(out);
    if (len) *len = n;
    return n;
}

void drop_host_names(char* name) {
    if (name[0] != '_') return;
    char* slash = std::strchr(name, '/');
    if (slash == nullptr) return;
    const char* function = slash + 1;
    // A host-generated function name is dropped too. "_app/_gen" becomes "", "_app/f" becomes "f",
    // and "lib/f" is left unchanged.
    if (function[0] == '_') function += std::strlen(function);
    std::memmove(name, function, std::strlen(function) + 1);
}

int current_function_location(EngineContext* ctx, char* dst, int dst_cap, char* where,
                              int where_cap) {
    if (dst_cap > 0) {
        // -2 marks inline code, which has no qualified name.
        if (ctx->err_function == -2) {
            BoundedText out = text_in(dst, dst_cap);
            out.put("(inline)", 8);
            finish(out);
        } else {
            function_qualified_name(ctx, ctx->err_function, dst, dst_cap);
            drop_host_names(dst);
        }
    }
    if (where != nullptr && where_cap > 0) {
        BoundedText out = text_in(where, where_cap);
        // err_where counts only when its first byte is above a blank.
        if (uint8_t(ctx->err_where[0]) > ' ') {
            const int n = int(strnlen(ctx->err_where, kName32));
            out.put(ctx->err_where, std::min(n, where_cap - 1));
        }
        finish(out);
    }
    return ctx->err_line;
}

int err_display(EngineContext* ctx, int code, bool commit) {
    char message[kDisplayBytes];
    int text_code = code;
    int n;
    {
        BoundedText out = text_in(message, kDisplayBytes);
        const char* text = error_text(ctx, code, commit, &text_code);
        out.put(text, std::min<int64_t>(int64_t(std::strlen(text)), kDisplayBytes - 1));
        n = finish(out);
    }
    // The shown text becomes the new current error and is committed, so the last error holds
    // exactly what was printed.
    if (commit) {
        err_set_message(ctx, text_code, message, n, false);
        err_commit(ctx);
    }
    // An empty message prints nothing, not even a location.
    if (n == 0) return 0;

    char name[kQualifiedNameBytes];
    char where[kName32 + 1];
    const int line = current_function_location(ctx, name, sizeof name, where, sizeof where);
    char location[kLocationBytes];
    BoundedText loc = text_in(location, kLocationBytes);
    if (name[0] != 0 || line > 1) {
        const bool named = name[0] != 0 && std::strcmp(name, "(base)") != 0;
        loc.put(" (", 2);
        if (named) {
            loc.put(name, int64_t(std::strlen(name)));
            if (line >= 1) loc.put(';');
        }
        if (line > 1 || (line >= 1 && named)) loc.number(line);
        if (loc.pos == 2) {
            loc.pos = 0; // nothing inside the parentheses
        } else {
            loc.put(')');
        }
    }
    if (where[0] != 0) {
        loc.put(" '", 2);
        loc.put(where, int64_t(std::strlen(where)));
        loc.put('\'');
    }
    const int loc_len = finish(loc);

    // Stream 2 is standard error; message, location and newline are written in that order, and the
    // first failing write's status is returned.
    if (int st = io_write(ctx, 2, message, n)) return st;
    if (int st = io_write(ctx, 2, location, loc_len)) return st;
    return io_write_newline(ctx, 2);
}
