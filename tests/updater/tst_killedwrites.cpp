// Kills and faults in the middle of an update's writes, then the real client
// started on the folder, as a player would after a power cut:
// - killed while the install journal or the failure marker is being written
//   (between its temporary and the rename): the client's start removes the
//   temporary;
// - on a file system without hard links, the real updater killed after every
//   step of a small release: the client's program is always there, and the
//   next start puts one whole release back;
// - a full disk during the download: the message names the cause, and the
//   old files are whole;
// - killed after each disk step of the resolution patch, the language step
//   and an unzip (with its checksum cache): the next start leaves no
//   temporary anywhere under the client's or the game's folder, and every
//   file as it was or as the step made it, never torn;
// - a FIFO where the client expects a file (a pack's checksum cache,
//   points.txt): the start reaches the login window and SIGTERM ends the
//   client. (A FIFO at qx.ini would leave it without this test's web host.)
#include "core/util/AtomicFile.h"
#include "core/util/Ini.h"
#include "packs/CRC32.h"
#include "packs/GameFileOperations.h"
#include "packs/GameResolution.h"
#include "packs/LangFile.h"
#include "packs/PackInfo.h"
#include "tests/fixtures/RecordingChatOutput.h"
#include "tests/fixtures/ZipBuilder.h"
#include "updater/StartRecovery.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/updater/UpdaterTestRig.h"
#include "updater/ReleaseInstall.h"
#include "updater/UpdaterRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// From here on the process dies at its first rename, as if killed right
// before it: what it was writing stays as its temporary.
bool dieAtTheNextRename()
{
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Runs `body` in a child that dies at its first rename; true when it died so.
template<typename Body>
bool diesAtRename(Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!dieAtTheNextRename())
            ::_exit(2);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS;
}

// The child below dies right after the n-th disk step of its writes through
// a temporary (made, filled, renamed).
int g_killAtStep = 0;
int g_stepsTaken = 0;

void stepTaken()
{
    if (++g_stepsTaken == g_killAtStep)
        ::raise(SIGKILL);
}

// Runs `body` in such a child; true when it was killed, false when it got
// through.
template<typename Body>
bool killedAfterStep(int step, Body body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        g_killAtStep = step;
        AtomicFile::setStepWatch(&stepTaken);
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// Names and bytes of every file under `folder`.
QMap<QString, QByteArray> contentsUnder(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        out.insert(QDir(folder).relativeFilePath(it.filePath()), readFile(it.filePath()));
    }
    return out;
}

QStringList temporariesIn(const QString &home)
{
    return QDir(home).entryList({QStringLiteral(".*.zorbel-??????")}, QDir::Files | QDir::Hidden);
}

} // namespace

class TestKilledWrites : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    WebHost m_host;
    ReleasePair m_releases{3};
    QUrl m_archive;
    QString m_prefix;

    QString prepare(const QString &name)
    {
        const QString home = m_dir.filePath(name);
        m_releases.install(home);
        QFile::link(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), home + QStringLiteral("/skins"));
        Ini::WriteIni(home + QStringLiteral("/qx.ini"), "general", "webhost", m_host.hostAndPort());
        writeFile(home + QStringLiteral("/updater.cfg"), updaterConfigFor(m_archive, home));
        return home;
    }

    // The real client started on `home` with the game folder of `env`, until
    // it asks for the server list (its start-up is done and the login
    // window comes next), then stopped.
    bool clientReachesLogin(const QProcessEnvironment &env)
    {
        return clientAsksFor(m_host, env, "/list.php");
    }

    // The real client started on `home`, until it asks for the version page
    // (it has then put the folder in order), then stopped.
    void startClient(const QString &home)
    {
        QVERIFY2(clientReachesVersionCheck(m_host, programEnvironment(home, m_prefix)),
                 "the client ended before it asked for the version page");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_host.listen());
        QString why;
        QVERIFY2(serveReleaseArchive(m_host, m_releases, m_dir.filePath(QStringLiteral("release.zip")), &m_archive,
                                     &why),
                 qPrintable(why));
        m_host.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\n" + m_archive.toEncoded() + "\r\n");
        m_prefix = m_dir.filePath(QStringLiteral("prefix"));
        writeGamePrefix(m_prefix);
    }

    void killedWhileWritingThenClientStarts_data()
    {
        QTest::addColumn<bool>("journal");
        QTest::newRow("the install's journal") << true;
        QTest::newRow("the failure marker") << false;
    }

    void killedWhileWritingThenClientStarts()
    {
        QFETCH(bool, journal);
        const QString home = prepare(journal ? QStringLiteral("journal") : QStringLiteral("marker"));
        if (journal) {
            ReleaseInstall install(home);
            QVERIFY(QDir().mkpath(install.stagingFolder()));
            writeFile(install.stagingFolder() + QStringLiteral("/Zorbel1"), "new client");
            QVERIFY(diesAtRename([&] { install.commit(); }));
        } else {
            // Nothing listens there: the download fails and the run marks it.
            QUrl nowhere;
            {
                WebHost gone;
                QVERIFY(gone.listen());
                nowhere = gone.url("/updates/gatherhall-1.0.1.zip");
            }
            writeFile(home + QStringLiteral("/updater.cfg"), updaterConfigFor(nowhere, home));
            QVERIFY(diesAtRename([&] {
                FakeDialogs dialogs;
                UpdaterRun run(dialogs, home);
                run.setProgramStarter([](const QString &) { return true; });
                run.run();
            }));
        }
        const QString name = journal ? QStringLiteral(".update-journal.txt.") : QStringLiteral(".update-failed.txt.");
        QVERIFY2(temporariesIn(home).size() == 1 && temporariesIn(home).first().startsWith(name),
                 qPrintable(temporariesIn(home).join(QLatin1Char(' '))));

        startClient(home);
        QVERIFY2(temporariesIn(home).isEmpty(), qPrintable(temporariesIn(home).join(QLatin1Char(' '))));
        QCOMPARE(m_releases.whichIn(home), QStringLiteral("old"));
    }

    // The disk steps of the move for this pair of releases (the updater's
    // kill hook counts them): 1 the journal; 2..10 the three data files
    // (backup folder, the copy that keeps the old file, the rename of the new
    // one over it); 11, 12 the added folder and file; 13..15 the client;
    // 16 the journal goes; 17, 18 the backup and staging folders are cleared.
    void withoutHardLinksKilledAtEveryStep()
    {
        for (int step = 1; step <= 19; ++step) {
            const QString home = prepare(QStringLiteral("nolinks-%1").arg(step));
            QProcessEnvironment env = programEnvironment(home, m_prefix);
            env.insert(QLatin1String(UpdaterRun::RefuseLinksVariable), QStringLiteral("1"));
            if (step <= 18)
                env.insert(QLatin1String(UpdaterRun::KillAfterStepVariable), QString::number(step));
            QProcess updater;
            updater.setProcessEnvironment(env);
            updater.setProcessChannelMode(QProcess::ForwardedChannels);
            QSignalSpy ended(&updater, &QProcess::finished);
            updater.start(QStringLiteral(ZORBEL_UPDATER_PATH), {});
            QVERIFY(updater.waitForStarted(10000));
            QVERIFY(ended.wait(30000));
            QCOMPARE(updater.exitStatus(), step <= 18 ? QProcess::CrashExit : QProcess::NormalExit);

            const QString client = home + QStringLiteral("/Zorbel1");
            const QByteArray now = readFile(client);
            QVERIFY2((now == m_releases.before.value(QStringLiteral("Zorbel1"))
                      || now == m_releases.after.value(QStringLiteral("Zorbel1")))
                         && QFileInfo(client).isExecutable(),
                     qPrintable(QStringLiteral("step %1: no whole client").arg(step)));

            startClient(home);
            const QString which = m_releases.whichIn(home);
            QVERIFY2(which == QLatin1String(step < 16 ? "old" : "new"),
                     qPrintable(QStringLiteral("step %1: %2").arg(step).arg(which)));
            for (const char *leftover : InstallLeftovers)
                QVERIFY2(!QFileInfo::exists(home + QLatin1Char('/') + QLatin1String(leftover)), leftover);
        }
    }

    void killedInAWriteThenStarted_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("the resolution patch") << QStringLiteral("resolution");
        QTest::newRow("the language step") << QStringLiteral("language");
        QTest::newRow("an unzip and its checksum cache") << QStringLiteral("unzip");
    }

    void killedInAWriteThenStarted()
    {
        QFETCH(QString, step);
        const QString prefix = m_dir.filePath(QStringLiteral("prefix-") + step);
        writeGamePrefix(prefix);
        const QString game = prefix + QStringLiteral("/drive_c/Games/Populous");
        QByteArray executable(GameResolution::RequiredSize, '\x90');
        executable.replace(0, 2, "MZ");
        const QByteArray language = QByteArray("T\0i\0t\0l\0e\0\0\0", 12).repeated(200);
        const QString zip = m_dir.filePath(QStringLiteral("pack-") + step + QStringLiteral(".zip"));
        QVERIFY(buildZip(zip, {ZipEntry("mappacks/p1.kaf", QByteArray("KAF pack bytes").repeated(5000))}));

        const auto lay = [&](const QString &home) {
            QDir(game).removeRecursively();
            QVERIFY(QDir().mkpath(game + QStringLiteral("/language")));
            writeFile(game + QStringLiteral("/d3dpoptb.exe"), executable);
            writeFile(game + QStringLiteral("/language/LANG00.DAT"), language);
            QVERIFY(QDir().mkpath(home + QStringLiteral("/mappacks")));
        };
        const auto run = [&](const QString &home) {
            RecordingChatOutput chat;
            if (step == QLatin1String("resolution")) {
                PatchGameResolution(game + QStringLiteral("/d3dpoptb.exe"), home, chat);
            } else if (step == QLatin1String("language")) {
                // As the map install does: a work copy in the client's folder,
                // patched there and saved through its own work file.
                const QString work = home + QStringLiteral("/langin.dat");
                AtomicFile::write(work, readFile(game + QStringLiteral("/language/LANG00.DAT")));
                clsLangFile lang(home);
                lang.LoadFile(work);
                lang.SetLine(0, "A level of the pack");
                lang.SaveLang();
            } else {
                FakeDialogs dialogs;
                UnzipPack(zip, home, dialogs);
                clsCRC32 crc;
                quint32 value = 0;
                crc.Checksum(home + QStringLiteral("/mappacks/p1.kaf"), true, &value);
            }
        };

        const QMap<QString, QByteArray> before = [&] {
            lay(m_dir.filePath(QStringLiteral("scratch")));
            return contentsUnder(game);
        }();
        QList<QMap<QString, QByteArray>> afterStarts;
        int kills = 0;
        for (int n = 1;; ++n) {
            const QString home = prepare(QStringLiteral("%1-%2").arg(step).arg(n));
            lay(home);
            const bool killed = killedAfterStep(n, [&] { run(home); });
            if (killed)
                ++kills;
            if (killed && n == 2) {
                // The real client's start: its recovery sweeps its folder, its
                // start-up the game's, before the login.
                QVERIFY(!(temporariesUnder(home) + temporariesUnder(game)).isEmpty());
                QVERIFY2(clientReachesLogin(programEnvironment(home, prefix)),
                         "the client ended before the login window");
            } else {
                StartRecovery::run(home, 5000).letGo();
                GameFileOperations::RemoveGameFolderLeftovers(game);
            }
            const QStringList left = temporariesUnder(home) + temporariesUnder(game);
            QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("killed after step %1: %2").arg(n).arg(left.join(QLatin1Char(' ')))));
            afterStarts.append(contentsUnder(game));
            if (!killed)
                break;
        }
        QVERIFY2(kills >= 3, qPrintable(QString::number(kills)));
        // Each game file as it was, or as the whole step left it.
        const QMap<QString, QByteArray> done = afterStarts.last();
        for (qsizetype i = 0; i < afterStarts.size(); ++i) {
            for (auto it = afterStarts[i].cbegin(); it != afterStarts[i].cend(); ++it)
                QVERIFY2(it.value() == before.value(it.key()) || it.value() == done.value(it.key()),
                         qPrintable(QStringLiteral("killed after step %1: %2 torn").arg(i + 1).arg(it.key())));
            QCOMPARE(afterStarts[i].keys(), before.keys());
        }
        if (step != QLatin1String("resolution"))
            QCOMPARE(done, before); // these steps write the client's folder only
    }

    // A FIFO where the client expects a plain file held it for good (in
    // open() or read()); now the start goes on to the login window and an
    // end signal ends the client.
    void aFifoWhereAFileIsExpectedHoldsNothing_data()
    {
        QTest::addColumn<QString>("fifo");
        QTest::newRow("a pack's checksum cache") << QStringLiteral("mappacks/p1.kaf.crc");
        QTest::newRow("points.txt") << QStringLiteral("points.txt");
    }

    void aFifoWhereAFileIsExpectedHoldsNothing()
    {
        QFETCH(QString, fifo);
        const QString home = prepare(QStringLiteral("fifo-") + QString(fifo).replace(QLatin1Char('/'), QLatin1Char('-')));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/mappacks")));
        writeFile(home + QStringLiteral("/mappacks/p1.kaf"), "pack bytes");
        const QString path = home + QLatin1Char('/') + fifo;
        QFile::remove(path);
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        const EndAtLogin run = clientEndedAtLogin(m_host, programEnvironment(home, m_prefix));
        QVERIFY2(run.reachedLogin, "the start did not reach the login window");
        QVERIFY2(run.endedInTime, "SIGTERM did not end the client within 5 s");
        QCOMPARE(run.status, QProcess::NormalExit);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        if (fifo != QLatin1String("mappacks/p1.kaf.crc"))
            QVERIFY(S_ISFIFO(st.st_mode)); // left as it was (the cache is rewritten in its place)
    }

    // The folder on a file system too small for the release: the download
    // fails, says why, and leaves the old files as they were.
    void fullDiskNamesTheCause()
    {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            QSKIP("no mount namespace of our own to put a small file system in");
        QTemporaryDir small;
        if (::mount("tmpfs", QFile::encodeName(small.path()).constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("no small file system can be mounted");
        struct Unmount
        {
            QByteArray path;
            ~Unmount() { ::umount(path.constData()); }
        } unmount{QFile::encodeName(small.path())};
        const QString home = small.path() + QStringLiteral("/home");
        for (auto it = m_releases.before.cbegin(); it != m_releases.before.cend(); ++it) {
            if (it.value() == "<folder>")
                QDir().mkpath(home + QLatin1Char('/') + it.key());
            else
                writeFile(home + QLatin1Char('/') + it.key(), it.value());
        }
        // Larger than what is left of the file system.
        WebHost big;
        QVERIFY(big.listen());
        big.serve("/updates/gatherhall-1.0.1.zip", QByteArray(256 * 1024, 'z'));
        writeFile(home + QStringLiteral("/updater.cfg"), updaterConfigFor(big.url("/updates/gatherhall-1.0.1.zip"), home));
        const auto before = fileSnapshot(home);

        FakeDialogs dialogs;
        UpdaterRun run(dialogs, home);
        run.setProgramStarter([](const QString &) { return true; });
        QCOMPARE(run.run(), UpdaterRun::Outcome::DownloadFailed);
        QVERIFY(!dialogs.messages().isEmpty());
        const QString shown = dialogs.messages().first().text;
        QVERIFY2(shown.startsWith(QLatin1String("You don't have internet access or the update file doesn't exist."))
                     && shown.contains(QLatin1String("No space left on device")),
                 qPrintable(shown));
        auto after = fileSnapshot(home);
        after.remove(QLatin1String(UpdaterRun::FailedMarkerName)); // written when there was room for it
        QCOMPARE(after, before);
    }
};

QTEST_GUILESS_MAIN(TestKilledWrites)
#include "tst_killedwrites.moc"
