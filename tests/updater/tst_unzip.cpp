/*
 * Tests the zip extractor CGUnzipFiles, the CodeModule engine functions under it and
 * ConfinedName's splitting of entry names. Each test builds its archives with buildZip in a fresh
 * numbered sandbox and runs Unzip with an archive and a folder. It then checks the return code,
 * GetLastMessage and the resulting file tree. Tests that involve questions pass a FakeDialogs
 * whose queued inputs and answers stand in for the user and which records each question asked.
 * Some tests read or set CodeModule's static state (UnzipMessages, PasswordRefused, the dialogs
 * pointer) directly, so they reset that state before use.
 */
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/ZipBuilder.h"
#include "updater/unzip/CGUnzipFiles.h"
#include "updater/unzip/CodeModule.h"
#include "updater/unzip/ConfinedName.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// QtTest runs the private slots in declaration order, and all of them share the temporary root and
// the sandbox counter below.
class TestUnzip : public QObject
{
    Q_OBJECT

private:
    // A single temporary root serves the whole run and is removed with the test object; each test
    // works in its own numbered subfolder of it.
    QTemporaryDir dir;
    // Sandbox counter; it is raised before use, so the first sandbox is named "1".
    int serial = 0;

    // A fresh sandbox: <tmp>/<n>/ holding the zip, and the extraction folder
    // <tmp>/<n>/out/deep, two levels down so that escapes have somewhere to go.
    QString sandbox()
    {
        // The pre-increment gives <tmp>/1, then <tmp>/2 and so on, so no two tests share a folder
        // and each fileTree comparison sees only that test's files.
        const QString s = dir.filePath(QString::number(++serial));
        // mkpath creates out and out/deep in one call, so an entry that climbs one or two levels
        // would still land inside the sandbox, where fileTree can see it.
        QDir().mkpath(s + QStringLiteral("/out/deep"));
        return s;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // A new object must start with no message, otherwise the later "message is empty" checks
        // would prove nothing.
        QVERIFY(CGUnzipFiles().GetLastMessage().isEmpty());
    }

    // Pins the constructor defaults that every test using a plain CGUnzipFiles relies on, among
    // them overwriting existing files and honouring stored folders.
    void defaults()
    {
        CGUnzipFiles z;
        QCOMPARE(z.MessageLevel(), 2);
        QVERIFY(z.HonorDirectories());
        QVERIFY(z.OverWriteFiles());
        QVERIFY(z.CaseSensitive());
        QVERIFY(!z.ExtractNewer() && !z.SpaceToUnderScore() && !z.PromptOverwrite() && !z.WriteToStdOut());
        QVERIFY(!z.TestZip() && !z.ExtractOnlyNewer() && !z.DisplayComment() && !z.ConvertCRtoCRLF());
        QVERIFY(!z.Verbose());
        QCOMPARE(z.ExtractList(), 0);
        QCOMPARE(z.Privilege(), 0);
        QVERIFY(z.ZipFileName().isEmpty() && z.ExtractDir().isEmpty());
    }

    // Covers plain extraction: subfolders, a name with inner dots, kept Unix mode bits, then a
    // second run that changes only the archive.
    void extractsAndKeepsStoredNames()
    {
        const QString s = sandbox();
        // "foo..bar" checks that ".." inside a name is not taken for a parent step, and the 0755
        // mode must come out executable.
        QVERIFY(buildZip(s + QStringLiteral("/a.zip"),
                         {ZipEntry("top.txt", "top"), ZipEntry("sub/").dir(), ZipEntry("sub/inner.txt", "inner"),
                          ZipEntry("foo..bar", "dots"), ZipEntry("run.sh", "#!/bin/sh\n").mode(0755)}));
        QVERIFY(buildZip(s + QStringLiteral("/b.zip"), {ZipEntry("second.txt", "2")}));
        CGUnzipFiles z;
        z.setZipFileName(s + QStringLiteral("/a.zip"));
        z.setExtractDir(s + QStringLiteral("/out/deep"));
        // The no-argument Unzip uses the archive and folder stored by the setters.
        QCOMPARE(z.Unzip(), 0);
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/top.txt")), QByteArray("top"));
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/sub/inner.txt")), QByteArray("inner"));
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/foo..bar")), QByteArray("dots"));
        QVERIFY(QFileInfo(s + QStringLiteral("/out/deep/run.sh")).isExecutable());
        QVERIFY(z.GetLastMessage().isEmpty()); // quiet level prints nothing on success

        // A new archive name replaces the stored one; the folder stays.
        QCOMPARE(z.Unzip(s + QStringLiteral("/b.zip")), 0);
        // The one-argument call stored the new archive name and left the extraction folder as it
        // was.
        QCOMPARE(z.ZipFileName(), s + QStringLiteral("/b.zip"));
        QCOMPARE(z.ExtractDir(), s + QStringLiteral("/out/deep"));
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/second.txt")), QByteArray("2"));
        // No temporary files are left behind.
        for (const QString &f : fileTree(s))
            QVERIFY2(!f.contains(QLatin1String(".part")) && !f.contains(QLatin1String(".zorbel-")), qPrintable(f));
    }

    // Each row is a name that would land outside the folder or read differently on another system:
    // parent steps, absolute paths, drive letters, backslashes, UNC, colons, a bare "./" and a
    // "..." segment.
    void hostileNamesAreRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("parent") << QByteArray("../x");
        QTest::newRow("inner parent") << QByteArray("a/../../x");
        QTest::newRow("absolute") << QByteArray("/abs");
        QTest::newRow("drive and backslash") << QByteArray("C:\\x");
        QTest::newRow("drive relative") << QByteArray("C:x");
        QTest::newRow("backslash parents") << QByteArray("sub\\..\\..\\x");
        QTest::newRow("UNC") << QByteArray("\\\\s\\x");
        QTest::newRow("slash colon") << QByteArray("/:../x");
        QTest::newRow("double slash colon") << QByteArray("//:/../x");
        QTest::newRow("dot only") << QByteArray("./");
        QTest::newRow("trailing dots") << QByteArray("a/.../x");
    }

    // Every archive puts a good entry before the hostile one. The run must fail, say "refused" and
    // leave only the zip and the two empty folders, so the archive is rejected before anything is
    // written.
    void hostileNamesAreRefusedWhole()
    {
        QFETCH(QByteArray, name);
        const QString s = sandbox();
        // "/abs" must be absent beforehand, or the check after the run would prove nothing.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/abs")));
        QString error;
        // A good entry first: a refused archive writes nothing at all.
        QVERIFY2(buildZip(s + QStringLiteral("/evil.zip"), {ZipEntry("good.txt", "good"), ZipEntry(name, "evil").asUtf8()}, &error),
                 qPrintable(error));
        CGUnzipFiles z;
        // The two-argument form sets both the archive and the extraction folder.
        const qint32 result = z.Unzip(s + QStringLiteral("/evil.zip"), s + QStringLiteral("/out/deep"));
        QVERIFY(result != 0);
        QVERIFY(z.GetLastMessage().contains(QLatin1String("refused")));
        // fileTree gives paths relative to the sandbox, folders included, so any stray file or
        // folder would show up here.
        QCOMPARE(fileTree(s), (QStringList{QStringLiteral("evil.zip"), QStringLiteral("out"), QStringLiteral("out/deep")}));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/abs")));
        // Looks one level above the sandbox itself, where a name climbing further than the rows
        // above would land.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
    }

    void controlCharactersInNamesAreRefused()
    {
        const QString s = sandbox();
        // The placeholder "a___x" has five bytes, just like the patched name (a, LF, DEL, TAB, x),
        // so the in-place patch keeps every offset in the archive valid.
        QVERIFY(buildZip(s + QStringLiteral("/ctl.zip"), {ZipEntry("good.txt", "good"), ZipEntry("a___x", "evil")}));
        // Tabs, line ends and DEL are all libzip lets through unconverted.
        QVERIFY(patchZipNames(s + QStringLiteral("/ctl.zip"), "a___x", "a\n\x7f\tx"));
        CGUnzipFiles z;
        QVERIFY(z.Unzip(s + QStringLiteral("/ctl.zip"), s + QStringLiteral("/out/deep")) != 0);
        QVERIFY2(z.GetLastMessage().contains(QLatin1String("refused")), qPrintable(z.GetLastMessage()));
        // good.txt is missing as well: one bad name refuses the whole archive.
        QCOMPARE(fileTree(s + QStringLiteral("/out/deep")), QStringList());
    }

    // An empty parts list means that relativeParts must return no value at all.
    void confinedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("plain") << QStringLiteral("a/b.txt") << QStringList{QStringLiteral("a"), QStringLiteral("b.txt")};
        QTest::newRow("backslash") << QStringLiteral("levels\\levl2001.dat")
                                   << QStringList{QStringLiteral("levels"), QStringLiteral("levl2001.dat")};
        QTest::newRow("dots inside") << QStringLiteral("foo..bar") << QStringList{QStringLiteral("foo..bar")};
        QTest::newRow("folder entry") << QStringLiteral("dir/") << QStringList{QStringLiteral("dir")};
        // Any name that cannot be confined yields no value, rather than an empty or shortened
        // list.
        QTest::newRow("parent") << QStringLiteral("../x") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("only separators") << QStringLiteral("\\") << QStringList();
        QTest::newRow("stream") << QStringLiteral("a.txt:evil") << QStringList();
    }

    // relativeParts splits on both slash kinds and drops a trailing separator, so "dir/" gives
    // just "dir".
    void confinedNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, parts);
        const std::optional<QStringList> got = ConfinedName::relativeParts(name);
        if (parts.isEmpty())
            QVERIFY(!got);
        else
            QCOMPARE(*got, parts);
        // The explicit length 3 keeps the zero byte inside the name instead of ending it after
        // "a"; a name with a NUL in it is refused.
        QVERIFY(!ConfinedName::relativeParts(QByteArray("a\0b", 3)));
    }

    // A link entry refuses the archive whole, and a link already in the folder must not be
    // followed.
    void linksAreRefused()
    {
        const QString s = sandbox();
        QVERIFY(buildZip(s + QStringLiteral("/link.zip"),
                         {ZipEntry("ok.txt", "ok"), ZipEntry("link", "../../../etc/passwd").link()}));
        CGUnzipFiles z;
        // Even ok.txt, which comes before the link, must not be written.
        QVERIFY(z.Unzip(s + QStringLiteral("/link.zip"), s + QStringLiteral("/out/deep")) != 0);
        QVERIFY(z.GetLastMessage().contains(QLatin1String("link")));
        QCOMPARE(fileTree(s + QStringLiteral("/out/deep")), QStringList());

        // A link already in the folder is never written through.
        const QString outside = s + QStringLiteral("/outside");
        QDir().mkpath(outside);
        // The link out/deep/via points at s/outside, so the entry "via/x" would end up in outside
        // if extraction followed it.
        QVERIFY(QFile::link(outside, s + QStringLiteral("/out/deep/via")));
        QVERIFY(buildZip(s + QStringLiteral("/via.zip"), {ZipEntry("via/x", "escaped")}));
        // This one-argument run keeps out/deep from the previous call, where via now sits.
        QVERIFY(z.Unzip(s + QStringLiteral("/via.zip")) != 0);
        QCOMPARE(fileTree(outside), QStringList());
    }

    void capsRefuseTheArchive_data()
    {
        QTest::addColumn<QString>("cap");
        QTest::newRow("entry count") << QStringLiteral("count");
        QTest::newRow("total size") << QStringLiteral("total");
        QTest::newRow("ratio") << QStringLiteral("ratio");
    }

    // Each row lowers one limit just below what its archive needs, and the run must fail with
    // PK_ERR before writing anything.
    void capsRefuseTheArchive()
    {
        QFETCH(QString, cap);
        const QString s = sandbox();
        CodeModule::UnzipLimits limits;
        QList<ZipEntry> entries;
        if (cap == QLatin1String("count")) {
            // Four entries against a maximum of three.
            limits.MaxEntries = 3;
            for (int i = 0; i < 4; ++i)
                entries.append(ZipEntry("f" + QByteArray::number(i), "x"));
        } else if (cap == QLatin1String("total")) {
            limits.MaxTotalSize = 1000;
            // The entries are stored, so they hold 600 + 600 = 1200 bytes against a cap of 1000,
            // whatever the compression.
            entries = {ZipEntry("a", QByteArray(600, 'a')).stored(), ZipEntry("b", QByteArray(600, 'b')).stored()};
        } else {
            limits.MaxRatio = 50;
            limits.RatioFreeSize = 1024;
            // 200000 zero bytes deflate to a tiny fraction of their size, far past 50:1, and the
            // entry is far larger than the 1024 set as RatioFreeSize.
            entries = {ZipEntry("zeros", QByteArray(200000, '\0'))};
        }
        QVERIFY(buildZip(s + QStringLiteral("/cap.zip"), entries));
        CGUnzipFiles z;
        z.setLimits(limits);
        QCOMPARE(z.Unzip(s + QStringLiteral("/cap.zip"), s + QStringLiteral("/out/deep")), qint32(CodeModule::PK_ERR));
        // Nothing reached the folder, so the caps are checked before extraction starts.
        QCOMPARE(fileTree(s + QStringLiteral("/out/deep")), QStringList());
        // The default limits let the same archive through.
        CGUnzipFiles plain;
        // The same folder is still empty, so the default limits can extract into it.
        QCOMPARE(plain.Unzip(s + QStringLiteral("/cap.zip"), s + QStringLiteral("/out/deep")), 0);
    }

    // A damaged entry must leave the existing file untouched and no temporary file beside it.
    void aDamagedEntryNeverReplacesAGoodFile()
    {
        const QString s = sandbox();
        const QByteArray content(4000, 'G');
        QVERIFY(buildZip(s + QStringLiteral("/bad.zip"), {ZipEntry("game.dat", content).stored()}));
        // Damage the stored data in the middle of the file.
        QByteArray zip = readFile(s + QStringLiteral("/bad.zip"));
        // The entry is stored, so its bytes appear raw in the zip; the match lies after the local
        // header, hence at > 0.
        const qsizetype at = zip.indexOf(content.left(100));
        QVERIFY(at > 0);
        // The offset 2000 falls inside the 4000 data bytes, so the entry's CRC no longer matches.
        zip[at + 2000] = 'X';
        writeFile(s + QStringLiteral("/bad.zip"), zip);
        writeFile(s + QStringLiteral("/out/deep/game.dat"), "original");

        CGUnzipFiles z;
        QVERIFY(z.Unzip(s + QStringLiteral("/bad.zip"), s + QStringLiteral("/out/deep")) != 0);
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/game.dat")), QByteArray("original"));
        // Only game.dat is in the folder: no partial copy is left.
        QCOMPARE(fileTree(s + QStringLiteral("/out/deep")), QStringList{QStringLiteral("game.dat")});
        QVERIFY(!z.GetLastMessage().isEmpty());

        // Test mode on the same stored archive reports the damage with "bad".
        z.setTestZip(true);
        QVERIFY(z.Unzip() != 0);
        QVERIFY(z.GetLastMessage().contains(QLatin1String("bad")));
    }

    void notAZip()
    {
        const QString s = sandbox();
        writeFile(s + QStringLiteral("/junk.zip"), "this is no zip");
        CGUnzipFiles z;
        // Both a file that is no zip and a missing file give PK_NOZIP.
        QCOMPARE(z.Unzip(s + QStringLiteral("/junk.zip"), s + QStringLiteral("/out/deep")), qint32(CodeModule::PK_NOZIP));
        // The one-argument form keeps the folder from the call before; the message then names the
        // missing archive.
        QCOMPARE(z.Unzip(s + QStringLiteral("/missing.zip")), qint32(CodeModule::PK_NOZIP));
        QVERIFY(z.GetLastMessage().contains(QLatin1String("missing.zip")));
    }

    void overflowIsRaisedBeforeTheEngineRuns()
    {
        // The shared message buffer is seeded, so the check below can tell whether the engine
        // touched it.
        CodeModule::UnzipMessages = "marker";
        CGUnzipFiles z;
        z.setZipFileName(dir.filePath(QStringLiteral("none.zip")));
        // A level of 40000 is refused with OverflowError before extraction, and the return value
        // is RaisedFailure instead of an engine code.
        z.setMessageLevel(40000);
        QCOMPARE(z.Unzip(), CGUnzipFiles::RaisedFailure);
        QCOMPARE(z.LastFailure().number, CGUnzipFiles::OverflowError);
        QCOMPARE(z.LastFailure().source, QStringLiteral("CGUnZipFiles::Unzip"));
        // The message is still the seeded marker, so the engine never started and never cleared
        // the buffer.
        QCOMPARE(z.GetLastMessage(), QStringLiteral("marker"));
    }

    void printCallbackPieces()
    {
        CodeModule::UnzipMessages.clear();
        // Starts a run on empty names so the callbacks below have fresh run state; start keeps
        // whatever that call printed.
        CodeModule::VBUnzip(QString(), QString(), 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0);
        const QByteArray start = CodeModule::UnzipMessages;
        CodeModule::UnzipPrintCallback("ab\0cd", 5);
        CodeModule::UnzipPrintCallback("\nlost text", 10);
        CodeModule::UnzipPrintCallback("xyz", 2);
        // Trace: "ab\0cd" (5) adds only "ab", stopping at the NUL; "\nlost text" (10) adds "\r\n"
        // and drops the rest of that call; "xyz" (2) adds "xy".
        QCOMPARE(CodeModule::UnzipMessages, start + "ab\r\nxy");
    }

    void passwordRefusedOnceStopsAskingForThatRun()
    {
        const QString s = sandbox();
        QString error;
        if (!buildZip(s + QStringLiteral("/locked.zip"),
                      {ZipEntry("one.txt", "one").withPassword("secret"),
                       ZipEntry("two.txt", "two").withPassword("secret")},
                      &error))
            QSKIP(qPrintable(QStringLiteral("libzip cannot encrypt here: ") + error));
        FakeDialogs dialogs;
        // An empty answer refuses the password.
        dialogs.inputs = {QString()};
        CGUnzipFiles z(&dialogs);
        QVERIFY(z.Unzip(s + QStringLiteral("/locked.zip"), s + QStringLiteral("/out/deep")) != 0);
        // Both entries are locked, yet only one question was asked: a refusal ends the asking for
        // the rest of the run.
        QCOMPARE(dialogs.questions.size(), 1);
        QCOMPARE(dialogs.questions.first().text, QStringLiteral("Please Enter The Password!"));
        // PasswordRefused is static and stays set after the run returns.
        QVERIFY(CodeModule::PasswordRefused);
        QCOMPARE(fileTree(s + QStringLiteral("/out/deep")), QStringList());

        // The next run asks again; a wrong answer is asked again, the right one
        // serves every member.
        dialogs.inputs = {QStringLiteral("wrong"), QStringLiteral("secret")};
        // Reuses the stored archive and folder. The refusal does not carry over: "wrong" is asked
        // again and "secret" then opens both entries, so 1 + 2 = 3 questions in all.
        QCOMPARE(z.Unzip(), 0);
        QCOMPARE(dialogs.questions.size(), 3);
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/one.txt")), QByteArray("one"));
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/two.txt")), QByteArray("two"));
    }

    // Strong encryption (flags 0x41) cannot be read whatever the password:
    // the archive is refused whole before anyone is asked for one.
    void unreadableEncryptionIsRefusedWithoutAsking()
    {
        const QString s = sandbox();
        const QString zip = s + QStringLiteral("/strong.zip");
        QString error;
        if (!buildZip(zip, {ZipEntry("plain.txt", "plain"), ZipEntry("locked.txt", "locked").withPassword("secret")},
                      &error))
            QSKIP(qPrintable(QStringLiteral("libzip cannot encrypt here: ") + error));
        // The entry libzip encrypted gets the extra flag bit, which makes it unreadable whatever
        // the password.
        QVERIFY(setZipFlagBits(zip, 0x40));
        FakeDialogs dialogs;
        dialogs.inputs = {QStringLiteral("secret")};
        CGUnzipFiles z(&dialogs);
        QCOMPARE(z.Unzip(zip, s + QStringLiteral("/out/deep")), qint32(CodeModule::PK_ERR));
        QVERIFY(dialogs.questions.isEmpty());
        // The message names the unreadable entry, and even plain.txt is not written.
        QVERIFY(z.GetLastMessage().contains(QLatin1String("locked.txt")));
        QCOMPARE(fileTree(s + QStringLiteral("/out/deep")), QStringList());

        // Listing mode also refuses without asking.
        z.setExtractList(1);
        QCOMPARE(z.Unzip(), qint32(CodeModule::PK_ERR));
        QVERIFY(dialogs.questions.isEmpty());
    }

    void passwordBufferIsCutToItsSize()
    {
        // Starts a run first, as the callback works on a run's state.
        CodeModule::VBUnzip(QString(), QString(), 0, 0, 0, 2, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0);
        FakeDialogs dialogs;
        dialogs.inputs = {QStringLiteral("abcdefgh")};
        // Registers the fake in the static pointer; it is cleared at the end so it does not
        // outlive this local object.
        CodeModule::SetDialogs(&dialogs);
        char buffer[5];
        std::memset(buffer, 'z', sizeof buffer);
        QCOMPARE(CodeModule::UnzipPasswordCallback(buffer, 5, "p", "n"), 0);
        // With an 8-character answer and a 5-byte buffer, four characters and a terminating zero
        // fill the buffer exactly.
        QCOMPARE(QByteArray(buffer, 5), QByteArray("abcd\0", 5));
        CodeModule::SetDialogs(nullptr);
    }

    // answer is the reply to the first question; a second question always gets Yes.
    void overwriteQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("questions");
        QTest::newRow("yes") << int(Dialogs::Answer::Yes) << QByteArray("new1") << QByteArray("new2") << 2;
        QTest::newRow("no") << int(Dialogs::Answer::No) << QByteArray("old1") << QByteArray("new2") << 2;
        // Cancel means no to all: 2.txt is kept without being asked, so only one question is
        // counted.
        QTest::newRow("cancel is no to all") << int(Dialogs::Answer::Cancel) << QByteArray("old1") << QByteArray("old2") << 1;
    }

    void overwriteQuestion()
    {
        QFETCH(int, answer);
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, questions);
        const QString s = sandbox();
        QVERIFY(buildZip(s + QStringLiteral("/new.zip"), {ZipEntry("1.txt", "new1"), ZipEntry("2.txt", "new2")}));
        writeFile(s + QStringLiteral("/out/deep/1.txt"), "old1");
        writeFile(s + QStringLiteral("/out/deep/2.txt"), "old2");
        FakeDialogs dialogs;
        dialogs.answers = {Dialogs::Answer(answer), Dialogs::Answer::Yes};
        CGUnzipFiles z(&dialogs);
        // With overwrite off and prompting on, each existing file raises a question.
        z.setOverWriteFiles(false);
        z.setPromptOverwrite(true);
        // The result is 0 even when files are kept by the answers.
        QCOMPARE(z.Unzip(s + QStringLiteral("/new.zip"), s + QStringLiteral("/out/deep")), 0);
        QCOMPARE(dialogs.questions.size(), questions);
        QVERIFY(dialogs.questions.first().text.startsWith(QStringLiteral("Overwrite ")));
        QVERIFY(dialogs.questions.first().text.endsWith(QStringLiteral("1.txt?")));
        QCOMPARE(dialogs.questions.first().title, QStringLiteral("VBUnZip32 - File Already Exists!"));
        QCOMPARE(dialogs.questions.first().buttons, Dialogs::Buttons::YesNoCancel);
        QCOMPARE(dialogs.questions.first().icon, Dialogs::Icon::Warning);
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/1.txt")), first);
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/2.txt")), second);
    }

    // The overwrite question lets events run; a download that ends meanwhile
    // unpacks another zip right there. The waiting extraction goes on with
    // its own boxes, stop and messages as if nothing had run.
    void anExtractionDuringAPromptChangesNothingOfTheWaitingOne()
    {
        const QString s = sandbox();
        const QString out = s + QStringLiteral("/out/deep");
        QVERIFY(buildZip(s + QStringLiteral("/first.zip"),
                         {ZipEntry("1.txt", "new1"), ZipEntry("2.txt", "new2"), ZipEntry("3.txt", "new3")}));
        QVERIFY(buildZip(s + QStringLiteral("/second.zip"), {ZipEntry("other.txt", "other")}));
        writeFile(out + QStringLiteral("/1.txt"), "old1");
        writeFile(out + QStringLiteral("/2.txt"), "old2");
        writeFile(out + QStringLiteral("/3.txt"), "old3");

        FakeDialogs dialogs;
        // One answer per entry.
        dialogs.answers = {Dialogs::Answer::Yes, Dialogs::Answer::No, Dialogs::Answer::Yes};
        int entriesSeen = 0;
        bool secondRan = false;
        qint32 secondResult = -1;
        QString secondMessage;
        CGUnzipFiles first(&dialogs);
        first.setOverWriteFiles(false);
        first.setPromptOverwrite(true);
        first.setMessageLevel(0);
        // Stops the first run at its second written entry: a stop hook it must keep.
        first.setEntryHook([&entriesSeen] { return ++entriesSeen < 2; });
        // Runs on every question; the secondRan guard limits the nested extraction to the first
        // question only.
        dialogs.onQuestion = [&](const FakeDialogs::Question &) {
            if (secondRan)
                return;
            secondRan = true;
            CGUnzipFiles second; // no boxes, no stop, other limits
            second.setMessageLevel(0);
            // The folder s/other does not exist yet; the nested run creates it.
            secondResult = second.Unzip(s + QStringLiteral("/second.zip"), s + QStringLiteral("/other"));
            secondMessage = second.GetLastMessage();
        };
        const qint32 result = first.Unzip(s + QStringLiteral("/first.zip"), out);

        QVERIFY(secondRan);
        QCOMPARE(secondResult, 0);
        QCOMPARE(readFile(s + QStringLiteral("/other/other.txt")), QByteArray("other"));
        QVERIFY(secondMessage.contains(QLatin1String("second.zip")));
        QVERIFY(!secondMessage.contains(QLatin1String("first.zip")));
        // The first asked its own questions (one per entry), took the
        // answers, and stopped where its hook said (the third said "yes").
        QCOMPARE(dialogs.questions.size(), 3);
        QCOMPARE(readFile(out + QStringLiteral("/1.txt")), QByteArray("new1"));
        QCOMPARE(readFile(out + QStringLiteral("/2.txt")), QByteArray("old2"));
        QCOMPARE(readFile(out + QStringLiteral("/3.txt")), QByteArray("old3"));
        // Trace: 1.txt Yes, hook call 1 (1 < 2) goes on, new1; 2.txt No, kept, hook not called;
        // 3.txt Yes, hook call 2 (2 < 2 false) stops, old3 stays. Stopping gives PK_WARN.
        QCOMPARE(result, qint32(CodeModule::PK_WARN));
        // Its messages are its own, whole.
        const QString message = first.GetLastMessage();
        // Messages begin with the archive line, so a message taken over from the nested run would
        // break this.
        QVERIFY2(message.startsWith(QStringLiteral("Archive:  ") + s + QStringLiteral("/first.zip")), qPrintable(message));
        QVERIFY(message.contains(QLatin1String("1.txt")));
        QVERIFY(!message.contains(QLatin1String("second.zip")));
        QVERIFY(!message.contains(QLatin1String("other.txt")));
    }

    void newerOptions()
    {
        const QString s = sandbox();
        const QString out = s + QStringLiteral("/out/deep");
        QVERIFY(buildZip(s + QStringLiteral("/n.zip"),
                         {ZipEntry("old.txt", "zip"), ZipEntry("future.txt", "zip"), ZipEntry("absent.txt", "zip")}));
        // Resets the folder each time: old.txt dated in 2000, future.txt two days ahead,
        // absent.txt missing.
        auto prepare = [&] {
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            writeFile(out + QStringLiteral("/old.txt"), "disk");
            writeFile(out + QStringLiteral("/future.txt"), "disk");
            QFile old(out + QStringLiteral("/old.txt"));
            // setFileTime needs an open file; each QFile closes when the lambda returns.
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
            QFile future(out + QStringLiteral("/future.txt"));
            QVERIFY(future.open(QIODevice::ReadWrite));
            QVERIFY(future.setFileTime(QDateTime::currentDateTime().addDays(2), QFileDevice::FileModificationTime));
        };
        // Only newer: replaces older files, adds missing ones.
        prepare();
        CGUnzipFiles update;
        update.setExtractOnlyNewer(true);
        // Only newer: the old file is replaced, the future one is kept and the missing one is
        // added.
        QCOMPARE(update.Unzip(s + QStringLiteral("/n.zip"), out), 0);
        QCOMPARE(readFile(out + QStringLiteral("/old.txt")), QByteArray("zip"));
        QCOMPARE(readFile(out + QStringLiteral("/future.txt")), QByteArray("disk"));
        QCOMPARE(readFile(out + QStringLiteral("/absent.txt")), QByteArray("zip"));
        // Newer (freshen): only files that are there.
        prepare();
        CGUnzipFiles freshen;
        freshen.setExtractNewer(true);
        // Freshen follows the same date rule but creates no file that was not already there.
        QCOMPARE(freshen.Unzip(s + QStringLiteral("/n.zip"), out), 0);
        QCOMPARE(readFile(out + QStringLiteral("/old.txt")), QByteArray("zip"));
        QCOMPARE(readFile(out + QStringLiteral("/future.txt")), QByteArray("disk"));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/absent.txt")));
        // Neither overwrite nor prompt: existing files stay.
        prepare();
        CGUnzipFiles keep;
        keep.setOverWriteFiles(false);
        // With overwrite and prompting both off, existing files stay whatever their dates, and
        // absent.txt is still added.
        QCOMPARE(keep.Unzip(s + QStringLiteral("/n.zip"), out), 0);
        QCOMPARE(readFile(out + QStringLiteral("/old.txt")), QByteArray("disk"));
        QCOMPARE(readFile(out + QStringLiteral("/absent.txt")), QByteArray("zip"));
    }

    void optionRows()
    {
        const QString s = sandbox();
        QVERIFY(buildZip(s + QStringLiteral("/opt.zip"), {ZipEntry("sub/my file.txt", "a\nb\r\nc")}));
        CGUnzipFiles z;
        // Folders ignored, spaces turned into underscores and lone line feeds given a carriage
        // return: "sub/my file.txt" becomes "my_file.txt".
        z.setHonorDirectories(false);
        z.setSpaceToUnderScore(true);
        z.setConvertCRtoCRLF(true);
        QCOMPARE(z.Unzip(s + QStringLiteral("/opt.zip"), s + QStringLiteral("/out/deep")), 0);
        QCOMPARE(fileTree(s + QStringLiteral("/out/deep")), QStringList{QStringLiteral("my_file.txt")});
        // "a\nb\r\nc" becomes "a\r\nb\r\nc": only the bare LF gains a CR, and the existing CRLF is
        // not doubled.
        QCOMPARE(readFile(s + QStringLiteral("/out/deep/my_file.txt")), QByteArray("a\r\nb\r\nc"));

        // To "standard output": the contents go to the printed messages.
        CGUnzipFiles out;
        // This object leaves CR conversion off, so the message holds the bytes exactly as stored.
        out.setWriteToStdOut(true);
        QCOMPARE(out.Unzip(s + QStringLiteral("/opt.zip"), s + QStringLiteral("/out/stdout")), 0);
        // The message is exactly the file contents, so nothing else is printed at the default
        // level.
        QCOMPARE(out.GetLastMessage(), QStringLiteral("a\nb\r\nc"));
        // Nothing is written to disk, not even the extraction folder.
        QVERIFY(!QFileInfo::exists(s + QStringLiteral("/out/stdout")));

        // Listing and testing write nothing.
        CGUnzipFiles list;
        // Listing mode reads the archive without creating the folder.
        list.setExtractList(1);
        QCOMPARE(list.Unzip(s + QStringLiteral("/opt.zip"), s + QStringLiteral("/out/listed")), 0);
        QVERIFY(!QFileInfo::exists(s + QStringLiteral("/out/listed")));
        CGUnzipFiles test;
        test.setTestZip(true);
        test.setMessageLevel(0);
        QCOMPARE(test.Unzip(s + QStringLiteral("/opt.zip"), s + QStringLiteral("/out/tested")), 0);
        // At message level 0 the test run prints its "OK" lines.
        QVERIFY(test.GetLastMessage().contains(QLatin1String("OK")));
        QVERIFY(!QFileInfo::exists(s + QStringLiteral("/out/tested")));
    }
};

// QtTest entry point without a GUI application; any questions go through FakeDialogs.
QTEST_GUILESS_MAIN(TestUnzip)
#include "tst_unzip.moc"
