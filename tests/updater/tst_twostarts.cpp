// Two real clients of one folder started by hand while no update runs: both
// run to the login window, whatever the moment of their version checks, and
// whatever copy of the updater's mark a shell keeps.
#include "core/util/Ini.h"
#include "tests/fixtures/ReleaseHost.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/updater/MarkedChild.h"
#include "updater/StartRecovery.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

// The processes that run the client of `home`.
QList<pid_t> clientsOf(const QString &home)
{
    const QString program = home + QStringLiteral("/Zorbel1");
    QList<pid_t> clients;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (number && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == program)
            clients.append(pid);
    }
    return clients;
}

} // namespace

class TestTwoStarts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_base{QDir::current().filePath(QStringLiteral("twostarts-XXXXXX"))};
    WebHost m_host;
    QString m_prefix;

    QString prepare(const QString &name)
    {
        const QString home = m_base.filePath(name);
        QDir().mkpath(home);
        const QString client = home + QStringLiteral("/Zorbel1");
        if (::link(ZORBEL_CLIENT_PATH, QFile::encodeName(client).constData()) != 0)
            QFile::copy(QStringLiteral(ZORBEL_CLIENT_PATH), client);
        QFile::link(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), home + QStringLiteral("/skins"));
        Ini::WriteIni(home + QStringLiteral("/qx.ini"), "general", "webhost", m_host.hostAndPort());
        return home;
    }

    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments,
                                    const QProcessEnvironment &env)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, arguments);
        return process;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_base.isValid());
        QVERIFY(m_host.listen());
        // Up to date: no update anywhere.
        m_host.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\nhttp://127.0.0.1:1/none.zip\r\n");
        m_host.serve("/qxserver/list.php", QByteArray());
        m_prefix = m_base.filePath(QStringLiteral("prefix"));
        writeGamePrefix(m_prefix);
    }

    // The second start comes once the first has asked for the version page.
    // "held": the first is held still for a while when it first opens a
    // version file in the folder, so that the second's check comes in
    // between. "mark": what a shell keeps of the updater's mark ("copied"
    // from a client the updater started, or the "folder" alone, as typed);
    // "second marked": the second starts from that shell; "marked shell
    // beside": the shell runs (holding nothing) while both start.
    void bothReachTheLogin_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<bool>("secondMarked");
        QTest::addColumn<bool>("markedShellBeside");
        QTest::newRow("version checks forced to overlap") << true << QString() << false << false;
        QTest::newRow("second from a shell with a copied mark") << false << "copied" << true << false;
        QTest::newRow("second from a shell with the folder as mark") << false << "folder" << true << false;
        QTest::newRow("beside a shell with a copied mark") << false << "copied" << false << true;
        QTest::newRow("beside a shell with the folder as mark") << false << "folder" << false << true;
    }

    void bothReachTheLogin()
    {
        QFETCH(bool, held);
        QFETCH(QString, mark);
        QFETCH(bool, secondMarked);
        QFETCH(bool, markedShellBeside);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (held && strace.isEmpty())
            QSKIP("no strace to hold the first client at its file reads");
        if (markedShellBeside && sleepProgram().isEmpty())
            QSKIP("no sleep program to stand for a shell");
        const QString home = prepare(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        const QString program = home + QStringLiteral("/Zorbel1");
        const QProcessEnvironment env = programEnvironment(home, m_prefix);
        const QString shellsMark = mark == QLatin1String("copied") ? markGivenBefore(home, 60) : home;
        QProcessEnvironment marked = env;
        marked.insert(QLatin1String(StartRecovery::AfterUpdateVariable), shellsMark);
        const pid_t shell = markedShellBeside ? startMarkedSleeper(shellsMark) : 0;
        QVERIFY(shell >= 0);
        const auto stop = qScopeGuard([&] {
            for (pid_t pid : clientsOf(home))
                ::kill(pid, SIGKILL);
            if (shell > 0)
                killChild(shell);
        });
        const int versionAsked = m_host.requestCount("/updates/version.php");
        const int loginReached = m_host.requestCount("/qxserver/list.php");
        // Held: its first open of a version file in the folder (to read what
        // it saved there) waits a while, as on a loaded machine.
        const QString versionFile = home + QStringLiteral("/version.txt");
        const auto first = held
            ? start(strace,
                    {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("-P"), versionFile, QStringLiteral("-e"), QStringLiteral("trace=openat"),
                     QStringLiteral("-e"), QStringLiteral("inject=openat:delay_enter=8000000:when=1"), program},
                    env)
            : start(program, {}, env);
        QVERIFY(first->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_host.requestCount("/updates/version.php") > versionAsked
                                     || first->state() == QProcess::NotRunning,
                                 60000);
        const auto second = start(program, {}, secondMarked ? marked : env);
        QVERIFY(second->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_host.requestCount("/qxserver/list.php") >= loginReached + 2
                                     || first->state() == QProcess::NotRunning
                                     || second->state() == QProcess::NotRunning,
                                 60000);
        QCOMPARE(first->state(), QProcess::Running);
        QCOMPARE(second->state(), QProcess::Running);
        QCOMPARE(clientsOf(home).size(), 2);
        // Neither left a version file for the other to meet.
        QVERIFY(!QFile::exists(versionFile));
    }
};

QTEST_GUILESS_MAIN(TestTwoStarts)
#include "tst_twostarts.moc"
