#include "core/api/GameSetup.h"
#include "packs/CRC32.h"
#include "packs/InstalledPacks.h"
#include "tests/fixtures/RecordingChatOutput.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>
#include <QtTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList names(const QList<InstalledPack> &table)
{
    QStringList out;
    for (const InstalledPack &p : table)
        out.append(p.FileName);
    return out;
}

} // namespace

class TestInstalledPacks : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    GameSetup setup;

private Q_SLOTS:
    void init()
    {
        setup.ProgramFolder = dir.path();
        setup.MappacksFolder = dir.filePath(QStringLiteral("mappacks"));
        setup.ModpacksFolder = dir.filePath(QStringLiteral("modpacks"));
        QDir(setup.MappacksFolder).removeRecursively();
        QDir(setup.ModpacksFolder).removeRecursively();
        QDir().mkpath(setup.MappacksFolder);
        QDir().mkpath(setup.ModpacksFolder);
    }

    void scanIsSortedWithoutCaseAndChecksummed()
    {
        writeFile(setup.MappacksFolder + QStringLiteral("/b.kaf"), "bbb");
        writeFile(setup.MappacksFolder + QStringLiteral("/A.KAF"), "123456789");
        writeFile(setup.MappacksFolder + QStringLiteral("/c.Kaf"), "c");
        writeFile(setup.MappacksFolder + QStringLiteral("/notes.txt"), "not a pack");
        QDir().mkpath(setup.MappacksFolder + QStringLiteral("/folder.kaf"));

        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        QSignalSpy changed(&packs, &InstalledPacks::MappacksChanged);
        packs.BuildMappackCrcList();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(names(packs.InstalledMappacks),
                 (QStringList{QStringLiteral("A.KAF"), QStringLiteral("b.kaf"), QStringLiteral("c.Kaf")}));
        QCOMPARE(packs.InstalledMappackCount(), 3);
        QCOMPARE(packs.InstalledMappacks.at(0).Crc, QByteArray("CBF43926"));
        QCOMPARE(packs.InstalledMappacks.at(1).Crc, crc8(clsCRC32::ofBytes("bbb")));
        QCOMPARE(packs.InstalledMappacks.at(2).DisplayName(), QStringLiteral("c"));
        QVERIFY(chat.systemMessages.isEmpty());
        // Each pack got its cache file.
        QVERIFY(QFile::exists(setup.MappacksFolder + QStringLiteral("/A.KAF.crc")));
    }

    void unreadablePackIsLeftOutWithAStatusLine()
    {
        writeFile(setup.ModpacksFolder + QStringLiteral("/good.kaf"), "good");
        QVERIFY(QFile::link(setup.ModpacksFolder + QStringLiteral("/gone"),
                            setup.ModpacksFolder + QStringLiteral("/broken.kaf")));
        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        QSignalSpy changed(&packs, &InstalledPacks::ModpacksChanged);
        packs.BuildModpackCrcList();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(names(packs.InstalledModpacks), QStringList{QStringLiteral("good.kaf")});
        QCOMPARE(chat.systemMessages.size(), 1);
        QVERIFY(chat.hasSystemMessage("broken.kaf"));
        for (const InstalledPack &p : packs.InstalledModpacks)
            QVERIFY(p.Crc != "00000000");
    }

    void selectionFollowsTheChecksum()
    {
        writeFile(setup.MappacksFolder + QStringLiteral("/m.kaf"), "middle");
        writeFile(setup.MappacksFolder + QStringLiteral("/z.kaf"), "last");
        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        packs.BuildMappackCrcList();
        const QByteArray chosen = packs.InstalledMappacks.at(0).Crc; // m.kaf
        // A new pack sorts in front; the row of the pack moves with it.
        writeFile(setup.MappacksFolder + QStringLiteral("/a.kaf"), "first");
        packs.BuildMappackCrcList();
        QCOMPARE(InstalledPacks::lastRowOf(packs.InstalledMappacks, chosen), 1);
        QCOMPARE(packs.InstalledMappacks.at(1).Crc, chosen);
        // A copy under another name: the last one with that checksum wins.
        QFile::copy(setup.MappacksFolder + QStringLiteral("/m.kaf"), setup.MappacksFolder + QStringLiteral("/y.kaf"));
        packs.BuildMappackCrcList();
        QCOMPARE(InstalledPacks::lastRowOf(packs.InstalledMappacks, chosen), 2); // a, m, y, z
        QCOMPARE(packs.findMappack(chosen)->FileName, QStringLiteral("y.kaf"));
        QCOMPARE(InstalledPacks::lastRowOf(packs.InstalledMappacks, QByteArray()), -1);
        QCOMPARE(InstalledPacks::lastRowOf(packs.InstalledMappacks, "00000000"), -1);
        QVERIFY(!packs.findMappack("00000000"));
    }

    void noPacksGiveEmptyTables()
    {
        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        packs.BuildMappackCrcList();
        packs.BuildModpackCrcList();
        QCOMPARE(packs.InstalledMappackCount(), 0);
        QCOMPARE(packs.InstalledModpackCount(), 0);
        // A missing folder is the same as an empty one.
        setup.MappacksFolder = dir.filePath(QStringLiteral("nothere"));
        packs.BuildMappackCrcList();
        QCOMPARE(packs.InstalledMappackCount(), 0);
    }

    void touchedPackIsChecksummedAgain()
    {
        const QString pack = setup.MappacksFolder + QStringLiteral("/t.kaf");
        writeFile(pack, "one");
        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        packs.BuildMappackCrcList();
        QCOMPARE(packs.InstalledMappacks.at(0).Crc, crc8(clsCRC32::ofBytes("one")));
        // Same size, new contents and time: the cache must not answer.
        writeFile(pack, "two");
        QFile f(pack);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        f.close();
        packs.BuildMappackCrcList();
        QCOMPARE(packs.InstalledMappacks.at(0).Crc, crc8(clsCRC32::ofBytes("two")));
    }

    // While a rescan runs, whatever runs between its packs (lobby messages,
    // clicks, transfers) sees the whole list before; the new one comes in
    // whole at the end.
    void rescanKeepsTheListBeforeUntilDone()
    {
        for (const char *name : {"a", "b", "c"})
            writeFile(setup.MappacksFolder + QStringLiteral("/%1.kaf").arg(QLatin1String(name)), name);
        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        packs.BuildMappackCrcList();
        const QList<InstalledPack> before = packs.InstalledMappacks;
        writeFile(setup.MappacksFolder + QStringLiteral("/d.kaf"), "d");
        QFile::remove(setup.MappacksFolder + QStringLiteral("/a.kaf"));
        int seen = 0;
        packs.setBeforeEachPack([&](const QString &) {
            ++seen;
            QCOMPARE(names(packs.InstalledMappacks), names(before));
            QVERIFY(packs.findMappack(before.first().Crc));
            QVERIFY(packs.scanningMappacks());
        });
        QSignalSpy changed(&packs, &InstalledPacks::MappacksChanged);
        packs.BuildMappackCrcList();
        QCOMPARE(seen, 3);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(names(packs.InstalledMappacks),
                 (QStringList{QStringLiteral("b.kaf"), QStringLiteral("c.kaf"), QStringLiteral("d.kaf")}));
        QVERIFY(!packs.scanningMappacks());
    }

    // A rescan asked for in the middle of a scan: of the same kind it runs
    // right after it (the running one may have listed the folder before the
    // new file), never dropped; of the other kind it runs at once.
    void rescanAskedForDuringAScan_data()
    {
        QTest::addColumn<bool>("outerMap");
        QTest::addColumn<bool>("innerMap");
        QTest::newRow("map rescan during a map scan") << true << true;
        QTest::newRow("mod rescan during a map scan") << true << false;
        QTest::newRow("map rescan during a mod scan") << false << true;
        QTest::newRow("mod rescan during a mod scan") << false << false;
    }
    void rescanAskedForDuringAScan()
    {
        QFETCH(bool, outerMap);
        QFETCH(bool, innerMap);
        const QString outerFolder = outerMap ? setup.MappacksFolder : setup.ModpacksFolder;
        const QString innerFolder = innerMap ? setup.MappacksFolder : setup.ModpacksFolder;
        writeFile(outerFolder + QStringLiteral("/one.kaf"), "one");
        writeFile(outerFolder + QStringLiteral("/two.kaf"), "two");
        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        const auto list = [&packs](bool map) { return names(map ? packs.InstalledMappacks : packs.InstalledModpacks); };
        const auto build = [&packs](bool map) { map ? packs.BuildMappackCrcList() : packs.BuildModpackCrcList(); };
        QSignalSpy mapChanged(&packs, &InstalledPacks::MappacksChanged);
        QSignalSpy modChanged(&packs, &InstalledPacks::ModpacksChanged);

        bool asked = false;
        QStringList innerRightAfter;
        packs.setBeforeEachPack([&](const QString &) {
            if (asked || !(outerMap ? packs.scanningMappacks() : packs.scanningModpacks()))
                return;
            asked = true;
            // A download has just put a pack in the folder and asks for its list.
            writeFile(innerFolder + QStringLiteral("/fresh.kaf"), "fresh");
            build(innerMap);
            innerRightAfter = list(innerMap);
        });
        build(outerMap);
        QVERIFY(asked);
        QVERIFY(!packs.scanningMappacks() && !packs.scanningModpacks());
        QVERIFY2(list(innerMap).contains(QStringLiteral("fresh.kaf")), qPrintable(list(innerMap).join(',')));
        if (outerMap == innerMap) {
            // It followed the running scan: two lists went in, one after the other.
            QVERIFY(innerRightAfter.isEmpty());
            QCOMPARE((outerMap ? mapChanged : modChanged).count(), 2);
            QCOMPARE(list(outerMap), (QStringList{QStringLiteral("fresh.kaf"), QStringLiteral("one.kaf"),
                                                  QStringLiteral("two.kaf")}));
        } else {
            // It ran there and then, inside the other kind's scan.
            QCOMPARE(innerRightAfter, QStringList{QStringLiteral("fresh.kaf")});
            QCOMPARE(mapChanged.count(), 1);
            QCOMPARE(modChanged.count(), 1);
            QCOMPARE(list(outerMap), (QStringList{QStringLiteral("one.kaf"), QStringLiteral("two.kaf")}));
        }
    }

    // A caller that needs the list with its own new file (a finished
    // download) is answered once that list is in: at once when no scan runs,
    // after the following scan when one does; not at all when it is gone.
    void waitingForTheList()
    {
        writeFile(setup.MappacksFolder + QStringLiteral("/old.kaf"), "old");
        RecordingChatOutput chat;
        InstalledPacks packs(setup, chat);
        packs.BuildMappackCrcList();
        int atOnce = 0;
        packs.whenMappacksScanned(&packs, [&atOnce] { ++atOnce; });
        QCOMPARE(atOnce, 1);

        const QByteArray freshCrc = crc8(clsCRC32::ofBytes("fresh"));
        QList<bool> found;
        auto gone = std::make_unique<QObject>();
        int ranForGone = 0;
        int modAtOnce = 0;
        bool asked = false;
        packs.setBeforeEachPack([&](const QString &) {
            if (asked)
                return;
            asked = true;
            writeFile(setup.MappacksFolder + QStringLiteral("/fresh.kaf"), "fresh");
            packs.BuildMappackCrcList();
            packs.whenMappacksScanned(&packs, [&] { found.append(packs.findMappack(freshCrc) != nullptr); });
            packs.whenMappacksScanned(gone.get(), [&ranForGone] { ++ranForGone; });
            gone.reset();
            QVERIFY(found.isEmpty());
            // The mod list does not wait for a map scan.
            packs.whenModpacksScanned(&packs, [&modAtOnce] { ++modAtOnce; });
            QCOMPARE(modAtOnce, 1);
        });
        packs.BuildMappackCrcList();
        QCOMPARE(found, QList<bool>{true});
        QCOMPARE(ranForGone, 0);
    }

    // The owner destroyed while its scan lets events run (the client ends
    // meanwhile): the scan ends without touching the owner or what went
    // with it, and no list or signal comes.
    void ownerDestroyedDuringItsScan_data()
    {
        QTest::addColumn<bool>("map");
        QTest::addColumn<bool>("nested");
        QTest::newRow("map scan") << true << false;
        QTest::newRow("mod scan") << false << false;
        QTest::newRow("mod scan inside a map scan") << true << true;
    }
    void ownerDestroyedDuringItsScan()
    {
        QFETCH(bool, map);
        QFETCH(bool, nested);
        for (const QString &folder : {setup.MappacksFolder, setup.ModpacksFolder}) {
            writeFile(folder + QStringLiteral("/one.kaf"), "one");
            writeFile(folder + QStringLiteral("/two.kaf"), "two");
        }
        RecordingChatOutput chat;
        auto packs = std::make_unique<InstalledPacks>(setup, chat);
        QSignalSpy mapChanged(packs.get(), &InstalledPacks::MappacksChanged);
        QSignalSpy modChanged(packs.get(), &InstalledPacks::ModpacksChanged);
        QStringList seen;
        InstalledPacks *const owner = packs.get();
        owner->setBeforeEachPack([&](const QString &name) {
            seen.append(name);
            if (nested && owner->scanningMappacks() && !owner->scanningModpacks()) {
                owner->BuildModpackCrcList();
                return;
            }
            packs.reset();
        });
        map ? owner->BuildMappackCrcList() : owner->BuildModpackCrcList();
        QVERIFY(!packs);
        QCOMPARE(seen, nested ? (QStringList{QStringLiteral("one.kaf"), QStringLiteral("one.kaf")})
                              : QStringList{QStringLiteral("one.kaf")});
        QCOMPARE(mapChanged.count() + modChanged.count(), 0);
        QVERIFY(chat.systemMessages.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestInstalledPacks)
#include "tst_installedpacks.moc"
