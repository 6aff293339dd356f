// The user and room table handlers, fed by the scripted lobby server over a
// real connection; the hut side is recorded through the hooks (and once
// through the real hut ping).
#include "core/ClientState.h"
#include "core/Dispatcher.h"
#include "core/HutPing.h"
#include "core/LobbyConnection.h"
#include "core/LobbyEvents.h"
#include "core/UserStateHandlers.h"
#include "tests/fixtures/LobbyServer.h"

#include <QSignalSpy>
#include <QTest>

// Tests UserStateHandlers by connecting a real LobbyConnection to the scripted LobbyServer,
// feeding it lobby lines and then checking the ClientState user and room tables, the LobbyEvents
// signals and the hut hooks. Each test builds a fresh Rig, calls start() to wait for the client's
// opening VERSION line, and then calls feed(). feed() sends a batch and returns once the SYNC sent
// after the batch has been counted. Because the lines travel over one connection and are handled
// in arrival order, each earlier line has been processed by then. The hut side is replaced by
// hooks that log their calls in hookCalls and toggle the listening and probe flags, which the
// query hooks report back, so each test can check which sockets would open or close and in what
// order.
class tst_UserState : public QObject
{
    Q_OBJECT

    struct Rig
    {
        ClientState state;
        Dispatcher dispatcher;
        LobbyEvents events;
        LobbyServer server;
        LobbyConnection connection{state, dispatcher};
        UserStateHandlers handlers{state, connection, events};
        QStringList hookCalls;
        // The host slot that hasLeftHutOf answers true for; -1 matches none of the slots the tests
        // use.
        qint32 leftHut = -1;
        QList<QByteArray> ownStateSets;   // the own State as each own USERSTATE set it
        // Raised by the SYNC handler; feed() waits for it to pass its value from before the send.
        int synced = 0;
        // Toggled by the open and close hooks and reported by pingHostListening and
        // pingProbeConnected, so the handlers see the effect of their own earlier calls.
        bool listening = false;
        bool probe = false;

        Rig()
        {
            // The lobby commands and the SYNC counter share one dispatcher, so a SYNC is only
            // counted after the lines that arrived before it have gone through the handlers.
            handlers.registerHandlers(dispatcher);
            dispatcher.on("SYNC", [this](const LobbyMessage &) { ++synced; });
            UserStateHandlers::Hooks hooks;
            hooks.sendOwnHutOptions = [this] { hookCalls << "options"; };
            hooks.openPingHost = [this] { hookCalls << "openHost"; listening = true; };
            hooks.closePingHost = [this] { hookCalls << "closeHost"; listening = false; };
            hooks.pingHostListening = [this] { return listening; };
            hooks.connectPingProbe = [this](const QByteArray &ip) {
                hookCalls << "probe " + QString::fromLatin1(ip);
                probe = true;
            };
            hooks.closePingProbe = [this] { hookCalls << "closeProbe"; probe = false; };
            hooks.pingProbeConnected = [this] { return probe; };
            hooks.showGamePanel = [this] { hookCalls << "showGame"; };
            hooks.leaveHut = [this] { hookCalls << "leaveHut"; };
            hooks.hasLeftHutOf = [this](qint32 hostSlot) { return hostSlot == leftHut; };
            // Snapshots the own record's State when the hook fires, reading the record at
            // CurrentUser.OwnSlot, so a test must set OwnSlot and announce that slot first.
            hooks.ownStateSet = [this] { ownStateSets << state.Users.at(state.CurrentUser.OwnSlot)->State; };
            handlers.setHooks(hooks);
        }

        // Returns false if the server cannot listen or the client's first line is not "VERSION
        // 10"; this also waits for the handshake, so later sends reach a connected client.
        bool start()
        {
            if (!server.listen())
                return false;
            connection.connectToServer(LobbyServer::host(), server.port());
            return server.waitForMessage(0, "VERSION 10");
        }

        // Sends the messages and waits until the client has handled them all.
        bool feed(const QList<QByteArray> &messages)
        {
            for (const QByteArray &m : messages)
                server.send(0, m);
            // The target is taken before SYNC is sent: with synced at 2, want is 3, and only this
            // batch's SYNC can reach it. After 5000 ms without it, feed returns false and the
            // calling QVERIFY fails.
            const int want = synced + 1;
            server.send(0, "SYNC");
            return QTest::qWaitFor([&] { return synced >= want; }, 5000);
        }

        // Waits until the server has every command the client sent so far.
        bool flushClient()
        {
            // Client commands reach the server in order, so once MARK arrives every command sent
            // before it, such as a BEIDLE, is already in the server's log.
            connection.SendCommand("MARK");
            return server.waitForMessage(0, "MARK");
        }
    };

private Q_SLOTS:
    void userGrowsTable();
    void userNoneKeepsOtherFields();
    void userOptionalFields_data();
    void userOptionalFields();
    void newNameResetsSlot();
    void nameLookupFollowsTheTable();
    void outOfRangeSlotsIgnored_data();
    void outOfRangeSlotsIgnored();
    void statusAndGameText();
    void hostGone_data();
    void hostGone();
    void joinerGetsOptions();
    void ownStateSetTellsTheHut();
    void pingSocketsFollowOwnState();
    void realHutPingListenerOpensAndCloses();
    void gamePanelOnlyForOwnHut();
    void nwroom_data();
    void nwroom();
    void packOkFields();
    void reconnectClearsTables();
};

// The table grows only as high as the highest slot announced and is filled with blank records
// below it; a lower slot updates in place.
void tst_UserState::userGrowsTable()
{
    Rig rig;
    QVERIFY(rig.start());
    QSignalSpy changed(&rig.events, &LobbyEvents::userChanged);
    QVERIFY(rig.feed({"USER 0 zero 1.1.1.1 user 1 m0"}));
    // Slot 0 on an empty table neither creates a record nor emits userChanged, so the spy stays at
    // 0.
    QVERIFY(rig.state.Users.isEmpty()); // an empty table stores nothing for slot 0
    QCOMPARE(changed.count(), 0);

    QVERIFY(rig.feed({"USER 7 alice 10.0.0.7 admin 17 00-11"}));
    // UserCount reports the highest slot, 7, while at() returns a record for each slot from 0
    // through 7.
    QCOMPARE(rig.state.Users.UserCount(), 7);
    for (int s = 0; s <= 6; ++s)
        QVERIFY(rig.state.Users.at(s) && rig.state.Users.at(s)->Name.isEmpty());
    const UserRecord *a = rig.state.Users.at(7);
    QCOMPARE(a->Name, QByteArray("alice"));
    QCOMPARE(a->ExternalIP, QByteArray("10.0.0.7"));
    QCOMPARE(a->Rank, QByteArray("admin"));
    QCOMPARE(a->UserId, QByteArray("17"));
    QCOMPARE(a->MAC, QByteArray("00-11"));

    QVERIFY(rig.feed({"USER 3 bob 10.0.0.3 user 3 m3"}));
    QCOMPARE(rig.state.Users.UserCount(), 7);
    QCOMPARE(rig.state.Users.at(3)->Name, QByteArray("bob"));
    // One signal for slot 7 and one for slot 3; the slot-0 line added none.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toInt(), 3);
}

// A USER line with the name NONE blanks the name and rewrites IP, rank, id and MAC from the line,
// but keeps the state, hut size, away text and game text already stored.
void tst_UserState::userNoneKeepsOtherFields()
{
    Rig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.feed({"USER 2 carol 1.2.3.4 mod 22 mac1", "USERSTATE 2 HOST 4 NONE",
                      "USERSTATUS 2 Lunch", "GAME 2 War"}));
    QVERIFY(rig.feed({"USER 2 NONE 5.6.7.8 user 99 mac2"}));
    const UserRecord *u = rig.state.Users.at(2);
    QVERIFY(u->Name.isEmpty());
    QCOMPARE(u->ExternalIP, QByteArray("5.6.7.8"));
    QCOMPARE(u->Rank, QByteArray("user"));
    QCOMPARE(u->MAC, QByteArray("mac2"));
    QCOMPARE(u->UserId, QByteArray("99"));
    QCOMPARE(u->State, QByteArray("HOST"));
    // The away text was sent as "Lunch" and is stored lower-cased.
    QCOMPARE(u->AwayText, QByteArray("lunch"));
    QCOMPARE(u->GameText, QByteArray("War"));
    QCOMPARE(u->HutSize, 4);
}

// The user id and MAC are optional trailing fields: when absent, the earlier values ("5",
// "oldmac") stay, while IP and rank are rewritten in every row.
void tst_UserState::userOptionalFields_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("userId");
    QTest::addColumn<QByteArray>("mac");
    QTest::newRow("four fields") << QByteArray("USER 1 dave 9.9.9.9 user") << QByteArray("5") << QByteArray("oldmac");
    QTest::newRow("five fields") << QByteArray("USER 1 dave 9.9.9.9 user 6") << QByteArray("6") << QByteArray("oldmac");
    QTest::newRow("six fields") << QByteArray("USER 1 dave 9.9.9.9 user 7 newmac") << QByteArray("7") << QByteArray("newmac");
}

void tst_UserState::userOptionalFields()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, userId);
    QFETCH(QByteArray, mac);
    Rig rig;
    QVERIFY(rig.start());
    // The baseline uses the same name as each row's line, so the slot is updated rather than
    // reset.
    QVERIFY(rig.feed({"USER 1 dave 8.8.8.8 mod 5 oldmac", message}));
    const UserRecord *u = rig.state.Users.at(1);
    QCOMPARE(u->UserId, userId);
    QCOMPARE(u->MAC, mac);
    QCOMPARE(u->ExternalIP, QByteArray("9.9.9.9"));
    QCOMPARE(u->Rank, QByteArray("user"));
}

// A USER line that repeats the stored name keeps the slot's other fields; a different name resets
// them, including the MAC when the new line omits it.
void tst_UserState::newNameResetsSlot()
{
    Rig rig;
    QVERIFY(rig.start());
    QVERIFY(rig.feed({"USER 2 erin 1.1.1.1 user 5 m", "USERSTATE 2 GAMING", "USERSTATUS 2 away",
                      "GAME 2 Match", "MAPPACKOK 2 TRUE"}));
    // The same user announced again keeps the rest.
    QVERIFY(rig.feed({"USER 2 erin 1.1.1.1 user 5 m"}));
    QCOMPARE(rig.state.Users.at(2)->State, QByteArray("GAMING"));
    // Another user in the slot starts clean.
    QVERIFY(rig.feed({"USER 2 frank 2.2.2.2 user 6"}));
    const UserRecord *u = rig.state.Users.at(2);
    QCOMPARE(u->Name, QByteArray("frank"));
    QVERIFY(u->State.isEmpty());
    QVERIFY(u->AwayText.isEmpty());
    QVERIFY(u->GameText.isEmpty());
    QVERIFY(u->HasMappack.isEmpty());
    // The frank line has no MAC, and "m" from erin's record is not kept.
    QVERIFY(u->MAC.isEmpty());
    QCOMPARE(u->UserId, QByteArray("6"));
}

// The lookup by name answers what a scan from the highest slot down would,
// through renames, freed slots, a name in several slots and a new login.
void tst_UserState::nameLookupFollowsTheTable()
{
    Rig rig;
    QVERIFY(rig.start());
    // "erin" in slots 2 and 7 finds 7, the higher slot. The match is case-sensitive ("Erin" gives
    // 0), and 0 is the no-match answer, also for an empty name.
    QVERIFY(rig.feed({"USER 2 erin 1.1.1.1 user 5", "USER 7 erin 1.1.1.1 user 5", "USER 4 gus 1.1.1.1 user 8"}));
    QCOMPARE(rig.state.Users.FindUserIndex("erin"), 7);
    QCOMPARE(rig.state.Users.FindUserIndex("Erin"), 0);
    QCOMPARE(rig.state.Users.FindUserIndex("gus"), 4);
    QCOMPARE(rig.state.Users.FindUserIndex(QByteArray()), 0);

    // Renaming slot 7 leaves slot 2 as the only erin, so the lookup must drop the old answer.
    QVERIFY(rig.feed({"USER 7 frank 2.2.2.2 user 6"}));
    QCOMPARE(rig.state.Users.FindUserIndex("erin"), 2);
    QCOMPARE(rig.state.Users.FindUserIndex("frank"), 7);
    QVERIFY(rig.feed({"USER 2 NONE 1.1.1.1 user 5"}));
    QCOMPARE(rig.state.Users.FindUserIndex("erin"), 0);
    // Slot 9 is renamed from gus to hal in one batch; gus is then only in slot 4, and hal answers
    // 9.
    QVERIFY(rig.feed({"USER 9 gus 1.1.1.1 user 8", "USER 9 hal 1.1.1.1 user 9"}));
    QCOMPARE(rig.state.Users.FindUserIndex("gus"), 4);
    QCOMPARE(rig.state.Users.FindUserIndex("hal"), 9);

    // A record written past the table is never taken for a match.
    rig.state.Users.at(4)->Name = "someone";
    // The direct write leaves no slot named gus, and the lookup returns 0 rather than the 4 it
    // gave before.
    QCOMPARE(rig.state.Users.FindUserIndex("gus"), 0);

    // After the reset, no earlier name is found until a new USER line fills a slot again.
    rig.handlers.resetForNewLogin();
    QCOMPARE(rig.state.Users.FindUserIndex("frank"), 0);
    QVERIFY(rig.feed({"USER 3 frank 1.1.1.1 user 1"}));
    QCOMPARE(rig.state.Users.FindUserIndex("frank"), 3);
}

// Rows cover USER slots past 65535 or negative, and the other per-slot commands for slot 9 above a
// table whose count is 5, or for a negative slot.
void tst_UserState::outOfRangeSlotsIgnored_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("USER beyond 65535") << QByteArray("USER 70000 x 1.1.1.1 user 1 m");
    QTest::newRow("USER negative") << QByteArray("USER -1 x 1.1.1.1 user 1 m");
    QTest::newRow("USER 65536") << QByteArray("USER 65536 x 1.1.1.1 user 1 m");
    QTest::newRow("USERSTATE above count") << QByteArray("USERSTATE 9 HOST 4 NONE");
    QTest::newRow("USERSTATUS above count") << QByteArray("USERSTATUS 9 away");
    QTest::newRow("GAME above count") << QByteArray("GAME 9 text");
    QTest::newRow("MAPPACKOK above count") << QByteArray("MAPPACKOK 9 TRUE");
    QTest::newRow("USERSTATE negative") << QByteArray("USERSTATE -3 CLIENT 1 1");
}

void tst_UserState::outOfRangeSlotsIgnored()
{
    QFETCH(QByteArray, message);
    Rig rig;
    QVERIFY(rig.start());
    // The baseline table has count 5 with gina in slot 5; the spy is made afterwards, so only the
    // tested line can raise it.
    QVERIFY(rig.feed({"USER 5 gina 1.1.1.1 user 1 m"}));
    QSignalSpy changed(&rig.events, &LobbyEvents::userChanged);
    QVERIFY(rig.feed({message}));
    // None of the rejected lines grows the table, emits userChanged or writes into slots 0 to 5.
    QCOMPARE(rig.state.Users.UserCount(), 5);
    QCOMPARE(changed.count(), 0);
    for (int s = 0; s <= 4; ++s) {
        const UserRecord *u = rig.state.Users.at(s);
        QVERIFY(u->Name.isEmpty() && u->State.isEmpty() && u->AwayText.isEmpty());
    }
    QCOMPARE(rig.state.Users.at(5)->Name, QByteArray("gina"));
    QVERIFY(rig.state.Users.at(5)->State.isEmpty());
}

void tst_UserState::statusAndGameText()
{
    Rig rig;
    QVERIFY(rig.start());
    // The away text comes back lower-cased, including the byte above 0x7F, while the game text
    // keeps every byte as sent.
    QVERIFY(rig.feed({"USER 1 hal 1.1.1.1 user 1 m", "USERSTATUS 1 At\xC4Work", "GAME 1 Big\xFFGame"}));
    QCOMPARE(rig.state.Users.at(1)->AwayText, QByteArray("at\xE4work"));
    QCOMPARE(rig.state.Users.at(1)->GameText, QByteArray("Big\xFFGame"));
}

// The own slot 2 is a client of host slot 4, and host 4's state then changes. Rows where host 4
// stops hosting (idle, empty, client elsewhere) make the client leave, unless hasLeftHutOf reports
// it already left; a host that games or hosts again keeps the client.
void tst_UserState::hostGone_data()
{
    QTest::addColumn<QByteArray>("newState");
    QTest::addColumn<bool>("leftAlready");   // the client left the hut itself before
    QTest::addColumn<bool>("leaves");
    QTest::newRow("idle") << QByteArray("IDLE") << false << true;
    QTest::newRow("empty") << QByteArray("") << false << true;
    QTest::newRow("client elsewhere") << QByteArray("CLIENT 9 1") << false << true;
    QTest::newRow("gaming") << QByteArray("GAMING") << false << false;
    QTest::newRow("host again") << QByteArray("HOST 3 NONE") << false << false;
    QTest::newRow("warphost") << QByteArray("WARPHOST 3 NONE") << false << false;
    QTest::newRow("idle, hut left already") << QByteArray("IDLE") << true << false;
}

void tst_UserState::hostGone()
{
    QFETCH(QByteArray, newState);
    QFETCH(bool, leftAlready);
    QFETCH(bool, leaves);
    Rig rig;
    QVERIFY(rig.start());
    rig.state.CurrentUser.OwnSlot = 2;
    // Slot 9 first makes the table count 9, so slots 2 and 4 exist when their lines arrive.
    QVERIFY(rig.feed({"USER 9 other 9.9.9.9 user 9 m", "USER 4 host 4.4.4.4 user 4 m",
                      "USER 2 me 2.2.2.2 user 2 m", "USERSTATE 4 HOST 3 NONE", "USERSTATE 2 CLIENT 4 1"}));
    if (leftAlready)
        rig.leftHut = 4;
    // CustomPals starts true only in rows that did not leave before, so the final check shows it
    // cleared exactly when the client leaves.
    rig.state.Users.at(2)->CustomPals = !leftAlready;
    rig.hookCalls.clear();
    QVERIFY(rig.feed({"USERSTATE 4 " + newState}));
    // Ensures a BEIDLE, if sent, is in the server's log before it is counted.
    QVERIFY(rig.flushClient());
    // A leave sends BEIDLE exactly once; every other row sends none.
    QCOMPARE(int(rig.server.messages(0).count("BEIDLE")), leaves ? 1 : 0);
    QCOMPARE(rig.hookCalls.contains("leaveHut"), leaves);
    QCOMPARE(rig.state.Users.at(2)->CustomPals, !leaves && !leftAlready);
}

// The own slot 4 hosts a hut; a user who joins it makes the handlers send the own hut options
// once, and a join to slot 6's hut sends none.
void tst_UserState::joinerGetsOptions()
{
    Rig rig;
    QVERIFY(rig.start());
    rig.state.CurrentUser.OwnSlot = 4;
    QVERIFY(rig.feed({"USER 4 me 4.4.4.4 user 4 m", "USER 5 joiner 5.5.5.5 user 5 m",
                      "USER 6 other 6.6.6.6 user 6 m", "USER 7 third 7.7.7.7 user 7 m",
                      "USERSTATE 4 HOST 4 NONE", "USERSTATE 6 HOST 2 NONE"}));
    rig.hookCalls.clear();
    QVERIFY(rig.feed({"USERSTATE 5 CLIENT 4 1"}));
    QCOMPARE(rig.hookCalls, QStringList{"options"});
    QCOMPARE(rig.state.Users.at(5)->HostSlot, 4);
    // The join line "CLIENT 4 1" is stored as host slot 4 and hut position 1.
    QCOMPARE(rig.state.Users.at(5)->HutPosition, 1);
    // Joining another user's hut sends nothing of ours.
    QVERIFY(rig.feed({"USERSTATE 7 CLIENT 6"}));
    QCOMPARE(rig.hookCalls, QStringList{"options"});
    QCOMPARE(rig.state.Users.at(7)->HostSlot, 6);
}

// The hut hears of every "USERSTATE" for the own slot, once the record holds
// the new State (an answer to a join after an own leaving is a join), and of
// no other user's.
void tst_UserState::ownStateSetTellsTheHut()
{
    Rig rig;
    QVERIFY(rig.start());
    rig.state.CurrentUser.OwnSlot = 2;
    QVERIFY(rig.feed({"USER 2 me 2.2.2.2 user 2 m", "USER 3 host 3.3.3.3 user 3 m", "USERSTATE 3 HOST 4 NONE",
                      "USERSTATE 2 CLIENT 3 1", "USERSTATE 3 HOST 4 NONE", "USERSTATE 2 CLIENT 3 1",
                      "USERSTATE 2 IDLE", "USERSTATE 9 HOST 2 NONE"}));
    // Three own USERSTATE lines give three snapshots, each already holding the State just parsed;
    // the lines for slot 3 and for slot 9, a slot beyond the table, add none.
    QCOMPARE(rig.ownStateSets, (QList<QByteArray>{"CLIENT", "CLIENT", "IDLE"}));
}

// Walks the own state through host, warp host, idle, client, gaming and warp host, checking each
// time which ping sockets the hooks open or close.
void tst_UserState::pingSocketsFollowOwnState()
{
    Rig rig;
    QVERIFY(rig.start());
    rig.state.CurrentUser.OwnSlot = 2;
    QVERIFY(rig.feed({"USER 2 me 2.2.2.2 user 2 m", "USER 3 host 3.3.3.3 user 3 m",
                      "USERSTATE 3 HOST 4 NONE"}));
    rig.hookCalls.clear();

    QVERIFY(rig.feed({"USERSTATE 2 HOST 2 NONE"}));
    // Becoming host shows the game panel first and then opens the listener.
    QCOMPARE(rig.hookCalls, (QStringList{"showGame", "openHost"}));
    QVERIFY(rig.listening);
    rig.hookCalls.clear();
    // pingHostListening already answers true here, and no second openHost or closeHost is made.
    QVERIFY(rig.feed({"USERSTATE 2 WARPHOST 2 NONE"})); // still a host: the listener stays
    QCOMPARE(rig.hookCalls, QStringList());
    QVERIFY(rig.feed({"USERSTATE 2 IDLE"}));
    QCOMPARE(rig.hookCalls, QStringList{"closeHost"});
    QVERIFY(!rig.listening);
    rig.hookCalls.clear();

    QVERIFY(rig.feed({"USERSTATE 2 CLIENT 3 1"}));
    // The probe goes to the ExternalIP stored for host slot 3, and the panel is shown after the
    // probe connects.
    QCOMPARE(rig.hookCalls, (QStringList{"probe 3.3.3.3", "showGame"}));
    QVERIFY(rig.probe);
    rig.hookCalls.clear();
    // Leaving client state for GAMING closes the probe, and no listener is opened.
    QVERIFY(rig.feed({"USERSTATE 2 GAMING"}));
    QCOMPARE(rig.hookCalls, QStringList{"closeProbe"});
    QVERIFY(!rig.probe);
    rig.hookCalls.clear();

    // An own warp hut opens no listener.
    QVERIFY(rig.feed({"USERSTATE 2 WARPHOST 3 NONE"}));
    QCOMPARE(rig.hookCalls, QStringList());
}

// The same own host and idle steps against a real HutPing: the listener gets a nonzero port while
// hosting and reports port 0 once the own state moves to BEIDLE.
void tst_UserState::realHutPingListenerOpensAndCloses()
{
    Rig rig;
    QVERIFY(rig.start());
    HutPing ping(rig.connection, 0);
    // Only the socket hooks are set on this Hooks, and setHooks replaces the Rig's set.
    UserStateHandlers::Hooks hooks;
    hooks.openPingHost = [&] { ping.OpenPingHost(); };
    hooks.closePingHost = [&] { ping.ClosePingHost(); };
    hooks.pingHostListening = [&] { return ping.PingHostListening(); };
    hooks.connectPingProbe = [&](const QByteArray &ip) { ping.ConnectPingProbe(ip); };
    hooks.closePingProbe = [&] { ping.ClosePingProbe(); };
    hooks.pingProbeConnected = [&] { return ping.PingProbeConnected(); };
    rig.handlers.setHooks(hooks);
    rig.state.CurrentUser.OwnSlot = 1;
    // The own record uses the loopback address.
    QVERIFY(rig.feed({"USER 1 me 127.0.0.1 user 1 m", "USERSTATE 1 HOST 2 NONE"}));
    QVERIFY(ping.PingHostListening());
    QVERIFY(ping.listeningPort() != 0);
    QVERIFY(rig.feed({"USERSTATE 1 BEIDLE"}));
    QVERIFY(!ping.PingHostListening());
    QCOMPARE(ping.listeningPort(), quint16(0));
}

// Only an own HOST line shows the game panel; another slot's host lines and an own WARPHOST line
// show nothing.
void tst_UserState::gamePanelOnlyForOwnHut()
{
    Rig rig;
    QVERIFY(rig.start());
    rig.state.CurrentUser.OwnSlot = 1;
    QVERIFY(rig.feed({"USER 1 me 1.1.1.1 user 1 m", "USER 2 x 2.2.2.2 user 2 m"}));
    rig.hookCalls.clear();
    QVERIFY(rig.feed({"USERSTATE 2 HOST 4 NONE", "USERSTATE 2 WARPHOST 4 NONE"}));
    QCOMPARE(rig.hookCalls, QStringList());
    QVERIFY(rig.feed({"USERSTATE 1 WARPHOST 2 NONE"}));
    QCOMPARE(rig.hookCalls, QStringList());
    QVERIFY(rig.feed({"USERSTATE 1 HOST 2 NONE"}));
    QVERIFY(rig.hookCalls.contains("showGame"));
    QCOMPARE(rig.state.Users.at(1)->HutSize, 2);
    // Hut size and password are stored from the own HOST line, with the password kept as the text
    // "NONE".
    QCOMPARE(rig.state.Users.at(1)->HutPassword, QByteArray("NONE"));
}

// Room numbers from 0 to 32767 are stored under that number. Numbers past that range, negative or
// non-numeric, store nothing and emit nothing. Only an exact upper-case NONE password marks an
// open room.
void tst_UserState::nwroom_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("room");          // -1: nothing stored
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("passworded");
    QTest::newRow("open room") << QByteArray("NWROOM 3 Fun bob NONE") << 3 << QByteArray("Fun") << false;
    QTest::newRow("passworded") << QByteArray("NWROOM 4 Sec bob pw") << 4 << QByteArray("Sec") << true;
    QTest::newRow("lower-case none is a password") << QByteArray("NWROOM 5 A b none") << 5 << QByteArray("A") << true;
    QTest::newRow("main room") << QByteArray("NWROOM 0 Main server NONE") << 0 << QByteArray("Main") << false;
    QTest::newRow("highest") << QByteArray("NWROOM 32767 Top c NONE") << 32767 << QByteArray("Top") << false;
    QTest::newRow("too high") << QByteArray("NWROOM 32768 X c NONE") << -1 << QByteArray() << false;
    QTest::newRow("negative") << QByteArray("NWROOM -2 X c NONE") << -1 << QByteArray() << false;
    QTest::newRow("no number") << QByteArray("NWROOM abc X c NONE") << -1 << QByteArray() << false;
}

void tst_UserState::nwroom()
{
    QFETCH(QByteArray, message);
    QFETCH(int, room);
    QFETCH(QByteArray, name);
    QFETCH(bool, passworded);
    Rig rig;
    QVERIFY(rig.start());
    QSignalSpy announced(&rig.events, &LobbyEvents::roomAnnounced);
    QVERIFY(rig.feed({message}));
    if (room < 0) {
        // A rejected line leaves the room list empty and raises no roomAnnounced.
        QVERIFY(rig.state.Rooms.rooms().isEmpty());
        QCOMPARE(announced.count(), 0);
        return;
    }
    const RoomRecord *r = rig.state.Rooms.at(room);
    QVERIFY(r);
    QCOMPARE(int(r->RoomNo), room);
    QCOMPARE(r->Name, name);
    QCOMPARE(r->Passworded, passworded);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.at(0).at(0).toInt(), room);
    // A later announcement of the number overwrites the entry.
    QVERIFY(rig.feed({"NWROOM " + QByteArray::number(room) + " Again d NONE"}));
    QCOMPARE(rig.state.Rooms.at(room)->Name, QByteArray("Again"));
    QCOMPARE(rig.state.Rooms.at(room)->Creator, QByteArray("d"));
    QVERIFY(!rig.state.Rooms.at(room)->Passworded);
}

// MAPPACKOK and MODPACKOK store their word as sent, e.g. "DOWNLOADING", for a known slot.
void tst_UserState::packOkFields()
{
    Rig rig;
    QVERIFY(rig.start());
    QSignalSpy map(&rig.events, &LobbyEvents::mappackInfoChanged);
    QSignalSpy mod(&rig.events, &LobbyEvents::modpackInfoChanged);
    QVERIFY(rig.feed({"USER 1 a 1.1.1.1 user 1 m", "MAPPACKOK 1 DOWNLOADING", "MODPACKOK 1 TRUE",
                      "MAPPACKOK 8 TRUE"}));
    QCOMPARE(rig.state.Users.at(1)->HasMappack, QByteArray("DOWNLOADING"));
    QCOMPARE(rig.state.Users.at(1)->HasModpack, QByteArray("TRUE"));
    // One signal each for slot 1 and slot 8; slot 8 is beyond the table and gets no record.
    QCOMPARE(map.count(), 2); // a refresh even for a slot the table lacks
    QCOMPARE(mod.count(), 1);
}

// resetForNewLogin empties both tables, closes the open listener through closePingHost, and emits
// userListChanged and hutsChanged exactly once each.
void tst_UserState::reconnectClearsTables()
{
    Rig rig;
    QVERIFY(rig.start());
    rig.state.CurrentUser.OwnSlot = 1;
    QVERIFY(rig.feed({"USER 1 me 1.1.1.1 user 1 m", "USERSTATE 1 HOST 2 NONE", "NWROOM 2 R c NONE"}));
    QVERIFY(rig.listening);
    QSignalSpy list(&rig.events, &LobbyEvents::userListChanged);
    QSignalSpy huts(&rig.events, &LobbyEvents::hutsChanged);
    rig.handlers.resetForNewLogin();
    QVERIFY(rig.state.Users.isEmpty());
    QVERIFY(rig.state.Rooms.rooms().isEmpty());
    QVERIFY(!rig.listening);
    QCOMPARE(list.count(), 1);
    QCOMPARE(huts.count(), 1);
    // The next login's list fills a fresh table.
    QVERIFY(rig.feed({"USER 3 me 1.1.1.1 user 1 m"}));
    // The fresh table grows to count 3 from the new line alone, and slot 1 no longer holds the old
    // "me".
    QCOMPARE(rig.state.Users.UserCount(), 3);
    QVERIFY(rig.state.Users.at(1)->Name.isEmpty());
}

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(tst_UserState)
#include "tst_userstate.moc"
