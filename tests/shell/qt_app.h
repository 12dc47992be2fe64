// The one QApplication of a test process, made by the first test that
// needs widgets (offscreen, as the test environment sets).
#pragma once

#include <QApplication>

inline void ensure_qt_application() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "shell_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
}

// A first base or member, for fixtures whose other members are widgets.
struct WithQtApplication {
    WithQtApplication() { ensure_qt_application(); }
};
