/*
 * Tests the host options of a hut client against a local LobbyServer. Each test builds a fresh
 * HutTestClient and gives it an own slot and state, sometimes installed packs or other users, then
 * connects it. It then calls the click and state handlers on client.options. It checks the
 * client's own record, its boxes and panels, and the list of commands that sentAfterVersion
 * reports the server received from that client. Data-driven tests feed user tables, rescanned pack
 * lists and expected command lists through the same steps.
 */
#include "tests/core/HutTestClient.h"

#include "packs/TribeColourBroadcast.h"
#include "packs/TribeColours.h"
#include "packs/TribePreviews.h"

#include <QtTest>

using Commands = QList<QByteArray>;

// Qt Test case; the private slots run in declaration order, each preceded by init.
class tst_HostOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void launchRefusal_data();
    void launchRefusal();
    void mappackBox();
    void modpackBox();
    void packBoxesWithoutPacks();
    void packBoxWhileGameRuns();
    void packListFollowsSelection();
    void packListRebuilt_data();
    void packListRebuilt();
    void hostOnlyOptions_data();
    void hostOnlyOptions();
    void optionsForJoiner();
    void optionsAnnouncedOnBecomingHost();
    void gameMenu();

private:
    // Owned through the QObject parent and replaced in init, so no test sees commands sent by an
    // earlier one.
    LobbyServer *m_server = nullptr;
};

// Deletes the previous server before making a new one; on the first run the pointer is null and
// the delete does nothing.
void tst_HostOptions::init()
{
    delete m_server;
    m_server = new LobbyServer(this);
    QVERIFY(m_server->listen());
}

// One other user's record for launchRefusal; the test copies each field into the UserRecord at
// slot, and an empty QByteArray stands for an unset value.
struct HutMember
{
    qint32 slot;
    QByteArray state;
    qint32 hostSlot;
    QByteArray hasMappack;
    QByteArray hasModpack;
};
// Required so QTest::addColumn can carry a QList<HutMember> through the data table.
Q_DECLARE_METATYPE(QList<HutMember>)

void tst_HostOptions::launchRefusal_data()
{
    QTest::addColumn<QList<HutMember>>("members");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("refusal");   // "" launches

    const QString noMap = "Not all users have mappack installed!";
    const QString noMod = "Not all users have modpack installed!";
    QTest::newRow("no clients") << QList<HutMember>{} << true << QString();
    QTest::newRow("one client with both packs")
        << QList<HutMember>{{2, "CLIENT", 5, "TRUE", "TRUE"}} << true << QString();
    QTest::newRow("client without the map pack")
        << QList<HutMember>{{2, "CLIENT", 5, "FALSE", "TRUE"}} << true << noMap;
    QTest::newRow("client still downloading the mod pack")
        << QList<HutMember>{{2, "CLIENT", 5, "TRUE", "DOWNLOADING"}} << true << noMod;
    QTest::newRow("map pack is tested first")
        << QList<HutMember>{{2, "CLIENT", 5, "FALSE", "FALSE"}} << true << noMap;
    QTest::newRow("second client refuses")
        << QList<HutMember>{{2, "CLIENT", 5, "TRUE", "TRUE"}, {7, "CLIENT", 5, "TRUE", "FALSE"}} << true
        << noMod;
    // Host slot 4 differs from the tester's own slot 5, so this user is not checked even with both
    // packs missing.
    QTest::newRow("client of another host does not count")
        << QList<HutMember>{{2, "CLIENT", 4, "FALSE", "FALSE"}} << true << QString();
    QTest::newRow("user who left the hut does not count")
        << QList<HutMember>{{2, QByteArray(), 5, "FALSE", "FALSE"}} << true << QString();
    // An empty HasMappack answer is treated like a missing pack, so the map pack refusal appears.
    QTest::newRow("answer not yet in") << QList<HutMember>{{2, "CLIENT", 5, QByteArray(), "TRUE"}} << true
                                       << noMap;
    // "-" marks the case where the button is disabled: the click refuses without any sending or
    // dialog.
    QTest::newRow("button disabled") << QList<HutMember>{} << false << QString("-");
}

void tst_HostOptions::launchRefusal()
{
    QFETCH(QList<HutMember>, members);
    QFETCH(bool, enabled);
    QFETCH(QString, refusal);

    HutTestClient client;
    client.setOwn(5, "HOST");
    for (const HutMember &m : members) {
        UserRecord *u = client.state.Users.at(m.slot);
        u->State = m.state;
        u->HostSlot = m.hostSlot;
        u->HasMappack = m.hasMappack;
        u->HasModpack = m.hasModpack;
    }
    // Passes the row's enabled flag to the launch button before connecting, so the click sees the
    // intended button state.
    client.panels.ownStateRefreshed(enabled);
    QVERIFY(client.connectTo(*m_server));

    // The return value tells whether the launch went ahead; the refusal message, if any, lands in
    // client.dialogs.
    const bool launched = client.options.cmdlaunch_Click();
    const Commands sent = sentAfterVersion(*m_server, client);
    if (refusal.isEmpty()) {
        QVERIFY(launched);
        // On success exactly one LAUNCH goes out, and the button ends up both disabled and hidden.
        QCOMPARE(sent, Commands{"LAUNCH"});
        QVERIFY(!client.panels.state().cmdlaunchEnabled);
        QVERIFY(!client.panels.state().cmdlaunchVisible);
        QVERIFY(client.dialogs.questions.isEmpty());
    } else {
        QVERIFY(!launched);
        QCOMPARE(sent, Commands{});
        if (refusal == "-") {
            QVERIFY(client.dialogs.questions.isEmpty());
        } else {
            QCOMPARE(client.dialogs.questions.size(), 1);
            QCOMPARE(client.dialogs.questions.first().text, refusal);
            // It waits for nothing, and a second click leaves one box on screen.
            QCOMPARE(client.dialogs.openCount(), 1);
            // A second click is refused again and still shows only the one box with the same text.
            QVERIFY(!client.options.cmdlaunch_Click());
            QCOMPARE(client.dialogs.openCount(), 1);
            QCOMPARE(client.dialogs.openText(0), refusal);
        }
    }
}

void tst_HostOptions::mappackBox()
{
    HutTestClient client;
    client.setOwn(5, "HOST");
    client.addPack(client.packs.InstalledMappacks, "first.kaf", "0A0B0C0D");
    client.addPack(client.packs.InstalledMappacks, "second.kaf", "11111111");
    client.addPack(client.packs.InstalledMappacks, "third.kaf", "22222222");
    QVERIFY(client.connectTo(*m_server));

    client.options.chkMappack_Click(true);
    QVERIFY(client.state.Hut.HutMappackOn);
    QVERIFY(client.options.boxes().chkMappack);
    QVERIFY(client.options.boxes().cmbMapPackEnabled);
    QCOMPARE(client.options.boxes().cmbMapPackIndex, 0);

    client.options.chkMappack_Click(false);
    QVERIFY(!client.state.Hut.HutMappackOn);
    QVERIFY(!client.options.boxes().cmbMapPackEnabled);
    QCOMPARE(sentAfterVersion(*m_server, client), (Commands{"MAPPACK 0A0B0C0D", "MAPPACK OFF"}));
}

void tst_HostOptions::modpackBox()
{
    HutTestClient client;
    client.setOwn(5, "HOST");
    client.addPack(client.packs.InstalledModpacks, "textures.kaf", "ABCDEF01");
    QVERIFY(client.connectTo(*m_server));
    client.options.chkModPack_Click(true);
    QVERIFY(client.options.boxes().cmbModPackEnabled);
    // The mod pack box leaves the hut's map pack flag alone.
    QVERIFY(!client.state.Hut.HutMappackOn);
    client.options.chkModPack_Click(false);
    QCOMPARE(sentAfterVersion(*m_server, client), (Commands{"MODPACK ABCDEF01", "MODPACK OFF"}));
}

void tst_HostOptions::packBoxesWithoutPacks()
{
    HutTestClient client;
    client.setOwn(5, "HOST");
    // Preset to true so the test can show that a click with no packs installed clears it.
    client.state.Hut.HutMappackOn = true;
    QVERIFY(client.connectTo(*m_server));
    // With no packs, both ticks bounce back and each box still sends its OFF command.
    client.options.chkMappack_Click(true);
    client.options.chkModPack_Click(true);
    QVERIFY(!client.options.boxes().chkMappack);
    QVERIFY(!client.options.boxes().chkModPack);
    QVERIFY(!client.options.boxes().cmbMapPackEnabled);
    QVERIFY(!client.state.Hut.HutMappackOn);
    QCOMPARE(sentAfterVersion(*m_server, client), (Commands{"MAPPACK OFF", "MODPACK OFF"}));
}

void tst_HostOptions::packBoxWhileGameRuns()
{
    HutTestClient client;
    // A warp host whose game session has started; none of the pack clicks may send a command.
    client.setOwn(5, "WARPHOST");
    client.addPack(client.packs.InstalledMappacks, "first.kaf", "0A0B0C0D");
    client.state.Game.Session.begin("HOST");
    client.state.Game.Session.started();
    QVERIFY(client.connectTo(*m_server));

    // The own pack matches the installed crc, so even a click that clears the box puts the tick
    // back.
    client.state.own()->Mappack = "0A0B0C0D";
    client.options.chkMappack_Click(false);
    QVERIFY(client.options.boxes().chkMappack);   // back to the hut's pack
    // A crc not among the installed packs leaves the box cleared even after a click that ticks it.
    client.state.own()->Mappack = "00000000";
    client.options.chkMappack_Click(true);
    QVERIFY(!client.options.boxes().chkMappack);
    client.state.own()->Modpack = "OFF";
    client.options.chkModPack_Click(true);
    QVERIFY(!client.options.boxes().chkModPack);
    QCOMPARE(sentAfterVersion(*m_server, client), Commands{});
}

void tst_HostOptions::packListFollowsSelection()
{
    HutTestClient client;
    client.setOwn(5, "HOST");
    client.addPack(client.packs.InstalledMappacks, "first.kaf", "0A0B0C0D");
    client.addPack(client.packs.InstalledMappacks, "second.kaf", "11111111");
    QVERIFY(client.connectTo(*m_server));
    client.options.cmbMapPack_Click(1);      // box cleared: nothing goes out
    client.options.chkMappack_Click(true);   // the selected line
    client.options.cmbMapPack_Click(0);      // box ticked: the hut follows
    QCOMPARE(sentAfterVersion(*m_server, client), (Commands{"MAPPACK 11111111", "MAPPACK 0A0B0C0D"}));
}

// The lists scanned again after a download or a rescan, with the pack
// "second" chosen and the box ticked: the box follows the pack wherever it
// lies now; the hut hears only of a pack that is another one now.
void tst_HostOptions::packListRebuilt_data()
{
    QTest::addColumn<bool>("map");
    QTest::addColumn<QStringList>("after");   // the installed list after the scan
    QTest::addColumn<int>("row");             // where the scan found "second"
    QTest::addColumn<int>("index");           // the box's line afterwards
    QTest::addColumn<Commands>("sent");
    const QStringList before{"first", "second"};
    // Every case runs once for map packs and once for mod packs; kind prefixes the row name and
    // word prefixes the expected command.
    for (const bool map : {true, false}) {
        const QByteArray word = map ? "MAPPACK " : "MODPACK ";
        const char *kind = map ? "map: " : "mod: ";
        QTest::addRow("%sa new pack before it", kind) << map << QStringList{"aaa", "first", "second"} << 2 << 2
                                                      << Commands{};
        QTest::addRow("%sa new pack after it", kind) << map << QStringList{"first", "second", "zzz"} << 1 << 1
                                                     << Commands{};
        QTest::addRow("%sthe same list", kind) << map << before << 1 << 1 << Commands{};
        QTest::addRow("%sgone, another on its line", kind) << map << QStringList{"first", "third"} << -1 << 1
                                                           << Commands{word + "third"};
        QTest::addRow("%sgone, the list shorter", kind) << map << QStringList{"first"} << -1 << 0
                                                        << Commands{word + "first"};
        // An empty list leaves no line (-1); OFF goes out, and the box ends up cleared as checked
        // at the end of packListRebuilt.
        QTest::addRow("%sgone, no pack left", kind) << map << QStringList{} << -1 << -1
                                                    << Commands{word + "OFF"};
    }
}

void tst_HostOptions::packListRebuilt()
{
    QFETCH(bool, map);
    QFETCH(QStringList, after);
    QFETCH(int, row);
    QFETCH(int, index);
    QFETCH(Commands, sent);
    HutTestClient client;
    client.setOwn(5, "HOST");
    QList<InstalledPack> &list = map ? client.packs.InstalledMappacks : client.packs.InstalledModpacks;
    // A pack's crc8 is its name here.
    for (const char *name : {"first", "second"})
        client.addPack(list, QString::fromLatin1(name) + QStringLiteral(".kaf"), name);
    QVERIFY(client.connectTo(*m_server));
    HostOptions &o = client.options;
    map ? o.cmbMapPack_Click(1) : o.cmbModPack_Click(1);
    map ? o.chkMappack_Click(true) : o.chkModPack_Click(true);
    const QByteArray chosen = map ? o.selectedMappackCrc() : o.selectedModpackCrc();
    QCOMPARE(chosen, QByteArray("second"));
    // Counted so the final comparison sees only what the rebuild sent.
    const qsizetype announced = sentAfterVersion(*m_server, client).size();

    // The list is refilled in place to act as the rescan, then the rebuild is told the old crc and
    // where the scan found it.
    list.clear();
    for (const QString &name : after)
        client.addPack(list, name + QStringLiteral(".kaf"), name.toLatin1());
    map ? o.mapPackListRebuilt(chosen, row) : o.modPackListRebuilt(chosen, row);
    QCOMPARE(map ? o.boxes().cmbMapPackIndex : o.boxes().cmbModPackIndex, index);
    QCOMPARE(sentAfterVersion(*m_server, client).mid(announced), sent);
    // The box stays ticked exactly when any pack remains.
    QCOMPARE(map ? o.boxes().chkMappack : o.boxes().chkModPack, !after.isEmpty());
}

void tst_HostOptions::hostOnlyOptions_data()
{
    QTest::addColumn<QByteArray>("ownState");
    QTest::addColumn<Commands>("expected");
    // Host and warp host both announce every change; client and idle send nothing and keep the
    // flags false.
    QTest::newRow("host") << QByteArray("HOST")
                          << Commands{"FRIENDLY ON", "USECUSTOMPALS TRUE", "COLOURS", "FRIENDLY OFF",
                                      "USECUSTOMPALS FALSE"};
    QTest::newRow("warp host") << QByteArray("WARPHOST")
                               << Commands{"FRIENDLY ON", "USECUSTOMPALS TRUE", "COLOURS", "FRIENDLY OFF",
                                           "USECUSTOMPALS FALSE"};
    QTest::newRow("client") << QByteArray("CLIENT") << Commands{};
    QTest::newRow("idle") << QByteArray() << Commands{};
}

void tst_HostOptions::hostOnlyOptions()
{
    QFETCH(QByteArray, ownState);
    QFETCH(Commands, expected);
    HutTestClient client;
    client.setOwn(5, ownState);
    // A stub that sends "COLOURS" shows where in the command order the tribe colours go out.
    client.options.setSendTribeColours([&client] { client.connection.SendCommand("COLOURS"); });
    QVERIFY(client.connectTo(*m_server));

    client.options.chkFriendlyGame_Click(true);
    client.options.chkTribeColors_Click(true);
    // Whether the own state counts as host is read from the row: only host rows expect commands.
    const bool host = !expected.isEmpty();
    QCOMPARE(client.state.own()->Friendly, host);
    QCOMPARE(client.state.own()->CustomPals, host);
    QCOMPARE(client.panels.state().tribeTabVisible, host);
    client.options.chkFriendlyGame_Click(false);
    client.options.chkTribeColors_Click(false);
    QVERIFY(!client.state.own()->Friendly);
    QVERIFY(!client.state.own()->CustomPals);
    QVERIFY(!client.panels.state().tribeTabVisible);
    QCOMPARE(sentAfterVersion(*m_server, client), expected);
}

void tst_HostOptions::optionsForJoiner()
{
    HutTestClient client;
    client.setOwn(5, "HOST");
    client.addPack(client.packs.InstalledMappacks, "first.kaf", "0A0B0C0D");
    client.addPack(client.packs.InstalledMappacks, "second.kaf", "11111111");
    client.addPack(client.packs.InstalledModpacks, "textures.kaf", "ABCDEF01");
    TribeColours colours;
    colours.InitTribeShades();
    colours.SetDefaultTribeColours();
    TribePreviews previews(colours);
    // A real colour broadcast over the client's connection, so the joiner's list ends in a genuine
    // colour command.
    TribeColourBroadcast broadcast(client.connection, colours, previews, client.state.Hut.SelectedTribe);
    client.options.setSendTribeColours([&broadcast] { broadcast.SendTribeColours(); });
    QVERIFY(client.connectTo(*m_server));

    // Nothing ticked.
    client.options.SendHutOptionsToJoiner();
    // The joiner gets all four options in this fixed order, OFF or FALSE for each box left clear.
    const Commands off{"MAPPACK OFF", "FRIENDLY OFF", "MODPACK OFF", "USECUSTOMPALS FALSE"};
    QCOMPARE(sentAfterVersion(*m_server, client), off);

    client.options.cmbMapPack_Click(1);
    client.options.chkMappack_Click(true);
    client.options.chkFriendlyGame_Click(true);
    client.options.chkModPack_Click(true);
    client.options.chkTribeColors_Click(true);
    // Marks where the second round starts, after the commands the clicks themselves sent.
    const int before = int(sentAfterVersion(*m_server, client).size());
    client.options.SendHutOptionsToJoiner();
    const Commands all = sentAfterVersion(*m_server, client).mid(before);
    const QByteArray blue = TribeColourBroadcast::commandFor(colours, 0);
    // With custom palettes on, the colour command for tribe 0 follows USECUSTOMPALS TRUE.
    QCOMPARE(all, (Commands{"MAPPACK 11111111", "FRIENDLY ON", "MODPACK ABCDEF01", "USECUSTOMPALS TRUE", blue}));
    // Pins the exact text for the default colours, so a change to those defaults or to the command
    // format fails here.
    QCOMPARE(blue, QByteArray("BLUE 1 3870479 4399895 7287587 10173227 13319987 13849419 14643047 15436679"));
}

void tst_HostOptions::optionsAnnouncedOnBecomingHost()
{
    HutTestClient client;
    client.setOwn(5, QByteArray());
    client.addPack(client.packs.InstalledMappacks, "first.kaf", "0A0B0C0D");
    client.options.setSendTribeColours([&client] { client.connection.SendCommand("COLOURS"); });
    QVERIFY(client.connectTo(*m_server));
    // Ticked while idle: remembered, nothing announced (no hut yet).
    client.options.chkMappack_Click(true);
    client.options.chkTribeColors_Click(true);
    // While idle, a state change sends nothing more than the one map pack command already out.
    client.options.OwnStateChanged();
    const int before = int(sentAfterVersion(*m_server, client).size());
    QCOMPARE(before, 1); // the map pack box always announces itself

    // Becoming host announces every option once, with the map pack by crc and the remembered
    // palette choice.
    client.state.own()->State = "HOST";
    client.options.OwnStateChanged();
    client.options.OwnStateChanged(); // still host: nothing again
    // FRIENDLY and MODPACK were never ticked, so they go out as OFF.
    QCOMPARE(sentAfterVersion(*m_server, client).mid(before),
             (Commands{"MAPPACK 0A0B0C0D", "FRIENDLY OFF", "MODPACK OFF", "USECUSTOMPALS TRUE", "COLOURS"}));
    // The palette tick made while idle is kept and shows the tribe tab.
    QVERIFY(client.state.own()->CustomPals);
    QVERIFY(client.panels.state().tribeTabVisible);
}

void tst_HostOptions::gameMenu()
{
    HutTestClient client;
    client.setOwn(5, "WARPHOST");
    // As warp host the menu does not open.
    client.options.GameMenu_Click();
    QVERIFY(!client.panels.state().fraGameMenuVisible);
    client.state.own()->State = "HOST";
    // As host each click toggles the menu; the next two clicks open and then close it.
    client.options.GameMenu_Click();
    QVERIFY(client.panels.state().fraGameMenuVisible);
    client.options.GameMenu_Click();
    QVERIFY(!client.panels.state().fraGameMenuVisible);
    client.options.GameMenu_Click();
    // Opened once more, the close handler hides it again.
    client.options.frmgameclose_Click();
    QVERIFY(!client.panels.state().fraGameMenuVisible);
    // Set up before the click so the single raise signal is counted.
    QSignalSpy raised(&client.panels, &HutPanels::tribePanelRaised);
    client.options.lbltribepal_Click();
    QVERIFY(client.panels.state().FraTribePalVisible);
    QCOMPARE(raised.size(), 1);
}

// Creates the application object and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_HostOptions)
#include "tst_hostoptions.moc"
