// The table of variable names: significance to 28 characters, the range of
// codes, a full table, automatic codes.
#include "runtime/block/variable_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/block/app_status.h"

namespace {

struct Table {
    std::vector<uint64_t> mem;
    // The table uses 1 + 4 * slots zeroed 64-bit words, which is 32 bytes per slot plus one word.
    // var_names_init formats the table for `slots` names.
    explicit Table(int32_t slots) : mem(1 + size_t(slots) * 4, 0) { var_names_init(t(), slots); }
    uint8_t* t() { return reinterpret_cast<uint8_t*>(mem.data()); }
};

TEST(VariableNames, AddAndFind) {
    Table table(8);
    struct Case {
        const char* name;
        int32_t code;
        int status;
    };
    const std::string thirty(30, 'v');
    // ST_VK_VAR_DUPLICATE covers a repeated name, a repeated code (beta with 200), and a code
    // outside [-kVariableCodeLimit, kVariableCodeLimit - 1]. The bounds themselves are accepted.
    const Case cases[] = {
        {"alpha", 200, 0},
        {"alpha", 201, ST_VK_VAR_DUPLICATE},
        {"beta", 200, ST_VK_VAR_DUPLICATE},
        {thirty.c_str(), 202, 0},
        {"big", kVariableCodeLimit, ST_VK_VAR_DUPLICATE},
        {"small", -kVariableCodeLimit - 1, ST_VK_VAR_DUPLICATE},
        {"lowest", -kVariableCodeLimit, 0},
        {"highest", kVariableCodeLimit - 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(add_var_name(table.t(), c.name, c.code), c.status) << c.name << " " << c.code;
    int32_t code = 0;
    // Only 28 characters count: any name sharing them finds the long one.
    EXPECT_EQ(find_var_name((std::string(28, 'v') + "xyz").c_str(), table.t(), -1, &code), 0);
    EXPECT_EQ(code, 202);
    // Twenty-seven v's is not the stored name, so it is not found.
    EXPECT_EQ(find_var_name(std::string(27, 'v').c_str(), table.t(), -1, &code),
              ST_VK_VAR_NOT_FOUND);
    // With 5, only the first five characters of "alphabet" are compared, and they match alpha.
    EXPECT_EQ(find_var_name("alphabet", table.t(), 5, &code), 0);
    EXPECT_EQ(code, 200);
    char name[kNameChars + 1];
    ASSERT_EQ(var_name_of_code(name, table.t(), 202), 0);
    // The reverse lookup gives back the stored 28-character form, not the 30 characters added.
    EXPECT_EQ(std::string(name), std::string(28, 'v'));
    EXPECT_EQ(var_name_of_code(name, table.t(), 999), ST_VK_VAR_NOT_FOUND);
}

TEST(VariableNames, FullTableAndAutomaticCodes) {
    Table table(3);
    int32_t code = 0;
    // Automatic codes follow the highest code in the table: after 5 come 6 and then 7.
    ASSERT_EQ(add_var_name(table.t(), "_x", 5), 0);
    ASSERT_EQ(add_var_name_auto("speed", table.t(), -1, &code), 0);
    EXPECT_EQ(code, 6);
    // Limited to five characters, "speedy" collides with speed. code still reads 6 afterward.
    EXPECT_EQ(add_var_name_auto("speedy", table.t(), 5, &code), ST_VK_VAR_DUPLICATE);
    EXPECT_EQ(code, 6);
    ASSERT_EQ(add_var_name_auto("gain", table.t(), -1, &code), 0);
    EXPECT_EQ(code, 7);
    // All three slots are taken, so a valid new code and an automatic one both fail.
    EXPECT_EQ(add_var_name(table.t(), "more", 300), ST_VK_NO_MORE_NAME_SLOT);
    EXPECT_EQ(add_var_name_auto("more", table.t(), -1, &code), ST_VK_NO_MORE_NAME_SLOT);

    Table negative(2);
    ASSERT_EQ(add_var_name(negative.t(), "n", -40), 0);
    ASSERT_EQ(add_var_name_auto("m", negative.t(), -1, &code), 0);
    // With only -40 present, the automatic code is 0.
    EXPECT_EQ(code, 0);
}

TEST(VariableNames, SpecialVariables) {
    EXPECT_EQ(kSpecialVariables[0].code, 2);
    EXPECT_STREQ(kSpecialVariables[0].name, "_z");
    EXPECT_STREQ(kSpecialVariables[28].name, "_m");
    EXPECT_EQ(kSpecialVariables[43].code, 102);
    EXPECT_STREQ(kSpecialVariables[50].name, "_vkdpath");
    // The array ends with an entry whose code is -1 at index kSpecialVariableCount. The loop below
    // relies on it, and every special variable fits a table of exactly that many slots with no
    // duplicate.
    EXPECT_EQ(kSpecialVariables[kSpecialVariableCount].code, -1);
    Table table(kSpecialVariableCount);
    for (const SpecialVariable* v = kSpecialVariables; v->code != -1; ++v)
        ASSERT_EQ(add_var_name(table.t(), v->name, v->code), 0) << v->name;
}

} // namespace

// The index over the names lives beside the table: a table that moved, or
// whose bytes were written anew, answers from its own slots.
TEST(VariableNames, IndexFollowsTheTable) {
    Table a(4000);
    for (int k = 0; k < 3000; ++k) {
        // Appended, not concatenated: g++ 12 misreads "v" + to_string at -O3.
        std::string name = "v";
        name += std::to_string(k);
        int32_t code = -1;
        ASSERT_EQ(add_var_name_auto(name.c_str(), a.t(), -1, &code), 0);
        // Automatic codes on an empty table start at 0, so name vk gets code k.
        ASSERT_EQ(code, k);
    }
    Table moved(4000);
    moved.mem = a.mem; // another address, the same bytes
    int32_t code = -1;
    EXPECT_EQ(find_var_name("v2999", moved.t(), -1, &code), 0);
    EXPECT_EQ(code, 2999);
    EXPECT_EQ(add_var_name_auto("w", moved.t(), -1, &code), 0);
    // Lookup, automatic adding and reverse lookup all answer from the copied slots, so 3000
    // follows 2999.
    EXPECT_EQ(code, 3000);
    char name[kNameChars + 1];
    EXPECT_EQ(var_name_of_code(name, moved.t(), 1234), 0);
    EXPECT_EQ(std::string(name), "v1234");

    // Bytes written in place (a restore): the other table's names.
    Table other(4000);
    ASSERT_EQ(add_var_name(other.t(), "only", 7), 0);
    moved.mem = other.mem;
    // The bytes changed at the same address, so var_names_forget is called before lookups that
    // must reflect the new slots, where v5 is gone and only remains.
    var_names_forget(moved.t());
    EXPECT_EQ(find_var_name("v5", moved.t(), -1, &code), ST_VK_VAR_NOT_FOUND);
    EXPECT_EQ(find_var_name("only", moved.t(), -1, &code), 0);
    EXPECT_EQ(code, 7);
}
