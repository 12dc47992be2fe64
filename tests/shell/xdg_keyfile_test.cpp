// Key files as the registration reads and writes them: the Exec key's
// quoting both ways, and one key set with the rest of a shared file kept.
#include "shell/xdg_keyfile.h"

#include <gtest/gtest.h>

namespace {

// The program comes back from the value as it went in, whatever it holds.
TEST(DesktopExec, QuotesAndEscapesTheProgram) {
    // Each case pairs a program path with the exact Exec value expected for it; the same value
    // must then split back into that one path.
    struct Case {
        const char* program;
        const char* value;
    };
    // In the expected values the whole path sits in double quotes. A percent sign is doubled. A
    // quote, dollar sign or backquote is preceded by a backslash written as two backslashes, and a
    // backslash itself is written as four. Newline, tab, semicolon, equals sign and multibyte
    // bytes are left as they are.
    const Case cases[] = {
        {"/usr/bin/ozm-shell", R"("/usr/bin/ozm-shell")"},
        {"/opt/Velkorn Runtime/ozm", R"("/opt/Velkorn Runtime/ozm")"},
        {"/tmp/100%/ozm", R"("/tmp/100%%/ozm")"},
        {"/tmp/say \"hi\"/ozm", R"("/tmp/say \\"hi\\"/ozm")"},
        {"/tmp/$HOME`id`/ozm", R"("/tmp/\\$HOME\\`id\\`/ozm")"},
        {"/tmp/back\\slash", R"("/tmp/back\\\\slash")"},
        {"/tmp/line\nbreak\tand tab", R"("/tmp/line\nbreak\tand tab")"},
        {"/tmp/caf\xC3\xA9;x=y", "\"/tmp/caf\xC3\xA9;x=y\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop_exec_value(c.program), c.value) << c.program;
        std::vector<std::string> arguments;
        // ASSERT ends the test at the first value that fails to split, so the comparison below
        // never runs on a partly filled vector.
        ASSERT_TRUE(desktop_exec_split(c.value, &arguments)) << c.value;
        EXPECT_EQ(arguments, std::vector<std::string>{c.program}) << c.value;
    }
}

TEST(DesktopExec, SplitsWhatTheRulesAllowOnly) {
    struct Case {
        const char* value;
        bool ok;
        std::vector<std::string> arguments;
    };
    // Accepted: runs of spaces separate arguments once, a quoted part joins the unquoted text
    // around it ("ab cd"), "x\s y" splits into "x" and "y", and the empty value gives no
    // arguments. Rejected: an unclosed quote, a doubled backslash before a letter inside quotes,
    // the unknown escape \q, and a percent sign at the end.
    const Case cases[] = {
        {"ozm  --flag %F", true, {"ozm", "--flag", "%F"}},
        {R"(a"b c"d)", true, {"ab cd"}},
        {R"(x\s y)", true, {"x", "y"}},
        {"", true, {}},
        {R"("open)", false, {}},
        {R"("\\a")", false, {}},
        {R"(bad\q)", false, {}},
        {"ends%", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        EXPECT_EQ(desktop_exec_split(c.value, &arguments), c.ok) << c.value;
        // Arguments are compared only when the split succeeds, since the rejected cases give no
        // expected contents.
        if (c.ok) {
            EXPECT_EQ(arguments, c.arguments) << c.value;
        }
    }
}

TEST(KeyFile, SetsOneKeyAndKeepsTheRest) {
    // The shared text has a comment line, three groups and blank lines between groups, all of
    // which must come through unchanged.
    const std::string shared = "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
                               "[Default Applications]\ntext/html=firefox.desktop\n\n"
                               "[Other]\na=1\n";
    struct Case {
        std::string text, key, value, expected;
    };
    // A missing group is added at the end, after a blank line if the text is not empty. A new key
    // goes after the group's last key, before the blank line that precedes the next group. An
    // existing key is rewritten in place. A key is matched through CRLF endings and spaces around
    // the equals sign, and the rewritten line ends in a plain newline.
    const Case cases[] = {
        {"", "a/b", "v.desktop", "[Default Applications]\na/b=v.desktop\n"},
        {shared, "a/b", "v.desktop",
         "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
         "[Default Applications]\ntext/html=firefox.desktop\na/b=v.desktop\n\n[Other]\na=1\n"},
        {shared, "text/html", "v.desktop",
         "# mine\n[Added Associations]\ntext/plain=gedit.desktop;\n\n"
         "[Default Applications]\ntext/html=v.desktop\n\n[Other]\na=1\n"},
        // The same key in another group stays.
        {"[Added Associations]\na/b=x\n", "a/b", "v",
         "[Added Associations]\na/b=x\n\n[Default Applications]\na/b=v\n"},
        {"[Default Applications]\r\n a/b = old\r\n", "a/b", "v",
         "[Default Applications]\r\na/b=v\n"},
    };
    for (const Case& c : cases) {
        const std::string out = keyfile_set(c.text, "Default Applications", c.key, c.value);
        EXPECT_EQ(out, c.expected) << c.text;
        std::string value;
        // Reading each result back with keyfile_get checks that the setter writes what the getter
        // finds.
        EXPECT_TRUE(keyfile_get(out, "Default Applications", c.key, &value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(KeyFile, RemovesOneKeyOfItsGroupOnly) {
    const std::string text = "[A]\nk=1\nj=2\n\n[B]\nk=3\n";
    // The group's header stays even when its last key is removed, and the key of the same name in
    // A is untouched.
    EXPECT_EQ(keyfile_remove(text, "B", "k"), "[A]\nk=1\nj=2\n\n[B]\n");
    EXPECT_EQ(keyfile_remove(text, "A", "k"), "[A]\nj=2\n\n[B]\nk=3\n");
    // A group that is not in the text leaves the text exactly as it was.
    EXPECT_EQ(keyfile_remove(text, "C", "k"), text);
}

TEST(KeyFile, GetsAKeyOfItsGroupOnly) {
    // Spaces around the equals sign, a repeated group B and a commented-out key all appear in the
    // text.
    const std::string text = "[A]\nk = one\n[B]\nk=two\n# k=three\n[B]\nk=four\n";
    std::string value;
    EXPECT_TRUE(keyfile_get(text, "A", "k", &value));
    EXPECT_EQ(value, "one");
    // The first matching key of the first B group is returned, not the one in the later B group.
    EXPECT_TRUE(keyfile_get(text, "B", "k", &value));
    EXPECT_EQ(value, "two");
    EXPECT_FALSE(keyfile_get(text, "C", "k", &value));
    // A commented-out line is never matched as a key, and an empty key finds nothing.
    EXPECT_FALSE(keyfile_get(text, "A", "# k", &value));
    EXPECT_FALSE(keyfile_get(text, "A", "", &value));
}

} // namespace
