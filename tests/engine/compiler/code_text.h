// Code words as text, for golden tables: instructions by mnemonic separated
// by "; ", symbols by their names, doubles with 17 digits, strings quoted,
// builtin calls as "builtin:NAME nargin nargout".
#pragma once

#include <cstdio>
#include <string>

#include "engine/code/opcodes.h"
#include "engine/core/builtins.h"
#include "engine/core/names.h"
#include "engine/engine.h"

namespace code_text_detail {

// An id of 0, or one that sym_name cannot resolve, is printed as its number.
inline std::string symbol(EngineContext* ctx, int32_t id) {
    const char* text;
    int len;
    if (id == 0 || sym_name(ctx, id, &text, &len) != 0) return std::to_string(id);
    return std::string(text, size_t(len));
}

// Operand words that hold a SymbolId.
inline bool is_symbol_operand(int op, int k) {
    // These are the only operand positions printed as symbol names: the first operand of OP_CALL,
    // OP_PUSHKEY and OP_EXTRACTFIELD, and the third of OP_EXTRACTSTRUCTARRAYEL.
    return (op == OP_CALL && k == 0) || (op == OP_PUSHKEY && k == 0) ||
           (op == OP_EXTRACTFIELD && k == 0) || (op == OP_EXTRACTSTRUCTARRAYEL && k == 2);
}

inline std::string in_quotes(const std::string& s) {
    std::string out = "'";
    out += s;
    out += '\'';
    return out;
}

} // namespace code_text_detail

inline std::string code_text(EngineContext* ctx, const CodeWord* code, int64_t n) {
    using namespace code_text_detail;
    std::string out;
    // i moves forward by each instruction's length, so operands are never read as opcodes.
    for (int64_t i = 0; i < n;) {
        if (!out.empty()) out += "; ";
        const int op = code[i];
        // The length is measured within the n - i words that remain. A negative opcode or a zero
        // length is printed as "?" plus the number, and only one word is skipped, so the rest
        // still gets printed.
        const int64_t len = instruction_length_within(code + i, n - i);
        if (op < 0 || len == 0) {
            out += '?';
            out += std::to_string(op);
            ++i;
            continue;
        }
        // Opcodes from kFirstBuiltinOpcode upward index the builtin records. The name is "?" when
        // there is no record, and the next two words are printed as numbers.
        if (op >= kFirstBuiltinOpcode) {
            const BuiltinRecord* rec = builtin_record_by_index(ctx, op - kFirstBuiltinOpcode);
            // The buffer holds a 32-character name plus its terminator.
            char name[33] = "?";
            if (rec) name32_copy(name, rec->name);
            out += "builtin:";
            out += name;
            for (int k = 1; k <= 2; ++k) {
                out += ' ';
                out += std::to_string(code[i + k]);
            }
            i += len;
            continue;
        }
        const OpcodeDescriptor& d = kOpcodeDescriptors[op];
        out += opcode_mnemonic(op);
        switch (d.kind) {
        case OPK_WORDS:
            for (int k = 0; k < d.count; ++k) {
                const CodeWord w = code[i + 1 + k];
                out += ' ';
                out += is_symbol_operand(op, k) ? symbol(ctx, w) : std::to_string(w);
            }
            break;
        case OPK_DOUBLE: {
            char buf[40];
            // %.17g gives enough digits to tell apart any two different doubles.
            std::snprintf(buf, sizeof buf, " %.17g", code_read<double>(code + i + 1));
            out += buf;
            break;
        }
        case OPK_BYTES: {
            // The byte count is read as an unsigned 16-bit word, and the bytes start two words
            // into the instruction.
            const int count = uint16_t(code[i + 1]);
            out += ' ';
            out +=
                in_quotes(std::string(reinterpret_cast<const char*>(code + i + 2), size_t(count)));
            break;
        }
        case OPK_CHARS16: {
            std::string s;
            for (int k = 0; k < uint16_t(code[i + 1]); ++k) {
                const uint16_t u = uint16_t(code[i + 2 + k]);
                char buf[8];
                if (u >= 32 && u < 127) {
                    s += char(u);
                } else {
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    s += buf;
                }
            }
            out += ' ';
            out += in_quotes(s);
            break;
        }
        case OPK_BYTES32:
            out += ' ';
            out += std::to_string(code_read<uint32_t>(code + i + 1));
            break;
        // Any other operand kind prints only the mnemonic.
        default:
            break;
        }
        i += len;
    }
    return out;
}
