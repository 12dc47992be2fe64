// A panel with every control widget in every state, painted through the
// renderer and the Qt table offscreen, with the theme's images and with
// lines only, in a small and a large control font (em near 1 and 2). The
// pictures go to control_panels/ in the build folder for a person to look
// at; the tests probe a checked box's mark, the text field's blue frame
// and a slider's thumb at its value.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/model/display_list.h"
#include "graphics/model/scales.h"
#include "graphics/qt/figure_pictures.h"
#include "graphics/qt/qt_drawing.h"
#include "graphics/render/renderer.h"

namespace {

struct List {
    std::vector<double> d;
    // The record's position.
    size_t text(int32_t opcode, std::vector<double> numbers, const std::string& text) {
        const size_t at = numbers.size();
        numbers.resize(at + (text.size() + 7) / 8, 0.0);
        std::memcpy(numbers.data() + at, text.data(), text.size());
        const size_t position = d.size();
        d.insert(d.end(), {double(opcode), 1, 1, double(numbers.size())});
        d.insert(d.end(), numbers.begin(), numbers.end());
        return position;
    }
    const double* payload(size_t at) const { return &d[at + 4]; }
};

constexpr double kRed = double(0xff0000ffu);
constexpr double kGreen = double(0xff00aa00u);

struct Panel {
    List list;
    size_t slider = 0, checks = 0, field = 0;
    SubplotRecord s{};
    FigureSettings settings = kDefaultFigureSettings;
    std::vector<double> scratch = std::vector<double>(1 << 16);
    bool images = true;
    EditState edit{-1, 0, 0, 0};

    explicit Panel(double font_size) {
        settings.fonts[kControlFont].size = font_size;
        const auto labelled = [&](int32_t opcode, std::vector<double> numbers,
                                  const std::string& text) {
            numbers.push_back(double(text.size()));
            return list.text(opcode, numbers, text);
        };
        list.text(kOpSubplotStart, {0}, "");
        slider = labelled(kOpSlider, {0, 1, -1, 0, 0, 0, 0, 1, 0.3, 1}, "one");
        labelled(kOpSlider, {0, 1, 0, 0, 0, 0, 0, 2, 0.2, 0.8, kRed, 1}, "several");
        labelled(kOpLogSlider, {1, 100, 2, 0, 0, 0, 0, 1, 10, kGreen}, "log");
        // On, off, pressed; each in the row's colour list in turn.
        checks = labelled(kOpCheckBox, {1, 4, 0, 0, 0, 2, 1, kRed}, "checks\tA on\tB\tC held");
        labelled(kOpRadioButton, {1, 3, 0, 0, 0, 1, 1}, "radio\tA on\tB\tC held");
        labelled(kOpPushButton, {0, 2, 0, 0, 0, 2, 1, kRed}, "push\tOK\tHeld");
        std::string x = std::string("x\0", 2) + "1.50";
        x.resize(19, '\0');
        field = list.text(kOpTextField, {0, 0, 0, 0, 0, 1.5, 1, 10, 19}, x);
        std::string y = std::string("y\0", 2) + "12345678901234567890";
        list.text(kOpTextField, {0, 0, 0, 0, 2, 2, 1, 10, double(y.size())}, y);
        const std::string items =
            std::string("mode") + std::string("linear\0log\0square root\0", 23);
        list.text(kOpPopupMenu, {2, 3, 3, 4, 23, 0, 0, 0, 0, 0, 0, 0, 0, 1}, items);
        list.text(kOpPopupMenu, {1, -1, 3, 4, 23, 0, 0, 0, 0, 0, 0, 0, 0, kGreen}, items);
        std::memset(&s, 0, sizeof s);
        subplot_reset(&s);
        s.scale_valid = 0;
        s.plot_rect[0] = 10;
        s.plot_rect[1] = 630;
        s.plot_rect[2] = 10;
        s.plot_rect[3] = 470;
        std::memcpy(s.outer_rect, s.plot_rect, sizeof s.outer_rect);
        edit = {0, int32_t(field), 1, 3};
    }
};

int paint_panel(const DrawingOps* ops, void* context, void* data) {
    Panel& p = *static_cast<Panel*>(data);
    DrawingOps table = *ops;
    if (!p.images) table.draw_rgb_image = nullptr;
    RenderInput in{};
    in.list = p.list.d.data();
    in.length = int32_t(p.list.d.size());
    in.scratch = p.scratch.data();
    in.scratch_length = int32_t(p.scratch.size());
    in.subplot = &p.s;
    in.settings = &p.settings;
    in.edit = p.edit;
    in.ops = &table;
    in.context = context;
    int32_t position = 0;
    int status = 0;
    render_display_list(in, &position, &status);
    return status;
}

QImage paint(Panel& panel, const char* name) {
    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(paint_figure(&image, 1.0, paint_panel, &panel), 0) << name;
    const QString folder = QStringLiteral(OZM_BUILD_DIR "/control_panels");
    QDir().mkpath(folder);
    EXPECT_TRUE(image.save(folder + "/" + name + ".png")) << name;
    return image;
}

bool bluish(QRgb c) {
    return qBlue(c) > qRed(c) + 60 && qBlue(c) > 120;
}

// Any pixel of the rectangle that `test` accepts.
template <class Test> bool any_pixel(const QImage& image, QRectF r, Test test) {
    for (int y = int(r.top()); y <= int(r.bottom()); ++y)
        for (int x = int(r.left()); x <= int(r.right()); ++x)
            if (image.valid(x, y) && test(image.pixel(x, y))) return true;
    return false;
}

// The line height of "M" in a 10-point control font on the picture.
int measure_m(const DrawingOps* ops, void* context, void* data) {
    ops->select_font(nullptr, 10, 0, nullptr, context);
    ops->measure_text("M", 1, nullptr, static_cast<double*>(data), nullptr, nullptr, context);
    return 0;
}

// The font size whose em unit (a tenth of that height) is `em`.
double size_for_em(double em) {
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    double height = 0;
    paint_figure(&image, 1.0, measure_m, &height);
    return height > 0 ? 10 * 10 * em / height : 10;
}

TEST(ControlPanel, EveryWidgetInEveryState) {
    const struct {
        const char* name;
        double em;
        bool images;
    } cases[] = {{"panel_em1_images", 1, true},
                 {"panel_em1_lines", 1, false},
                 {"panel_em2_images", 2, true},
                 {"panel_em2_lines", 2, false}};
    for (const auto& c : cases) {
        Panel panel(size_for_em(c.em));
        panel.images = c.images;
        const QImage image = paint(panel, c.name);
        const double* field = panel.list.payload(panel.field);
        const double* checks = panel.list.payload(panel.checks);
        const double* slider = panel.list.payload(panel.slider);
        ASSERT_GT(field[1], field[0]) << c.name;
        if (!c.images) continue;
        // The text field's frame is blue, its inside white.
        EXPECT_TRUE(any_pixel(
            image, QRectF(field[0], field[2], field[1] - field[0], field[3] - field[2]), bluish))
            << c.name;
        // The first box, checked, shows the dark blue mark.
        const double column = 10 + (630 - 10) / checks[2];
        EXPECT_TRUE(any_pixel(image, QRectF(column, checks[3], 40, checks[4] - checks[3]),
                              [](QRgb p) { return bluish(p) && qRed(p) < 80; }))
            << c.name;
        // The thumb at 0.3 of the track: not the band's colour above the
        // track, which is bare at 0.9.
        const double at = slider[3] + 0.3 * (slider[4] - slider[3]);
        const double bare = slider[3] + 0.9 * (slider[4] - slider[3]);
        const int y = int(slider[5] - slider[6] / 2);
        EXPECT_NE(image.pixel(int(at), y), image.pixel(int(bare), y)) << c.name;
    }
}

} // namespace
