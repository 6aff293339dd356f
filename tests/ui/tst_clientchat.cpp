// Two whole clients, as main() composes them, in the development lobby's
// chat: Main, a passworded room and a private message, typed into the real
// widgets.
#include "core/ui/ClientApp.h"
#include "core/ui/LoginForm.h"
#include "core/util/Ini.h"
#include "core/util/Text.h"
#include "lobby/ChatLog.h"
#include "lobby/ChatLogs.h"
#include "lobby/ui/ChatButtons.h"
#include "lobby/ui/ChatInputLine.h"
#include "lobby/ui/ChatView.h"
#include "lobby/ui/CreateRoomPanel.h"
#include "lobby/ui/LobbyForm.h"
#include "lobby/ui/RoomListView.h"
#include "platform/UrlDownload.h"
#include "tests/fixtures/ChatLobby.h"
#include "tests/fixtures/LobbyServer.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/ui/ClientFolder.h"
#include "tests/ui/FakeClientPlatform.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One whole client on the fake platform services; start() builds it and finds its lobby window,
// and the helpers reach that window's placed widgets.
struct Client : FakeClientPlatform
{
    std::unique_ptr<ClientApp> app;
    LobbyForm *form = nullptr;

    void start(const QString &home)
    {
        // Read when the ClientApp is built, so it must be set first; both clients in a test share
        // the same folder, and cleanup() unsets it.
        qputenv("ZORBEL_HOME", home.toLocal8Bit());
        app = std::make_unique<ClientApp>(platform());
        // Main() is true once start-up has reached the login window.
        QVERIFY(app->Main());
        // This client's lobby window is the one showing its chat logs.
        const auto &logs = dynamic_cast<ChatLogs &>(app->chat());
        // Both clients share one QApplication, so allWidgets() returns both lobbies; the window is
        // picked whose chat view shows this client's Main log.
        for (QWidget *w : QApplication::allWidgets()) {
            auto *view = qobject_cast<ChatView *>(w);
            if (view && view->document() == logs.log(0)->document())
                form = qobject_cast<LobbyForm *>(view->window());
        }
        // form stays null if no such view exists, and the test fails here.
        QVERIFY(form);
    }

    void login(const QString &name)
    {
        app->loginForm().UsernameField->setText(name);
        app->loginForm().PasswordField->setText(QStringLiteral("x"));
        app->loginForm().Loginme->click();
        // The login window hides once the lobby has been reached; five seconds at most.
        QTRY_VERIFY_WITH_TIMEOUT(!app->loginForm().isVisible(), 5000);
    }

    // qobject_cast returns null when the widget in that place is not a T.
    template<typename T> T *widget(LobbyForm::Place place) { return qobject_cast<T *>(form->placed(place)); }
    ChatInputLine *input() { return widget<ChatInputLine>(LobbyForm::Place::ChatInput); }
    ChatView *view() { return widget<ChatView>(LobbyForm::Place::ChatView); }
    RoomListView *rooms() { return widget<RoomListView>(LobbyForm::Place::RoomList); }
    ChatLogs &logs() { return dynamic_cast<ChatLogs &>(app->chat()); }
    // An empty string for a room that has no log yet.
    QString log(qint16 room) { return logs().log(room) ? logs().log(room)->plainText() : QString(); }

    void say(const QString &text)
    {
        QTest::keyClicks(input(), text);
        QTest::keyClick(input(), Qt::Key_Return);
    }
    void clickRoom(int row)
    {
        // Clicks the centre of the row's rectangle on the viewport.
        QTest::mouseClick(rooms()->viewport(), Qt::LeftButton, {}, rooms()->visualItemRect(rooms()->item(row)).center());
    }
};

// The user's home, and with it the per-user data folder that holds the
// send-lock marker, moved to a folder of the test's own for as long as it
// lives, so that no other test's client ever sees this one's lock.
struct OwnHome
{
    // Declared before saved, so the folder exists first and is removed only after the destructor
    // body has put HOME back.
    QTemporaryDir dir;
    // The old HOME is read when the member is initialised, before the constructor body replaces
    // it.
    QByteArray saved = qgetenv("HOME");

    OwnHome() { qputenv("HOME", dir.path().toLocal8Bit()); }
    ~OwnHome() { qputenv("HOME", saved); }
};

} // namespace

class tst_ClientChat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Test mode moves QStandardPaths locations away from the user's real ones; the marker path
        // in the flood test is built from them.
        QStandardPaths::setTestModeEnabled(true);   // the send-lock marker stays out of the user's data
        // Every page fetch is bounded by 3000, so a page that fails cannot hold a test long.
        UrlDownload::setDefaultTimeout(3000);
    }
    // Each test starts without the previous test's home folder.
    void cleanup() { qunsetenv("ZORBEL_HOME"); }

    void twoClientsChat()
    {
        ClientFolder home;
        WebHost web;
        QVERIFY(web.listen());
        LobbyServer lobby;
        QVERIFY(lobby.listen());
        lobby.actAsSimpleLobby();
        // Chat handling added on top of the simple lobby's any-login behaviour.
        actAsChatLobby(lobby);
        // qx.ini must name the web host before any client starts and reads it.
        home.fill(web.hostAndPort());
        serveLoginPages(web, lobby.port());

        Client alice, bob;
        alice.start(home.path());
        alice.login(QStringLiteral("alice"));
        // Bob starts only after alice has logged in, so each login window belongs to one client at
        // a time.
        bob.start(home.path());
        bob.login(QStringLiteral("bob"));
        QTRY_VERIFY(alice.log(0).contains(QStringLiteral("Welcome to the development lobby.")));
        QTRY_VERIFY(bob.log(0).contains(QStringLiteral("Welcome to the development lobby.")));
        // One row only, Main, before any room exists.
        QCOMPARE(alice.rooms()->count(), 1);

        // Main, with a smiley.
        alice.say(QStringLiteral("hello bob :)"));
        const QString picture(QChar::ObjectReplacementCharacter);
        // The other client gets the line through the lobby, so QTRY waits; the sender's own view
        // already shows it.
        QTRY_VERIFY(bob.view()->toPlainText().endsWith("alice | hello bob " + picture + "\n"));
        QVERIFY(alice.view()->toPlainText().endsWith("alice | hello bob " + picture + "\n"));

        // A passworded room.
        // The button stands in the lobby panel's bottom row, where the layout puts it.
        auto *showRoom = alice.widget<QWidget>(LobbyForm::Place::ChatView)->window()->findChild<QPushButton *>(
            QStringLiteral("cmdShowRoomT"));
        // Found by object name in alice's window rather than through a LobbyForm place.
        QVERIFY(showRoom);
        QTest::mouseClick(showRoom, Qt::LeftButton, {}, showRoom->rect().center());
        auto *panel = alice.widget<CreateRoomPanel>(LobbyForm::Place::CreateRoomPanel);
        QVERIFY(panel->isVisible());
        QTest::keyClicks(panel->txtRoomName, QStringLiteral("war room"));
        QTest::keyClicks(panel->txtRoomPW, QStringLiteral("pw"));
        panel->cmdCreateRoom->click();
        // Both clients must see the new room before they click it.
        QTRY_COMPARE(bob.rooms()->count(), 2);
        QTRY_COMPARE(alice.rooms()->count(), 2);
        // The space in the typed name comes back as "_".
        QCOMPARE(bob.rooms()->item(1)->text(), QStringLiteral("war_room"));
        // The fake dialog answers the room's password question with "pw".
        alice.dialogs.inputs = {QStringLiteral("pw")};
        alice.clickRoom(1);
        bob.dialogs.inputs = {QStringLiteral("pw")};
        bob.clickRoom(1);
        QCOMPARE(bob.logs().RoomFocus(), qint16(1));
        QCOMPARE(bob.view()->document(), bob.logs().log(1)->document());
        bob.say(QStringLiteral("in the war room"));
        QTRY_VERIFY(alice.view()->toPlainText().endsWith(QStringLiteral("bob | in the war room\n")));
        // The room's line appears only in the room's own log, not in Main.
        QVERIFY(!alice.log(0).contains(QStringLiteral("war room")));

        // A private message from bob to alice.
        Q_EMIT bob.form->privateMessageRequested(1, "alice");
        // The prefix set by the request is still there after the send, ready for the next private
        // line.
        QCOMPARE(bob.input()->text(), QStringLiteral("/PVT alice: "));
        bob.say(QStringLiteral("psst"));
        QCOMPARE(bob.input()->text(), QStringLiteral("/PVT alice: "));
        QVERIFY(bob.view()->toPlainText().endsWith(QStringLiteral(" >> alice | psst\n")));
        // The receiver sees the line marked "(private)".
        QTRY_VERIFY(alice.view()->toPlainText().endsWith(QStringLiteral("bob | (private) psst\n")));
    }

    // Locked by a flood, then the own record replaced: by a login after a
    // lost connection to a server that sends no message of the day, or by a
    // new name for the own slot. The input takes typing again at once.
    void floodLockAfterTheOwnRecordIsReplaced_data()
    {
        QTest::addColumn<bool>("reconnect");
        QTest::addColumn<bool>("markerWritable");
        // Each row says whether the record is replaced by a reconnect and login, or by a rename,
        // and whether the data folder can be written.
        QTest::newRow("lost connection, new login") << true << true;
        QTest::newRow("lost connection, new login, data folder not writable") << true << false;
        QTest::newRow("own slot renamed") << false << true;
    }

    void floodLockAfterTheOwnRecordIsReplaced()
    {
        QFETCH(bool, reconnect);
        QFETCH(bool, markerWritable);
        OwnHome ownHome;
        const QString marker = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/sysisso.txt");
        // Proves the marker path lies inside this test's own home, away from every other test's.
        QVERIFY(marker.startsWith(ownHome.dir.path()));
        if (!markerWritable) {
            // Not even root makes a folder where a file stands.
            QFile blocker(ownHome.dir.filePath(QStringLiteral(".qttest")));
            // A plain file takes the name the data folder's parent would need, so the marker
            // cannot be written.
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }

        ClientFolder home;
        WebHost web;
        QVERIFY(web.listen());
        LobbyServer lobby;
        QVERIFY(lobby.listen());
        lobby.actAsSimpleLobby();
        actAsChatLobby(lobby);
        home.fill(web.hostAndPort());
        serveLoginPages(web, lobby.port());

        Client alice;
        alice.start(home.path());
        alice.login(QStringLiteral("alice"));
        QTRY_VERIFY(alice.log(0).contains(QStringLiteral("Welcome to the development lobby.")));
        for (int i = 0; i < 8; ++i)
            alice.say(QStringLiteral("spam"));
        // Waits until the lobby has received all eight lines before the lock is checked.
        QTRY_COMPARE(lobby.messages(0).count("SENDMSG " + Text::EncodeText("spam") + " 0"), qsizetype(8));
        QVERIFY(alice.input()->isReadOnly());
        // The marker exists exactly when its folder could be made.
        QCOMPARE(QFile::exists(marker), markerWritable);

        int connection = 0;
        if (reconnect) {
            // The lobby answers MOTD with nothing, so the new session has no message of the day.
            lobby.respond("MOTD", [](int, const QList<QByteArray> &) {});
            lobby.disconnectClient(0);
            QTRY_VERIFY(alice.app->loginForm().isVisible());
            alice.login(QStringLiteral("alice"));
            // The second accepted connection is number 1 in the lobby's message log.
            connection = 1;
            QTRY_VERIFY(lobby.messages(connection).contains("MOTD"));
        } else {
            // A USER line that renames the own slot on the same connection.
            lobby.send(0, "USER 1 alice_renamed 127.0.0.1 user 1001 00-00-00-00-00-01");
        }
        const QByteArray name = reconnect ? QByteArray("alice") : QByteArray("alice_renamed");
        // Waits until the replaced own record is in place under the expected name.
        QTRY_VERIFY(alice.app->state().own() && alice.app->state().own()->Name == name);
        QTRY_VERIFY(alice.form->isVisible());
        QVERIFY(alice.input()->isVisible());
        // Right after the replacement the input is writable and empty.
        QVERIFY(!alice.input()->isReadOnly());
        QCOMPARE(alice.input()->text(), QString());

        alice.say(QStringLiteral("free again"));
        // The line must reach the lobby on the connection currently in use.
        QVERIFY(lobby.waitForMessage(connection, "SENDMSG " + Text::EncodeText("free again") + " 0"));
        QCOMPARE(alice.input()->text(), QString());
        // Removed so that no lock is left in the test home.
        QFile::remove(marker);
    }
};

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(tst_ClientChat)
#include "tst_clientchat.moc"
