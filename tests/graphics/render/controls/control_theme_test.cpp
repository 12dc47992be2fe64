// The control theme: the metrics of every kind at each bitmap scale, the
// colour tint, composing bitmaps into a scratch image (reduction, alpha,
// clipping on every side) and composing frames.
#include "graphics/render/controls/control_theme.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/model/display_list.h"
#include "tests/graphics/capture_ops.h"

namespace {

// One row of the metrics table: the em unit, whether the bitmap look is used (false gives the
// line-drawn look), the line height, the row kind looked up and the width, ascent and descent
// expected for it. In every row ascent equals descent.
struct MetricsCase {
    const char* name;
    double em;
    bool images;
    double line;
    ControlKind kind;
    RowMetrics expected;
};

// The divisor comes from the em unit with query_scale answering 1 and 1.
TEST(ControlThemeTest, MetricsOfEveryKind) {
    const MetricsCase cases[] = {
        {"push button d 1", 2.0, true, 12, kPushButtonRow, {32, 28, 28}},
        {"push button d 2", 1.2, true, 12, kPushButtonRow, {16, 13, 13}},
        {"text field d 1", 2.0, true, 12, kTextFieldRow, {28, 10 + 6, 10 + 6}},
        {"pop-up box d 1", 2.0, true, 12, kPopupRow, {60, 28, 28}},
        {"check box e 1.6", 1.6, true, 12, kCheckBoxRow, {18, 8, 8}},
        {"check box e 2.0", 2.0, true, 12, kCheckBoxRow, {36, 16, 16}},
        {"radio button d 1", 2.0, true, 12, kRadioButtonRow, {36, 18, 18}},
        {"slider d 2", 1.6, true, 12, kSliderRow, {12, 11, 11}},
        {"text line e 0.5", 0.5, true, 12, kTextLineRow, {1, 7, 7}},
        {"check box lines e 1.5", 1.5, false, 12, kCheckBoxRow, {33, 16.5, 16.5}},
        {"radio button lines e 1.5", 1.5, false, 12, kRadioButtonRow, {33, 16.5, 16.5}},
        {"push button lines e 1.5", 1.5, false, 12, kPushButtonRow, {30, 21, 21}},
        {"slider lines d 2", 1.5, false, 12, kSliderRow, {12, 11, 11}},
    };
    // One host serves every case; control_bitmap_scale reads the device scale through host.ops()
    // and host.context().
    CaptureOps host;
    for (const MetricsCase& c : cases) {
        // The bitmap scale depends only on the em unit here, so cases with the same em share a
        // scale.
        const ControlScale scale = control_bitmap_scale(&host.ops(), host.context(), c.em);
        // The whole metrics table is built for each case, and only the row of c.kind is checked.
        const RowMetrics m = compute_control_metrics(c.line, scale, c.em, c.images).row[c.kind];
        // The case name is streamed so a failure names its row.
        EXPECT_DOUBLE_EQ(m.width, c.expected.width) << c.name;
        EXPECT_DOUBLE_EQ(m.ascent, c.expected.ascent) << c.name;
        EXPECT_DOUBLE_EQ(m.descent, c.expected.descent) << c.name;
    }
}

TEST(ControlThemeTest, TintKeepsLumaTakesChroma) {
    // Channel bytes run red, green, blue and alpha from the low byte up, so 0xff0000ffu is opaque
    // pure red. A tint word of 1 stands for no tint.
    const ColorWord red = 0xff0000ffu, none = 1;
    // Red 306.75 clamped, green 51.75 and blue 51.76 truncated.
    EXPECT_EQ(mix_luma_chroma(&red, 0xff808080u), 0xff3333ffu);
    // A tint of 1 and a null tint both return the pixel unchanged, alpha included.
    EXPECT_EQ(mix_luma_chroma(&none, 0x80123456u), 0x80123456u);
    EXPECT_EQ(mix_luma_chroma(nullptr, 0x80123456u), 0x80123456u);
    // The pixel's alpha is kept.
    EXPECT_EQ(mix_luma_chroma(&red, 0x40808080u) >> 24, 0x40u);
}

// An image of w x h in a buffer with canary bytes around its planes.
struct Guarded {
    // Bytes of 0xa5 kept on each side of the three planes.
    static constexpr size_t kCanary = 16;
    std::vector<uint8_t> bytes;
    ScratchImage image{};
    // Room for three planes of w x h bytes plus a canary run at each end, all preset to 0xa5.
    Guarded(int32_t w, int32_t h) : bytes(3 * size_t(w) * size_t(h) + 2 * kCanary, 0xa5) {
        // The image gets exactly 3 w h bytes, starting after the leading canaries.
        EXPECT_TRUE(scratch_image(bytes.data() + kCanary, 3 * int64_t(w) * h, w, h, &image));
        // Opaque black, so a written white pixel reads 255 in the red plane and an untouched one
        // reads 0.
        fill_scratch_image(&image, 0xff000000u);
    }
    // A false result means a blit wrote outside the planes, into the first or last kCanary bytes.
    bool canaries_intact() const {
        for (size_t k = 0; k < kCanary; ++k)
            if (bytes[k] != 0xa5 || bytes[bytes.size() - 1 - k] != 0xa5) return false;
        return true;
    }
};

TEST(ControlThemeTest, HalvedBlockIsAlphaWeighted) {
    // Only pixels 0 and 2 are opaque, so the transparent greys of 10 must not darken the halved
    // colour.
    const uint8_t grey[4] = {200, 10, 100, 10}, alpha[4] = {255, 0, 255, 0};
    const ThemeBitmap b{2, 2, grey, grey, grey, alpha};
    Guarded g(1, 1);
    // A reduction of 2 folds the 2 x 2 bitmap into the single pixel of the 1 x 1 image.
    blit_theme_bitmap(&g.image, b, 0, 0, 2, nullptr, false);
    // Colour (200 + 100) / 2 = 150 at alpha 510 / 4 = 127 over black.
    EXPECT_EQ(g.image.red[0], 150 * 127 / 255);
    EXPECT_TRUE(g.canaries_intact());
}

// A bitmap one pixel wide and four high, halved, must keep its width of 1 and become 2 high.
TEST(ControlThemeTest, OnePixelEdgeStaysOnePixel) {
    const uint8_t grey[4] = {255, 255, 255, 255};
    const ThemeBitmap edge{1, 4, grey, grey, grey, nullptr};
    Guarded g(3, 3);
    // Placed at column 1, so only (1, 0) and (1, 1) may turn white.
    blit_theme_bitmap(&g.image, edge, 1, 0, 2, nullptr, false);
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(g.image.red[j * 3 + i], i == 1 && j < 2 ? 255 : 0) << i << "," << j;
}

// A 4 x 4 white bitmap on a 3 x 2 image. At (-2, -2) it covers columns 0 to 1 and rows 0 to 1, 4
// pixels. At (-1, -3) it covers columns 0 to 2 of row 0, 3 pixels. Offsets of 2^40 lie far outside
// and must neither draw nor overflow.
TEST(ControlThemeTest, BlitClipsOnEverySide) {
    std::vector<uint8_t> white(16, 255);
    const ThemeBitmap b{4, 4, white.data(), white.data(), white.data(), nullptr};
    const struct {
        int64_t x, y;
        int32_t lit; // pixels of the 3 x 2 image written
    } cases[] = {{-2, -2, 4},
                 {-3, 0, 2},
                 {2, 1, 1},
                 {-10, 0, 0},
                 {0, -10, 0},
                 {5, 0, 0},
                 {0, 2, 0},
                 {-1, -3, 3},
                 {int64_t(1) << 40, 0, 0},
                 {-(int64_t(1) << 40), 0, 0}};
    for (const auto& c : cases) {
        // A fresh image for each case, so no case counts pixels left by another.
        Guarded g(3, 2);
        blit_theme_bitmap(&g.image, b, c.x, c.y, 1, nullptr, false);
        int32_t lit = 0;
        // All 6 pixels of the 3 x 2 image are counted.
        for (int32_t k = 0; k < 6; ++k)
            lit += g.image.red[k] == 255;
        EXPECT_EQ(lit, c.lit) << c.x << "," << c.y;
        EXPECT_TRUE(g.canaries_intact()) << c.x << "," << c.y;
    }
}

// Sums of the colour planes of a bitmap's pixels of alpha above 128.
struct Ink {
    int64_t r = 0, g = 0, b = 0;
};

// The bitmap is blitted unscaled at the origin of an image of its own size. Pixels with alpha
// under 128 are skipped; without an alpha plane every pixel counts.
Ink ink_of(const ThemeBitmap& t, const ColorWord* tint) {
    Guarded g(t.width, t.height);
    blit_theme_bitmap(&g.image, t, 0, 0, 1, tint, false);
    Ink ink;
    for (int32_t k = 0; k < t.width * t.height; ++k) {
        if (t.alpha != nullptr && t.alpha[k] < 128) continue;
        ink.r += g.image.red[k];
        ink.g += g.image.green[k];
        ink.b += g.image.blue[k];
    }
    return ink;
}

TEST(ControlThemeTest, TintOneKeepsTheThemeColours) {
    const ControlTheme& t = control_theme();
    const ColorWord none = 1;
    // Bitmaps drawn in colour, so equal sums show that a tint of 1 leaves colour alone.
    const ThemeBitmap* const coloured[] = {&t.check_box.state[1], &t.radio_button.state[1],
                                           &t.text_field.look.top_left};
    for (const ThemeBitmap* b : coloured) {
        const Ink plain = ink_of(*b, nullptr), untinted = ink_of(*b, &none);
        EXPECT_EQ(plain.r, untinted.r);
        EXPECT_EQ(plain.b, untinted.b);
        EXPECT_GT(plain.b, plain.r); // blue tones
    }
    // Grey bitmaps share one plane.
    EXPECT_EQ(t.check_box.state[0].red, t.check_box.state[0].blue);
    EXPECT_EQ(t.thumb.red, t.thumb.green);
    // A red tint turns the grey thumb red.
    const ColorWord red = 0xff0000ffu;
    // The thumb is grey, so more red than green can only come from the tint.
    const Ink tinted = ink_of(t.thumb, &red);
    EXPECT_GT(tinted.r, tinted.g);
}

TEST(ControlThemeTest, ThemeTableSizes) {
    const ControlTheme& t = control_theme();
    EXPECT_EQ(t.check_box.state[2].width, 28);
    EXPECT_EQ(t.radio_button.state[0].height, 24);
    EXPECT_EQ(t.push_button.look.left.width, 8);
    EXPECT_EQ(t.push_button.look.top.height, 24);
    EXPECT_EQ(t.popup_box.look.right.width, 28);
    EXPECT_EQ(t.popup_box.look.top_right.width, 28);
    EXPECT_EQ(t.text_field.look.top_left.width, 4);
    // The left edge of the pop-up list has no alpha plane.
    EXPECT_EQ(t.popup_list.look.left.alpha, nullptr);
    EXPECT_EQ(t.thumb.width, 20);
    EXPECT_EQ(t.narrow_thumb.width, 12);
    EXPECT_EQ(t.track_middle.width, 1);
    // The pressed push button is dimmed; the plain look is not.
    EXPECT_EQ(t.push_button_pressed.dim, 1);
    EXPECT_EQ(t.push_button.look.dim, 0);
}

class FrameTest : public ::testing::Test {
protected:
    CaptureOps host;
    // A 64 KiB scratch, well beyond what one button frame needs.
    std::vector<uint8_t> scratch = std::vector<uint8_t>(1 << 16);
    ControlCanvas canvas() {
        return {&host.ops(), host.context(), 2.0, scratch.data(), int64_t(scratch.size()),
                nullptr,     nullptr};
    }
    // Draws a push button frame at (100, 50) around content w x h, with an empty selection and no
    // tint, and returns the draw status.
    int push_button(ControlCanvas c, double w, double h) {
        const ThemeFramedKind& k = control_theme().push_button;
        const FramePlacement at{100, 50, w, h, {0, 0, 0, 0}};
        return draw_theme_frame(k.look, k.content, k.frame, k.outer, {1, 1, 1}, nullptr, c, at);
    }
};

TEST_F(FrameTest, PushButtonFrameMatchesItsRow) {
    ASSERT_EQ(push_button(canvas(), 30, 12), 0);
    ASSERT_EQ(host.images.size(), 1u);
    const CapturedImage& image = host.images[0];
    // The corners fill the height exactly: (-6 - 6 + 24 + 24) + 12.
    EXPECT_EQ(image.height, 48);
    // 54 pixels wide: 30 of content plus 24 of frame.
    EXPECT_EQ(image.width, 8 + 16 + 30);
    EXPECT_DOUBLE_EQ(image.x, 100 + 4);
    // The frame's top is 24 above the content's top at y 50, which gives 26.
    EXPECT_DOUBLE_EQ(image.y, 50 - 6 - 18);
    // As high as the row measured for it, less the outer insets.
    const RowMetrics m = framed_metrics(control_theme().push_button, 30, 12, {1, 1, 1});
    // The measured row is 56 high; taking off 8 for the outer insets gives 48, the image height.
    EXPECT_DOUBLE_EQ(m.ascent + m.descent - 8, 48);
    // The middle of the button is its face, the corner outside it white.
    EXPECT_EQ(image.at(image.width / 2, image.height / 2), 0xe5e5e5u);
    EXPECT_EQ(image.at(0, 0), 0xffffffu);
}

// The 54 x 48 image needs 3 bytes a pixel, 7776 bytes, from the scratch.
TEST_F(FrameTest, ScratchTooSmallDrawsNothing) {
    ControlCanvas c = canvas();
    // One byte short: the frame reports kPlotOverflow and hands no image to the host.
    c.scratch_bytes = 3 * 54 * 48 - 1;
    EXPECT_EQ(push_button(c, 30, 12), kPlotOverflow);
    EXPECT_TRUE(host.images.empty());
    c.scratch_bytes += 1;
    EXPECT_EQ(push_button(c, 30, 12), 0);
    // A content width no scratch holds.
    EXPECT_EQ(push_button(canvas(), 1e300, 12), kPlotOverflow);
    EXPECT_EQ(push_button(canvas(), 1e12, 1e12), kPlotOverflow);
}

TEST_F(FrameTest, SelectionIsUntintedAndLimitedToTheImage) {
    const ThemeFramedKind& k = control_theme().text_field;
    const ColorWord red = 0xff0000ffu;
    // Far wider than the image: cut at its right edge.
    const FramePlacement at{0, 50, 40, 10, {10, 0, 1000, 10}};
    // The red tint is passed, yet the selected pixels below keep the plain selection colour.
    ASSERT_EQ(draw_theme_frame(k.look, k.content, k.frame, k.outer, {1, 1, 1}, &red, canvas(), at),
              0);
    const CapturedImage& image = host.images.at(0);
    // Selection colour 0xffff9900 is (0, 153, 255).
    EXPECT_EQ(image.at(8 + 10, 4 + 5), 0x0099ffu);
    // The last column is still selected, so the selection runs to the image's right edge.
    EXPECT_EQ(image.at(image.width - 1, 4 + 5), 0x0099ffu);
    // Five pixels into the content comes before the selection's start at 10, so that pixel is not
    // selected.
    EXPECT_NE(image.at(8 + 5, 4 + 5), 0x0099ffu);
}

} // namespace
