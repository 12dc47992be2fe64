// find_record and find_declaration_record over a hand-built record array
// with language sections, for each current language.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/block/app_status.h"
#include "tests/runtime/instance_fixture.h"

namespace {

// Each field holds the word offset that put_header or put_record returned for the record of that
// name, in build order, so the cases can compare positions found against positions placed.
struct Layout {
    int32_t header, init_before, title, en, init_en, fr, init_fr, en_again, title_en, end,
        title_after, init_after, figure, next_header;
};

// [1 header][8 init][2 title][16 en][8][16 fr][8][17 -> en][2][18][2][8][29]
// [1 next instance]
Layout build(InstanceBlockHeader* b, int32_t id, int32_t other) {
    Layout l{};
    l.header = put_header(b, id, 0, "demo.vk");
    l.init_before = put_record(b, 8, {1});
    l.title = put_record(b, 2, {11});
    l.en = put_record(b, 16, {0x6e65});
    l.init_en = put_record(b, 8, {2});
    l.fr = put_record(b, 16, {0x7266});
    l.init_fr = put_record(b, 8, {3});
    // The payload is the en record's offset from the instance header, the same form the test uses
    // for language values. That is why title_en, which follows it, is found under en but not under
    // fr.
    l.en_again = put_record(b, 17, {l.en - l.header});
    l.title_en = put_record(b, 2, {12});
    // After this kind-18 record, title_after and init_after are found under every language,
    // including -2.
    l.end = put_record(b, 18, {});
    l.title_after = put_record(b, 2, {13});
    l.init_after = put_record(b, 8, {4});
    l.figure = put_record(b, 29, {0});
    l.next_header = put_header(b, other, 0, "other.vk");
    return l;
}

// Every record of a kind that find_record yields from -1.
std::vector<int32_t> all_of(InstanceBlockHeader* b, int32_t id, int32_t kind) {
    std::vector<int32_t> out;
    // Starting from -1 begins at the instance's own header. Each successful call writes the match
    // into p, so the next call resumes after it.
    int32_t p = -1;
    int st;
    while ((st = find_record(b, id, &p, kind)) == 0)
        out.push_back(p);
    // The walk must end with ST_VK_UNDEFINED_ELEMENT, so reaching the next instance's header
    // counts as not found.
    EXPECT_EQ(st, ST_VK_UNDEFINED_ELEMENT);
    return out;
}

TEST(RecordSearch, LanguageSections) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    InstanceBlockHeader* b = host.block;
    int32_t id, other;
    ASSERT_EQ(create_instance_record(b, &id), 0);
    ASSERT_EQ(create_instance_record(b, &other), 0);
    const Layout l = build(b, id, other);
    InstanceRecord* r = find_instance_record(b, id);
    // Language values are kind-16 offsets relative to the header. Under -2, which matches no
    // section, only records outside sections are found, and the kind-16 records themselves are
    // also found.
    const int32_t en = l.en - l.header, fr = l.fr - l.header;

    struct Case {
        int32_t language;
        int32_t kind;
        std::vector<int32_t> found;
    };
    // Kind 53 is never placed, yet it yields kind-8 records from the section onward. Under en it
    // gives init_en and init_after and skips init_before.
    const Case cases[] = {
        {en, 8, {l.init_before, l.init_en, l.init_after}},
        {en, 53, {l.init_en, l.init_after}},
        {en, 2, {l.title, l.title_en, l.title_after}},
        {fr, 8, {l.init_before, l.init_fr, l.init_after}},
        {fr, 53, {l.init_fr, l.init_after}},
        {fr, 2, {l.title, l.title_after}},
        {-2, 8, {l.init_before, l.init_after}},
        {-2, 2, {l.title, l.title_after}},
        {-2, 16, {l.en, l.fr}},
        {-2, 29, {l.figure}},
    };
    for (const Case& c : cases) {
        // The search follows current_language on the instance record, so setting it before each
        // all_of is enough.
        r->current_language = c.language;
        EXPECT_EQ(all_of(b, id, c.kind), c.found)
            << "language " << c.language << " kind " << c.kind;
    }

    // Kind 1: the own header from -1, the next instance's from the header.
    int32_t p = -1;
    ASSERT_EQ(find_record(b, id, &p, 1), 0);
    EXPECT_EQ(p, l.header);
    // p now holds l.header, so this call searches past this instance's records.
    ASSERT_EQ(find_record(b, id, &p, 1), 0);
    EXPECT_EQ(p, l.next_header);

    int32_t* payload = nullptr;
    int32_t first = 0;
    struct Decl {
        int32_t language;
        int32_t kind;
        int st;
        int32_t first;
    };
    // first receives the first payload word of the earliest match. Kind 2 gives 11 from the title
    // before any section under both en and fr, never 12. Kind 29 is found by find_record but is
    // not a declaration here.
    const Decl decls[] = {
        {en, 2, 0, 11},
        {-2, 8, 0, 1},
        {en, 7, ST_VK_UNDEFINED_ELEMENT, 0},
        {fr, 2, 0, 11},
        {-2, 29, ST_VK_UNDEFINED_ELEMENT, 0},
    };
    for (const Decl& d : decls) {
        r->current_language = d.language;
        EXPECT_EQ(find_declaration_record(b, id, d.kind, &payload, &first), d.st) << d.kind;
        if (d.st == 0) {
            EXPECT_EQ(first, d.first) << d.kind;
        }
    }
    // After endlanguage counting stays off: only the title after it is left.
    words(b)[l.title + 0] = 6;
    words(b)[l.title_en + 0] = 6;
    r->current_language = fr;
    EXPECT_EQ(find_declaration_record(b, id, 2, &payload, &first), ST_VK_UNDEFINED_ELEMENT)
        << "the title after endlanguage";
    p = -1;
    ASSERT_EQ(find_record(b, id, &p, 2), 0);
    EXPECT_EQ(p, l.title_after);

    // Unknown instances and instances without a header record.
    p = -1;
    EXPECT_EQ(find_record(b, 9, &p, 2), ST_VK_NO_INSTANCE);
    // Null output pointers are passed because the call is expected to stop with ST_VK_NO_INSTANCE.
    EXPECT_EQ(find_declaration_record(b, 9, 2, nullptr, nullptr), ST_VK_NO_INSTANCE);
    int32_t third;
    ASSERT_EQ(create_instance_record(b, &third), 0);
    // third has an instance record but no header in the array, and it reports the same status as
    // the unknown id 9.
    EXPECT_EQ(find_record(b, third, &p, 2), ST_VK_NO_INSTANCE);
    EXPECT_EQ(find_instance_header(b, third, nullptr), ST_VK_NO_INSTANCE);
}

TEST(RecordSearch, DamagedLengthsEndTheWalk) {
    BlockHost host;
    ASSERT_EQ(host.start(1 << 20), 0);
    InstanceBlockHeader* b = host.block;
    int32_t id;
    ASSERT_EQ(create_instance_record(b, &id), 0);
    put_header(b, id, 0, "x");
    const int32_t bad = put_record(b, 2, {1});
    for (int32_t len : {0, 1, -4, 1000}) {
        // Word 1 is overwritten with lengths of 0, 1, -4 and 1000. Each one must make find_record
        // stop with ST_VK_UNDEFINED_ELEMENT instead of yielding the record.
        words(b)[bad + 1] = len;
        int32_t p = -1;
        EXPECT_EQ(find_record(b, id, &p, 2), ST_VK_UNDEFINED_ELEMENT) << len;
        // A header walk for an id expected to be absent must still end with ST_VK_NO_INSTANCE
        // across the damaged record.
        EXPECT_EQ(find_instance_header(b, 5, nullptr), ST_VK_NO_INSTANCE);
    }
}

} // namespace
