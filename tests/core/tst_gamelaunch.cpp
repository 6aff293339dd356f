/*
 * Tests how GameLaunch turns a lobby launch message into a command line, an ordered run of
 * commands and service calls, a started game and a session the watch takes over. Each test builds
 * a GameTestRig, sets up the hut as host or joiner, and dispatches a message. It then checks
 * rig.log, where plain entries are commands and bracketed entries are service calls in the order
 * made, along with the fake starter's calls, chat status lines and game state. Re-entrancy tests
 * replace services such as ProcessEvents or InstallMappack with lambdas that count their calls and
 * act on a chosen one. HutAround links HutPanels to the watch's LeaveHut and HutLeft services so
 * launches after the hut is left can be checked.
 */
#include "core/HutPanels.h"
#include "tests/core/GameTestRig.h"

#include <QFile>
#include <QTimer>
#include <QtTest>

// Every slot with a matching _data slot runs once for each row that slot adds.
class tst_GameLaunch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLine_data();
    void commandLine();
    void hostLaunchOrder();
    void joinLaunchOrder();
    void pendingColoursGoFirst_data();
    void pendingColoursGoFirst();
    void palettesAndHeaderBackup_data();
    void palettesAndHeaderBackup();
    void warpHost();
    void gameThatCannotStart_data();
    void gameThatCannotStart();
    void secondLaunchIsIgnored();
    void pointsLogIsStartedAfresh();
    void gameEndingWhileLaunching();
    void exitDuringTheLaunch_data();
    void exitDuringTheLaunch();
    void secondLaunchDuringTheLaunch();
    void exitTakenDuringTheWarpStart();
    void launchRecordsWhatItDid_data();
    void launchRecordsWhatItDid();
    void launchAfterTheGameEnds_data();
    void launchAfterTheGameEnds();
    void launchForAHutLeft_data();
    void launchForAHutLeft();
};

namespace {

// Status line expected when a launch message arrives while the panels report the hut as left.
constexpr char LeftHutLine[] = "You are in no hut (you left it, or its game is over): the launch message is ignored.";
// Status line expected when a launch message arrives while a session is still under way;
// secondLaunchDuringTheLaunch spells out the same text.
constexpr char RunningLine[] = "A game is already running: the new launch message is ignored.";

// The rig's launch and watch with the hut's panels, as the client wires them.
struct HutAround
{
    // Gets the own record's State and HostSlot through follow, and answers the watch's HutLeft
    // question.
    HutPanels panels;

    // The service lambdas capture this, so a HutAround must stay where it was built and outlive
    // every launch or end that may call LeaveHut or HutLeft.
    explicit HutAround(GameTestRig &rig)
    {
        GameServices &s = rig.watch->services();
        s.LeaveHut = [this] { panels.leaveHut(); };
        s.HutLeft = [this] { return panels.hasLeftHut(); };
        follow(rig);
    }
    // Needs to be called again after each test change to own()->State, because the panels only see
    // the state passed here.
    void follow(GameTestRig &rig) { panels.followOwnState(rig.state.own()->State, rig.state.own()->HostSlot); }
    // The player joins (hosts) again and the lobby answers.
    void joinAgain(GameTestRig &rig, const QByteArray &state)
    {
        // The join request goes to the panels before the new state is set, and ownStateSet follows
        // the set, as a request answered by the lobby would be.
        panels.joinRequested();
        rig.state.own()->State = state;
        panels.ownStateSet();
        follow(rig);
    }
};

} // namespace

// Word 1 is appended straight after "/n" and word 2 only follows "/j tcp", so an empty word 1
// leaves a bare "/n". The last row shows that both words go in unquoted and unescaped, byte for
// byte.
void tst_GameLaunch::commandLine_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<QByteArray>("word1");
    QTest::addColumn<QByteArray>("word2");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("host")
        << true << QByteArray("4") << QByteArray()
        << QByteArray("C:\\Game\\poptb.exe /h tcp /n4 /dIP127.0.0.1:7589 /boundip 192.0.2.5 /externip 198.51.100.4");
    QTest::newRow("join")
        << false << QByteArray("4") << QByteArray("203.0.113.9")
        << QByteArray("C:\\Game\\poptb.exe /j tcp 203.0.113.9 /n4 /dIP127.0.0.1:7589 /boundip 192.0.2.5 /externip 198.51.100.4");
    QTest::newRow("empty word 1")
        << true << QByteArray() << QByteArray()
        << QByteArray("C:\\Game\\poptb.exe /h tcp /n /dIP127.0.0.1:7589 /boundip 192.0.2.5 /externip 198.51.100.4");
    QTest::newRow("words verbatim")
        << false << QByteArray("x\xff;") << QByteArray("\"a\"")
        << QByteArray("C:\\Game\\poptb.exe /j tcp \"a\" /nx\xff; /dIP127.0.0.1:7589 /boundip 192.0.2.5 /externip 198.51.100.4");
}

void tst_GameLaunch::commandLine()
{
    QFETCH(bool, host);
    QFETCH(QByteArray, word1);
    QFETCH(QByteArray, word2);
    QFETCH(QByteArray, expected);
    GameLaunch::CommandLineParts parts;
    parts.exePath = "C:\\Game\\poptb.exe";
    parts.host = host;
    parts.word1 = word1;
    parts.word2 = word2;
    parts.localIP = "192.0.2.5";
    parts.externalIP = "198.51.100.4";
    QCOMPARE(GameLaunch::GameCommandLine(parts), expected);
}

void tst_GameLaunch::hostLaunchOrder()
{
    GameTestRig rig;
    UserRecord &own = rig.setUpHut(true);
    own.CustomPals = true;
    rig.state.Hut.HutMappackOn = false;
    // The own record has CustomPals set and the hut's map pack is off, so both the palette install
    // and the level-header backup are expected.
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));

    const QByteArray commandLine = "C:\\Games\\Populous\\poptb.exe /h tcp /n4 /dIP127.0.0.1:" + rig.portText()
                                   + " /boundip 192.0.2.5 /externip 198.51.100.4";
    // In this host run the log shows two event runs, one after the installs and header backup and
    // one after "POPULOUS ON", and the game panel is hidden last.
    const QList<QByteArray> expected{
        "<ClosePingHost>",
        "PATH C:\\Games\\Populous",
        "APPPATH " + rig.clientFolder().toLocal8Bit(),
        "INSTALLING!",
        "<InstallMappack 1234ABCD>",
        "<InstallModpack OFF>",
        "<InstallTribePalettes>",
        "<BackupPackLevelHeaders>",
        "<events>",
        "BEGAMING",
        "EXEFILE C:\\Games\\Populous\\poptb.exe",
        "RUNCOMM " + commandLine,
        "POPULOUS ON",
        "<events>",
        "<HideGamePanel>",
    };
    QCOMPARE(rig.log, expected);
    QVERIFY(rig.chat.hasSystemMessage("Setting Up Tribe Colors.."));

    // The starter gets the executable resolved in the game folder, that folder as working folder,
    // and the RUNCOMM line split at blanks without the executable.
    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    const FakeGameStarter::Call call = rig.fakeStarter.calls.first();
    QCOMPARE(call.executable, QDir(rig.gameFolder()).filePath("poptb.exe"));
    QCOMPARE(call.workingFolder, rig.gameFolder());
    QCOMPARE(call.arguments, (QStringList{"/h", "tcp", "/n4", "/dIP127.0.0.1:" + QString::fromLatin1(rig.portText()),
                                          "/boundip", "192.0.2.5", "/externip", "198.51.100.4"}));

    const GameState &game = rig.state.Game;
    // 4242 is the pid the rig's fake starter hands back; the watch's task id takes the same value.
    QCOMPARE(game.GamePid, qint64(4242));
    QCOMPARE(rig.watch->GameTaskId(), qint64(4242));
    QVERIFY(game.Session.underWay());
    QCOMPARE(game.Session.launched().GameRole, QByteArray("HOST"));
    QCOMPARE(game.JoinCheckTicks, 0);
    QVERIFY(!game.CheatDetected);
    // After the launch the gaming and join timers run, but the anti-cheat timer waits for the
    // gaming timer's first tick on a running game.
    QVERIFY(rig.watch->gamingTimer().isActive());
    QVERIFY(rig.watch->joinTimer().isActive());
    QVERIFY(!rig.watch->antiCheatTimer().isActive());
    // The points listener runs on the launch's points port, and the points log has been started
    // afresh with its "Game Start: " line.
    QVERIFY(rig.points.isListening());
    QCOMPARE(rig.points.listeningPort(), rig.launch->pointsPort());
    QCOMPARE(game.PointsLogFile, rig.pointsFile());
    QFile log(rig.pointsFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().startsWith("Game Start: "));
}

void tst_GameLaunch::pendingColoursGoFirst_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("host") << true << QByteArray("EAEXECHOST 4");
    QTest::newRow("joiner") << false << QByteArray("EAEXECJOIN 4 203.0.113.9");
}

// Colours the editor still holds back go out before any launch command.
void tst_GameLaunch::pendingColoursGoFirst()
{
    QFETCH(bool, host);
    QFETCH(QByteArray, message);
    GameTestRig rig;
    rig.setUpHut(host).CustomPals = true;
    // Logging the flush puts it in the same ordered list as the launch commands.
    rig.watch->services().FlushTribeColours = [&rig] { rig.log.append("<FlushTribeColours>"); };
    rig.dispatcher.dispatch(LobbyMessage(message));
    // The flush has to be the very first entry, happen exactly once, and come before the PATH
    // command.
    QCOMPARE(rig.log.value(0), QByteArray("<FlushTribeColours>"));
    QCOMPARE(rig.log.count("<FlushTribeColours>"), 1);
    QVERIFY(rig.log.indexOf("PATH C:\\Games\\Populous") > 0);
}

void tst_GameLaunch::joinLaunchOrder()
{
    GameTestRig rig;
    UserRecord &own = rig.setUpHut(false);
    own.CustomPals = false;
    // The host's record is given custom palettes while the own record is not, so no palette
    // install may follow.
    rig.state.Users.at(GameTestRig::HostSlot)->CustomPals = true; // the own record decides
    rig.state.Hut.HutMappackOn = true;
    rig.dispatcher.dispatch(LobbyMessage("EAEXECJOIN 4 203.0.113.9"));

    const QByteArray commandLine = "C:\\Games\\Populous\\poptb.exe /j tcp 203.0.113.9 /n4 /dIP127.0.0.1:"
                                   + rig.portText() + " /boundip 192.0.2.5 /externip 198.51.100.4";
    // Compared with the host run: ClosePingProbe replaces ClosePingHost, and there is no
    // "INSTALLING!", no palette install, no header backup (the pack is on) and no event runs.
    const QList<QByteArray> expected{
        "<ClosePingProbe>",
        "PATH C:\\Games\\Populous",
        "APPPATH " + rig.clientFolder().toLocal8Bit(),
        "<InstallMappack 1234ABCD>", // the host's packs
        "<InstallModpack OFF>",
        "BEGAMING",
        "EXEFILE C:\\Games\\Populous\\poptb.exe",
        "RUNCOMM " + commandLine,
        "POPULOUS ON",
        "<HideGamePanel>",
    };
    QCOMPARE(rig.log, expected);
    QCOMPARE(rig.state.Game.Session.launched().GameRole, QByteArray("CLIENT"));
    QVERIFY(rig.watch->joinTimer().isActive());
    // The tribe-colour status line appears only when palettes are installed.
    QVERIFY(!rig.chat.hasSystemMessage("Setting Up Tribe Colors.."));
}

// The four rows cover both flags independently of each other.
void tst_GameLaunch::palettesAndHeaderBackup_data()
{
    QTest::addColumn<bool>("customPals");
    QTest::addColumn<bool>("hutMappackOn");
    QTest::newRow("palettes, no pack") << true << false;
    QTest::newRow("palettes, pack") << true << true;
    QTest::newRow("no palettes, no pack") << false << false;
    QTest::newRow("no palettes, pack") << false << true;
}

void tst_GameLaunch::palettesAndHeaderBackup()
{
    QFETCH(bool, customPals);
    QFETCH(bool, hutMappackOn);
    GameTestRig rig;
    rig.setUpHut(true).CustomPals = customPals;
    rig.state.Hut.HutMappackOn = hutMappackOn;
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));
    // Palettes are installed only when the own record asks for them; headers are backed up only
    // when the hut's map pack is off.
    QCOMPARE(rig.log.contains("<InstallTribePalettes>"), customPals);
    QCOMPARE(rig.log.contains("<BackupPackLevelHeaders>"), !hutMappackOn);
}

// The hut turns into a warp hut while the host's own game runs; the warp
// message then closes the ping host and announces the game, and leaves the
// running game and its watch alone.
void tst_GameLaunch::warpHost()
{
    GameTestRig rig;
    rig.setUpHut(true);
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));
    QVERIFY(rig.state.Game.Session.underWay());
    QVERIFY(rig.state.Game.Session.running());
    // The own state becomes WARPHOST while the first game runs, before the warp message arrives.
    rig.state.own()->State = "WARPHOST";
    // Clearing the log and chat leaves only what the warp message itself produces.
    rig.log.clear();
    rig.chat.clear();
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOSTWARP"));
    // Only these three entries: no PATH, no start, no "POPULOUS ON" and no status line.
    QCOMPARE(rig.log, (QList<QByteArray>{"<ClosePingHost>", "<events>", "BEGAMING"}));
    QVERIFY(rig.chat.systemMessages.isEmpty());
    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    QVERIFY(rig.state.Game.Session.underWay());
    QVERIFY(rig.state.Game.Session.running());
    QVERIFY(rig.watch->gamingTimer().isActive());
    QCOMPARE(rig.state.Game.GamePid, qint64(4242));
    QCOMPARE(rig.state.Game.Session.launched().GameRole, QByteArray("HOST"));
    QVERIFY(rig.points.isListening());
}

void tst_GameLaunch::gameThatCannotStart_data()
{
    QTest::addColumn<QByteArray>("message");
    // starterFails makes the fake starter refuse; startTried says whether the starter is reached
    // at all, which it is not when a word or the game folder is missing.
    QTest::addColumn<bool>("starterFails");
    QTest::addColumn<bool>("startTried");
    QTest::addColumn<bool>("gameFolderKnown");
    QTest::newRow("start fails") << QByteArray("EAEXECHOST 4") << true << true << true;
    QTest::newRow("word 1 missing") << QByteArray("EAEXECHOST") << false << false << true;
    QTest::newRow("join word 2 missing") << QByteArray("EAEXECJOIN 4") << false << false << true;
    QTest::newRow("game folder unknown") << QByteArray("EAEXECHOST 4") << false << false << false;
}

void tst_GameLaunch::gameThatCannotStart()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, starterFails);
    QFETCH(bool, startTried);
    QFETCH(bool, gameFolderKnown);
    GameTestRig rig;
    // A message starting with EAEXECHOST sets the rig up as host, any other as joiner.
    rig.setUpHut(message.startsWith("EAEXECHOST")).CustomPals = true;
    rig.fakeStarter.failStart = starterFails;
    if (!gameFolderKnown) {
        rig.state.Setup.GamePath.clear();
        rig.state.Setup.GameInstalled = false;
    }
    rig.dispatcher.dispatch(LobbyMessage(message));

    QCOMPARE(rig.fakeStarter.calls.size(), startTried ? 1 : 0);
    QVERIFY(!rig.commands.contains("POPULOUS ON"));
    // RUNCOMM is still sent in every row, even where the starter is never called. After it come
    // exactly the four restores and BEIDLE, with no "POPULOUS ON".
    const qsizetype runcomm = rig.log.indexOf(rig.commands.withWord("RUNCOMM").value(0));
    QVERIFY(runcomm > 0);
    QCOMPARE(rig.log.mid(runcomm + 1),
             (QList<QByteArray>{"<RestorePaletteFiles>", "<RestoreLevelHeaderFiles>", "<RestoreModBackup>",
                                "<RestoreMapBackup>", "BEIDLE"}));
    // With a known folder the failure line names the full resolved path; without one, only the
    // executable's name.
    QVERIFY(rig.chat.hasSystemMessage("The game could not be started: "
                                      + (gameFolderKnown ? QDir(rig.gameFolder()).filePath("poptb.exe").toLocal8Bit()
                                                         : QByteArray("poptb.exe"))));
    // A failed start resets what the launch set up: pid -1, no session, palettes flag cleared,
    // join timer stopped, points listener and log closed.
    QCOMPARE(rig.state.Game.GamePid, qint64(-1));
    QVERIFY(!rig.state.Game.Session.underWay()); // the client may exit
    QVERIFY(!rig.state.own()->CustomPals);
    QVERIFY(!rig.watch->joinTimer().isActive());
    QVERIFY(!rig.points.isListening());
    QVERIFY(!rig.points.isLogOpen());

    // A later launch works again.
    rig.fakeStarter.failStart = false;
    // Only the starter and GamePath are put back. In the unknown-folder row GameInstalled stays
    // false, and this relaunch is still expected to start.
    rig.state.Setup.GamePath = rig.gameFolder();
    rig.log.clear();
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));
    QVERIFY(rig.commands.contains("POPULOUS ON"));
}

void tst_GameLaunch::secondLaunchIsIgnored()
{
    GameTestRig rig;
    rig.setUpHut(true);
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));
    QVERIFY(rig.state.Game.Session.underWay());
    rig.log.clear();
    rig.chat.clear();
    // Both kinds of launch message are ignored while the first session is under way. Each leaves
    // one status line (two in all) and nothing in the log.
    for (const char *again : {"EAEXECHOST 5", "EAEXECJOIN 4 203.0.113.9"})
        rig.dispatcher.dispatch(LobbyMessage(again));
    QVERIFY(rig.log.isEmpty());
    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    QCOMPARE(rig.chat.systemMessages.size(), 2);
    QVERIFY(rig.chat.hasSystemMessage("already running"));
}

void tst_GameLaunch::pointsLogIsStartedAfresh()
{
    GameTestRig rig;
    rig.setUpHut(true);
    // StartPointsLog is called directly, twice, with traffic written and a cheat flagged between
    // the calls.
    QVERIFY(rig.launch->StartPointsLog(rig.launch->pointsPort()));
    rig.points.appendLine("first game's traffic");
    rig.state.Game.CheatDetected = true;
    QVERIFY(rig.launch->StartPointsLog(rig.launch->pointsPort()));
    // A fresh points log also clears the cheat flag from the game before it.
    QVERIFY(!rig.state.Game.CheatDetected);
    QFile log(rig.pointsFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    QVERIFY(text.startsWith("Game Start: "));
    QVERIFY(text.endsWith("\r\n"));
    // The earlier traffic is gone: the file holds exactly one CRLF-terminated line, the "Game
    // Start: " line.
    QCOMPARE(text.count("\r\n"), 1);
}

// The game dies at once. A tick inside the launch's last pause does nothing:
// the watch takes the game over as the launch's last step, and its first
// tick sees the end.
void tst_GameLaunch::gameEndingWhileLaunching()
{
    GameTestRig rig;
    rig.setUpHut(true);
    int pauses = 0;
    // The host launch makes two event runs, so the second is its last pause. There the game exits
    // and the gaming timer is fired by hand.
    rig.watch->services().ProcessEvents = [&] {
        if (++pauses == 2) {
            rig.fakeStarter.exitGame();
            rig.watch->tmrGaming_Timer();
        }
    };
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));
    QCOMPARE(pauses, 2);
    // The tick fired inside the launch must not end the game, since the session has not been
    // handed over yet.
    QVERIFY(!rig.commands.contains("POPULOUS OFF"));
    QVERIFY(rig.state.Game.Session.running());

    rig.watch->tmrGaming_Timer();
    QCOMPARE(pauses, 3); // the end of the game's own
    QVERIFY(rig.commands.contains("POPULOUS OFF"));
    QVERIFY(!rig.state.Game.Session.underWay());
    QVERIFY(!rig.watch->joinTimer().isActive());
}

void tst_GameLaunch::exitDuringTheLaunch_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<int>("run");      // the launch's event run the exit comes in
    QTest::addColumn<bool>("bySignal");
    // The rig's map pack install lets events run as the language step does.
    for (const bool bySignal : {false, true}) {
        const char *how = bySignal ? "signal" : "window close";
        QTest::addRow("host, language step, %s", how) << true << 1 << bySignal;
        QTest::addRow("host, after the installs, %s", how) << true << 2 << bySignal;
        QTest::addRow("host, after the start, %s", how) << true << 3 << bySignal;
        QTest::addRow("joiner, language step, %s", how) << false << 1 << bySignal;
    }
}

// An exit asked for while the launch lets events run is refused as while the
// game runs, without waiting on the box (the launch is a lobby message's
// handling); the game starts and is watched, and the client may exit once
// the game is over.
void tst_GameLaunch::exitDuringTheLaunch()
{
    QFETCH(bool, host);
    QFETCH(int, run);
    QFETCH(bool, bySignal);
    GameTestRig rig;
    rig.setUpHut(host);
    // probe.ask(bySignal) asks the client to exit by signal or by window close and returns whether
    // the exit was allowed; taken and the dialogs record what followed.
    GameExitProbe probe(rig);
    int runs = 0;
    bool refused = false;
    GameServices &s = rig.watch->services();
    s.ProcessEvents = [&] {
        // The exit is asked for only in the chosen event run; refused is true when the probe was
        // turned down.
        if (++runs == run)
            refused = !probe.ask(bySignal);
    };
    // This override adds one event run before the launch's own, which shifts the host's runs to
    // numbers 2 and 3.
    s.InstallMappack = [&](const QByteArray &crc) {
        rig.log.append("<InstallMappack " + crc + '>');
        s.ProcessEvents();
    };
    rig.dispatcher.dispatch(LobbyMessage(host ? "EAEXECHOST 4" : "EAEXECJOIN 4 203.0.113.9"));

    // Confirms that the chosen run actually happened, so refused was really set by the ask.
    QVERIFY(runs >= run);
    QVERIFY(refused);
    QVERIFY(!probe.taken);
    QVERIFY(!probe.exit.exiting());
    // Exactly one question, with the client's running-game text, shown without waiting for an
    // answer.
    QCOMPARE(probe.dialogs.questions.size(), 1);
    QCOMPARE(probe.dialogs.questions[0].text, QString::fromLatin1(ClientExit::RunningMessage));
    QVERIFY(!probe.dialogs.questions[0].waited);
    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    QVERIFY(rig.commands.contains("POPULOUS ON"));
    QVERIFY(rig.state.Game.Session.running());
    QVERIFY(rig.watch->joinTimer().isActive());

    // While the game runs a close waits for its OK, as it always did.
    probe.dialogs.clear();
    // Once the launch is over a window close waits for its answer and a signal does not.
    QVERIFY(!probe.ask(bySignal));
    QCOMPARE(probe.dialogs.questions.value(0).waited, !bySignal);

    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();
    QVERIFY(!rig.state.Game.Session.underWay());
    // After the game ends and the gaming timer sees it, the same ask is allowed and the exit is
    // taken.
    QVERIFY(probe.ask(bySignal));
    QVERIFY(probe.taken);
}

// Nothing of a launch is entered twice: a launch message handled inside the
// launch's event run (however it got there) is ignored with a status line.
void tst_GameLaunch::secondLaunchDuringTheLaunch()
{
    GameTestRig rig;
    rig.setUpHut(true);
    int runs = 0;
    rig.watch->services().ProcessEvents = [&] {
        if (++runs == 1) {
            // The handlers are called directly, bypassing the dispatcher, inside the first event
            // run of a launch that is still in progress.
            rig.launch->EAEXECHOST(LobbyMessage("EAEXECHOST 5"));
            rig.launch->EAEXECJOIN(LobbyMessage("EAEXECJOIN 4 203.0.113.9"));
        }
    };
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));
    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    // One PATH and one RUNCOMM, and the RUNCOMM carries "/n4" from the outer message rather than
    // "/n5" from the nested one.
    QCOMPARE(rig.commands.withWord("PATH").size(), 1);
    QCOMPARE(rig.commands.withWord("RUNCOMM").size(), 1);
    QVERIFY(rig.commands.withWord("RUNCOMM").value(0).contains(" /n4 "));
    QCOMPARE(rig.chat.systemMessages.count("A game is already running: the new launch message is ignored."), 2);
    QVERIFY(rig.state.Game.Session.running());
    QCOMPARE(rig.state.Game.Session.launched().GameRole, QByteArray("HOST"));
}

// The warp start runs events too, and starts no game: an exit there is
// taken, and the start sends nothing after it.
void tst_GameLaunch::exitTakenDuringTheWarpStart()
{
    GameTestRig rig;
    rig.setUpHut(true).State = "WARPHOST";
    GameExitProbe probe(rig);
    // Every event run of the warp start asks to exit by signal and needs the exit to be allowed.
    rig.watch->services().ProcessEvents = [&] { QVERIFY(probe.ask(true)); };
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOSTWARP"));
    QVERIFY(probe.taken);
    // After the exit is taken, the warp start sends no BEGAMING and shows no question.
    QVERIFY(!rig.commands.contains("BEGAMING"));
    QVERIFY(probe.dialogs.questions.isEmpty());
}

void tst_GameLaunch::launchRecordsWhatItDid_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("customPals");
    QTest::addColumn<bool>("hutMappackOn");
    QTest::newRow("host, palettes, no pack here") << true << true << false;
    QTest::newRow("host, pack here") << true << false << true;
    QTest::newRow("joiner, palettes, pack here") << false << true << true;
    QTest::newRow("joiner, no pack here") << false << false << false;
}

// The launch writes down what it installed as it does it; what the hut says
// during the launch's event runs changes neither what it does nor the record.
void tst_GameLaunch::launchRecordsWhatItDid()
{
    QFETCH(bool, host);
    QFETCH(bool, customPals);
    QFETCH(bool, hutMappackOn);
    GameTestRig rig;
    rig.setUpHut(host).CustomPals = customPals;
    rig.state.Hut.HutMappackOn = hutMappackOn;
    GameServices &s = rig.watch->services();
    // The override checks, while the install is happening, that the session already reports the
    // Launching phase.
    s.InstallMappack = [&](const QByteArray &crc) {
        rig.log.append("<InstallMappack " + crc + '>');
        // The installs are under way: a session has begun and says so.
        QCOMPARE(rig.state.Game.Session.phase(), GameSession::Phase::Launching);
    };
    rig.dispatcher.dispatch(LobbyMessage(host ? "EAEXECHOST 4" : "EAEXECJOIN 4 203.0.113.9"));
    // The record keeps the role and whether the headers were backed up, as the launch did them.
    const LaunchRecord &record = rig.state.Game.Session.launched();
    QCOMPARE(record.GameRole, host ? QByteArray("HOST") : QByteArray("CLIENT"));
    QCOMPARE(rig.log.count("<InstallMappack 1234ABCD>"), 1);
    QCOMPARE(rig.log.count("<InstallModpack OFF>"), 1);
    QCOMPARE(rig.log.count("<InstallTribePalettes>"), customPals ? 1 : 0);
    // The record's header flag matches whether the backup command was actually logged.
    QCOMPARE(record.LevelHeadersBackedUp, !hutMappackOn);
    QCOMPARE(rig.log.contains("<BackupPackLevelHeaders>"), !hutMappackOn);
}

void tst_GameLaunch::launchAfterTheGameEnds_data()
{
    QTest::addColumn<bool>("host");
    QTest::addColumn<QByteArray>("when");
    // Six rows: each role times three moments at which a repeated launch message arrives, relative
    // to the game's end.
    for (bool host : {true, false}) {
        for (const char *when : {"in the end's event run", "during the restores", "after the end"})
            QTest::addRow("%s, %s", host ? "host" : "joiner", when) << host << QByteArray(when);
    }
}

// The game's end leaves the hut ("BEIDLE"): a launch message delivered while
// the game ends, or read after it, starts no second game until the player
// joins a hut again; the status line says why.
void tst_GameLaunch::launchAfterTheGameEnds()
{
    QFETCH(bool, host);
    QFETCH(QByteArray, when);
    GameTestRig rig;
    rig.setUpHut(host);
    // Built after setUpHut so the panels start from the hut's own state.
    HutAround hut(rig);
    const LobbyMessage again(host ? "EAEXECHOST 4" : "EAEXECJOIN 4 203.0.113.9");
    rig.dispatcher.dispatch(again);
    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    // GAMING is set and followed so the panels see the game as running before it ends.
    rig.state.own()->State = "GAMING";
    hut.follow(rig);

    bool handled = false;
    // deliver sets handled after dispatching, so the event-run lambda below dispatches at most
    // once however many runs the end makes.
    const auto deliver = [&] {
        rig.dispatcher.dispatch(again);
        handled = true;
    };
    GameServices &s = rig.watch->services();
    // Used as the context of the single-shot timer, so the queued delivery is dropped if this
    // object is destroyed first.
    QObject context;
    if (when == "in the end's event run") {
        s.ProcessEvents = [&] {
            if (!handled)
                deliver();
        };
    } else if (when == "during the restores") {
        // It arrives while the files go back and is read once the end is done.
        s.RestoreMapBackup = [&] { QTimer::singleShot(0, &context, deliver); };
    }
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();
    QVERIFY(rig.commands.contains("POPULOUS OFF"));
    if (when == "after the end")
        deliver();
    // Spins the event loop for up to 5000 ms until the message has been handled.
    QTRY_VERIFY_WITH_TIMEOUT(handled, 5000);
    QVERIFY(!rig.state.Game.Session.underWay());

    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    QCOMPARE(rig.commands.withWord("PATH").size(), 1);
    QVERIFY(!rig.watch->gamingTimer().isActive());
    // Inside the end's event run the session is still under way, so the running line is shown; in
    // the other two cases the end has already left the hut.
    QVERIFY(rig.chat.hasSystemMessage(when == "in the end's event run" ? RunningLine : LeftHutLine));

    // The lobby's word that the player is idle does not end the leaving; a join does.
    rig.state.own()->State = "IDLE";
    hut.follow(rig);
    rig.dispatcher.dispatch(again);
    QCOMPARE(rig.fakeStarter.calls.size(), 1);
    // A join request answered with the role's state clears the leaving, and the next message
    // starts a second game.
    hut.joinAgain(rig, host ? "HOST" : "CLIENT");
    rig.dispatcher.dispatch(again);
    QCOMPARE(rig.fakeStarter.calls.size(), 2);
    QVERIFY(rig.state.Game.Session.running());
}

void tst_GameLaunch::launchForAHutLeft_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QByteArray>("how");
    // The first three rows leave through the panels; the last two leave because the start fails.
    QTest::newRow("joiner left") << QByteArray("EAEXECJOIN 4 203.0.113.9") << QByteArray("CLIENT") << QByteArray("left");
    QTest::newRow("host left") << QByteArray("EAEXECHOST 4") << QByteArray("HOST") << QByteArray("left");
    QTest::newRow("warp host left") << QByteArray("EAEXECHOSTWARP") << QByteArray("WARPHOST") << QByteArray("left");
    QTest::newRow("joiner whose game could not start")
        << QByteArray("EAEXECJOIN 4 203.0.113.9") << QByteArray("CLIENT") << QByteArray("no start");
    QTest::newRow("host whose game could not start")
        << QByteArray("EAEXECHOST 4") << QByteArray("HOST") << QByteArray("no start");
}

// A launch message for a hut the client left itself (a game that could not
// start leaves it too) starts nothing and sends nothing, with a status line.
void tst_GameLaunch::launchForAHutLeft()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, how);
    GameTestRig rig;
    // Every state except CLIENT sets up a host, and the own state is then set to the row's state.
    rig.setUpHut(state != "CLIENT").State = state;
    HutAround hut(rig);
    if (how == "left") {
        hut.panels.leaveHut();
    } else {
        // The failed start must send BEIDLE and leave the hut; the starter is then made to work
        // for the rest of the test.
        rig.fakeStarter.failStart = true;
        rig.dispatcher.dispatch(LobbyMessage(message));
        QVERIFY(rig.commands.contains("BEIDLE"));
        rig.fakeStarter.failStart = false;
    }
    QVERIFY(hut.panels.hasLeftHut());
    const qsizetype before = rig.log.size();
    rig.dispatcher.dispatch(LobbyMessage(message));
    // From the left hut the launch adds nothing at all to the log.
    QCOMPARE(rig.log.mid(before), QList<QByteArray>());
    // The only starter call is the failed one from the "no start" rows.
    QCOMPARE(rig.fakeStarter.calls.size(), how == "left" ? 0 : 1);
    QVERIFY(rig.chat.hasSystemMessage(LeftHutLine));

    // After the rejoin, the same message gets as far as BEGAMING for all three message kinds,
    // including the warp.
    hut.joinAgain(rig, state);
    rig.dispatcher.dispatch(LobbyMessage(message));
    QVERIFY(rig.commands.contains("BEGAMING"));
}

// Runs the slots under a QCoreApplication, so timers and queued calls work without a GUI.
QTEST_GUILESS_MAIN(tst_GameLaunch)
#include "tst_gamelaunch.moc"
