// The desktop opener hands launchurl's URLs to the desktop's handler of
// their scheme; a text that is no URL reaches none.
#include "shell/url_opener.h"

#include <QDesktopServices>
#include <QUrl>
#include <gtest/gtest.h>

#include "tests/shell/qt_app.h"

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

TEST(UrlOpener, HandsUrlsToTheDesktop) {
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("http", &recorder, "open");
    EXPECT_TRUE(open_url_on_desktop("http://x", 0));
    EXPECT_TRUE(open_url_on_desktop("http://x/caf\xC3\xA9", 0));
    EXPECT_FALSE(open_url_on_desktop("http://[bad", 0));
    QDesktopServices::unsetUrlHandler("http");
    EXPECT_EQ(recorder.urls,
              (QList<QUrl>{QUrl("http://x"), QUrl(QString::fromUtf8("http://x/caf\xC3\xA9"))}));
}

} // namespace

#include "url_opener_test.moc"
