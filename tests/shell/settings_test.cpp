/*
 * Checks how stored settings become the shell's Settings values and how the shell and engine use
 * them. Each fixture test starts and ends with an emptied store, so no value leaks from one test
 * to the next. Table-driven cases write raw values, sometimes malformed, through open_settings and
 * compare what read_settings makes of them. Other tests follow a setting into the engine's
 * context, into the drawing table's line widths, and across per-application profiles picked by
 * set_profile_key. The thick-lines switch is process-wide state, so tests that flip it set it back
 * off.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "engine/core/context_fields.h"
#include "graphics/qt/qt_drawing.h"
#include "shell/app.h"
#include "shell/engine_wrapper.h"
#include "shell/settings.h"
#include "tests/shell/core_fixtures.h"
#include "tests/shell/qt_app.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Removing the empty key clears every key of the store's current group, so each test sees only
    // the defaults plus what it writes.
    void SetUp() override { open_settings()->remove(QString()); }
    void TearDown() override { open_settings()->remove(QString()); }
};

TEST_F(SettingsTest, StoredValuesAreWrappedAndClamped) {
    struct Case {
        const char* key;
        QVariant stored;
        const char* also_key; // a second value stored with it, or null
        QVariant also;
        // A pointer to a Settings member, so one table can check mem_min in some rows and mem_max
        // in others.
        int32_t Settings::*field;
        int64_t expected;
    };
    // A text past the 32-bit range lands on 8388608, not on MemMax's own default of 134217728.
    // 0x7FFFFFFF is capped at 0x7FF00000. A MemMax of 1 beside a MemMin of 16777216 is raised to
    // 16777216.
    const Case cases[] = {
        {"MemMin", 0, nullptr, {}, &Settings::mem_min, 8388608},
        {"MemMin", QString("3000000000"), nullptr, {}, &Settings::mem_min, 8388608},
        {"MemMin", QString("many"), nullptr, {}, &Settings::mem_min, 8388608},
        {"MemMin", 0x7FFFFFFF, nullptr, {}, &Settings::mem_min, 0x7FF00000},
        {"MemMin", 16777216, nullptr, {}, &Settings::mem_max, 134217728},
        {"MemMax", 1, "MemMin", 16777216, &Settings::mem_max, 16777216},
        {"MemMax", 0x7FFFFFFF, nullptr, {}, &Settings::mem_max, 0x7FF00000},
        {"MemMax", QString("4294967295"), nullptr, {}, &Settings::mem_max, 8388608},
        {"FormatNDigits", 15, nullptr, {}, &Settings::format_digits, 15},
        {"CodeOptimization", 7, nullptr, {}, &Settings::code_optimization, 7},
    };
    for (const Case& c : cases) {
        auto store = open_settings();
        // Each case clears the store first, so the also_key value of one row cannot reach the
        // next.
        store->remove(QString());
        store->setValue(c.key, c.stored);
        if (c.also_key != nullptr) store->setValue(c.also_key, c.also);
        EXPECT_EQ(read_settings(*store).*c.field, c.expected)
            << c.key << " = " << c.stored.toString().toStdString();
    }
}

// The same text goes under both keys. Only "Long", "k" and the texts starting with 'i' keep a
// letter of their own; the rest fall back to 'g' and 'j'.
TEST_F(SettingsTest, FormatLettersTakeOnlyWhatTheEngineKnows) {
    struct Case {
        const char* stored;
        char type, imag;
    } const cases[] = {
        {"Long", 'L', 'j'}, {"/", 'g', 'j'}, {"+", 'g', 'j'}, {"", 'g', 'j'},
        {"9", 'g', 'j'},    {"k", 'k', 'j'}, {"i", 'i', 'i'}, {"ij", 'i', 'i'},
    };
    for (const auto& c : cases) {
        auto store = open_settings();
        store->setValue("FormatType", QString(c.stored));
        store->setValue("FormatImagSymbol", QString(c.stored));
        const Settings s = read_settings(*store);
        EXPECT_EQ(s.format_type, c.type) << '"' << c.stored << '"';
        EXPECT_EQ(s.format_imag, c.imag) << '"' << c.stored << '"';
    }
}

TEST_F(SettingsTest, MissingValuesTakeTheirDefaults) {
    const Settings s = read_settings(*open_settings());
    EXPECT_EQ(s.mem_min, 8388608);
    EXPECT_EQ(s.mem_max, 134217728);
    EXPECT_EQ(s.background_colour, 0xE5E5E5u);
    EXPECT_EQ(s.interactive_highlight, 1);
    EXPECT_EQ(s.format_type, 'g');
    EXPECT_EQ(s.format_imag, 'j');
    EXPECT_EQ(s.format_digits, 4);
}

// Both 7 and 1 reach the engine as level 4, and only 0 gives 0. The discard_assert value 0x101
// arrives as 1.
TEST_F(SettingsTest, EngineTakesTheSettings) {
    struct Case {
        int32_t code_optimization;
        int32_t level;
    } const cases[] = {{7, 4}, {1, 4}, {0, 0}};
    for (const auto& c : cases) {
        Settings s;
        s.code_optimization = c.code_optimization;
        s.discard_assert = 0x101;
        s.format_type = 'e';
        s.format_digits = 9;
        VKWin wrapper(s, "/nowhere");
        ASSERT_EQ(wrapper.start_error(), 0);
        const EngineContext* ctx = wrapper.runtime().engine();
        EXPECT_EQ(ctx->optimization, c.level) << c.code_optimization;
        EXPECT_EQ(ctx->discard_assert, 1);
        EXPECT_EQ(ctx->io.format.letter, 'e');
        EXPECT_EQ(ctx->io.format.digits, 9);
    }
}

TEST_F(SettingsTest, ThickLinesToggledTwiceIsStoredOff) {
    VKApp app;
    app.toggle_thick_lines();
    // The fallback of -1 would show that the toggle wrote nothing; the stored value and the global
    // switch must agree after each toggle.
    EXPECT_EQ(settings_int(*open_settings(), "ThickLines", -1), 1);
    EXPECT_TRUE(thick_lines_on());
    app.toggle_thick_lines();
    EXPECT_EQ(settings_int(*open_settings(), "ThickLines", -1), 0);
    EXPECT_FALSE(thick_lines_on());
    // Interactive highlight starts at its default of 1, so one toggle stores 0.
    app.toggle_interactive_highlight();
    EXPECT_EQ(settings_int(*open_settings(), "InteractiveHilight", -1), 0);
}

// Each application its own profile, whatever its executable's file name:
// the key follows what is appended (the same in a copy elsewhere), and a
// profile new to a key starts from what the file name's profile held.
TEST(SettingsProfile, EachApplicationItsOwnAndTheOldOneCarriedOver) {
    const QString counter = QString::fromStdString(shell_app("counter.app"));
    const QString locked = QString::fromStdString(shell_app("locked.app"));
    QTemporaryDir dir;
    const QString copy = dir.filePath("counter.app");
    ASSERT_TRUE(QFile::copy(counter, copy));
    const QString first = application_key(counter), second = application_key(locked);
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_EQ(application_key(copy), first);
    // An executable with nothing appended gets no key, which selects the shared default profile.
    EXPECT_TRUE(application_key(QString::fromStdString(shell_app("standin"))).isEmpty());

    // Clears the default profile and both application profiles, so values left from an earlier run
    // cannot make the carry-over checks pass.
    auto clear = [&] {
        for (const QString& key : {QString(), first, second}) {
            set_profile_key(key);
            open_profile()->clear();
        }
    };
    clear();
    set_profile_key(QString());
    // A value written under the default profile must show up under first, a key that holds nothing
    // yet.
    open_settings()->setValue("FigFontSize", -14);
    set_profile_key(first);
    EXPECT_EQ(settings_int(*open_settings(), "FigFontSize", 0), -14) << "carried over";
    open_settings()->setValue("ThickLines", 1);
    set_profile_key(second);
    EXPECT_EQ(settings_int(*open_settings(), "ThickLines", -1), -1) << "not shared";
    set_profile_key(first);
    EXPECT_EQ(settings_int(*open_settings(), "ThickLines", -1), 1);
    clear();
    // Leaves the default profile selected for the tests that follow.
    set_profile_key(QString());
}

// The height in pixels of a horizontal line drawn with the window's table.
int drawn_width(double width_field, bool upper_case) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawingContext context;
    init_drawing_context(&context, &painter, QRectF(0, 0, 40, 40));
    PlotStyle style;
    init_plot_style(&style);
    style.line_style = '_';
    style.line_color = 0xff000000u;
    // The field is scaled by a million before it goes into the integer line_width.
    style.line_width = int32_t(width_field * 1e6);
    style.flags = upper_case ? kStyleThick : 0;
    const double x[] = {5, 35}, y[] = {20, 20};
    qt_drawing_ops().draw_polyline(x, y, 2, &style, &context);
    painter.end();
    // Counts the dark pixels in column 20. Across the horizontal line from 5 to 35 at y = 20, that
    // count is the line's thickness.
    int n = 0;
    for (int row = 0; row < 40; ++row)
        n += qGray(image.pixel(20, row)) < 128;
    return n;
}

TEST_F(SettingsTest, ThickLinesDoubleThePensWithoutAWidthOfTheirOwn) {
    struct Case {
        bool thick;
        bool upper_case;
        double width;
        int pixels;
    } const cases[] = {
        {false, false, 0, 1}, {false, true, 0, 2},  {true, false, 0, 2},
        {true, true, 0, 4},   {false, false, 3, 3}, {true, true, 3, 3},
    };
    VKApp app;
    for (const Case& c : cases) {
        if (app.thick_lines() != c.thick) app.toggle_thick_lines();
        EXPECT_EQ(drawn_width(c.width, c.upper_case), c.pixels)
            << "thick " << c.thick << ", upper case " << c.upper_case << ", width " << c.width;
    }
    // Sets the process-wide switch back off, since clearing the store in TearDown leaves it as it
    // is.
    if (app.thick_lines()) app.toggle_thick_lines();
}

TEST_F(SettingsTest, LocalHelpOnlyWhenThePageIsThere) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The folder alone gives no path. An empty Doc/index.htm is then enough to make the path
    // appear.
    EXPECT_TRUE(local_help_path(folder.path()).isEmpty());
    ASSERT_TRUE(QDir(folder.path()).mkpath("Doc"));
    QFile page(folder.path() + "/Doc/index.htm");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    EXPECT_EQ(local_help_path(folder.path()), folder.path() + "/Doc/index.htm");
}

} // namespace

// Fontconfig keeps a cache of the process's fonts to its end, which the leak
// checker of the sanitised build reports; it is not the shell's.
extern "C" const char* __lsan_default_suppressions() {
    // The hook LeakSanitizer reads for its suppression list: one leak rule per line.
    return "leak:libfontconfig\n";
}
