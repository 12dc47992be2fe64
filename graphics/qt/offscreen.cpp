/*
 * Switches Qt to its offscreen platform and, when XDG_RUNTIME_DIR is empty or unset, points it at
 * a per-user folder under /tmp.
 */
#include "graphics/qt/offscreen.h"

#include <QByteArray>
#include <QtGlobal>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

void prepare_offscreen_qt() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const std::string dir = "/tmp/ozm-app-" + std::to_string(getuid());
    // A folder already there is used as it stands; any other mkdir failure leaves XDG_RUNTIME_DIR
    // unset.
    if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) qputenv("XDG_RUNTIME_DIR", dir.c_str());
}
