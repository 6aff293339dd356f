// Every box that waits for the player's answer lets lobby messages run while
// it is open. A whole client, as main() composes it, opens each box the
// lobby window's clicks can open, and while it is on screen the lobby sends
// what changes the tables under it: a login in a high slot (the user table
// grows and its records move), a new login of the own user (both tables are
// cleared), the host leaving or changing the hut, the room changing. Under
// the sanitizers no record is read after it moved, and what the click does
// afterwards fits the tables as they are then.
#include "tests/e2e/HutDownloadScene.h"
#include "tests/e2e/HutTreeClicks.h"

#include <QListWidget>
#include <QtTest>

using namespace HutDownloadScene;

namespace {

enum class Box { HutPassword, WrongHutPassword, RoomPassword, RoomCloseRefused };

constexpr qint32 OwnSlot = 5;
constexpr qint32 HostSlot = 3;

// Handled by the client: the change a message makes can be seen.
bool handled(Client &c, const QByteArray &message)
{
    const QList<QByteArray> words = message.split(' ');
    const QByteArray &word = words.first();
    if (word == "USER")
        return c.state().Users.UserCount() >= words.value(1).toInt();
    if (word == "LOGIN")
        return c.state().Users.isEmpty() && c.state().Rooms.rooms().isEmpty();
    if (word == "USERSTATE") {
        const UserRecord *u = c.user(words.value(1).toInt());
        return u && u->State == words.value(2) && (words.size() < 5 || u->HutPassword == words.value(4));
    }
    if (word == "NWROOM") {
        const RoomRecord *r = c.state().Rooms.at(words.value(1).toInt());
        return r && r->Name == words.value(2) && r->Password == words.value(4);
    }
    return false;
}

// What the click sent that concerns huts and rooms (the new login's own
// USERLIST and the like left out).
QList<QByteArray> hutAndRoomCommands(LobbyServer &lobby, int client)
{
    QList<QByteArray> out;
    for (const QByteArray &m : lobby.messages(client)) {
        for (const char *word : {"BECLIENT", "KILLROOM", "NWROOM", "BEHOST"}) {
            if (m.startsWith(QByteArray(word) + ' '))
                out << (m.startsWith("BECLIENT ") ? m.left(m.lastIndexOf(' ')) : m);
        }
    }
    return out;
}

void clickRoom(Client &c, int row)
{
    auto *rooms = c.form().findChild<QListWidget *>(QStringLiteral("lstRooms"));
    QVERIFY(rooms);
    QTRY_VERIFY_WITH_TIMEOUT(rooms->count() > row && rooms->isVisible(), 5000);
    const QRect r = rooms->visualItemRect(rooms->item(row));
    QVERIFY(r.isValid());
    QTest::mouseClick(rooms->viewport(), Qt::LeftButton, {}, r.center());
}

} // namespace

class tst_BoxesUnderChanges : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void messageWhileBoxOpen_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QList<QByteArray>>("sent");   // BECLIENT without its place
        QTest::addColumn<int>("roomAfter");             // the room on screen afterwards

        const QByteArray higher = "USER 60000 Newcomer 10.0.0.9 user 77";
        const QByteArray newLogin = "LOGIN 1 5";
        const int hut = int(Box::HutPassword);
        const int wrong = int(Box::WrongHutPassword);
        const int room = int(Box::RoomPassword);
        const int close = int(Box::RoomCloseRefused);
        using L = QList<QByteArray>;
        QTest::newRow("hut password, a login in a higher slot: the join goes on")
            << hut << higher << L{"BECLIENT 3"} << 0;
        QTest::newRow("hut password, a new login of the own user") << hut << newLogin << L{} << 0;
        QTest::newRow("hut password, the host left") << hut << QByteArray("USERSTATE 3 IDLE") << L{} << 0;
        QTest::newRow("hut password, the host opened another hut")
            << hut << QByteArray("USERSTATE 3 HOST 2 other") << L{} << 0;
        QTest::newRow("wrong hut password, a login in a higher slot") << wrong << higher << L{} << 0;
        QTest::newRow("wrong hut password, a new login") << wrong << newLogin << L{} << 0;
        QTest::newRow("room password, a login in a higher slot: the room is entered")
            << room << higher << L{} << 1;
        QTest::newRow("room password, a new login of the own user") << room << newLogin << L{} << 0;
        QTest::newRow("room password, the room given another name")
            << room << QByteArray("NWROOM 1 other someone pw") << L{} << 0;
        QTest::newRow("room password, the room's password changed")
            << room << QByteArray("NWROOM 1 den someone other") << L{} << 0;
        QTest::newRow("room close refused, a login in a higher slot") << close << higher << L{} << 1;
        QTest::newRow("room close refused, a new login") << close << newLogin << L{} << 0;
    }
    void messageWhileBoxOpen()
    {
        QFETCH(int, box);
        QFETCH(QByteArray, message);
        QFETCH(QList<QByteArray>, sent);
        QFETCH(int, roomAfter);

        LobbyServer lobby;
        QVERIFY(lobby.listen());
        lobby.scriptLogin(OwnSlot, {"USER 3 hosting_hal 203.0.113.9 user 11 00-11-22-33-44-55",
                                    "USER 5 me 198.51.100.4 user 12 00-1A-2B-3C-4D-5E",
                                    "USERSTATE 3 HOST 4 secret", "NWROOM 1 den someone pw"});
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\nhttp://x/a.zip\r\n");
        web.serve("/qxserver/list.php",
                  "newserver\nLocal lobby\n127.0.0.1\n" + QByteArray::number(lobby.port()) + "\n");
        Client c(web.hostAndPort());
        c.start(QStringLiteral("me"));
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(c.user(HostSlot) && c.user(HostSlot)->HutPassword == "secret"
                                     && c.state().Rooms.at(1),
                                 5000);
        const int client = clientNamed(lobby, "me");
        QVERIFY(client >= 0);

        if (box == int(Box::RoomCloseRefused)) {
            // In the room first (its password given), then the close it may not do.
            c.dialogs.inputs = {QStringLiteral("pw")};
            clickRoom(c, 1);
            QTRY_COMPARE_WITH_TIMEOUT(c.state().CurrentUser.OwnSlot, OwnSlot, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(c.app->chat().RoomFocus(), qint16(1), 5000);
            c.dialogs.clear();
        }

        // The message comes while the box is open, and is handled there, as
        // the box's own event loop would handle it.
        bool delivered = false;
        const QString boxText = box == int(Box::WrongHutPassword) ? QStringLiteral("Wrong password!")
            : box == int(Box::RoomCloseRefused)                     ? QStringLiteral("Only the creator")
            : box == int(Box::RoomPassword)                         ? QStringLiteral("This room is passworded")
                                                                    : QStringLiteral("A password is required");
        c.dialogs.onQuestion = [&](const FakeDialogs::Question &q) {
            if (delivered || !q.text.contains(boxText))
                return;
            delivered = true;
            lobby.send(client, message);
            QVERIFY(QTest::qWaitFor([&] { return handled(c, message); }, 5000));
        };
        switch (Box(box)) {
        case Box::HutPassword:
            c.dialogs.inputs = {QStringLiteral("SECRET")};
            doubleClickFreePlace(c.form(), HostSlot);
            break;
        case Box::WrongHutPassword:
            c.dialogs.inputs = {QStringLiteral("guess")};
            doubleClickFreePlace(c.form(), HostSlot);
            break;
        case Box::RoomPassword:
            c.dialogs.inputs = {QStringLiteral("pw")};
            clickRoom(c, 1);
            break;
        case Box::RoomCloseRefused:
            QTest::mouseClick(c.named<QWidget>("cmdRoomClose"), Qt::LeftButton);
            break;
        }
        QVERIFY2(delivered, "the box was never opened");
        c.dialogs.onQuestion = nullptr;

        // Whatever the click sent is at the lobby once a mark sent after it is.
        c.app->connection().SendCommand("ZZMARK");
        QVERIFY(lobby.waitForMessage(client, "ZZMARK", 5000));
        QCOMPARE(hutAndRoomCommands(lobby, client), sent);
        QCOMPARE(c.app->chat().RoomFocus(), qint16(roomAfter));
        if (sent.isEmpty() && box == int(Box::HutPassword))
            QVERIFY(!c.dialogs.asked(QStringLiteral("Wrong password!")));
    }
};

QTEST_MAIN(tst_BoxesUnderChanges)
#include "tst_boxesunderchanges.moc"
