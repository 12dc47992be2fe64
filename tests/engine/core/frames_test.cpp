// Call frames: binding arguments to inputs (positional, varargin, named
// arguments), results and varargout on return, unwinding, and failures that
// must leave the stacks and the variable area untouched.
#include <string>
#include <vector>

#include "engine/core/varblock.h"
#include "tests/engine/core/code_asm.h"

namespace {

// Declared ahead because records_text and record_text call each other to print nested containers.
std::string record_text(EngineContext* ctx, const uint64_t* r);

// Walks `units` 64-bit words that hold records back to back and joins their texts with commas;
// when `named` is set, as for struct fields, each text is prefixed with the record's interned name
// and '='.
std::string records_text(EngineContext* ctx, const uint64_t* r, int32_t units, bool named) {
    std::string s;
    const uint64_t* end = r + units;
    while (r < end) {
        const auto* rec = reinterpret_cast<const ValueRecord*>(r);
        if (!s.empty()) s += ",";
        if (named) {
            const char* text;
            int len;
            EXPECT_EQ(sym_name(ctx, rec->name, &text, &len), 0);
            s.append(text, size_t(len));
            s += '=';
        }
        s += record_text(ctx, r);
        // Each record is two header words plus `size` payload words, so a list of the two scalars
        // 2 and 3 spans 3 + 3 = 6 units.
        r += 2 + rec->size;
    }
    return s;
}

// A short text of a value record: 2 for a real scalar, {..} for a list,
// s{a=..} for a struct.
std::string record_text(EngineContext* ctx, const uint64_t* r) {
    const auto* rec = reinterpret_cast<const ValueRecord*>(r);
    // A real scalar has no flags and one payload word, the double stored just after the two-word
    // header.
    if (rec->flags == 0 && rec->size == 1) {
        double x;
        std::memcpy(&x, r + 2, 8);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", x);
        return buf;
    }
    if (rec->flags == 0 && rec->size == 0) return "[]";
    // Anything that is neither a plain real nor a container, such as a string or a logical, prints
    // as "?" rather than failing the comparison outright.
    if (rec->flags != VALUE_CONTAINER) return "?";
    // Only struct children carry names worth printing; list children are printed bare.
    const bool is_struct = rec->kind == CONTAINER_STRUCT;
    std::string s = is_struct ? "s{" : "{";
    s += records_text(ctx, r + 2, rec->size, is_struct);
    s += '}';
    return s;
}

// The locals of the current frame, "undef" for undefined ones.
std::string locals_text(EngineContext* ctx) {
    // The frame header starts at desc_base + frame and the local cell indexes follow it, so local
    // i sits at word kFrameHeaderWords + i.
    const int32_t* w = ctx->desc_base + ctx->frame;
    std::string s;
    for (int32_t i = 0; i < w[FRAME_LOCAL_COUNT]; ++i) {
        const int32_t cell = w[kFrameHeaderWords + i];
        s += i ? " " : "";
        // A cell of -1 marks an undefined local, the value push_test_frame also writes; any other
        // cell is a word index into the variable area.
        s += cell == -1 ? "undef" : record_text(ctx, ctx->var_base + cell);
    }
    return s;
}

// Pushes arguments written as "3" (a real) or "key=3" (a named argument).
void push_args(EngineContext* ctx, const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        // A named argument pushes a name marker and then its value, so it takes two stack values
        // where a positional one takes one.
        const size_t eq = a.find('=');
        if (eq != std::string::npos) {
            ASSERT_EQ(push_named_arg_marker(ctx, intern(ctx, a.substr(0, eq))), 0);
        }
        // std::stod throws on text that is not a number, so every case argument must be numeric
        // after any '='.
        ASSERT_EQ(push_real(ctx, std::stod(eq == std::string::npos ? a : a.substr(eq + 1))), 0);
    }
}

// Stack values the arguments take: two for a named one.
int values_of(const std::vector<std::string>& args) {
    // Must agree with push_args, since the count is handed to enter_function as the argument
    // count; {"1", "b=5"} gives 1 + 2 = 3.
    int n = 0;
    for (const std::string& a : args)
        n += a.find('=') == std::string::npos ? 1 : 2;
    return n;
}

// The top value as text (records of its own).
[[maybe_unused]] std::string top_text(EngineContext* ctx, int position = 0) {
    // The buffer is the value's payload size plus the two header words, so value_to_record can
    // write the whole record for record_text to read.
    std::vector<uint64_t> rec(2 + size_t(value_descriptor(ctx, position)->size));
    value_to_record(ctx, position, rec.data());
    return record_text(ctx, rec.data());
}

// One binding case: `inputs` gives, per argument position, the local index that receives it, with
// -1 dropping that argument; `bound` is compared only when `status` is 0.
struct BindCase {
    const char* what;
    int16_t flags;
    std::vector<std::string> locals;
    std::vector<int16_t> inputs;
    std::vector<std::string> args;
    int status;
    const char* bound; // the locals after binding
};

TEST(EnterFunction, BindsArgumentsToInputs) {
    const BindCase cases[] = {
        {"positional", 0, {"a", "b"}, {0, 1}, {"1", "2"}, 0, "1 2"},
        {"fewer values than inputs", 0, {"a", "b"}, {0, 1}, {"1"}, 0, "1 undef"},
        {"too many inputs", 0, {"a", "b"}, {0, 1}, {"1", "2", "3"}, 124, ""},
        {"an ignored input drops its value", 0, {"b"}, {-1, 0}, {"1", "2"}, 0, "2"},
        {"varargin gets the rest",
         FB_VARARGIN,
         {"a", "varargin"},
         {0, 1},
         {"1", "2", "3"},
         0,
         "1 {2,3}"},
        {"varargin of one", FB_VARARGIN, {"a", "varargin"}, {0, 1}, {"1", "2"}, 0, "1 {2}"},
        {"empty varargin", FB_VARARGIN, {"a", "b", "varargin"}, {0, 1, 2}, {"1"}, 0, "1 undef {}"},
        {"named argument bound by name", 0, {"a", "b"}, {0, 1}, {"1", "b=5"}, 0, "1 5"},
        {"named argument before a positional", 0, {"a", "b"}, {0, 1}, {"a=4", "2"}, 131, ""},
        {"unknown name", 0, {"a", "b"}, {0, 1}, {"c=5"}, 130, ""},
        {"named argument without names", FB_NO_NAMES, {"a", "b"}, {0, 1}, {"b=5"}, 130, ""},
        {"input given twice", 0, {"a", "b"}, {0, 1}, {"1", "a=5"}, 131, ""},
        {"named pairs count as inputs", 0, {"a"}, {0}, {"1", "a=5"}, 124, ""},
        {"named argument and varargin",
         FB_VARARGIN,
         {"a", "b", "varargin"},
         {0, 1, 2},
         {"1", "b=7"},
         0,
         "1 7 {}"},
        {"varargin values are not named inputs",
         FB_VARARGIN,
         {"a", "b", "varargin"},
         {0, 1, 2},
         {"1", "b=7", "2", "3"},
         131,
         ""},
        {"named arguments become a struct",
         FB_NAMEDARGIN,
         {"a", "opts"},
         {0, 1},
         {"1", "x=2", "y=3"},
         0,
         "1 s{x=2,y=3}"},
        {"a key given twice keeps its last value",
         FB_NAMEDARGIN,
         {"opts"},
         {0},
         {"x=2", "y=3", "x=4"},
         0,
         "s{x=4,y=3}"},
        {"no named arguments, empty struct",
         FB_NAMEDARGIN,
         {"a", "opts"},
         {0, 1},
         {"1"},
         0,
         "1 s{}"},
        {"too many before the struct", FB_NAMEDARGIN, {"a", "opts"}, {0, 1}, {"1", "2"}, 124, ""},
        {"varargin and named arguments",
         FB_VARARGIN | FB_NAMEDARGIN,
         {"a", "varargin", "opts"},
         {0, 1, 2},
         {"1", "2", "k=3", "4"},
         0,
         "1 {2,4} s{k=3}"},
    };
    // Each case gets a fresh engine, so a failure in one cannot leave state that the next case
    // would read.
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const FunctionBlockHeader* block =
            install_function(ctx, {"f", c.flags, c.locals, c.inputs, 0, {int16_t(OP_RET)}});
        push_args(ctx, c.args);
        // Taken after the arguments are pushed and before the call, so a failed enter must restore
        // exactly this state, arguments included.
        const int32_t top = ctx->desc_top, data = ctx->data_top, frame = ctx->frame;
        const int32_t cells = variable_cells_used(ctx);
        // No caller location and no results asked for; the last argument is the number of stack
        // values the arguments take, not the number of arguments.
        const int st = enter_function(ctx, nullptr, block, 0, 0, 0, values_of(c.args));
        ASSERT_EQ(st, c.status);
        if (st != 0) {
            EXPECT_EQ(ctx->desc_top, top);
            EXPECT_EQ(ctx->data_top, data);
            EXPECT_EQ(ctx->frame, frame);
            EXPECT_EQ(variable_cells_used(ctx), cells);
            continue;
        }
        EXPECT_EQ(locals_text(ctx), c.bound);
        // On success every argument has been moved into the variable area: none stays above the
        // frame and no data is left on the data stack.
        EXPECT_EQ(frame_args_above(ctx), 0);
        EXPECT_EQ(ctx->data_top, 0);
    }
}

TEST(EnterFunction, VariableAreaFullInTheMiddleLeavesNothingBehind) {
    struct Case {
        const char* what;
        int16_t flags;
        std::vector<std::string> locals;
        std::vector<std::string> args;
        // Counts variable cells left free after the filler allocation, enough for the first
        // binding but not for the second.
        int32_t free_cells; // room for the first block only
    };
    const Case cases[] = {
        {"second input", 0, {"a", "b"}, {"1", "2"}, 3},
        {"after a varargin list", FB_VARARGIN, {"a", "varargin"}, {"1", "2"}, 5},
        {"after a named struct", FB_NAMEDARGIN, {"a", "opts"}, {"1", "x=2"}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const FunctionBlockHeader* block =
            install_function(ctx, {"f", c.flags, c.locals, {0, 1}, 0, {int16_t(OP_RET)}});
        int32_t cell;
        // Fills the variable area up to that margin, so the overflow happens partway through
        // binding and any block already taken must be given back.
        ASSERT_EQ(alloc_variable(ctx, ctx->var_cells - 2 - c.free_cells, &cell), 0);
        push_args(ctx, c.args);
        const int32_t top = ctx->desc_top, data = ctx->data_top, frame = ctx->frame;
        const int32_t cells = variable_cells_used(ctx);
        EXPECT_EQ(enter_function(ctx, nullptr, block, 0, 0, 0, values_of(c.args)),
                  ST_VARIABLE_OVERFLOW);
        EXPECT_EQ(ctx->desc_top, top);
        EXPECT_EQ(ctx->data_top, data);
        EXPECT_EQ(ctx->frame, frame);
        EXPECT_EQ(variable_cells_used(ctx), cells);
        // The last pushed value, 2 in every case, is still on top, so the failed enter consumed no
        // arguments.
        EXPECT_EQ(top_real(ctx), 2.0); // the arguments are still there
    }
}

TEST(EnterFunction, FrameWithoutBlockKeepsItsArgumentsAbove) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    push_args(ctx, {"1", "2"});
    // Each pushed real takes a three-word descriptor, so six words down is where the first
    // argument starts and where the new frame is expected to begin.
    const int32_t below = ctx->desc_top - 6;
    const CodeLocation caller{1, 0, 40};
    // Without a block no arguments are bound; the call parameter 7 and the argument count 2 are
    // only recorded in the header.
    ASSERT_EQ(enter_function(ctx, &caller, nullptr, 7, 0, 1, 2), 0);
    EXPECT_EQ(ctx->frame, below);
    EXPECT_EQ(frame_args_above(ctx), 2);
    EXPECT_EQ(top_real(ctx), 2.0);
    const int32_t* w = ctx->desc_base + ctx->frame;
    EXPECT_EQ(w[FRAME_CALLER_KIND], 1);
    EXPECT_EQ(w[FRAME_CALLER_OFFSET], 40);
    // The link is the distance back to the previous frame; the base frame sits at 0, so it equals
    // the frame's own index.
    EXPECT_EQ(w[FRAME_LINK], below);
    EXPECT_EQ(w[FRAME_CALL_PARAM], 7);
    EXPECT_EQ(w[FRAME_IN_COUNT], 2);
}

TEST(EnterFunction, WorkspaceFrameTakesTheFieldsOfAStruct) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    // These are the IEEE-754 bit patterns of 1.0 and 2.0, which is why the locals print as "1 2".
    const uint64_t one = 0x3ff0000000000000ull, two = 0x4000000000000000ull;
    const ValueRecord x{0, 1, 1, intern(ctx, "x")}, y{0, 1, 1, intern(ctx, "y")};
    // Two field records of three words each, a header and one double payload, laid out as a
    // struct's payload.
    std::vector<uint64_t> fields(6);
    std::memcpy(&fields[0], &x, 16);
    fields[2] = one;
    std::memcpy(&fields[3], &y, 16);
    fields[5] = two;
    ASSERT_EQ(push_raw(ctx, VALUE_CONTAINER, CONTAINER_STRUCT, fields), 0);
    // The `variables` option turns each struct field into a local of the new frame, named after
    // the field.
    ASSERT_EQ(enter_function(ctx, nullptr, nullptr, 0, 0, 0, 0, {.variables = true}), 0);
    EXPECT_EQ(locals_text(ctx), "1 2");
    const int32_t* w = ctx->desc_base + ctx->frame;
    EXPECT_EQ(w[FRAME_INNER_NAMES], 2);
    // Each local costs one cell word plus eight words (32 bytes) of name, so two fields add 18
    // words beyond the header.
    EXPECT_EQ(frame_words(ctx, ctx->frame), kFrameHeaderWords + 9 * 2);
    // The names follow the two cell words, one 32-byte slot each, so the second name, "y", begins
    // eight words further on.
    EXPECT_STREQ(reinterpret_cast<const char*>(w + kFrameHeaderWords + 2 + 8), "y");
    EXPECT_EQ(frame_args_above(ctx), 0);
}

// Enters f with no arguments, assigns its locals and returns with nargout.
struct ReturnCase {
    const char* what;
    int16_t flags;
    int16_t outputs;
    std::vector<std::string> values; // per local: "" undefined, a number, or "{..}" list
    // -1 stands for a statement call, where at most one result is produced and a missing one comes
    // back as a VALUE_NONE value.
    int nargout;
    int status;
    std::vector<std::string> results; // from the top down
};

TEST(ReturnFromFunction, CopiesOutputsAndVarargout) {
    const ReturnCase cases[] = {
        {"one output", 0, 1, {"5"}, 1, 0, {"5"}},
        {"two outputs, the first on top", 0, 2, {"5", "6"}, 2, 0, {"5", "6"}},
        {"fewer asked for", 0, 2, {"5", "6"}, 1, 0, {"5"}},
        {"undefined output", 0, 2, {"5", ""}, 2, 120, {}},
        {"varargout after a named output", FB_VARARGOUT, 2, {"5", "{7,8}"}, 3, 0, {"5", "7", "8"}},
        {"empty varargout", FB_VARARGOUT, 2, {"5", "{}"}, 2, 128, {}},
        {"varargout that is no list", FB_VARARGOUT, 2, {"5", "3"}, 2, 36, {}},
        {"only varargout, statement call", FB_VARARGOUT, 1, {"{9}"}, -1, 0, {"9"}},
        {"statement call", 0, 1, {"5"}, -1, 0, {"5"}},
        {"statement call, output undefined", 0, 1, {""}, -1, 0, {"none"}},
        {"statement call without outputs", 0, 0, {"5"}, -1, 0, {"none"}},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        // The local names play no part in returning, so every local is simply called "v".
        const std::vector<std::string> names(c.values.size(), "v");
        const FunctionBlockHeader* block =
            install_function(ctx, {"f", c.flags, names, {}, c.outputs, {int16_t(OP_RET)}});
        const int32_t base_top = ctx->desc_top;
        const int32_t cells = variable_cells_used(ctx);
        ASSERT_EQ(enter_function(ctx, nullptr, block, 0, 0, c.nargout, 0), 0);
        for (size_t i = 0; i < c.values.size(); ++i) {
            const std::string& v = c.values[i];
            if (v.empty()) continue;
            if (v[0] == '{') {
                std::vector<uint64_t> list;
                // Reads only the single digits at odd positions, so "{7,8}" gives 7 and 8 and "{}"
                // gives an empty list; each element is a three-word scalar record.
                for (size_t at = 1; at < v.size() - 1; at += 2) {
                    const ValueRecord r{0, 1, 1, 0};
                    list.resize(list.size() + 3);
                    std::memcpy(&list[list.size() - 3], &r, 16);
                    const double x = v[at] - '0';
                    std::memcpy(&list.back(), &x, 8);
                }
                ASSERT_EQ(push_raw(ctx, VALUE_CONTAINER, CONTAINER_LIST, list), 0);
            } else {
                ASSERT_EQ(push_real(ctx, std::stod(v)), 0);
            }
            ASSERT_EQ(set_local(ctx, int32_t(i)), 0);
        }
        // The return must discard this leftover value, so it never appears among the results.
        ASSERT_EQ(push_real(ctx, 99), 0); // a value left above the frame
        const int32_t frame = ctx->frame;
        ASSERT_EQ(return_from_function(ctx), c.status);
        // A failed return keeps the function's frame current so that nothing about the call is
        // lost.
        if (c.status != 0) {
            EXPECT_EQ(ctx->frame, frame);
            continue;
        }
        EXPECT_EQ(ctx->location.kind, 0u);
        // Each result is one three-word descriptor above where the stack stood before the call,
        // listed from the top down.
        ASSERT_EQ(ctx->desc_top, base_top + 3 * int32_t(c.results.size()));
        for (size_t k = 0; k < c.results.size(); ++k) {
            if (c.results[k] == "none")
                EXPECT_EQ(value_descriptor(ctx, int(k))->flags, uint32_t(VALUE_NONE));
            else
                EXPECT_EQ(top_text(ctx, int(k)), c.results[k]);
        }
        // All cells the locals took are freed by the return.
        EXPECT_EQ(variable_cells_used(ctx), cells);
    }
}

// A return whose results do not fit changes nothing, so that it can run
// again once the block grew; the frame is left as any failed frame is, and
// the function still runs where it was, though its caller's code lies in
// another area.
TEST(ReturnFromFunction, ResultsThatDoNotFitLeaveTheFrame) {
    // Runs once with a single output and once with two, so both the single-result and the
    // several-results paths of return_from_function are checked.
    for (const bool plain : {true, false}) {
        TestEngine eng;
        EngineContext* ctx = eng.ctx();
        const FunctionBlockHeader* block =
            plain ? install_function(ctx, {"f", 0, {"a"}, {}, 1, {int16_t(OP_RET)}})
                  : install_function(ctx, {"f", 0, {"a", "b"}, {}, 2, {int16_t(OP_RET)}});
        const int32_t cells = variable_cells_used(ctx);
        const int32_t base_top = ctx->desc_top;
        const int outputs = plain ? 1 : 2;
        const CodeLocation caller{3, 0, 40};
        ASSERT_EQ(enter_function(ctx, &caller, block, 0, 0, outputs, 0), 0);
        const CodeLocation running{1, 0, 64};
        // Pretends execution is at the return, so the test can tell whether a failed return moved
        // the location to the caller.
        ctx->location = running; // at the return, in the code area
        int32_t size = 0;
        for (int i = 0; i < outputs; ++i) {
            // A ten-element zero value is bigger than the five spare data words allowed below, so
            // its copy cannot fit.
            ASSERT_EQ(push_zeros(ctx, false, 1, 10), 0);
            size = value_descriptor(ctx, 0)->size;
            ASSERT_EQ(set_local(ctx, i), 0);
        }
        ASSERT_EQ(push_real(ctx, 99), 0); // a value left above the frame
        const int32_t frame = ctx->frame, desc_top = ctx->desc_top, data_top = ctx->data_top;
        const int32_t cap = ctx->data_cap;
        ctx->data_cap = ctx->data_top + 5; // room for less than the results
        EXPECT_EQ(return_from_function(ctx), ST_VAR_DATA_OVERFLOW) << plain;
        EXPECT_EQ(ctx->frame, frame);
        EXPECT_EQ(ctx->desc_top, desc_top);
        EXPECT_EQ(ctx->data_top, data_top);
        // The failure reports how much more room is needed, so the data block can be grown before
        // retrying.
        EXPECT_GT(ctx->grow_bytes, 0);
        EXPECT_EQ(ctx->location.kind, running.kind);
        EXPECT_EQ(ctx->location.offset, running.offset);
        // With the room, the same return succeeds and goes on in the caller.
        ctx->data_cap = cap;
        ASSERT_EQ(return_from_function(ctx), 0) << plain;
        EXPECT_EQ(ctx->location.kind, caller.kind);
        EXPECT_EQ(ctx->location.offset, caller.offset);
        ASSERT_EQ(ctx->desc_top, base_top + 3 * outputs);
        for (int k = 0; k < outputs; ++k)
            EXPECT_EQ(value_descriptor(ctx, k)->size, size);
        EXPECT_EQ(variable_cells_used(ctx), cells);
    }
}

TEST(LeaveFrames, StopsAtTheBaseFrameOrBelowADepth) {
    TestEngine eng;
    EngineContext* ctx = eng.ctx();
    const FunctionBlockHeader* block =
        install_function(ctx, {"f", 0, {"a"}, {0}, 0, {int16_t(OP_RET)}});
    const int32_t cells = variable_cells_used(ctx);
    const CodeLocation caller{3, 0, 8};
    int32_t depths[3];
    // Each pass records the stack depth, pushes one argument, enters f with it and leaves a value
    // above, building three nested frames.
    for (int32_t& d : depths) {
        ASSERT_EQ(stack_depth(ctx, &d), 0);
        ASSERT_EQ(push_real(ctx, 1), 0);
        ASSERT_EQ(enter_function(ctx, &caller, block, 0, 0, 0, 1), 0);
        ASSERT_EQ(push_real(ctx, 2), 0);
    }
    ctx->location = CodeLocation{3, 0, 16};
    // Unwinds the two frames entered at or above the recorded depth, leaving the stack exactly
    // where it stood before the second argument was pushed.
    ASSERT_EQ(leave_frames(ctx, depths[1]), 0);
    EXPECT_EQ(ctx->desc_top, depths[1]);
    // The location goes back to the caller kind recorded when those frames were entered.
    EXPECT_EQ(ctx->location.kind, 3u);
    // Depth 0 unwinds every frame down to the base frame, whose location kind is 0.
    ASSERT_EQ(leave_frames(ctx, 0), 0);
    EXPECT_EQ(ctx->frame, 0);
    EXPECT_EQ(ctx->desc_top, kBaseFrameWords);
    EXPECT_EQ(ctx->data_top, 0);
    EXPECT_EQ(ctx->location.kind, 0u);
    EXPECT_EQ(variable_cells_used(ctx), cells);
}

} // namespace
