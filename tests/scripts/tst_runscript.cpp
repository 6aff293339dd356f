// scripts/run.sh against stand-ins of the build: a devlobby that gets ready
// late or not at all, a client that notes what its program folder held when
// it started, and an updater that starts the client again in a session of its
// own, as the real one does. No build of the real programs is needed.
#include "tests/fixtures/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <thread>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Stands in for tools/devlobby: writes its packs, then (after
// FAKE_LOBBY_DELAY seconds, as a large release takes to pack) its qx.ini in
// one rename, naming a web host of its own; or ends with status 3 first when
// FAKE_LOBBY_FAIL is set. Then serves until it is stopped.
const QByteArray FakeLobby = R"sh(#!/bin/bash
echo "$*" >>"$FAKE_RECORDS/lobby-args.txt"
home=""
while (($#)); do
  case "$1" in
    --home) home=$2; shift ;;
    --release) shift ;;
  esac
  shift
done
trap 'exit 0' TERM
mkdir -p "$home/mappacks" "$home/modpacks"
echo pack >"$home/mappacks/dev.kaf"
sleep "${FAKE_LOBBY_DELAY:-0}" & wait $!
[[ -n "${FAKE_LOBBY_FAIL:-}" ]] && exit 3
printf '[SECTION=GENERAL]\r\nWEBHOST=127.0.0.1:%s\r\n[EOS]\r\n' "$$" >"$home/qx.ini.new"
mv "$home/qx.ini.new" "$home/qx.ini"
while :; do sleep 1 & wait $!; done
)sh";

// Stands in for Zorbel1: one line per start in $FAKE_RECORDS/clients.txt,
// "<web host line>|<saved passwords>|<map packs>", read as it starts, and its
// folder in homes.txt, its WINEPREFIX in prefixes.txt; with FAKE_SAVES_LOGIN
// it then saves a login into its qx.ini, as a player's first login does.
// FAKE_LEAVES names a file it leaves in its folder (a restore that waits);
// FAKE_OUTSIDER starts a process in its folder that the run did not start.
// FAKE_HANDOVER: the first start hands over to the updater beside it and
// ends; a start after that (from the updater) runs until it is ended, and
// ignores SIGTERM with FAKE_STUBBORN. FAKE_STAYS: it runs until it is ended,
// as a player's client does after a game.
const QByteArray FakeClient = R"sh(#!/bin/bash
cd "$ZORBEL_HOME"
if [[ -f qx.ini ]]; then
  line="$(grep -a '^WEBHOST=' qx.ini | tr -d '\r')|$(grep -ac PASSWORD qx.ini)|$(ls mappacks 2>/dev/null | tr '\n' ' ')"
else
  line="no qx.ini"
fi
if [[ -n "${FAKE_HANDOVER:-}" && -f handed-over ]]; then
  [[ -n "${FAKE_STUBBORN:-}" ]] && trap '' TERM
  echo $$ >>"$FAKE_RECORDS/restarted.pids"
  while :; do sleep 1; done
fi
if [[ -n "${FAKE_SAVES_LOGIN:-}" ]]; then
  printf '[SECTION=USERINFO]\r\nNAME=first\r\nPASSWORD=secret\r\n[EOS]\r\n' >>qx.ini
fi
if [[ -n "${FAKE_LEAVES:-}" ]]; then
  mkdir -p "$(dirname "$FAKE_LEAVES")"
  [[ "$FAKE_LEAVES" == */ ]] || echo original >"$FAKE_LEAVES"
fi
if [[ -n "${FAKE_OUTSIDER:-}" ]]; then
  env -u ZORBEL_RUN_TAG setsid -f bash -c 'echo $$ >"$FAKE_RECORDS/outsider.pid"; exec sleep 120'
fi
# Recorded once the folder is as the start leaves it, so that a test that
# sees the record may end the run at once.
echo "$ZORBEL_HOME" >>"$FAKE_RECORDS/homes.txt"
echo "${WINEPREFIX:-}" >>"$FAKE_RECORDS/prefixes.txt"
echo "$line" >>"$FAKE_RECORDS/clients.txt"
if [[ -n "${FAKE_HANDOVER:-}" ]]; then
  touch handed-over
  setsid -f ./updater
fi
if [[ -n "${FAKE_STAYS:-}" ]]; then
  while :; do sleep 1; done
fi
)sh";

// Stands in for the updater: installs (an update journal while it works, for
// FAKE_UPDATER_WAITS seconds) and starts the client again in a session of its
// own. SIGTERM stops the install and starts the old client again, as closing
// its window does; with FAKE_UPDATER_STUBBORN it ignores SIGTERM.
const QByteArray FakeUpdater = R"sh(#!/bin/bash
cd "$ZORBEL_HOME"
echo $$ >>"$FAKE_RECORDS/updater.pids"
again() { rm -f update-journal.txt; setsid -f ./Zorbel1; exit 0; }
if [[ -n "${FAKE_UPDATER_STUBBORN:-}" ]]; then trap '' TERM; else trap again TERM; fi
echo "replace Zorbel1" >update-journal.txt
for ((i = 0; i < ${FAKE_UPDATER_WAITS:-0}; i++)); do sleep 1; done
again
)sh";

void writeProgram(const QString &path, const QByteArray &text)
{
    writeFile(path, text);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

class tst_RunScript : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void clientWaitsForALateLobby();
    void lobbyThatEndsStartsNoClient();
    void furtherClientsGetTheLobbyNotTheLogin();
    void interruptEndsEveryProcess_data();
    void interruptEndsEveryProcess();
    void folderWithARestoreIsKept_data();
    void folderWithARestoreIsKept();
    void closedTerminalAfterTheLobbyWent_data();
    void closedTerminalAfterTheLobbyWent();
    void relativeReleaseFolder_data();
    void relativeReleaseFolder();
    void standInGameFolder();
    void plainRunPlaysTheStandIn();
    void keptFolderHoldsItsStandIn();
    void standInLeavesAGameAlone_data();
    void standInLeavesAGameAlone();
    void interruptWhilePreparingTheStandIn_data();
    void interruptWhilePreparingTheStandIn();

private:
    // Starts scripts/run.sh with `arguments`; `environment` adds to the test's.
    QProcess *start(const QStringList &arguments = {}, const QStringList &environment = {},
                    const QString &workingFolder = QString());
    QList<QByteArray> clients() const
    {
        QList<QByteArray> lines = readFile(m_dir->filePath("records/clients.txt")).split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    qsizetype clientCount() const { return clients().size(); }
    static void stop(QProcess *run);
    static void interrupt(QProcess *run, int signalNumber = SIGINT);
    static void hangUp(QProcess *run);
    QList<qint64> pids(const char *file) const
    {
        QList<qint64> out;
        for (const QByteArray &line : readFile(m_dir->filePath(QStringLiteral("records/") + QLatin1String(file))).split('\n')) {
            if (!line.trimmed().isEmpty())
                out.append(line.trimmed().toLongLong());
        }
        return out;
    }
    QStringList leftInTmp() const
    {
        return QDir(m_dir->filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // Processes whose program or working folder lies in the run's temporary folder.
    QStringList runningInTmp() const;
    QList<qint64> m_outsiders;

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<QProcess *> m_runs;
};

void tst_RunScript::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(m_dir->filePath("build/skins/Default/qxskin.ini"), "[SECTION=SKINNING]\r\n[EOS]\r\n");
    writeProgram(m_dir->filePath("build/tools/devlobby/devlobby"), FakeLobby);
    writeProgram(m_dir->filePath("build/Zorbel1"), FakeClient);
    writeProgram(m_dir->filePath("build/updater"), FakeUpdater);
    QVERIFY(QDir().mkpath(m_dir->filePath("records")));
    QVERIFY(QDir().mkpath(m_dir->filePath("tmp")));
    writeFile(m_dir->filePath("release/Zorbel1"), QByteArray(4096, 'r'));
}

void tst_RunScript::cleanup()
{
    for (qint64 pid : pids("outsider.pid"))
        ::kill(pid_t(pid), SIGKILL);
    for (QProcess *run : std::as_const(m_runs))
        stop(run);
    qDeleteAll(m_runs);
    m_runs.clear();
    m_dir.reset();
}

QProcess *tst_RunScript::start(const QStringList &arguments, const QStringList &environment,
                               const QString &workingFolder)
{
    auto *run = new QProcess;
    m_runs.append(run);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZORBEL_RUN_BUILD", m_dir->filePath("build"));
    env.insert("ZORBEL_RUN_NO_BUILD", "1");
    env.insert("TMPDIR", m_dir->filePath("tmp"));
    env.insert("FAKE_RECORDS", m_dir->filePath("records"));
    // No stand-in game is prepared unless a test asks for it.
    env.insert("WINEPREFIX", m_dir->filePath("prefix"));
    env.insert("ZORBEL_RUN_STANDINS", m_dir->filePath("standins"));
    env.insert("ZORBEL_RUN_END_GRACE", "3");
    for (const QString &pair : environment) {
        if (pair.endsWith('-'))
            env.remove(pair.chopped(1)); // "NAME-" unsets NAME
        else
            env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    }
    run->setProcessEnvironment(env);
    if (!workingFolder.isEmpty())
        run->setWorkingDirectory(workingFolder);
    run->setStandardInputFile(QProcess::nullDevice());
    // A process group of its own, as a terminal's job has.
    run->setChildProcessModifier([] { ::setpgid(0, 0); });
    run->start(QStringLiteral("bash"), QStringList{QStringLiteral(ZORBEL_SOURCE_DIR "/scripts/run.sh")} + arguments);
    if (!run->waitForStarted(10000))
        qWarning("scripts/run.sh did not start");
    return run;
}

// As Ctrl-C in its terminal: the run stops its lobby and removes its folders.
void tst_RunScript::stop(QProcess *run)
{
    if (run->state() == QProcess::NotRunning)
        return;
    run->terminate();
    if (!run->waitForFinished(20000)) {
        run->kill();
        run->waitForFinished(5000);
    }
}

// As Ctrl-C in its terminal (SIGHUP: the terminal closed).
void tst_RunScript::interrupt(QProcess *run, int signalNumber)
{
    if (run->state() != QProcess::NotRunning)
        ::kill(pid_t(run->processId()), signalNumber);
    if (!run->waitForFinished(40000))
        qWarning("scripts/run.sh did not end after SIGINT");
}

// As a terminal that closes: SIGHUP to the run's process group (its client
// included), and again and again until the run has ended. The shell passes
// the hangup on and the kernel sends another as the shell ends; any of them
// may come while the run is ending.
static bool alive(qint64 pid)
{
    // A zombie has ended; whoever reaps it may be slow to.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return false;
    return stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

// As a terminal that closes: SIGHUP to the run's process group (its client
// included), and again every few microseconds until the run has ended. The
// shell passes the hangup on and the kernel sends another as the shell ends;
// any of them may come at any moment of the run's ending.
void tst_RunScript::hangUp(QProcess *run)
{
    const pid_t group = pid_t(run->processId());
    if (group <= 1)
        return;
    const QDeadlineTimer deadline(40000);
    while (alive(group) && !deadline.hasExpired()) {
        for (int i = 0; i < 50; ++i) {
            ::kill(-group, SIGHUP);
            std::this_thread::sleep_for(std::chrono::microseconds(10));
        }
    }
    if (!run->waitForFinished(5000))
        qWarning("scripts/run.sh did not end after its terminal closed");
}

QStringList tst_RunScript::runningInTmp() const
{
    const QString tmp = QDir(m_dir->filePath("tmp")).canonicalPath() + '/';
    QStringList found;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : all) {
        if (pid.toLongLong() <= 0)
            continue;
        for (const char *link : {"cwd", "exe"}) {
            const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/%2").arg(pid, QLatin1String(link)));
            if (target.startsWith(tmp))
                found.append(pid + ' ' + target);
        }
    }
    return found;
}

void tst_RunScript::clientWaitsForALateLobby()
{
    // The lobby takes longer to get ready than any fixed wait would allow.
    QProcess *run = start({"--release", m_dir->filePath("release")}, {"FAKE_LOBBY_DELAY=7"});
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 60000);
    const QByteArray client = clients().value(0);
    QVERIFY2(client.startsWith("WEBHOST=127.0.0.1:"), client.constData());
    QVERIFY2(client.endsWith("|0|dev.kaf "), client.constData());
    QVERIFY(run->readAllStandardOutput().contains("Waiting for the development lobby to get ready (it packs the "
                                                  "release in "));
    stop(run);
    QCOMPARE(QDir(m_dir->filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(m_dir->filePath("build/devlobby-lobbies")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void tst_RunScript::lobbyThatEndsStartsNoClient()
{
    QProcess *run = start({}, {"FAKE_LOBBY_DELAY=1", "FAKE_LOBBY_FAIL=1"});
    QVERIFY(run->waitForFinished(30000));
    QCOMPARE(run->exitCode(), 1);
    QVERIFY(run->readAllStandardError().contains("the development lobby ended (exit status 3) before it was ready; "
                                                 "no client is started"));
    QCOMPARE(clientCount(), 0);
    QCOMPARE(QDir(m_dir->filePath("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_RunScript::furtherClientsGetTheLobbyNotTheLogin()
{
    // The first run's player logs in and the login is saved.
    QProcess *first = start({}, {"FAKE_SAVES_LOGIN=1"});
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 30000);
    const QByteArray firstLobby = clients().value(0).split('|').value(0);
    QVERIFY(firstLobby.startsWith("WEBHOST="));
    // A second run side by side, with a lobby of its own.
    QProcess *second = start();
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 2, 30000);
    const QByteArray secondLobby = clients().value(1).split('|').value(0);
    QVERIFY(secondLobby != firstLobby);

    const auto another = [this](const QByteArray &lobby) {
        const qsizetype before = clientCount();
        QProcess *run = start({"--another"});
        QVERIFY(run->waitForFinished(30000));
        QCOMPARE(run->exitCode(), 0);
        QCOMPARE(clientCount(), before + 1);
        // The lobby's web host and packs, and no one's saved login.
        QCOMPARE(clients().last(), lobby + "|0|dev.kaf ");
    };
    another(secondLobby);
    // The second run ends: its lobby goes, the first one still serves.
    stop(second);
    another(firstLobby);
    stop(first);
    QProcess *none = start({"--another"});
    QVERIFY(none->waitForFinished(30000));
    QCOMPARE(none->exitCode(), 1);
    QVERIFY(none->readAllStandardError().contains("no development lobby is running"));
}

void tst_RunScript::interruptEndsEveryProcess_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("duringHandOver");
    QTest::addColumn<int>("signalNumber");

    // The client the updater started again runs in a session of its own.
    QTest::newRow("after the hand-over") << QStringList{} << false << int(SIGINT);
    QTest::newRow("after the hand-over, the terminal closed") << QStringList{} << false << int(SIGHUP);
    QTest::newRow("after the hand-over, a client that ignores SIGTERM")
        << QStringList{"FAKE_STUBBORN=1"} << false << int(SIGINT);
    // Ended half way, the updater puts the old files back and starts the old
    // client again: that one is ended too.
    QTest::newRow("during the hand-over") << QStringList{"FAKE_UPDATER_WAITS=60"} << true << int(SIGINT);
}

void tst_RunScript::interruptEndsEveryProcess()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, duringHandOver);
    QFETCH(int, signalNumber);
    QProcess *run = start({"--release", m_dir->filePath("release")}, environment << "FAKE_HANDOVER=1");
    if (duringHandOver)
        QTRY_VERIFY_WITH_TIMEOUT(!pids("updater.pids").isEmpty(), 30000);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!pids("restarted.pids").isEmpty(), 30000);
    QCOMPARE(clientCount(), 1);

    interrupt(run, signalNumber);
    QCOMPARE(run->state(), QProcess::NotRunning);
    for (qint64 pid : pids("updater.pids") + pids("restarted.pids"))
        QVERIFY2(!alive(pid), qPrintable(QString::number(pid)));
    QCOMPARE(runningInTmp(), QStringList());
    QCOMPARE(leftInTmp(), QStringList());
}

// The environment of the client, what it leaves in its folder, and whether
// the folder is kept.
static void addLeavingColumns()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("left");
    QTest::addColumn<bool>("kept");
}

void tst_RunScript::folderWithARestoreIsKept_data()
{
    addLeavingColumns();

    QTest::newRow("a map pack's backups") << QStringList{} << "backup/backup.txt" << true;
    QTest::newRow("a mod pack's backups") << QStringList{} << "modbackup/backup.txt" << true;
    QTest::newRow("saved palettes") << QStringList{} << "palbackup/pal0-0.dat" << true;
    QTest::newRow("the palette marker") << QStringList{} << "pal.dat" << true;
    QTest::newRow("an update's journal") << QStringList{} << "update-journal.txt" << true;
    QTest::newRow("an empty backup folder") << QStringList{} << "backup/" << false;
    QTest::newRow("a process the run did not start") << QStringList{"FAKE_OUTSIDER=1"} << "" << true;
}

void tst_RunScript::folderWithARestoreIsKept()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, left);
    QFETCH(bool, kept);
    if (!left.isEmpty())
        environment << "FAKE_LEAVES=" + left;
    // The client dies and leaves its folder as it was at that moment.
    QProcess *run = start({}, environment);
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 30000);
    const QString home = QString::fromLocal8Bit(readFile(m_dir->filePath("records/homes.txt")).trimmed());
    if (environment.contains("FAKE_OUTSIDER=1"))
        QTRY_VERIFY_WITH_TIMEOUT(!pids("outsider.pid").isEmpty(), 30000);
    interrupt(run);
    const QByteArray said = run->readAllStandardError();
    QCOMPARE(QFileInfo::exists(home), kept);
    if (!kept) {
        QCOMPARE(leftInTmp(), QStringList());
        return;
    }
    QVERIFY2(said.contains("kept the client folder " + home.toLocal8Bit()), said.constData());
    QVERIFY2(said.contains("ZORBEL_HOME=" + home.toLocal8Bit() + " WINEPREFIX="), said.constData());
    if (!left.isEmpty())
        QCOMPARE(readFile(QDir(home).filePath(left)), QByteArray("original\n"));
    // The lobby's own folder goes all the same.
    QCOMPARE(leftInTmp(), QStringList{QFileInfo(home).fileName()});
    for (qint64 pid : pids("outsider.pid"))
        ::kill(pid_t(pid), SIGKILL);
    // The next run says so again while the folder holds what waits.
    QProcess *next = start();
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 2, 30000);
    interrupt(next);
    const QByteArray reminded = next->readAllStandardError();
    QCOMPARE(reminded.contains("an earlier run kept " + home.toLocal8Bit()), !left.isEmpty());
    QCOMPARE(reminded.contains("ZORBEL_HOME=" + home.toLocal8Bit() + " WINEPREFIX="), !left.isEmpty());
}

void tst_RunScript::closedTerminalAfterTheLobbyWent_data()
{
    addLeavingColumns();

    QTest::newRow("nothing to put back") << QStringList{} << "" << false;
    QTest::newRow("an empty backup folder") << QStringList{} << "backup/" << false;
    QTest::newRow("a map pack's backups") << QStringList{} << "backup/backup.txt" << true;
    QTest::newRow("a process the run did not start") << QStringList{"FAKE_OUTSIDER=1"} << "" << true;
}

// A further client's terminal closes while its client still runs, after the
// first run and its lobby have ended: its folder goes, or it is kept and
// noted where later runs find it (what the run says goes to a terminal that
// is no longer there).
void tst_RunScript::closedTerminalAfterTheLobbyWent()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, left);
    QFETCH(bool, kept);
    if (!left.isEmpty())
        environment << "FAKE_LEAVES=" + left;
    QProcess *first = start();
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 30000);
    QProcess *another = start({"--another"}, environment << "FAKE_STAYS=1");
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 2, 30000);
    if (environment.contains("FAKE_OUTSIDER=1"))
        QTRY_VERIFY_WITH_TIMEOUT(!pids("outsider.pid").isEmpty(), 30000);
    const QString home = QString::fromLocal8Bit(readFile(m_dir->filePath("records/homes.txt")).split('\n').value(1));
    QVERIFY(!home.isEmpty());
    stop(first);
    QCOMPARE(first->state(), QProcess::NotRunning);
    QCOMPARE(another->state(), QProcess::Running);

    hangUp(another);
    QCOMPARE(another->state(), QProcess::NotRunning);
    const QByteArray keptList = readFile(m_dir->filePath("build/kept-client-folders"));
    QCOMPARE(QFileInfo::exists(home), kept);
    if (!kept) {
        QCOMPARE(runningInTmp(), QStringList());
        QCOMPARE(leftInTmp(), QStringList());
        QVERIFY2(!keptList.contains(home.toLocal8Bit()), keptList.constData());
        return;
    }
    QVERIFY2(keptList.contains(home.toLocal8Bit() + "\tZORBEL_HOME=" + home.toLocal8Bit() + " WINEPREFIX="),
             keptList.constData());
    QVERIFY(another->readAllStandardError().contains("kept the client folder " + home.toLocal8Bit()));
    if (!left.isEmpty())
        QCOMPARE(readFile(QDir(home).filePath(left)), QByteArray("original\n"));
    QCOMPARE(leftInTmp(), QStringList{QFileInfo(home).fileName()});
}

void tst_RunScript::relativeReleaseFolder_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("found");

    QTest::newRow("a folder beside the user") << "release" << true;
    QTest::newRow("a folder through ..") << "records/../release" << true;
    QTest::newRow("a folder that is not there") << "elsewhere" << false;
}

void tst_RunScript::relativeReleaseFolder()
{
    QFETCH(QString, argument);
    QFETCH(bool, found);
    // The user stands in the folder that holds the release, not in the clone.
    QProcess *run = start({"--release", argument}, {}, m_dir->path());
    if (!found) {
        QVERIFY(run->waitForFinished(30000));
        QCOMPARE(run->exitCode(), 2);
        QVERIFY(run->readAllStandardError().contains("--release needs a folder; " + argument.toLocal8Bit() + " is none"));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 30000);
    const QByteArray args = readFile(m_dir->filePath("records/lobby-args.txt")).trimmed();
    QVERIFY2(args.endsWith(" --release " + QDir(m_dir->filePath("release")).canonicalPath().toLocal8Bit()),
             args.constData());
    // The client runs from a copy of its own, which the updater may replace.
    const QString home = QString::fromLocal8Bit(readFile(m_dir->filePath("records/homes.txt")).trimmed());
    QVERIFY(QFileInfo(QDir(home).filePath("Zorbel1")).isExecutable());
    interrupt(run);
    QCOMPARE(leftInTmp(), QStringList());
}

namespace {

// Stands in for wine and wineserver: notes each call. With FAKE_WINE_BLOCKS,
// "wineboot" runs until it is ended and does not end on Ctrl-C, as Wine
// making a prefix does not.
const QByteArray FakeWine = R"sh(#!/bin/bash
echo "$(basename "$0") $*" >>"$FAKE_RECORDS/wine.txt"
if [[ -n "${FAKE_WINE_BLOCKS:-}" && "$1" == wineboot ]]; then
  echo $$ >>"$FAKE_RECORDS/wineboot.pids"
  trap '' INT
  exec sleep 600
fi
)sh";

bool mingwInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("i686-w64-mingw32-gcc")).isEmpty();
}

} // namespace

void tst_RunScript::standInGameFolder()
{
    if (!mingwInstalled())
        QSKIP("mingw-w64 is not installed");
    writeProgram(m_dir->filePath("bin/wine"), FakeWine);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINE", m_dir->filePath("bin/wine"));
    env.insert("WINESERVER", m_dir->filePath("bin/wine"));
    env.insert("FAKE_RECORDS", m_dir->filePath("records"));
    QProcess script;
    script.setProcessEnvironment(env);
    // A relative prefix is taken from where the user stands.
    script.setWorkingDirectory(m_dir->path());
    script.start(QStringLiteral("bash"), {QStringLiteral(ZORBEL_SOURCE_DIR "/scripts/standin-game.sh"), "prefix"});
    QVERIFY(script.waitForFinished(120000));
    QVERIFY2(script.exitCode() == 0, script.readAllStandardError().constData());

    const QDir game(m_dir->filePath("prefix/drive_c/Games/Populous"));
    // Software and hardware mode each find their executable.
    for (const char *exe : {"poptb.exe", "d3dpoptb.exe"})
        QVERIFY2(readFile(game.filePath(exe)).startsWith("MZ"), exe);
    for (const char *folder : {"levels", "language", "data", "sound"})
        QVERIFY2(game.exists(folder), folder);
    // What the packs and the tribe colours replace, and the language file
    // whose texts a map pack sets: 16-bit lines, each ended by a 16-bit NUL.
    for (const char *file : {"levels/levl2101.dat", "levels/levl2101.hdr", "data/pal0-0.dat", "sound/foo.dat"})
        QVERIFY2(QFileInfo(game.filePath(file)).size() > 0, file);
    const QByteArray language = readFile(game.filePath("language/LANG00.DAT"));
    QVERIFY(language.startsWith(QByteArray("T\0000\0\0\0T\0001\0\0\0", 12)));
    QCOMPARE(language.count(QByteArray("\0\0\0", 3)) >= 700, true);
    QVERIFY(readFile(game.filePath("fakegame.ini")).contains("exit_after_ms=60000"));
    const QByteArray wine = readFile(m_dir->filePath("records/wine.txt"));
    QVERIFY2(wine.contains("wine wineboot --init\n"), wine.constData());
    QVERIFY2(wine.contains("InstallPath /t REG_SZ /d C:\\Games\\Populous /f /reg:32"), wine.constData());
    QVERIFY(QFileInfo::exists(m_dir->filePath("prefix/standin-ready")));

    // Run again on a prefix it made, it keeps every file the game folder
    // holds (a restore may be waiting to put the originals back over them),
    // a game's length included, and the registry once it names the game; a
    // file that is missing (a preparation stopped half way) is put in.
    writeFile(game.filePath("sound/foo.dat"), "installed by a pack");
    QVERIFY(QFile::remove(game.filePath("d3dpoptb.exe")));
    writeFile(m_dir->filePath("prefix/system.reg"),
              "[Software\\\\Wow6432Node\\\\Bullfrog Productions Ltd\\\\Populous: The Beginning] 1700000000\n"
              "\"InstallPath\"=\"C:\\\\Games\\\\Populous\"\n");
    const QMap<QString, QByteArray> before = fileSnapshot(game.path());
    QVERIFY(QFile::remove(m_dir->filePath("records/wine.txt")));
    env.insert("STANDIN_SECONDS", "5");
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {QStringLiteral(ZORBEL_SOURCE_DIR "/scripts/standin-game.sh"), "prefix"});
    QVERIFY(script.waitForFinished(120000));
    QCOMPARE(script.exitCode(), 0);
    QMap<QString, QByteArray> after = fileSnapshot(game.path());
    QVERIFY(after.take("d3dpoptb.exe").startsWith("MZ"));
    QCOMPARE(after, before);
    QVERIFY(script.readAllStandardOutput().contains("STANDIN_SECONDS counts for a new one only"));
    const QByteArray again = readFile(m_dir->filePath("records/wine.txt"));
    QVERIFY2(again.contains("wine wineboot --init\n") && !again.contains("reg add"), again.constData());
}

void tst_RunScript::plainRunPlaysTheStandIn()
{
    if (!mingwInstalled())
        QSKIP("mingw-w64 is not installed");
    writeProgram(m_dir->filePath("bin/wine"), FakeWine);
    writeProgram(m_dir->filePath("bin/wineserver"), FakeWine);
    const QStringList plain{"WINEPREFIX-", "PATH=" + m_dir->filePath("bin") + ':' + qEnvironmentVariable("PATH")};
    QProcess *first = start({}, plain);
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 120000);
    const QString one = m_dir->filePath("standins/1");
    QCOMPARE(readFile(m_dir->filePath("records/prefixes.txt")), one.toLocal8Bit() + '\n');
    QVERIFY(QFileInfo::exists(one + "/drive_c/Games/Populous/d3dpoptb.exe"));
    QCOMPARE(readFile(m_dir->filePath("records/wine.txt")).count("wineboot"), 1);
    // A second client at the same time gets a game folder of its own.
    QProcess *second = start({"--another"}, plain);
    QVERIFY(second->waitForFinished(120000));
    QCOMPARE(readFile(m_dir->filePath("records/prefixes.txt")).split('\n').value(1),
             m_dir->filePath("standins/2").toLocal8Bit());
    interrupt(first);
    // Made once: the next run takes the first prefix as it is.
    QProcess *again = start({}, plain);
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 3, 60000);
    QCOMPARE(readFile(m_dir->filePath("records/prefixes.txt")).split('\n').value(2), one.toLocal8Bit());
    QCOMPARE(readFile(m_dir->filePath("records/wine.txt")).count("wineboot"), 2);
    interrupt(again);
}

void tst_RunScript::keptFolderHoldsItsStandIn()
{
    if (!mingwInstalled())
        QSKIP("mingw-w64 is not installed");
    writeProgram(m_dir->filePath("bin/wine"), FakeWine);
    writeProgram(m_dir->filePath("bin/wineserver"), FakeWine);
    const QStringList plain{"WINEPREFIX-", "PATH=" + m_dir->filePath("bin") + ':' + qEnvironmentVariable("PATH")};
    // The client dies during a game: its folder holds the game's originals.
    QProcess *first = start({}, QStringList(plain) << "FAKE_LEAVES=backup/backup.txt");
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 120000);
    interrupt(first);
    const QString home = QString::fromLocal8Bit(readFile(m_dir->filePath("records/homes.txt")).trimmed());
    QVERIFY(QFileInfo::exists(home));
    QVERIFY(first->readAllStandardError().contains(" WINEPREFIX=" + m_dir->filePath("standins/1").toLocal8Bit() + ' '));
    // No other client changes that game folder meanwhile.
    QProcess *second = start({}, plain);
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 2, 120000);
    QCOMPARE(readFile(m_dir->filePath("records/prefixes.txt")).split('\n').value(1),
             m_dir->filePath("standins/2").toLocal8Bit());
    // A further client passes it by too, and says so.
    QProcess *another = start({"--another"}, plain);
    QVERIFY(another->waitForFinished(120000));
    QCOMPARE(readFile(m_dir->filePath("records/prefixes.txt")).split('\n').value(2),
             m_dir->filePath("standins/3").toLocal8Bit());
    const QByteArray said = another->readAllStandardError();
    QVERIFY2(said.contains("skipped the stand-in game in " + m_dir->filePath("standins/1").toLocal8Bit()
                           + ": the kept client folder " + home.toLocal8Bit()),
             said.constData());
    QVERIFY2(said.contains("an earlier run kept " + home.toLocal8Bit()), said.constData());
    interrupt(second);
    // Once the folder is gone (a client put the files back), the game is free.
    QVERIFY(QDir(home).removeRecursively());
    QProcess *third = start({}, plain);
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 4, 120000);
    QCOMPARE(readFile(m_dir->filePath("records/prefixes.txt")).split('\n').value(3),
             m_dir->filePath("standins/1").toLocal8Bit());
    interrupt(third);
}

void tst_RunScript::standInLeavesAGameAlone_data()
{
    QTest::addColumn<QString>("registry");   // the prefix's system.reg, if any
    QTest::addColumn<QString>("gameFolder"); // below the prefix

    // The game folder where the stand-in would go, the registry empty.
    QTest::newRow("a game folder") << QString() << "drive_c/Games/Populous";
    // A 64-bit prefix: the 32-bit installer's keys under Wow6432Node.
    QTest::newRow("the registry names a game elsewhere")
        << "[Software\\\\Wow6432Node\\\\Bullfrog Productions Ltd\\\\Populous: The Beginning] 1700000000\n"
           "#time=1d9a1b2c3d4e5f6\n\"InstallPath\"=\"C:\\\\Program Files\\\\Populous\"\n"
        << "drive_c/Program Files/Populous";
    QTest::newRow("the registry names it in other letters")
        << "[SOFTWARE\\\\bullfrog productions ltd\\\\POPULOUS: THE BEGINNING] 1700000000\n"
           "\"installpath\"=\"C:\\\\Games\\\\PopTB\"\n"
        << "drive_c/Games/PopTB";
}

// A prefix that holds a player's game is left byte for byte as it was, its
// registry included: no Wine program even runs in it.
void tst_RunScript::standInLeavesAGameAlone()
{
    QFETCH(QString, registry);
    QFETCH(QString, gameFolder);
    const QDir prefix(m_dir->filePath("prefix"));
    if (!registry.isEmpty())
        writeFile(prefix.filePath("system.reg"), registry.toLatin1());
    const QDir game(prefix.filePath(gameFolder));
    writeFile(game.filePath("poptb.exe"), "MZ the player's game");
    writeFile(game.filePath("d3dpoptb.exe"), "MZ the player's game, hardware mode");
    writeFile(game.filePath("fakegame.ini"), "exit_after_ms=1000\n");
    writeFile(game.filePath("levels/levl2101.dat"), "a level");
    const QMap<QString, QByteArray> before = fileSnapshot(prefix.path());

    writeProgram(m_dir->filePath("bin/wine"), FakeWine);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WINE", m_dir->filePath("bin/wine"));
    env.insert("WINESERVER", m_dir->filePath("bin/wine"));
    env.insert("FAKE_RECORDS", m_dir->filePath("records"));
    env.insert("STANDIN_SECONDS", "5");
    QProcess script;
    script.setProcessEnvironment(env);
    script.start(QStringLiteral("bash"), {QStringLiteral(ZORBEL_SOURCE_DIR "/scripts/standin-game.sh"), prefix.path()});
    QVERIFY(script.waitForFinished(120000));
    const QByteArray said = script.readAllStandardError();
    QCOMPARE(script.exitCode(), 1);
    QVERIFY2(said.contains(prefix.path().toLocal8Bit() + " already holds a game"), said.constData());
    QVERIFY2(said.contains("nothing was changed"), said.constData());
    QCOMPARE(fileSnapshot(prefix.path()), before);
    QCOMPARE(readFile(m_dir->filePath("records/wine.txt")), QByteArray());
}

void tst_RunScript::interruptWhilePreparingTheStandIn_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("toTheGroup");

    QTest::newRow("Ctrl-C") << int(SIGINT) << true;
    QTest::newRow("the terminal closed") << int(SIGHUP) << true;
    QTest::newRow("SIGTERM to the run") << int(SIGTERM) << false;
}

// The preparation ends at once, the run says what it left, and the next run
// finishes it.
void tst_RunScript::interruptWhilePreparingTheStandIn()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toTheGroup);
    if (!mingwInstalled())
        QSKIP("mingw-w64 is not installed");
    writeProgram(m_dir->filePath("bin/wine"), FakeWine);
    writeProgram(m_dir->filePath("bin/wineserver"), FakeWine);
    const QStringList plain{"WINEPREFIX-", "PATH=" + m_dir->filePath("bin") + ':' + qEnvironmentVariable("PATH")};
    QProcess *run = start({}, QStringList(plain) << "FAKE_WINE_BLOCKS=1");
    QTRY_VERIFY_WITH_TIMEOUT(!pids("wineboot.pids").isEmpty(), 60000);
    ::kill(toTheGroup ? -pid_t(run->processId()) : pid_t(run->processId()), signalNumber);
    // Well before the preparation would have ended by itself.
    QVERIFY(run->waitForFinished(30000));
    const QString one = m_dir->filePath("standins/1");
    const QByteArray said = run->readAllStandardError();
    QVERIFY2(said.contains("stopped preparing the stand-in game; " + one.toLocal8Bit() + " is left half made"),
             said.constData());
    QCOMPARE(clientCount(), 0);
    for (qint64 pid : pids("wineboot.pids"))
        QVERIFY2(!alive(pid), qPrintable(QString::number(pid)));
    QCOMPARE(runningInTmp(), QStringList());
    QCOMPARE(leftInTmp(), QStringList());
    QVERIFY(!QFileInfo::exists(one + "/standin-ready"));
    // What Wine stopped half way leaves, in which it cannot start again.
    writeFile(one + "/drive_c/windows/system32/half.dll", "half");

    QProcess *next = start({}, plain);
    QTRY_VERIFY_WITH_TIMEOUT(clientCount() == 1, 120000);
    QCOMPARE(readFile(m_dir->filePath("records/prefixes.txt")), one.toLocal8Bit() + '\n');
    QVERIFY(QFileInfo::exists(one + "/standin-ready"));
    QVERIFY(!QFileInfo::exists(one + "/drive_c/windows/system32/half.dll"));
    for (const char *exe : {"poptb.exe", "d3dpoptb.exe"})
        QVERIFY2(readFile(one + "/drive_c/Games/Populous/" + exe).startsWith("MZ"), exe);
    interrupt(next);
}

QTEST_GUILESS_MAIN(tst_RunScript)
#include "tst_runscript.moc"
