/*
 * Tests how GameWatch follows a launched game: gaming-timer ticks that take over the game and run
 * its end, the join check, the anti-cheat read and patch, and finding the game's process. Most
 * tests launch a host or join game on a GameTestRig, make the fake starter's game exit or set
 * bytes in the fake process memory, fire the timer slots by hand, and compare the tail of rig.log
 * from the index the launch ended at. The end is expected to send BEIDLE, a point report or "NO",
 * and "POPULOUS OFF", then restore files in a fixed order, stop all three timers and close the
 * points listener. Helpers size points.txt exactly and build encoded chat commands.
 */
#include "core/util/Text.h"
#include "core/util/WinPath.h"
#include "tests/core/GameTestRig.h"
#include "tests/fixtures/FakeProcessTable.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

// Launches a host game on the rig and returns the index in the log where the
// end of the game will begin.
qsizetype launchHost(GameTestRig &rig)
{
    // The returned size is where the game's end will start appending, so log.mid(result) holds
    // only that end's entries.
    rig.dispatcher.dispatch(LobbyMessage("EAEXECHOST 4"));
    return rig.log.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a test cannot tell missing from empty
    // through this helper.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Grows points.txt so that, with the end-of-game line still to come, it will
// be exactly `total` bytes long when the report is read.
void padPointsLog(GameTestRig &rig, qint64 total)
{
    // stopped is the length of the end-of-game line: time text, " Stopped playing" (16 bytes, the
    // array's size minus its NUL) and a 2-byte CRLF. With a 19-byte time text that is 37.
    const qint64 stopped = PointsLink::timeText().size() + qint64(sizeof(" Stopped playing")) - 1 + 2;
    const qint64 now = QFileInfo(rig.pointsFile()).size();
    // The last 2 bytes are kept for the padding line's own line end. With the file at 40 bytes, a
    // total of 201 and stopped at 37, pad = 201 - 40 - 37 - 2 = 122.
    const qint64 pad = total - now - stopped - 2;
    QVERIFY(pad >= 0);
    rig.points.appendLine(QByteArray(pad, 'x'));
}

QByteArray autoMessage(const QByteArray &text)
{
    // Expected SENDMSG command: blanks are first turned by BlanksToFreeText, then the text is
    // encoded with EncodeText.
    return "SENDMSG " + Text::EncodeText(Text::BlanksToFreeText(text));
}

// An error window that notes what the timers did while it was open.
class TimerSnapshotReporter : public ErrorReporter
{
public:
    // Has to be set before any error can be shown, since ShowError reads the timers through it.
    const GameWatch *watch = nullptr;
    QList<QString> methods;
    // Starts true, so a false value proves ShowError ran while all three timers were stopped.
    bool anyTimerActive = true;
    void ShowError(const Failure &, const QString &method) override
    {
        methods.append(method);
        anyTimerActive = watch->gamingTimer().isActive() || watch->joinTimer().isActive()
                         || watch->antiCheatTimer().isActive();
    }
};

} // namespace

class tst_GameWatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idleBeforeHandOver_data();
    void idleBeforeHandOver();
    void runningGameArmsAntiCheat();
    void pointReport_data();
    void pointReport();
    void reportSendsNulAsBlank();
    void friendlyGame();
    void missingPointsFile();
    void restoresInOrder();
    void failurePath();
    void restoreFollowsTheLaunch_data();
    void restoreFollowsTheLaunch();
    void exitDuringTheGameEnd_data();
    void exitDuringTheGameEnd();
    void joinCheck_data();
    void joinCheck();
    void joinCheckNeverReadsADeadGame();
    void antiCheat();
    void antiCheatStopsWhenNotGaming();
    void patchWaitsForLateCode();
    void findsTheGameProcess_data();
    void findsTheGameProcess();
};

void tst_GameWatch::idleBeforeHandOver_data()
{
    QTest::addColumn<bool>("launching");
    QTest::newRow("no game") << false;
    QTest::newRow("launch not done") << true;
}

// The gaming timer polls only the game the launch has handed over.
void tst_GameWatch::idleBeforeHandOver()
{
    QFETCH(bool, launching);
    GameTestRig rig;
    rig.setUpHut(true);
    if (launching)
        rig.state.Game.Session.begin("HOST");
    rig.watch->tmrGaming_Timer();
    // With no game, or a launch not yet done, the tick logs nothing and leaves the session as it
    // was.
    QVERIFY(rig.log.isEmpty());
    QCOMPARE(rig.state.Game.Session.underWay(), launching);
}

void tst_GameWatch::runningGameArmsAntiCheat()
{
    GameTestRig rig;
    rig.setUpHut(true);
    launchHost(rig);
    // The first gaming tick on a running game starts the anti-cheat timer and sends nothing.
    rig.log.clear();
    rig.watch->tmrGaming_Timer();
    QVERIFY(rig.watch->antiCheatTimer().isActive());
    QVERIFY(rig.log.isEmpty());
}

void tst_GameWatch::pointReport_data()
{
    // size is the exact byte length of points.txt when the report is read. The rows put the
    // boundary between no win and a win between 200 and 201 bytes.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("cheat");
    QTest::addColumn<bool>("reportSent");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("chatMessage");
    QTest::newRow("201, fair") << qint64(201) << false << true << QByteArray("You won! Report sent to server!")
                               << QByteArray();
    QTest::newRow("200, fair") << qint64(200) << false << false
                               << QByteArray("You didn't win, better luck next time!") << QByteArray();
    QTest::newRow("201, cheat")
        << qint64(201) << true << false
        << QByteArray("You won, but you were so lame that you cheated. Your point report has been ignored and "
                      "this counts as a loss!")
        << autoMessage("Auto message: And remember, kids, only admins can prevent lame cheaters!");
    QTest::newRow("200, cheat")
        << qint64(200) << true << false
        << QByteArray("You lost, but you cheated as well. If you win while cheating, it will count as a loss!")
        << autoMessage("Auto message: Sometimes life just sucks for the cheaters who get caught..");
}

void tst_GameWatch::pointReport()
{
    QFETCH(qint64, size);
    QFETCH(bool, cheat);
    QFETCH(bool, reportSent);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, chatMessage);
    GameTestRig rig;
    rig.setUpHut(true);
    const qsizetype end = launchHost(rig);
    // The file is padded so that, with the end line the watch appends, it is exactly size bytes.
    padPointsLog(rig, size);
    rig.state.Game.CheatDetected = cheat;
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();

    const QList<QByteArray> after = rig.log.mid(end);
    QCOMPARE(after.value(0), QByteArray("BEIDLE"));
    QVERIFY(rig.chat.hasSystemMessage("Welcome back!"));
    if (reportSent) {
        QVERIFY(after.value(1).startsWith("POINTREPORT Game Start: "));
        // The report carries the whole file, so its length is the "POINTREPORT " prefix plus size.
        QCOMPARE(after.value(1).size(), qsizetype(sizeof("POINTREPORT ") - 1 + size));
        QVERIFY(after.value(1).endsWith(" Stopped playing\r\n"));
        QCOMPARE(after.value(2), QByteArray("POPULOUS OFF"));
    } else {
        QCOMPARE(after.value(1), QByteArray("POINTREPORT NO"));
        // Without a report: "POINTREPORT NO", then the auto chat message when there is one, then
        // "POPULOUS OFF".
        int next = 2;
        if (!chatMessage.isEmpty())
            QCOMPARE(after.value(next++), chatMessage);
        QCOMPARE(after.value(next), QByteArray("POPULOUS OFF"));
    }
    QVERIFY(rig.chat.hasSystemMessage(status));
    // "POINTREPORT NO" comes before the status line that explains it.
    QVERIFY(rig.chat.systemMessages.indexOf(status) > rig.chat.systemMessages.indexOf("Welcome back!"));
    // The end deletes points.txt, stops all timers, zeroes the task id and closes the points
    // listener.
    QVERIFY(!QFile::exists(rig.pointsFile()));
    QVERIFY(!rig.state.Game.Session.underWay());
    QVERIFY(!rig.watch->gamingTimer().isActive());
    QVERIFY(!rig.watch->joinTimer().isActive());
    QVERIFY(!rig.watch->antiCheatTimer().isActive());
    QCOMPARE(rig.watch->GameTaskId(), qint64(0));
    QVERIFY(!rig.points.isListening());
}

void tst_GameWatch::reportSendsNulAsBlank()
{
    GameTestRig rig;
    rig.setUpHut(true);
    launchHost(rig);
    // A NUL inside a line, plus 300 bytes so the file is over 200 bytes and the report is sent.
    rig.points.appendLine(QByteArray("a\0b", 3) + QByteArray(300, 'y'));
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();
    const QByteArray report = rig.commands.withWord("POINTREPORT").value(0);
    // The NUL is sent as a blank, and no NUL byte reaches the command.
    QVERIFY(report.contains("a b"));
    QVERIFY(!report.contains('\0'));
}

void tst_GameWatch::friendlyGame()
{
    GameTestRig rig;
    // A friendly hut sends no report even for a 500-byte file; the file is kept with its end line
    // rather than deleted.
    rig.setUpHut(true).Friendly = true;
    const qsizetype end = launchHost(rig);
    padPointsLog(rig, 500);
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();
    const QList<QByteArray> after = rig.log.mid(end);
    // BEIDLE and "POPULOUS OFF" come first, then the end's event run.
    QCOMPARE(after.mid(0, 3), (QList<QByteArray>{"BEIDLE", "POPULOUS OFF", "<events>"}));
    QVERIFY(rig.commands.withWord("POINTREPORT").isEmpty());
    QVERIFY(rig.chat.hasSystemMessage("Welcome back!"));
    QVERIFY(readFile(rig.pointsFile()).endsWith(" Stopped playing\r\n"));
}

void tst_GameWatch::missingPointsFile()
{
    GameTestRig rig;
    rig.setUpHut(true);
    const qsizetype end = launchHost(rig);
    // With points.txt gone, the end still sends BEIDLE and "POPULOUS OFF", shows an error status
    // line, runs the restores, and calls no error reporter.
    QVERIFY(QFile::remove(rig.pointsFile()));
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();
    const QList<QByteArray> after = rig.log.mid(end);
    QCOMPARE(after.mid(0, 2), (QList<QByteArray>{"BEIDLE", "POPULOUS OFF"}));
    QVERIFY(rig.chat.hasSystemMessage("Error occured,"));
    QVERIFY(after.contains("<RestoreMapBackup>"));
    QVERIFY(rig.errors.calls.isEmpty());
}

void tst_GameWatch::restoresInOrder()
{
    GameTestRig rig;
    rig.setUpHut(true).CustomPals = true;
    // Custom resolution and changed constants each add one restore step to the end.
    rig.state.Options.CustomRes = true;
    rig.state.Hut.HutMappackOn = false;
    rig.state.Game.ConstantsChanged = true;
    const qsizetype end = launchHost(rig);
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();
    const QList<QByteArray> after = rig.log.mid(end);
    const qsizetype off = after.indexOf("POPULOUS OFF");
    // Exact order after "POPULOUS OFF": event run, palettes, level headers, constants, mod, map,
    // then the resolution patch last.
    QCOMPARE(after.mid(off + 1),
             (QList<QByteArray>{"<events>", "<RestorePaletteFiles>", "<RestoreLevelHeaderFiles>",
                                "<RestoreConstants>", "<RestoreModBackup>", "<RestoreMapBackup>",
                                "<PatchGameResolution>"}));
    // The end clears the palettes flag and the changed-constants flag.
    QVERIFY(!rig.state.own()->CustomPals);
    QVERIFY(!rig.state.Game.ConstantsChanged);

    // With the hut's map pack installed and nothing custom: the journals, and
    // any palette files still saved before them.
    GameTestRig plain;
    plain.setUpHut(true);
    plain.state.Hut.HutMappackOn = true;
    const qsizetype plainEnd = launchHost(plain);
    plain.fakeStarter.exitGame();
    plain.watch->tmrGaming_Timer();
    const QList<QByteArray> plainAfter = plain.log.mid(plainEnd);
    // Palette files are restored even though this own record never asked for palettes; headers are
    // not, because the pack was on.
    QCOMPARE(plainAfter.mid(plainAfter.indexOf("POPULOUS OFF") + 1),
             (QList<QByteArray>{"<events>", "<RestorePaletteFiles>", "<RestoreModBackup>",
                                "<RestoreMapBackup>"}));
}

void tst_GameWatch::failurePath()
{
    TimerSnapshotReporter reporter;
    GameTestRig rig;
    // A watch and launch of its own, built on the rig's parts but with TimerSnapshotReporter, so
    // the error report can note the timers.
    GameWatch watch(rig.state, rig.commands, rig.chat, reporter, rig.fakeStarter, rig.fakeMemory, rig.points,
                    rig.services());
    reporter.watch = &watch;
    GameLaunch launch(rig.state, rig.commands, rig.chat, rig.fakeStarter, rig.points, watch);
    // A free loopback port keeps the points listener from clashing with another listener.
    launch.setPointsPort(freeLoopbackPort());
    rig.setUpHut(true).CustomPals = true;
    rig.state.Hut.HutMappackOn = false;
    launch.EAEXECHOST(LobbyMessage("EAEXECHOST 4"));
    watch.tmrGaming_Timer(); // the game runs: the anti-cheat timer starts
    QVERIFY(watch.antiCheatTimer().isActive());
    const qsizetype end = rig.log.size();

    // points.txt is there but cannot be read.
    QVERIFY(QFile::remove(rig.pointsFile()));
    // A folder with the file's name exists, so the report's read fails instead of finding no file.
    QVERIFY(QDir().mkpath(rig.pointsFile()));
    rig.fakeStarter.exitGame();
    watch.tmrGaming_Timer();

    // The failure is reported once, under the point-report method name, with every timer already
    // stopped.
    QCOMPARE(reporter.methods, QList<QString>{"In Gaming Timer / Point Report"});
    QVERIFY(!reporter.anyTimerActive);
    const QList<QByteArray> after = rig.log.mid(end);
    // BEIDLE twice, then the four restores; neither a report nor "POPULOUS OFF" is sent on this
    // path.
    QCOMPARE(after, (QList<QByteArray>{"BEIDLE", "BEIDLE", "<RestorePaletteFiles>", "<RestoreLevelHeaderFiles>",
                                       "<RestoreModBackup>", "<RestoreMapBackup>"}));
    QVERIFY(!rig.state.own()->CustomPals);
    QVERIFY(rig.chat.hasSystemMessage("Points Server Crashed - Error in Delivery"));
    QVERIFY(!rig.state.Game.Session.underWay());
    QVERIFY(!rig.state.Game.GamePatched);
    QVERIFY(!watch.gamingTimer().isActive());
    QVERIFY(!rig.points.isListening());
}

void tst_GameWatch::restoreFollowsTheLaunch_data()
{
    QTest::addColumn<bool>("hutMappackOn");   // at the launch; a pack message turns it over
    QTest::addColumn<bool>("reportFails");
    // Each row flips the pack flag during the game; half of the rows also make the report fail.
    for (const bool reportFails : {false, true}) {
        const char *end = reportFails ? "report fails" : "game ends";
        QTest::addRow("headers backed up, pack found later, %s", end) << false << reportFails;
        QTest::addRow("pack here, pack gone later, %s", end) << true << reportFails;
    }
}

// The end of the game puts back what the launch did: the level headers only
// when the launch backed them up, whatever the hut's pack messages made of
// its flags while the game ran.
void tst_GameWatch::restoreFollowsTheLaunch()
{
    QFETCH(bool, hutMappackOn);
    QFETCH(bool, reportFails);
    GameTestRig rig;
    rig.setUpHut(false);
    rig.state.Hut.HutMappackOn = hutMappackOn;
    rig.dispatcher.dispatch(LobbyMessage("EAEXECJOIN 4 203.0.113.9"));
    QCOMPARE(rig.log.contains("<BackupPackLevelHeaders>"), !hutMappackOn);
    const qsizetype end = rig.log.size();

    // The host picks another map pack while the game runs ("MAPPACK" then
    // sets the flag by whether that pack is here).
    rig.state.Hut.HutMappackOn = !hutMappackOn;
    rig.watch->tmrGaming_Timer();
    if (reportFails) {
        QVERIFY(QFile::remove(rig.pointsFile()));
        QVERIFY(QDir().mkpath(rig.pointsFile()));
    }
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();

    const QList<QByteArray> after = rig.log.mid(end);
    QVERIFY(after.contains("<RestoreMapBackup>"));
    // Headers are restored only when the launch backed them up, following the launch record and
    // not the current flag, whether or not the report fails.
    QCOMPARE(after.contains("<RestoreLevelHeaderFiles>"), !hutMappackOn);
    QCOMPARE(rig.errors.calls.size(), reportFails ? 1 : 0);
    QVERIFY(!rig.state.Game.Session.underWay());
    // The end clears the record, so the header flag reads false until the next launch.
    QCOMPARE(rig.state.Game.Session.launched().LevelHeadersBackedUp, false); // the next launch starts afresh
}

void tst_GameWatch::exitDuringTheGameEnd_data()
{
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("window close") << false;
    QTest::newRow("signal") << true;
}

// The end of the game lets events run after "POPULOUS OFF", before the files
// are back: an exit there is refused without waiting (a timer's work), and the
// restores still run.
void tst_GameWatch::exitDuringTheGameEnd()
{
    QFETCH(bool, bySignal);
    GameTestRig rig;
    rig.setUpHut(true);
    GameExitProbe probe(rig);
    launchHost(rig);
    bool refused = false;
    // Every event run of the end asks to exit; refused keeps the answer to the last ask.
    rig.watch->services().ProcessEvents = [&] { refused = !probe.ask(bySignal); };
    const qsizetype end = rig.log.size();
    rig.fakeStarter.exitGame();
    rig.watch->tmrGaming_Timer();
    QVERIFY(refused);
    QVERIFY(!probe.taken);
    QCOMPARE(probe.dialogs.questions.size(), 1);
    // One question, shown without waiting, because the end runs inside a timer tick.
    QVERIFY(!probe.dialogs.questions[0].waited);
    const QList<QByteArray> after = rig.log.mid(end);
    // The map restore still comes after "POPULOUS OFF" even though an exit was asked for in
    // between.
    QVERIFY(after.indexOf("<RestoreMapBackup>") > after.indexOf("POPULOUS OFF"));
    QVERIFY(!rig.state.Game.Session.underWay());
    QVERIFY(probe.ask(bySignal));
}

void tst_GameWatch::joinCheck_data()
{
    QTest::addColumn<QByteArray>("exe");
    QTest::addColumn<quint64>("address");
    QTest::addColumn<int>("joinOnTick"); // 0: never
    // The executable's name decides which address is read, without regard to case: the lower-case
    // hardware name does not join on the software address. A 1 one byte past the software address
    // also counts.
    QTest::newRow("software joins on tick 3") << QByteArray("poptb.exe") << quint64(0x87D29C) << 3;
    QTest::newRow("hardware joins on tick 1") << QByteArray("D3DPOPTB.EXE") << quint64(0x894D04) << 1;
    QTest::newRow("second byte only") << QByteArray("poptb.exe") << quint64(0x87D29D) << 5;
    QTest::newRow("never joins") << QByteArray("poptb.exe") << quint64(0x87D29C) << 0;
    QTest::newRow("hardware, software address") << QByteArray("d3dpoptb.exe") << quint64(0x87D29C) << 0;
}

void tst_GameWatch::joinCheck()
{
    QFETCH(QByteArray, exe);
    QFETCH(quint64, address);
    QFETCH(int, joinOnTick);
    GameTestRig rig;
    rig.state.Setup.GameExeName = exe;
    rig.setUpHut(false);
    rig.dispatcher.dispatch(LobbyMessage("EAEXECJOIN 4 203.0.113.9"));
    // Clearing the commands leaves only what the join check sends.
    rig.commands.clear();
    // At most six ticks; the loop stops as soon as the check stops its timer.
    for (int tick = 1; tick <= 6 && rig.watch->joinTimer().isActive(); ++tick) {
        if (tick == joinOnTick)
            rig.fakeMemory.set(address, "\x01");
        rig.watch->tmrJoinSuccess_Timer();
    }
    QVERIFY(!rig.watch->joinTimer().isActive());
    if (joinOnTick) {
        // On success the tick count stops at the tick the byte was set, and only JOINSUCCESS is
        // sent.
        QCOMPARE(rig.commands.commands, QList<QByteArray>{"JOINSUCCESS"});
        QCOMPARE(rig.state.Game.JoinCheckTicks, joinOnTick);
        QVERIFY(rig.chat.hasSystemMessage("Join succeeded! notify server for next launch..."));
    } else {
        QCOMPARE(rig.commands.commands, QList<QByteArray>{"JOINFAILED"});
        // A check that never sees a join makes six ticks and shows the waiting line on five of
        // them before sending JOINFAILED.
        QCOMPARE(rig.state.Game.JoinCheckTicks, 6);
        QCOMPARE(rig.chat.systemMessages.count("Trying to check join status..."), 5);
        QVERIFY(rig.chat.hasSystemMessage("Join failed (host can not accept connections), notify server about it..."));
    }
}

void tst_GameWatch::joinCheckNeverReadsADeadGame()
{
    GameTestRig rig;
    rig.setUpHut(true);
    launchHost(rig);
    // The byte is set, but the game has exited, so the check must not read it.
    rig.fakeMemory.set(0x87D29C, "\x01");
    rig.fakeStarter.exitGame();
    rig.watch->tmrJoinSuccess_Timer();
    QCOMPARE(rig.fakeMemory.reads, 0);
    QVERIFY(!rig.commands.contains("JOINSUCCESS"));
    // The end of the game stops the join check too.
    rig.watch->tmrGaming_Timer();
    QVERIFY(!rig.watch->joinTimer().isActive());
}

void tst_GameWatch::antiCheat()
{
    GameTestRig rig;
    rig.setUpHut(true).State = "GAMING";
    launchHost(rig);
    // These bytes at this address make the next anti-cheat tick flag a cheat and patch the game.
    rig.fakeMemory.set(0x884BFA, QByteArray("\x80\x00", 2));
    rig.watch->tmrAntiCheat_Timer();
    QVERIFY(rig.state.Game.CheatDetected);
    QVERIFY(rig.state.Game.GamePatched);
    const qsizetype writes = rig.fakeMemory.writes.size();
    QCOMPARE(writes, 1 + 5); // the reset, then the five code runs
    rig.watch->tmrAntiCheat_Timer();
    QCOMPARE(rig.fakeMemory.writes.size(), writes); // patched once per game

    // A denied patch is tried again on the next tick, once per tick.
    GameTestRig denied;
    denied.setUpHut(true).State = "GAMING";
    launchHost(denied);
    // A denied write leaves the game unpatched; allowing it again makes the next tick patch.
    denied.fakeMemory.denyWrite = true;
    denied.watch->tmrAntiCheat_Timer();
    QVERIFY(!denied.state.Game.GamePatched);
    denied.fakeMemory.denyWrite = false;
    denied.watch->tmrAntiCheat_Timer();
    QVERIFY(denied.state.Game.GamePatched);

    // Neither the watch nor the patch touches a game that has ended.
    GameTestRig ended;
    ended.setUpHut(true).State = "GAMING";
    launchHost(ended);
    // The game exits before the tick, so neither a read nor a write may reach it.
    ended.fakeStarter.exitGame();
    ended.watch->tmrAntiCheat_Timer();
    QCOMPARE(ended.fakeMemory.reads, 0);
    QVERIFY(ended.fakeMemory.writes.isEmpty());
}

void tst_GameWatch::antiCheatStopsWhenNotGaming()
{
    GameTestRig rig;
    rig.setUpHut(true).State = "GAMING";
    launchHost(rig);
    rig.watch->tmrGaming_Timer();
    QVERIFY(rig.watch->antiCheatTimer().isActive());
    rig.watch->tmrAntiCheat_Timer();
    QVERIFY(rig.state.Game.GamePatched);
    // Once the own state is no longer GAMING, the next anti-cheat tick stops its timer and clears
    // the patched flag.
    rig.state.own()->State = "HOST";
    rig.watch->tmrAntiCheat_Timer();
    QVERIFY(!rig.watch->antiCheatTimer().isActive());
    QVERIFY(!rig.state.Game.GamePatched);
}

void tst_GameWatch::patchWaitsForLateCode()
{
    // The loader holds the code range reserved past the first ticks.
    GameTestRig rig;
    rig.setUpHut(true).State = "GAMING";
    // The code range is reserved but not mapped, so the first three ticks find nothing to patch
    // and write nothing.
    rig.fakeMemory.reserve(0x464000, 0x1000);
    launchHost(rig);
    for (int tick = 0; tick < 3; ++tick)
        rig.watch->tmrAntiCheat_Timer();
    QVERIFY(!rig.state.Game.GamePatched);
    QVERIFY(rig.fakeMemory.writes.isEmpty());

    // After the range is filled with 0xCC the next tick patches with five writes, and a further
    // tick adds none.
    rig.fakeMemory.mapOver(0x464000, 0x1000, char(0xCC));
    rig.watch->tmrAntiCheat_Timer();
    QVERIFY(rig.state.Game.GamePatched);
    QCOMPARE(rig.fakeMemory.writes.size(), 5);
    rig.watch->tmrAntiCheat_Timer();
    QCOMPARE(rig.fakeMemory.writes.size(), 5);

    // Mapped over once more: the next tick patches again.
    rig.fakeMemory.mapOver(0x464000, 0x1000, char(0xCC));
    rig.watch->tmrAntiCheat_Timer();
    QVERIFY(rig.state.Game.GamePatched);
    QCOMPARE(rig.fakeMemory.writes.size(), 10);
    // After the second patch the byte at 0x464CCE reads 0x90 and the one after it is still 0xCC.
    QCOMPARE(rig.fakeMemory.byte(0x464CCF), quint8(0xCC));
    QCOMPARE(rig.fakeMemory.byte(0x464CCE), quint8(0x90));
}

void tst_GameWatch::findsTheGameProcess_data()
{
    // The started process is 4242, started at tick 100; another process maps
    // a file at an address from the moment it is listed.
    QTest::addColumn<bool>("heldMapsGame");
    QTest::addColumn<quint64>("otherStart");    // 0: no other process
    QTest::addColumn<QString>("otherFile");     // in the game folder
    QTest::addColumn<quint64>("otherAddress");
    QTest::addColumn<qint64>("expected");       // 0: none found
    QTest::newRow("started process maps the game") << true << quint64(0) << QString() << quint64(0) << qint64(4242);
    QTest::newRow("handed over to another process")
        << false << quint64(105) << "poptb.exe" << quint64(0x400000) << qint64(5000);
    QTest::newRow("held process wins") << true << quint64(105) << "poptb.exe" << quint64(0x400000) << qint64(4242);
    QTest::newRow("other process older than the launch")
        << false << quint64(99) << "poptb.exe" << quint64(0x400000) << qint64(0);
    QTest::newRow("executable at another address")
        << false << quint64(105) << "poptb.exe" << quint64(0x10000000) << qint64(0);
    QTest::newRow("another executable") << false << quint64(105) << "start.exe" << quint64(0x400000) << qint64(0);
    QTest::newRow("nothing maps the game") << false << quint64(0) << QString() << quint64(0) << qint64(0);
}

void tst_GameWatch::findsTheGameProcess()
{
    QFETCH(bool, heldMapsGame);
    QFETCH(quint64, otherStart);
    QFETCH(QString, otherFile);
    QFETCH(quint64, otherAddress);
    QFETCH(qint64, expected);
    GameTestRig rig;
    FakeProcessTable table;
    // Uses the fake process table; an interval of 0 is set on the process search before the
    // launch.
    rig.watch->setProcessTable(&table);
    rig.watch->setSearchInterval(0);
    const QString game = GameFolder::resolve(rig.gameFolder(), QStringLiteral("poptb.exe"));
    table.addProcess(4242, 100);
    if (heldMapsGame)
        table.mapFile(4242, game, 0x400000);
    if (otherStart) {
        table.addProcess(5000, otherStart);
        table.mapFile(5000, GameFolder::resolve(rig.gameFolder(), otherFile), otherAddress);
    }
    rig.setUpHut(true).State = "GAMING";
    // Both bytes are set, so whichever process is chosen both joins and is flagged as cheating.
    rig.fakeMemory.set(0x87D29C, "\x01");
    rig.fakeMemory.set(0x884BFA, QByteArray("\x80\x00", 2));
    launchHost(rig);
    rig.commands.clear();

    // One anti-cheat tick, then join ticks until the join timer stops.
    rig.watch->tmrAntiCheat_Timer();
    for (int tick = 1; tick <= 6 && rig.watch->joinTimer().isActive(); ++tick)
        rig.watch->tmrJoinSuccess_Timer();
    QCOMPARE(rig.watch->gameMemoryPid(), expected);
    const QByteArray notFound = "The game's process (poptb.exe) was not found: its join status and fair play "
                                "cannot be checked.";
    if (expected) {
        QCOMPARE(rig.commands.commands, QList<QByteArray>{"JOINSUCCESS"});
        // Every read and every write goes to the process that was found.
        QCOMPARE(rig.fakeMemory.lastReadPid, expected);
        QVERIFY(rig.state.Game.CheatDetected);
        QVERIFY(rig.state.Game.GamePatched);
        for (const FakeProcessMemory::Write &w : rig.fakeMemory.writes)
            QCOMPARE(w.pid, expected);
        QVERIFY(!rig.chat.hasSystemMessage(notFound));
    } else {
        // Neither the launcher nor a stranger is read or written.
        QCOMPARE(rig.commands.commands, QList<QByteArray>{"JOINFAILED"});
        QCOMPARE(rig.fakeMemory.reads, 0);
        QVERIFY(rig.fakeMemory.writes.isEmpty());
        QVERIFY(!rig.state.Game.CheatDetected);
        // When no process is found, the not-found line is shown exactly once and is the last
        // status line.
        QCOMPARE(rig.chat.systemMessages.count(notFound), 1);
        QCOMPARE(rig.chat.systemMessages.last(), notFound);
    }
}

// Runs the slots under a QCoreApplication, so the timers work without a GUI.
QTEST_GUILESS_MAIN(tst_GameWatch)
#include "tst_gamewatch.moc"
