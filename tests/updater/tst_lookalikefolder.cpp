// A folder whose inode number another folder shares, as every subvolume and
// snapshot of one btrfs file system may (the kernel's lock table names both by
// the file system's device): what holds the other folder never holds up a
// start in this one. On a real btrfs where the machine can mount one, and on
// a lock table that reads as btrfs's would.
#include "tests/fixtures/TestFiles.h"
#include "tests/updater/LockInChild.h"
#include "tests/updater/MarkedChild.h"
#include "updater/LockTable.h"
#include "updater/StartRecovery.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct stat statOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// The kernel's table as btrfs would word it if `lookalike` had `folder`'s
// inode number: every lock under one device.
QByteArray asOneFileSystem(const QByteArray &table, const QString &folder, const QString &lookalike)
{
    const QByteArray ownInode = QByteArray::number(quint64(statOf(folder).st_ino));
    const QByteArray otherInode = QByteArray::number(quint64(statOf(lookalike).st_ino));
    QList<QByteArray> lines = table.split('\n');
    for (QByteArray &line : lines) {
        QList<QByteArray> fields = line.simplified().split(' ');
        for (QByteArray &field : fields) {
            if (field.count(':') != 2)
                continue;
            QByteArray inode = field.mid(field.lastIndexOf(':') + 1);
            if (inode == otherInode)
                inode = ownInode;
            field = "00:99:" + inode;
        }
        line = fields.join(' ');
    }
    return lines.join('\n');
}

// Runs `program` with `arguments`; true when it ended with status 0.
bool runs(const QString &program, const QStringList &arguments, QString *why)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    *why = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
        + QString::fromLocal8Bit(process.readAll()).trimmed();
    return false;
}

} // namespace

class TestLookalikeFolder : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;
    QString m_mount;
    bool m_mounted = false;
    QString m_noBtrfs; // why there is none

    // A btrfs file system on a loop file with a subvolume holding a program
    // folder, and a snapshot of it: two folders with one inode number.
    void mountBtrfs()
    {
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"));
        const QString btrfs = QStandardPaths::findExecutable(QStringLiteral("btrfs"));
        if (::geteuid() != 0) {
            m_noBtrfs = QStringLiteral("a loop mount needs root");
            return;
        }
        if (mkfs.isEmpty() || btrfs.isEmpty()) {
            m_noBtrfs = QStringLiteral("no mkfs.btrfs or btrfs program (btrfs-progs)");
            return;
        }
        const QString image = m_scratch.filePath(QStringLiteral("btrfs.img"));
        m_mount = m_scratch.filePath(QStringLiteral("mnt"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(256) << 20)) {
            m_noBtrfs = QStringLiteral("no room for a loop file");
            return;
        }
        file.close();
        QDir().mkpath(m_mount);
        if (!runs(mkfs, {QStringLiteral("-q"), QStringLiteral("-f"), image}, &m_noBtrfs)
            || !runs(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mount}, &m_noBtrfs))
            return;
        m_mounted = true;
        if (!runs(btrfs, {QStringLiteral("subvolume"), QStringLiteral("create"), m_mount + QStringLiteral("/a")},
                  &m_noBtrfs)
            || !QDir().mkpath(m_mount + QStringLiteral("/a/home"))
            || !runs(btrfs,
                     {QStringLiteral("subvolume"), QStringLiteral("snapshot"), m_mount + QStringLiteral("/a"),
                      m_mount + QStringLiteral("/b")},
                     &m_noBtrfs))
            return;
        const struct stat a = statOf(m_mount + QStringLiteral("/a/home"));
        const struct stat b = statOf(m_mount + QStringLiteral("/b/home"));
        if (a.st_ino != b.st_ino || a.st_dev == b.st_dev)
            m_noBtrfs = QStringLiteral("the snapshot's folder does not share the inode number");
        else
            m_noBtrfs.clear();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_scratch.isValid());
        mountBtrfs();
        if (!m_noBtrfs.isEmpty())
            qInfo("No btrfs here (%s): its rows are skipped.", qPrintable(m_noBtrfs));
    }

    void cleanupTestCase()
    {
        StartRecovery::setLockTableReader({});
        if (m_mounted) {
            QString why;
            if (!runs(QStringLiteral("umount"), {m_mount}, &why))
                runs(QStringLiteral("umount"), {QStringLiteral("-l"), m_mount}, &why);
        }
    }

    // A client runs in this folder (holding it shared), and in the look-alike
    // an updater is at work (holding it exclusively), or a client runs that
    // the look-alike's updater started (its mark names that folder, and it
    // started after this start). A start by hand in this folder runs at once.
    void startInThisFolderRunsAtOnce_data()
    {
        QTest::addColumn<bool>("btrfs"); // else: a table that reads as btrfs's
        QTest::addColumn<bool>("updaterAtWork");
        QTest::newRow("btrfs snapshot, an updater at work") << true << true;
        QTest::newRow("btrfs snapshot, the updater's client") << true << false;
        QTest::newRow("one device in the table, an updater at work") << false << true;
        QTest::newRow("one device in the table, the updater's client") << false << false;
    }

    void startInThisFolderRunsAtOnce()
    {
        QFETCH(bool, btrfs);
        QFETCH(bool, updaterAtWork);
        if (btrfs && !m_noBtrfs.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no btrfs to mount: ") + m_noBtrfs));
        QTemporaryDir here;
        QTemporaryDir there;
        const QString folder = btrfs ? m_mount + QStringLiteral("/b/home") : here.path();
        const QString lookalike = btrfs ? m_mount + QStringLiteral("/a/home") : there.path();
        writeFile(folder + QStringLiteral("/Zorbel1"), "client");
        writeFile(lookalike + QStringLiteral("/Zorbel1"), "client");
        const auto cleanUp = qScopeGuard([&] {
            QFile::remove(folder + QStringLiteral("/Zorbel1"));
            QFile::remove(lookalike + QStringLiteral("/Zorbel1"));
        });
        if (!btrfs) {
            StartRecovery::setLockTableReader([&] {
                return asOneFileSystem(readFile(QStringLiteral("/proc/locks")), folder, lookalike);
            });
        }
        const auto kernelTable = qScopeGuard([] { StartRecovery::setLockTableReader({}); });

        const pid_t client = holdFolderInChild(folder, false);
        QVERIFY(client > 0);
        const auto stopClient = qScopeGuard([client] { killChild(client); });
        pid_t other = -1;
        if (updaterAtWork) {
            other = holdFolderInChild(lookalike, true);
        } else {
            if (sleepProgram().isEmpty())
                QSKIP("no sleep program to stand for the look-alike's client");
            other = startMarkedSleeper(StartRecovery::markFor(lookalike), lookalike);
        }
        QVERIFY(other > 0);
        const auto stopOther = qScopeGuard([other] { killChild(other); });
        // The table names both folders alike.
        const QByteArray table = btrfs ? readFile(QStringLiteral("/proc/locks"))
                                       : asOneFileSystem(readFile(QStringLiteral("/proc/locks")), folder, lookalike);
        const QByteArray inode = ':' + QByteArray::number(quint64(statOf(folder).st_ino)) + ' ';
        int named = 0;
        for (const QByteArray &line : table.split('\n')) {
            if ((line.contains(' ' + QByteArray::number(client) + ' ') || line.contains(' ' + QByteArray::number(other) + ' '))
                && line.contains(inode))
                ++named;
        }
        QCOMPARE(named, 2);
        // Of the two, only this folder's client holds it.
        const QList<LockTable::Holder> holders = LockTable(table).holdersOf(folder);
        QCOMPARE(holders.size(), 1);
        QCOMPARE(holders.first().pid, qint64(client));

        QElapsedTimer clock;
        clock.start();
        const StartRecovery result = StartRecovery::run(folder, 10000);
        QCOMPARE(int(result.outcome), int(StartRecovery::Outcome::Run));
        QVERIFY(result.ok);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QStringLiteral("%1 ms").arg(clock.elapsed())));
        result.letGo();
    }
};

QTEST_GUILESS_MAIN(TestLookalikeFolder)
#include "tst_lookalikefolder.moc"
