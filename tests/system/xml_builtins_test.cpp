// The XML builtins in a whole engine: the class numbers of their records,
// SAX events that a growing block leaves unchanged, and documents that a
// newly started engine no longer sees.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/builtins.h"
#include "formats/xmlfun/xmlfun.h"
#include "system/engine_library.h"
#include "tests/engine/engine_fixture.h"

namespace {

// Starts the kit through start_system_engine with a block of the given bytes.
void start(HostKit& kit, size_t bytes) {
    ASSERT_EQ(start_system_engine(kit, bytes), 0);
}

// Reads the whole file in binary, so the event lines compare byte for byte.
std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The kind numbers are 9 + 128 * lib + n for the index lib of the library whose records are
// kEngineLibraryTable; with lib 1, DOMNode is 139 and DOMAttributes 140.
TEST(XmlBuiltins, ClassNumbersOfTheMainTable) {
    HostKit kit;
    start(kit, 1 << 22);
    EngineContext* ctx = kit.ctx();
    int32_t lib = -1;
    for (int32_t i = 0; i < ctx->library_count; ++i)
        if (ctx->libraries[i].records == kEngineLibraryTable) lib = i;
    ASSERT_GE(lib, 0);
    char name[33];
    ASSERT_NE(class_name_of_kind(ctx, 9 + 128 * lib + 2, name), nullptr);
    EXPECT_STREQ(name, "DOMNode");
    ASSERT_NE(class_name_of_kind(ctx, 9 + 128 * lib + 3, name), nullptr);
    EXPECT_STREQ(name, "DOMAttributes");
    const BuiltinRecord* saxnew = find_library_record(ctx, "saxnew", nullptr, 0, nullptr);
    ASSERT_NE(saxnew, nullptr);
    EXPECT_EQ(saxnew->cls, -4);
    EXPECT_EQ(run_text(kit, "d = xmlreadstring('<a/>'); assert(strcmp(class(d), 'DOMNode'));"
                            "assert(strcmp(class(d.documentElement.attributes), 'DOMAttributes'));"
                            "xmlrelease(d);"),
              0);
}

// The events of a file written out by a program, one a line.
std::string sax_events(size_t block_bytes, const std::string& in, const std::string& out,
                       size_t* grown_to) {
    // grown_to becomes the final block size if it grew past the starting size, else 0.
    HostKit kit;
    start(kit, block_bytes);
    const size_t before = kit.size();
    // Each event line holds the event name, then the tag, the last attribute, and the text length
    // and text when present; the loop ends after docEnd.
    const std::string program =
        "f = fopen('" + in + "', 'r'); o = fopen('" + out +
        "', 'w'); s = saxnew(f);\n"
        "while true\n"
        "  e = saxnext(s);\n"
        "  fprintf(o, '%s', e.event);\n"
        "  if isfield(e, 'tag'), fprintf(o, ' %s', e.tag); end\n"
        "  if isfield(e, 'attr') && ~isempty(e.attr), fprintf(o, ' %s=%s', e.attr(end).name, "
        "e.attr(end).value); end\n"
        "  if isfield(e, 'text'), fprintf(o, ' %d:%s', numel(e.text), e.text); end\n"
        "  fprintf(o, '\\n');\n"
        "  if strcmp(e.event, 'docEnd'), break, end\n"
        "end\n"
        "saxrelease(s); fclose(f); fclose(o);";
    EXPECT_EQ(run_text(kit, program), 0);
    *grown_to = kit.size() > before ? kit.size() : 0;
    return read_file(out);
}

// Element k carries k % 50 'v's in v and k * 6 % 1900 letters of text; the last, k = 299, has
// 1794, which the check below finds.
TEST(XmlBuiltins, SaxEventsAcrossBlockGrowth) {
    const std::string in = testing::TempDir() + "xml_growth_in.xml";
    {
        std::ofstream f(in, std::ios::binary);
        f << "<r>";
        for (int k = 0; k < 300; ++k)
            f << "<e n=\"" << k << "\" v=\"" << std::string(size_t(k % 50), 'v') << "\">"
              << std::string(size_t(k * 6 % 1900), char('a' + k % 26)) << "</e>";
        f << "</r>";
    }
    size_t grown = 0;
    // The small block must grow during the run, the 64 MiB one need not, and their event files
    // must match.
    const std::string small =
        sax_events(kMinBlockBytes + (1 << 16), in, testing::TempDir() + "xml_small.txt", &grown);
    EXPECT_GT(grown, 0u) << "the small block never grew";
    size_t unused = 0;
    const std::string large =
        sax_events(size_t(64) << 20, in, testing::TempDir() + "xml_large.txt", &unused);
    EXPECT_EQ(small, large);
    EXPECT_NE(small.find("text 1794:"), std::string::npos); // the last element
    std::remove(in.c_str());
}

// The first engine holds 32 documents and refuses a 33rd; a second engine started afterwards opens
// 32 again.
TEST(XmlBuiltins, AStartedEngineFindsNoDocuments) {
    {
        HostKit first;
        start(first, 1 << 22);
        EXPECT_EQ(run_text(first, "for k = 1:32, d{k} = xmlreadstring('<a/>'); end"), 0);
        EXPECT_NE(run_text(first, "x = xmlreadstring('<a/>');"), 0);
    }
    HostKit second;
    start(second, 1 << 22);
    EXPECT_EQ(run_text(second, "for k = 1:32, d{k} = xmlreadstring('<a/>'); end"), 0);
}

} // namespace
