// Containers: building lists, structs, cells and struct arrays, reading
// their shapes, copying elements and fields out, expanding and reshaping,
// and turning a list of structs into a struct array. Values are compared
// through a small text rendering so that each case reads as the value.
#include <algorithm>
#include <functional>
#include <sstream>
#include <string>

#include "tests/engine/value_readers.h"

namespace {

// Declared ahead because render and render_records call each other: a container's records are
// drawn by render_records, which hands each record's payload back to render.
std::string render(EngineContext* ctx, const ValueDescriptor* d, uint64_t* payload);

// Goes through double and the stream's default format, so whole numbers print bare (1, not
// 1.000000), and any precision a long double holds beyond a double is dropped.
std::string render_number(long double x) {
    std::ostringstream s;
    s << double(x);
    return s.str();
}

// Gives "?" for id 0 or when sym_name returns a nonzero status, so a record with an unknown name
// still renders instead of stopping the test.
std::string field_name(EngineContext* ctx, int32_t id) {
    const char* text;
    int len;
    if (id == 0 || sym_name(ctx, id, &text, &len)) return "?";
    return std::string(text, size_t(len));
}

// Renders `n` records from r; with names when `named`.
std::string render_records(EngineContext* ctx, uint64_t* r, int64_t n, bool named) {
    std::string s;
    // record_next steps from one record to the one after it; r always points at a record header,
    // and the payload starts two 64-bit units (16 bytes) later.
    for (int64_t i = 0; i < n; ++i, r = record_next(r)) {
        // Copies flags, size and kind out of the record header into a ValueDescriptor, so that
        // render can treat a record exactly like a value on the stack.
        const auto* h = reinterpret_cast<const ValueRecord*>(r);
        ValueDescriptor d{h->flags, h->size, h->kind};
        if (i) s += ", ";
        if (named) s += field_name(ctx, h->name) + "=";
        s += render(ctx, &d, r + 2);
    }
    return s;
}

// Joins the dimensions with 'x', e.g. {2, 3} gives "2x3"; with nd 0 the text is empty.
std::string dims_text(int nd, const int32_t* dims) {
    std::string s;
    for (int i = 0; i < nd; ++i) {
        if (i) s += 'x';
        s += std::to_string(dims[i]);
    }
    return s;
}

// Containers are drawn from their records where they lie; every other value is copied onto the
// stack and read with the array readers. Every path that pushes the copy pops it again, so the
// stack is left as it was, which the stack_image comparisons in the tests rely on.
std::string render(EngineContext* ctx, const ValueDescriptor* d, uint64_t* payload) {
    // Only the class bits decide the branch, so other flag bits do not send a container to the
    // array path.
    uint32_t cls = d->flags & kClassBits;
    if (cls == VALUE_CONTAINER) {
        int nd;
        int32_t dims[kMaxDims];
        int64_t count;
        int32_t f;
        uint64_t* first;
        // Mode '?' accepts any container kind; f receives the field count and first the first
        // record. A failure yields a placeholder text rather than an assertion.
        if (container_info(payload, &f, d, '?', &nd, dims, &count, &first)) return "<container>";
        switch (d->kind) {
        case CONTAINER_LIST:
            // A list's records are its elements, count of them, without names.
            return "{" + render_records(ctx, first, count, false) + "}";
        case CONTAINER_STRUCT:
            // A single struct's records are its fields, so f of them are drawn, named, and count
            // is not used.
            return "struct(" + render_records(ctx, first, f, true) + ")";
        case CONTAINER_CELL:
            // A cell shows its dimensions before its elements, e.g. "cell 2x2{1, 2, 3, 4}".
            return "cell " + dims_text(nd, dims) + "{" + render_records(ctx, first, count, false) +
                   "}";
        // Struct arrays: each element is a run of f named records. render_records advances only
        // its own copy of the pointer, so the inner loop skips f records to reach the next
        // element. For a 2x2 array with fields a and b that means four runs of two records,
        // separated by "; ".
        default: {
            std::string s = "sarray " + dims_text(nd, dims) + "[";
            for (int64_t e = 0; e < count; ++e) {
                if (e) s += "; ";
                s += render_records(ctx, first, f, true);
                for (int32_t k = 0; k < f; ++k)
                    first = record_next(first);
            }
            return s + "]";
        }
        }
    }
    // Arrays: pushed onto the stack as a copy to use the array readers.
    std::vector<uint64_t> rec(2 + size_t(d->size));
    // The header is rebuilt with name 0; 16 header bytes and then size units of payload make a
    // record that push_value_record can take.
    ValueRecord h{d->flags, d->size, d->kind, 0};
    std::memcpy(rec.data(), &h, 16);
    std::memcpy(rec.data() + 2, payload, size_t(d->size) * 8);
    // If the copy does not fit, nothing was pushed, so returning early leaves the stack untouched.
    if (push_value_record(ctx, rec.data())) return "<no room>";
    std::string s;
    Cls c;
    // A value whose class class_of cannot tell is shown as "<other>" but is still popped below.
    if (!class_of(ctx, 0, &c)) {
        s = "<other>";
    } else if (c == Cls::Char) {
        s = "'";
        for (long double u : read_values(ctx, 0))
            s += char(u);
        s += "'";
    } else {
        std::vector<long double> v = read_values(ctx, 0);
        int nd;
        int32_t dims[kMaxDims];
        // The dimensions are needed only for the text of non-scalar arrays.
        arg_get_dims(ctx, 0, &nd, dims, nullptr);
        // Only doubles go without a class prefix; e.g. an int16 scalar 3 reads "int16 3".
        if (c != Cls::Double) s = std::string(cls_name(c)) + " ";
        // An empty double reads "[]". An empty array of another class falls through to the last
        // branch, e.g. "int16 0x0[]".
        if (v.empty() && c == Cls::Double) {
            s = "[]";
        } else if (v.size() == 1) {
            s += render_number(v[0]);
        } else {
            // Otherwise the shape is followed by the values in storage order, e.g. [1 2 3] reads
            // "1x3[1 2 3]".
            s += dims_text(nd, dims) + "[";
            for (size_t i = 0; i < v.size(); ++i) {
                if (i) s += ' ';
                s += render_number(v[i]);
            }
            s += "]";
        }
    }
    // Drops the copy pushed above, so show leaves positions and the stack image unchanged.
    pop_top(ctx);
    return s;
}

// Position 0 is the top of the stack; higher positions are values further down.
std::string show(EngineContext* ctx, int pos = 0) {
    return render(ctx, value_descriptor(ctx, pos), value_payload(ctx, pos));
}

int push_text(EngineContext* ctx, const char* text) {
    return push_string_bytes(ctx, -1, text);
}

// The status of sym_intern is ignored, so a failed intern yields id 0, which field_name renders as
// "?".
int32_t sym(EngineContext* ctx, const char* name) {
    int32_t id = 0;
    sym_intern(ctx, name, -1, 32, &id);
    return id;
}

// a, b, c as a list: 1, [1 2 3], 'xy'.
int push_abc(EngineContext* ctx) {
    if (int st = push_real(ctx, 1)) return st;
    if (int st = push_values(ctx, Cls::Double, {1, 2, 3})) return st;
    if (int st = push_text(ctx, "xy")) return st;
    return push_list_or_struct(ctx, 3, false, nullptr, 0);
}

// A list of n structs {a = k, b = 'sk'}.
int push_struct_list(EngineContext* ctx, int n) {
    // Each struct starts empty. Field a is added by packing the number with append set, and field
    // b by struct_set_field. For k = 3 the text is "s3".
    for (int k = 1; k <= n; ++k) {
        if (int st = push_empty_struct(ctx)) return st;
        if (int st = push_real(ctx, k)) return st;
        if (int st = push_list_or_struct(ctx, 1, true, "a", 1)) return st;
        std::string text = std::to_string(k);
        text.insert(text.begin(), 's');
        if (int st = push_text(ctx, text.c_str())) return st;
        if (int st = struct_set_field(ctx, sym(ctx, "b"))) return st;
    }
    return push_list_or_struct(ctx, n, false, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Building.

TEST(Containers, PackingValuesIntoListsAndStructs) {
    // Descriptors take three words each, so one new value moves desc_top by 3.
    TestEngine e;
    EngineContext* ctx = e.ctx();
    int32_t base = ctx->desc_top;
    ASSERT_EQ(push_abc(ctx), 0);
    EXPECT_EQ(show(ctx), "{1, 1x3[1 2 3], 'xy'}");
    EXPECT_EQ(ctx->desc_top, base + 3);
    ASSERT_EQ(push_real(ctx, 4), 0);
    // list_append_top consumes the value on top and adds it as the list's last element.
    ASSERT_EQ(list_append_top(ctx), 0);
    EXPECT_EQ(show(ctx), "{1, 1x3[1 2 3], 'xy', 4}");

    ASSERT_EQ(push_real(ctx, 5), 0);
    ASSERT_EQ(push_list_or_struct(ctx, 1, false, "field", 5), 0);
    EXPECT_EQ(show(ctx), "struct(field=5)");
    ASSERT_EQ(push_text(ctx, "v"), 0);
    ASSERT_EQ(push_list_or_struct(ctx, 1, true, "other", 5), 0);
    EXPECT_EQ(show(ctx), "struct(field=5, other='v')");

    // Zero values make an empty container whose kind depends only on whether a name is given.
    ASSERT_EQ(push_list_or_struct(ctx, 0, false, nullptr, 0), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_LIST}));
    ASSERT_EQ(push_list_or_struct(ctx, 0, false, "s", 1), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_STRUCT}));
    int32_t depth = ctx->desc_top;
    // Appending zero values pushes nothing at all.
    ASSERT_EQ(push_list_or_struct(ctx, 0, true, nullptr, 0), 0);
    EXPECT_EQ(ctx->desc_top, depth);
    // A 35-character name is over the 32-character limit, and the call fails instead of truncating
    // the name.
    EXPECT_EQ(push_list_or_struct(ctx, 0, false, "a name that is longer than 32 chars", 35),
              ST_NAME_TOO_LONG);
}

// A failed append consumes only the value being appended: the 1x2 target stays on top, three
// descriptor words lower.
TEST(Containers, AppendingToANonContainerConsumesTheValues) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_values(ctx, Cls::Double, {1, 2}), 0);
    ASSERT_EQ(push_real(ctx, 3), 0);
    int32_t depth = ctx->desc_top;
    EXPECT_EQ(list_append_top(ctx), ST_BAD_ARGUMENT);
    EXPECT_EQ(ctx->desc_top, depth - 3);
    EXPECT_EQ(show(ctx), "1x2[1 2]");
    ASSERT_EQ(push_real(ctx, 3), 0);
    // struct_set_field behaves the same on a non-struct: the new value is dropped and the array
    // below is kept.
    EXPECT_EQ(struct_set_field(ctx, sym(ctx, "f")), ST_BAD_ARGUMENT);
    EXPECT_EQ(show(ctx), "1x2[1 2]");
}

TEST(Containers, PackingNeedsTwoUnitsPerValue) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 1), 0);
    ASSERT_EQ(push_real(ctx, 2), 0);
    ctx->data_cap = ctx->data_top + 4; // 4 units and the spare are needed
    StackImage before = stack_image(ctx);
    // Comparing stack images shows that a failed pack consumes neither real and leaves no partial
    // container behind.
    EXPECT_EQ(push_list_or_struct(ctx, 2, false, nullptr, 0), ST_DATA_OVERFLOW);
    EXPECT_EQ(stack_image(ctx), before);
    ctx->data_cap += 1;
    ASSERT_EQ(push_list_or_struct(ctx, 2, false, nullptr, 0), 0);
    EXPECT_EQ(show(ctx), "{1, 2}");
}

// Joins n copies of "[]" with ", ", e.g. n = 3 gives "[], [], []".
std::string empties(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? ", []" : "[]";
    return s;
}

// The cases show how dimensions are read. One dimension n gives an n-by-n cell. A non-null pointer
// with no dimensions gives 1x1. Any zero dimension gives 0x0. Trailing singleton dimensions are
// dropped (2x1x1 to 2x1), but inner ones are kept (1x2x2). Null dimensions with ndims 3 give
// 0x0x0. Seventeen dimensions are refused.
TEST(Containers, EmptyCells) {
    struct Case {
        const char* name;
        int ndims;
        std::vector<int32_t> dims;
        bool null_dims;
        int status;
        std::string shown;
    };
    const Case cases[] = {
        {"2x3", 2, {2, 3}, false, 0, "cell 2x3{[], [], [], [], [], []}"},
        {"4", 1, {4}, false, 0, "cell 4x4{" + empties(16) + "}"},
        {"none", 0, {}, false, 0, "cell 1x1{[]}"},
        {"2x0", 2, {2, 0}, false, 0, "cell 0x0{}"},
        {"2x1x1", 3, {2, 1, 1}, false, 0, "cell 2x1{[], []}"},
        {"1x2x2", 3, {1, 2, 2}, false, 0, "cell 1x2x2{[], [], [], []}"},
        {"null dims", 3, {}, true, 0, "cell 0x0x0{}"},
        {"17 dims", 17, std::vector<int32_t>(17, 2), false, 104, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        const int32_t none = 0; // a non-null pointer for "no dimensions"
        // An empty vector's data() may be null, so the "no dimensions" case needs the pointer to
        // none to differ from the null case.
        const int32_t* dims = c.null_dims ? nullptr : c.dims.empty() ? &none : c.dims.data();
        ASSERT_EQ(push_empty_cell(ctx, c.ndims, dims), c.status);
        // Only a successful call leaves a cell on the stack to render.
        if (c.status == 0) {
            EXPECT_EQ(show(ctx), c.shown);
        }
    }
}

// ---------------------------------------------------------------------------
// Shapes.

TEST(Containers, ContainerInfo) {
    struct Case {
        const char* name;
        std::function<int(EngineContext*)> make;
        int mode;
        int status;
        int ndims;
        std::vector<int32_t> dims; // the two entries even when ndims is 1
        int64_t count;
        int32_t fields;
    };
    // Four structs with fields a and b become a 4-element struct array, which is then reshaped to
    // 2x2; its expected entries are count 4 and fields 2.
    auto sarray = [](EngineContext* c) {
        if (int st = push_struct_list(c, 4)) return st;
        if (int st = top_struct_list_to_array(c)) return st;
        const int32_t d[2] = {2, 2};
        return top_reshape_container(c, 2, d);
    };
    // Lists and cells report fields -1. A list reads as 1-by-n with nd 1, and a single struct as
    // 1x1 with count 1. Mode 'c' refuses a struct, mode 's' refuses a list, and no mode accepts a
    // matrix.
    const Case cases[] = {
        {"empty list", push_empty_list, '?', 0, 1, {0, 0}, 0, -1},
        {"list of 3", push_abc, 'c', 0, 1, {1, 3}, 3, -1},
        {"struct of 3",
         [](EngineContext* c) {
             return push_struct(c, {{"a", 1}, {"b", 2}, {"c", 3}});
         },
         's',
         0,
         1,
         {1, 1},
         1,
         3},
        {"cell 2x3",
         [](EngineContext* c) {
             const int32_t d[2] = {2, 3};
             return push_empty_cell(c, 2, d);
         },
         '?',
         0,
         2,
         {2, 3},
         6,
         -1},
        {"struct array 2x2", sarray, 's', 0, 2, {2, 2}, 4, 2},
        {"struct array without fields",
         [](EngineContext* c) {
             if (int st = push_empty_struct(c)) return st;
             const int32_t d[2] = {1, 1};
             if (int st = top_reshape_container(c, 2, d)) return st;
             return 0;
         },
         '?',
         0,
         2,
         {1, 1},
         1,
         0},
        {"struct refused by c",
         [](EngineContext* c) {
             return push_struct(c, {{"a", 1}});
         },
         'c',
         46,
         0,
         {},
         0,
         0},
        {"list refused by s", push_abc, 's', 46, 0, {}, 0, 0},
        {"matrix", [](EngineContext* c) { return push_real(c, 1); }, '?', 46, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        ASSERT_EQ(c.make(ctx), 0);
        // The outputs start at values the call never reports, so an output it fails to write shows
        // up as a mismatch.
        int nd = -1;
        int32_t dims[kMaxDims];
        int64_t count = -1;
        int32_t f = -2;
        uint64_t* first;
        ASSERT_EQ(arg_get_container(ctx, 0, c.mode, &nd, dims, &count, &f, &first), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(nd, c.ndims);
        // At least two entries are compared, since a list with nd 1 still reports two dimensions.
        EXPECT_EQ(std::vector<int32_t>(dims, dims + std::max(nd, 2)), c.dims);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(f, c.fields);
        int nd2;
        int64_t count2;
        // arg_get_dims must report the same element count as arg_get_container for every accepted
        // container.
        ASSERT_EQ(arg_get_dims(ctx, 0, &nd2, dims, &count2), 0);
        EXPECT_EQ(count2, c.count);
    }
}

TEST(Containers, SequencesAndObjectsHaveNoShape) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_abc(ctx), 0);
    // With its kind changed to CONTAINER_FREE_LIST, the list is refused as a container and for
    // element access, yet arg_get_list still counts its 3 records.
    value_descriptor(ctx, 0)->kind = CONTAINER_FREE_LIST;
    EXPECT_EQ(arg_get_container(ctx, 0, '?', nullptr, nullptr, nullptr, nullptr, nullptr),
              ST_WRONG_TYPE);
    EXPECT_EQ(arg_push_element(ctx, 0, 1), ST_WRONG_TYPE);
    EXPECT_FALSE(value_is_list_or_cell(ctx, 0));
    EXPECT_FALSE(value_is_object(ctx, 0));
    int64_t records;
    ASSERT_EQ(arg_get_list(ctx, 0, &records, nullptr), 0);
    EXPECT_EQ(records, 3);

    ASSERT_EQ(push_struct(ctx, {{"x", 1}, {"y", 2}}), 0);
    value_descriptor(ctx, 0)->kind = sym(ctx, "myclass"); // negative: a class
    EXPECT_TRUE(value_is_object(ctx, 0));
    EXPECT_FALSE(value_is_struct(ctx, 0));
    // An object has no dimensions, but its fields can still be read by number: field 2 is y.
    EXPECT_EQ(arg_get_dims(ctx, 0, nullptr, nullptr, nullptr), ST_WRONG_TYPE);
    int32_t field;
    ASSERT_EQ(arg_get_field_id(ctx, 0, 2, &field), 0);
    EXPECT_EQ(field, sym(ctx, "y"));
}

TEST(Containers, FieldsByNumber) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_struct(ctx, {{"alpha", 1}, {"beta", 2}, {"gamma", 3}}), 0);
    int32_t field;
    // Field numbers are 1-based and limited to the field count: 3 gives gamma, while 0 and 4 are
    // out of range.
    ASSERT_EQ(arg_get_field_id(ctx, 0, 3, &field), 0);
    EXPECT_EQ(field, sym(ctx, "gamma"));
    EXPECT_EQ(arg_get_field_id(ctx, 0, 4, &field), ST_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(arg_get_field_id(ctx, 0, 0, &field), ST_INDEX_OUT_OF_RANGE);
    const char* text;
    int len;
    ASSERT_EQ(arg_get_field_name(ctx, 0, 2, &text, &len), 0);
    EXPECT_EQ(std::string(text, size_t(len)), "beta");
    ASSERT_EQ(push_abc(ctx), 0);
    EXPECT_EQ(arg_get_field_id(ctx, 0, 1, &field), ST_WRONG_TYPE);
    EXPECT_TRUE(value_is_list_or_cell(ctx, 0));
    // After push_abc the struct sits at position 1, under the list.
    EXPECT_TRUE(value_is_struct(ctx, 1));
}

// ---------------------------------------------------------------------------
// Copying out.

TEST(Containers, CopyingElementsAndFields) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_struct_list(ctx, 4), 0);
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    const int32_t d22[2] = {2, 2};
    ASSERT_EQ(top_reshape_container(ctx, 2, d22), 0);
    ASSERT_EQ(push_abc(ctx), 0);
    ASSERT_EQ(push_struct(ctx, {{"a", 7}, {"b", 8}}), 0);
    // Positions: 0 struct, 1 list, 2 struct array.
    StackImage image = stack_image(ctx);

    struct Case {
        const char* name;
        int pos;
        int64_t n;
        int status;
        std::string shown;
    };
    // Element numbers are 1-based. A single struct counts as one element, and struct array
    // elements follow storage order, so element 3 holds a=3.
    const Case elements[] = {
        {"struct element 1", 0, 1, 0, "struct(a=7, b=8)"},
        {"struct element 2", 0, 2, 29, ""},
        {"list element 2", 1, 2, 0, "1x3[1 2 3]"},
        {"list element 0", 1, 0, 29, ""},
        {"list element 4", 1, 4, 29, ""},
        {"struct array element 3", 2, 3, 0, "struct(a=3, b='s3')"},
        {"struct array element 5", 2, 5, 29, ""},
    };
    for (const Case& c : elements) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(arg_push_element(ctx, c.pos, c.n), c.status);
        if (c.status == 0) {
            EXPECT_EQ(show(ctx), c.shown);
            pop_top(ctx);
        }
        // Checked after every case, including failures, so a refused element push leaves nothing
        // on the stack.
        EXPECT_EQ(stack_image(ctx), image);
    }

    ASSERT_EQ(arg_push_field(ctx, 0, sym(ctx, "b")), 0);
    EXPECT_EQ(show(ctx), "8");
    pop_top(ctx);
    // Field id 0 and an unknown name are both undefined. A list and a struct array are refused as
    // wrong types, since arg_push_field takes only a single struct.
    EXPECT_EQ(arg_push_field(ctx, 0, 0), ST_UNDEFINED_FIELD);
    EXPECT_EQ(arg_push_field(ctx, 0, sym(ctx, "zz")), ST_UNDEFINED_FIELD);
    EXPECT_EQ(arg_push_field(ctx, 1, sym(ctx, "a")), ST_WRONG_TYPE);
    EXPECT_EQ(arg_push_field(ctx, 2, sym(ctx, "a")), ST_WRONG_TYPE);

    ASSERT_EQ(arg_push_struct_array_field(ctx, 2, 4, sym(ctx, "b")), 0);
    EXPECT_EQ(show(ctx), "'s4'");
    pop_top(ctx);
    // A plain struct is accepted as a struct array of one element, so element 2 of it is out of
    // range.
    ASSERT_EQ(arg_push_struct_array_field(ctx, 0, 1, sym(ctx, "a")), 0);
    EXPECT_EQ(show(ctx), "7");
    pop_top(ctx);
    EXPECT_EQ(arg_push_struct_array_field(ctx, 0, 2, sym(ctx, "a")), ST_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(arg_push_struct_array_field(ctx, 2, 0, sym(ctx, "a")), ST_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(arg_push_struct_array_field(ctx, 2, 1, sym(ctx, "zz")), ST_UNDEFINED_FIELD);
    EXPECT_EQ(arg_push_struct_array_field(ctx, 1, 1, sym(ctx, "a")), ST_WRONG_TYPE);
    EXPECT_EQ(stack_image(ctx), image);
}

TEST(Containers, ExpandingLists) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 42), 0);
    ASSERT_EQ(push_abc(ctx), 0);
    const int32_t d13[2] = {1, 3};
    ASSERT_EQ(top_reshape_container(ctx, 2, d13), 0);
    EXPECT_EQ(show(ctx), "cell 1x3{1, 1x3[1 2 3], 'xy'}");
    int32_t base = ctx->desc_top;
    int count = -1;
    // The 1x3 cell expands like a list: its three elements replace it, the last one ending on top,
    // and the 42 below is untouched. That is two more values, so desc_top rises by 6.
    ASSERT_EQ(top_expand_list(ctx, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ctx->desc_top, base + 6);
    EXPECT_EQ(show(ctx, 0), "'xy'");
    EXPECT_EQ(show(ctx, 1), "1x3[1 2 3]");
    EXPECT_EQ(show(ctx, 2), "1");
    EXPECT_EQ(show(ctx, 3), "42");

    // An empty list expands to nothing and disappears, leaving desc_top back at base + 6 and
    // data_top unchanged.
    ASSERT_EQ(push_empty_list(ctx), 0);
    int32_t data = ctx->data_top;
    ASSERT_EQ(top_expand_list(ctx, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ctx->desc_top, base + 6);
    EXPECT_EQ(ctx->data_top, data);

    ASSERT_EQ(push_struct(ctx, {{"a", 1}}), 0);
    EXPECT_EQ(top_expand_list(ctx, &count), ST_WRONG_TYPE);
}

TEST(Containers, ExpandingNeedsDescriptorRoom) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_abc(ctx), 0);
    int32_t cap = ctx->desc_cap;
    ctx->desc_cap = ctx->desc_top + 6; // two more values and the spare word fit, not three
    StackImage before = stack_image(ctx);
    int count;
    // The refusal leaves the stack exactly as it was, and one more descriptor word is enough to
    // succeed.
    EXPECT_EQ(top_expand_list(ctx, &count), ST_STACK_OVERFLOW);
    EXPECT_EQ(stack_image(ctx), before);
    ctx->desc_cap = ctx->desc_top + 7;
    EXPECT_EQ(top_expand_list(ctx, &count), 0);
    // Restored so the engine's later use of the descriptor area is not limited by the test.
    ctx->desc_cap = cap;
}

// ---------------------------------------------------------------------------
// Reshaping.

TEST(Containers, ReshapingContainers) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_abc(ctx), 0);
    ASSERT_EQ(push_real(ctx, 4), 0);
    ASSERT_EQ(list_append_top(ctx), 0);
    StackImage list = stack_image(ctx);

    const int32_t d22[2] = {2, 2};
    ASSERT_EQ(top_reshape_container(ctx, 2, d22), 0);
    EXPECT_EQ(show(ctx), "cell 2x2{1, 1x3[1 2 3], 'xy', 4}");
    const int32_t d4[1] = {4};
    // Unlike push_empty_cell, where one dimension means a square, reshaping with one dimension
    // gives an n-by-1 column: 4 reads 4x1.
    ASSERT_EQ(top_reshape_container(ctx, 1, d4), 0);
    EXPECT_EQ(show(ctx), "cell 4x1{1, 1x3[1 2 3], 'xy', 4}");
    const int32_t d141[3] = {1, 4, 1};
    // The trailing 1 is dropped, while in 1x2x1x2 below the inner 1 is kept.
    ASSERT_EQ(top_reshape_container(ctx, 3, d141), 0);
    EXPECT_EQ(show(ctx), "cell 1x4{1, 1x3[1 2 3], 'xy', 4}");
    const int32_t d1212[4] = {1, 2, 1, 2};
    ASSERT_EQ(top_reshape_container(ctx, 4, d1212), 0);
    EXPECT_EQ(show(ctx), "cell 1x2x1x2{1, 1x3[1 2 3], 'xy', 4}");
    // Without dimensions the cell turns back into the original list, with an identical stack
    // image.
    ASSERT_EQ(top_reshape_container(ctx, 0, nullptr), 0);
    EXPECT_EQ(stack_image(ctx), list);

    StackImage before = stack_image(ctx);
    const int32_t d33[2] = {3, 3};
    // 3x3 holds 9 elements, not 4, so both reshape entries refuse it. Negative sizes and 17
    // dimensions are refused too, and none of these refusals changes the stack.
    EXPECT_EQ(top_reshape_container(ctx, 2, d33), ST_BAD_SIZE);
    EXPECT_EQ(top_reshape(ctx, 2, d33), ST_BAD_SIZE);
    const int32_t dneg[2] = {-2, -2};
    EXPECT_EQ(top_reshape_container(ctx, 2, dneg), ST_BAD_SIZE);
    std::vector<int32_t> d17(17, 1);
    EXPECT_EQ(top_reshape_container(ctx, 17, d17.data()), ST_OUT_OF_RANGE);
    EXPECT_EQ(stack_image(ctx), before);
    ASSERT_EQ(top_reshape(ctx, 0, nullptr), 0); // a list stays a list
    EXPECT_EQ(stack_image(ctx), before);

    ASSERT_EQ(push_struct(ctx, {{"a", 1}, {"b", 2}}), 0);
    const int32_t d11[2] = {1, 1};
    // Reshaping a single struct to 1x1 makes it a struct array; 2x2 would need four elements and
    // is refused.
    ASSERT_EQ(top_reshape_container(ctx, 2, d11), 0);
    EXPECT_EQ(show(ctx), "sarray 1x1[a=1, b=2]");
    EXPECT_EQ(top_reshape_container(ctx, 2, d22), ST_BAD_SIZE);

    ASSERT_EQ(push_real(ctx, 1), 0);
    EXPECT_EQ(top_reshape_container(ctx, 2, d11), ST_WRONG_TYPE);
}

TEST(Containers, ReshapingStructArrays) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_struct_list(ctx, 6), 0);
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    EXPECT_EQ(show(ctx), "sarray 6x1[a=1, b='s1'; a=2, b='s2'; a=3, b='s3'; a=4, b='s4'; "
                         "a=5, b='s5'; a=6, b='s6']");
    const int32_t d232[3] = {2, 3, 1};
    // 2x3x1 keeps 6 elements; the trailing 1 is dropped, so arg_get_container reports {2, 3}.
    ASSERT_EQ(top_reshape(ctx, 3, d232), 0);
    int nd;
    int32_t dims[kMaxDims];
    int64_t count;
    int32_t f;
    ASSERT_EQ(arg_get_container(ctx, 0, 's', &nd, dims, &count, &f, nullptr), 0);
    EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(count, 6);
    EXPECT_EQ(f, 2);
    const int32_t d4[2] = {4, 2};
    // 4x2 holds 8 elements, not 6.
    EXPECT_EQ(top_reshape(ctx, 2, d4), ST_BAD_SIZE);
    // Without new dimensions a struct array becomes a column.
    ASSERT_EQ(top_reshape_container(ctx, 0, nullptr), 0);
    ASSERT_EQ(arg_get_container(ctx, 0, 's', &nd, dims, &count, &f, nullptr), 0);
    EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), (std::vector<int32_t>{6, 1}));
    // Element 5 of the column is the fifth struct of the original list, so reshaping keeps storage
    // order.
    ASSERT_EQ(arg_push_element(ctx, 0, 5), 0);
    EXPECT_EQ(show(ctx), "struct(a=5, b='s5')");
}

// One case of top_reshape on an array. desc holds the three descriptor words expected afterwards,
// and dims the dimensions arg_get_dims then reports.
struct ArrayReshapeCase {
    const char* name;
    Cls cls;
    std::vector<int32_t> from;
    std::vector<int32_t> to; // empty: null dims
    int status;
    std::vector<int32_t> desc; // flags, size, kind after
    std::vector<int32_t> dims;
};

// Plain 2-D doubles keep flags 0 and one unit per value. With three or four dimensions the value
// becomes VALUE_TYPED with three leading units (3 + 6, 3 + 8). Typed 2-D classes take two leading
// units plus the packed data: six int16 values are 12 bytes, i.e. 2 units, giving 2 + 2, and eight
// uint8 values fit 1 unit, giving 2 + 1. Counts that differ (6 to 8, 4 to 3) expect a failure
// status.
const ArrayReshapeCase kArrayReshapes[] = {
    {"plain 2x3 to 3x2", Cls::Double, {2, 3}, {3, 2}, 0, {0, 6, 2}, {3, 2}},
    {"plain 2x3 to 1x2x3", Cls::Double, {2, 3}, {1, 2, 3}, 0, {VALUE_TYPED, 3 + 6, 5}, {1, 2, 3}},
    {"plain 2x3 to 6x1x1", Cls::Double, {2, 3}, {6, 1, 1}, 0, {0, 6, 1}, {6, 1}},
    {"plain 2x3 to a column", Cls::Double, {2, 3}, {}, 0, {0, 6, 1}, {6, 1}},
    {"double 2x2x2 to 8x1", Cls::Double, {2, 2, 2}, {8, 1}, 0, {0, 8, 1}, {8, 1}},
    {"double 2x2x2 to 4x1x2",
     Cls::Double,
     {2, 2, 2},
     {4, 1, 2},
     0,
     {VALUE_TYPED, 3 + 8, 5},
     {4, 1, 2}},
    {"double 2x2x2 to 2x2x1x2",
     Cls::Double,
     {2, 2, 2},
     {2, 2, 1, 2},
     0,
     {VALUE_TYPED, 3 + 8, 5},
     {2, 2, 1, 2}},
    {"plain 2x3 to 4x2", Cls::Double, {2, 3}, {4, 2}, 21, {}, {}},
    {"int16 2x3 to 3x2", Cls::Int16, {2, 3}, {3, 2}, 0, {VALUE_TYPED, 2 + 2, 5}, {3, 2}},
    {"int16 2x3 to 1x2x3", Cls::Int16, {2, 3}, {1, 2, 3}, 0, {VALUE_TYPED, 3 + 2, 5}, {1, 2, 3}},
    {"uint8 2x2x2 to 8", Cls::Uint8, {2, 2, 2}, {8}, 0, {VALUE_TYPED, 2 + 1, 5}, {8, 1}},
    {"char 2x3 to 1x6", Cls::Char, {2, 3}, {1, 6}, 0, {VALUE_TYPED, 2 + 2, 6}, {1, 6}},
    {"single 1x4 to 2x1x2", Cls::Single, {1, 4}, {2, 1, 2}, 0, {VALUE_TYPED, 3 + 2, 5}, {2, 1, 2}},
    {"logical 1x4 to 3", Cls::Logical, {1, 4}, {3}, 21, {}, {}},
};

TEST(Containers, ReshapingArrays) {
    for (const ArrayReshapeCase& c : kArrayReshapes) {
        SCOPED_TRACE(c.name);
        TestEngine e;
        EngineContext* ctx = e.ctx();
        // dims_count gives the element count of the starting shape, e.g. 2x2x2 gives 8.
        int64_t count = dims_count(c.from);
        std::vector<long double> values;
        for (int64_t i = 0; i < count; ++i)
            values.push_back(c.cls == Cls::Logical ? int(i % 2) : int(i) + 1);
        ASSERT_EQ(push_values(ctx, c.cls, values, c.from), 0);
        StackImage before = stack_image(ctx);
        const int32_t* to = c.to.empty() ? nullptr : c.to.data();
        // An empty to passes nd 0 and a null pointer, which reshapes to a column.
        ASSERT_EQ(top_reshape(ctx, int(c.to.size()), to), c.status);
        if (c.status != 0) {
            EXPECT_EQ(stack_image(ctx), before);
            continue;
        }
        EXPECT_EQ(desc_words(ctx, 0), c.desc);
        int nd;
        int32_t dims[kMaxDims];
        ASSERT_EQ(arg_get_dims(ctx, 0, &nd, dims, nullptr), 0);
        EXPECT_EQ(std::vector<int32_t>(dims, dims + nd), c.dims);
        // Reshaping changes only the shape: the values read back in the same storage order.
        EXPECT_EQ(read_values(ctx, 0), values);
    }
}

TEST(Containers, ReshapingAComplexBlockToAMatrix) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    const int32_t d[3] = {1, 2, 2};
    double *re, *im;
    // push_ndarray returns pointers to separate real and imaginary parts, which are filled in
    // place.
    ASSERT_EQ(push_ndarray(ctx, 3, d, &re, &im), 0);
    for (int i = 0; i < 4; ++i)
        re[i] = i, im[i] = 10 + i;
    const int32_t to[2] = {2, 2};
    ASSERT_EQ(top_reshape(ctx, 2, to), 0);
    // As a 2x2 matrix the complex value holds 8 units, four real values followed by four imaginary
    // ones.
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_COMPLEX, 8, 2}));
    ASSERT_EQ(arg_get_matrix(ctx, 0, nullptr, nullptr, &re, &im), 0);
    // re[3] == 3, im[0] == 10 and im[3] == 13 show that both parts kept their order through the
    // reshape.
    EXPECT_EQ(re[3], 3);
    EXPECT_EQ(im[0], 10);
    EXPECT_EQ(im[3], 13);
}

// ---------------------------------------------------------------------------
// A list of structs to a struct array.

TEST(Containers, StructListToStructArray) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_real(ctx, 42), 0);
    int32_t base = ctx->desc_top;
    ASSERT_EQ(push_struct_list(ctx, 3), 0);
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    // The three structs are replaced by one struct array 3x1, and the 42 below is left in place.
    EXPECT_EQ(ctx->desc_top, base + 3);
    EXPECT_EQ(show(ctx), "sarray 3x1[a=1, b='s1'; a=2, b='s2'; a=3, b='s3']");
    EXPECT_EQ(show(ctx, 1), "42");

    // Fields are united, the last element's fields first; missing ones are [].
    ASSERT_EQ(push_struct(ctx, {{"a", 1}, {"b", 2}}), 0);
    ASSERT_EQ(push_struct(ctx, {{"c", 3}, {"a", 4}}), 0);
    ASSERT_EQ(push_list_or_struct(ctx, 2, false, nullptr, 0), 0);
    const int32_t d12[2] = {1, 2};
    ASSERT_EQ(top_reshape_container(ctx, 2, d12), 0); // a cell works too
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    // Trace: the last struct gives c then a, and the first struct adds b. Element 1 lacks c and
    // element 2 lacks b, so both get [].
    EXPECT_EQ(show(ctx), "sarray 2x1[c=[], a=1, b=2; c=3, a=4, b=[]]");

    ASSERT_EQ(push_struct_list(ctx, 1), 0);
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    // A list of a single struct becomes that plain struct, not a 1x1 struct array.
    EXPECT_EQ(show(ctx), "struct(a=1, b='s1')");

    ASSERT_EQ(push_empty_list(ctx), 0);
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    // An empty list becomes an empty struct container with size 0.
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_STRUCT}));
    const int32_t d00[2] = {0, 0};
    ASSERT_EQ(push_empty_cell(ctx, 2, d00), 0);
    int32_t data = ctx->data_top;
    ASSERT_EQ(top_struct_list_to_array(ctx), 0);
    EXPECT_EQ(desc_words(ctx, 0), (std::vector<int32_t>{VALUE_CONTAINER, 0, CONTAINER_STRUCT}));
    EXPECT_EQ(ctx->data_top, data - 5); // the dimension record is gone
}

TEST(Containers, StructListToArrayRefusals) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    ASSERT_EQ(push_struct(ctx, {{"a", 1}}), 0);
    ASSERT_EQ(push_real(ctx, 2), 0);
    ASSERT_EQ(push_list_or_struct(ctx, 2, false, nullptr, 0), 0);
    StackImage before = stack_image(ctx);
    // A list holding a non-struct is refused, and the list is kept unchanged.
    EXPECT_EQ(top_struct_list_to_array(ctx), ST_WRONG_TYPE);
    EXPECT_EQ(stack_image(ctx), before);
    ASSERT_EQ(push_struct(ctx, {{"a", 1}}), 0);
    // A single struct is not a list of structs and is refused.
    EXPECT_EQ(top_struct_list_to_array(ctx), ST_WRONG_TYPE);

    // Without room for the result the list is put back as it was.
    ASSERT_EQ(push_struct_list(ctx, 3), 0);
    const int32_t d13[2] = {1, 3};
    ASSERT_EQ(top_reshape_container(ctx, 2, d13), 0);
    before = stack_image(ctx);
    int32_t cap = ctx->data_cap;
    // Four free data units are not enough for the 3-element result.
    ctx->data_cap = ctx->data_top + 4;
    EXPECT_EQ(top_struct_list_to_array(ctx), ST_DATA_OVERFLOW);
    EXPECT_EQ(stack_image(ctx), before);
    ctx->data_cap = cap;
    // With the capacity restored, the same cell converts, so the failed attempt left it intact.
    EXPECT_EQ(top_struct_list_to_array(ctx), 0);
}

TEST(Containers, InlineFunctionParts) {
    TestEngine e;
    EngineContext* ctx = e.ctx();
    // m = 2 code words, L = 5 bytes of source "x + 1", then bound values.
    std::vector<uint8_t> block = {2, 0, 0xaa, 0xaa, 0xbb, 0xbb, 5, 0, 'x', ' ', '+', ' ', '1'};
    // The 8 header and 5 source bytes are padded to 16, so the bound-value record that follows
    // starts on an 8-byte unit.
    block.resize(16, 0);
    // The bound values are one empty list record, header only, 16 bytes.
    const ValueRecord bound{VALUE_CONTAINER, 0, CONTAINER_LIST, 0};
    block.insert(block.end(), reinterpret_cast<const uint8_t*>(&bound),
                 reinterpret_cast<const uint8_t*>(&bound) + 16);
    void* data;
    ASSERT_EQ(push_block(ctx, int64_t(block.size()), BLOCK_INLINE_FUNCTION, &data), 0);
    std::memcpy(data, block.data(), block.size());
    const char* source;
    int len;
    const ValueRecord* values;
    ASSERT_EQ(arg_get_inline_function(ctx, 0, &source, &len, &values), 0);
    EXPECT_EQ(std::string(source, size_t(len)), "x + 1");
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->kind, CONTAINER_LIST);

    // The same block cut to 13 bytes ends right after the source: the call still succeeds, but
    // reports no bound values.
    ASSERT_EQ(push_block(ctx, 13, BLOCK_INLINE_FUNCTION, &data), 0);
    std::memcpy(data, block.data(), 13);
    ASSERT_EQ(arg_get_inline_function(ctx, 0, &source, &len, &values), 0);
    EXPECT_EQ(values, nullptr);

    ASSERT_EQ(push_block(ctx, 4, BLOCK_INLINE_FUNCTION, &data), 0);
    std::memcpy(data, "\x7f\x00\x00\x00", 4); // m beyond the block
    EXPECT_EQ(arg_get_inline_function(ctx, 0, &source, &len, &values), ST_WRONG_TYPE);
    // A real number is not an inline-function block, so it is refused the same way as the
    // malformed block.
    ASSERT_EQ(push_real(ctx, 1), 0);
    EXPECT_EQ(arg_get_inline_function(ctx, 0, &source, &len, &values), ST_WRONG_TYPE);
}

} // namespace
