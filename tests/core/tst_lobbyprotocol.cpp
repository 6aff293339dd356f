/*
 * Checks the client's lobby login against a scripted local server, from the version check through
 * every login result. Each test builds a Client that wires a LobbyConnection, a Dispatcher,
 * LobbyProtocol and UserStateHandlers around one shared ClientState. The Client's signal
 * connections record status texts, accepted logins, closes and user-list resets. The tests then
 * compare what the server received with the client's state and counters. Members are built in
 * declaration order, so state and dispatcher must stay declared before the connection, protocol
 * and handlers that take references to them.
 */
#include "core/ClientState.h"
#include "core/Dispatcher.h"
#include "core/LobbyConnection.h"
#include "core/LobbyEvents.h"
#include "core/LobbyProtocol.h"
#include "core/UserStateHandlers.h"
#include "core/util/Text.h"
#include "tests/fixtures/FakeMacAddress.h"
#include "tests/fixtures/LobbyServer.h"

#include <QSignalSpy>
#include <QTest>

// The opening exchange against the scripted lobby server: "VERSION 10", the
// login command, and the client's reaction to every login result.
class tst_LobbyProtocol : public QObject
{
    Q_OBJECT

    struct Client
    {
        // Shared by the connection, the protocol and the user-state handlers, so a login result
        // seen by one is visible to the others.
        ClientState state;
        Dispatcher dispatcher;
        LobbyConnection connection{state, dispatcher};
        // Six raw bytes that the protocol turns into the dash-separated upper-case hex form
        // "00-1A-2B-3C-4D-5E", as openingExchange checks through LocalMAC.
        FakeMacAddress mac{QByteArray("\x00\x1A\x2B\x3C\x4D\x5E", 6)};
        LobbyProtocol protocol{state, connection, mac};
        LobbyEvents events;
        UserStateHandlers userState{state, connection, events};
        // Texts from both the protocol and the connection land here in arrival order, so the tests
        // can check the last one or the whole run.
        QByteArrayList statuses;
        int accepted = 0;
        int closed = 0;
        int resets = 0;
        // Stays -1 unless loginAccepted fires; it then holds the user count at that moment, which
        // shows whether the list was already cleared.
        qint32 usersWhenAccepted = -1;

        Client()
        {
            // Both handler sets go on the same dispatcher, so a message from the server reaches
            // whichever of them claims its keyword.
            protocol.registerHandlers(dispatcher);
            userState.registerHandlers(dispatcher);
            // The client's own reset: the one the user-state handlers give.
            protocol.setResetForNewLogin([this] { userState.resetForNewLogin(); });
            // Every userListChanged emission counts as one reset; a successful login is expected
            // to give exactly one, and a refused one none.
            QObject::connect(&events, &LobbyEvents::userListChanged, [this] { ++resets; });
            QObject::connect(&protocol, &LobbyProtocol::status,
                             [this](const QByteArray &t) { statuses.append(t); });
            QObject::connect(&connection, &LobbyConnection::status,
                             [this](const QByteArray &t) { statuses.append(t); });
            QObject::connect(&protocol, &LobbyProtocol::loginAccepted, [this] {
                ++accepted;
                usersWhenAccepted = state.Users.UserCount();
            });
            QObject::connect(&connection, &LobbyConnection::closed, [this] { ++closed; });
            // The space matters: the LOGIN command carries "john_doe", while the status line keeps
            // "john doe".
            state.CurrentUser.Name = "john doe";
            state.CurrentUser.PasswordHash = Text::MD5String("secret");
        }
        void connectTo(LobbyServer &server)
        {
            // macNotFound calls this several times on one Client; the server fixture numbers the
            // connections 0, 1, 2 in that order.
            connection.connectToServer(LobbyServer::host(), server.port());
        }
    };

private Q_SLOTS:
    void loginCommandBytes()
    {
        // The name's space becomes an underscore, and the four fields are joined by single blanks;
        // the hash text is compared as it stands.
        QCOMPARE(LobbyProtocol::loginCommand("john doe", Text::MD5String("secret"), "127.0.0.1",
                                             "00-1A-2B-3C-4D-5E"),
                 QByteArray("LOGIN john_doe "
                            "60908D905D5D645F908E8F5B905B915B63908C8D6261645B8F5D8C6190906164 "
                            "127.0.0.1 00-1A-2B-3C-4D-5E"));
    }

    void openingExchange()
    {
        LobbyServer server;
        QVERIFY(server.listen());
        // The fixture plays the whole login and answers with slot 7 and one USER line for that
        // slot.
        server.scriptLogin(7, {"USER 7 john_doe 127.0.0.1 user 17 00-1A-2B-3C-4D-5E"});
        Client client;
        // Leftovers of an earlier session are gone after the new login.
        client.state.Users.growTo(30)->Name = "ghost";
        client.state.Rooms.entry(5)->Name = "old";

        client.connectTo(server);
        QTRY_VERIFY_WITH_TIMEOUT(server.scriptDone(0), 5000);
        QCOMPARE(server.scriptErrors(), QStringList());
        // USERLIST is sent only after the login is accepted, and after nothing else, so exactly
        // three messages arrive.
        QCOMPARE(server.messages(0),
                 (QByteArrayList{"VERSION 10",
                                 "LOGIN john_doe "
                                 "60908D905D5D645F908E8F5B905B915B63908C8D6261645B8F5D8C6190906164 "
                                 "127.0.0.1 00-1A-2B-3C-4D-5E",
                                 "USERLIST"}));
        QCOMPARE(client.state.CurrentUser.OwnSlot, 7);
        QCOMPARE(client.accepted, 1);
        QCOMPARE(client.closed, 0);
        // Cleared once, and the views told, before the lobby view is set up.
        QCOMPARE(client.resets, 1);
        // Zero rather than 30 proves the old users were cleared before loginAccepted was emitted.
        QCOMPARE(client.usersWhenAccepted, 0);
        // Retried because the USER line may be handled after the script counts as done; the list
        // counts up to the highest slot filled, so slot 7 gives a count of 7.
        QTRY_COMPARE(client.state.Users.UserCount(), 7);
        QCOMPARE(client.state.Users.at(7)->Name, QByteArray("john_doe"));
        QVERIFY(!client.state.Rooms.at(5));
        QCOMPARE(client.statuses,
                 (QByteArrayList{"Connected, checking version... (10)",
                                 "Version ok! Logging in as john doe...",
                                 "Login OK! Requesting userlist..."}));
        // The MAC fixture records which address it was asked about; here it is the local end of
        // the loopback connection.
        QCOMPARE(client.protocol.LocalMAC(), QByteArray("00-1A-2B-3C-4D-5E"));
        QCOMPARE(client.mac.asked.value(0), QHostAddress(QStringLiteral("127.0.0.1")));
    }

    // Only the exact reply "VERSION OK" is accepted; lower case, a missing word, another word or a
    // doubled blank are all refused.
    void wrongVersion_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("lower case ok") << QByteArray("VERSION ok");
        QTest::newRow("no word") << QByteArray("VERSION");
        QTest::newRow("other") << QByteArray("VERSION OLD");
        QTest::newRow("two blanks") << QByteArray("VERSION  OK");
    }

    void wrongVersion()
    {
        QFETCH(QByteArray, answer);
        LobbyServer server;
        QVERIFY(server.listen());
        // After a refused version the client sends END and never LOGIN.
        server.expect("VERSION 10", {answer});
        server.expect("END");
        Client client;
        client.connectTo(server);
        QTRY_VERIFY_WITH_TIMEOUT(server.scriptDone(0), 5000);
        QCOMPARE(server.messages(0), (QByteArrayList{"VERSION 10", "END"}));
        QCOMPARE(client.statuses.last(), QByteArray("Wrong version!"));
        // The connection stays open until the server closes it.
        QVERIFY(client.connection.isConnected());
        // The close is counted once the server drops the connection.
        server.disconnectClient(0);
        QTRY_COMPARE(client.closed, 1);
    }

    // Without a MAC the command ends in a blank; a later login keeps the last one found.
    void macNotFound()
    {
        LobbyServer server;
        QVERIFY(server.listen());
        // Only VERSION is answered, so each connection stops after sending LOGIN, and two messages
        // per connection mark the end.
        server.respond("VERSION", [&](int c, const QByteArrayList &) { server.send(c, "VERSION OK"); });
        Client client;
        // An empty byte string stands for no MAC being found; the LOGIN then ends in the IP and a
        // trailing blank.
        client.mac.bytes.clear();
        client.connectTo(server);
        QTRY_COMPARE_WITH_TIMEOUT(server.messages(0).size(), 2, 5000);
        QVERIFY(server.messages(0)[1].endsWith(" 127.0.0.1 "));

        client.mac.bytes = QByteArray("\x01\x02\x03\x04\x05\x06", 6);
        client.connectTo(server);
        QTRY_COMPARE_WITH_TIMEOUT(server.messages(1).size(), 2, 5000);
        client.mac.bytes.clear();
        client.connectTo(server);
        QTRY_COMPARE_WITH_TIMEOUT(server.messages(2).size(), 2, 5000);
        // The bytes found on the second connection, 01-02-03-04-05-06, are still sent on the
        // third, which found none.
        QVERIFY(server.messages(2)[1].endsWith(" 127.0.0.1 01-02-03-04-05-06"));
    }

    // Codes 2 to 11 set their own text and close. Code 12 closes but leaves the previous text.
    // "3x" is read as 3 from its leading digits. Zero, a negative number or no number change
    // nothing and keep the connection open.
    void loginCodes_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("closes");
        // The status shown just before the LOGIN reply arrives, which is the one that stays when a
        // code sets no text.
        const QByteArray previous = "Version ok! Logging in as john doe...";
        QTest::newRow("2") << QByteArray("2") << QByteArray("Username not registered!") << true;
        QTest::newRow("3") << QByteArray("3") << QByteArray("Invalid password!") << true;
        QTest::newRow("4") << QByteArray("4") << QByteArray("IP already used!") << true;
        QTest::newRow("5") << QByteArray("5") << QByteArray("User already online!") << true;
        QTest::newRow("6") << QByteArray("6") << QByteArray("Internal error!") << true;
        QTest::newRow("7") << QByteArray("7") << QByteArray("Unknown error!") << true;
        QTest::newRow("8") << QByteArray("8") << QByteArray("Account not verified, check your e-mail") << true;
        QTest::newRow("9") << QByteArray("9") << QByteArray("You are banned!") << true;
        QTest::newRow("10") << QByteArray("10")
                            << QByteArray("Invalid username! Please only use normal characters!") << true;
        QTest::newRow("11") << QByteArray("11") << QByteArray("BETA Testers Only!") << true;
        QTest::newRow("12 keeps the text") << QByteArray("12") << previous << true;
        QTest::newRow("3 with junk") << QByteArray("3x") << QByteArray("Invalid password!") << true;
        QTest::newRow("0 changes nothing") << QByteArray("0") << previous << false;
        QTest::newRow("-4 changes nothing") << QByteArray("-4") << previous << false;
        QTest::newRow("no number") << QByteArray("abc") << previous << false;
    }

    void loginCodes()
    {
        QFETCH(QByteArray, code);
        QFETCH(QByteArray, status);
        QFETCH(bool, closes);
        LobbyServer server;
        QVERIFY(server.listen());
        server.expect("VERSION 10", {"VERSION OK"});
        // Matched on the first word only, because the LOGIN line carries a hash; PROBE follows the
        // reply as a marker.
        server.expectWord("LOGIN", {"LOGIN " + code + " 3", "PROBE"});
        Client client;
        bool probed = false;
        // Seeing PROBE handled shows that the client went on reading after a code it ignored.
        client.dispatcher.on("PROBE", [&](const LobbyMessage &) { probed = true; });
        client.connectTo(server);
        QTRY_VERIFY_WITH_TIMEOUT(server.scriptDone(0), 5000);
        // For closing codes the client's side closes, and the server sees the disconnect too.
        if (closes) {
            QTRY_COMPARE(client.closed, 1);
            QVERIFY(!client.connection.isConnected());
            QTRY_VERIFY(!server.isConnected(0));
        } else {
            QTRY_VERIFY(probed);
            QCOMPARE(client.closed, 0);
            QVERIFY(client.connection.isConnected());
        }
        QCOMPARE(client.statuses.last(), status);
        // In no row does any sign of a successful login appear: no acceptance, no reset, slot 0,
        // and no USERLIST request.
        QCOMPARE(client.accepted, 0);
        QCOMPARE(client.resets, 0);
        QCOMPARE(client.state.CurrentUser.OwnSlot, 0);
        QVERIFY(!server.messages(0).contains("USERLIST"));
    }
};

QTEST_GUILESS_MAIN(tst_LobbyProtocol)
#include "tst_lobbyprotocol.moc"
