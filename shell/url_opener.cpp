// URLs go to QDesktopServices as written (spaces and the like escaped by
// Qt's tolerant parse), never completed from a bare path or host name.
#include "shell/url_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "engine/engine.h"

bool open_url_on_desktop(const char* url, uintptr_t) {
    const QUrl parsed(QString::fromUtf8(url));
    return parsed.isValid() && QDesktopServices::openUrl(parsed);
}

void install_url_opener() {
    set_url_opener(open_url_on_desktop, 0);
}
