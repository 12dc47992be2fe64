// One QApplication for the whole test program, on Qt's offscreen platform:
// every test file of the window's parts registers it, and only the first
// registration makes one.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

class ShellApplication : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) return;
        qputenv("QT_QPA_PLATFORM", "offscreen");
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

inline const ::testing::Environment* const kShellApplication =
    ::testing::AddGlobalTestEnvironment(new ShellApplication);
