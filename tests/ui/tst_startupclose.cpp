// A close of a window the client shows during its start (the start-up
// window, the error window a broken skin brings up) while the start waits
// for its version page or its server list ends the client there and then:
// the start stops, no box follows, the login window never shows.
#include "core/ui/ClientApp.h"
#include "core/ui/LoginForm.h"
#include "core/ui/frmError.h"
#include "core/ui/frmStartup.h"
#include "core/util/Ini.h"
#include "platform/UrlDownload.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/ui/FakeClientPlatform.h"
#include "tests/ui/StartPages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <memory>

// Each row starts a ClientApp on a fake platform and local start pages, holds up one start page,
// and closes the chosen window through its QWindow as soon as the client asks for that page.
class tst_StartupClose : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row, pass or fail, so a failed row cannot leave ZORBEL_HOME set or the
    // download timeout changed for the next one.
    void cleanup()
    {
        qunsetenv("ZORBEL_HOME");
        UrlDownload::setDefaultTimeout(0);
    }

    // window names the window that is closed, page the start page held up, and late whether that
    // page answers late instead of hanging.
    void closeDuringAStartPage_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("late");
        const QByteArray version = StartPages::Version;
        const QByteArray servers = StartPages::Servers;
        QTest::newRow("start-up window, version page hanging") << "start-up" << version << false;
        QTest::newRow("start-up window, version page late") << "start-up" << version << true;
        QTest::newRow("start-up window, server list hanging") << "start-up" << servers << false;
        QTest::newRow("start-up window, server list late") << "start-up" << servers << true;
        QTest::newRow("error window, version page hanging") << "error" << version << false;
        QTest::newRow("error window, server list late") << "error" << servers << true;
    }
    void closeDuringAStartPage()
    {
        QFETCH(QString, window);
        QFETCH(QByteArray, page);
        QFETCH(bool, late);
        UrlDownload::setDefaultTimeout(0); // the real page bound
        FakeClientPlatform platform;
        QTemporaryDir home;
        StartPages hosts;
        QVERIFY(hosts.open());
        hosts.holdUp(page, late);
        WebHost &web = hosts.web;
        copyTree(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), home.filePath("skins"));
        Ini::WriteIni(home.filePath("qx.ini"), "general", "webhost", web.hostAndPort());
        // The fake registry maps drive C to a temporary folder and records the game there, so a
        // real directory backs the install path.
        platform.registry.driveC = home.filePath("c");
        QVERIFY(QDir().mkpath(home.filePath("c/Games/Populous")));
        platform.registry.installGame("C:\\Games\\Populous");
        if (window == QLatin1String("error")) {
            // A skin picture that cannot be read: the error window, then Retry.
            QVERIFY(QFile::remove(home.filePath("skins/Default/tabendselect.gif")));
        }

        // Set only around the construction of ClientApp and cleared at once, so nothing after it
        // sees the setting.
        qputenv("ZORBEL_HOME", home.path().toLocal8Bit());
        ClientApp app(platform.platform());
        qunsetenv("ZORBEL_HOME");
        bool closed = false;
        qsizetype boxesBefore = -1;
        // Acts on the request for the held-up page; the closed flag makes it act once, ignoring
        // later requests for that page.
        QObject::connect(&web, &WebHost::requestReceived, &app, [&](const WebHost::Request &r) {
            if (r.path != page || closed)
                return;
            QWidget *target = nullptr;
            // The window must already be up when the page is asked for; with several, the last
            // visible one found is used.
            for (QWidget *w : QApplication::topLevelWidgets()) {
                const bool wanted = window == QLatin1String("error") ? qobject_cast<frmError *>(w) != nullptr
                                                                     : qobject_cast<frmStartup *>(w) != nullptr;
                if (wanted && w->isVisible())
                    target = w;
            }
            QVERIFY(target);
            closed = true;
            // The count of questions at the close, so that any box asked afterwards shows up as a
            // difference.
            boxesBefore = platform.dialogs.questions.size();
            // As the window manager's close comes: to the window.
            target->windowHandle()->close();
        });
        QElapsedTimer clock;
        clock.start();
        // Main() is expected to return false for a start that was ended.
        QVERIFY(!app.Main());
        QVERIFY(closed);
        // The close must end the start within 5 s, without waiting on the held page.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(app.exiting());
        QVERIFY(!app.loginForm().isVisible());
        QCOMPARE(platform.dialogs.questions.size(), boxesBefore);
        // No client connection reached the lobby.
        QCOMPARE(hosts.lobby.clientCount(), 0);
        // In the error rows, the error window's question was asked before the close.
        if (window == QLatin1String("error"))
            QVERIFY(platform.dialogs.asked(QString::fromLatin1(frmError::Question)));
    }
};

QTEST_MAIN(tst_StartupClose)
#include "tst_startupclose.moc"
