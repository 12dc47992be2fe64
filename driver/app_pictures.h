// ozm-app's pictures of the current figure: `draw FILE [SCALE]` writes it
// as PNG, SVG or PDF through the Qt drawing table, and `probe X Y #RRGGBB
// [TOL]` reads a pixel of the last PNG (`probe X0 Y0 X1 Y1 [not] #RRGGBB
// [TOL]` every pixel of a rectangle, or with not some pixel that differs).
// Qt starts (offscreen) at the first picture.
#pragma once

#include <memory>
#include <string>

class AppRuntime;

class AppPictures {
public:
    AppPictures();
    ~AppPictures();
    // A failure already told on standard error: the run ends with status 1.
    static constexpr int kTold = -3;
    // 0, the runtime's status, kTold, or kUnknownCommand for arguments that
    // do not fit.
    int draw(AppRuntime& app, const std::string& args);
    int probe(const std::string& args);

private:
    struct State;
    std::unique_ptr<State> state_;
};
