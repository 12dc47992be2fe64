// Pictures and pixel probes for ozm-app.
#include "driver/app_pictures.h"

#include <QGuiApplication>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "graphics/qt/figure_pictures.h"
#include "graphics/qt/offscreen.h"
#include "graphics/qt/qt_drawing.h"
#include "runtime/runtime.h"
#include "system/host_kit.h"

// Holds the Qt application, which starts at the first picture, and the last PNG drawn with its
// scale, which probe reads. argc and argv are members because QGuiApplication requires them to
// stay valid for as long as it lives.
struct AppPictures::State {
    std::unique_ptr<QGuiApplication> gui;
    QImage last;
    double scale = 1.0;
    int argc = 1;
    char name[8] = "ozm-app";
    char* argv[2] = {name, nullptr};

    // Starts Qt only once. prepare_offscreen_qt runs before the application object is constructed.
    void start() {
        if (gui) return;
        prepare_offscreen_qt();
        gui = std::make_unique<QGuiApplication>(argc, argv);
    }
};

namespace {

// Splits on whitespace. Blank text gives no words.
std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Accepts a whole word only if it is a finite number: "2" and "0.5" pass, but "2x", "inf" and
// "nan" fail. The empty check is needed because strtod leaves end at the terminator for "".
bool number(const std::string& word, double* v) {
    char* end = nullptr;
    *v = std::strtod(word.c_str(), &end);
    return !word.empty() && *end == 0 && std::isfinite(*v);
}

int paint_app(const DrawingOps* ops, void* context, void* data) {
    return static_cast<AppRuntime*>(data)->paint(ops, context);
}

// "#RRGGBB" as a colour.
bool parse_colour(const std::string& text, QRgb* colour) {
    // Example: "#ff8000" gives v = 0xff8000, which splits into red 255, green 128 and blue 0.
    if (text.size() != 7 || text[0] != '#') return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (*end != 0) return false;
    *colour = qRgb(int(v >> 16) & 0xff, int(v >> 8) & 0xff, int(v) & 0xff);
    return true;
}

} // namespace

AppPictures::AppPictures() : state_(std::make_unique<State>()) {}

AppPictures::~AppPictures() = default;

// A trailing "copy" counts only after a file name, so "draw copy" names a file called copy. The
// command takes one or two words after that. `!(scale > 0)` rejects zero, negative and NaN scales.
int AppPictures::draw(AppRuntime& app, const std::string& args) {
    std::vector<std::string> w = words_of(args);
    const bool copy = w.size() > 1 && w.back() == "copy";
    if (copy) w.pop_back();
    double scale = 1.0;
    if (w.empty() || w.size() > 2 || (w.size() == 2 && !number(w[1], &scale)) || !(scale > 0))
        return AppRuntime::kUnknownCommand;
    state_->start();
    const QString path = QString::fromStdString(w[0]);
    QImage image;
    // The runtime's status (a figure that cannot be drawn, a paint that
    // SIGINT stopped) is the command's; a picture that cannot be made is
    // told here.
    int painted = 0;
    // Carries the runtime, the place for its status and the copy flag through the void* of the
    // paint callback.
    struct Data {
        AppRuntime* app;
        int* status;
        bool copy;
    } data{&app, &painted, copy};
    // Has no captures, so it converts to a plain function pointer. It records the runtime's status
    // in painted, where it outlives write_figure_picture.
    const auto paint = [](const DrawingOps* ops, void* context, void* d) {
        Data& x = *static_cast<Data*>(d);
        *x.status = x.copy ? x.app->paint_copy(ops, context) : paint_app(ops, context, x.app);
        return *x.status;
    };
    // The picture covers the client area, or the copy's size when copy is given.
    double width = app.client_width(), height = app.client_height();
    if (copy) app.copy_size(&width, &height);
    PictureStop stop;
    // The picture stops when the kit's break flag, which SIGINT sets, is raised.
    stop.test = [](void*) { return HostKit::break_requested(0) != 0; };
    const PictureStatus st =
        write_figure_picture(path, width, height, scale, paint, &data, &image, stop);
    // Laid out again with the runtime's metrics, so that the presses and
    // drags of a script map through the geometry of `draw -` whatever
    // picture was made last.
    if (painted != ST_HALTED && st != PictureStatus::halted) app.lay_out();
    // A halt on either side, in the paint or in the picture writer, makes the command's status
    // ST_HALTED.
    if (st == PictureStatus::halted || painted == ST_HALTED) return ST_HALTED;
    // For the message, the sizes are recomputed in pixels at this scale. stdout is flushed first
    // so that the error follows the output before it.
    if (st != PictureStatus::written) {
        double pw = 0, ph = 0;
        picture_size(picture_kind(path), width, height, scale, &pw, &ph);
        std::fflush(stdout);
        const char* file = w[0].c_str();
        switch (st) {
        case PictureStatus::unknown_kind:
            std::fprintf(stderr, "ozm-app: %s: not a picture kind (.png, .svg or .pdf)\n", file);
            break;
        case PictureStatus::too_small:
        case PictureStatus::too_large:
            std::fprintf(stderr, "ozm-app: %s: picture too %s: %.10g x %.10g pixels\n", file,
                         st == PictureStatus::too_small ? "small" : "large", pw, ph);
            break;
        case PictureStatus::too_detailed:
            std::fprintf(stderr,
                         "ozm-app: %s: picture too detailed for SVG or PDF: more than %lld points "
                         "and characters (a PNG holds it)\n",
                         file, static_cast<long long>(kVectorUnits));
            break;
        case PictureStatus::no_memory:
            std::fprintf(stderr, "ozm-app: %s: no memory for a picture of %.10g x %.10g pixels\n",
                         file, pw, ph);
            break;
        default:
            std::fprintf(stderr, "ozm-app: cannot write %s\n", file);
            break;
        }
        return kTold;
    }
    // Only a PNG that was written replaces the image probe reads. An SVG or PDF leaves the
    // previous PNG in place.
    if (picture_kind(path) == PictureKind::png) {
        state_->last = image;
        state_->scale = scale;
    }
    return painted;
}

namespace {

// Each colour channel may differ by at most the tolerance, and alpha is ignored. Example: #102030
// against #000000 with tolerance 32 differs by 16, 32 and 48, so it fails on blue.
bool within(QRgb got, QRgb expected, double tolerance) {
    return std::abs(qRed(got) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(got) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(expected)) <= tolerance;
}

} // namespace

int AppPictures::probe(const std::string& args) {
    std::vector<std::string> w = words_of(args);
    // A rectangle: four numbers, then maybe "not".
    const bool area = w.size() >= 5 && w[2][0] != '#';
    const size_t corners = area ? 4 : 2;
    const bool negated = area && w.size() > corners && w[corners] == "not";
    if (negated) w.erase(w.begin() + long(corners));
    double at[4] = {0, 0, 0, 0}, tolerance = 32;
    QRgb expected;
    // After the coordinates come the colour and, optionally, a tolerance.
    bool ok = w.size() == corners + 1 || w.size() == corners + 2;
    for (size_t i = 0; ok && i < corners; ++i)
        ok = number(w[i], &at[i]);
    if (!ok || !parse_colour(w[corners], &expected) ||
        (w.size() == corners + 2 && !number(w[corners + 1], &tolerance)))
        return AppRuntime::kUnknownCommand;
    // A point is handled as a one-pixel rectangle.
    if (!area) {
        at[2] = at[0];
        at[3] = at[1];
    }
    const QImage& image = state_->last;
    const double k = state_->scale;
    // Pixels whose corner lies in [x0, x1] x [y0, y1], in drawing units.
    const int px0 = int(std::floor(at[0] * k)), py0 = int(std::floor(at[1] * k));
    const int px1 = area ? int(std::ceil(at[2] * k)) - 1 : px0;
    const int py1 = area ? int(std::ceil(at[3] * k)) - 1 : py0;
    std::fflush(stdout);
    const std::string where =
        area ? w[0] + " " + w[1] + " " + w[2] + " " + w[3] : w[0] + " " + w[1];
    // Fails, with a message, when no PNG was drawn yet, when the range leaves the image, or when
    // it is empty.
    if (image.isNull() || !(px0 >= 0 && px1 < image.width() && py0 >= 0 && py1 < image.height() &&
                            px0 <= px1 && py0 <= py1)) {
        std::fprintf(stderr, "probe %s: outside the last picture\n", where.c_str());
        return kTold;
    }
    // Without not, the first pixel off the colour fails the probe. With not, the first pixel off
    // the colour passes it.
    for (int y = py0; y <= py1; ++y) {
        for (int x = px0; x <= px1; ++x) {
            const QRgb got = image.pixel(x, y);
            const bool near = within(got, expected, tolerance);
            if (negated && !near) return 0;
            if (negated || near) continue;
            const std::string pixel =
                area ? " at " + std::to_string(x) + " " + std::to_string(y) : "";
            std::fprintf(stderr, "probe %s: #%02x%02x%02x%s, expected %s\n", where.c_str(),
                         qRed(got), qGreen(got), qBlue(got), pixel.c_str(), w[corners].c_str());
            return kTold;
        }
    }
    // Reaching here with not means every pixel matched, so the probe fails.
    if (!negated) return 0;
    std::fprintf(stderr, "probe %s: all %s\n", where.c_str(), w[corners].c_str());
    return kTold;
}
