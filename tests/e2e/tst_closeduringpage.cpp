// A window closed from its title bar while the client waits for a page of
// the web host ends the client as a termination signal does: within a few
// seconds, status 0, no box. So does the start-up window's close while the
// start waits for its version page or its server list, whether the page
// never comes or comes slowly, or while a box of the start waits for its
// answer. The client runs in a process of its own (this
// program started again for one child function), composed as main()
// composes it, with real boxes, on an X server of its own (Xvfb); the close
// is the window manager's request (WM_DELETE_WINDOW) sent to its window, so
// it takes the window system's way in, not a call of close().
#include "core/ui/ClientApp.h"
#include "core/ui/LoginForm.h"
#include "core/ui/frmStartup.h"
#include "platform/TerminationSignals.h"
#include "platform/UrlDownload.h"
#include "platform/ui/WidgetDialogs.h"
#include "tests/e2e/HutDownloadScene.h"
#include "tests/e2e/TellingBoxes.h"
#include "tests/ui/StartPages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef ZORBEL_HAVE_XCB
#include <xcb/xcb.h>
#endif

using namespace HutDownloadScene;

namespace {

constexpr char ChildVariable[] = "ZORBEL_CLOSE_DURING_PAGE_CHILD";

bool inChild()
{
    return qEnvironmentVariableIsSet(ChildVariable);
}

// The client as main() composes it, with real boxes that tell the parent.
void compose(Client &c, TellingBoxes &boxes)
{
    ClientApp::Platform platform = c.platform();
    platform.dialogs = &boxes;
    qputenv("ZORBEL_HOME", c.home.path().toLocal8Bit());
    c.app = std::make_unique<ClientApp>(platform);
    qunsetenv("ZORBEL_HOME");
}

// Which window waits for which page when the close comes.
enum class Wait { LoginRefresh, LobbyCatalogue };

// The client as main() runs it, on its way to `wait`: the page is asked for
// by the player's click from the event loop, the web host never answers it
// (the real page bound, 15 s), and the parent is told the window to close.
void runUntilClosed(Wait wait)
{
    if (!inChild())
        QSKIP("runs in the child process of closeDuringPage");
    UrlDownload::setDefaultTimeout(0); // the real page bound
    StartPages hosts;
    QVERIFY(hosts.open());
    WebHost &web = hosts.web;

    Client c(web.hostAndPort());
    TellingBoxes boxes;
    compose(c, boxes);
    QVERIFY(c.app->Main());
    LoginForm &login = c.app->loginForm();
    QTRY_VERIFY_WITH_TIMEOUT(login.isVisible(), 10000);
    if (wait == Wait::LobbyCatalogue) {
        login.UsernameField->setText(QStringLiteral("pia"));
        login.PasswordField->setText(QStringLiteral("x"));
        click(login.Loginme);
        QTRY_VERIFY_WITH_TIMEOUT(c.form().isVisible(), 10000);
        c.form().TabText_Click(2);
        QTRY_VERIFY_WITH_TIMEOUT(c.named<QPushButton>("cmdDownloadQX")
                                     && c.named<QPushButton>("cmdDownloadQX")->isVisible(),
                                 5000);
    }
    QWidget *window = wait == Wait::LoginRefresh ? static_cast<QWidget *>(&c.app->loginForm())
                                                 : static_cast<QWidget *>(&c.form());
    QPushButton *opener = wait == Wait::LoginRefresh ? c.app->loginForm().RefreshList
                                                     : c.named<QPushButton>("cmdDownloadQX");
    const QByteArray page = wait == Wait::LoginRefresh ? "/qxserver/list.php" : "/qx_mappacks.php";
    QVERIFY(QTest::qWaitForWindowExposed(window));
    web.stall(page);
    QObject::connect(&web, &WebHost::requestReceived, [page](const WebHost::Request &r) {
        if (r.path == page)
            tellParent("waiting");
    });

    TerminationSignals endSignals;
    QVERIFY(endSignals.installed());
    QObject::connect(&endSignals, &TerminationSignals::received, c.app.get(), &ClientApp::endRequested);
    tellParent("window " + QByteArray::number(quint64(window->winId())));
    // The player's click, from the event loop as main() runs it; the page
    // wait runs inside it.
    QTimer::singleShot(0, opener, [opener] { click(opener); });
    QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::exec();
    QVERIFY2(clock.elapsed() < 59000, "the close was never served");
    QVERIFY(c.app->exiting());
    tellParent("ended");
    c.app.reset();
}

// The client's start, as main() runs it, until the start-up window is closed
// while `page` is awaited: the page never comes (hanging) or comes a byte at
// a time (late, within the page bound).
void runStartUntilClosed(const QByteArray &page, bool late)
{
    if (!inChild())
        QSKIP("runs in the child process of closeDuringPage");
    UrlDownload::setDefaultTimeout(0); // the real page bound
    StartPages hosts;
    QVERIFY(hosts.open());
    hosts.holdUp(page, late);
    WebHost &web = hosts.web;
    QObject::connect(&web, &WebHost::requestReceived, [page](const WebHost::Request &r) {
        if (r.path != page)
            return;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmStartup *>(w) && w->isVisible())
                tellParent("window " + QByteArray::number(quint64(w->winId())));
        }
        tellParent("waiting");
    });

    Client c(web.hostAndPort());
    TellingBoxes boxes;
    compose(c, boxes);
    // The start runs its page waits itself, before the event loop.
    QVERIFY(!c.app->Main());
    QVERIFY(c.app->exiting());
    QVERIFY(!c.app->loginForm().isVisible());
    QCOMPARE(hosts.lobby.clientCount(), 0);
    tellParent("ended");
    c.app.reset();
}

// The client's start, as main() runs it, until the start-up window is closed
// while the box that says the version page failed waits for its OK.
void runStartUntilClosedUnderABox()
{
    if (!inChild())
        QSKIP("runs in the child process of closeDuringPage");
    StartPages hosts;
    QVERIFY(hosts.open());
    hosts.web.serve(StartPages::Version, "", 404);
    Client c(hosts.web.hostAndPort());
    TellingBoxes boxes;
    compose(c, boxes);
    // Told once the box waits; the start-up window is behind it.
    QTimer boxUp;
    boxUp.setInterval(20);
    QObject::connect(&boxUp, &QTimer::timeout, &boxUp, [&boxUp] {
        if (!QApplication::activeModalWidget())
            return;
        boxUp.stop();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<frmStartup *>(w) && w->isVisible())
                tellParent("window " + QByteArray::number(quint64(w->winId())));
        }
        tellParent("waiting");
    });
    boxUp.start();
    QVERIFY(!c.app->Main());
    QVERIFY(c.app->exiting());
    QVERIFY(!c.app->loginForm().isVisible());
    tellParent("ended");
    c.app.reset();
}

#ifdef ZORBEL_HAVE_XCB
// What a window manager sends for a click on a window's close button.
bool sendWindowClose(const QByteArray &display, quint32 window)
{
    xcb_connection_t *x = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(x)) {
        xcb_disconnect(x);
        return false;
    }
    const auto atom = [x](const char *name) {
        xcb_intern_atom_reply_t *reply
            = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    // A round trip: the request has reached the server before we go.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    const bool ok = !xcb_connection_has_error(x);
    xcb_disconnect(x);
    return ok;
}
#endif

// An X server of the test's own, on a free display number.
struct XServer
{
    QProcess p;
    QByteArray display;

    bool start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty())
            return false;
        p.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                          QStringLiteral("1024x768x24")});
        if (!p.waitForStarted(10000))
            return false;
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (!out.contains('\n') && clock.elapsed() < 20000 && p.state() == QProcess::Running) {
            p.waitForReadyRead(1000);
            out += p.readAllStandardOutput();
        }
        if (!out.contains('\n'))
            return false;
        display = ':' + out.trimmed();
        return true;
    }
    ~XServer()
    {
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(5000)) {
                p.kill();
                p.waitForFinished(5000);
            }
        }
    }
};

// One child function in a process of its own on `display`, its lines to
// the parent read as they come.
struct ChildRun
{
    QProcess p;
    QByteArray out;
    QByteArray errors;

    ChildRun(const QString &child, const QByteArray &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(ChildVariable), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&p, &QProcess::readyReadStandardOutput, &p, [this] { out += p.readAllStandardOutput(); });
        QObject::connect(&p, &QProcess::readyReadStandardError, &p, [this] {
            const QByteArray more = p.readAllStandardError();
            errors += more;
            std::fputs(more.constData(), stderr);
        });
        p.start(QCoreApplication::applicationFilePath(), {child});
    }
    ~ChildRun()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(10000);
        }
    }

    // The rest of the first line "@@<word> ..." told within `ms` ("" for
    // none; a line of the word alone gives the word).
    QByteArray waitFor(const QByteArray &word, int ms)
    {
        const auto told = [&]() -> QByteArray {
            for (const QByteArray &l : out.split('\n')) {
                if (l == "@@" + word)
                    return word;
                if (l.startsWith("@@" + word + ' '))
                    return l.mid(word.size() + 3);
            }
            return {};
        };
        static_cast<void>(QTest::qWaitFor([&] { return !told().isEmpty() || p.state() == QProcess::NotRunning; }, ms));
        return told();
    }
};

} // namespace

class tst_CloseDuringPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void childLoginRefresh() { runUntilClosed(Wait::LoginRefresh); }
    void childLobbyCatalogue() { runUntilClosed(Wait::LobbyCatalogue); }
    void childStartVersionHanging() { runStartUntilClosed(StartPages::Version, false); }
    void childStartVersionLate() { runStartUntilClosed(StartPages::Version, true); }
    void childStartServersHanging() { runStartUntilClosed(StartPages::Servers, false); }
    void childStartServersLate() { runStartUntilClosed(StartPages::Servers, true); }
    void childStartUnderABox() { runStartUntilClosedUnderABox(); }

    void closeDuringPage_data()
    {
        QTest::addColumn<QString>("child");
        QTest::newRow("the login window's Refresh page") << "childLoginRefresh";
        QTest::newRow("the lobby window's catalogue page") << "childLobbyCatalogue";
        QTest::newRow("the start-up window, the version page hanging") << "childStartVersionHanging";
        QTest::newRow("the start-up window, the version page late") << "childStartVersionLate";
        QTest::newRow("the start-up window, the server list hanging") << "childStartServersHanging";
        QTest::newRow("the start-up window, the server list late") << "childStartServersLate";
        QTest::newRow("the start-up window behind a box of the start") << "childStartUnderABox";
    }
    void closeDuringPage()
    {
        if (inChild())
            QSKIP("the parent's test");
#ifndef ZORBEL_HAVE_XCB
        QSKIP("built without the X client library");
#else
        QFETCH(QString, child);
        XServer x;
        if (!x.start())
            QSKIP("no Xvfb to run the client on");
        ChildRun run(child, x.display);
        const QByteArray window = run.waitFor("window", 90000);
        QVERIFY2(!window.isEmpty(), run.out.constData());
        QVERIFY2(!run.waitFor("waiting", 20000).isEmpty(), run.out.constData());
        const qsizetype told = run.out.size();
        QElapsedTimer clock;
        clock.start();
        QVERIFY(sendWindowClose(x.display, window.toUInt()));
        QVERIFY2(QTest::qWaitFor([&] { return run.p.state() == QProcess::NotRunning; }, 5000),
                 qPrintable(QStringLiteral("still running after %1 ms: ").arg(clock.elapsed())
                            + QString::fromUtf8(run.out.mid(told))));
        QCOMPARE(run.p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(run.p.exitCode() == 0, run.out.constData());
        const QByteArray after = run.out.mid(told);
        QVERIFY2(!after.contains("@@box"), after.constData());
        QVERIFY2(after.contains("@@ended"), after.constData());
        QVERIFY2(run.out.contains("PASS   : tst_CloseDuringPage::" + child.toLatin1()), run.out.constData());
        for (const char *report : {"runtime error", "AddressSanitizer", "LeakSanitizer"})
            QVERIFY2(!run.errors.contains(report), run.errors.constData());
#endif
    }
};

QTEST_MAIN(tst_CloseDuringPage)
#include "tst_closeduringpage.moc"
