// The redraw of a figure of 10^5 points in one process, as the window does
// it after a change: the draw handler rebuilds the display list, then the
// figure is painted into an 800 x 600 image through the Qt table; and the
// paint through the recording table alone. Medians in milliseconds, one
// line each: "redraw MS", "paint MS", "record MS"; then the hit test of a
// press at 1000 random points of the figure (what `pick` runs): "pick
// MEDIAN P99 PICKED", milliseconds and the number of points that picked
// an element. With "zoom" after the runs, each redraw follows `gui
// scale/zoom-in` (the samplers run again for the visible range; the zoom out
// after it is not timed), and the hit test is left out. With "drag" the
// figure is drag_line.vk's: a press picks its line at (400, 520), then each
// frame is a move to the drag runner (the mousedrag handler and the draw
// handlers, the flags) and the paint through Qt: "frame MEDIAN P99", then
// the medians "drag" (the runner), "draw" (the draw handlers alone, as a
// resize runs them) and "paint".
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "graphics/qt/qt_drawing.h"
#include "runtime/runtime.h"

namespace {

class QuietHost : public RuntimeHost {
public:
    void print(const char*, size_t) override {}
};

double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The window's paint of the figure into the image through the Qt table.
bool paint_into(AppRuntime& app, QImage& image) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(image.rect(), Qt::white);
    DrawingContext context;
    init_drawing_context(&context, &painter, QRectF(0, 0, 800, 600));
    return app.paint(&qt_drawing_ops(), &context) == 0;
}

int drag_frames(AppRuntime& app, QImage& image, int runs) {
    using Mouse = AppRuntime::MouseAction;
    if (app.set_client_size(800, 600) != 0 || !paint_into(app, image)) return 1;
    if (app.mouse(Mouse::down, 400, 520, false) != 0 || app.process_flags() != 0) return 1;
    std::vector<double> frame, drag, paint, draw;
    for (int k = 0; k < runs + 1; ++k) {
        double t = now_ms();
        if (app.mouse(Mouse::move, 400, 520 - 10 * (k & 1), false) != 0) return 1;
        if (app.process_flags() != 0) return 1;
        const double dragged = now_ms() - t;
        t = now_ms();
        if (!paint_into(app, image)) return 1;
        const double painted = now_ms() - t;
        if (k == 0) continue;
        frame.push_back(dragged + painted);
        drag.push_back(dragged);
        paint.push_back(painted);
    }
    if (app.mouse(Mouse::up, 400, 520, false) != 0 || app.process_flags() != 0) return 1;
    for (int k = 0; k < runs + 1; ++k) {
        const double t = now_ms();
        if (app.set_client_size(800, 600 + (k & 1)) != 0) return 1;
        if (k > 0) draw.push_back(now_ms() - t);
    }
    std::sort(frame.begin(), frame.end());
    std::printf("frame %.2f %.2f\ndrag %.2f\ndraw %.2f\npaint %.2f\n", frame[frame.size() / 2],
                frame[std::min(frame.size() - 1, frame.size() * 99 / 100)], median(drag),
                median(draw), median(paint));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: graphics_bench FIGURE.vk [runs [zoom|drag]]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    const bool zoom = argc > 3 && std::string(argv[3]) == "zoom";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication gui(argc, argv);
    QuietHost host;
    AppRuntime::Options options;
    options.host = &host;
    AppRuntime app(options);
    if (app.status() != 0 || app.load_vk(argv[1]) != 0) {
        std::fprintf(stderr, "graphics_bench: %s cannot be loaded\n", argv[1]);
        return 1;
    }
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    if (argc > 3 && std::string(argv[3]) == "drag") return drag_frames(app, image, runs);
    std::vector<double> redraw, paint, record;
    if (zoom && app.set_client_size(800, 600) != 0) return 1;
    for (int k = 0; k < runs + 1; ++k) {
        // A change of size lays the figure out and runs its draw handler;
        // so does a zoom, once the flags are processed.
        double t = now_ms();
        if (zoom) {
            if (app.gui_command("scale/zoom-in") != 0 || app.process_flags() != 0) return 1;
        } else if (app.set_client_size(800, 600 + (k & 1)) != 0) {
            return 1;
        }
        const double drawn = now_ms() - t;
        t = now_ms();
        if (!paint_into(app, image)) return 1;
        const double painted = now_ms() - t;
        t = now_ms();
        std::string transcript;
        if (app.draw_transcript(&transcript) != 0) return 1;
        const double recorded = now_ms() - t;
        if (zoom && (app.gui_command("scale/zoom-out") != 0 || app.process_flags() != 0)) return 1;
        if (k == 0) continue; // the first run warms the caches
        redraw.push_back(drawn);
        paint.push_back(painted);
        record.push_back(recorded);
    }
    std::printf("redraw %.2f\npaint %.2f\nrecord %.2f\n", median(redraw), median(paint),
                median(record));

    if (zoom) return 0;
    if (app.set_client_size(800, 600) != 0) return 1;
    std::mt19937 random(1);
    std::uniform_real_distribution<double> across(0, 800), down(0, 600);
    std::vector<double> pick;
    int picked = 0;
    std::string text;
    for (int k = 0; k < 1000; ++k) {
        const double x = across(random), y = down(random);
        const double t = now_ms();
        if (app.pick(x, y, &text) != 0) return 1;
        pick.push_back(now_ms() - t);
        if (text.find("_id") != std::string::npos) ++picked;
    }
    std::sort(pick.begin(), pick.end());
    std::printf("pick %.4f %.4f %d\n", pick[pick.size() / 2], pick[pick.size() * 99 / 100], picked);
    return 0;
}
