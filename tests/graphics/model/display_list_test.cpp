// The display list's framing: the room rule at its edges, the subplot-start
// record, the packed style's bytes, and the walker over well-formed and
// damaged lists.
#include "graphics/model/display_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kCanary = -777.25;

// Each row is one call of list_begin_write: the capacity and write index going in, the doubles
// asked for, and the expected status and write index coming out. On success the index moves only
// by the 5-double start record written into an empty list, never by the need itself.
struct RoomCase {
    const char* name;
    int32_t capacity;
    int32_t write_index; // before
    int64_t need;
    int status;
    int32_t after; // write index after
};

// A list with records succeeds when write index + need ≤ capacity, for example 6 + 10 = 16. An
// empty list must also fit the start record first: 5 + 11 = 16 passes, 5 + 12 fails. Capacity 4
// cannot hold the start record even for a need of 0.
const RoomCase kRoomCases[] = {
    {"empty list of capacity 4", 4, 0, 0, kPlotOverflow, 0},
    {"empty list of capacity 5 takes the start record", 5, 0, 0, 0, 5},
    {"full list of capacity 5 refuses a record", 5, 5, 1, kPlotOverflow, 5},
    {"start record only with the room after it", 5, 0, 1, kPlotOverflow, 0},
    {"exact fill with the start record", 16, 0, 11, 0, 5},
    {"one double short with the start record", 16, 0, 12, kPlotOverflow, 0},
    {"exact fill after records", 16, 6, 10, 0, 6},
    {"one double short after records", 16, 6, 11, kPlotOverflow, 6},
    {"a need beyond 2^31 never wraps", INT32_MAX, INT32_MAX - 1, int64_t(2e10), kPlotOverflow,
     INT32_MAX - 1},
    {"a negative need is no room", 100, 10, -1, kPlotOverflow, 10},
};

TEST(DisplayList, RoomRuleAtItsEdges) {
    for (const RoomCase& c : kRoomCases) {
        SCOPED_TRACE(c.name);
        // The buffer is capped at 64 slots so the INT32_MAX row allocates nothing large, and that
        // row passes only because the call refuses without writing. The 8 extra canary slots past
        // the capacity catch writes beyond the list.
        std::vector<double> mem(size_t(std::min(c.capacity, 64)) + 8, kCanary);
        int32_t wi = c.write_index;
        ListView list{mem.data(), c.capacity, &wi};
        // fresh starts true, so a call that writes no start record must clear it for the check
        // below to pass.
        bool fresh = true;
        EXPECT_EQ(list_begin_write(list, c.need, &fresh), c.status);
        EXPECT_EQ(wi, c.after);
        // A start record is expected exactly when the list was empty and the call succeeded, which
        // leaves the index at 5.
        const bool wrote_marker = c.write_index == 0 && c.after == 5;
        EXPECT_EQ(fresh, wrote_marker);
        if (wrote_marker) {
            // The start record is opcode 77, two -1 slots, n = 1, and one payload slot holding the
            // subplot, here 0.
            EXPECT_EQ(std::vector<double>(mem.begin(), mem.begin() + 5),
                      (std::vector<double>{77, -1, -1, 1, 0}));
        }
        // Every slot not covered by the start record, including the canary slots past the
        // capacity, must be left as it was.
        for (size_t i = wrote_marker ? 5 : 0; i < mem.size(); ++i)
            ASSERT_EQ(mem[i], kCanary) << "slot " << i;
    }
}

// Appending at index 10 writes the 5-double start record into slots 10 to 14 with payload 2, and
// moves the index to 15. Slots on both sides keep the canary.
TEST(DisplayList, SubplotMarkerAtTen) {
    std::vector<double> mem(20, kCanary);
    int32_t wi = 10;
    EXPECT_TRUE(append_subplot_marker(&wi, mem.data(), 2));
    EXPECT_EQ(wi, 15);
    std::vector<double> expected(20, kCanary);
    const double marker[] = {77, -1, -1, 1, 2};
    std::copy(marker, marker + 5, expected.begin() + 10);
    EXPECT_EQ(mem, expected);
}

// Slots pre-filled with a byte pattern: packing changes exactly the listed
// bytes, colours little-endian in bytes 0-3.
TEST(DisplayList, PackedStyleWritesOnlyItsBytes) {
    // Each field gets a distinct value so that every byte in the packed slots can be traced back
    // to one field.
    PlotStyle s{};
    s.line_width = 2500000;
    s.marker_size = 7000000;
    s.line_style = '-';
    s.marker = 'o';
    s.flags = 0x42;
    s.draw_flags = 0x03; // never stored
    s.line_color = 0x11223344;
    s.fill_color = 0x55667788;
    s.marker_edge_color = 0x99aabbcc;
    s.marker_face_color = 0xddeeff01;

    const uint8_t fill = 0xAA;
    for (bool short_form : {false, true}) {
        SCOPED_TRACE(short_form ? "short" : "long");
        const int32_t record = 3;
        // The buffer holds 3 slots before the record, its 4 header slots, 8 payload slots, and 2
        // trailing slots that must stay untouched.
        std::vector<double> mem(3 + 4 + 8 + 2);
        std::memset(mem.data(), fill, mem.size() * 8);
        std::vector<double> before = mem;
        pack_plot_style(s, record, mem.data(), short_form);

        // Expected: each payload slot as bytes.
        std::vector<uint8_t> want(mem.size() * 8, fill);
        auto put_double = [&](int slot, double v) { std::memcpy(&want[size_t(slot) * 8], &v, 8); };
        auto put_bytes = [&](int slot, std::vector<uint8_t> b) {
            std::copy(b.begin(), b.end(), want.begin() + slot * 8);
        };
        // The payload starts after the record's 4-slot header, so p = 3 + 4 = 7.
        const int p = record + 4;
        put_double(p + 0, 2500000);
        // The line style and flags fill only bytes 0 and 1 of this slot, and the other 6 bytes
        // must keep 0xAA.
        put_bytes(p + 1, {'-', 0x42});
        put_bytes(p + 2, {0x44, 0x33, 0x22, 0x11});
        put_bytes(p + 3, {0x88, 0x77, 0x66, 0x55});
        // Only the long form stores marker size, marker, edge colour and face colour. In the short
        // form, slots p+4 to p+7 keep the fill pattern.
        if (!short_form) {
            put_double(p + 4, 7000000);
            put_bytes(p + 5, {'o'});
            put_bytes(p + 6, {0xcc, 0xbb, 0xaa, 0x99});
            put_bytes(p + 7, {0x01, 0xff, 0xee, 0xdd});
        }
        std::vector<uint8_t> got(mem.size() * 8);
        std::memcpy(got.data(), mem.data(), got.size());
        EXPECT_EQ(got, want);
    }
}

// A list written as records; NaN and huge values go in as doubles.
struct Rec {
    double opcode, n;
    int payload; // doubles of payload actually present
};

// Each record is written as the header {opcode, -1, -1, n} followed by payload values 100, 101 and
// so on. n and the payload count are set apart so that damaged lists can be built.
std::vector<double> build(const std::vector<Rec>& recs) {
    std::vector<double> out;
    for (const Rec& r : recs) {
        out.insert(out.end(), {r.opcode, -1, -1, r.n});
        for (int i = 0; i < r.payload; ++i)
            out.push_back(100 + i);
    }
    return out;
}

struct WalkCase {
    const char* name;
    std::vector<Rec> recs;
    // Negative values cut the list inside the last record.
    int32_t used_delta; // the used length relative to the doubles built
    std::vector<int32_t> opcodes;
    int32_t corrupt_at; // -1: the walk ends at the used length
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// In the first row the records take 5 + 4 + 7 + 5 + 6 = 27 doubles. In every damaged row the
// second record starts at 5, right after the start record, so the walker reports the damage there.
// For "one past the end", 5 + 4 + 4 = 13 overruns the 12 doubles built. A NaN opcode is reported
// as 0 and the walk goes on.
const std::vector<WalkCase> kWalkCases = {
    {"two sections of the same subplot and an empty record",
     {{77, 1, 1}, {76, 0, 0}, {1, 3, 3}, {77, 1, 1}, {58, 2, 2}},
     0,
     {77, 76, 1, 77, 58},
     -1},
    {"n = -10", {{77, 1, 1}, {1, -10, 12}}, 0, {77}, 5},
    {"n NaN", {{77, 1, 1}, {1, kNaN, 3}}, 0, {77}, 5},
    {"n infinite", {{77, 1, 1}, {1, kInf, 3}}, 0, {77}, 5},
    {"n = 2^40", {{77, 1, 1}, {1, std::ldexp(1.0, 40), 3}}, 0, {77}, 5},
    {"n not whole", {{77, 1, 1}, {1, 1.5, 3}}, 0, {77}, 5},
    {"n one past the end", {{77, 1, 1}, {1, 4, 3}}, 0, {77}, 5},
    {"n exactly to the end", {{77, 1, 1}, {1, 3, 3}}, 0, {77, 1}, -1},
    {"a header cut by the used length", {{77, 1, 1}, {1, 0, 0}}, -1, {77}, 5},
    {"an opcode that is not a number is stepped over", {{kNaN, 1, 1}, {1, 0, 0}}, 0, {0, 1}, -1},
};

TEST(DisplayList, ReaderStopsAtTheEndOrAtDamage) {
    for (const WalkCase& c : kWalkCases) {
        SCOPED_TRACE(c.name);
        std::vector<double> mem = build(c.recs);
        const int32_t used = int32_t(mem.size()) + c.used_delta;
        // The walker must not read past the used length: past it lies a
        // record that would be accepted.
        mem.resize(size_t(used));
        ListReader reader(mem.data(), used);
        std::vector<int32_t> seen;
        ListRecord r;
        while (reader.next(&r)) {
            seen.push_back(r.opcode);
            // Each record that is handed out must have its 4-slot header and its n payload doubles
            // inside the used length.
            ASSERT_LE(int64_t(r.position) + 4 + r.n, used);
        }
        EXPECT_EQ(seen, c.opcodes);
        EXPECT_EQ(reader.corrupt(), c.corrupt_at >= 0);
        // corrupt_at is the position of the first bad record, and -1 when the walk was clean.
        EXPECT_EQ(reader.corrupt_at(), c.corrupt_at);
        if (c.corrupt_at < 0) {
            EXPECT_EQ(reader.position(), used);
        }
        // Once next has returned false, it keeps returning false.
        EXPECT_FALSE(reader.next(&r)); // stays ended
    }
}

// A reader of one section starts at its start record and stops at the
// next one, even when both name the same subplot.
TEST(DisplayList, SectionEndsAtTheNextStartOfTheSameSubplot) {
    // The layout is a start record at 0 (5 doubles), a record with n = 2 at 5 (6 doubles), a
    // second start record at 11, and an empty record.
    const std::vector<double> mem = build({{77, 1, 1}, {1, 2, 2}, {77, 1, 1}, {5, 0, 0}});
    ListReader reader(mem.data(), int32_t(mem.size()));
    ListRecord r;
    ASSERT_TRUE(reader.next(&r));
    ASSERT_EQ(r.opcode, kOpSubplotStart);
    int32_t records = 0;
    while (reader.next(&r) && r.opcode != kOpSubplotStart)
        ++records;
    EXPECT_EQ(records, 1);
    EXPECT_EQ(r.position, 11);
    // build writes 100 as the first payload value of every record, so both start records name the
    // same subplot.
    EXPECT_EQ(r.payload[0], 100); // the same k as the first section
}

TEST(DisplayList, OpcodeNamesFromTheTable) {
    EXPECT_STREQ(display_opcode_name(kOpPolyline), "Polyline");
    EXPECT_STREQ(display_opcode_name(77), "SubplotStart");
    // Opcodes outside the name table, such as 0 and 78, have no name.
    EXPECT_EQ(display_opcode_name(0), nullptr);
    EXPECT_EQ(display_opcode_name(78), nullptr);
}

} // namespace
