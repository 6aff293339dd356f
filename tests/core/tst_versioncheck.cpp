/*
 * Tests VersionCheck's two static helpers against tables: compareVersions and findRelease, which
 * parses a three-line record of key, version and URL. It also runs CheckVersion end to end. Each
 * Setup makes a temporary folder holding a qx.ini that points the check at a local WebHost,
 * answers questions through FakeDialogs, and records program starts instead of launching anything.
 * The tests then check the returned Continue or Exit, the questions and status lines shown, which
 * files exist in the folder (updater.cfg, version.txt, update-failed.txt) and what would have been
 * started.
 */
#include "core/VersionCheck.h"
#include "core/util/Files.h"
#include "core/util/Ini.h"
#include "platform/UrlDownload.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/RecordingChatOutput.h"
#include "tests/fixtures/WebHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_VersionCheck : public QObject
{
    Q_OBJECT

    struct Setup
    {
        // Each Setup gets its own empty folder, which is also the check's working folder, so one
        // test's files cannot reach another.
        QTemporaryDir dir;
        WebHost host;
        FakeDialogs dialogs;
        // Declared after dir and dialogs, so both exist when the check is built with them.
        VersionCheck check{dialogs, dir.path()};
        QStringList started;

        Setup()
        {
            host.listen();
            // Stores the WebHost's host and port under general/webhost in qx.ini, which is where
            // the requests of CheckVersion are sent in these tests.
            Ini::WriteIni(dir.filePath("qx.ini"), "general", "webhost", host.hostAndPort());
            // Records the program and folder and reports success, so an accepted update can be
            // checked without starting a process.
            check.setProgramStarter([this](const QString &program, const QString &folder) {
                started << program << folder;
                return true;
            });
            // This path is the fourth line the check writes into updater.cfg.
            check.setClientPath("/opt/zorbel/Zorbel1-renamed");
        }
        QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
        // Creates an empty file under the updater's name in the folder, so the check finds the
        // update utility present.
        void makeUpdater() const
        {
            QFile f(file(VersionCheck::updaterFileName().toLatin1().constData()));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
    };

private Q_SLOTS:
    // Caps each download at 3000 ms, for every test in the class.
    void initTestCase() { UrlDownload::setDefaultTimeout(3000); }

    // Versions compare part by part as numbers: 10 is above 9, a missing part counts as 0, leading
    // zeros and surrounding blanks do not count, a non-numeric part reads as 0, digits before
    // trailing junk count ("2beta" as 2), and an empty version is below 0.0.1.
    void compare_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("equal") << QByteArray("1.0.0") << QByteArray("1.0.0") << 0;
        QTest::newRow("10 after 9") << QByteArray("1.0.10") << QByteArray("1.0.9") << 1;
        QTest::newRow("9 before 10") << QByteArray("1.0.9") << QByteArray("1.0.10") << -1;
        QTest::newRow("major wins") << QByteArray("2.0.0") << QByteArray("1.99.99") << 1;
        QTest::newRow("missing part is 0") << QByteArray("1.0") << QByteArray("1.0.0") << 0;
        QTest::newRow("extra part") << QByteArray("1.0.0.1") << QByteArray("1.0.0") << 1;
        QTest::newRow("leading zeros") << QByteArray("1.00.02") << QByteArray("1.0.2") << 0;
        QTest::newRow("junk reads as 0") << QByteArray("1.x.0") << QByteArray("1.0.0") << 0;
        QTest::newRow("digits then junk") << QByteArray("1.2beta") << QByteArray("1.1") << 1;
        QTest::newRow("blanks around") << QByteArray(" 1.0.1 ") << QByteArray("1.0.0") << 1;
        QTest::newRow("empty") << QByteArray() << QByteArray("0.0.1") << -1;
    }

    void compare()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, sign);
        const int got = VersionCheck::compareVersions(a, b);
        // Only the sign matters: (got > 0) - (got < 0) maps any result to -1, 0 or 1.
        QCOMPARE((got > 0) - (got < 0), sign);
    }

    // A record is three lines: key, version and URL, separated by CRLF or LF. The key must match
    // exactly and be a record's first line; a matching record without its URL line is not found.
    void findRelease_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QByteArray>("version");
        QTest::newRow("first record") << QByteArray("gatherhall\r\n1.0.1\r\nhttp://x/a.zip\r\n") << true
                                      << QByteArray("1.0.1");
        QTest::newRow("second record decides")
            << QByteArray("other\r\n9.9.9\r\nhttp://x/o.zip\r\ngatherhall\r\n1.0.2\r\nhttp://x/g.zip\r\n")
            << true << QByteArray("1.0.2");
        QTest::newRow("LF lines") << QByteArray("gatherhall\n1.0.3\nhttp://x/a.zip\n") << true
                                  << QByteArray("1.0.3");
        QTest::newRow("key is case-sensitive") << QByteArray("Gatherhall\r\n1.0.1\r\nu\r\n") << false
                                               << QByteArray();
        // Here the key is the second line of the first record, and it is not matched.
        QTest::newRow("key only as a first line")
            << QByteArray("other\r\ngatherhall\r\nu\r\n") << false << QByteArray();
        QTest::newRow("incomplete trailing record")
            << QByteArray("other\r\n1\r\nu\r\ngatherhall\r\n1.0.1\r\n") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
    }

    void findRelease()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, found);
        QFETCH(QByteArray, version);
        VersionCheck::Release release;
        QCOMPARE(VersionCheck::findRelease(text, "gatherhall", &release), found);
        // When nothing is found, release.version stays empty.
        QCOMPARE(release.version, version);
    }

    // With the site at the own version, the page is fetched once with a random query value from 0
    // to 999, no question is asked and no version.txt appears.
    void requestAndUpToDate()
    {
        Setup s;
        s.host.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\nhttp://x/a.zip\r\n");
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QCOMPARE(s.host.requestCount("/updates/version.php"), 1);
        const QByteArray random = s.host.lastRequest().queryValue("random");
        QVERIFY(!random.isEmpty());
        QVERIFY(random.toInt() >= 0 && random.toInt() < 1000);
        QVERIFY(s.dialogs.questions.isEmpty());
        QVERIFY(!Files::FileExists(s.file("version.txt")));
    }

    // "1.0.9" is the greater text, but not the greater version.
    void olderSiteVersionAsksNothing()
    {
        Setup s;
        s.check.setOwnVersion("1.0.10");
        s.host.serve("/updates/version.php", "gatherhall\r\n1.0.9\r\nhttp://x/a.zip\r\n");
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QVERIFY(s.dialogs.questions.isEmpty());
    }

    void noMatchingRecordGoesOn()
    {
        Setup s;
        s.host.serve("/updates/version.php", "other\r\n9.0.0\r\nhttp://x/a.zip\r\n");
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QVERIFY(s.dialogs.questions.isEmpty());
        QVERIFY(!Files::FileExists(s.file("version.txt")));
    }

    // With the site newer, one Yes/No question shows both versions; No continues and leaves
    // nothing written or started.
    void newerDeclined()
    {
        Setup s;
        s.check.setOwnVersion("1.0.9");
        s.host.serve("/updates/version.php", "gatherhall\r\n1.0.10\r\nhttp://x/a.zip\r\n");
        s.dialogs.answers = {Dialogs::Answer::No};
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QCOMPARE(s.dialogs.questions.size(), 1);
        QCOMPARE(s.dialogs.questions[0].title, QStringLiteral("New Version Found!"));
        QCOMPARE(s.dialogs.questions[0].buttons, Dialogs::Buttons::YesNo);
        QCOMPARE(s.dialogs.questions[0].text,
                 QStringLiteral("Your version is: 1.0.9\r\nThe version at the site is: 1.0.10\r\n\r\n"
                                "Do you want to download the new version (the gatherhall will quit "
                                "without saving and start the update utility)?"));
        QVERIFY(!Files::FileExists(s.file("version.txt")));
        QVERIFY(!Files::FileExists(s.file("updater.cfg")));
        QVERIFY(s.started.isEmpty());
    }

    // Yes returns Exit. updater.cfg holds the key capitalized, the release's version and URL, and
    // the client path, each ending in CRLF. The updater in the folder is started with the folder
    // as its working directory.
    void acceptedHandsOver()
    {
        Setup s;
        s.makeUpdater();
        // The higher 5.0.0 belongs to another key and is skipped; the matching second record's
        // 1.1.0 is used.
        s.host.serve("/updates/version.php",
                     "other\r\n5.0.0\r\nhttp://x/o.zip\r\ngatherhall\r\n1.1.0\r\nhttp://x/g.zip\r\n");
        s.dialogs.answers = {Dialogs::Answer::Yes};
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Exit);
        QCOMPARE(Files::ReadAll(s.file("updater.cfg")),
                 QByteArray("Gatherhall\r\n1.1.0\r\nhttp://x/g.zip\r\n/opt/zorbel/Zorbel1-renamed\r\n"));
        QCOMPARE(s.started, (QStringList{s.file(VersionCheck::updaterFileName().toLatin1().constData()),
                                         s.dir.path()}));
        QVERIFY(!Files::FileExists(s.file("version.txt")));
    }

    // update-failed.txt, left by an updater that could not install a release,
    // is read and deleted by every check; only for that very version does the
    // check go on to the login with a status line instead of asking again.
    void failedUpdateMarker_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("asked");
        QTest::newRow("same version") << QByteArray("1.1.0\r\n") << false;
        QTest::newRow("same version, LF") << QByteArray("1.1.0\n") << false;
        QTest::newRow("an older failure") << QByteArray("1.0.5\r\n") << true;
        QTest::newRow("empty marker") << QByteArray() << true;
    }

    // The status line shows the marker's version and the own 1.0.0 when the marker names the
    // site's release; otherwise the usual question is asked.
    void failedUpdateMarker()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, asked);
        Setup s;
        RecordingChatOutput status;
        s.check.setStatusOutput(&status);
        s.makeUpdater();
        QFile f(s.file("update-failed.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(marker);
        f.close();
        s.host.serve("/updates/version.php", "gatherhall\r\n1.1.0\r\nhttp://x/g.zip\r\n");
        s.dialogs.answers = {Dialogs::Answer::No};

        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QCOMPARE(s.dialogs.questions.size(), asked ? 1 : 0);
        QCOMPARE(status.systemMessages.size(), asked ? 0 : 1);
        if (!asked)
            QCOMPARE(status.systemMessages.first(),
                     QByteArray("The update to version 1.1.0 could not be installed; version 1.0.0 "
                                "goes on. The next start tries again."));
        // The marker is gone after the check in every row.
        QVERIFY(!QFile::exists(s.file("update-failed.txt")));
        QVERIFY(s.started.isEmpty());
        QVERIFY(!Files::FileExists(s.file("updater.cfg")));

        // The next start offers the release again.
        s.dialogs.questions.clear();
        s.dialogs.answers = {Dialogs::Answer::No};
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QCOMPARE(s.dialogs.questions.size(), 1);
    }

    // Yes with no updater file still returns Exit, after a message about the missing utility, and
    // writes no updater.cfg.
    void acceptedWithoutUpdater()
    {
        Setup s;
        s.host.serve("/updates/version.php", "gatherhall\r\n1.1.0\r\nhttp://x/g.zip\r\n");
        s.dialogs.answers = {Dialogs::Answer::Yes};
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Exit);
        QVERIFY(s.dialogs.asked(QStringLiteral("The update utility (updater.exe) is not available!")));
        QVERIFY(!Files::FileExists(s.file("updater.cfg")));
        QVERIFY(s.started.isEmpty());
    }

    void failedRequestGoesOn_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }

    // A 404 or 500 answer ignores the page body, even though its 9.0.0 would be newer, shows one
    // connection-error message and continues.
    void failedRequestGoesOn()
    {
        QFETCH(int, status);
        Setup s;
        s.host.serve("/updates/version.php", "gatherhall\r\n9.0.0\r\nu\r\n", status);
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QCOMPARE(s.dialogs.questions.size(), 1);
        QCOMPARE(s.dialogs.questions[0].text,
                 QStringLiteral("Error while connecting! Update failed! Check if your internet "
                                "connection works!"));
    }

    // The page stays the check's own: a version.txt in the folder (another
    // start's at the same moment, or an earlier release's) is neither read
    // as the answer nor removed or replaced.
    void versionFileInTheFolderIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("status");
        QTest::newRow("up to date") << QByteArray("gatherhall\r\n1.0.0\r\nu\r\n") << 200;
        QTest::newRow("no record") << QByteArray("other\r\n9.0.0\r\nu\r\n") << 200;
        QTest::newRow("failed request") << QByteArray("x") << 404;
    }

    // A version.txt with a newer record is placed in the folder first; if the check read it, the
    // question about a newer version would show up.
    void versionFileInTheFolderIsLeftAlone()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, status);
        Setup s;
        const QByteArray another = "gatherhall\r\n9.0.0\r\nu\r\n";
        QFile file(s.file("version.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(another);
        file.close();
        s.host.serve("/updates/version.php", page, status);
        QCOMPARE(s.check.CheckVersion("gatherhall"), VersionCheck::Result::Continue);
        QVERIFY(!s.dialogs.asked(QStringLiteral("The version at the site is")));
        // The file keeps its exact bytes after each kind of answer.
        QCOMPARE(Files::ReadAll(s.file("version.txt")), another);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_VersionCheck)
#include "tst_versioncheck.moc"
