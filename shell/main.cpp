// ozm-shell: the window of an application appended to this executable.
// The command line is not read: the appended application always runs.
#include <QApplication>

#include "shell/app.h"

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    VKApp app;
    int status = 1;
    if (app.InitInstance()) status = QApplication::exec();
    app.ExitInstance();
    return status;
}
