// The own hut's pack look-up when the lobby connection is lost under it: the
// hold on the later messages ends at once, the close comes there and then,
// and the look-up's late answer speaks of nothing (no box, no pack change).
#include "tests/core/HutTestClient.h"

#include <QSignalSpy>
#include <QtTest>

class tst_HutLookUpLost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows cover a map and a mod pack, and a late answer with no address or with one; the
    // checks after the close are the same for each.
    void lateAnswerAfterTheConnectionWentSaysNothing_data()
    {
        QTest::addColumn<bool>("map");
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("map pack, no address") << true << QByteArray();
        QTest::newRow("mod pack, no address") << false << QByteArray();
        QTest::newRow("map pack, an address") << true << QByteArray("http://packs.example/DEADBEEF.zip");
    }
    void lateAnswerAfterTheConnectionWentSaysNothing()
    {
        QFETCH(bool, map);
        QFETCH(QByteArray, address);
        LobbyServer server;
        QVERIFY(server.listen());
        HutTestClient client;
        client.setOwn(5, "CLIENT");
        // The client belongs to the hut at slot 3, the slot the pack messages below name.
        client.state.own()->HostSlot = 3;
        HutMessages::PackInfoDone answer;
        int asked = 0;
        // The look-up does not answer: it counts the call and keeps the done callback so it can be
        // called after the close.
        const auto later = [&](const QByteArray &, HutMessages::PackInfoDone done) {
            ++asked;
            answer = std::move(done);
        };
        if (map)
            client.messages.setFetchMappackInfo(HutMessages::PackInfoLater(later));
        else
            client.messages.setFetchModpackInfo(HutMessages::PackInfoLater(later));
        QSignalSpy mapInfo(&client.events, &LobbyEvents::mappackInfoChanged);
        QSignalSpy modInfo(&client.events, &LobbyEvents::modpackInfoChanged);
        QSignalSpy closed(&client.connection, &LobbyConnection::closed);
        QVERIFY(client.connectTo(server));
        client.connection.setLobbyOpen();

        // The pack message starts the look-up; FRIENDLY behind it must be held until the look-up
        // answers.
        server.send(0, map ? "MAPPACK 3 DEADBEEF" : "MODPACK 3 DEADBEEF");
        server.send(0, "FRIENDLY 3 ON");
        QTRY_COMPARE_WITH_TIMEOUT(asked, 1, 5000);
        // FRIENDLY is waiting in the dispatcher, and the hold is on.
        QTRY_VERIFY_WITH_TIMEOUT(client.dispatcher.pending() >= 1, 5000);
        QVERIFY(client.dispatcher.isHeld());

        server.disconnectClient(0);
        // The close ends the hold and drops the held message, so Friendly never turns on.
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, 5000);
        QVERIFY(!client.dispatcher.isHeld());
        QCOMPARE(client.dispatcher.pending(), qsizetype(0));
        QVERIFY(!client.state.own()->Friendly);

        // The web host answers after all.
        QVERIFY(answer);
        answer(address);
        // This lets queued work from the late answer run before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(client.dialogs.openCount(), 0);
        QVERIFY(client.dialogs.questions.isEmpty());
        QCOMPARE(mapInfo.size() + modInfo.size(), 0);
        QVERIFY(!client.state.own()->Friendly);
    }
};

QTEST_MAIN(tst_HutLookUpLost)
#include "tst_hutlookuplost.moc"
