// What the tests of start-up, the wrapper and the document share: modal
// dialogs answered from a timer, and the packaged applications the build
// makes for them.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

// After `ms` milliseconds, `act` gets the modal window open then (null when
// there is none).
inline void when_modal(int ms, std::function<void(QWidget*)> act) {
    QTimer::singleShot(ms, [act] { act(QApplication::activeModalWidget()); });
}

// A packaged application of tests/shell/apps, or a stand-in file.
inline std::string shell_app(const std::string& name) {
    return std::string(OZM_SHELL_APPS) + "/" + name;
}
