/*
 * Tests a single UpdaterRun from start to end. Each case builds a Sandbox holding a temporary
 * folder, a dialog recorder, a local web host serving a zip built for the case, and an UpdaterRun
 * bound to the recorder and to the sandbox's home folder. The case calls run() once, then checks
 * the Outcome, the dialogs, the web requests, the signals, the programs the run asked to start,
 * and the exact files left behind. Failure rows pick a fault by a mode number, planted in the
 * host, in the archive bytes, or in a FileSystem that fails a rename. Lock cases hold the folder
 * from a child process.
 */
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/fixtures/ZipBuilder.h"
#include "tests/updater/LockInChild.h"
#include "updater/UpdaterConfig.h"
#include "updater/UpdaterRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include "updater/UpdateLock.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Tree = QMap<QString, QByteArray>;


// Fails the n-th rename of putting the release in place.
class CountingFailure : public ReleaseInstall::FileSystem
{
public:
    // failAt counts rename calls from 1, and counting runs across the whole install, so 3 means
    // the third rename of the run.
    explicit CountingFailure(int failAt) : m_failAt(failAt) {}
    bool rename(const QString &from, const QString &to) override
    {
        // The counter is raised before the base rename and compared first, so the failing call
        // never reaches the disk. With failAt 3, calls 1 and 2 rename, call 3 returns false
        // without moving anything, and any later call renames again.
        return ++m_renames != m_failAt && FileSystem::rename(from, to);
    }

private:
    int m_failAt;
    int m_renames = 0;
};

// Compared whole against the first dialog when config is missing, so any change to the wording
// must be made here too.
const QString NotHandedOverText = QStringLiteral("This program can only be run by the Vellumar Gatherhall!");
// Download failures are checked as this text, then a blank line, "The download failed: ", the
// cause, and a full stop.
const QString DownloadFailedText = QStringLiteral(
    "You don't have internet access or the update file doesn't exist. Please mail this to "
    "support@zorbel.net!");

// A shell script that records the folder it was started in, written whole
// before it appears under `marker`.
void writeClientScript(const QString &path, const QString &marker)
{
    // pwd goes to marker.part and is then moved onto marker. The rename makes the marker appear
    // only when complete, so a test that polls for its existence never reads a half-written folder
    // name.
    writeFile(path, "#!/bin/sh\npwd > '" + QFile::encodeName(marker) + ".part' && mv '"
                        + QFile::encodeName(marker) + ".part' '" + QFile::encodeName(marker) + "'\n");
    // Owner execute bits are added so the updater can start the script directly as a program.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser);
}

// One run's world: <base>/home is the updater's folder, so that an escaping
// archive entry has somewhere to land beside it.
struct Sandbox
{
    // Owns every file of the case and removes them when the Sandbox ends. Anything written beside
    // home, such as release.zip or an escaped entry, lands in here too.
    QTemporaryDir dir;
    QString home;
    FakeDialogs dialogs;
    WebHost host;
    // Declared after dialogs and home because members are built in declaration order and the
    // constructor hands both to run.
    UpdaterRun run;
    QStringList startedPrograms;
    bool starterResult = true;
    // The spies come after run so that the object they watch already exists when they connect.
    QSignalSpy started{&run, &UpdaterRun::started};
    QSignalSpy downloaded{&run, &UpdaterRun::downloaded};
    QSignalSpy installed{&run, &UpdaterRun::installed};

    Sandbox()
        : home(dir.filePath(QStringLiteral("home")))
        , run(dialogs, home)
    {
        // The updater's folder must exist before run() looks for updater.cfg in it.
        QDir().mkpath(home);
        // Replaces the real starter: each requested program is recorded instead of launched, and
        // the returned starterResult lets a test make the start fail.
        run.setProgramStarter([this](const QString &program) {
            startedPrograms.append(program);
            return starterResult;
        });
        // Two seconds is enough for the local host, yet keeps a broken download from holding a
        // test for long.
        run.setDownloadTimeout(2000);
    }

    QString file(const QString &name) const { return home + QLatin1Char('/') + name; }
    QString clientPath() const { return file(QStringLiteral("Zorbel1")); }

    // Four CR LF lines: product, version, archive address on this host, and the program to
    // restart. The fourth line is the client file, so a normal run restarts the client.
    QByteArray configText(const QByteArray &path = "/updates/gatherhall-1.1.0.zip") const
    {
        return "Gatherhall\r\n1.1.0\r\n" + host.url(path).toEncoded() + "\r\n"
            + QFile::encodeName(clientPath()) + "\r\n";
    }
    void writeConfig(const QByteArray &text) { writeFile(file(QStringLiteral("updater.cfg")), text); }

    // The archive is built beside home, not in it, so tests that list the whole sandbox expect
    // release.zip there and nowhere else.
    void serveZip(const QList<ZipEntry> &entries, const QByteArray &path = "/updates/gatherhall-1.1.0.zip")
    {
        const QString zip = dir.filePath(QStringLiteral("release.zip"));
        QString why;
        QVERIFY2(buildZip(zip, entries, &why), qPrintable(why));
        host.serve(path, readFile(zip));
    }
};

} // namespace

class TestUpdaterRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without updater.cfg the run only explains itself: one message, no download, no started
    // signal, no program, and the folder exactly as it was.
    void absentConfigTouchesNothing()
    {
        Sandbox s;
        QVERIFY(s.host.listen());
        writeFile(s.file(QStringLiteral("Zorbel1")), "old client");
        QCOMPARE(s.run.run(), UpdaterRun::Outcome::NotHandedOver);
        QCOMPARE(s.dialogs.messages().size(), 1);
        QCOMPARE(s.dialogs.messages().first().text, NotHandedOverText);
        QCOMPARE(fileTree(s.home), QStringList{QStringLiteral("Zorbel1")});
        QCOMPARE(s.started.size(), 0);
        QVERIFY(s.host.requests.isEmpty());
        QVERIFY(s.startedPrograms.isEmpty());
    }

    // The version column matters only for valid rows. Lines after the fourth are ignored, empty
    // product and version lines are still accepted, and an empty address or program line, or fewer
    // than four lines, makes the file invalid.
    void configLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("four CR LF lines") << QByteArray("G\r\n1.1\r\nhttp://h/u.zip\r\n/p/c\r\n") << true << QByteArray("1.1");
        QTest::newRow("LF lines, no final end") << QByteArray("G\n1.1\nhttp://h/u.zip\n/p/c") << true << QByteArray("1.1");
        QTest::newRow("extra lines ignored") << QByteArray("G\r\n1.1\r\nhttp://h/u.zip\r\n/p/c\r\nmore\r\n") << true << QByteArray("1.1");
        QTest::newRow("empty product and version") << QByteArray("\r\n\r\nhttp://h/u.zip\r\n/p/c\r\n") << true << QByteArray();
        QTest::newRow("empty file") << QByteArray() << false << QByteArray();
        QTest::newRow("three lines") << QByteArray("G\r\n1.1\r\nhttp://h/u.zip\r\n") << false << QByteArray();
        QTest::newRow("three lines, no final end") << QByteArray("G\r\n1.1\r\nhttp://h/u.zip") << false << QByteArray();
        QTest::newRow("empty address") << QByteArray("G\r\n1.1\r\n\r\n/p/c\r\n") << false << QByteArray();
        QTest::newRow("empty program") << QByteArray("G\r\n1.1\r\nhttp://h/u.zip\r\n\r\n") << false << QByteArray();
    }

    void configLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(QByteArray, version);
        // An invalid text gives no value, not a config with empty fields.
        const std::optional<UpdaterConfig> config = UpdaterConfig::parse(text);
        QCOMPARE(config.has_value(), valid);
        if (valid) {
            QCOMPARE(config->UpdateVersion, version);
            QCOMPARE(config->UpdateUrl, QByteArray("http://h/u.zip"));
            QCOMPARE(config->RestartCommand, QByteArray("/p/c"));
            return;
        }

        // A run on such a file reports it and changes nothing, updater.cfg included.
        Sandbox s;
        QVERIFY(s.host.listen());
        s.writeConfig(text);
        QCOMPARE(s.run.run(), UpdaterRun::Outcome::BadConfig);
        QCOMPARE(s.dialogs.messages().size(), 1);
        QVERIFY(s.dialogs.asked(QStringLiteral("updater.cfg")));
        QCOMPARE(readFile(s.file(QStringLiteral("updater.cfg"))), text);
        // The only file in home is the untouched config: nothing was downloaded, staged or marked
        // as failed.
        QCOMPARE(fileTree(s.home), QStringList{QStringLiteral("updater.cfg")});
        QVERIFY(s.host.requests.isEmpty());
        QVERIFY(s.startedPrograms.isEmpty());
    }

    // The config carries a fifth line to show it is ignored. The archive holds a folder entry and
    // a name with a backslash, which must become a real subfolder. qx.ini is not in the archive
    // and must survive.
    void successfulRunInstallsAndRestarts()
    {
        Sandbox s;
        QVERIFY(s.host.listen());
        writeFile(s.clientPath(), "old client");
        writeFile(s.file(QStringLiteral("qx.ini")), "[SECTION=general]\r\n[EOS]\r\n");
        s.writeConfig(s.configText() + "a fifth line\r\n");
        s.serveZip({ZipEntry("Zorbel1", "new client"), ZipEntry("skins/").dir(),
                    ZipEntry("skins/Default/qxskin.ini", "skin"), ZipEntry("docs\\readme.txt", "read me")});

        QCOMPARE(s.run.run(), UpdaterRun::Outcome::Done);
        // On failure the first question's text is printed, to show what the run asked.
        QVERIFY2(s.dialogs.questions.isEmpty(),
                 qPrintable(s.dialogs.questions.value(0).text));
        QCOMPARE(s.host.requestCount("/updates/gatherhall-1.1.0.zip"), 1);
        QCOMPARE(s.started.size(), 1);
        // The first argument of the started signal is the user-facing line built from the product
        // and version lines.
        QCOMPARE(s.started.first().first().toString(), QStringLiteral("Updating to Gatherhall version 1.1.0"));
        QCOMPARE(s.downloaded.size(), 1);
        QCOMPARE(s.installed.size(), 1);
        // The restart target is line four of the config, the client path.
        QCOMPARE(s.startedPrograms, QStringList{s.clientPath()});

        QCOMPARE(readFile(s.clientPath()), QByteArray("new client"));
        QCOMPARE(readFile(s.file(QStringLiteral("skins/Default/qxskin.ini"))), QByteArray("skin"));
        QCOMPARE(readFile(s.file(QStringLiteral("docs/readme.txt"))), QByteArray("read me"));
        // The listing has no updater.cfg and no backup, staging or journal names, so a finished
        // run leaves only the release and the files it did not touch.
        QCOMPARE(fileTree(s.home),
                 (QStringList{QStringLiteral("Zorbel1"), QStringLiteral("docs"),
                              QStringLiteral("docs/readme.txt"), QStringLiteral("qx.ini"),
                              QStringLiteral("skins"), QStringLiteral("skins/Default"),
                              QStringLiteral("skins/Default/qxskin.ini")}));
    }

    void restartRunsTheProgramOfLineFour()
    {
        Sandbox s;
        QVERIFY(s.host.listen());
        // Built without setProgramStarter, so the program is really launched. The sandbox's own
        // run is left unused.
        UpdaterRun run(s.dialogs, s.home); // the real starter
        run.setDownloadTimeout(2000);
        // Any program is started, the client or not: nothing checks the path.
        const QString script = s.file(QStringLiteral("bin/other-program"));
        // The marker lives beside home, so the script's output cannot be mistaken for an installed
        // file.
        const QString marker = s.dir.filePath(QStringLiteral("started"));
        writeClientScript(script, marker);
        s.writeConfig("Gatherhall\r\n1.1.0\r\n" + s.host.url("/r.zip").toEncoded() + "\r\n"
                      + QFile::encodeName(script) + "\r\n");
        s.serveZip({ZipEntry("new.txt", "new")}, "/r.zip");

        QCOMPARE(run.run(), UpdaterRun::Outcome::Done);
        // The started program runs on its own, so the test polls for up to ten seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
        // The script recorded its working folder, which must be the folder of the program itself,
        // not the updater's.
        QCOMPARE(readFile(marker).trimmed(), QFile::encodeName(QFileInfo(script).absolutePath()));
        QVERIFY(!QFileInfo::exists(s.file(QStringLiteral("updater.cfg"))));
        QCOMPARE(readFile(s.file(QStringLiteral("new.txt"))), QByteArray("new"));
    }

    // Whatever goes wrong, the old client's files stay exactly as they were,
    // update-failed.txt names the version, updater.cfg stays for a try by hand,
    // and the old client is started again.
    void failedUpdateKeepsTheOldRelease_data()
    {
        // mode picks a case of the switch in failedUpdateKeepsTheOldRelease. message is compared
        // whole for download rows, and only looked for inside the text for install rows. An empty
        // message there checks just "was not installed".
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        const int download = int(UpdaterRun::Outcome::DownloadFailed);
        const int install = int(UpdaterRun::Outcome::InstallFailed);
        // The download's message ends with its cause.
        QTest::newRow("404") << 0 << download << QStringLiteral("HTTP status 404");
        QTest::newRow("error page, status 500") << 1 << download << QStringLiteral("HTTP status 500");
        QTest::newRow("stall") << 2 << download << QStringLiteral("no answer head within 300 ms");
        QTest::newRow("body cut short") << 3 << download << QStringLiteral("Connection closed");
        QTest::newRow("no web host") << 4 << download << QStringLiteral("Connection refused");
        QTest::newRow("not a zip") << 5 << install << QString();
        QTest::newRow("last entry corrupt") << 6 << install << QString();
        QTest::newRow("move fails part way") << 7 << install << QStringLiteral("could not be put in place");
        QTest::newRow("a name the updater keeps") << 8 << install << QStringLiteral("keeps for itself");
        // Asks no password while the folder is held.
        QTest::newRow("an encrypted entry") << 9 << install << QString();
    }

    void failedUpdateKeepsTheOldRelease()
    {
        QFETCH(int, mode);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        Sandbox s;
        QVERIFY(s.host.listen());
        // Shortened to 300 ms so the stall row fails quickly. Its expected cause names this same
        // number.
        s.run.setDownloadTimeout(300);
        writeFile(s.clientPath(), "old client");
        writeFile(s.file(QStringLiteral("skins/Default/qxskin.ini")), "old skin");
        const QByteArray path = "/updates/gatherhall-1.1.0.zip";
        const QList<ZipEntry> release{ZipEntry("Zorbel1", "new client"),
                                      ZipEntry("skins/Default/qxskin.ini", "new skin"),
                                      ZipEntry("skins/Night/qxskin.ini", "night")};
        QByteArray config = s.configText(path);
        // Declared outside the switch so it outlives run(), which keeps a pointer to it in mode 7.
        CountingFailure failThirdRename(3);
        switch (mode) {
        // Nothing is served on the path, so the host answers 404.
        case 0: break; // nothing served: 404
        case 1: s.host.serve(path, "<html>Internal error</html>", 500); break;
        case 2: s.host.stall(path); break;
        case 3: {
            WebHost::Answer a;
            // With closeAfter 100, the host drops the connection after 100 of the 4096 body bytes.
            a.body = QByteArray(4096, 'z');
            a.mode = WebHost::Answer::Mode::CloseMidBody;
            a.closeAfter = 100;
            s.host.serve(path, a);
            break;
        }
        case 4: {
            // Listens only inside this block. Its destruction at the closing brace leaves the
            // configured port with nothing behind it, so the connection is refused.
            WebHost other;
            QVERIFY(other.listen());
            config = "Gatherhall\r\n1.1.0\r\n" + other.url(path).toEncoded() + "\r\n"
                + QFile::encodeName(s.clientPath()) + "\r\n";
            break; // `other` closes: nothing listens on its port any more
        }
        case 5: s.host.serve(path, "this is not a zip archive"); break;
        case 6: {
            // The damage shows only when the last entry is unpacked, after the others.
            QList<ZipEntry> damaged = release;
            // Stored, not compressed, so its 4096 Q bytes sit raw in the archive and can be found
            // and damaged.
            damaged.append(ZipEntry("zz-last.dat", QByteArray(4096, 'Q')).stored());
            s.serveZip(damaged, path);
            QByteArray bytes = readFile(s.dir.filePath(QStringLiteral("release.zip")));
            // The first run of 64 Q bytes is inside the stored entry. Changing the byte 32 past
            // its start corrupts only that data, so the entry fails its check when unpacked, after
            // the three release entries.
            const qsizetype at = bytes.indexOf(QByteArray(64, 'Q'));
            QVERIFY(at > 0);
            bytes[at + 32] = 'R';
            s.host.serve(path, bytes);
            break;
        }
        case 7:
            s.serveZip(release, path);
            s.run.setFileSystem(&failThirdRename);
            break;
        case 8:
            // update-backup is a folder the updater uses for itself, so an archive entry under it
            // must stop the install.
            s.serveZip({ZipEntry("Zorbel1", "new client"), ZipEntry("update-backup/Zorbel1", "x")}, path);
            break;
        case 9: {
            QList<ZipEntry> locked = release;
            // Only the second entry is encrypted. The run must fail without asking for a password.
            // Where libzip cannot encrypt, the row is skipped.
            locked[1].withPassword("secret");
            const QString zip = s.dir.filePath(QStringLiteral("release.zip"));
            QString why;
            if (!buildZip(zip, locked, &why))
                QSKIP(qPrintable(QStringLiteral("libzip cannot encrypt here: ") + why));
            s.host.serve(path, readFile(zip));
            break;
        }
        }
        s.writeConfig(config);
        // Taken after updater.cfg is written, so the snapshot includes the config, which must stay
        // byte for byte.
        const Tree before = fileSnapshot(s.home);

        QCOMPARE(int(s.run.run()), outcome);
        QCOMPARE(s.dialogs.messages().size(), 1);
        QCOMPARE(s.dialogs.questions.size(), 1); // the failure, and no question
        const QString shown = s.dialogs.messages().first().text;
        if (outcome == int(UpdaterRun::Outcome::DownloadFailed))
            QCOMPARE(shown, DownloadFailedText + QStringLiteral("\n\nThe download failed: ") + message + QLatin1Char('.'));
        else
            QVERIFY2(shown.contains(message) && shown.contains(QLatin1String("was not installed")),
                     qPrintable(shown));
        QCOMPARE(s.started.size(), 1);
        QCOMPARE(s.installed.size(), 0);
        QCOMPARE(s.startedPrograms, QStringList{s.clientPath()});
        // The only allowed change is update-failed.txt, holding the version line followed by CR
        // LF.
        Tree expected = before;
        expected.insert(QStringLiteral("update-failed.txt"), "1.1.0\r\n");
        QCOMPARE(fileSnapshot(s.home), expected);
        QCOMPARE(readFile(s.file(QStringLiteral("updater.cfg"))), config);
    }

    void hostileEntryIsRefused_data()
    {
        // Each row is one archive entry meant to land outside home. The link row is a symbolic
        // link entry instead of a file.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("link");
        QTest::newRow("parent") << QByteArray("../escaped.txt") << false;
        QTest::newRow("inner parent") << QByteArray("docs/../../escaped.txt") << false;
        QTest::newRow("backslash parent") << QByteArray("..\\escaped.txt") << false;
        QTest::newRow("absolute") << QByteArray("/tmp/escaped.txt") << false;
        QTest::newRow("drive letter") << QByteArray("C:\\escaped.txt") << false;
        QTest::newRow("link") << QByteArray("escape-link") << true;
    }

    void hostileEntryIsRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, link);
        Sandbox s;
        QVERIFY(s.host.listen());
        writeFile(s.clientPath(), "old client");
        s.writeConfig(s.configText());
        // For the link row the entry's content "../" becomes the link target.
        ZipEntry hostile(name, link ? QByteArray("../") : QByteArray("evil"));
        if (link)
            hostile.link();
        s.serveZip({ZipEntry("Zorbel1", "new client"), hostile});

        // Reported, and the old client is started again.
        QCOMPARE(s.run.run(), UpdaterRun::Outcome::InstallFailed);
        QCOMPARE(s.dialogs.messages().size(), 1);
        QVERIFY2(s.dialogs.messages().first().text.contains(QLatin1String("refused")),
                 qPrintable(s.dialogs.messages().first().text));
        QCOMPARE(s.startedPrograms, QStringList{s.clientPath()});
        // The whole archive is refused: nothing is written inside or beside the folder.
        QCOMPARE(readFile(s.clientPath()), QByteArray("old client"));
        QCOMPARE(fileTree(s.home), (QStringList{QStringLiteral("Zorbel1"), QStringLiteral("update-failed.txt"),
                                                QStringLiteral("updater.cfg")}));
        // Listing the whole sandbox shows that nothing landed beside home either. release.zip is
        // there only because serveZip built it.
        QCOMPARE(fileTree(s.dir.path()),
                 (QStringList{QStringLiteral("home"), QStringLiteral("home/Zorbel1"),
                              QStringLiteral("home/update-failed.txt"), QStringLiteral("home/updater.cfg"),
                              QStringLiteral("release.zip")}));
        // For the absolute row, the entry would have landed at this path.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escaped.txt")));
    }

    // A run that was killed half way through its move left a journal: the next
    // run first puts the old files back, then installs the release whole.
    void interruptedEarlierRunIsPutBackFirst()
    {
        // The files below rebuild the state of a killed run: the old client saved in
        // update-backup, a half-installed client, a stray new file, a staging leftover, and a
        // journal naming both changes.
        Sandbox s;
        QVERIFY(s.host.listen());
        writeFile(s.clientPath(), "old client");
        writeFile(s.file(QStringLiteral("docs/readme.txt")), "old read me");
        // The state after "Zorbel1" was moved aside and a stray file added.
        writeFile(s.file(QStringLiteral("update-backup/Zorbel1")), "old client");
        writeFile(s.file(QStringLiteral("Zorbel1")), "half-installed client");
        writeFile(s.file(QStringLiteral("stray.txt")), "from the interrupted release");
        writeFile(s.file(QStringLiteral("update-staging/leftover.txt")), "never to be installed");
        writeFile(s.file(QStringLiteral("update-journal.txt")), "F Zorbel1\nN stray.txt\n");
        s.writeConfig(s.configText());
        s.serveZip({ZipEntry("Zorbel1", "new client")});

        QCOMPARE(s.run.run(), UpdaterRun::Outcome::Done);
        // The old docs survive. The stray file, staging folder, backup, journal and updater.cfg
        // are all gone.
        QCOMPARE(fileTree(s.home), (QStringList{QStringLiteral("Zorbel1"), QStringLiteral("docs"),
                                                QStringLiteral("docs/readme.txt")}));
        QCOMPARE(readFile(s.clientPath()), QByteArray("new client"));
    }

    // Another run holds the folder, or a client runs from it: this one waits
    // for it, then gives up without touching anything, says so, and starts
    // nothing (the other run starts the client at its end).
    void runThatWaitsTooLongTouchesNothing_data()
    {
        QTest::addColumn<bool>("updater");
        QTest::addColumn<QString>("message");
        QTest::newRow("another updater") << true << QStringLiteral("Another update of this folder");
        QTest::newRow("a client runs") << false << QStringLiteral("Zorbel is running from this folder");
    }

    // The child holds the folder either as another updater or as a running client, chosen by the
    // updater column.
    void runThatWaitsTooLongTouchesNothing()
    {
        QFETCH(bool, updater);
        QFETCH(QString, message);
        Sandbox s;
        QVERIFY(s.host.listen());
        writeFile(s.clientPath(), "old client");
        writeFile(s.file(QStringLiteral("update-staging/theirs.txt")), "the other run's");
        s.writeConfig(s.configText());
        s.serveZip({ZipEntry("Zorbel1", "new client")});
        // Started before the snapshot so that the snapshot includes whatever the child has written
        // to hold the folder.
        const pid_t other = holdFolderInChild(s.home, updater);
        QVERIFY(other > 0);
        Tree before = fileSnapshot(s.home);
        // The lock file belongs to the child, so it is left out of both snapshots.
        before.remove(QLatin1String(UpdateLock::FileName));

        // Waits only 300 ms for the folder before giving up with Busy.
        s.run.setLockWait(300);
        QCOMPARE(s.run.run(), UpdaterRun::Outcome::Busy);
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        QCOMPARE(s.dialogs.messages().size(), 1);
        const QString shown = s.dialogs.messages().first().text;
        QVERIFY2(shown.contains(message) && shown.contains(QLatin1String("othing was changed")), qPrintable(shown));
        QVERIFY(s.startedPrograms.isEmpty());
        QVERIFY(s.host.requests.isEmpty());
        // The other run's lock file is its own to remove.
        Tree after = fileSnapshot(s.home);
        after.remove(QLatin1String(UpdateLock::FileName));
        // Apart from the lock file, home is exactly as before, the other run's staging file
        // included.
        QCOMPARE(after, before);
    }

    // The run this one waited for finished the same update: installed it
    // (updater.cfg gone) or gave up on it (the failure marker appeared).
    // Either way it started the client; this run ends without a second one.
    void runThatWaitedForAFinishedRunEnds_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("the other run installed it") << true;
        QTest::newRow("the other run gave up") << false;
    }

    // The child stands in for another run that finishes the same update while this one waits,
    // either installing it or marking it failed.
    void runThatWaitedForAFinishedRunEnds()
    {
        QFETCH(bool, installed);
        Sandbox s;
        QVERIFY(s.host.listen());
        writeFile(s.clientPath(), "old client");
        s.writeConfig(s.configText());
        s.serveZip({ZipEntry("Zorbel1", "new client")});
        // A handle that reports when this run removes its gate. The guard closes it on every exit
        // path, failed checks included.
        const int gateRemovals = watchGateRemovals(s.home);
        QVERIFY(gateRemovals >= 0);
        const auto closeWatch = qScopeGuard([gateRemovals] { ::close(gateRemovals); });
        const pid_t other = holdFolderInChild(s.home, true, [&] {
            // Until this run has found the folder held.
            if (!waitForGateRemoval(gateRemovals, 10000))
                ::_exit(5);
            if (installed) {
                writeFile(s.clientPath(), "new client");
                QFile::remove(s.file(QStringLiteral("updater.cfg")));
            } else {
                writeFile(s.file(QStringLiteral("update-failed.txt")), "1.1.0\r\n");
            }
        });
        QVERIFY(other > 0);

        // Seeing the config gone or the failure marker present, the run ends as AlreadyDone, with
        // no message, no download and no restart.
        QCOMPARE(s.run.run(), UpdaterRun::Outcome::AlreadyDone);
        int status = 0;
        ::waitpid(other, &status, 0);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(s.dialogs.messages().isEmpty());
        QVERIFY(s.startedPrograms.isEmpty());
        QVERIFY(s.host.requests.isEmpty());
        QCOMPARE(readFile(s.clientPath()), installed ? QByteArray("new client") : QByteArray("old client"));
        // The lock file is gone once the child has exited normally.
        QVERIFY(!QFileInfo::exists(s.file(QLatin1String(UpdateLock::FileName))));
    }

    // The starter reports failure, so the run ends with StartFailed after installing.
    void clientThatCannotStartKeepsConfig()
    {
        Sandbox s;
        QVERIFY(s.host.listen());
        s.starterResult = false;
        s.writeConfig(s.configText());
        s.serveZip({ZipEntry("Zorbel1", "new client")});

        QCOMPARE(s.run.run(), UpdaterRun::Outcome::StartFailed);
        QCOMPARE(s.dialogs.messages().size(), 1);
        QVERIFY(s.dialogs.asked(s.clientPath()));
        QCOMPARE(readFile(s.clientPath()), QByteArray("new client"));
        // updater.cfg is kept so that the update can be tried again. The downloaded install.zip is
        // not left behind.
        QVERIFY(QFileInfo::exists(s.file(QStringLiteral("updater.cfg"))));
        QVERIFY(!QFileInfo::exists(s.file(QStringLiteral("install.zip"))));
    }

    // The real program, as the client starts it: no arguments, its folder from
    // ZORBEL_HOME, no question on the way.
    void updaterProgramEndToEnd()
    {
        Sandbox s;
        QVERIFY(s.host.listen());
        const QString script = s.clientPath();
        const QString marker = s.dir.filePath(QStringLiteral("started"));
        writeClientScript(script, marker);
        s.writeConfig(s.configText());
        s.serveZip({ZipEntry("data/new.txt", "new")});

        QProcess updater;
        // The updater's folder comes through the environment. The offscreen platform lets its
        // dialogs exist without a display.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZORBEL_HOME"), s.home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        updater.setProcessEnvironment(env);
        // The updater's output goes straight to this test's console.
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        QSignalSpy finished(&updater, &QProcess::finished);
        // The program path is set for the build as ZORBEL_UPDATER_PATH.
        updater.start(QStringLiteral(ZORBEL_UPDATER_PATH), {});
        QVERIFY(updater.waitForStarted(10000));
        // The web host answers from this event loop while the updater runs.
        QVERIFY(finished.wait(60000));
        QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 0 is what a finished update reports.
        QCOMPARE(updater.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 10000);
        QCOMPARE(readFile(s.file(QStringLiteral("data/new.txt"))), QByteArray("new"));
        // Success removes updater.cfg and the downloaded install.zip.
        QVERIFY(!QFileInfo::exists(s.file(QStringLiteral("updater.cfg"))));
        QVERIFY(!QFileInfo::exists(s.file(QStringLiteral("install.zip"))));
    }
};

QTEST_GUILESS_MAIN(TestUpdaterRun)
#include "tst_updaterrun.moc"
