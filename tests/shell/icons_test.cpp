// The window's pictures: every toolbar command and the application have
// one, each its own, drawn at the size and scale asked for; disabled ones
// are grey. The frame and its toolbar carry them.
#include "shell/icons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QToolBar>
#include <vector>

#include "shell/command_table.h"
#include "shell/commands.h"
#include "shell/main_frame.h"
#include "tests/shell/fake_port.h"
#include "tests/shell/qt_app.h"

namespace {

// Pixels more than half opaque.
int ink(const QImage& image) {
    int n = 0;
    // Converting first makes qAlpha meaningful whatever format the pixmap was rendered in.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            n += qAlpha(argb.pixel(x, y)) > 128;
    return n;
}

// Zero entries in kToolbarIds are skipped; the rest are the command ids with pictures.
std::vector<int> toolbar_ids() {
    std::vector<int> ids;
    for (int k = 0; k < kToolbarIdCount; ++k)
        if (kToolbarIds[k] != 0) ids.push_back(kToolbarIds[k]);
    return ids;
}

TEST(Icons, EachToolbarCommandHasItsOwnPicture) {
    const std::vector<int> ids = toolbar_ids();
    ASSERT_EQ(ids.size(), 7u);
    std::vector<QImage> seen;
    for (int id : ids) {
        const QIcon icon = command_icon(id);
        ASSERT_FALSE(icon.isNull()) << id;
        const QImage image = icon.pixmap(QSize(24, 24)).toImage();
        EXPECT_EQ(image.size(), QSize(24, 24)) << id;
        // More than 24 of the 576 pixels must be inked, so a blank or nearly blank picture fails.
        EXPECT_GT(ink(image), 24) << id;
        // Each picture is compared with every earlier one, so all seven are pairwise different.
        for (const QImage& other : seen)
            EXPECT_NE(image, other) << id;
        seen.push_back(image);
    }
    // Commands not on the toolbar get a null icon, not a placeholder.
    EXPECT_TRUE(command_icon(10030).isNull()) << "not on the toolbar";
}

TEST(Icons, DrawnForTheScaleAndGreyWhenDisabled) {
    const QIcon icon = command_icon(10021);
    // At scale 2 a 16x16 request yields 32x32 device pixels with device pixel ratio 2.
    const QPixmap sharp = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(sharp.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(sharp.devicePixelRatio(), 2.0);
    // The 2x picture has four times the area, so more than three times the ink shows it is drawn
    // at that resolution and not left transparent around a 1x drawing.
    EXPECT_GT(ink(sharp.toImage()), 3 * ink(icon.pixmap(QSize(16, 16)).toImage()));

    const QImage normal = icon.pixmap(QSize(24, 24)).toImage();
    const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    EXPECT_NE(normal, disabled);
    // Counts pixels whose red, green and blue differ; a disabled picture must have none.
    int coloured = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const QRgb p = disabled.pixel(x, y);
            coloured += qRed(p) != qGreen(p) || qGreen(p) != qBlue(p);
        }
    EXPECT_EQ(coloured, 0);
}

TEST(Icons, TheApplicationsPictureAtEverySize) {
    const QIcon icon = application_icon();
    ASSERT_FALSE(icon.isNull());
    for (int side : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        EXPECT_EQ(image.size(), QSize(side, side)) << side;
        // More than half of the square must be inked, e.g. over 32768 pixels at 256.
        EXPECT_GT(ink(image), side * side / 2) << side;
    }
    // For a person to look at.
    EXPECT_TRUE(icon.pixmap(QSize(128, 128)).save(QStringLiteral(OZM_BUILD_DIR "/app_icon.png")));
}

TEST(Icons, TheFrameAndItsToolbarCarryThem) {
    FakePort port;
    VKMainFrame frame(port);
    FigureCommands commands(port, &frame);
    commands.fill_toolbar(frame.toolbar());
    // The frame's window icon must render the same 32x32 image as application_icon.
    EXPECT_EQ(frame.windowIcon().pixmap(QSize(32, 32)).toImage(),
              application_icon().pixmap(QSize(32, 32)).toImage());
    int pictured = 0;
    for (QAction* a : frame.toolbar()->actions()) {
        if (a->isSeparator()) continue;
        EXPECT_FALSE(a->icon().isNull()) << a->data().toInt();
        ++pictured;
    }
    // Seven non-separator actions, matching the seven toolbar ids checked above.
    EXPECT_EQ(pictured, 7);
    // Rendered for a person to look at.
    frame.toolbar()->adjustSize();
    EXPECT_TRUE(frame.toolbar()->grab().save(QStringLiteral(OZM_BUILD_DIR "/toolbar.png")));
}

} // namespace
