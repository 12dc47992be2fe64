// The one QApplication of the test program, included by every test file
// that needs it: made before the first test, so that fixtures may hold
// widgets, and deleted after the last, so that nothing of Qt's font
// machinery counts as leaked. Headless and away from the user's settings
// and data when run by hand too (ctest sets the same environment).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

class QtApplication : public ::testing::Environment {
public:
    void SetUp() override {
        // ctest may give the offscreen platform a screen of its own.
        if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("offscreen")))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_QPA_OFFSCREEN_NO_GLX", "1");
        qputenv("XDG_CONFIG_HOME", OZM_SHELL_TEST_CONFIG);
        qputenv("XDG_DATA_HOME", OZM_SHELL_TEST_DATA);
        static int argc = 1;
        static char name[] = "shell_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

inline const ::testing::Environment* const kQtApplication =
    ::testing::AddGlobalTestEnvironment(new QtApplication);

// Lets the events through until `done` holds, for a minute at most: a test
// waits for what it checks rather than for a time, so that a busy machine
// only makes it slower.
template <typename Done> bool wait_until(Done done) {
    return QTest::qWaitFor(done, 60000);
}
