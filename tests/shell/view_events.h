// The application the view's tests need, and mouse and key events sent to
// a widget with the buttons and text given outright (QTest's moves do not
// always carry the held button).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

// One application for the process, made at the first test that needs it
// and deleted after the last (Qt's fonts are freed with it).
class ShellTestApplication : public ::testing::Environment {
public:
    static QApplication* made;
    void TearDown() override {
        delete made;
        made = nullptr;
    }
};
inline QApplication* ShellTestApplication::made = nullptr;
inline const bool shell_test_application_registered =
    (::testing::AddGlobalTestEnvironment(new ShellTestApplication), true);

inline void ensure_application() {
    static int argc = 1;
    static char name[] = "shell_test";
    static char* argv[] = {name, nullptr};
    if (QApplication::instance() != nullptr) return;
    // Headless, and never the user's settings.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
    qputenv("XDG_CONFIG_HOME", OZM_SHELL_TEST_CONFIG);
    ShellTestApplication::made = new QApplication(argc, argv);
}

inline void send_mouse(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButton button,
                       Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

inline bool send_key(QWidget* widget, int key, const QString& text,
                     Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}

inline bool send_wheel(QWidget* widget, QPointF at, int delta,
                       Qt::KeyboardModifiers modifiers = {}) {
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
    return event.isAccepted();
}
