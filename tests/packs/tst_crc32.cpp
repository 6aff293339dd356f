/*
 * Tests clsCRC32 and its text helpers: file and byte checksums against the standard check value
 * and zlib, the running update, padding and the no-pack and crc8 tests, and the cache file kept
 * beside a pack (its format, time texts, when it is believed, when it is rewritten). Every slot
 * shares the one temporary folder `dir`, so each uses its own file names. The last slots put a
 * FIFO at the cache or at the pack and check that neither holds the call up.
 */
#include "packs/CRC32.h"
#include "tests/fixtures/EndsInChild.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <sys/stat.h>
#include <zlib.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A failed QVERIFY or QCOMPARE here returns from this helper only, so the calling slot keeps
    // running after QTest has recorded the failure.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing cache compares as no bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 zlibCrc(const QByteArray &bytes)
{
    // zlib's crc32 started from 0 is the reference value every comparison below is checked
    // against.
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

} // namespace

class TestCrc32 : public QObject
{
    Q_OBJECT

private:
    // Removed with the test object; slots pick distinct names so their files and caches never
    // meet.
    QTemporaryDir dir;

private Q_SLOTS:
    void checkValue()
    {
        const QString file = dir.filePath(QStringLiteral("check.kaf"));
        writeFile(file, "123456789");
        clsCRC32 crc;
        // 0xCBF43926 is the well-known CRC-32 check value of "123456789"; the second call goes
        // through the cache and crc8 gives its eight hex digits.
        QCOMPARE(crc.CRC32(file, false), 0xCBF43926u);
        QCOMPARE(crc8(crc.CRC32(file, true)), QByteArray("CBF43926"));
        QCOMPARE(clsCRC32::ofBytes("123456789"), 0xCBF43926u);
    }

    void matchesZlibAtEveryLengthAndAlignment()
    {
        // Seeded random bytes so every run sees the same data; lengths 0 to 300 at offsets 0, 3
        // and 6 cover empty input, short tails and unaligned starts.
        QByteArray data(3 << 20, '\0');
        QRandomGenerator rng(1234);
        for (char &c : data)
            c = char(rng.bounded(256));
        for (int length = 0; length <= 300; ++length) {
            for (int offset = 0; offset < 8; offset += 3) {
                const QByteArray piece = data.mid(offset, length);
                QCOMPARE(clsCRC32::ofBytes(piece), zlibCrc(piece));
            }
        }
        QCOMPARE(clsCRC32::ofBytes(data), zlibCrc(data));
        // A piece of just over 1 MiB that starts at an odd offset.
        QCOMPARE(clsCRC32::ofBytes(data.mid(5, (1 << 20) + 77)), zlibCrc(data.mid(5, (1 << 20) + 77)));
        // Running in pieces gives the same as one run.
        quint32 running = 0;
        // Pieces of 100003 bytes with the last one shorter: each update carries the previous value
        // in, and the chain must equal a single zlib run over all 3 MiB.
        for (qsizetype at = 0; at < data.size(); at += 100003)
            running = clsCRC32::update(running, data.constData() + at, qMin<qsizetype>(100003, data.size() - at));
        QCOMPARE(running, zlibCrc(data));
    }

    void largeFileIsReadInPieces()
    {
        // 9 MiB of zeros with a random byte every 4093 bytes; the file's CRC and FileSize must
        // match the bytes written.
        QByteArray data(9 << 20, '\0');
        QRandomGenerator rng(99);
        for (qsizetype i = 0; i < data.size(); i += 4093)
            data[i] = char(rng.bounded(256));
        const QString file = dir.filePath(QStringLiteral("large.kaf"));
        writeFile(file, data);
        clsCRC32 crc;
        QCOMPARE(crc.CRC32(file, false), zlibCrc(data));
        QCOMPARE(crc.FileSize(file), qint64(data.size()));
    }

    void padTo8_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("padded");
        // PadTo8 fills from the left with '0' up to eight characters and leaves longer text as it
        // is.
        QTest::newRow("short") << QByteArray("1A2B") << QByteArray("00001A2B");
        QTest::newRow("empty") << QByteArray() << QByteArray("00000000");
        QTest::newRow("full") << QByteArray("CBF43926") << QByteArray("CBF43926");
        QTest::newRow("longer") << QByteArray("123456789") << QByteArray("123456789");
    }

    void padTo8()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, padded);
        QCOMPARE(PadTo8(text), padded);
    }

    void identities()
    {
        QCOMPARE(crc8(0x1A2B), QByteArray("00001A2B"));
        QCOMPARE(crc8(0), QByteArray("00000000"));
        QCOMPARE(crc8(0xFFFFFFFFu), QByteArray("FFFFFFFF"));
        // "OFF" and eight zeros count as no pack; IsCrc8 takes exactly eight hex digits in either
        // case and rejects short text, blanks and trailing query text.
        QVERIFY(IsNoPack("OFF"));
        QVERIFY(IsNoPack("00000000"));
        QVERIFY(IsNoPack(""));
        QVERIFY(!IsNoPack("00001A2B"));
        QVERIFY(IsCrc8("00001a2B"));
        QVERIFY(!IsCrc8("1A2B"));
        QVERIFY(!IsCrc8("1A2B&x=1"));
        QVERIFY(!IsCrc8("0000 1A2"));
    }

    void cacheFileFormat()
    {
        const QString file = dir.filePath(QStringLiteral("format.kaf"));
        writeFile(file, "123456789");
        clsCRC32 crc;
        QCOMPARE(crc.CRC32(file, true), 0xCBF43926u);
        const QByteArray cache = readFile(clsCRC32::CacheFileName(file));
        const QList<QByteArray> lines = cache.split('\n');
        // Four lines ending in CRLF split on '\n' give five pieces, the last empty, and each kept
        // line still ends in '\r'.
        QCOMPARE(lines.size(), 5);
        QVERIFY(cache.endsWith("\r\n"));
        // The register before the final inversion, signed: ~0xCBF43926 = 0x340BC6D9.
        QCOMPARE(lines.at(0), QByteArray(" ") + QByteArray::number(qint32(0x340BC6D9)) + "\r");
        // The second line is the file size, 9 bytes, after a blank.
        QCOMPARE(lines.at(1), QByteArray(" 9\r"));
        QCOMPARE(lines.at(2), clsCRC32::LastModifiedText(file) + "\r");
        QCOMPARE(lines.at(3), clsCRC32::CreatedText(file) + "\r");

        // A negative register has its sign and no blank.
        const QString negative = dir.filePath(QStringLiteral("negative.kaf"));
        writeFile(negative, "a"); // crc 0xE8B7BE43, register 0x174841BC (positive)
        // "a" gives a positive register, so 'x' is appended to "ab" until the inverted CRC read as
        // qint32 is negative; that cache must then start with '-'.
        QByteArray data("ab"); // find a content whose register is negative
        while (qint32(~clsCRC32::ofBytes(data)) >= 0)
            data += 'x';
        writeFile(negative, data);
        // Through the cache the call still returns the final CRC, not the stored register.
        QCOMPARE(crc.CRC32(negative, true), clsCRC32::ofBytes(data));
        QVERIFY(readFile(clsCRC32::CacheFileName(negative)).startsWith('-'));
    }

    // The time texts are the file's local times as "yyyy-MM-dd HH:mm:ss.zzz",
    // so that caches written before keep being believed.
    void cacheTimeTexts()
    {
        const QString file = dir.filePath(QStringLiteral("times.kaf"));
        writeFile(file, "123456789");
        const QFileInfo info(file);
        const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
        QCOMPARE(clsCRC32::LastModifiedText(file), info.lastModified().toLocalTime().toString(format).toLatin1());
        // Where the file system gives no birth time, the metadata change time stands in as the
        // creation time.
        const QDateTime created = info.birthTime().isValid() ? info.birthTime() : info.metadataChangeTime();
        QCOMPARE(clsCRC32::CreatedText(file), created.toLocalTime().toString(format).toLatin1());
        // A missing file gives an empty time text.
        QCOMPARE(clsCRC32::LastModifiedText(dir.filePath(QStringLiteral("missing.kaf"))), QByteArray());
    }

    // How a cache file found beside a pack is taken.
    void cacheTable_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("believed");
        QTest::newRow("valid cache is believed") << QString() << true;
        QTest::newRow("blanks around the numbers") << QStringLiteral("blanks") << true;
        QTest::newRow("touched file") << QStringLiteral("touch") << false;
        QTest::newRow("resized file") << QStringLiteral("resize") << false;
        QTest::newRow("lines 3 and 4 missing") << QStringLiteral("short") << false;
        QTest::newRow("register not a number") << QStringLiteral("garbage") << false;
        QTest::newRow("empty cache") << QStringLiteral("empty") << false;
        QTest::newRow("cache not used") << QStringLiteral("nocache") << false;
    }

    void cacheTable()
    {
        QFETCH(QString, change);
        QFETCH(bool, believed);
        // The name comes from qHash of the row's change, so each row gets its own pack and cache.
        const QString file = dir.filePath(QStringLiteral("pack-%1.kaf").arg(QString::number(qHash(change))));
        writeFile(file, "123456789");
        QFileInfo(file).lastModified();
        const QString cache = clsCRC32::CacheFileName(file);
        // The cache claims 0xCBF43926 is 0x11223344; getting the fake value back proves the cache
        // answered without reading the file.
        const quint32 fake = 0x11223344;
        // A cache that claims another CRC: believed only while it matches the file.
        QByteArray text = " " + QByteArray::number(qint32(~fake)) + "\r\n 9\r\n"
            + clsCRC32::LastModifiedText(file) + "\r\n" + clsCRC32::CreatedText(file) + "\r\n";
        if (change == QLatin1String("blanks"))
            text = "  " + QByteArray::number(qint32(~fake)) + "  \r\n  9 \r\n"
                + clsCRC32::LastModifiedText(file) + "\r\n" + clsCRC32::CreatedText(file) + "\r\n";
        // Only the register and size lines, with no time lines.
        if (change == QLatin1String("short"))
            text = " " + QByteArray::number(qint32(~fake)) + "\r\n 9\r\n";
        // Overwrites the start of the register line so that it no longer reads as a number.
        if (change == QLatin1String("garbage"))
            text.replace(0, 3, "abc");
        if (change == QLatin1String("empty"))
            text.clear();
        writeFile(cache, text);

        quint32 expected = believed ? fake : 0xCBF43926u;
        // Moves the pack's modification time back an hour, so the stored time text no longer
        // matches.
        if (change == QLatin1String("touch")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QFileInfo(file).lastModified().addSecs(-3600), QFileDevice::FileModificationTime));
        }
        // Ten bytes instead of nine: the size line no longer matches, and the expected value
        // becomes the new content's CRC.
        if (change == QLatin1String("resize")) {
            QByteArray bigger("1234567890");
            writeFile(file, bigger);
            expected = clsCRC32::ofBytes(bigger);
        }
        clsCRC32 crc;
        // The "nocache" row passes false, so even a valid cache is passed over and the real CRC
        // comes back.
        QCOMPARE(crc.CRC32(file, change != QLatin1String("nocache")), expected);
        if (!believed) {
            // The cache was rewritten and is believed from now on.
            QVERIFY(readFile(cache).startsWith(" " + QByteArray::number(qint32(~expected))) || qint32(~expected) < 0);
            // The rewritten cache now answers with the same value.
            QCOMPARE(crc.CRC32(file, true), expected);
        }
    }

    void unreadableFileGivesZeroAndNoCache()
    {
        const QString missing = dir.filePath(QStringLiteral("missing.kaf"));
        clsCRC32 crc;
        // FileSize gives -1 for a missing path and for a folder; CRC32 then gives 0, Checksum
        // returns false, and no cache file appears.
        QCOMPARE(crc.FileSize(missing), qint64(-1));
        QCOMPARE(crc.CRC32(missing, true), 0u);
        quint32 value = 1;
        QVERIFY(!crc.Checksum(missing, true, &value));
        QVERIFY(!QFileInfo::exists(clsCRC32::CacheFileName(missing)));
        QCOMPARE(crc.FileSize(dir.path()), qint64(-1)); // a folder is not a file
    }

    // A FIFO at a pack's cache held the start-up in open() for good; now the
    // cache is taken as missing: the pack is read and the cache written.
    // Anything but a plain file as the pack is no pack.
    void specialFilesAreNeitherPacksNorCaches_data()
    {
        QTest::addColumn<bool>("atCache");
        QTest::addColumn<bool>("inScan");
        QTest::newRow("FIFO at the cache") << true << false;
        QTest::newRow("FIFO at the cache, folder scan") << true << true;
        QTest::newRow("FIFO as the pack") << false << false;
        QTest::newRow("FIFO as the pack, folder scan") << false << true;
    }

    void specialFilesAreNeitherPacksNorCaches()
    {
        QFETCH(bool, atCache);
        QFETCH(bool, inScan);
        QTemporaryDir folder;
        const QString pack = folder.filePath(QStringLiteral("p1.kaf"));
        const QByteArray bytes = "pack bytes";
        if (atCache)
            writeFile(pack, bytes);
        // The FIFO takes the cache's path when the pack exists, else the pack's own path.
        const QString fifo = atCache ? clsCRC32::CacheFileName(pack) : pack;
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0);
        // A fresh clsCRC32 for every call, optionally inside a FolderScan of the folder, so that
        // both ways of reaching the pack are covered.
        const auto checksum = [&](quint32 *value) {
            clsCRC32 crc;
            std::optional<clsCRC32::FolderScan> scan;
            if (inScan)
                scan.emplace(crc, folder.path());
            return crc.Checksum(pack, true, value);
        };
        // The call runs first in a child through endsInChild with a limit of 5000, so that a hang
        // on the FIFO cannot hold this process; a pack that is a FIFO must give false, and a FIFO
        // cache must still yield the real CRC.
        QVERIFY(endsInChild(5000, [&] {
            quint32 value = 0;
            return checksum(&value) == atCache && (!atCache || value == zlibCrc(bytes));
        }));
        quint32 value = 0;
        QCOMPARE(checksum(&value), atCache);
        if (atCache) {
            QCOMPARE(value, zlibCrc(bytes));
            // The cache now is one, and believed.
            QVERIFY(QFileInfo(fifo).isFile());
            QVERIFY(checksum(&value));
            QCOMPARE(value, zlibCrc(bytes));
        }
    }
};

QTEST_GUILESS_MAIN(TestCrc32)
#include "tst_crc32.moc"
