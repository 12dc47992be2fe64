// The About box painted into an image (where the picture and the lines
// land, read back from the pixels), its keys and its OK button; then the version text of
// a real application, read without disturbing the engine's stack. The box
// with the runtime's picture is kept as about_box.png in the build folder.
#include "shell/about_box.h"

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtin.h"
#include "engine/core/context_fields.h"
#include "graphics/qt/qt_drawing.h"
#include "runtime/block/instance_block.h"
#include "tests/shell/fake_port.h"
#include "tests/shell/qt_app.h"
#include "tests/shell/vk_app.h"

namespace {

// Each case pairs a raw text with the lines about_lines gives back: CR, LF and CRLF each end a
// line, empty lines are dropped, a line holding only a space is kept, and an empty text gives no
// lines at all.
TEST(AboutBox, LinesOfAnAboutText) {
    struct Case {
        const char* text;
        QStringList lines;
    };
    const Case cases[] = {
        {"A\r\n\r\nB", {"A", "B"}}, {"\r\nA", {"A"}},     {"A\rB\nC", {"A", "B", "C"}},
        {"A\n\n\n", {"A"}},         {" \nx", {" ", "x"}}, {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VKAboutBox::about_lines(QString::fromUtf8(c.text)), c.lines) << c.text;
}

// The ink of a box rendered with a pale picture: black text on white or on
// the picture.
struct Ink {
    // Starts inverted, with left and top far past any image and right and bottom at -1, so the
    // first dark pixel sets all four; right stays -1 only when nothing was dark, which is what
    // any() tests.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    bool any() const { return right >= 0; }
};

// Scans rows from_y up to but not including to_y across the full width; a pixel counts as ink when
// its gray level is below 128, so white and the pale picture never count.
Ink ink_in(const QImage& image, int from_y, int to_y) {
    Ink ink;
    for (int y = from_y; y < to_y; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

// The rows with ink, as runs [first, last].
std::vector<std::pair<int, int>> ink_rows(const QImage& image, int from_y, int to_y) {
    // Consecutive inked rows merge into one run; a row extends the last run only if that run ended
    // on the row just above. For example, inked rows 150 to 160 and 163 to 173 give two runs, one
    // per text line.
    std::vector<std::pair<int, int>> runs;
    for (int y = from_y; y < to_y; ++y) {
        bool inked = false;
        // Stops at the first dark pixel, since only whether the row has any ink matters.
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qGray(image.pixel(x, y)) < 128;
        if (!inked) continue;
        if (!runs.empty() && runs.back().second == y - 1)
            runs.back().second = y;
        else
            runs.push_back({y, y});
    }
    return runs;
}

QImage pale_picture(int w, int h) {
    // A flat pale fill, light enough that ink_in and ink_rows never take it for ink and exact
    // enough for pixel checks to compare its colour.
    QImage picture(w, h, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 230, 255));
    return picture;
}

QImage rendered(VKAboutBox& box) {
    QImage image(VKAboutBox::kWidth, VKAboutBox::kHeight, QImage::Format_ARGB32_Premultiplied);
    // Filled black first, so any pixel the box leaves unpainted counts as ink or fails a white
    // check.
    image.fill(Qt::black);
    box.render(&image);
    return image;
}

// Metrics of the font the box is expected to use: the tests allow up to one ascent between a
// line's position and its first ink, and expect one line height between lines.
QFontMetrics about_metrics() {
    QFont font(font_family_for("Arial"));
    font.setPointSizeF(8.5);
    return QFontMetrics(font);
}

TEST(AboutBox, TallPictureCentredLinesRightAlignedFrom150) {
    VKAboutBox box("Wave\r\nSecond line", "Notice", pale_picture(300, 240));
    const QImage image = rendered(box);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
    // The picture's top-left corner is at (110, 57): that pixel has the picture's colour while the
    // ones just left of it and just above it are white.
    EXPECT_EQ(image.pixelColor(110, 57), QColor(200, 230, 255)) << "picture at (110, 57)";
    EXPECT_EQ(image.pixelColor(109, 57), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(110, 56), QColor(Qt::white));

    // Rows 0 to 334 hold the lines and rows from 335 down hold the notice; both blocks must end
    // right-aligned between x 500 and 505.
    const Ink lines = ink_in(image, 0, 335);
    ASSERT_TRUE(lines.any());
    EXPECT_GE(lines.right, 500);
    EXPECT_LE(lines.right, 505);
    EXPECT_GE(lines.top, 150);
    EXPECT_LT(lines.top, 150 + about_metrics().ascent());
    const auto rows = ink_rows(image, 0, 335);
    ASSERT_EQ(rows.size(), 2u);
    const Ink notice = ink_in(image, 335, VKAboutBox::kHeight);
    ASSERT_TRUE(notice.any());
    EXPECT_GE(notice.right, 500);
    EXPECT_LE(notice.right, 505);
}

TEST(AboutBox, ShortPictureAtTopLinesCentredBelowIt) {
    VKAboutBox box("Centred", "", pale_picture(100, 50));
    const QImage image = rendered(box);
    // A picture only 50 high sits at the top, its top edge at row 10, with the lines starting
    // below it near row 90.
    EXPECT_EQ(image.pixelColor(210, 10), QColor(200, 230, 255)) << "picture at (210, 10)";
    EXPECT_EQ(image.pixelColor(210, 9), QColor(Qt::white));
    const Ink lines = ink_in(image, 0, VKAboutBox::kHeight);
    ASSERT_TRUE(lines.any());
    EXPECT_GE(lines.top, 90);
    EXPECT_LT(lines.top, 90 + about_metrics().ascent());
    // The ink's midpoint must be within 2 pixels of x 260, the horizontal centre the line is drawn
    // on.
    EXPECT_LE(std::abs((lines.left + lines.right) / 2 - 260), 2);
    // An empty notice draws nothing, so the one line is the only run of ink.
    EXPECT_EQ(ink_rows(image, 0, VKAboutBox::kHeight).size(), 1u) << "no notice";
}

TEST(AboutBox, EmptyLinesLeaveNoGap) {
    VKAboutBox box("A\r\n\r\nB", "", pale_picture(100, 50));
    const auto rows = ink_rows(rendered(box), 0, VKAboutBox::kHeight);
    ASSERT_EQ(rows.size(), 2u);
    // The empty middle line is dropped, so B starts exactly one line height below A rather than
    // two.
    EXPECT_EQ(rows[1].first - rows[0].first, about_metrics().height());
}

TEST(AboutBox, ACharacterClosesIt) {
    struct Case {
        Qt::Key key;
        bool closes;
    };
    // Keys that produce a character, and Escape, close the box; a modifier alone or a function key
    // leaves it open.
    const Case cases[] = {{Qt::Key_A, true},
                          {Qt::Key_Space, true},
                          {Qt::Key_Escape, true},
                          {Qt::Key_Shift, false},
                          {Qt::Key_F5, false}};
    for (const Case& c : cases) {
        // A new box for each key, so a box closed by one case never carries into the next.
        VKAboutBox box("Text", "", about_picture());
        box.show();
        QTest::keyClick(&box, c.key);
        EXPECT_EQ(box.isVisible(), !c.closes) << c.key;
    }
}

TEST(AboutBox, OkAndEscapeCloseIt) {
    for (bool escape : {false, true}) {
        VKAboutBox box("Text", "", about_picture());
        box.show();
        // Waits until the box is on screen so that the button's position and the keyboard focus
        // are real.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
        auto* buttons = box.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(ok->isVisible());
        const QRect at(ok->mapTo(&box, QPoint(0, 0)), ok->size());
        // The OK button lies in the row added below the kHeight rows of the painted part.
        EXPECT_GE(at.top(), VKAboutBox::kHeight) << "below the painted part";
        EXPECT_LE(at.bottom(), box.height());
        // Escape goes to whichever widget has focus, or to the box if none does, as a user's key
        // would.
        if (escape)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box,
                            Qt::Key_Escape);
        else
            QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_FALSE(box.isVisible()) << (escape ? "Escape" : "OK");
        EXPECT_EQ(box.result(), escape ? QDialog::Rejected : QDialog::Accepted);
    }
}

TEST(AboutBox, RuntimePictureIsShortAndTheBoxFixed) {
    EXPECT_LT(about_picture().height(), 200);
    EXPECT_FALSE(about_notice().isEmpty());
    VKAboutBox box("Wave\r\nA damped wave, version 1.0\r\n\r\nby its author", about_notice(),
                   about_picture());
    // The 520 by 355 painted part plus the button row, with equal minimum and maximum so that it
    // cannot be resized.
    EXPECT_EQ(box.size(), QSize(520, 355 + VKAboutBox::kButtonRow));
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.windowTitle(), "About This Application");
    // For a person to look at, with its button.
    EXPECT_TRUE(box.grab().save(QStringLiteral(OZM_BUILD_DIR "/about_box.png")));
}

// The engine's two stacks, as bytes.
std::string stacks_of(EngineContext* ctx) {
    // Both stacks from their bases up to their current tops, the descriptor stack in 32-bit words
    // and the data stack in 64-bit words; comparing the bytes catches any value pushed, popped or
    // rewritten.
    std::string bytes(reinterpret_cast<const char*>(ctx->desc_base),
                      size_t(ctx->desc_top) * sizeof(int32_t));
    bytes.append(reinterpret_cast<const char*>(ctx->data_base),
                 size_t(ctx->data_top) * sizeof(uint64_t));
    return bytes;
}

TEST(InstanceTextOnTheRuntime, VersionTextReadLeavesTheStackAsItWas) {
    VkApp app;
    ASSERT_EQ(app.load("title \"Wave\"\nversion {@\né€ 1\n@}\nfigure \"F\"\ndraw plot(1)\n"), 0)
        << app.output;
    // Values a waiting handler could have on the stack.
    EngineContext* ctx = block_engine(app.runtime->block());
    // These two values stand for a handler waiting mid-run; reading the version text must leave
    // them, and everything below them, unchanged.
    ASSERT_EQ(push_real(ctx, 2.5), 0);
    ASSERT_EQ(push_string_utf8(ctx, 5, "\xC3\xA9\xE2\x82\xAC"), 0);
    const std::string before = stacks_of(ctx);

    std::string text;
    // The version block's content must come back byte for byte inside the text.
    ASSERT_EQ(app.port->instance_text('v', &text), 0);
    EXPECT_NE(text.find("\xC3\xA9\xE2\x82\xAC 1"), std::string::npos) << text;
    EXPECT_EQ(stacks_of(block_engine(app.runtime->block())), before);
}

TEST(InstanceTextOnTheRuntime, Statuses) {
    VkApp app;
    std::string text = "kept";
    // Before any load there is no instance, and the call returns 10042 without writing the text.
    EXPECT_EQ(app.port->instance_text('v', &text), 10042) << "no instance yet";
    ASSERT_EQ(app.load("title \"Wave\"\nfigure \"F\"\ndraw plot(1)\n"), 0) << app.output;
    struct Case {
        int letter;
        int status;
        const char* text;
    };
    // This program defines only a title, so 't' gives "Wave" while 'v' and 'h' return 10041 and
    // leave the text alone.
    const Case cases[] = {{'t', 0, "Wave"}, {'v', 10041, "kept"}, {'h', 10041, "kept"}};
    for (const Case& c : cases) {
        // Reset for each case, so that finding "kept" afterwards proves the call wrote nothing.
        text = "kept";
        EXPECT_EQ(app.port->instance_text(c.letter, &text), c.status) << char(c.letter);
        EXPECT_EQ(text, c.text) << char(c.letter);
    }
}

} // namespace
