// The real client and the real updater around one install, as a player meets
// them: a client started by hand while the release downloads slowly (within
// the client's wait for the folder, and past it), two updaters of which the
// first one's window is closed, and the ordinary hand-over. Every few
// milliseconds the processes are looked at: never two clients of the folder
// run, no client runs whose program file was replaced under it, and at the
// end one client runs and the folder holds the old release or the new one,
// whole.
#include "core/VersionCheck.h"
#include "core/util/Ini.h"
#include "platform/UrlDownload.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/ReleaseHost.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/fixtures/ZipBuilder.h"
#include "tests/updater/LockInChild.h"
#include "updater/FolderLock.h"
#include "updater/LockTable.h"
#include "updater/StartRecovery.h"
#include "updater/UpdateLock.h"
#include "updater/UpdaterRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <csignal>
#include <ctime>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int DataFiles = 50;

QString dataFile(int i)
{
    return QStringLiteral("data/f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
}

// What the processes of a folder's client look like now: each process whose
// program is the folder's client, whether it holds its share of the folder
// (it is past its start and runs), and whether its program file was replaced.
struct Client
{
    pid_t pid;
    bool running;
    bool replaced;
};

QList<Client> clientsOf(const QString &home)
{
    struct stat folder {};
    ::stat(QFile::encodeName(home).constData(), &folder);
    // The holders of the folder's lock, from the kernel's table.
    QSet<pid_t> holders;
    QFile locks(QStringLiteral("/proc/locks"));
    if (locks.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : locks.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 6 || f[1] != "FLOCK" || f[3] != "READ")
                continue;
            const QList<QByteArray> id = f[5].split(':');
            if (id.size() == 3 && id[2].toULongLong() == quint64(folder.st_ino))
                holders.insert(pid_t(f[4].toInt()));
        }
    }
    const QString program = home + QStringLiteral("/Zorbel1");
    QList<Client> clients;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe != program && exe != program + QStringLiteral(" (deleted)"))
            continue;
        clients.append({pid, holders.contains(pid), exe.endsWith(QLatin1String(" (deleted)"))});
    }
    return clients;
}

// Whether process `pid` runs (a zombie's command line is empty).
bool alive(pid_t pid)
{
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return commandLine.open(QIODevice::ReadOnly) && !commandLine.readAll().isEmpty();
}

// A process started as `program` (the first one found), 0 if none runs.
pid_t processRunning(const QString &program)
{
    const QByteArray name = QFile::encodeName(program);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number)
            continue;
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').contains(name))
            return pid;
    }
    return 0;
}

// When process `pid` started, in clock ticks since boot (-1 if unknown), and
// the tick now, on the same clock.
qint64 startTick(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 19 ? fields.at(19).toLongLong() : -1;
}

qint64 tickNow()
{
    struct timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const qint64 perSecond = ::sysconf(_SC_CLK_TCK);
    return qint64(now.tv_sec) * perSecond + qint64(now.tv_nsec) * perSecond / 1000000000;
}

// Looks at the clients every few milliseconds and keeps what went wrong.
class ClientWatch : public QObject
{
public:
    explicit ClientWatch(QString home) : m_home(std::move(home))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start(3);
    }

    void look()
    {
        const QList<Client> now = clientsOf(m_home);
        int running = 0;
        for (const Client &client : now) {
            if (!client.running)
                continue;
            ++running;
            if (client.replaced && faults.size() < 10)
                faults.append(QStringLiteral("client %1 runs on a replaced program").arg(client.pid));
        }
        if (running > 1 && faults.size() < 10)
            faults.append(QStringLiteral("%1 clients run").arg(running));
        last = now;
        ++looks;
    }

    QStringList faults;
    QList<Client> last;
    int looks = 0;

private:
    QString m_home;
    QTimer m_timer;
};

// Names that arrive in a folder (made or renamed there) and that leave it
// (removed or renamed away), as they do: `arrived` is false for the latter.
class Arrivals : public QObject
{
public:
    explicit Arrivals(const QString &folder, std::function<void(const QString &name, bool arrived)> arrived)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_arrived(std::move(arrived))
    {
        if (m_fd < 0
            || ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                   IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)
                < 0)
            return;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { read(); });
    }
    ~Arrivals() override
    {
        m_notifier.reset();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool watching() const { return m_notifier != nullptr; }

private:
    void read()
    {
        alignas(struct inotify_event) char buffer[16 * 1024];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(at);
                if (event->len > 0)
                    m_arrived(QFile::decodeName(event->name), (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0);
                at += sizeof(struct inotify_event) + event->len;
            }
        }
    }

    int m_fd;
    std::function<void(const QString &, bool)> m_arrived;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace

class TestClientDuringUpdate : public QObject
{
    Q_OBJECT

    QTemporaryDir m_base{QDir::current().filePath(QStringLiteral("clientduringupdate-XXXXXX"))};
    WebHost m_host;
    QString m_zip;
    QString m_prefix;
    QByteArray m_client;
    QMap<QString, QByteArray> m_old;
    QMap<QString, QByteArray> m_new;

    QUrl archive() const { return m_host.url("/updates/gatherhall-1.0.1.zip"); }
    // How many times the release archive was asked for.
    qsizetype fetches() const
    {
        return std::count_if(m_host.requests.cbegin(), m_host.requests.cend(),
                             [](const WebHost::Request &r) { return r.path == "/updates/gatherhall-1.0.1.zip"; });
    }

    // A folder with the old release, the real client in it; `slowMs` is how
    // long the release's download takes.
    QString prepare(const QString &name, int slowMs)
    {
        const QString home = m_base.filePath(name);
        QDir().mkpath(home + QStringLiteral("/data"));
        const QString client = home + QStringLiteral("/Zorbel1");
        if (::link(ZORBEL_CLIENT_PATH, QFile::encodeName(client).constData()) != 0)
            QFile::copy(QStringLiteral(ZORBEL_CLIENT_PATH), client);
        QFile::link(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), home + QStringLiteral("/skins"));
        for (auto it = m_old.cbegin(); it != m_old.cend(); ++it)
            writeFile(home + QLatin1Char('/') + it.key(), it.value());
        Ini::WriteIni(home + QStringLiteral("/qx.ini"), "general", "webhost", m_host.hostAndPort());
        WebHost::Answer slow;
        slow.file = m_zip;
        slow.chunkIntervalMs = 50;
        slow.chunkBytes = QFileInfo(m_zip).size() / qMax(1, slowMs / 50) + 1;
        m_host.serve("/updates/gatherhall-1.0.1.zip", slow);
        return home;
    }

    // The same with the release's hand-over written: the updater started on
    // it installs the release.
    QString prepareWithHandOver(const QString &name, int slowMs)
    {
        const QString home = prepare(name, slowMs);
        writeFile(home + QStringLiteral("/updater.cfg"), updaterConfigFor(archive(), home));
        return home;
    }

    // A folder name of the running row: `prefix`, then its data tag, blanks
    // made dashes.
    static QString rowFolder(const QString &prefix)
    {
        QString name = prefix + QString::fromLatin1(QTest::currentDataTag());
        return name.replace(QLatin1Char(' '), QLatin1Char('-'));
    }

    QString whichIn(const QString &home) const
    {
        const auto matches = [&home](const QMap<QString, QByteArray> &release) {
            for (auto it = release.cbegin(); it != release.cend(); ++it) {
                if (readFile(home + QLatin1Char('/') + it.key()) != it.value())
                    return false;
            }
            return true;
        };
        if (readFile(home + QStringLiteral("/Zorbel1")) != m_client)
            return QStringLiteral("no whole client");
        if (matches(m_old) && !QFileInfo::exists(home + QStringLiteral("/extra.txt")))
            return QStringLiteral("old");
        if (matches(m_new))
            return QStringLiteral("new");
        return QStringLiteral("mixed");
    }

    QProcessEnvironment environment(const QString &home, int waitMs) const
    {
        QProcessEnvironment env = programEnvironment(home, m_prefix);
        env.insert(QLatin1String(UpdateLock::WaitVariable), QString::number(waitMs));
        return env;
    }

    // The hand-over of the release to `client` in place of the folder's own.
    void handOverTo(const QString &home, const QString &client) const
    {
        writeFile(home + QStringLiteral("/updater.cfg"),
                  "Gatherhall\r\n1.0.1\r\n" + archive().toEncoded() + "\r\n" + QFile::encodeName(client) + "\r\n");
    }

    // Kills every client of the folder as it goes: a failed try leaves none behind.
    static auto clientsKilledAtTheEnd(const QString &home)
    {
        return qScopeGuard([home] {
            for (const Client &client : clientsOf(home))
                ::kill(client.pid, SIGKILL);
        });
    }

    std::unique_ptr<QProcess> start(const QString &program, const QProcessEnvironment &env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, {});
        return process;
    }

    // The real updater started with `env`, to its end: within a minute, with
    // status 0. A failure here ends the caller's try: it looks at
    // QTest::currentTestFailed().
    void updaterRunsToItsEnd(const QProcessEnvironment &env)
    {
        const auto updater = start(QStringLiteral(ZORBEL_UPDATER_PATH), env);
        QVERIFY(updater->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(updater->state() == QProcess::NotRunning, 60000);
        QCOMPARE(updater->exitCode(), 0);
    }

    // A start by hand of the folder's client, held still from its start on.
    std::unique_ptr<QProcess> startHeldStill(const QString &home, const QProcessEnvironment &env)
    {
        auto process = start(home + QStringLiteral("/Zorbel1"), env);
        if (process->waitForStarted(10000))
            ::kill(pid_t(process->processId()), SIGSTOP);
        return process;
    }

    // A stand-in for the client the updater starts: it runs the folder's
    // client only once the file `go` exists. Returns the script. The
    // updater's mark stays on the script itself (the client on its way) and
    // on the client it runs, never on its waits' short-lived processes.
    static QString heldBackClient(const QString &home, const QString &go)
    {
        const QString script = home + QStringLiteral("-client.sh");
        const QByteArray mark = StartRecovery::AfterUpdateVariable;
        writeFile(script, "#!/bin/sh\nmark=\"$" + mark + "\"\nunset " + mark + "\ni=0\nwhile [ ! -e '"
                              + QFile::encodeName(go) + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n"
                              "export " + mark + "=\"$mark\"\nexec '" + QFile::encodeName(home) + "/Zorbel1'\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    // The file whose making lets the folder's held-back client go.
    static QString goFor(const QString &home) { return home + QStringLiteral("-go"); }

    // A folder of the running row (named `prefix`, then its data tag) whose
    // hand-over starts the updater's client held back until goFor(folder)
    // exists; the stand-in's script goes to `heldBack`.
    QString prepareWithHeldBackClient(const QString &prefix, QString *heldBack)
    {
        const QString home = prepare(rowFolder(prefix), 300);
        *heldBack = heldBackClient(home, goFor(home));
        handOverTo(home, *heldBack);
        return home;
    }

    // Whether each of `processes` has ended, or runs holding the folder.
    static bool decided(const QString &home, const std::vector<std::unique_ptr<QProcess>> &processes)
    {
        const QList<Client> now = clientsOf(home);
        return std::all_of(processes.cbegin(), processes.cend(), [&now](const auto &process) {
            return process->state() == QProcess::NotRunning
                || std::any_of(now.cbegin(), now.cend(), [&process](const Client &client) {
                       return client.pid == pid_t(process->processId()) && client.running;
                   });
        });
    }

    // Whether each of `processes` has ended, or has looked at the folder: from
    // its first look on a start keeps the folder open, holding it or waiting
    // for the client the updater started to hold it.
    static bool looked(const QString &home, const std::vector<std::unique_ptr<QProcess>> &processes)
    {
        struct stat folder {};
        if (::stat(QFile::encodeName(home).constData(), &folder) != 0)
            return false;
        return std::all_of(processes.cbegin(), processes.cend(), [&folder](const auto &process) {
            return process->state() == QProcess::NotRunning
                || LockTable::hasOpen(process->processId(), quint64(folder.st_dev), quint64(folder.st_ino));
        });
    }

    // The end: one client runs, and nothing else of it; then it is stopped.
    // A failure here ends the caller's try: it looks at QTest::currentTestFailed().
    void endsWithOneClient(ClientWatch &watch, const QString &home, const QString &expected)
    {
        QTRY_VERIFY_WITH_TIMEOUT(watch.last.size() == 1 && watch.last.first().running, 60000);
        QVERIFY2(watch.faults.isEmpty(), qPrintable(watch.faults.join(QLatin1String("; "))));
        QCOMPARE(whichIn(home), expected);
        for (const Client &client : std::as_const(watch.last))
            ::kill(client.pid, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(clientsOf(home).isEmpty(), 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        QVERIFY(m_host.listen());
        // Each client asks for the version page first; it is told it is up to date.
        m_host.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\n" + archive().toEncoded() + "\r\n");
        m_prefix = m_base.filePath(QStringLiteral("prefix"));
        writeGamePrefix(m_prefix);
        m_client = readFile(QStringLiteral(ZORBEL_CLIENT_PATH));
        QVERIFY(!m_client.isEmpty());
        QList<ZipEntry> entries{ZipEntry("Zorbel1", m_client).mode(0755).stored(), ZipEntry("data/").dir()};
        for (int i = 0; i < DataFiles; ++i) {
            m_old.insert(dataFile(i), "old " + QByteArray::number(i));
            m_new.insert(dataFile(i), "new " + QByteArray::number(i));
            entries.append(ZipEntry(QFile::encodeName(dataFile(i)), m_new.value(dataFile(i))));
        }
        m_new.insert(QStringLiteral("extra.txt"), "added by the release");
        entries.append(ZipEntry("extra.txt", m_new.value(QStringLiteral("extra.txt"))));
        m_zip = m_base.filePath(QStringLiteral("release.zip"));
        QString why;
        QVERIFY2(buildZip(m_zip, entries, &why), qPrintable(why));
    }

    void clientStartedByHandDuringTheDownload_data()
    {
        QTest::addColumn<int>("downloadMs");
        QTest::addColumn<int>("waitMs");
        QTest::addColumn<bool>("givesUp");
        QTest::newRow("within the client's wait") << 3000 << 20000 << false;
        QTest::newRow("past the client's wait") << 7000 << 1500 << true;
    }

    void clientStartedByHandDuringTheDownload()
    {
        QFETCH(int, downloadMs);
        QFETCH(int, waitMs);
        QFETCH(bool, givesUp);
        const QString home = prepareWithHandOver(QStringLiteral("byhand-%1").arg(waitMs), downloadMs);
        // The updater's own wait stays long: only the client's is short.
        QProcessEnvironment updaterEnv = environment(home, 20000);
        ClientWatch watch(home);
        const qsizetype fetched = fetches();
        const auto updater = start(QStringLiteral(ZORBEL_UPDATER_PATH), updaterEnv);
        QVERIFY(updater->waitForStarted(10000));
        // Once the download runs, the player starts the client again.
        QTRY_VERIFY_WITH_TIMEOUT(fetches() > fetched, 10000);
        QTest::qWait(500);
        auto byHand = std::make_unique<QProcess>();
        byHand->setProcessEnvironment(environment(home, waitMs));
        byHand->setProcessChannelMode(QProcess::SeparateChannels);
        byHand->start(home + QStringLiteral("/Zorbel1"), {});
        QVERIFY(byHand->waitForStarted(10000));
        if (givesUp) {
            // It says why and ends, before the install comes.
            QTRY_VERIFY_WITH_TIMEOUT(byHand->state() == QProcess::NotRunning, 3 * waitMs + 5000);
            QVERIFY(byHand->readAllStandardError().contains(StartRecovery::BusyText));
            QCOMPARE(whichIn(home), QStringLiteral("old"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(updater->state() == QProcess::NotRunning, 60000);
        QCOMPARE(updater->exitCode(), 0);
        endsWithOneClient(watch, home, QStringLiteral("new"));
        QTRY_VERIFY_WITH_TIMEOUT(byHand->state() == QProcess::NotRunning, 10000);
    }

    // The player starts the client by hand at a moment of the install itself:
    // when its journal appears, or at its last rename (the new client moved
    // in). Started at the journal, the client is the old program, and the
    // install may rename the new one over its name before it first looks at
    // itself; once, it is held still until that rename, so that it surely
    // does. It starts from another working folder and without ZORBEL_HOME, so
    // it must know its folder from its own executable. A race: a few tries.
    // On a busy machine the test may see the journal only after the install
    // moved the new client in; a held start of the new program then shows
    // nothing of the old one, and only the tries that held the old one count.
    void clientStartedByHandDuringTheInstall_data()
    {
        QTest::addColumn<QString>("moment"); // the name whose arrival starts it
        QTest::addColumn<bool>("heldUntilMovedIn");
        QTest::addColumn<int>("tries");
        QTest::newRow("as the journal appears") << QStringLiteral("update-journal.txt") << false << 2;
        QTest::newRow("as the journal appears, looks after the rename") << QStringLiteral("update-journal.txt")
                                                                         << true << 4;
        QTest::newRow("at the last rename") << QStringLiteral("Zorbel1") << false << 2;
    }

    void clientStartedByHandDuringTheInstall()
    {
        QFETCH(QString, moment);
        QFETCH(bool, heldUntilMovedIn);
        QFETCH(int, tries);
        int heldTheOldProgram = 0;
        for (int attempt = 0; attempt < tries; ++attempt) {
            const QString home
                = prepareWithHandOver(rowFolder(QStringLiteral("install-")) + QStringLiteral("-%1").arg(attempt), 300);
            const QString elsewhere = home + QStringLiteral("-elsewhere");
            QVERIFY(QDir().mkpath(elsewhere));
            QProcessEnvironment handEnv = environment(home, 20000);
            handEnv.remove(QStringLiteral("ZORBEL_HOME"));
            ClientWatch watch(home);
            const auto stopClients = clientsKilledAtTheEnd(home);
            QProcess byHand;
            byHand.setProcessEnvironment(handEnv);
            byHand.setWorkingDirectory(elsewhere);
            byHand.setProcessChannelMode(QProcess::ForwardedChannels);
            bool started = false;
            bool held = false;
            bool startedOld = false;
            bool oldProgram = false;
            struct stat before {};
            QVERIFY(::stat(QFile::encodeName(home + QStringLiteral("/Zorbel1")).constData(), &before) == 0);
            // The looks counted as the journal arrives and as it goes: the
            // watch looks at each, so that it surely looked while the install
            // ran, however fast the machine.
            int looksAtJournal = -1;
            int looksAtItsEnd = -1;
            Arrivals arrivals(home, [&](const QString &arrived, bool in) {
                if (arrived == QLatin1String("update-journal.txt")) {
                    watch.look();
                    (in ? looksAtJournal : looksAtItsEnd) = watch.looks;
                }
                if (!in)
                    return;
                if (arrived == moment && !started) {
                    started = true;
                    byHand.start(home + QStringLiteral("/Zorbel1"), {});
                    if (heldUntilMovedIn && byHand.waitForStarted(10000)) {
                        held = ::kill(pid_t(byHand.processId()), SIGSTOP) == 0;
                        struct stat running {};
                        startedOld = ::stat(QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(byHand.processId()))
                                                .constData(),
                                            &running)
                                == 0
                            && running.st_ino == before.st_ino && running.st_dev == before.st_dev;
                    }
                }
                if (arrived == QLatin1String("Zorbel1") && held) {
                    oldProgram = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(byHand.processId()))
                                     .endsWith(QLatin1String(" (deleted)"));
                    ::kill(pid_t(byHand.processId()), SIGCONT);
                    held = false;
                }
            });
            QVERIFY(arrivals.watching());
            updaterRunsToItsEnd(environment(home, 20000));
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(started, "the install's moment never came");
            if (heldUntilMovedIn && startedOld) {
                QVERIFY2(oldProgram, "the client held still was not the old program");
                ++heldTheOldProgram;
            }
            QVERIFY2(looksAtJournal > 0 && looksAtItsEnd >= looksAtJournal,
                     "the watch did not look between the journal's arrival and its removal");
            endsWithOneClient(watch, home, QStringLiteral("new"));
            if (QTest::currentTestFailed())
                return;
            QTRY_VERIFY_WITH_TIMEOUT(byHand.state() == QProcess::NotRunning, 10000);
            // Nothing was written where it was started from.
            QCOMPARE(fileTree(elsewhere), QStringList());
        }
        if (heldUntilMovedIn)
            QVERIFY2(heldTheOldProgram > 0, "no try started the old program before the install moved the new one in");
    }

    // The first updater's window is closed while it downloads (it stops and
    // starts the old client); a second one was waiting for the folder. It
    // installs only if it gets the folder before that client runs, and never
    // under it.
    void secondUpdaterAfterTheFirstWasClosed()
    {
        const QString home = prepareWithHandOver(QStringLiteral("twoupdaters"), 6000);
        const QProcessEnvironment env = environment(home, 3000);
        // The first run is this process's, so that its window close is a call;
        // the client it starts again is the real one, in the test's environment.
        for (const QString &name : env.keys())
            qputenv(name.toLocal8Bit().constData(), env.value(name).toLocal8Bit());
        ClientWatch watch(home);
        const qsizetype fetched = fetches();
        FakeDialogs dialogs;
        UpdaterRun first(dialogs, home);
        first.setLockWait(3000);
        std::unique_ptr<QProcess> second;
        connect(&first, &UpdaterRun::working, this, [&](UpdaterRun::Phase phase) {
            if (phase != UpdaterRun::Phase::Downloading || second)
                return;
            second = start(QStringLiteral(ZORBEL_UPDATER_PATH), env);
            QTimer::singleShot(1500, &first, [&first] { first.cancel(); });
        });
        QCOMPARE(first.run(), UpdaterRun::Outcome::Cancelled);
        QVERIFY(second);
        QElapsedTimer since;
        since.start();
        // The second run got the folder (and fetches the release), or gave
        // up after its wait because the old client ran (its box stays until
        // closed). A run that got the folder may fetch late on a loaded
        // machine; meanwhile the old client gives way and holds nothing.
        const auto oldClientHolds = [&watch] {
            return std::any_of(watch.last.cbegin(), watch.last.cend(),
                               [](const Client &client) { return client.running; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(second->state() == QProcess::NotRunning
                                     || (since.elapsed() > 5000 && fetches() == fetched + 1
                                         && oldClientHolds()),
                                 60000);
        const QString which = whichIn(home);
        if (second->state() == QProcess::NotRunning) {
            QCOMPARE(second->exitStatus(), QProcess::NormalExit);
            QCOMPARE(second->exitCode(), 0);
            QCOMPARE(which, QStringLiteral("new"));
        } else {
            QCOMPARE(which, QStringLiteral("old"));
            second->kill();
            second->waitForFinished(10000);
        }
        endsWithOneClient(watch, home, which);
    }

    // Starts by hand that come during an install (at its last rename) but
    // look only once the updater has ended: before the client the updater
    // starts holds the folder (that client held back until they have
    // looked), or after. They give way to that client, as starts that waited
    // for the install do (those that looked first wait until it holds the
    // folder); so the install ends with one client, holding the folder, on
    // the new release.
    void handStartsDuringTheInstallThatLookLate_data()
    {
        QTest::addColumn<int>("hands");
        QTest::addColumn<bool>("afterItsClientHolds");
        QTest::newRow("two at the last rename") << 2 << false;
        QTest::newRow("one before the updater starts its client") << 1 << true;
    }

    void handStartsDuringTheInstallThatLookLate()
    {
        QFETCH(int, hands);
        QFETCH(bool, afterItsClientHolds);
        // The updater's client, held back until the test lets it go.
        QString heldBack;
        const QString home = prepareWithHeldBackClient(QStringLiteral("late-"), &heldBack);
        const QString go = goFor(home);
        QVERIFY(QFileInfo(heldBack).isExecutable());
        if (afterItsClientHolds)
            writeFile(go, "");
        const QProcessEnvironment env = environment(home, 20000);
        ClientWatch watch(home);
        const auto stopClients = clientsKilledAtTheEnd(home);
        // Each is held still from its start until the updater has ended.
        std::vector<std::unique_ptr<QProcess>> byHand;
        Arrivals arrivals(home, [&](const QString &arrived, bool in) {
            if (!in || arrived != QLatin1String("Zorbel1") || !byHand.empty())
                return;
            for (int i = 0; i < hands; ++i)
                byHand.push_back(startHeldStill(home, env));
        });
        QVERIFY(arrivals.watching());
        updaterRunsToItsEnd(env);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(int(byHand.size()), hands);
        QSet<pid_t> handPids;
        for (const auto &process : byHand)
            handPids.insert(pid_t(process->processId()));
        const auto heldByOther = [&] {
            return std::any_of(watch.last.cbegin(), watch.last.cend(), [&](const Client &client) {
                return client.running && !handPids.contains(client.pid);
            });
        };
        if (afterItsClientHolds)
            QTRY_VERIFY_WITH_TIMEOUT(heldByOther(), 30000);
        for (const auto &process : byHand)
            ::kill(pid_t(process->processId()), SIGCONT);
        if (!afterItsClientHolds) {
            // Each has looked (and waits, or has ended); then the updater's client comes.
            QTRY_VERIFY_WITH_TIMEOUT(looked(home, byHand), 30000);
            writeFile(go, "");
        }
        endsWithOneClient(watch, home, QStringLiteral("new"));
        if (QTest::currentTestFailed())
            return;
        for (const auto &process : byHand) {
            QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::NotRunning, 10000);
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
    }

    // Three starts around one install: one by hand at its last rename that
    // looks only at the end, the client the updater starts (held back), and
    // one by hand that comes after that client and looks before it holds
    // the folder. The late one waits for the updater's client on its way and
    // gives way to it once it holds the folder, the early one to that client
    // once it runs; so the install ends with that one client, on the new
    // release.
    void handStartAfterTheUpdatersClientLooksFirst()
    {
        QString heldBack;
        const QString home = prepareWithHeldBackClient(QStringLiteral("three-"), &heldBack);
        const QString go = goFor(home);
        QVERIFY(QFileInfo(heldBack).isExecutable());
        const QProcessEnvironment env = environment(home, 20000);
        ClientWatch watch(home);
        const auto stopClients = clientsKilledAtTheEnd(home);
        // The early one is held still from its start until the end.
        std::vector<std::unique_ptr<QProcess>> early;
        Arrivals arrivals(home, [&](const QString &arrived, bool in) {
            if (!in || arrived != QLatin1String("Zorbel1") || !early.empty())
                return;
            early.push_back(startHeldStill(home, env));
        });
        QVERIFY(arrivals.watching());
        updaterRunsToItsEnd(env);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(int(early.size()), 1);
        // The updater's client has come, and waits.
        const pid_t itsClient = processRunning(heldBack);
        QVERIFY2(itsClient > 0, "the updater's client does not run");
        // Starts are told apart by their clock tick: the late one comes in a later one.
        const qint64 itsTick = startTick(itsClient);
        QVERIFY(itsTick >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(tickNow() > itsTick, 5000);
        std::vector<std::unique_ptr<QProcess>> late;
        late.push_back(start(home + QStringLiteral("/Zorbel1"), env));
        QVERIFY(late.back()->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(looked(home, late), 30000);
        // Then the updater's client looks, and then the early one.
        writeFile(go, "");
        const auto itsClientDecided = [&] {
            return !alive(itsClient)
                || std::any_of(watch.last.cbegin(), watch.last.cend(),
                               [itsClient](const Client &client) { return client.pid == itsClient && client.running; });
        };
        QTRY_VERIFY_WITH_TIMEOUT(itsClientDecided(), 30000);
        ::kill(pid_t(early.back()->processId()), SIGCONT);
        endsWithOneClient(watch, home, QStringLiteral("new"));
        if (QTest::currentTestFailed())
            return;
        for (const auto *starts : {&early, &late}) {
            const auto &process = starts->back();
            QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::NotRunning, 10000);
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
    }

    // The client the updater starts dies on its way, before it holds the
    // folder, while a start by hand waits for it: one that came during the
    // install (at its last rename) and looks only once the updater has
    // ended, or one that came after that client. The start by hand runs, so
    // that the install ends with one client, on the new release.
    void handStartWhileTheUpdatersClientDiesOnItsWay_data()
    {
        QTest::addColumn<bool>("duringTheInstall");
        QTest::newRow("came during the install") << true;
        QTest::newRow("came after that client") << false;
    }

    void handStartWhileTheUpdatersClientDiesOnItsWay()
    {
        QFETCH(bool, duringTheInstall);
        // The updater's client, held back until it is killed.
        QString heldBack;
        const QString home = prepareWithHeldBackClient(QStringLiteral("dies-"), &heldBack);
        QVERIFY(QFileInfo(heldBack).isExecutable());
        const QProcessEnvironment env = environment(home, 20000);
        ClientWatch watch(home);
        const auto stopClients = clientsKilledAtTheEnd(home);
        std::vector<std::unique_ptr<QProcess>> byHand;
        Arrivals arrivals(home, [&](const QString &arrived, bool in) {
            if (duringTheInstall && in && arrived == QLatin1String("Zorbel1") && byHand.empty())
                byHand.push_back(startHeldStill(home, env));
        });
        QVERIFY(arrivals.watching());
        updaterRunsToItsEnd(env);
        if (QTest::currentTestFailed())
            return;
        const pid_t itsClient = processRunning(heldBack);
        QVERIFY2(itsClient > 0, "the updater's client does not run");
        // Only the start by hand looks from now on.
        const int gateRemovals = watchGateRemovals(home);
        QVERIFY(gateRemovals >= 0);
        const auto closeWatch = qScopeGuard([gateRemovals] { ::close(gateRemovals); });
        if (duringTheInstall) {
            QCOMPARE(int(byHand.size()), 1);
            ::kill(pid_t(byHand.back()->processId()), SIGCONT);
        } else {
            // In a later clock tick than the updater's client.
            const qint64 itsTick = startTick(itsClient);
            QVERIFY(itsTick >= 0);
            QTRY_VERIFY_WITH_TIMEOUT(tickNow() > itsTick, 5000);
            byHand.push_back(start(home + QStringLiteral("/Zorbel1"), env));
            QVERIFY(byHand.back()->waitForStarted(10000));
        }
        const pid_t hand = pid_t(byHand.back()->processId());
        // It has looked and waits for the updater's client; that one dies.
        QVERIFY(waitForGateRemoval(gateRemovals, 30000));
        QVERIFY(alive(hand));
        ::kill(itsClient, SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(decided(home, byHand), 30000);
        QCOMPARE(byHand.back()->state(), QProcess::Running);
        QTRY_VERIFY_WITH_TIMEOUT(watch.last.size() == 1 && watch.last.first().pid == hand, 30000);
        endsWithOneClient(watch, home, QStringLiteral("new"));
        QTRY_VERIFY_WITH_TIMEOUT(byHand.back()->state() == QProcess::NotRunning, 10000);
    }

    // The download fails and the updater's failure box shows; two starts by
    // hand come while it is up, and it stays up past their wait. They end
    // saying that an update is being installed; once the box is closed (a
    // logout's SIGTERM), the updater starts the old client, the one client.
    void handStartsWhileTheFailureBoxShows()
    {
        const QString home = prepare(QStringLiteral("failurebox"), 300);
        writeFile(home + QStringLiteral("/updater.cfg"),
                  updaterConfigFor(m_host.url("/updates/gatherhall-gone.zip"), home));
        const QProcessEnvironment handEnv = environment(home, 1500);
        ClientWatch watch(home);
        const auto stopClients = clientsKilledAtTheEnd(home);
        std::vector<std::unique_ptr<QProcess>> byHand;
        Arrivals arrivals(home, [&](const QString &arrived, bool in) {
            if (!in || arrived != QLatin1String("update-failed.txt") || !byHand.empty())
                return;
            for (int i = 0; i < 2; ++i) {
                auto process = std::make_unique<QProcess>();
                process->setProcessEnvironment(handEnv);
                process->setProcessChannelMode(QProcess::SeparateChannels);
                process->start(home + QStringLiteral("/Zorbel1"), {});
                byHand.push_back(std::move(process));
            }
        });
        QVERIFY(arrivals.watching());
        const auto updater = start(QStringLiteral(ZORBEL_UPDATER_PATH), environment(home, 20000));
        QVERIFY(updater->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(byHand.size() == 2 && decided(home, byHand), 60000);
        // The box is still up.
        QCOMPARE(updater->state(), QProcess::Running);
        ::kill(pid_t(updater->processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(updater->state() == QProcess::NotRunning, 10000);
        QCOMPARE(updater->exitStatus(), QProcess::NormalExit);
        endsWithOneClient(watch, home, QStringLiteral("old"));
        if (QTest::currentTestFailed())
            return;
        for (const auto &process : byHand) {
            QTRY_VERIFY_WITH_TIMEOUT(process->state() == QProcess::NotRunning, 10000);
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
            QVERIFY(process->readAllStandardError().contains(StartRecovery::BusyText));
        }
    }

    // The client's version check hands over (this process stands for that
    // client, holding its share of the folder until it ends); the real
    // updater installs once it has ended and starts the new client.
    void ordinaryHandOver()
    {
        const QString home = prepare(QStringLiteral("handover"), 1000);
        m_host.serve("/updates/version.php", "gatherhall\r\n1.0.1\r\n" + archive().toEncoded() + "\r\n");
        const QProcessEnvironment env = environment(home, 20000);
        for (const QString &name : env.keys())
            qputenv(name.toLocal8Bit().constData(), env.value(name).toLocal8Bit());
        QFile::copy(QStringLiteral(ZORBEL_UPDATER_PATH), home + QLatin1Char('/') + VersionCheck::updaterFileName());
        ClientWatch watch(home);
        {
            FolderLock client(home);
            QVERIFY(client.tryShared());
            FakeDialogs dialogs;
            dialogs.answers = {Dialogs::Answer::Yes};
            VersionCheck check(dialogs, home);
            check.setClientPath(home + QStringLiteral("/Zorbel1"));
            QCOMPARE(check.CheckVersion("gatherhall"), VersionCheck::Result::Exit);
            // The client takes a moment to end; the updater waits for it.
            QTest::qWait(300);
            QCOMPARE(whichIn(home), QStringLiteral("old"));
            // The new client (still "1.0.0" inside) is told it is up to date.
            m_host.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\n" + archive().toEncoded() + "\r\n");
        }
        endsWithOneClient(watch, home, QStringLiteral("new"));
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(home + QStringLiteral("/updater.cfg")), 10000);
    }
};

QTEST_GUILESS_MAIN(TestClientDuringUpdate)
#include "tst_clientduringupdate.moc"
