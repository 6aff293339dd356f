// A lost lobby connection ends what waits on it: the whole client, as main()
// composes it, in a made-up user's hut whose pack look-up hangs with chat
// lines queued behind it. The server closes the connection: the login window
// comes at once (not after the look-up's bound), no box speaks of the hut's
// packs, the queued lines are dropped, a download of the hut's other pack
// ends, and the next login is served as usual. A box about the hut on screen
// (a broken pack, a refused launch) goes with the hut: when the connection is
// lost, when the player leaves by the exit-hut picture, is set idle or joins
// another hut.
#include "core/Dispatcher.h"
#include "lobby/ChatLog.h"
#include "lobby/ChatLogs.h"
#include "tests/e2e/HutDownloadScene.h"

#include <QElapsedTimer>

using namespace HutDownloadScene;

namespace {

WebHost::Answer hanging()
{
    WebHost::Answer a;
    a.mode = WebHost::Answer::Mode::Stall;
    return a;
}

// A zip that comes a kilobyte at a time, for far longer than the test runs.
WebHost::Answer slowZip()
{
    WebHost::Answer a;
    a.body = QByteArray(512 * 1024, 'z');
    a.chunkBytes = 1024;
    a.chunkIntervalMs = 100;
    return a;
}

// The player leaves its hut by the exit-hut picture.
void leaveByExitPicture(Client &c, LobbyServer &lobby, int client)
{
    auto *exit = c.placed<QPushButton>(LobbyForm::Place::ExitHutButton);
    QVERIFY(exit && exit->isVisible());
    click(exit);
    QVERIFY(lobby.waitForMessage(client, "BEIDLE", 5000));
}

QString mainChat(Client &c)
{
    return static_cast<ChatLogs &>(c.app->chat()).log(0)->plainText();
}

} // namespace

class tst_LostLobby : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lostDuringAHangingLookUp_data()
    {
        QTest::addColumn<bool>("mapHangs");
        QTest::addColumn<bool>("mapDownloading");
        QTest::newRow("map pack look-up") << true << false;
        QTest::newRow("mod pack look-up") << false << false;
        QTest::newRow("mod pack look-up, the map pack downloading") << false << true;
    }
    void lostDuringAHangingLookUp()
    {
        QFETCH(bool, mapHangs);
        QFETCH(bool, mapDownloading);
        MadeUpHutScene s;
        s.start(mapHangs || mapDownloading ? "greenhills" : "OFF", mapHangs ? "OFF" : "fastshamans");
        if (QTest::currentTestFailed())
            return;
        const QByteArray page = mapHangs ? "/getmappack.php" : "/getmodpack.php";
        s.web.serveBy(page, [](const WebHost::Request &) { return hanging(); });
        s.web.serveBy("/packs/greenhills.zip", [](const WebHost::Request &) { return slowZip(); });
        Client &player = *s.player;
        Dispatcher &dispatcher = player.app->dispatcher();
        const QString zip = player.home.filePath(QStringLiteral("mappack.zip"));

        s.join();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(s.web.requestCount(page), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(dispatcher.isHeld(), 5000);
        if (mapDownloading) {
            // The map pack's look-up has answered: its download runs while
            // the mod pack's look-up holds the messages.
            QTRY_VERIFY_WITH_TIMEOUT(s.downloadButton(true)->isVisible() && s.downloadButton(true)->isEnabled(),
                                     5000);
            click(s.downloadButton(true));
            QVERIFY(s.lobby.waitForMessage(s.playerClient, "MAPPACKOK DOWNLOADING", 5000));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(zip), 5000);
        }
        QByteArray lines;
        for (int i = 0; i < 20; ++i)
            lines += "MSG Bram queued\xFFline\xFF" + QByteArray::number(i) + " x 0" + '\0';
        s.lobby.sendRaw(s.playerClient, lines);
        QTRY_VERIFY_WITH_TIMEOUT(dispatcher.pending() >= 20, 5000);
        QVERIFY(dispatcher.isHeld());
        QCOMPARE(player.dialogs.openCount(), 0);

        QElapsedTimer clock;
        clock.start();
        s.lobby.disconnectClient(s.playerClient);
        LoginForm &login = player.app->loginForm();
        // Well inside the look-up's bound.
        QTRY_VERIFY_WITH_TIMEOUT(login.isVisible(), 5000);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!player.form().isVisible());
        QVERIFY(login.Loginme->isEnabled());
        QCOMPARE(login.lblError->text(), QStringLiteral("The connection to the lobby server was lost."));
        QCOMPARE(player.dialogs.openCount(), 0);
        QVERIFY(player.dialogs.questions.isEmpty());
        QVERIFY(!dispatcher.isHeld());
        QCOMPARE(dispatcher.pending(), qsizetype(0));
        QVERIFY(!mainChat(player).contains(QStringLiteral("queued line")));
        // The download ended with the hut: nothing installed, its zip gone.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(zip), 5000);
        QVERIFY(!QFile::exists(player.home.filePath(QStringLiteral("mappacks/greenhills.kaf"))));
        QVERIFY(!mainChat(player).contains(QStringLiteral("download"), Qt::CaseInsensitive));

        // The next login is served: its messages are not held by the old look-up.
        login.UsernameField->setText(QStringLiteral("pia"));
        login.PasswordField->setText(QStringLiteral("x"));
        click(login.Loginme);
        QTRY_VERIFY_WITH_TIMEOUT(player.form().isVisible() && player.state().own(), 10000);
        const int client = clientNamed(s.lobby, "pia");
        QVERIFY(client >= 0);
        s.lobby.send(client, "MSG Bram welcome\xFF" "back x 0");
        QTRY_VERIFY_WITH_TIMEOUT(mainChat(player).contains(QStringLiteral("welcome back")), 5000);
        QVERIFY(!mainChat(player).contains(QStringLiteral("queued line")));
        QCOMPARE(player.dialogs.openCount(), 0);
        QVERIFY(player.dialogs.questions.isEmpty());
    }

    void launchRefusalGoesWithTheHut_data()
    {
        QTest::addColumn<bool>("connectionLost");   // else the host leaves by the exit-hut picture
        QTest::newRow("connection lost") << true;
        QTest::newRow("exit-hut picture") << false;
    }
    // The host's launch is refused while the joiner lacks the pack; the box
    // saying so goes with the host's hut.
    void launchRefusalGoesWithTheHut()
    {
        QFETCH(bool, connectionLost);
        HutScene s;
        s.enter();
        if (QTest::currentTestFailed())
            return;
        Client &host = *s.host;
        click(host.placed<HutButtons>(LobbyForm::Place::HutButtons)->cmdlaunch);
        QCOMPARE(host.dialogs.openCount(), 1);
        QCOMPARE(host.dialogs.openText(0), QStringLiteral("Not all users have mappack installed!"));
        if (connectionLost) {
            s.lobby.disconnectClient(s.hostClient);
            QTRY_VERIFY_WITH_TIMEOUT(host.app->loginForm().isVisible(), 5000);
        } else {
            leaveByExitPicture(host, s.lobby, s.hostClient);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(host.dialogs.openCount(), 0);
        QVERIFY(!s.lobby.messages(s.hostClient).contains("LAUNCH"));
    }

    void brokenPackBoxGoesWithTheHut_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("connection lost") << QByteArray("connection lost");
        QTest::newRow("exit-hut picture") << QByteArray("exit");
        QTest::newRow("set idle by the lobby") << QByteArray("idle");
        QTest::newRow("joins another hut") << QByteArray("another hut");
    }
    void brokenPackBoxGoesWithTheHut()
    {
        QFETCH(QByteArray, end);
        MadeUpHutScene s;
        s.start("greenhills", "OFF");
        if (QTest::currentTestFailed())
            return;
        // The web host knows no address for the pack: the box says it is broken.
        s.web.serveBy("/getmappack.php", [](const WebHost::Request &) { return WebHost::Answer(); });
        Client &player = *s.player;
        s.join();
        if (QTest::currentTestFailed())
            return;
        const QString broken = QStringLiteral("It appears this mappack is broken, report the problem to an admin!");
        QTRY_COMPARE_WITH_TIMEOUT(player.dialogs.openCount(), 1, 5000);
        QCOMPARE(player.dialogs.openText(0), broken);
        // A box that is not about the hut stays whatever becomes of it.
        player.dialogs.open(QStringLiteral("Not about the hut."));

        LoginForm &login = player.app->loginForm();
        if (end == "connection lost") {
            s.lobby.disconnectClient(s.playerClient);
            QTRY_VERIFY_WITH_TIMEOUT(login.isVisible(), 5000);
        } else if (end == "exit") {
            leaveByExitPicture(player, s.lobby, s.playerClient);
            if (QTest::currentTestFailed())
                return;
        } else if (end == "idle") {
            s.lobby.send(s.playerClient, "USERSTATE " + QByteArray::number(player.slot()) + " IDLE");
            QTRY_COMPARE_WITH_TIMEOUT(player.state().own()->State, QByteArray("IDLE"), 5000);
        } else {
            s.join(MadeUpHutScene::CoraSlot);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(player.dialogs.openCount(), 1);
        QCOMPARE(player.dialogs.openText(0), QStringLiteral("Not about the hut."));
        QCOMPARE(player.dialogs.waitedWhileHandling.size(), 0);
        if (end == "connection lost") {
            QVERIFY(!player.form().isVisible());
            QCOMPARE(login.lblError->text(), QStringLiteral("The connection to the lobby server was lost."));
        } else {
            QVERIFY(player.form().isVisible());
            QVERIFY(!s.area(true)->isVisible());
        }
    }
};

QTEST_MAIN(tst_LostLobby)
#include "tst_lostlobby.moc"
