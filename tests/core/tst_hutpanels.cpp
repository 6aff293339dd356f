// The hut area follows the own state, one change after another: shown on
// entering a hut, gone with its game menu and the tribe colours when the own
// user is in none, the game menu a host's only.
#include "core/HutPanels.h"

#include <QSignalSpy>
#include <QTest>

class tst_HutPanels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsOwnState();
    void ownLeavingGoesAtOnce_data();
    void ownLeavingGoesAtOnce();
    void joinAfterLeavingIsAJoin_data();
    void joinAfterLeavingIsAJoin();
    void downloadAreaHoldsItsPack();
    void hutEndIsTold();
};

void tst_HutPanels::followsOwnState()
{
    struct Step
    {
        const char *what;
        std::optional<QByteArray> state;
        bool openMenuAndColours;   // the player opens both after the change
        bool area, menu, colours, colourTab, raised;
    };
    const std::optional<QByteArray> none;
    const Step steps[] = {
        {"host", QByteArray("HOST"), true, true, true, true, true, true},
        {"client of another hut", QByteArray("CLIENT"), false, true, false, true, true, false},
        {"gaming", QByteArray("GAMING"), false, false, false, false, true, false},
        {"host after the game", QByteArray("HOST"), false, true, false, false, true, true},
        {"warp host", QByteArray("WARPHOST"), true, true, true, true, true, false},
        {"idle", QByteArray(), false, false, false, false, false, false},
        {"warp host from idle", QByteArray("WARPHOST"), false, true, false, false, false, true},
        {"no own record", none, false, false, false, false, false, false},
        {"lower-case host is no host", QByteArray("host"), false, false, false, false, false, false},
    };
    HutPanels panels;
    QSignalSpy raised(&panels, &HutPanels::gamePanelRaised);
    for (const Step &step : steps) {
        raised.clear();
        panels.followOwnState(step.state);
        QCOMPARE(raised.count() == 1, step.raised);
        if (step.openMenuAndColours) {
            panels.openGameMenu();
            panels.showTribeTab(true);
            panels.openTribePanel();
        }
        const HutPanels::State &s = panels.state();
        QVERIFY2(s.frmGameVisible == step.area, step.what);
        QVERIFY2(s.fraGameMenuVisible == step.menu, step.what);
        QVERIFY2(s.FraTribePalVisible == step.colours, step.what);
        QVERIFY2(s.tribeTabVisible == step.colourTab, step.what);
    }
    // A refresh that finds the user no longer hosting closes the menu.
    panels.followOwnState(QByteArray("HOST"));
    panels.openGameMenu();
    panels.ownStateRefreshed(false);
    QVERIFY(!panels.state().fraGameMenuVisible);
}

// The client leaves its hut itself (its own "BEIDLE"): the whole hut area
// goes at once, and a record that still names that hut (the lobby has not
// answered) brings none of it back; the record's next word does.
void tst_HutPanels::ownLeavingGoesAtOnce_data()
{
    QTest::addColumn<QByteArray>("state");       // the own state in the hut
    QTest::addColumn<QByteArray>("next");        // what the record says next
    QTest::addColumn<qint32>("nextHost");
    QTest::addColumn<bool>("areaAfter");
    QTest::addColumn<bool>("leftAfter");
    QTest::newRow("client, lobby silent") << QByteArray("CLIENT") << QByteArray("CLIENT") << qint32(3) << false << true;
    QTest::newRow("client, lobby answers idle")
        << QByteArray("CLIENT") << QByteArray("IDLE") << qint32(3) << false << true;
    QTest::newRow("client, then another hut")
        << QByteArray("CLIENT") << QByteArray("CLIENT") << qint32(4) << true << false;
    QTest::newRow("host, lobby silent") << QByteArray("HOST") << QByteArray("HOST") << qint32(0) << false << true;
    QTest::newRow("host, then a client") << QByteArray("HOST") << QByteArray("CLIENT") << qint32(4) << true << false;
}

void tst_HutPanels::ownLeavingGoesAtOnce()
{
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, next);
    QFETCH(qint32, nextHost);
    QFETCH(bool, areaAfter);
    QFETCH(bool, leftAfter);
    HutPanels panels;
    panels.followOwnState(state, 3);
    panels.ownStateRefreshed(state == "HOST");
    panels.openGameMenu();
    panels.showTribeTab(true);
    panels.openTribePanel();
    for (bool map : {true, false}) {
        panels.hutPackChosen(map, "0A0B0C0D");
        panels.hutPackLookedUp(map, "http://packs.example/p.zip");
    }
    QVERIFY(panels.state().PBMapDLVisible && panels.state().PBModDLVisible && panels.state().cmdDLMAPEnabled);
    QVERIFY(panels.beginDownload(true, "0A0B0C0D") == "http://packs.example/p.zip");
    QSignalSpy letGo(&panels, &HutPanels::downloadLetGo);

    panels.leaveHut();
    const auto gone = [&panels](const char *when) {
        const HutPanels::State &s = panels.state();
        QVERIFY2(!s.frmGameVisible && !s.fraGameMenuVisible && !s.FraTribePalVisible && !s.tribeTabVisible, when);
        QVERIFY2(!s.PBMapDLVisible && !s.PBModDLVisible && !s.cmdDLMAPEnabled && !s.cmdDLMODEnabled, when);
        QVERIFY2(s.lblMappackURL.isEmpty() && s.mappackFor.isEmpty() && s.modpackFor.isEmpty(), when);
        QVERIFY2(!s.cmdlaunchVisible && !s.GameMenuEnabled, when);
    };
    gone("at once");
    QCOMPARE(letGo.count(), 1);   // the map download, not the mod area that had none
    QCOMPARE(letGo.first().first().toBool(), true);
    QVERIFY(panels.hasLeftHutOf(3) == (state == "CLIENT"));
    QVERIFY(panels.beginDownload(true, "0A0B0C0D").isEmpty());
    // Whatever else the lobby says meanwhile, the record still names the hut.
    panels.followOwnState(state, 3);
    panels.ownStateRefreshed(state == "HOST");
    gone("the record unchanged");

    panels.followOwnState(next, nextHost);
    QCOMPARE(panels.state().frmGameVisible, areaAfter);
    QCOMPARE(panels.hasLeftHut(), leftAfter);
}

// The own leaving lasts until the lobby answers the player's next join; that
// answer is a join like any other, at the place left or elsewhere.
void tst_HutPanels::joinAfterLeavingIsAJoin_data()
{
    QTest::addColumn<QByteArray>("state");       // the own state in the hut left
    QTest::addColumn<bool>("lobbyAnswersIdle");  // to the BEIDLE, before the join
    QTest::addColumn<bool>("joinAsked");         // the player's own BECLIENT/BEHOST
    QTest::addColumn<QByteArray>("answer");      // the lobby's USERSTATE for the own slot
    QTest::addColumn<qint32>("answerHost");
    QTest::addColumn<bool>("inHut");
    QTest::newRow("client, silent, same place") << QByteArray("CLIENT") << false << true << QByteArray("CLIENT") << 3 << true;
    QTest::newRow("client, idle, same hut") << QByteArray("CLIENT") << true << true << QByteArray("CLIENT") << 3 << true;
    QTest::newRow("client, silent, as host") << QByteArray("CLIENT") << false << true << QByteArray("HOST") << 3 << true;
    QTest::newRow("host, silent, hosts again") << QByteArray("HOST") << false << true << QByteArray("HOST") << 0 << true;
    QTest::newRow("host, idle, hosts again") << QByteArray("HOST") << true << true << QByteArray("HOST") << 0 << true;
    QTest::newRow("no join asked") << QByteArray("CLIENT") << false << false << QByteArray("CLIENT") << 3 << false;
    QTest::newRow("no join asked, idle") << QByteArray("CLIENT") << true << false << QByteArray("CLIENT") << 3 << false;
}

void tst_HutPanels::joinAfterLeavingIsAJoin()
{
    QFETCH(QByteArray, state);
    QFETCH(bool, lobbyAnswersIdle);
    QFETCH(bool, joinAsked);
    QFETCH(QByteArray, answer);
    QFETCH(qint32, answerHost);
    QFETCH(bool, inHut);
    HutPanels panels;
    panels.followOwnState(state, 3);
    // A join asked for before the leaving is not the one that ends it.
    panels.joinRequested();
    panels.leaveHut();
    QVERIFY(panels.hasLeftHut());
    if (lobbyAnswersIdle) {
        panels.ownStateSet();
        panels.followOwnState(QByteArray("IDLE"), 3);
        QVERIFY(panels.hasLeftHut());
    }
    if (joinAsked)
        panels.joinRequested();
    // Until the lobby answers, the old record brings nothing back.
    panels.followOwnState(state, 3);
    QVERIFY(!panels.state().frmGameVisible);
    QVERIFY(panels.hasLeftHut());

    panels.ownStateSet();
    panels.followOwnState(answer, answerHost);
    panels.ownStateRefreshed(answer == "HOST");
    QCOMPARE(panels.hasLeftHut(), !inHut);
    QCOMPARE(panels.state().frmGameVisible, inHut);
    QCOMPARE(panels.state().cmdlaunchVisible, inHut && answer == "HOST");
    if (answer == "CLIENT") {
        panels.hutPackChosen(true, "0A0B0C0D");
        QCOMPARE(panels.awaitsPack(true, "0A0B0C0D"), inHut);
        panels.hutPackLookedUp(true, "http://packs.example/p.zip");
        QCOMPARE(panels.beginDownload(true, "0A0B0C0D").isEmpty(), !inHut);
    }
}

// The download area keeps the host's address and its button; a download
// shows its progress there and gives both back when it ends; a change of the
// host's pack lets go of a running download.
void tst_HutPanels::downloadAreaHoldsItsPack()
{
    HutPanels panels;
    panels.followOwnState(QByteArray("CLIENT"), 3);
    QSignalSpy letGo(&panels, &HutPanels::downloadLetGo);
    QVERIFY(panels.beginDownload(false, "0A0B0C0D").isEmpty());   // nothing offered yet
    panels.hutPackChosen(false, "0A0B0C0D");
    QVERIFY(panels.awaitsPack(false, "0A0B0C0D"));
    panels.hutPackLookedUp(false, "http://a/p.zip");
    const HutPanels::State &s = panels.state();
    QVERIFY(s.PBModDLVisible && s.cmdDLMODEnabled);
    QVERIFY(panels.beginDownload(false, "FFFFFFFF").isEmpty());   // not the host's pack
    QCOMPARE(panels.beginDownload(false, "0A0B0C0D"), QByteArray("http://a/p.zip"));
    QVERIFY(!s.cmdDLMODEnabled);
    QVERIFY(panels.beginDownload(false, "0A0B0C0D").isEmpty());   // one at a time
    panels.downloadProgress(false, "Downloading: 10 / 20");
    QCOMPARE(s.lblmodpackurl, QByteArray("Downloading: 10 / 20"));
    // The same pack's address again (the host said it once more): kept for the end.
    panels.hutPackChosen(false, "0A0B0C0D");
    panels.hutPackLookedUp(false, "http://b/p.zip");
    QCOMPARE(s.lblmodpackurl, QByteArray("Downloading: 10 / 20"));
    QVERIFY(!s.cmdDLMODEnabled);
    QVERIFY(panels.holdsDownload(false, "0A0B0C0D"));
    panels.endDownload(false);
    QCOMPARE(s.lblmodpackurl, QByteArray("http://b/p.zip"));
    QVERIFY(s.cmdDLMODEnabled);
    QCOMPARE(letGo.count(), 0);

    QVERIFY(!panels.beginDownload(false, "0A0B0C0D").isEmpty());
    panels.hutPackChosen(false, "11111111");
    QCOMPARE(letGo.count(), 1);
    QVERIFY(!panels.holdsDownload(false, "0A0B0C0D"));
    QVERIFY(s.lblmodpackurl.isEmpty() && !s.cmdDLMODEnabled);
    QCOMPARE(s.modpackFor, QByteArray("11111111"));
}

// What is on screen about the own hut goes when the hut is no longer the
// user's: each change of hut, idle, gaming, no record, or leaving it.
void tst_HutPanels::hutEndIsTold()
{
    struct Step
    {
        const char *what;
        std::optional<QByteArray> state;
        qint32 host;
        bool ended;
    };
    const std::optional<QByteArray> none;
    const Step steps[] = {
        {"idle", QByteArray("IDLE"), -1, false},
        {"joins a hut", QByteArray("CLIENT"), 3, false},
        {"still there", QByteArray("CLIENT"), 3, false},
        {"another hut", QByteArray("CLIENT"), 4, true},
        {"hosts", QByteArray("HOST"), 4, true},
        {"still hosts", QByteArray("HOST"), 4, false},
        {"gaming", QByteArray("GAMING"), -1, true},
        {"joins again", QByteArray("CLIENT"), 3, false},
        {"set idle", QByteArray("IDLE"), -1, true},
        {"joins once more", QByteArray("CLIENT"), 3, false},
        {"no record (connection lost)", none, -1, true},
        {"still none", none, -1, false},
    };
    HutPanels panels;
    QSignalSpy ended(&panels, &HutPanels::ownHutEnded);
    for (const Step &step : steps) {
        ended.clear();
        panels.followOwnState(step.state, step.host);
        QVERIFY2(ended.count() == (step.ended ? 1 : 0), step.what);
    }
    panels.followOwnState(QByteArray("CLIENT"), 3);
    ended.clear();
    panels.leaveHut();
    QCOMPARE(ended.count(), 1);
    // The lobby's answers to the leaving end nothing more.
    panels.followOwnState(QByteArray("CLIENT"), 3);
    panels.followOwnState(QByteArray("IDLE"), -1);
    QCOMPARE(ended.count(), 1);
}

QTEST_APPLESS_MAIN(tst_HutPanels)
#include "tst_hutpanels.moc"
