// The widget painters on a capturing table (text 10 units a byte, a pixel
// a unit): fitted and unshortened texts, carets, radio dots, the slider's
// thumbs within its scratch, the open pop-up list's rectangle and bands.
#include "graphics/render/controls/control_painters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/display_list.h"
#include "tests/graphics/capture_ops.h"

namespace {

class PaintersTest : public ::testing::Test {
protected:
    CaptureOps host;
    std::vector<uint8_t> scratch = std::vector<uint8_t>(1 << 16);
    // em 2 gives the bitmap divisor 1.
    ControlCanvas canvas(double em = 2.0) {
        return {&host.ops(), host.context(), em, scratch.data(), int64_t(scratch.size()),
                nullptr,     nullptr};
    }
    void without_images() { host.ops().draw_rgb_image = nullptr; }
    // The vertical lines drawn: carets and thumbs.
    std::vector<double> vertical_lines() const {
        std::vector<double> xs;
        for (const CapturedLine& l : host.lines)
            if (l.x.size() == 2 && l.x[0] == l.x[1]) xs.push_back(l.x[0]);
        return xs;
    }
};

TEST_F(PaintersTest, TextFieldShowsTheRightPartAndItsCaret) {
    // Image mode: the content starts at 4 + 4 + 6 from x; without images
    // at 10 em.
    const struct {
        bool images;
        double left;
    } modes[] = {{true, 14}, {false, 20}};
    for (const auto& m : modes) {
        host.clear();
        if (!m.images) without_images();
        ASSERT_EQ(draw_text_field(canvas(), "123456789", 9, 9, 9, 50, 0, 100), 0);
        ASSERT_EQ(host.texts.size(), 1u);
        EXPECT_EQ(host.texts[0].text, "56789");
        EXPECT_DOUBLE_EQ(host.texts[0].x, m.left + 50);
        EXPECT_EQ(host.texts[0].align, kAlignEnd);
        ASSERT_EQ(vertical_lines().size(), 1u);
        EXPECT_DOUBLE_EQ(vertical_lines()[0], m.left + 50); // at the right edge
    }
}

TEST_F(PaintersTest, TextFieldSelectionFollowsDroppedBytes) {
    without_images();
    // Selection 2..7 of "123456789": four bytes dropped make it 0..3 of
    // "56789", the yellow band from 0 to 30 units of the content.
    ASSERT_EQ(draw_text_field(canvas(1), "123456789", 9, 2, 7, 50, 0, 100), 0);
    bool band = false;
    for (const CapturedLine& l : host.lines)
        if ((l.style.flags & kStyleFill) && l.style.fill_color == 0xff00ffffu) {
            band = true;
            EXPECT_DOUBLE_EQ(l.x[0], 10);
            EXPECT_DOUBLE_EQ(l.x[1], 40);
        }
    EXPECT_TRUE(band);
    EXPECT_TRUE(vertical_lines().empty());
}

TEST_F(PaintersTest, FittingDropsWholeCharacters) {
    // "aé€" is 1 + 2 + 3 bytes, 60 units: fitting 35 units drops whole
    // characters from the start of a field and from the end of a box.
    const char text[] = "a\xc3\xa9\xe2\x82\xac";
    ASSERT_EQ(draw_text_field(canvas(), text, 6, -1, -1, 35, 0, 100), 0);
    ASSERT_EQ(draw_popup_box(canvas(), nullptr, text, 6, 35, 0, 100), 0);
    ASSERT_EQ(host.texts.size(), 2u);
    EXPECT_EQ(host.texts[0].text, "\xe2\x82\xac");
    EXPECT_EQ(host.texts[1].text, "a\xc3\xa9");
}

TEST_F(PaintersTest, PushButtonLabelIsNeverShortened) {
    const std::string label = "A label far wider than any column";
    ASSERT_EQ(
        draw_push_button(canvas(), nullptr, false, label.data(), int32_t(label.size()), 0, 100), 0);
    ASSERT_EQ(host.texts.size(), 1u);
    EXPECT_EQ(host.texts[0].text, label);
    EXPECT_EQ(host.texts[0].align, 0u); // centred
    ASSERT_EQ(host.images.size(), 1u);
    EXPECT_EQ(host.images[0].width, 24 + 10 * int32_t(label.size()));
}

TEST_F(PaintersTest, PressedPushButtonIsDimmed) {
    ASSERT_EQ(draw_push_button(canvas(), nullptr, false, "OK", 2, 0, 100), 0);
    ASSERT_EQ(draw_push_button(canvas(), nullptr, true, "OK", 2, 0, 100), 0);
    const CapturedImage &up = host.images.at(0), &down = host.images.at(1);
    const int32_t i = up.width / 2, j = up.height / 2;
    EXPECT_EQ(up.at(i, j), 0xe5e5e5u);
    EXPECT_EQ(down.at(i, j), 0x727272u);
}

TEST_F(PaintersTest, RadioDotRadius) {
    without_images();
    const struct { double em, dot; } cases[] = {{1, 4}, {2, 8.4}, {1.5, 6}};
    for (const auto& c : cases) {
        host.clear();
        ASSERT_EQ(draw_radio_button(canvas(c.em), nullptr, 1, 0, 0), 0);
        ASSERT_EQ(host.ellipses.size(), 2u) << c.em;
        EXPECT_DOUBLE_EQ(host.ellipses[0].rx, 6 * c.em);
        EXPECT_DOUBLE_EQ(host.ellipses[1].rx, c.dot) << c.em;
        EXPECT_DOUBLE_EQ(host.ellipses[1].cx, 11 * c.em);
    }
}

TEST_F(PaintersTest, RadioWithoutEllipsesIsACheckBox) {
    without_images();
    host.ops().draw_ellipse = nullptr;
    ASSERT_EQ(draw_radio_button(canvas(1), nullptr, 1, 0, 0), 0);
    ASSERT_EQ(host.lines.size(), 3u); // the square and its diagonals
    EXPECT_EQ(host.lines[0].x.size(), 5u);
    EXPECT_DOUBLE_EQ(host.lines[0].x[0], 5);
    EXPECT_DOUBLE_EQ(host.lines[0].x[1], 17);
}

TEST_F(PaintersTest, CheckBoxImageAtItsMargin) {
    const ColorWord none = 1;
    ASSERT_EQ(draw_check_box(canvas(), &none, 1, 10, 100), 0);
    const CapturedImage& image = host.images.at(0);
    EXPECT_EQ(image.width, 28);
    EXPECT_DOUBLE_EQ(image.x, 12);
    EXPECT_DOUBLE_EQ(image.y, 86);
    // The check mark's dark blue.
    EXPECT_EQ(image.at(13, 18), 0x1a449eu);
    ControlCanvas small = canvas();
    small.scratch_bytes = 3 * 28 * 28 - 1;
    EXPECT_EQ(draw_check_box(small, nullptr, 1, 10, 100), kPlotOverflow);
}

// The slider's scratch exactly as large as its image, canaries around it.
class SliderTest : public PaintersTest {
protected:
    static constexpr size_t kCanary = 64;
    // Track 100: (100 + 20) x 36 pixels.
    static constexpr int64_t kBytes = 3 * 120 * 36;
    std::vector<uint8_t> guarded = std::vector<uint8_t>(kBytes + 2 * kCanary, 0x5a);
    ControlCanvas exact() {
        ControlCanvas c = canvas();
        c.scratch = guarded.data() + kCanary;
        c.scratch_bytes = kBytes;
        return c;
    }
    bool canaries_intact() const {
        for (size_t k = 0; k < kCanary; ++k)
            if (guarded[k] != 0x5a || guarded[guarded.size() - 1 - k] != 0x5a) return false;
        return true;
    }
};

TEST_F(SliderTest, ThumbsOutsideTheTrackStayInTheScratch) {
    const double values[2] = {-0.5, 1.5}, colours[2] = {1, 1};
    ASSERT_EQ(draw_slider(exact(), values, colours, 2, 100, 0, 50), 0);
    EXPECT_TRUE(canaries_intact());
    ASSERT_EQ(host.images.size(), 1u);
    EXPECT_EQ(host.images[0].width, 120);
    const double far[2] = {-1e300, 1e300};
    ASSERT_EQ(draw_slider(exact(), far, colours, 2, 100, 0, 50), 0);
    EXPECT_TRUE(canaries_intact());
    ControlCanvas c = exact();
    c.scratch_bytes -= 1;
    EXPECT_EQ(draw_slider(c, values, colours, 2, 100, 0, 50), kPlotOverflow);
    EXPECT_TRUE(canaries_intact());
}

TEST_F(SliderTest, OneValueOutsideTheRangeHasNoThumb) {
    const double colours[1] = {1};
    const double bare = 1.2, inside = 0.5;
    ASSERT_EQ(draw_slider(exact(), nullptr, nullptr, 0, 100, 0, 50), 0);
    ASSERT_EQ(draw_slider(exact(), &bare, colours, 1, 100, 0, 50), 0);
    ASSERT_EQ(draw_slider(exact(), &inside, colours, 1, 100, 0, 50), 0);
    ASSERT_EQ(host.images.size(), 3u);
    EXPECT_EQ(host.images[1].red, host.images[0].red);
    EXPECT_NE(host.images[2].red, host.images[0].red);
    // The thumb's rim at trunc(100 x 0.5) + 2.
    EXPECT_NE(host.images[2].at(52, 18), host.images[0].at(52, 18));
    EXPECT_DOUBLE_EQ(host.images[0].x, 2);
    EXPECT_DOUBLE_EQ(host.images[0].y, 50 - 18);
    // A negative length draws nothing.
    EXPECT_EQ(draw_slider(exact(), &inside, colours, 1, -1, 0, 50), 0);
    EXPECT_EQ(host.images.size(), 3u);
}

TEST_F(SliderTest, LinesWithoutImages) {
    without_images();
    const double values[2] = {0.25, 0.75}, colours[2] = {1, double(0xff0000ffu)};
    ASSERT_EQ(draw_slider(canvas(1), values, colours, 2, 100, 0, 50), 0);
    const std::vector<double> thumbs = vertical_lines();
    ASSERT_EQ(thumbs.size(), 2u);
    EXPECT_DOUBLE_EQ(thumbs[0], 5 + 25);
    EXPECT_DOUBLE_EQ(thumbs[1], 5 + 75);
    EXPECT_EQ(host.lines.back().style.line_color, 0xff0000ffu);
}

TEST_F(PaintersTest, PopupListPutsTheSelectedItemOnTheRow) {
    // Five items 10 to 30 units wide, each 10 high; item 2 on the row.
    const char items[] = "a\0bb\0ccc\0dd\0e";
    const PopupListSize size = measure_popup_list(canvas(), items, sizeof items - 1, 2);
    EXPECT_EQ(size.count, 5);
    EXPECT_DOUBLE_EQ(size.width, 30 + 8);
    EXPECT_DOUBLE_EQ(size.above, 2 * (10 + 4) + 5 + 2);
    EXPECT_DOUBLE_EQ(size.below, 35);
    double rect[4];
    ASSERT_EQ(draw_popup_list(canvas(), items, sizeof items - 1, 2, 4, 100, 200, rect), 0);
    EXPECT_DOUBLE_EQ(rect[0], 120);
    EXPECT_DOUBLE_EQ(rect[1], 158);
    EXPECT_DOUBLE_EQ(rect[2], 200 - 35);
    EXPECT_DOUBLE_EQ(rect[3], 200 + 35);
    ASSERT_EQ(host.texts.size(), 5u);
    EXPECT_DOUBLE_EQ(host.texts[2].y, 200);
    EXPECT_DOUBLE_EQ(host.texts[0].y, 200 - 28);
    EXPECT_EQ(host.texts[4].colour, 0xffffffffu);
    EXPECT_EQ(host.texts[3].colour, 0xff000000u);
    // Bands 14 high: the highlight fills the last one, 4 pixels under the
    // frame's top.
    const CapturedImage& image = host.images.at(0);
    EXPECT_EQ(image.height, 70 + 8);
    EXPECT_DOUBLE_EQ(image.y, 200 - 35 - 4);
    EXPECT_EQ(image.at(10, 4 + 4 * 14 + 7), 0x2211ddu);
    EXPECT_EQ(image.at(10, 4 + 3 * 14 + 7), 0xffffffu);
    // The list frame's rim.
    EXPECT_EQ(image.at(0, 30), 0x808080u);
}

TEST_F(PaintersTest, PopupListWithoutImagesIsABoxWithItsBand) {
    without_images();
    const char items[] = "a\0bb\0ccc";
    double rect[4];
    ASSERT_EQ(draw_popup_list(canvas(), items, sizeof items - 1, 0, 2, 100, 200, rect), 0);
    ASSERT_EQ(host.lines.size(), 2u);
    EXPECT_EQ(host.lines[0].style.fill_color, 0xffffffffu);
    EXPECT_EQ(host.lines[1].style.fill_color, 0xffdd1122u);
    // The band holds the highlighted item's centre line.
    const double y = host.texts.at(2).y;
    EXPECT_LT(std::min(host.lines[1].y[0], host.lines[1].y[2]), y);
    EXPECT_GT(std::max(host.lines[1].y[0], host.lines[1].y[2]), y);
}

TEST_F(PaintersTest, PopupListItemsCount) {
    const struct {
        const char* items;
        int32_t length, count;
    } cases[] = {{"a\0b\0", 4, 2}, {"a\0\0b", 4, 3}, {"", 0, 0}, {"\0", 1, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(measure_popup_list(canvas(), c.items, c.length, 0).count, c.count) << c.length;
    // Selected before or after every item: all on one side, no half terms.
    EXPECT_DOUBLE_EQ(measure_popup_list(canvas(), "a\0b", 3, -1).below, 28);
    EXPECT_DOUBLE_EQ(measure_popup_list(canvas(), "a\0b", 3, 5).above, 28);
}

} // namespace
