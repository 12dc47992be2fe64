// Text fields edited in place: key scripts on the record's text, the
// commit to the mousedrag handler (which logs 2 and stores what it got;
// the draw handler logs 1), and keys after the list was rebuilt.
#include "runtime/figure/input/text_field_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/heap.h"
#include "runtime/block/instance_record.h"
#include "runtime/figure/figure_entries.h"
#include "runtime/handlers/handler_runners.h"
#include "runtime/runners.h"
#include "tests/graphics/list_fixture.h"
#include "tests/runtime/handler_fixture.h"

namespace {

// Arrow key codes sent to the keydown handler. Left and Right move the caret or collapse a
// selection. The key 0xF700, listed in KeyScripts as "up", leaves both the text and the caret as
// they were.
constexpr uint16_t kLeft = 0xF702, kRight = 0xF703;
// Plain character codes. In these tests Tab and Enter commit through the mousedrag handler, Escape
// runs only the draw handler, and Backspace edits the text.
constexpr uint16_t kBack = 8, kTab = 9, kEnter = 13, kEsc = 27;

// _x1 99 makes the handler fail.
const char* const kApp = "variable v, i, nb, nox\n"
                         "figure \"F\"\n"
                         "draw note(1, 0)\n"
                         "mousedrag (v, i, nb, nox) = take(_x1, _id, _nb, _x)\n"
                         "functions {@\n"
                         "function [a, b, c, d] = take(x1, id, nb, x)\n"
                         "  if x1 == 99, error('refused'); end\n"
                         "  a = note(2, x1); b = id; c = nb; d = double(isempty(x));\n"
                         "@}\n";

// A text field as the writer leaves it: the label, a NUL, the text, zeros
// up to label + 18 bytes; the bytes past the text room are not zero, so a
// text read past the room shows.
int32_t text_field(ListFixture& list, double id, double index, const std::string& label,
                   const std::string& text, double radix) {
    // The label's NUL is what text() skips to find where the field's text begins.
    std::string bytes = label + '\0' + text;
    // Pads with zeros to at least label + 18 bytes. For "a" and "12": "a\0" plus "12" is 4 bytes,
    // grown to 19. For "a" and an 18-character number: 20 bytes, left as they are.
    bytes.resize(std::max(bytes.size(), label.size() + 18), '\0');
    // The last payload value is the byte count, which text() reads back as the room at r[4 + 8].
    // The value before it is the radix.
    std::vector<double> p = {10, 200, 10, 30, 0, 0, 1, radix, double(bytes.size())};
    // The bytes go into whole doubles, eight per slot, rounded up: 19 bytes take 3 slots.
    const size_t at = p.size();
    p.resize(at + (bytes.size() + 7) / 8);
    // Every packed byte is first set to 'Z' and then overwritten with the real bytes. So with 19
    // bytes in 24, bytes 19 to 23 stay 'Z', and a read past the room would show them.
    std::memset(&p[at], 'Z', (p.size() - at) * 8);
    std::memcpy(&p[at], bytes.data(), bytes.size());
    // Adds an opcode 72 record with the given id and index, and returns its slot position in the
    // list. That position is what edit_record is compared against.
    return list.add(72, id, index, p);
}

// Handlers supplies the block, the instance id, compile(), errors and the g_log that the note()
// calls in kApp write to.
struct TextFieldEdit : ::testing::Test, Handlers {
    void SetUp() override {
        begin();
        ASSERT_EQ(compile(kApp), 0) << errors;
        ASSERT_EQ(run_init_handlers(&block, id), 0) << errors;
        // Commits need this position to be non-negative.
        // WithoutAMousedragHandlerNothingIsCommitted sets it to -2 to see nothing happen.
        ASSERT_GE(rec()->subplots[0].handler_pos[kMouseDragHandler], 0);
        // Cleared so that whatever the init handlers logged does not count against the tests.
        g_log.clear();
    }

    InstanceRecord* rec() { return find_instance_record(block, id); }
    // Region 1 of the block is the graphics heap that every graphics_heap_* call here works on.
    uint8_t* heap() { return block_region(block, 1); }

    // The instance's closed list becomes these records.
    void put(const ListFixture& list) {
        // The instance's old list is freed first, so the opened list starts fresh. The copied
        // slots must fit its capacity.
        graphics_heap_free_list(heap(), id);
        int32_t at = 0, used = 0, capacity = 0;
        ASSERT_EQ(graphics_heap_open_list(heap(), id, &at, &used, &capacity), 0);
        ASSERT_LE(list.used(), capacity);
        std::copy(list.data.begin(), list.data.end(), graphics_heap_slots(heap(), at));
        // Closing with list.used() gives the list its length, so list() can find it afterwards.
        graphics_heap_close_list(heap(), at, id, list.used());
    }
    double* list() {
        int32_t at = 0, length = 0;
        // Returns nullptr when the instance has no list. text() does not check for this, so
        // callers must put() a list first.
        if (!graphics_heap_find_list(heap(), id, &at, &length)) return nullptr;
        return graphics_heap_slots(heap(), at);
    }
    // The field's text: after the label's NUL, up to a NUL or the room's end.
    std::string text(int32_t position) {
        const double* r = list() + position;
        // Payload index 8 lies after the 4 record header slots: it holds the byte count written by
        // text_field().
        const int32_t room = int32_t(r[4 + 8]);
        const char* bytes = reinterpret_cast<const char*>(r + 4 + 9);
        // Both strnlen calls are bounded by the room, so the 'Z' bytes past it are never read.
        // With a 20-byte room and an 18-character text, label is 1 and the text's strnlen stops at
        // 18.
        const size_t label = strnlen(bytes, size_t(room));
        return std::string(bytes + label + 1, strnlen(bytes + label + 1, room - label - 1));
    }
    // One field alone in subplot 0's section, edited from the start.
    int32_t edit(const std::string& field, double radix, int32_t start = 0, int32_t end = 32000) {
        ListFixture l;
        l.subplot(0);
        const int32_t at = text_field(l, 5, 1, "a", field, radix);
        put(l);
        start_editing(at, start, end);
        return at;
    }
    void start_editing(int32_t at, int32_t start = 0, int32_t end = 32000) {
        // The edit starts at the record's position, and then the caret and selection are
        // overwritten. idle_state and flags are reset so that the assertions see only what the
        // keys set.
        start_text_field_edit(rec(), 0, list(), at);
        rec()->edit_start = start;
        rec()->edit_end = end;
        rec()->idle_state = 1;
        rec()->flags = 0;
    }
    // Returns the keydown handler's status: 0 on success, ST_ILLEGAL after a rebuild, and non-zero
    // when a commit fails.
    int key(uint16_t k) { return run_keydown_handler(&block, id, k); }

    double real(const char* name) {
        int32_t cells = 0;
        const uint8_t* data = nullptr;
        // Reads the variable from the store in region 4. A variable never assigned leaves data
        // null, and the method returns -1, as in the Escape test.
        var_store_get(id, block_region(block, 4), 0, code(name), &cells, &data);
        if (data == nullptr) return -1;
        EngineContext* ctx = block_engine(block);
        double v = -1;
        // The value is pushed to read it as a scalar, then popped, so the engine's stack ends
        // where it began.
        EXPECT_EQ(push_value_record(ctx, data), 0);
        arg_get_real_scalar(ctx, 0, &v);
        pop_top(ctx);
        return v;
    }
    int32_t level() {
        int32_t levels = 0, current = -1;
        // The current level of the variable store. A successful commit raises it by one, which the
        // tests count as one undo step.
        var_store_levels(block_region(block, 4), id, &levels, &current);
        return current;
    }
    bool editing() {
        const InstanceRecord* r = rec();
        // Editing counts as going on while any of the four edit fields is non-negative. Ending an
        // edit must make all four negative.
        return r->edit_subplot >= 0 || r->edit_record >= 0 || r->edit_start >= 0 ||
               r->edit_end >= 0;
    }
};

TEST_F(TextFieldEdit, KeyScripts) {
    struct Case {
        const char* what;
        const char* field;
        double radix;
        int32_t start, end;
        std::vector<uint16_t> keys;
        const char* text;
        int32_t caret, selection_end;
    };
    // Worked cases. With "12345678901234" and a selection of 2 to 5, '0' replaces "345": "12" +
    // "0" + "678901234" gives 12 characters, caret 3. With the 14-character field, Right moves the
    // caret to 14 and '5' is refused. In the full-room Backspace case, Right goes to 18 and 17
    // Lefts reach 1, so Backspace removes the '-' at 0. The "decimal + refused" case refuses '+'
    // but inserts '.' at 1, giving "1.2".
    const Case cases[] = {
        {"the first digit replaces the text", "12.5", 10, 0, 32000, {'7'}, "7", 1, 1},
        {"14 characters take no more",
         "12345678901234",
         10,
         0,
         32000,
         {kRight, '5'},
         "12345678901234",
         14,
         14},
        {"a selection makes room", "12345678901234", 10, 2, 5, {'0'}, "120678901234", 3, 3},
        {"13 characters take one more",
         "1234567890123",
         10,
         13,
         13,
         {'4', '5'},
         "12345678901234",
         14,
         14},
        {"hex F", "ab", 16, 2, 2, {'F'}, "abF", 3, 3},
        {"hex f", "ab", 16, 2, 2, {'f'}, "abf", 3, 3},
        {"hex G refused", "ab", 16, 2, 2, {'G'}, "ab", 2, 2},
        {"octal 8 refused", "17", 8, 2, 2, {'8', '7'}, "177", 3, 3},
        {"decimal - and e anywhere", "12", 10, 1, 1, {'-', 'e'}, "1-e2", 3, 3},
        {"decimal + refused", "12", 10, 1, 1, {'+', '.'}, "1.2", 2, 2},
        {"11 and 12 refused (decimal)", "12", 10, 0, 32000, {11, 12}, "12", 0, 2},
        {"11 and 12 refused (hex)", "ab", 16, 0, 32000, {11, 12}, "ab", 0, 2},
        {"11 and 12 refused (octal)", "17", 8, 0, 32000, {11, 12}, "17", 0, 2},
        {"up is a character", "12", 10, 2, 2, {0xF700}, "12", 2, 2},
        // "%.10e" of -1.2345e-100: its 18 characters fill the room.
        {"Backspace in a full room removes one character", "-1.2345000000e-100", 10, 0, 32000,
         std::vector<uint16_t>{kRight, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft,
                               kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft, kLeft,
                               kBack},
         "1.2345000000e-100", 0, 0},
        {"Backspace at the end of a full room",
         "-1.2345000000e-100",
         10,
         18,
         18,
         {kBack},
         "-1.2345000000e-10",
         17,
         17},
        {"Backspace at 0 does nothing", "123", 10, 0, 0, {kBack}, "123", 0, 0},
        {"Backspace deletes the selection", "12345", 10, 1, 3, {kBack}, "145", 1, 1},
        {"Left collapses to the start", "12345", 10, 1, 3, {kLeft}, "12345", 1, 1},
        {"Right collapses to the end", "12345", 10, 1, 3, {kRight}, "12345", 3, 3},
        {"Left stops at 0", "12", 10, 0, 0, {kLeft}, "12", 0, 0},
        {"Right stops at the end", "12", 10, 1, 1, {kRight, kRight}, "12", 2, 2},
        {"a caret past the text is clipped", "12", 10, 40, 40, {'3'}, "123", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the list through edit(), so no caret, text or flags carry over from
        // the case before.
        const int32_t at = edit(c.field, c.radix, c.start, c.end);
        for (uint16_t k : c.keys)
            ASSERT_EQ(key(k), 0) << k;
        EXPECT_EQ(text(at), c.text);
        EXPECT_EQ(rec()->edit_start, c.caret);
        EXPECT_EQ(rec()->edit_end, c.selection_end);
        EXPECT_EQ(rec()->edit_record, at);
        // A key that only edits leaves exactly DISPLAY_CHANGED, with no REDRAW and no other bit.
        EXPECT_EQ(rec()->flags, uint32_t(DISPLAY_CHANGED));
        EXPECT_EQ(rec()->idle_state, 1);
    }
    EXPECT_TRUE(g_log.empty()) << "no key but Tab and Enter calls a handler";
}

// The deleted character does not come back as a stale byte in the number.
TEST_F(TextFieldEdit, EnterAfterBackspaceInAFullRoom) {
    // Backspace at caret 1 shifts 18 characters down to 17. The committed value comes out as
    // 1.2345e-100 only if the old 18th byte adds no digit to the exponent.
    edit("-1.2345000000e-100", 10, 1, 1);
    ASSERT_EQ(key(kBack), 0);
    ASSERT_EQ(key(kEnter), 0);
    EXPECT_EQ(real("v"), 1.2345e-100);
}

TEST_F(TextFieldEdit, EnterCommitsTheNumberInTheFieldsRadix) {
    struct Case {
        const char* field;
        double radix;
        bool called;
        double value;
    };
    // An empty or lone "-" decimal field calls no handler, but an empty hex field commits 0. "1e"
    // gives 1, "ff" and "FF" in radix 16 give 255, and "17" in radix 8 gives 15.
    const Case cases[] = {
        {"", 10, false, 0},          {"-", 10, false, 0},   {"1e", 10, true, 1},
        {"-2.5e3", 10, true, -2500}, {"ff", 16, true, 255}, {"FF", 16, true, 255},
        {"17", 8, true, 15},         {"", 16, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        edit(c.field, c.radix, 0, 0);
        // Both are set to values the commit must change. After a call, valid reads 0x1804 and
        // drag_subplot reads -1.
        block->event.valid = 0xffff;
        block->drag_subplot = 0;
        g_log.clear();
        const int32_t before = level();
        EXPECT_EQ(key(kEnter), 0);
        // Editing ends and idle_state becomes 2 whether or not the handler ran.
        EXPECT_FALSE(editing());
        EXPECT_EQ(rec()->idle_state, 2);
        EXPECT_EQ(block->drag_subplot, -1);
        if (!c.called) {
            EXPECT_TRUE(g_log.empty()) << "no handler, no redraw";
            EXPECT_EQ(level(), before);
            continue;
        }
        // The mousedrag handler in kApp logs 2 and the draw handler logs 1, so this order is
        // commit first, redraw second.
        EXPECT_EQ(g_log, (std::vector<int>{2, 1})) << "the handler, then the redraw";
        EXPECT_EQ(block->event.valid, 0x1804u);
        EXPECT_EQ(real("v"), c.value);
        EXPECT_EQ(real("i"), 5);
        EXPECT_EQ(real("nb"), 1);
        // take() sets d to double(isempty(x)), so 1 here means _x was empty.
        EXPECT_EQ(real("nox"), 1) << "_x is not valid during a commit";
        EXPECT_EQ(level(), before + 1) << "one undo step";
        EXPECT_NE(rec()->flags & REPAINT, 0u);
        EXPECT_EQ(rec()->flags & REDRAW, 0u) << "served by the redraw";
    }
}

TEST_F(TextFieldEdit, AFailingEnterCommitEndsEditingWithoutARedraw) {
    // take() in kApp raises an error when x1 is 99, so this commit fails.
    edit("99", 10, 0, 0);
    const int32_t before = level();
    EXPECT_NE(key(kEnter), 0);
    EXPECT_FALSE(editing());
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(level(), before) << "the step is dropped";
}

TEST_F(TextFieldEdit, EscapeRedrawsWithoutACommit) {
    // The draw handler logs 1 and no commit assigns v, so real() still finds no value and returns
    // -1.
    edit("5", 10);
    EXPECT_EQ(key(kEsc), 0);
    EXPECT_EQ(g_log, std::vector<int>{1});
    EXPECT_FALSE(editing());
    EXPECT_EQ(rec()->idle_state, 2);
    EXPECT_EQ(real("v"), -1);
}

TEST_F(TextFieldEdit, TabInTheOnlyFieldCommitsAndReselectsIt) {
    const int32_t at = edit("42", 10, 1, 1);
    EXPECT_EQ(key(kTab), 0);
    // Only 2 is logged: the commit runs, but Tab asks for no redraw.
    EXPECT_EQ(g_log, std::vector<int>{2});
    EXPECT_EQ(real("v"), 42);
    EXPECT_EQ(rec()->edit_record, at);
    EXPECT_EQ(rec()->edit_start, 0);
    // The field is selected again in full, from 0 to 32000, so the '7' below replaces "42".
    EXPECT_EQ(rec()->edit_end, 32000);
    EXPECT_NE(rec()->flags & DISPLAY_CHANGED, 0u);
    EXPECT_EQ(rec()->flags & REDRAW, 0u);
    ASSERT_EQ(key('7'), 0);
    EXPECT_EQ(text(at), "7");
}

// Tab walks the fields of the edited subplot's section and comes back to
// the first; the next section's field is never reached.
TEST_F(TextFieldEdit, TabMovesThroughTheSection) {
    ListFixture l;
    l.subplot(0);
    const int32_t a = text_field(l, 5, 1, "a", "1", 10);
    // An opcode 69 record between the two fields, which Tab must skip.
    l.add(69, 7, 1, {0, 0, 0, 0, 0, 0});
    const int32_t b = text_field(l, 6, 2, "b", "2", 16);
    l.subplot(1);
    // This field is in subplot 1's section, which Tab from subplot 0 never reaches.
    text_field(l, 8, 1, "c", "3", 10);
    put(l);
    start_editing(a);
    EXPECT_EQ(key(kTab), 0);
    EXPECT_EQ(rec()->edit_record, b);
    EXPECT_EQ(rec()->edit_field_id, 6);
    EXPECT_EQ(rec()->edit_field_index, 2);
    EXPECT_EQ(key(kTab), 0);
    EXPECT_EQ(rec()->edit_record, a);
    // The second Tab committed field b's "2", read in radix 16, and b's id of 6.
    EXPECT_EQ(real("v"), 2);
    EXPECT_EQ(real("i"), 6);
}

TEST_F(TextFieldEdit, AFailingTabCommitKeepsTheText) {
    const int32_t at = edit("9", 10, 1, 1);
    // Typing '9' at caret 1 makes the field "99", which take() refuses on commit.
    ASSERT_EQ(key('9'), 0);
    const int32_t before = level();
    EXPECT_NE(key(kTab), 0);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(level(), before);
    EXPECT_EQ(text(at), "99");
    EXPECT_EQ(rec()->edit_record, at);
    EXPECT_EQ(rec()->edit_start, 2);
    EXPECT_EQ(rec()->edit_end, 2);
}

TEST_F(TextFieldEdit, WithoutAMousedragHandlerNothingIsCommitted) {
    const int32_t at = edit("12", 10);
    // -2 stands for no mousedrag handler. commit_text_field then returns 0 and changes nothing.
    rec()->subplots[0].handler_pos[kMouseDragHandler] = -2;
    EXPECT_EQ(commit_text_field(&block, id, true), 0);
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(rec()->flags & REDRAW, 0u);
    EXPECT_EQ(text(at), "12");
    // An id with no instance gives ST_VK_NO_INSTANCE, both for commits and for keys.
    EXPECT_EQ(commit_text_field(&block, id + 1, true), ST_VK_NO_INSTANCE);
    EXPECT_EQ(edit_text_field_key(&block, id + 1, '1'), ST_VK_NO_INSTANCE);
    // With no edited subplot, a key returns 0 and leaves the text unchanged.
    rec()->edit_subplot = -1;
    EXPECT_EQ(edit_text_field_key(&block, id, '1'), 0);
    EXPECT_EQ(text(at), "12");
}

// After a rebuild the position names something else: every key but Enter
// and Escape gives 12 and no byte of the heap changes; Enter commits
// nothing.
TEST_F(TextFieldEdit, KeysAfterARebuild) {
    ListFixture old;
    old.subplot(0);
    // One opcode 74 record comes before the field so that it sits at slot 10. Each case below then
    // puts something else at that position.
    old.add(74, -1, -1, {0});
    const int32_t at = text_field(old, 5, 1, "a", "12", 10);
    ASSERT_EQ(at, 10);
    struct Case {
        const char* what;
        ListFixture list;
    };
    std::vector<Case> cases(5);
    {
        Case& c = cases[0];
        c.what = "inside another record's payload, an exact copy of the field";
        c.list.subplot(0);
        std::vector<double> p(1, 0.0);
        // The payload is a leading 0 followed by the field's own slots from its position to the
        // list's end.
        p.insert(p.end(), old.data.begin() + at, old.data.end());
        c.list.add(2, -1, -1, p);
    }
    {
        Case& c = cases[1];
        c.what = "another opcode with the field's id and index";
        c.list.subplot(0);
        c.list.add(74, -1, -1, {0});
        c.list.add(69, 5, 1, {0, 0, 0, 0, 0, 0});
    }
    {
        Case& c = cases[2];
        c.what = "another text field at the position";
        c.list.subplot(0);
        c.list.add(74, -1, -1, {0});
        text_field(c.list, 6, 1, "a", "12", 10);
    }
    {
        Case& c = cases[3];
        c.what = "in the next section";
        c.list.subplot(0);
        c.list.subplot(1);
        text_field(c.list, 5, 1, "a", "12", 10);
    }
    {
        Case& c = cases[4];
        c.what = "past the end of the list";
        c.list.subplot(0);
        c.list.add(74, -1, -1, {0});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        put(old);
        // Editing starts on the real field in the old list, and the list is then replaced under
        // it.
        start_editing(at, 1, 1);
        // The old field's bytes stay behind the shorter list.
        put(c.list);
        // The snapshot covers the whole heap, header included, so any stray write would show.
        const int32_t bytes = graphics_heap_capacity(heap()) * 8 + kHeapHeaderBytes;
        const std::vector<uint8_t> before(heap(), heap() + bytes);
        for (uint16_t k : {uint16_t('5'), kBack, kLeft, kRight, kTab})
            EXPECT_EQ(key(k), ST_ILLEGAL) << k;
        EXPECT_TRUE(std::equal(before.begin(), before.end(), heap())) << "no byte changed";
        EXPECT_EQ(rec()->edit_record, at) << "still editing";
        // Enter still returns 0 and ends editing, but with no commit and no redraw.
        EXPECT_EQ(key(kEnter), 0);
        EXPECT_FALSE(editing());
        EXPECT_TRUE(g_log.empty()) << "nothing committed, nothing redrawn";
    }
}

} // namespace
