// The runtime's error table and messages, the registration of a runtime
// host, the host-hook table and the wrapper's growth.
#include "runtime/host/app_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "runtime/block/app_errors.h"
#include "system/engine_library.h"
#include "tests/runtime/block_host.h"
#include "tests/runtime/quiet_hooks.h"

namespace {

// -100 is no status the tests pass to quit, so a hook that was never called shows up.
int g_quit_status = -100;
void record_quit(InstanceBlockHeader*, int status) {
    g_quit_status = status;
}

// Host functions that do nothing, apart from record_quit, which keeps the status that quit passes.
const AppHostFunctions kFunctions{write_nothing, buffer_nothing, control_nothing, 0, record_quit};

// Walks the engine's builtin records by index until none is returned. A name can fill its field
// without a terminator, so strnlen bounds it by the field size.
std::vector<std::string> registry_names(EngineContext* ctx) {
    std::vector<std::string> names;
    for (int32_t n = 0;; ++n) {
        const BuiltinRecord* r = builtin_record_by_index(ctx, n);
        if (r == nullptr) break;
        names.emplace_back(r->name, strnlen(r->name, sizeof r->name));
    }
    return names;
}

// The table ends at the first entry without a message, and each identifier must start with VK:.
TEST(AppErrors, TableOrderAndTexts) {
    std::vector<int> codes;
    for (const ErrorTableEntry* e = kVkErrorTable; e->message; ++e) {
        codes.push_back(e->code);
        EXPECT_EQ(std::string(e->identifier).substr(0, 3), "VK:") << e->code;
    }
    ASSERT_EQ(codes.size(), 63u);
    std::vector<int> expected;
    for (int c = 10000; c <= 10062; ++c)
        expected.push_back(c);
    // 10005 stands after 10006 and 10007.
    expected.erase(expected.begin() + 5);
    // After the erase, positions 5 and 6 hold 10006 and 10007, so inserting at 7 gives 10004,
    // 10006, 10007, 10005, 10008 in that stretch.
    expected.insert(expected.begin() + 7, 10005);
    EXPECT_EQ(codes, expected);
    struct Row {
        int index;
        const char* identifier;
        const char* message;
    };
    // From index 8 on, the entry at index k has code 10000 + k, so row 27 is code 10027 and row 62
    // is 10062, while row 5 is code 10006.
    const Row rows[] = {
        {0, "VK:exhaustedRsrc", "Exhausted resources"},
        {5, "VK:notEnoughMemForVKFile", "Not enough memory for decoding VK file"},
        {27, "VK:badUse", "Bad \"use\" statement"},
        {33, "VK:missingEqualInFunDecl", "Missing '=' after list of output arguments"},
        {49, "VK:menuendMismatch", "\"endmenu\" not matching \"beginmenu\""},
        {55, "VK:menuOutsideBeginmenu", "\"menu\" outside \"beginmenu\"/\"endmenu\""},
        {57, "VK:notVKD", "Not an VK data file"},
        {59, "VK:VKSrcNotAvailable", "VK file source code not available"},
        {62, "VK:initInstanceFailed", "Instance initialization failed"},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(kVkErrorTable[r.index].identifier, r.identifier);
        EXPECT_STREQ(kVkErrorTable[r.index].message, r.message);
    }
}

// Codes in the runtime table give their text, and other runtime codes give "Error N". With a block
// and a nonzero err_line, " (line N)" follows. Code 600 reads as an initialization error with or
// without a block, and 10060 finds its text without a block. Other codes without a block read "OZM
// error N".
TEST(AppErrors, FormatAppError) {
    AppWrapper app;
    ASSERT_EQ(app.create_block(1 << 20, false, NEWLINE_LF), 0);
    ASSERT_EQ(install_app_hooks(&app, kFunctions, nullptr, 0, nullptr, 0), 0);
    EngineContext* ctx = block_engine(app.block);
    struct Case {
        bool with_block;
        int line;
        int code;
        const char* text;
    };
    const Case cases[] = {
        {true, 0, 10042, "Nonexistent instance"},
        {true, 12, 10042, "Nonexistent instance (line 12)"},
        {true, 0, 10100, "Error 10100"},
        {true, 3, 10100, "Error 10100 (line 3)"},
        {false, 0, 10060, "Cannot undo"},
        {false, 0, 600, "Initialization error"},
        {true, 0, 600, "Initialization error"},
        {false, 0, -5, "OZM error -5"},
        {false, 0, 21, "OZM error 21"},
    };
    for (const Case& c : cases) {
        ctx->err_line = c.line;
        EXPECT_STREQ(format_app_error(c.with_block ? app.block : nullptr, c.code), c.text)
            << c.code;
    }
    // Reset so that the engine's message below carries no line suffix.
    ctx->err_line = 0;
    // The engine's text is cut, never longer than 254 characters.
    const std::string message(300, 'm');
    const int st = run(app.block, ("error('" + message + "')").c_str());
    ASSERT_NE(st, 0);
    const char* text = format_app_error(app.block, st);
    EXPECT_LE(std::strlen(text), 254u);
    // The cut keeps at least 200 characters, and they must be the start of the original message.
    EXPECT_GE(std::strlen(text), 200u);
    EXPECT_EQ(message.compare(0, std::strlen(text), text), 0);
    // Raised from the language, the runtime's texts are the engine's too.
    EXPECT_NE(run(app.block, "error('VK:cannotUndo', 'Cannot undo')"), 0);
    // err_get_text fills at most sizeof shown bytes, and for 10060 it must give the runtime
    // table's text.
    char shown[64];
    err_get_text(ctx, 10060, shown, false, sizeof shown, nullptr);
    EXPECT_STREQ(shown, "Cannot undo");
}

TEST(AppHooks, RegistryKeepsEveryRecordInPlace) {
    AppWrapper app;
    ASSERT_EQ(app.create_block(1 << 20, false, NEWLINE_LF), 0);
    // "/apps/demo.vk" has 13 characters, the length passed with it, and the wrapper must keep it
    // as app_path.
    ASSERT_EQ(install_app_hooks(&app, kFunctions, "/apps/demo.vk", 13, nullptr, 0), 0);
    EXPECT_EQ(app.app_path, "/apps/demo.vk");
    std::vector<std::string> names = registry_names(block_engine(app.block));
    // The engine's table ends at the first record with an empty name.
    int engine_records = 0;
    while (kEngineLibraryTable[engine_records].name[0] != 0)
        ++engine_records;
    ASSERT_GT(int(names.size()), engine_records);
    // Newest table first: graphics, figure, file, host-hook, runtime main,
    // engine.
    // clang-format off
    std::vector<std::string> expected = {
        "!Velkorn", "vkwindowsize", "movezero", "subplots", "subplotprops", "subplotsync",
        "subplotpos", "subplotspring", "subplotsize", "subplotparam", "scalesync",
        "scaleoverview", "clf", "redraw", "subplot", "plot", "plot3", "line", "line3", "area",
        "polar", "fplot", "circle", "activeregion", "contour", "contour3", "bar", "barh",
        "quiver", "text", "math", "fontset", "image", "pcolor", "colormap", "plotpoly", "mesh",
        "surf", "slider", "button", "pushbutton", "popupmenu", "textfield", "settabs",
        "vertcontrols", "bodemag", "bodephase", "nyquist", "nichols", "sigma", "dbodemag",
        "dbodephase", "dnyquist", "dnichols", "dsigma", "step", "dstep", "impulse", "dimpulse",
        "lsim", "dlsim", "initial", "dinitial", "hstep", "rlocus", "erlocus", "plotroots",
        "zgrid", "sgrid", "hgrid", "ngrid", "responseset", "scale", "altscale", "daspect",
        "scalefactor", "plotoption", "label", "title", "ticks", "tickformat", "legend",
        "figurestyle", "defaultstyle", "plotset", "lightangle", "material", "sensor3", "campos",
        "camtarget", "camup", "camdolly", "camorbit", "campan", "camroll", "camzoom", "camproj",
        "camva",
        "!Velkorn", "drawnow", "currentfigure", "figuretitle", "vkload", "figure",
        "@OZM", "=fileio", "fopen", "+read", "+write", "+fclose", "+iocontrol", "+readlib",
        "+convertcharset",
        "!OZM", "+write", "+iocbuffering", "+iocontrol", "@OZM", "@Velkorn", "quit",
        "vkfilepath", "hasfeature", "@OZM", "clock", "posixtime", "tic", "toc", "@VKdlg", "getfile",
        "putfile", "!lapack", "=lapack", "balance", "chol", "cond", "det", "eig", "hess", "inv",
        "logm", "lu", "mldivide", "mrdivide", "mtimes", "null", "orth", "pinv", "qr", "qz", "rank",
        "rcond", "schur", "sqrtm", "svd", "fft", "ifft", "fft2", "ifft2", "fftn", "ifftn",
        "@lnchurl", "launchurl", "@unix", "getenv", "setenv", "unsetenv",
        "+errmsgtable", "+genericFun0", "+read", "+read", "!Velkorn",
        "firstrun", "_v", "_z", "_z0", "_z1", "_x", "_x0", "_x1", "_y", "_y0", "_y1", "_theta",
        "_theta0", "_theta1", "_rho", "_rho0", "_rho1", "_p0", "_p1", "_kx", "_ky", "_kz", "_dx",
        "_dy", "_dz", "_q", "_m", "_id", "_nb", "_ix", "_param", "_event", "_key", "_fd", "_width",
        "_height", "_xdata", "_xdatatype", "_cursor", "_msg", "_idletime", "_idleprop", "_auto",
        "vkcall", "vkcurrentinstance", "vkinstances", "vkinstancetitle", "vkguicmd", "vkselect", "vktitle", "vkversion", "vkhelp",
        "cancel", "progress", "dialogset", "dialog", "idlestate", "vkcurrentlanguage", "efopen", "+read", "+write",
        "+fclose", "+iocontrol", "+readlib",
    };
    // clang-format on
    for (int k = 0; k < engine_records; ++k)
        expected.emplace_back(kEngineLibraryTable[k].name);
    // Names and order must match exactly, so adding, removing or moving any record in an installed
    // table fails this test until the list above is updated.
    EXPECT_EQ(names, expected);
}

// Installs twice, first without and then with create_window set. Only the run without it registers
// one more library, and install clears the three window slots in both runs.
TEST(AppHooks, FigureTableOnlyWithoutCreateWindow) {
    int counts[2] = {};
    for (int with_window = 0; with_window < 2; ++with_window) {
        AppWrapper app;
        ASSERT_EQ(app.create_block(1 << 20, false, NEWLINE_LF), 0);
        HostCallbacks& slots = app.block->callbacks;
        if (with_window)
            slots.create_window = [](InstanceBlockHeader*, int32_t, int32_t*, void*) {
                return true;
            };
        slots.window_op = [](InstanceBlockHeader*, int32_t, int, void*, int32_t, int32_t, void*) {
            return true;
        };
        // A non-null window_context makes its clearing observable.
        slots.window_context = &app;
        ASSERT_EQ(install_app_hooks(&app, kFunctions, nullptr, 0, nullptr, 0), 0);
        counts[with_window] = block_engine(app.block)->library_count;
        EXPECT_EQ(app.block->callbacks.create_window, nullptr);
        EXPECT_EQ(app.block->callbacks.window_op, nullptr);
        EXPECT_EQ(app.block->callbacks.window_context, nullptr);
    }
    EXPECT_EQ(counts[0], counts[1] + 1);
}

// The wrapper's host table is a filled copy of the template. +write gets write_nothing as its
// handler and min_in equal to NEWLINE_LF, the mode passed to create_block, while the template
// keeps null handlers.
TEST(AppHooks, HooksAndQuitFilled) {
    AppWrapper app;
    ASSERT_EQ(app.create_block(1 << 20, false, NEWLINE_LF), 0);
    ASSERT_EQ(install_app_hooks(&app, kFunctions, nullptr, 0, nullptr, 0), 0);
    const BuiltinRecord* write = find_builtin_record(app.host_table, "+write");
    ASSERT_NE(write, nullptr);
    EXPECT_EQ(write->handler, handler_address(write_nothing));
    EXPECT_EQ(write->min_in, NEWLINE_LF);
    EXPECT_EQ(find_builtin_record(app.host_table, "+iocontrol")->handler,
              handler_address(control_nothing));
    // A name missing from the table gives null.
    EXPECT_EQ(find_builtin_record(app.host_table, "nothing"), nullptr);
    // The template keeps its empty slots.
    EXPECT_EQ(find_builtin_record(kAppHostTableTemplate, "+write")->handler, nullptr);
    // Reset to the sentinel so that each quit below must reach the hook.
    g_quit_status = -100;
    // quit ends the run with ST_CANCELLED and passes its argument to the hook; with no argument
    // the hook gets 0.
    EXPECT_EQ(run(app.block, "quit(7)"), ST_CANCELLED);
    EXPECT_EQ(g_quit_status, 7);
    EXPECT_EQ(run(app.block, "quit"), ST_CANCELLED);
    EXPECT_EQ(g_quit_status, 0);
}

// With a maximum of 16 MiB and a present size of 1 MiB, the cases trace these growth rules. With
// no requirement the block grows by half, to 1.5 MiB (3 << 19). A required 5 MiB, above that, is
// taken as is. A required 32 MiB is capped at 16 MiB. A required 512 KiB, below the present size,
// succeeds without change. A present size of 16 MiB minus 512 KiB lies within a sixteenth (1 MiB)
// of the maximum, so growth is refused and size is set to the maximum.
TEST(AppHooks, GrowBlock) {
    struct Case {
        const char* what;
        int64_t max, present, required;
        bool result;
        int64_t size;
    };
    const Case cases[] = {
        {"half as much again", 1 << 24, 1 << 20, 0, true, 3 << 19},
        {"the required size", 1 << 24, 1 << 20, 5 << 20, true, 5 << 20},
        {"capped at the maximum", 1 << 24, 1 << 20, 1 << 25, true, 1 << 24},
        // A refusal tells the maximum, which the runtime reports.
        {"within a sixteenth of the maximum", 1 << 24, (1 << 24) - (1 << 19), 0, false, 1 << 24},
        {"large enough already", 1 << 24, 1 << 20, 1 << 19, true, 1 << 20},
    };
    for (bool moving : {false, true}) {
        for (const Case& c : cases) {
            AppWrapper app;
            ASSERT_EQ(app.create_block(1 << 20, false, NEWLINE_LF), 0);
            app.max_size = c.max;
            // always_move makes each growth land at a new address, and record_fill checks that the
            // header's contents travel with it.
            app.always_move = moving;
            app.block->record_fill = 123;
            InstanceBlockHeader* before = app.block;
            int64_t size = c.present;
            EXPECT_EQ(vk_grow_block(&app.block, &size, c.required, &app), c.result) << c.what;
            EXPECT_EQ(size, c.size) << c.what;
            // A new allocation happens only when the size rises. Refusals and a block that is
            // already large enough keep the original block and its 1 MiB.
            if (c.result && c.size > c.present) {
                EXPECT_EQ(app.allocated, c.size) << c.what;
                if (moving) {
                    EXPECT_NE(app.block, before) << c.what;
                }
                EXPECT_EQ(app.block->record_fill, 123) << c.what;
            } else {
                EXPECT_EQ(app.block, before) << c.what;
                EXPECT_EQ(app.allocated, 1 << 20) << c.what;
            }
            // The block was not laid out anew: the engine stays where it was.
            app.block->environment.block = app.block;
        }
    }
}

// The base wrapper's dialog returns false. A wrapper that overrides dialog and progress receives
// both forwarded calls, while the progress sent to the plain wrapper reaches no counter.
TEST(AppHooks, DialogAndProgressForwardToTheWrapper) {
    struct Answering : AppWrapper {
        int progress_calls = 0;
        bool dialog(const char*, int, const char*, int, char* text, int, int* length, bool,
                    bool) override {
            std::strcpy(text, "ok");
            *length = 2;
            return true;
        }
        void progress(int, double, double) override { progress_calls += 1; }
    };
    AppWrapper plain;
    char text[8] = "";
    int length = 0;
    // The plain wrapper answers false and leaves text unchanged.
    EXPECT_FALSE(vk_dialog_forward("t", 1, "p", 1, text, 8, &length, true, true, &plain));
    Answering answering;
    EXPECT_TRUE(vk_dialog_forward("t", 1, "p", 1, text, 8, &length, true, true, &answering));
    EXPECT_STREQ(text, "ok");
    vk_progress_forward(1, 0.5, -1.0, &answering);
    vk_progress_forward(1, 0.5, -1.0, &plain);
    EXPECT_EQ(answering.progress_calls, 1);
}

} // namespace
