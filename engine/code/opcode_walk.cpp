// The walkers that every reader of code uses: instruction lengths, the
// purity test of a code sequence and the argument counts of a call
// instruction.
//
// Length words are unsigned (a 40000-byte string is 20003 words, never a
// negative length), and a 32-bit length is measured in 64 bits.
#include <cstring>
#include <limits>

#include "engine/code/opcodes.h"

namespace {

int64_t length_of(const CodeWord* code, int64_t avail) {
    if (avail < 1) return 0;
    const int op = code[0];
    int64_t len = 1;
    if (op >= kBuiltinOpcodeBase) {
        len = 3;
    } else if (op >= 0) {
        const OpcodeDescriptor& d = kOpcodeDescriptors[op];
        switch (d.kind) {
        case OPK_WORDS:
            len = int64_t(d.count) + 1;
            break;
        case OPK_PAIRS:
        case OPK_INT32:
            len = 2 * int64_t(d.count) + 1;
            break;
        case OPK_INT64:
        case OPK_DOUBLE:
            len = 4 * int64_t(d.count) + 1;
            break;
        case OPK_BYTES:
            if (avail < 2) return 0;
            len = (int64_t(uint16_t(code[1])) + 1) / 2 + 2;
            break;
        case OPK_CHARS16:
            if (avail < 2) return 0;
            len = int64_t(uint16_t(code[1])) + 2;
            break;
        case OPK_BYTES32:
            if (avail < 3) return 0;
            len = (int64_t(code_read<uint32_t>(code + 1)) + 1) / 2 + 3;
            break;
        default:
            break;
        }
    }
    return len <= avail ? len : 0;
}

} // namespace

int64_t instruction_length(const CodeWord* code) {
    return length_of(code, std::numeric_limits<int64_t>::max());
}

int64_t instruction_length_within(const CodeWord* code, int64_t avail) {
    return length_of(code, avail);
}

bool code_is_valid(const CodeWord* code, int64_t count) {
    if (count < 0) return false;
    for (int64_t pos = 0; pos < count;) {
        // A builtin call may do anything, so it never counts as pure.
        const int op = code[pos];
        if (op < 0 || op >= kOpcodeCount) return false;
        if ((kOpcodeDescriptors[op].flags & kOpcodePure) == 0) return false;
        const int64_t len = length_of(code + pos, count - pos);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

int instruction_arg_counts(const CodeWord* code, int* nargin, int* nargout) {
    const int op = code[0];
    int in = 0;
    int out = 0;
    if (op >= kBuiltinOpcodeBase) {
        in = code[1];
        out = code[2];
    } else {
        if (op < 0) return ST_BAD_ARGUMENT;
        const int32_t effect = kOpcodeDescriptors[op].effect;
        if (effect < 0) return ST_BAD_ARGUMENT;
        int next = 1; // operand words carry the input count first
        in = effect >> 4;
        if (in == kEffectFromOperand) in = code[next++];
        out = effect & 15;
        if (out == kEffectFromOperand) out = code[next];
    }
    if (nargin) *nargin = in;
    if (nargout) *nargout = out;
    return ST_OK;
}
