// Writes starting inputs for the renderer's fuzz target into the folder
// given: lists that ozm-app wrote for plot and line, and hand-built ones
// with every record the renderer reads itself (images and colour cells
// included), over a subplot laid out at 640 x 480, a title-only one, a 3-D
// one, ones with grids, a scale overview, a polar frame and a dragged
// legend, the control-design grids, text boxes over a plot and in a stack
// of controls that scrolls, a 3-D scene of lines, texts and polygon sets
// under lights, and the records of every figure control.
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/seed_file.h"
#include "graphics/model/camera.h"
#include "graphics/model/display_list.h"
#include "graphics/model/scales.h"
#include "graphics/render/drawing/recording_ops.h"
#include "graphics/render/renderer.h"

namespace {

double bits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, 8);
    return d;
}

struct List {
    std::vector<double> d;
    List& record(int32_t opcode, const std::vector<double>& payload) {
        d.insert(d.end(), {double(opcode), -1, -1, double(payload.size())});
        d.insert(d.end(), payload.begin(), payload.end());
        return *this;
    }
    List& text(int32_t opcode, std::vector<double> numbers, const char* text) {
        return text_bytes(opcode, std::move(numbers), std::string(text));
    }
    // Texts that hold NUL bytes.
    List& text_bytes(int32_t opcode, std::vector<double> numbers, const std::string& text) {
        const size_t at = numbers.size(), length = text.size();
        numbers.resize(at + (length + 8) / 8, 0.0);
        std::memcpy(numbers.data() + at, text.data(), length);
        return record(opcode, numbers);
    }
    // A legend: entries, text length, the box, long styles, the lines.
    List& legend(const std::vector<PlotStyle>& styles, const char* lines) {
        const size_t length = std::strlen(lines);
        const int32_t at = int32_t(d.size());
        d.insert(d.end(), {kOpLegend, -1, -1, 0});
        d.resize(d.size() + dl::Legend::fixed + kLongStyleSize * styles.size() + (length + 7) / 8,
                 0.0);
        double* p = &d[size_t(at) + kRecordHeader];
        p[dl::Legend::entries] = double(styles.size());
        p[dl::Legend::length] = double(length);
        const int32_t styles_at = at + dl::Legend::fixed;
        for (size_t i = 0; i < styles.size(); ++i)
            pack_plot_style(styles[i], styles_at + kLongStyleSize * int32_t(i), d.data(), false);
        std::memcpy(p + dl::Legend::fixed + kLongStyleSize * styles.size(), lines, length);
        d[size_t(at) + 3] = double(d.size() - size_t(at) - kRecordHeader);
        return *this;
    }
    List& styled(int32_t opcode, std::initializer_list<double> rest) {
        PlotStyle style;
        init_plot_style(&style);
        style.line_color = 0xff0000ffu;
        style.flags = 0;
        std::vector<double> payload(kShortStyleSize, 0.0);
        d.insert(d.end(), {double(opcode), -1, -1, 0});
        const int32_t at = int32_t(d.size()) - kRecordHeader;
        d.insert(d.end(), payload.begin(), payload.end());
        pack_plot_style(style, at, d.data(), true);
        d.insert(d.end(), rest);
        d[size_t(at) + 3] = double(d.size() - size_t(at) - kRecordHeader);
        return *this;
    }
    // A polygon set: long style, flags, p, m, x y z, the colour data and z
    // range given, P and the vertex numbers two to a double.
    List& polygons(uint32_t flags, int32_t p, const std::vector<double>& xyz,
                   const std::vector<double>& tail, const std::vector<int32_t>& numbers) {
        PlotStyle style;
        init_plot_style(&style);
        const int32_t at = int32_t(d.size());
        d.insert(d.end(), {17, -1, 1, 0});
        d.resize(d.size() + kLongStyleSize, 0.0);
        pack_plot_style(style, at, d.data(), false);
        d.insert(d.end(), {double(flags), double(p), double(xyz.size() / 3)});
        d.insert(d.end(), xyz.begin(), xyz.end());
        d.insert(d.end(), tail.begin(), tail.end());
        d.push_back(double(numbers.size() / size_t(p)));
        const size_t ints = d.size();
        d.resize(ints + numbers.size() / 2 + 1, 0.0);
        std::memcpy(&d[ints], numbers.data(), numbers.size() * sizeof(int32_t));
        d[size_t(at) + 3] = double(d.size() - size_t(at) - kRecordHeader);
        return *this;
    }
};

std::string input(const SubplotRecord& s, uint16_t scratch, uint8_t flags, const List& list) {
    std::string out(reinterpret_cast<const char*>(&s), sizeof s);
    out.append(reinterpret_cast<const char*>(&kDefaultFigureSettings), sizeof(FigureSettings));
    out += char(scratch & 0xff);
    out += char(scratch >> 8);
    out += char(flags);
    out.append(reinterpret_cast<const char*>(list.d.data()), list.d.size() * sizeof(double));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: display_render_seed FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    SubplotRecord s{};
    subplot_reset(&s);
    scale_set_rect(&s, 0, 640, 0, 480);
    DrawingRecorder recorder;
    relayout_subplot(&s, &kDefaultFigureSettings, &recorder.ops(), recorder.context());
    scale_set_limits(&s, 0, 10, 0, 10);

    // plot([1 2 3], [1 4 9]); line([1 0], 2, 'f'); plot([0 NaN 2 3], [0 1 2 3], 'o')
    List plot;
    plot.record(77, {0}).record(1, {0, bits(0x15f), bits(0xff000000), bits(0xff000000), 0, 0,
                                    bits(0xffffffff), bits(0xffffffff), 3, 1, 2, 3, 1, 4, 9});
    List line;
    line.record(77, {0}).record(5, {0, bits(0x500), bits(0xff000000), bits(0xff000000), 1, 0, 2});
    List markers;
    markers.record(77, {0}).record(1, {0, bits(0x100), bits(0xff000000), bits(0xff000000), 0,
                                       bits(0x6f), bits(0xffffffff), bits(0xffffffff), 4, 0,
                                       bits(0xfff8000000000000), 2, 3, 0, 1, 2, 3});

    List records;
    records.record(77, {0}).record(13, {2, 1, 2}).record(19, {0, 0, 1, 1, 1, 1});
    records.record(74, {0}).text(64, {1, 2}, "%g").record(65, {1});
    records.styled(6, {2, 1, 2, 3, 4, 0.5, 1});
    records.styled(9, {2, 0, 10, 0, 10, 1, 5, 5, -1});
    records.text(75, {14, 0x41, double(0xff00ff00u)}, "Times");
    records.text(58, {5, 5, 0, 6, 3}, "abc");
    records.record(76, {});
    records.record(65, {0}).text(63, {0, 2, 1, 2, 1, 1.5, 3}, "a\nb");
    records.record(77, {1}).text(58, {1, 1, 0, 0, 1}, "x");

    // A colour map, grey and RGB images (8-bit nearest, 16-bit bilinear,
    // zoomed bicubic half outside), colour cells with x and y matrices.
    List images;
    images.record(77, {0}).record(13, {2, 0, 1, 0, 1, 0.5, 0.5});
    images.record(10, {0, 2, 2, 1, 1, 4, 4, bits(0xff7f4000)});
    images.record(11, {1 | 1 << 2, 1, 2, 2, 2, 3, 3, bits(0x0101ffff00000101), bits(0x8000)});
    images.record(10, {2 | 3 << 2, 2, 2, -5, -5, 30, 30, bits(0x00ff00ff)});
    images.styled(12, {10, 2, 2, 1, 2, 1, 2, 1, 1, 2, 2, 0, 0.5, 0.5, 1});

    // Legends, ticks, tick formats and alternate scales, over subplots with
    // grids, a scale overview, a polar frame and a dragged legend.
    PlotStyle red, marked;
    init_plot_style(&red);
    init_plot_style(&marked);
    red.line_color = 0xff0000ffu;
    red.flags = 0;
    marked.flags = kStyleFill;
    marked.line_style = '-';
    marked.marker = 'o';
    List settings;
    settings.record(77, {0}).legend({red, marked}, "sin\ncos");
    settings.text(63, {0, 3, 0, 5, 10, 1, 2.5, 1}, "a\nb\nc").text(64, {0, 4}, "%.2f");
    settings.record(65, {1}).text(63, {1, 2, 1, 2, 0, 3}, "y").record(65, {0});
    settings.legend({red}, "").record(77, {1}).legend({marked, red, red}, "one");

    SubplotRecord grids = s;
    grids.options |= 0x4 | 0x80 | 0x200;
    grids.alt_axis_shown = 1;
    grids.overview_on = 1;
    grids.overview_x[0] = grids.overview_x[1] = 3;
    grids.overview_y[0] = 2;
    grids.overview_y[1] = 4;
    SubplotRecord polar = s;
    scale_set_limits(&polar, -5, 5, -3, 3);
    polar.polar = 1;
    polar.options |= 0x4 | 0x80;
    SubplotRecord polar_frame = polar;
    polar_frame.options &= ~0x80u;
    SubplotRecord moved = s;
    moved.legend_pos[0] = 100;
    moved.legend_pos[1] = 200;
    moved.options |= 0xc00000;

    // The control-design grids and their single lines, then records shorter
    // than their payload, at the basic and the full grid level; the full
    // level over a Nichols view of two periods.
    List design;
    design.record(77, {0});
    for (int32_t op : {49, 50, 51, 52})
        design.styled(op, {});
    design.styled(53, {1}).styled(54, {0.5}).styled(54, {0}).styled(55, {2}).styled(56, {0.7});
    for (int32_t op : {49, 53, 56})
        design.record(op, {0, 0, 0});
    SubplotRecord basic_grid = s;
    basic_grid.options = (basic_grid.options & ~0x70000u) | 0x20000u;
    SubplotRecord full_grid = s;
    full_grid.options = (full_grid.options & ~0x70000u) | 0x40000u;
    scale_set_limits(&full_grid, -12, 1, 0.1, 5);

    // Texts, formulas, a text box and tab stops, whole and with counts
    // that run past their records; the math option lays out every text.
    List texts;
    texts.record(77, {0}).text(57, {5}, "title").text(73, {0, 2, 20, 40, 3}, "a\tb");
    texts.text(58, {1, 1, 0, 6, 3}, "abc").text(60, {1, 2, 3, 0, 1}, "p");
    texts.text(59, {5, 5, 0, 1, 12, double(0xff0000ffu), 1, 48},
               "<math><mfrac><mi>a</mi><mn>2</mn></mfrac></math>");
    texts.text(61, {2, 2, 1, 8, 0, 0, 0, 23}, "<math><mi>x</mi></math>");
    texts.text(59, {5, 5, 0, 0, 0, 0, 0, 900}, "<math><mi>y</mi></math>");
    texts.text(57, {400}, "box").text(73, {0, 90, 1, 2}, "");
    texts.record(59, {5, 5, 0, 0, 12, 0, 0});
    SubplotRecord math = s;
    math.options |= 0x2000000;
    subplot_set_title(&math, "$\\sqrt{x}$", -1);
    // Text boxes in tab-stop columns (a wide field among them), with a font
    // record's colour; in a subplot of controls alone the tall stack
    // scrolls.
    List controls;
    controls.record(77, {0}).text(73, {2, 0, 0, 8}, "xx\t\bxxx\t");
    controls.text(75, {0, 0, double(0xff0000ffu)}, "").text(57, {6}, "a\tb\nc\n").record(76, {});
    const char* tall = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20";
    controls.text(57, {double(std::strlen(tall))}, tall);
    controls.record(77, {1}).text(57, {3}, "v\tw").record(74, {1});
    SubplotRecord stack = s;
    stack.scale_valid = 0;
    stack.limit_state[1] = 0;
    SubplotRecord scrolled = stack;
    scrolled.limit_state[1] = 2;
    scrolled.offset_y = 30;

    // Every control widget: sliders (one thumb, several, a log slider on
    // the row before), check boxes, radio buttons and push buttons, a
    // pop-up menu drawn open and text fields, then vertical sliders.
    List widgets;
    widgets.record(77, {0}).text(66, {0, 1, -1, 0, 0, 0, 0, 1, 0.5, 1, 1}, "a");
    widgets.text(67, {1, 100, 1, 0, 0, 0, 0, 2, -5, 10, 1, double(0xff0000ffu), 1}, "b");
    widgets.text(69, {5, 2, 0, 0, 0, 1, double(0xff00ff00u), 7}, "c\tA\tB\tC");
    widgets.text(70, {1, 0, 0, 0, 0, 0, 4}, "r\tA\tB");
    widgets.text(68, {0, 1, 0, 0, 0, 0, 6}, "\tOK\tNo");
    widgets.text_bytes(71, {2, 1, 3, 4, 7, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                       std::string("modea\0bb\0c\0", 11));
    widgets.text_bytes(72, {0, 0, 0, 0, 0, 1.5, 1, 10, 19},
                       std::string("x\0001.50", 6) + std::string(13, '\0'));
    widgets.text_bytes(72, {0, 0, 0, 0, 2, 2, 1, 10, 19},
                       std::string("y\0002.00", 6) + std::string(13, '\0'));
    widgets.record(77, {1}).record(74, {1}).text(66, {0, 1, -1, 0, 0, 0, 0, 1, 0.25, 1, 1}, "v");

    // Response plots: the record of every system, which the renderer
    // skips, as the response builtins write it (Ts first for the sampled
    // ones, n_u for sigma), then a Bode line (1) and a Nyquist line with
    // the frequency of each point (2).
    List responses;
    responses.record(77, {0});
    for (int32_t op : {21, 22, 23, 24, 27, 28})
        responses.record(op, {1, 2, 1, 2, 1, 3, 2});
    for (int32_t op : {25, 26})
        responses.record(op, {0.1, 0, 1, 1, 1, -0.5});
    for (int32_t op : {29, 30})
        responses.record(op, {1, 1, -1, 1, 1, 0});
    for (int32_t op : {31, 32})
        responses.record(op, {0.1, 1, 1, 0.5, 1, 1, 0});
    responses.record(33, {1, 2, 2, -1, 1, 2, 1, 1, 0, 0, 0, 0.5});
    responses.record(34, {0.1, 1, 2, 2, 0.5, 1, 2, 1, 1, 0, 0, 0, 0.5});
    const double q_style[8] = {0, bits(0x15f), bits(0xff000000), bits(0xff000000),
                               0, 0,           bits(0xffffffff), bits(0xffffffff)};
    std::vector<double> bode(q_style, q_style + 8), nyquist(q_style, q_style + 8);
    bode.insert(bode.end(), {3, 0.1, 1, 10, 1, 0.5, 0.1});
    nyquist.insert(nyquist.end(), {3, 1, 0.5, 0, 0, -0.5, 0, 0, 1, 1e300});
    responses.record(1, bode).record(2, nyquist);

    // Root loci: branches (9) after their system (47), the polynomial
    // records of plotroots (45, 46), and extended root loci (48) with and
    // without levels, one whose degree disagrees with its length, over a
    // view across the real axis.
    List loci;
    loci.record(77, {0}).record(47, {0, 2, 1, 1, 3, 2});
    loci.styled(9, {2, -1, -1.5, 0, 0, 2, -2, -1.5, -1.5, 0, 0, -2, -1});
    loci.record(45, {2, 1, 3, 2}).record(46, {1, 1, 0, 0, 2});
    loci.record(48, {2, 1, 3, 2, 1, 0, 0, 1, 0});
    const uint8_t colour_bytes[8] = {255, 0, 0, 0, 255, 0, 0, 0};
    double colours = 0;
    std::memcpy(&colours, colour_bytes, 8);
    loci.record(48, {1, 1, 1, 0.5, 2, 0.25, 1, colours});
    loci.record(48, {3, 1, 3, 2, 1, 0, 0, 1, 0});
    SubplotRecord plane = s;
    scale_set_limits(&plane, -3, 1, -2, 2);

    // Figure controls as their builtins write them, their geometry 0 until
    // a renderer lays them out: tab stops, two sliders sharing a row and a
    // logarithmic one, check boxes and push buttons with colours, a pop-up
    // menu ("mode", then "a" and "b" each ended by a zero byte) and text
    // fields (label, zero byte, value, zero padding); then the same stack
    // turned vertical, and one over a subplot with a scale.
    double menu = 0, field[3] = {}, hex[3] = {};
    std::memcpy(&menu, "modea\0b", 8);
    std::memcpy(field,
                "x\0"
                "1.50",
                6);
    std::memcpy(hex,
                "h\0"
                "ff",
                4);
    List built;
    built.record(77, {0}).text(73, {2, 0, 0, 7}, "xx\txxx\t");
    built.text(66, {0, 10, 0, 0, 0, 0, 0, 1, 1, 1, 1}, "a");
    built.text(66, {0, 10, 2, 0, 0, 0, 0, 1, 2, 1, 1}, "b");
    built.text(67, {1, 100, -1, 0, 0, 0, 0, 2, 10, 1e300, 1, double(0xff0000ffu), 1}, "f");
    built.text(69, {5, 0, 0, 0, 0, 1, double(0xff0000ffu), 9}, "on\t1\t2\t3");
    built.text(68, {0, 0, 0, 0, 0, 2, double(0xff0000ffu), double(0xff008000u), 2}, "OK");
    built.record(71, {2, -1, 2, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 1, menu});
    built.record(72, {0, 0, 0, 0, 0, 1.5, 1, 10, 19, field[0], field[1], field[2]});
    built.record(72, {0, 0, 0, 0, 2, 255, 0, 16, 19, hex[0], hex[1], hex[2]});
    built.record(77, {1}).record(74, {1}).text(66, {0, 1, -1, 0, 0, 0, 0, 1, 0.5, 1, 1}, "v");
    built.text(69, {1, 0, 0, 0, 0, 1, 1, 3}, "c\t1");

    SubplotRecord title_only = s;
    subplot_set_title(&title_only, "Title", -1);
    title_only.layout_flags = 2;
    SubplotRecord three_d = s;
    three_d.is_3d = 1;

    // A 3-D subplot with a camera: a colour map, two lights, a material,
    // a line with stems and markers, the line where two planes meet,
    // texts, and polygon sets fanned by height, cut ear by ear in RGB, and
    // one with a vertex number outside the set.
    SubplotRecord camera = s;
    camera.is_3d = 1;
    scale_set_auto_limits(&camera, 0, 1, 0, 1, 0, 1);
    compute_subplot_scale(&camera);
    List scene;
    scene.record(77, {0}).record(13, {2, 1, 0, 0, 0, 0, 1});
    scene.record(19, {0, 0, 1, 1, 1, 1, 0.6, 0, -0.8, 1, 0, 0}).record(18, {0.3, 0.7, 1, 3, 1});
    scene.record(15, {0, bits(0x215f), bits(0xff000000), bits(0xff000000), 0, bits(0x6f),
                      bits(0xffffffff), bits(0xffffffff), 3, 0, 0.5, 1, 0, 0.5, 1, 0.2, 0.8,
                      bits(0xfff8000000000000)});
    scene.styled(16, {1, 0, 0, 0.5, 0, 1, 0, 0.5});
    scene.text(60, {0.5, 0.5, 1, 0, 1}, "p")
        .text(61, {1, 1, 1, 8, 0, 0, 0, 23}, "<math><mi>x</mi></math>");
    scene.polygons(0x413, 4, {0, 1, 0, 1, 0, 0, 1, 1, 0, 0.5, 0.5, 1}, {0, 1}, {0, 1, 3, 2});
    scene.polygons(0x347, 6,
                   {0, 1, 1, 0.5, 0.5, 0, 0, 0, 1, 1, 0.5, 1, 0.2, 0.2, 0.2, 0.2, 0.2, 0.2},
                   {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 1}, {0, 1, 2, 3, 4, 5});
    scene.polygons(0xc01, 3, {0, 1, 0, 0, 0, 1, 1, 1, 1}, {}, {0, 1, 2, 0, 1, 9});

    bool ok = write_seed_file(folder + "/plot", input(s, 64, 0, plot));
    ok = write_seed_file(folder + "/line_fill", input(s, 64, 1, line)) && ok;
    ok = write_seed_file(folder + "/nan_markers", input(s, 64, 0, markers)) && ok;
    ok = write_seed_file(folder + "/records", input(s, 64, 0, records)) && ok;
    ok = write_seed_file(folder + "/short_scratch", input(s, 5, 2, records)) && ok;
    ok = write_seed_file(folder + "/images", input(s, 4096, 0, images)) && ok;
    ok = write_seed_file(folder + "/images_short_scratch", input(s, 200, 0, images)) && ok;
    ok = write_seed_file(folder + "/empty_table", input(s, 64, 4, records)) && ok;
    ok = write_seed_file(folder + "/title_only", input(title_only, 64, 0, records)) && ok;
    ok = write_seed_file(folder + "/three_d", input(three_d, 64, 0, records)) && ok;
    ok = write_seed_file(folder + "/scene", input(camera, 4095, 0, scene)) && ok;
    ok = write_seed_file(folder + "/scene_full", input(camera, 300, 0, scene)) && ok;
    ok = write_seed_file(folder + "/legend_ticks", input(s, 64, 0, settings)) && ok;
    ok = write_seed_file(folder + "/grids", input(grids, 64, 0, settings)) && ok;
    ok = write_seed_file(folder + "/polar_grid", input(polar, 64, 0, settings)) && ok;
    ok = write_seed_file(folder + "/polar_frame", input(polar_frame, 64, 1, settings)) && ok;
    ok = write_seed_file(folder + "/design_grids", input(basic_grid, 64, 0, design)) && ok;
    ok = write_seed_file(folder + "/design_grids_full", input(full_grid, 64, 0, design)) && ok;
    ok = write_seed_file(folder + "/design_grids_bare", input(full_grid, 64, 4, design)) && ok;
    ok = write_seed_file(folder + "/legend_moved", input(moved, 64, 2, settings)) && ok;
    ok = write_seed_file(folder + "/legend_empty_table", input(moved, 64, 4, settings)) && ok;
    ok = write_seed_file(folder + "/texts", input(s, 4095, 0, texts)) && ok;
    ok = write_seed_file(folder + "/texts_math", input(math, 4095, 0, texts)) && ok;
    ok = write_seed_file(folder + "/texts_short_scratch", input(math, 300, 0, texts)) && ok;
    ok = write_seed_file(folder + "/text_boxes", input(s, 64, 0, controls)) && ok;
    ok = write_seed_file(folder + "/text_boxes_math", input(math, 64, 0, controls)) && ok;
    ok = write_seed_file(folder + "/control_stack", input(stack, 64, 0, controls)) && ok;
    ok = write_seed_file(folder + "/control_stack_up", input(scrolled, 64, 2, controls)) && ok;
    ok = write_seed_file(folder + "/control_stack_bare", input(stack, 64, 4, controls)) && ok;
    ok = write_seed_file(folder + "/widgets", input(stack, 4095, 0, widgets)) && ok;
    ok = write_seed_file(folder + "/widgets_short_scratch", input(stack, 90, 0, widgets)) && ok;
    ok = write_seed_file(folder + "/widgets_lines", input(stack, 64, 4, widgets)) && ok;
    ok = write_seed_file(folder + "/responses", input(s, 64, 0, responses)) && ok;
    ok = write_seed_file(folder + "/root_loci", input(plane, 4095, 0, loci)) && ok;
    ok = write_seed_file(folder + "/root_loci_short_scratch", input(plane, 40, 0, loci)) && ok;
    ok = write_seed_file(folder + "/controls", input(stack, 4096, 0, built)) && ok;
    ok = write_seed_file(folder + "/controls_scaled", input(s, 4096, 0, built)) && ok;
    ok = write_seed_file(folder + "/controls_short_scratch", input(stack, 8, 0, built)) && ok;
    return ok ? 0 : 1;
}
