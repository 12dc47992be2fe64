// Pictures and pixel probes for ozm-app.
#include "driver/app_pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "graphics/qt/figure_pictures.h"
#include "runtime/runtime.h"
#include "system/host_kit.h"

struct AppPictures::State {
    std::unique_ptr<QGuiApplication> gui;
    QImage last;
    double scale = 1.0;
    int argc = 1;
    char name[8] = "ozm-app";
    char* argv[2] = {name, nullptr};

    void start() {
        if (gui) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt wants a private runtime folder and warns on every run without
        // one.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const std::string dir = "/tmp/ozm-app-" + std::to_string(getuid());
            if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST)
                qputenv("XDG_RUNTIME_DIR", dir.c_str());
        }
        gui = std::make_unique<QGuiApplication>(argc, argv);
    }
};

namespace {

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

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
    struct Data {
        AppRuntime* app;
        int* status;
        bool copy;
    } data{&app, &painted, copy};
    const auto paint = [](const DrawingOps* ops, void* context, void* d) {
        Data& x = *static_cast<Data*>(d);
        *x.status = x.copy ? x.app->paint_copy(ops, context) : paint_app(ops, context, x.app);
        return *x.status;
    };
    double width = app.client_width(), height = app.client_height();
    if (copy) app.copy_size(&width, &height);
    PictureStop stop;
    stop.test = [](void*) { return HostKit::break_requested(0) != 0; };
    const PictureStatus st =
        write_figure_picture(path, width, height, scale, paint, &data, &image, stop);
    if (st == PictureStatus::halted || painted == ST_HALTED) return ST_HALTED;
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
            std::fprintf(stderr, "ozm-app: %s: picture too %s: %.0f x %.0f pixels\n", file,
                         st == PictureStatus::too_small ? "small" : "large", pw, ph);
            break;
        case PictureStatus::no_memory:
            std::fprintf(stderr, "ozm-app: %s: no memory for a picture of %.0f x %.0f pixels\n",
                         file, pw, ph);
            break;
        default:
            std::fprintf(stderr, "ozm-app: cannot write %s\n", file);
            break;
        }
        return kTold;
    }
    if (picture_kind(path) == PictureKind::png) {
        state_->last = image;
        state_->scale = scale;
    }
    return painted;
}

int AppPictures::probe(const std::string& args) {
    const std::vector<std::string> w = words_of(args);
    double x, y, tolerance = 32;
    QRgb expected;
    if (w.size() < 3 || w.size() > 4 || !number(w[0], &x) || !number(w[1], &y) ||
        !parse_colour(w[2], &expected) || (w.size() == 4 && !number(w[3], &tolerance)))
        return AppRuntime::kUnknownCommand;
    const QImage& image = state_->last;
    const double px = std::floor(x * state_->scale), py = std::floor(y * state_->scale);
    std::fflush(stdout);
    if (image.isNull() || !(px >= 0 && px < image.width() && py >= 0 && py < image.height())) {
        std::fprintf(stderr, "probe %s %s: outside the last picture\n", w[0].c_str(), w[1].c_str());
        return kTold;
    }
    const QRgb got = image.pixel(int(px), int(py));
    const bool near = std::abs(qRed(got) - qRed(expected)) <= tolerance &&
                      std::abs(qGreen(got) - qGreen(expected)) <= tolerance &&
                      std::abs(qBlue(got) - qBlue(expected)) <= tolerance;
    if (near) return 0;
    std::fprintf(stderr, "probe %s %s: #%02x%02x%02x, expected %s\n", w[0].c_str(), w[1].c_str(),
                 qRed(got), qGreen(got), qBlue(got), w[2].c_str());
    return kTold;
}
