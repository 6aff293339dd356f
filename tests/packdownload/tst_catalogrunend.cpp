// A catalogue run lists its catalogue again when it ends; when it ends while
// the other catalogue's page is awaited (its transfer's end and its queued
// steps run in that wait's event loop), its own page is fetched only after
// that wait: never two page waits one inside the other.
#include "packs/PackCatalog.h"
#include "packs/download/CatalogDownload.h"
#include "tests/packdownload/DownloadRig.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace InstallTest;

class tst_CatalogRunEnd : public QObject
{
    Q_OBJECT

    static QByteArray record(const QByteArray &name, const QByteArray &zip, const QByteArray &crc)
    {
        return name + "<br>" + zip + "<br>" + crc + "<br>" + name + " pack<br>";
    }

private Q_SLOTS:
    void runEndsDuringAnotherPage_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the run's last pack installed") << false;
        QTest::newRow("the run cancelled, its transfer letting go") << true;
    }
    void runEndsDuringAnotherPage()
    {
        QFETCH(bool, cancel);
        DownloadRig rig;
        const auto [bytes, crc] = rig.kaf("a");
        // The zip comes in pieces, so that the run is still in its transfer
        // when the other page's wait begins.
        WebHost::Answer zip;
        zip.body = cancel ? QByteArray(400000, 'x') : rig.serveZip("/packs/a.zip", {ZipEntry("mappacks/a.kaf", bytes)});
        zip.chunkBytes = cancel ? 2000 : qMax<qint64>(1, zip.body.size() / 4);
        zip.chunkIntervalMs = cancel ? 20 : 50;
        rig.web.serve("/packs/a.zip", zip);
        rig.web.serve("/qx_mappacks.php", record("A", "packs/a.zip", crc) + "END<br>");
        // The other catalogue's page is awaited until the test lets it go.
        rig.web.stall("/qx_modpacks.php");
        UrlDownload::setDefaultTimeout(15000);

        PackCatalog maps(PackCatalog::Kind::Mappacks, rig.files.setup, rig.files.packs);
        PackCatalog mods(PackCatalog::Kind::Modpacks, rig.files.setup, rig.files.packs);
        RecordingChatOutput chat;
        CatalogDownload run(maps, rig.pack(true), chat);
        run.Open();
        QCOMPARE(maps.Count(), 1);

        bool modsAwaited = false;
        int mapPagesDuringModWait = 0;
        // The mod page's wait ends once its page was asked for and the run
        // has ended inside it.
        bool modsAskedFor = false;
        bool runEnded = false;
        const auto endModWait = [&] {
            if (modsAskedFor && runEnded)
                QTimer::singleShot(0, [] { UrlDownload::cancelAll(); });
        };
        connect(&rig.web, &WebHost::requestReceived, &run, [&](const WebHost::Request &r) {
            if (r.path == "/qx_mappacks.php" && modsAwaited)
                ++mapPagesDuringModWait;
            if (r.path == "/qx_modpacks.php") {
                modsAskedFor = true;
                endModWait();
            }
        });
        const auto fetchMods = [&] {
            modsAwaited = true;
            mods.Fetch();
            modsAwaited = false;
        };
        QSignalSpy finished(&run, &CatalogDownload::runFinished);
        connect(&run, &CatalogDownload::runFinished, &run, [&] {
            runEnded = true;
            endModWait();
        });
        bool modsAsked = false;
        connect(&run.downloader(), &DownLoad::RecievedBytes, &run, [&](qint64 bytes) {
            // In the transfer, with the body coming.
            if (bytes <= 0 || !run.state().barVisible || std::exchange(modsAsked, true))
                return;
            QTimer::singleShot(0, &run, [&] {
                // A cancel is honoured from the event loop: in the wait that
                // follows it at once.
                if (cancel)
                    run.CancelDownload();
                fetchMods();
            });
        });
        run.cmdDownload_Click({0});
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.web.requestCount("/qx_mappacks.php"), 2, 10000);
        QTRY_VERIFY(!modsAwaited);
        QCOMPARE(rig.web.requestCount("/qx_modpacks.php"), 1);
        QCOMPARE(mapPagesDuringModWait, 0);
        QVERIFY(!UrlDownload::isWaiting());
        // Listed again once the wait was over: the pack installed is gone from it.
        QCOMPARE(maps.Count(), cancel ? 1 : 0);
        QVERIFY(!run.state().running);
    }
};

QTEST_MAIN(tst_CatalogRunEnd)
#include "tst_catalogrunend.moc"
