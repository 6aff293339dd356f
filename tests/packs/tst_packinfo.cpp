/*
 * Tests the pack look-up and pack unzipping against a local web host and zip archives built on the
 * spot. initTestCase points the shared setup's program folder at the test's temporary folder and
 * writes its qx.ini to name the WebHost fixture, so every later look-up asks that host. All tests
 * share that folder, host and setup, and each serve() replaces what a path answers. Look-ups are
 * checked for the first line of the answer, the query they send, and an empty result on a bad
 * checksum or a failed fetch. Unzipping is checked to write only .kaf files directly in mappacks
 * or modpacks, whatever the folder's case, and otherwise to refuse the whole archive with one
 * message.
 */
#include "core/api/GameSetup.h"
#include "core/util/Ini.h"
#include "packs/PackInfo.h"
#include "packs/PackInfoLookUp.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/WebHost.h"
#include "tests/fixtures/ZipBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a content check fails instead of the test
    // aborting.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One look-up, waited for: the address it gave, or "<none>" when it gave
// nothing within the test's bound.
QByteArray lookUp(const GameSetup &setup, bool mappack, const QByteArray &crc, int timeoutMs = -1)
{
    PackInfoLookUp lookUp(setup, mappack);
    std::optional<QByteArray> given;
    // The optional tells "never called back" apart from "called back with an empty address", which
    // is how a failed look-up answers.
    lookUp.start(crc, [&given](const QByteArray &address) { given = address; }, timeoutMs);
    if (!QTest::qWaitFor([&given] { return given.has_value(); }, 20000))
        return "<none>";
    return *given;
}

} // namespace

class TestPackInfo : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    WebHost web;
    GameSetup setup;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(web.listen());
        setup.ProgramFolder = dir.path();
        // Writing the host and port here sends every look-up in this test to the local fixture.
        QVERIFY(Ini::WriteIni(dir.filePath(QStringLiteral("qx.ini")), "general", "webhost", web.hostAndPort()));
    }

    void fetchGivesTheFirstLine()
    {
        web.serve("/getmappack.php", "http://example.invalid/packs/good.zip\r\nmore text\r\n");
        web.serve("/getmodpack.php", "http://example.invalid/mods/mod.zip\n");
        // Of the two CRLF-ended lines, only the first comes back, without its line ending.
        QCOMPARE(lookUp(setup, true, "00001A2B"), QByteArray("http://example.invalid/packs/good.zip"));
        const WebHost::Request r = web.lastRequest();
        QCOMPARE(r.queryValue("crc"), QByteArray("00001A2B"));
        // The query must begin with the random value, with the checksum after it.
        QVERIFY(r.query.startsWith("random="));
        const int random = r.queryValue("random").toInt();
        QVERIFY(random >= 0 && random < 1000);
        // A map pack look-up also leaves its answer in mappack.txt in the program folder.
        QVERIFY(readFile(dir.filePath(QStringLiteral("mappack.txt"))).startsWith("http://example.invalid/packs/good.zip"));

        QCOMPARE(lookUp(setup, false, "CBF43926"), QByteArray("http://example.invalid/mods/mod.zip"));
        QCOMPARE(web.lastRequest().path, QByteArray("/getmodpack.php"));
    }

    void onlyEightHexDigitsAreSent_data()
    {
        QTest::addColumn<QByteArray>("crc");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("OFF") << QByteArray("OFF");
        QTest::newRow("short") << QByteArray("1A2B");
        QTest::newRow("query injection") << QByteArray("1&x=2345");
        QTest::newRow("blank") << QByteArray("1A2B 3C4");
        QTest::newRow("too long") << QByteArray("CBF439261");
    }

    void onlyEightHexDigitsAreSent()
    {
        QFETCH(QByteArray, crc);
        web.serve("/getmappack.php", "http://example.invalid/x.zip\r\n");
        // Counting requests before and after shows that a rejected checksum never reaches the
        // host.
        const int before = web.requestCount("/getmappack.php");
        QCOMPARE(lookUp(setup, true, crc), QByteArray());
        // For example, "1&x=2345" has eight characters but not all of them are hex, and
        // "CBF439261" has nine.
        QCOMPARE(web.requestCount("/getmappack.php"), before);
    }

    void failuresGiveEmpty()
    {
        web.serve("/getmappack.php", "not found", 404);
        QCOMPARE(lookUp(setup, true, "00001A2B"), QByteArray());
        web.stall("/getmappack.php");
        QElapsedTimer t;
        t.start();
        // The look-up gets a 500 ms bound against a stalled path.
        QCOMPARE(lookUp(setup, true, "00001A2B", 500), QByteArray());
        // The 5 s limit shows that the 500 ms bound ended the look-up, not the 20 s wait.
        QVERIFY(t.elapsed() < 5000);
        // An answer with an empty body also gives an empty address.
        web.serve("/getmappack.php", QByteArray());
        QCOMPARE(lookUp(setup, true, "00001A2B"), QByteArray());
    }

    void normalizePath()
    {
        QByteArray url("http://host/packs/pack1.zip");
        QCOMPARE(NormalizePath(url), QByteArray("pack1.zip"));
        // The URL is rewritten in place with backslashes, and the return value is its last part.
        QCOMPARE(url, QByteArray("http:\\\\host\\packs\\pack1.zip"));
        QByteArray bare("bare.zip");
        // A name with no separator comes back whole.
        QCOMPARE(NormalizePath(bare), QByteArray("bare.zip"));
    }

    void unzipPackWritesOnlyPackArchives()
    {
        const QString zip = dir.filePath(QStringLiteral("mappack.zip"));
        QVERIFY(buildZip(zip, {ZipEntry("mappacks/").dir(), ZipEntry("mappacks/Great Pack.kaf", "KAF")}));
        FakeDialogs dialogs;
        QVERIFY(UnzipPack(zip, dir.path(), dialogs));
        QCOMPARE(readFile(dir.filePath(QStringLiteral("mappacks/Great Pack.kaf"))), QByteArray("KAF"));
        // A plain archive asks the user nothing.
        QVERIFY(dialogs.questions.isEmpty());
    }

    // Packs zipped on Windows name the folder in any case; it is the
    // client's own folder all the same.
    void unzipPackFolderInAnyCase()
    {
        QTemporaryDir target;
        const QString zip = target.filePath(QStringLiteral("pack.zip"));
        QVERIFY(buildZip(zip, {ZipEntry("MapPacks/").dir(), ZipEntry("MapPacks/x.kaf", "MAP"),
                               ZipEntry("MODPACKS/y.kaf", "MOD")}));
        FakeDialogs dialogs;
        QVERIFY(UnzipPack(zip, target.path(), dialogs));
        QCOMPARE(readFile(target.filePath(QStringLiteral("mappacks/x.kaf"))), QByteArray("MAP"));
        QCOMPARE(readFile(target.filePath(QStringLiteral("modpacks/y.kaf"))), QByteArray("MOD"));
        // The folders land in lower case, and nothing else is created beside them.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("mappacks"), QStringLiteral("modpacks"), QStringLiteral("pack.zip")}));
        QVERIFY(dialogs.questions.isEmpty());
    }

    void lockedPackAsksNothing()
    {
        QTemporaryDir target;
        const QString zip = target.filePath(QStringLiteral("pack.zip"));
        QString error;
        // The test is skipped, not failed, where the fixture cannot build an encrypted entry.
        if (!buildZip(zip, {ZipEntry("mappacks/").dir(), ZipEntry("mappacks/x.kaf", "KAF").withPassword("secret")},
                      &error))
            QSKIP(qPrintable(QStringLiteral("libzip cannot encrypt here: ") + error));
        FakeDialogs dialogs;
        // A password is on offer, but UnzipPack must fail without asking for it.
        dialogs.inputs = {QStringLiteral("secret")};
        QVERIFY(!UnzipPack(zip, target.path(), dialogs));
        // One box, the failure, shown without waiting; no password asked.
        QCOMPARE(dialogs.questions.size(), 1);
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(!dialogs.messages().first().waited);
        // The encrypted entry is not written out.
        QVERIFY(!QFileInfo::exists(target.filePath(QStringLiteral("mappacks/x.kaf"))));
    }

    void unzipPackRefusesAnythingElse_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("file at the top") << QByteArray("readme.txt");
        QTest::newRow("other folder") << QByteArray("skins/x.kaf");
        QTest::newRow("not a kaf") << QByteArray("mappacks/x.exe");
        QTest::newRow("deeper") << QByteArray("mappacks/sub/x.kaf");
        QTest::newRow("only the extension") << QByteArray("modpacks/.kaf");
        QTest::newRow("escape") << QByteArray("mappacks/../qx.ini");
        QTest::newRow("other case folder, deeper") << QByteArray("MAPPACKS/sub/x.kaf");
        QTest::newRow("other case, not a kaf") << QByteArray("ModPacks/x.dll");
    }

    void unzipPackRefusesAnythingElse()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir target;
        const QString zip = target.filePath(QStringLiteral("pack.zip"));
        // A valid entry comes first, so the listing check below proves that the refusal covers the
        // whole archive: fine.kaf is not written either.
        QVERIFY(buildZip(zip, {ZipEntry("modpacks/fine.kaf", "KAF"), ZipEntry(name, "x")}));
        FakeDialogs dialogs;
        QVERIFY(!UnzipPack(zip, target.path(), dialogs));
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY(!dialogs.messages().first().text.isEmpty());
        QVERIFY(!dialogs.messages().first().waited);
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("pack.zip")});
    }
};

QTEST_GUILESS_MAIN(TestPackInfo)
#include "tst_packinfo.moc"
