// A game is under way from the launch's first step until its files are back:
// the whole client, as main() composes it, against a scripted lobby and a
// game start that only records.
// - An exit (a close of the lobby window, or an end signal) at each moment
//   the launch lets events run is refused with the running-game message,
//   shown without waiting; the game starts, is watched, and once it is over
//   the client may exit.
// - The end of a game puts back what the launch did: a pack message from the
//   host during the game changes nothing about what is restored.
// - The game's end leaves the hut: a launch message that comes with it, or
//   after it, starts no second game until the player joins a hut again.
#include "core/ClientExit.h"
#include "core/Dispatcher.h"
#include "core/ui/ClientApp.h"
#include "core/ui/LoginForm.h"
#include "core/util/Ini.h"
#include "lobby/ui/ChatView.h"
#include "lobby/ui/CreateHutPanel.h"
#include "lobby/ui/HutButtons.h"
#include "lobby/ui/LobbyForm.h"
#include "tests/e2e/HutTreeClicks.h"
#include "tests/fixtures/FreePort.h"
#include "tests/fixtures/LobbyServer.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/packs/InstallFixture.h"
#include "tests/ui/FakeClientPlatform.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace InstallTest;

namespace {

constexpr qint32 HostSlot = 1;
constexpr qint32 JoinSlot = 2;

// The whole client logged in as the host of a hut (slot 1) or as the client
// in it (slot 2), with a map pack whose texts go into the game's language
// file, so that the launch's language step runs.
struct LaunchClient : FakeClientPlatform
{
    QTemporaryDir home;
    WebHost web;
    LobbyServer lobby;
    std::unique_ptr<ClientApp> app;
    QByteArray mappack;        // the installed pack's crc8
    QByteArray languageFile;   // the game's LANG00.DAT before any launch

    QString gameFolder() const { return home.filePath(QStringLiteral("c/Games/Populous")); }
    QString gameFile(const char *relative) const { return QDir(gameFolder()).filePath(QLatin1String(relative)); }

    void start(bool host)
    {
        QVERIFY(web.listen());
        QVERIFY(lobby.listen());
        copyTree(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), home.filePath(QStringLiteral("skins")));
        const QString ini = home.filePath(QStringLiteral("qx.ini"));
        Ini::WriteIni(ini, "general", "webhost", web.hostAndPort());
        Ini::WriteIni(ini, "paths", "lobbylevels", "2101,2102");
        web.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\nhttp://x/a.zip\r\n");
        web.serve("/qxserver/list.php",
                  "newserver\nLocal lobby\n127.0.0.1\n" + QByteArray::number(lobby.port()) + "\n");

        registry.driveC = home.filePath(QStringLiteral("c"));
        registry.installGame("C:\\Games\\Populous");
        languageFile = languageFileOfSize(740, 0);
        for (const auto &[name, bytes] : {std::pair<const char *, QByteArray>{"poptb.exe", "MZ"},
                                          {"levels/levl2101.dat", filler('e', 1500)},
                                          {"levels/levl2101.hdr", header('f')},
                                          {"levels/levl2102.hdr", header('g')},
                                          {"language/LANG00.DAT", languageFile}}) {
            QVERIFY(QDir().mkpath(QFileInfo(gameFile(name)).path()));
            writeFile(gameFile(name), bytes);
        }
        const QString packs = home.filePath(QStringLiteral("mappacks"));
        QVERIFY(QDir().mkpath(packs));
        const QString pack = QDir(packs).filePath(QStringLiteral("onelevel.kaf"));
        QVERIFY(KafPackBuilder::build(
            pack, {{"mappack.txt", "PACKCREATOR:tester\r\nLEVEL:\r\nNAME: Only\r\nDAT: l1.dat\r\nHDR: l1.hdr\r\n\r\n"
                                   "LANG 3:Three\r\n"},
                   {"l1.dat", filler('4', 1800)},
                   {"l1.hdr", header('5')}}));
        QFile f(pack);
        QVERIFY(f.open(QIODevice::ReadOnly));
        mappack = crc8(clsCRC32::ofBytes(f.readAll()));

        QList<QByteArray> users{"USER 1 hosting_hal 198.51.100.4 user 11 00-11-22-33-44-55",
                                "USER 2 joining_jo 198.51.100.5 user 12 00-1A-2B-3C-4D-5E",
                                "USERSTATE 1 HOST 4 NONE"};
        if (!host)
            users.append("USERSTATE 2 CLIENT 1 1");
        lobby.scriptLogin(host ? HostSlot : JoinSlot, users);
        qputenv("ZORBEL_HOME", home.path().toLocal8Bit());
        ClientApp::TestPorts ports;
        ports.hutPing = freePort();
        ports.points = freePort(QHostAddress(QHostAddress::LocalHost));
        app = std::make_unique<ClientApp>(platform(), ports);
        qunsetenv("ZORBEL_HOME");
        QVERIFY(app->Main());
        // Nothing that a lobby message does may wait for the user.
        dialogs.mustNotWait = [this] { return app->dispatcher().isHandling(); };
        app->loginForm().UsernameField->setText(host ? QStringLiteral("hosting hal") : QStringLiteral("joining jo"));
        app->loginForm().PasswordField->setText(QStringLiteral("x"));
        app->loginForm().Loginme->click();
        QTRY_VERIFY_WITH_TIMEOUT(lobby.scriptDone(0), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(app->lobbyForm().isVisible(), 5000);
        const QByteArray state = host ? "HOST" : "CLIENT";
        QTRY_VERIFY(app->state().own() && app->state().own()->State == state);
        QVERIFY(lobby.waitForMessage(0, "MOTD"));
        dialogs.clear();
    }

    int count(const QByteArray &message) const { return int(lobby.messages(0).count(message)); }
};

// Runs `step` at each turn of the event loop, a nested one's included, for as
// long as it returns true: each turn handles the events posted before it, so
// the step runs once in every event run of the launch.
class EachTurn : public QObject
{
public:
    explicit EachTurn(std::function<bool()> step) : m_step(std::move(step)) { post(); }

private:
    void post()
    {
        QMetaObject::invokeMethod(
            this, [this] {
                if (m_step())
                    post();
            },
            Qt::QueuedConnection);
    }
    std::function<bool()> m_step;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_LaunchExit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exitDuringTheLaunch_data();
    void exitDuringTheLaunch();
    void packMessageDuringTheGame();
    void exitUnloadsEveryWindow();
    void launchAfterTheGameEnds_data();
    void launchAfterTheGameEnds();
};

void tst_LaunchExit::exitDuringTheLaunch_data()
{
    QTest::addColumn<int>("run");          // the launch's event run the exit comes in
    QTest::addColumn<QByteArray>("point");
    QTest::addColumn<bool>("bySignal");
    for (const bool bySignal : {false, true}) {
        const char *how = bySignal ? "signal" : "window close";
        QTest::addRow("language step, file written, %s", how) << 1 << QByteArray("language step") << bySignal;
        QTest::addRow("language step, file copied, %s", how) << 2 << QByteArray("language step") << bySignal;
        QTest::addRow("after the installs, %s", how) << 3 << QByteArray("after the installs") << bySignal;
        QTest::addRow("after the start, %s", how) << 4 << QByteArray("after the start") << bySignal;
    }
}

void tst_LaunchExit::exitDuringTheLaunch()
{
    QFETCH(int, run);
    QFETCH(QByteArray, point);
    QFETCH(bool, bySignal);
    LaunchClient c;
    c.start(true);
    if (QTest::currentTestFailed())
        return;
    ClientApp &app = *c.app;
    c.lobby.send(0, "MAPPACK 1 " + c.mappack);
    QVERIFY(c.lobby.waitForMessage(0, "MAPPACKOK TRUE"));
    QTRY_COMPARE(app.state().own()->Mappack, c.mappack);

    // The launch is the lobby message being handled; the exit comes in its
    // run-th event run.
    int runs = 0;
    QByteArray where;
    bool refused = false;
    EachTurn probe([&] {
        if (!app.dispatcher().isHandling() || ++runs < run)
            return true;
        where = !c.games.calls.isEmpty() ? "after the start"
                : readAll(c.gameFile("language/LANG00.DAT")) != c.languageFile ? "after the installs"
                                                                                 : "language step";
        if (bySignal) {
            app.endRequested();
            refused = !app.exiting();
        } else {
            refused = !app.lobbyForm().close();
        }
        return false;
    });
    c.lobby.send(0, "EAEXECHOST 4");
    QVERIFY(c.lobby.waitForMessage(0, "POPULOUS ON", 10000));

    QCOMPARE(where, point);
    QVERIFY(refused);
    QVERIFY(!app.exiting());
    QVERIFY(app.lobbyForm().isVisible());
    const QList<FakeDialogs::Question> boxes = c.dialogs.messages();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, QString::fromLatin1(ClientExit::RunningMessage));
    QVERIFY(!boxes[0].waited);
    QCOMPARE(c.dialogs.waitedWhileHandling.size(), 0);
    QCOMPARE(c.games.calls.size(), 1);
    QVERIFY(app.state().Game.Session.running());
    // The patched language file is the pack's while the game runs.
    QVERIFY(readAll(c.gameFile("language/LANG00.DAT")) != c.languageFile);

    // The game is watched: its end is reported and its files put back; then
    // the client may exit.
    c.games.exitGame();
    QVERIFY(c.lobby.waitForMessage(0, "POPULOUS OFF", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!app.state().Game.Session.underWay(), 5000);
    QCOMPARE(readAll(c.gameFile("language/LANG00.DAT")), c.languageFile);
    QVERIFY(app.ExitClient());
    QVERIFY(app.exiting());
    QCOMPARE(c.games.calls.size(), 1);
}

// The joiner's hut has no map pack at the launch, so the launch backs up the
// level headers; while the game runs the host picks a pack the joiner has.
// The end of the game goes by the launch's record, not by the hut's flag of
// now, and the game folder is as it was.
void tst_LaunchExit::packMessageDuringTheGame()
{
    LaunchClient c;
    c.start(false);
    if (QTest::currentTestFailed())
        return;
    ClientApp &app = *c.app;
    c.lobby.send(0, "MAPPACK 1 OFF");
    QVERIFY(c.lobby.waitForMessage(0, "MAPPACKOK TRUE"));
    QVERIFY(!app.state().Hut.HutMappackOn);
    const Snapshot before = snapshot(c.gameFolder());

    c.lobby.send(0, "EAEXECJOIN 4 127.0.0.1");
    QVERIFY(c.lobby.waitForMessage(0, "POPULOUS ON", 10000));
    QVERIFY(app.state().Game.Session.launched().LevelHeadersBackedUp);

    c.lobby.send(0, "MAPPACK 1 " + c.mappack);
    QTRY_COMPARE_WITH_TIMEOUT(c.count("MAPPACKOK TRUE"), 2, 5000);
    QVERIFY(app.state().Hut.HutMappackOn);

    c.games.exitGame();
    QVERIFY(c.lobby.waitForMessage(0, "POPULOUS OFF", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!app.state().Game.Session.underWay(), 5000);
    QCOMPARE(difference(before, snapshot(c.gameFolder())), QString());
    QVERIFY(app.ExitClient());
}

// The exit takes every window off the screen, the smiley picker and the
// bad-word list included.
void tst_LaunchExit::exitUnloadsEveryWindow()
{
    LaunchClient c;
    c.start(false);
    if (QTest::currentTestFailed())
        return;
    auto *smileys = c.app->lobbyForm().findChild<QToolButton *>(QStringLiteral("cmdSmileys"));
    auto *words = c.app->lobbyForm().findChild<QPushButton *>(QStringLiteral("cmdEditFilter"));
    QVERIFY(smileys && words);
    smileys->click();
    words->click();
    QStringList shown;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            shown << QString::fromLatin1(w->metaObject()->className());
    }
    QVERIFY2(shown.contains(QStringLiteral("frmSmileys")), qPrintable(shown.join(u' ')));
    QVERIFY2(shown.contains(QStringLiteral("FrmLanguageList")), qPrintable(shown.join(u' ')));

    QVERIFY(c.app->ExitClient());
    shown.clear();
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            shown << QString::fromLatin1(w->metaObject()->className());
    }
    QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u' ')));
}

void tst_LaunchExit::launchAfterTheGameEnds_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<QByteArray>("when");
    for (const bool host : {true, false}) {
        for (const char *when : {"with the game's end", "after the game's end"})
            QTest::addRow("%s, %s", host ? "host" : "joiner", when) << host << QByteArray(when);
    }
}

// The lobby sends a launch message again as the game ends, or after it: the
// client, idle since its BEIDLE, starts no second game and says why; when the
// player joins (hosts) again, a launch goes as ever.
void tst_LaunchExit::launchAfterTheGameEnds()
{
    QFETCH(bool, host);
    QFETCH(QByteArray, when);
    LaunchClient c;
    c.start(host);
    if (QTest::currentTestFailed())
        return;
    ClientApp &app = *c.app;
    const QByteArray own = QByteArray::number(host ? HostSlot : JoinSlot);
    const QByteArray launch = host ? "EAEXECHOST 4" : "EAEXECJOIN 4 127.0.0.1";
    const auto chat = [&app] {
        return qobject_cast<ChatView *>(app.lobbyForm().placed(LobbyForm::Place::ChatView))->toPlainText();
    };
    c.lobby.send(0, launch);
    QVERIFY(c.lobby.waitForMessage(0, "POPULOUS ON", 10000));
    c.lobby.send(0, "USERSTATE " + own + " GAMING");
    QTRY_COMPARE(app.state().own()->State, QByteArray("GAMING"));

    if (when == "with the game's end")
        c.lobby.respond("POPULOUS", [&](int client, const QList<QByteArray> &w) {
            if (w.value(1) == "OFF")
                c.lobby.send(client, launch);
        });
    c.games.exitGame();
    QVERIFY(c.lobby.waitForMessage(0, "POPULOUS OFF", 10000));
    QTRY_VERIFY_WITH_TIMEOUT(!app.state().Game.Session.underWay(), 5000);
    if (when == "after the game's end")
        c.lobby.send(0, launch);
    QTRY_VERIFY_WITH_TIMEOUT(chat().contains(QLatin1String("launch message is ignored")), 5000);
    // The lobby takes the leaving in; a launch message then still starts nothing.
    c.lobby.send(0, "USERSTATE " + own + " IDLE");
    c.lobby.send(0, launch);
    QTRY_COMPARE_WITH_TIMEOUT(chat().count(QLatin1String("launch message is ignored")), 2, 5000);
    QCOMPARE(c.games.calls.size(), 1);
    QCOMPARE(c.count("POPULOUS ON"), 1);
    QVERIFY(!app.state().Game.Session.underWay());

    // The player joins (hosts) again with real clicks, and the lobby answers;
    // joining checks for the executable the options chose.
    writeFile(c.gameFile(app.state().Setup.GameExeName.constData()), "MZ");
    c.lobby.respond("BEHOST", [&](int client, const QList<QByteArray> &) {
        c.lobby.send(client, "USERSTATE " + own + " HOST 2 NONE");
    });
    c.lobby.respond("BECLIENT", [&](int client, const QList<QByteArray> &w) {
        c.lobby.send(client, "USERSTATE " + own + " CLIENT " + w.value(1) + ' ' + w.value(2));
    });
    if (host) {
        auto *buttons = qobject_cast<HutButtons *>(app.lobbyForm().placed(LobbyForm::Place::HutButtons));
        auto *create = qobject_cast<CreateHutPanel *>(app.lobbyForm().placed(LobbyForm::Place::CreateHutPanel));
        QTest::mouseClick(buttons->cmdHost, Qt::LeftButton, {}, buttons->cmdHost->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(create->isVisible(), 5000);
        QTest::mouseClick(create->Player[0], Qt::LeftButton, {}, create->Player[0]->rect().center());
        QTRY_COMPARE_WITH_TIMEOUT(app.state().own()->State, QByteArray("HOST"), 5000);
    } else {
        QVERIFY(doubleClickFreePlace(app.lobbyForm(), HostSlot).isValid());
        QTRY_COMPARE_WITH_TIMEOUT(app.state().own()->State, QByteArray("CLIENT"), 5000);
    }
    c.lobby.send(0, launch);
    QTRY_COMPARE_WITH_TIMEOUT(c.count("POPULOUS ON"), 2, 10000);
    QCOMPARE(c.games.calls.size(), 2);
    c.games.exitGame();
    QTRY_VERIFY_WITH_TIMEOUT(!app.state().Game.Session.underWay(), 10000);
}

QTEST_MAIN(tst_LaunchExit)
#include "tst_launchexit.moc"
