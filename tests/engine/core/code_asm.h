// Hand-assembled code for the tests of the interpreter: instructions with
// labels for jumps, user functions installed in the code area with their
// function-table entries, and a builtin table of test doubles.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/code/opcodes.h"
#include "engine/core/frames.h"
#include "tests/engine/value_readers.h"

class Asm {
public:
    Asm& op(int opcode, std::initializer_list<int> operands = {}) {
        words_.push_back(int16_t(opcode));
        for (int x : operands)
            words_.push_back(int16_t(x));
        return *this;
    }
    Asm& label(const std::string& name) {
        labels_[name] = int(words_.size());
        return *this;
    }
    // A one-operand jump to a label (offset counted from the next word).
    Asm& jump(int opcode, const std::string& target) {
        words_.push_back(int16_t(opcode));
        fixups_.push_back({int(words_.size()), int(words_.size()) + 1, target});
        words_.push_back(0);
        return *this;
    }
    // setcatch with its catch code at a label and the values kept.
    Asm& setcatch(const std::string& target, int keep) {
        words_.push_back(int16_t(OP_SETCATCH));
        fixups_.push_back({int(words_.size()), int(words_.size()) + 2, target});
        words_.push_back(0);
        words_.push_back(int16_t(keep));
        return *this;
    }
    Asm& builtin(int number, int nargin, int nargout) {
        return op(kBuiltinOpcodeBase + number, {nargin, nargout});
    }
    Asm& real(double x) {
        int64_t pos = int64_t(words_.size());
        words_.resize(words_.size() + size_t(code_double_padding(pos)) + 5);
        int64_t at = pos;
        code_emit_double(words_.data(), &at, int64_t(words_.size()), OP_PUSHREAL, x);
        words_.resize(size_t(at));
        return *this;
    }
    int offset_of(const std::string& name) const { return labels_.at(name); }

    std::vector<int16_t> words() const {
        std::vector<int16_t> w = words_;
        for (const Fixup& f : fixups_)
            w[size_t(f.at)] = int16_t(labels_.at(f.target) - f.from);
        return w;
    }

private:
    struct Fixup {
        int at, from;
        std::string target;
    };
    std::vector<int16_t> words_;
    std::map<std::string, int> labels_;
    std::vector<Fixup> fixups_;
};

// A user function to install in the code area.
struct FunctionDef {
    std::string name;
    int16_t flags = 0;
    std::vector<std::string> locals; // names, one per local
    std::vector<int16_t> inputs;     // local index per input, -1 for ~
    int16_t outputs = 0;             // outputs are locals 0 .. outputs - 1
    std::vector<int16_t> code;
};

inline int32_t intern(EngineContext* ctx, const std::string& name) {
    int32_t id = 0;
    EXPECT_EQ(sym_intern(ctx, name.data(), int(name.size()), 255, &id), 0);
    return id;
}

// Writes the function's block at the end of the code and adds its entry;
// returns the block.
inline const FunctionBlockHeader* install_function(EngineContext* ctx, const FunctionDef& f) {
    std::vector<int16_t> w = {f.flags, int16_t(f.locals.size()), int16_t(f.inputs.size()),
                              f.outputs, 1};
    w.insert(w.end(), f.inputs.begin(), f.inputs.end());
    if (!(f.flags & FB_NO_NAMES)) {
        for (const std::string& n : f.locals) {
            int16_t name[kNameWords] = {};
            std::memcpy(name, n.data(), std::min<size_t>(n.size(), 32));
            w.insert(w.end(), name, name + kNameWords);
        }
    }
    w.insert(w.end(), f.code.begin(), f.code.end());
    ctx->code_used = (ctx->code_used + 3) & ~3;
    EXPECT_LT(int64_t(ctx->code_used) + int64_t(w.size()), ctx->code_units);
    int16_t* at = ctx->code_base + ctx->code_used;
    std::memcpy(at, w.data(), w.size() * 2);
    const int32_t position = int32_t(at - code_origin(ctx));
    ctx->code_used += int32_t(w.size());
    const int32_t entry[4] = {intern(ctx, f.name), 0, position + 1, 0};
    EXPECT_LT(ctx->fun_count, ctx->fun_max);
    std::memcpy(ctx->code_base + 8 * ctx->fun_count, entry, sizeof entry);
    ctx->fun_count += 1;
    return reinterpret_cast<const FunctionBlockHeader*>(at);
}
