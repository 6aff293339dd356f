/*
 * Runs the hut's pack download against a local web host and checks what it leaves behind. HutRig
 * extends DownloadRig with a client state, panels, lobby events, a command sink and a chat
 * recorder, all wired into one HutMessages. hostChooses plays the host's MAPPACK or MODPACK
 * message through that dispatcher, which sets the panel's address. Some tests build a
 * HutPackDownload alone; others take it from PackDownloads, so that lobby events, a lost
 * connection or a catalogue run can reach it. Each test starts the download, waits for finished,
 * then compares the lobby commands, chat lines, panel state, leftover files and installed packs.
 */
#include "packs/CRC32.h"
#include "packs/PackCatalog.h"
#include "packs/download/HutPackDownload.h"
#include "packs/download/PackDownloads.h"
#include "tests/fixtures/RecordingCommandSink.h"
#include "tests/packdownload/DownloadRig.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace InstallTest;

// Own user at slot 5, a client of the host at slot 3.
struct HutRig : DownloadRig
{
    ClientState state;
    LobbyEvents events;
    HutPanels panels;
    RecordingCommandSink commands;
    RecordingChatOutput chat;
    // Declared after every member it takes by reference, so all of them are built before it; files
    // and dialogs come from the DownloadRig base.
    HutMessages messages{state, files.packs, commands, dialogs, panels, events};

    HutRig()
    {
        state.Setup = files.setup;
        // Eight slots, so that the own slot 5, the host's slot 3 and slot 4, which one test makes
        // a second host, all exist.
        state.Users.growTo(8);
        state.CurrentUser.OwnSlot = 5;
        state.own()->Name = "me";
        state.own()->State = "CLIENT";
        state.own()->HostSlot = 3;
        state.Users.at(3)->Name = "host";
        state.Users.at(3)->State = "HOST";
        // Puts the panels in the state of a client of host 3; the left row further down shows that
        // once the panels have left the hut, Start fetches nothing.
        panels.followOwnState(QByteArray("CLIENT"), 3);
    }

    // The host's pack message, as the dispatcher hands it over.
    void hostChooses(bool map, const QByteArray &crc, const QByteArray &address)
    {
        // Both look-ups return the given address whatever CRC they are asked about, and they
        // answer synchronously, so the panel's address is set during onMappack or onModpack.
        messages.setFetchMappackInfo([address](const QByteArray &) { return address; });
        messages.setFetchModpackInfo([address](const QByteArray &) { return address; });
        // Slot 3 is the host's, so the message comes from this client's own host.
        const LobbyMessage m((map ? "MAPPACK 3 " : "MODPACK 3 ") + crc);
        map ? messages.onMappack(m) : messages.onModpack(m);
        // Drops the dispatcher's own answer to the message, so each test compares only what the
        // download sends after it.
        commands.clear();
    }
};

class tst_HutPackDownload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void downloadInstallsAndAnswers_data()
    {
        QTest::addColumn<bool>("map");
        QTest::newRow("map pack") << true;
        QTest::newRow("mod pack") << false;
    }
    void downloadInstallsAndAnswers()
    {
        QFETCH(bool, map);
        HutRig rig;
        const auto [bytes, crc] = rig.kaf("hut");
        // The entry sits under the folder of its kind; serveZip returns the zip's bytes, whose
        // size the progress label shows at the end.
        const QByteArray zip = rig.serveZip("/packs/hut.zip", {ZipEntry(QByteArray(map ? "mappacks/" : "modpacks/") + "hut.kaf", bytes)});
        const QByteArray url = rig.web.url("/packs/hut.zip").toEncoded();
        rig.hostChooses(map, crc, url);
        // The host's message alone enables the download button, before any Start.
        QCOMPARE(map ? rig.panels.state().cmdDLMAPEnabled : rig.panels.state().cmdDLMODEnabled, true);

        HutPackDownload dl(map ? HutPackDownload::Kind::Mappack : HutPackDownload::Kind::Modpack, rig.state,
                           rig.panels, rig.messages, rig.files.packs, rig.commands, rig.chat, rig.pack(map));
        QList<QByteArray> labels;
        // Records the address label on every panel change, because its Downloading text is
        // replaced by the address once the download ends.
        connect(&rig.panels, &HutPanels::changed, &dl, [&] {
            labels << (map ? rig.panels.state().lblMappackURL : rig.panels.state().lblmodpackurl);
        });
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        dl.Start();
        // Start disables the button and shows the bar synchronously, before any byte has arrived.
        QVERIFY(!(map ? rig.panels.state().cmdDLMAPEnabled : rig.panels.state().cmdDLMODEnabled));
        QVERIFY(dl.state().barVisible);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);

        const QByteArray ok = map ? "MAPPACKOK" : "MODPACKOK";
        // DOWNLOADING goes out only once the transfer is under way (the failure rows without a
        // body send nothing), and TRUE only once the unpacked pack matches the hut's CRC.
        QCOMPARE(rig.commands.commands, (QList<QByteArray>{ok + " DOWNLOADING", ok + " TRUE"}));
        const HutPanels::State &s = rig.panels.state();
        QCOMPARE(map ? s.lblmappack : s.lblModPack, QByteArray(map ? "Mappack: hut.kaf" : "Modpack: hut.kaf"));
        QCOMPARE(map ? s.lblMappackURL : s.lblmodpackurl, url);   // the address is back
        QVERIFY(map ? s.cmdDLMAPEnabled : s.cmdDLMODEnabled);
        QVERIFY(map ? !s.PBMapDLVisible : !s.lblmodpackurlVisible);
        QVERIFY(map ? rig.state.Hut.HutMappackOn : rig.state.Hut.HutModpackOn);
        // The label counts bytes: with the whole zip in, both numbers are the zip's size.
        QVERIFY(labels.contains("Downloading: " + QByteArray::number(zip.size()) + " / " + QByteArray::number(zip.size())));
        // The downloaded zip is deleted once it has been unpacked.
        QVERIFY(!QFile::exists(rig.pack(map).zip(map)));
        QVERIFY(map ? rig.files.packs.findMappack(crc) : rig.files.packs.findModpack(crc));
    }

    // The zip comes in while the map packs are being scanned (a catalogue
    // run's rescan, the start-up's): the pack is found in the list that
    // follows, a map pack after the running map scan, a mod pack at once,
    // and the hut hears "TRUE".
    void downloadFinishedDuringAScan_data()
    {
        QTest::addColumn<bool>("map");
        QTest::newRow("map pack during a map scan") << true;
        QTest::newRow("mod pack during a map scan") << false;
    }
    void downloadFinishedDuringAScan()
    {
        QFETCH(bool, map);
        HutRig rig;
        // An installed pack gives the map scan at least one pack, so the before-each-pack hook
        // below gets a call to start in.
        writeFile(WinPath::join(rig.files.setup.MappacksFolder, QByteArray("aaa.kaf")), "an installed pack");
        rig.files.packs.BuildMappackCrcList();
        const auto [bytes, crc] = rig.kaf("hut");
        const QByteArray folder = map ? "mappacks/" : "modpacks/";
        rig.serveZip("/packs/hut.zip", {ZipEntry(folder + "hut.kaf", bytes)});
        rig.hostChooses(map, crc, rig.web.url("/packs/hut.zip").toEncoded());
        HutPackDownload dl(map ? HutPackDownload::Kind::Mappack : HutPackDownload::Kind::Modpack, rig.state,
                           rig.panels, rig.messages, rig.files.packs, rig.commands, rig.chat, rig.pack(map));
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        const QString kaf = rig.files.client(QString::fromLatin1(folder + "hut.kaf"));
        const QString zip = rig.pack(map).zip(map);
        bool started = false;
        // Runs before each pack of a scan. Its first call inside a map scan starts the download
        // and then processes events right there until the zip is unpacked and deleted, so the
        // transfer and the unpack both happen nested in the scan.
        rig.files.packs.setBeforeEachPack([&](const QString &) {
            if (started || !rig.files.packs.scanningMappacks())
                return;
            started = true;
            dl.Start();
            // The transfer ends and the zip is unpacked while the scan is here.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kaf) && !QFile::exists(zip), 10000);
        });
        // The scan the hook fires in; it returns only after the hook's wait is over.
        rig.files.packs.BuildMappackCrcList();
        QVERIFY(started);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        const QByteArray ok = map ? "MAPPACKOK" : "MODPACKOK";
        QCOMPARE(rig.commands.commands, (QList<QByteArray>{ok + " DOWNLOADING", ok + " TRUE"}));
        QVERIFY(rig.chat.systemMessages.isEmpty());
        QVERIFY(map ? rig.files.packs.findMappack(crc) : rig.files.packs.findModpack(crc));
        // The pack installed before the scan is still listed, found by the CRC of its file's
        // bytes.
        QVERIFY(rig.files.packs.findMappack(crc8(clsCRC32::ofBytes("an installed pack"))));
        QVERIFY(map ? rig.panels.state().cmdDLMAPEnabled : rig.panels.state().cmdDLMODEnabled);
        QCOMPARE(map ? rig.panels.state().lblmappack : rig.panels.state().lblModPack,
                 QByteArray(map ? "Mappack: hut.kaf" : "Modpack: hut.kaf"));
    }

    void progressInKilobytes()
    {
        HutRig rig;
        WebHost::Answer a;
        // 51234 bytes of text, not a zip; 51234 / 1024 is 50 with a remainder, which shows the bar
        // counting whole kilobytes.
        a.body = QByteArray(51234, 'x');
        rig.web.serve("/big.zip", a);
        rig.hostChooses(true, "0000ABCD", rig.web.url("/big.zip").toEncoded());
        HutPackDownload dl(HutPackDownload::Kind::Mappack, rig.state, rig.panels, rig.messages, rig.files.packs,
                           rig.commands, rig.chat, rig.pack(true));
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        dl.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // Both the bar's maximum and its value are 50: the 34 bytes past 50 kilobytes are dropped.
        QCOMPARE(dl.state().barMax, 50);
        QCOMPARE(dl.state().barValue, 50);
        // Not a zip: the pack is still missing, and the line says why.
        QCOMPARE(rig.commands.commands, (QList<QByteArray>{"MAPPACKOK DOWNLOADING", "MAPPACKOK FALSE"}));
        // The unzip failure is reported as a download failure, not as a mismatch with the hut's
        // pack, and no question is asked.
        QVERIFY(rig.chat.hasSystemMessage("The mappack could not be downloaded ("));
        QVERIFY(!rig.chat.hasSystemMessage("is not the hut's mappack"));
        QVERIFY(rig.dialogs.questions.isEmpty());
        QVERIFY(rig.panels.state().cmdDLMAPEnabled);
        QCOMPARE(rig.panels.state().lblMappackURL, rig.web.url("/big.zip").toEncoded());
    }

    // A whole zip that unpacks, but holds another pack than the hut's.
    void zipOfAnotherPack()
    {
        HutRig rig;
        const auto [bytes, crc] = rig.kaf("other");
        rig.serveZip("/packs/hut.zip", {ZipEntry("mappacks/other.kaf", bytes)});
        rig.hostChooses(true, "0000ABCD", rig.web.url("/packs/hut.zip").toEncoded());
        HutPackDownload dl(HutPackDownload::Kind::Mappack, rig.state, rig.panels, rig.messages, rig.files.packs,
                           rig.commands, rig.chat, rig.pack(true));
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        dl.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(rig.commands.commands, (QList<QByteArray>{"MAPPACKOK DOWNLOADING", "MAPPACKOK FALSE"}));
        QVERIFY(rig.chat.hasSystemMessage("The downloaded mappack is not the hut's mappack."));
        // The other pack stays installed under its own CRC, although the hut hears FALSE.
        QVERIFY(rig.files.packs.findMappack(crc));
        QVERIFY(rig.panels.state().cmdDLMAPEnabled);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("address");   // "cut": a body that breaks off
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<bool>("barVisible");
        // A 404 and an address that is not a URL end before any transfer: nothing reaches the
        // lobby and the bar stays hidden. A body cut short after its head sends DOWNLOADING, then
        // FALSE.
        QTest::newRow("404") << QByteArray("/none.zip") << QList<QByteArray>{} << false;
        QTest::newRow("no download available") << QByteArray("No download available!") << QList<QByteArray>{} << false;
        QTest::newRow("body breaks off") << QByteArray("cut")
                                         << QList<QByteArray>{"MAPPACKOK DOWNLOADING", "MAPPACKOK FALSE"} << true;
    }
    void failures()
    {
        QFETCH(QByteArray, address);
        HutRig rig;
        WebHost::Answer cut;
        cut.body = QByteArray(9000, 'c');
        // The connection closes after 3000 of the 9000 bytes, so the transfer starts and then
        // fails.
        cut.mode = WebHost::Answer::Mode::CloseMidBody;
        cut.closeAfter = 3000;
        rig.web.serve("/cut.zip", cut);
        // "cut" maps to the breaking route, a leading slash to a path on the local host, and
        // anything else is used as the address text itself.
        const QByteArray url = address == "cut" ? rig.web.url("/cut.zip").toEncoded()
            : address.startsWith('/')          ? rig.web.url(address).toEncoded()
                                               : address;
        rig.hostChooses(true, "0000ABCD", url);
        rig.dialogs.clear();
        HutPackDownload dl(HutPackDownload::Kind::Mappack, rig.state, rig.panels, rig.messages, rig.files.packs,
                           rig.commands, rig.chat, rig.pack(true));
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        dl.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QTEST(rig.commands.commands, "sent");
        QTEST(dl.state().barVisible, "barVisible");
        // Every row tells the user exactly once, gives back the button and the address, leaves no
        // zip behind and asks no question.
        QCOMPARE(rig.chat.systemMessages.size(), 1);
        QVERIFY(rig.panels.state().cmdDLMAPEnabled);
        QCOMPARE(rig.panels.state().lblMappackURL, url);
        QVERIFY(!QFile::exists(rig.pack(true).zip(true)));
        QVERIFY(rig.dialogs.questions.isEmpty());
    }

    // A host that sends a byte now and then, or a head that never ends: the
    // download ends within its bounds, the lobby last heard "FALSE" and the
    // button is back.
    void boundsEndIt_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("trickle body") << QByteArray("trickle body")
                                      << QList<QByteArray>{"MAPPACKOK DOWNLOADING", "MAPPACKOK FALSE"}
                                      << QByteArray("less than 4096 bytes arrived in 400 ms");
        QTest::newRow("endless head") << QByteArray("trickle head") << QList<QByteArray>{}
                                      << QByteArray("no answer head within 400 ms");
    }
    void boundsEndIt()
    {
        QFETCH(QByteArray, route);
        QFETCH(QByteArray, reason);
        HutRig rig;
        // WebHost::hostile serves the row's misbehaving route with a 9000-byte body.
        rig.web.serve("/slow.zip", WebHost::hostile(route, QByteArray(9000, 's'), 100));
        rig.hostChooses(true, "0000ABCD", rig.web.url("/slow.zip").toEncoded());
        HutPackDownload dl(HutPackDownload::Kind::Mappack, rig.state, rig.panels, rig.messages, rig.files.packs,
                           rig.commands, rig.chat, rig.pack(true));
        // Bounds of 400 ms, which both reasons below name: too few bytes within 400 ms, or no
        // answer head within them.
        dl.downloader().setBounds(UrlDownload::TransferBounds::within(400));
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        QElapsedTimer clock;
        clock.start();
        dl.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        // Far below the 5 s wait, so the bounds, not the test's timeout, are what end the
        // download.
        QVERIFY(clock.elapsed() < 3000);
        QTEST(rig.commands.commands, "sent");
        QCOMPARE(rig.chat.systemMessages.size(), 1);
        QVERIFY2(rig.chat.systemMessages[0].contains(reason), rig.chat.systemMessages[0].constData());
        QVERIFY(rig.panels.state().cmdDLMAPEnabled);
        QCOMPARE(rig.panels.state().lblMappackURL, rig.web.url("/slow.zip").toEncoded());
        QVERIFY(!QFile::exists(rig.pack(true).zip(true)));
        // A second click fetches again.
        dl.Start();
        // A second request to the same path shows that the bounded failure leaves nothing behind
        // that blocks a new fetch.
        QTRY_COMPARE_WITH_TIMEOUT(rig.web.requestCount("/slow.zip"), 2, 5000);
    }

    // The download belongs to the hut and the pack it started for.
    void hutChangeEndsIt_data()
    {
        QTest::addColumn<QByteArray>("change");
        QTest::newRow("host changes pack") << QByteArray("pack");
        QTest::newRow("player leaves the hut") << QByteArray("leave");
        QTest::newRow("connection lost") << QByteArray("lost");
    }
    void hutChangeEndsIt()
    {
        QFETCH(QByteArray, change);
        HutRig rig;
        // a.zip trickles, so the download is still running when the change comes; b.zip is the new
        // pack's small body.
        rig.web.serve("/a.zip", WebHost::hostile("trickle body", QByteArray(9000, 'a'), 20));
        rig.web.serve("/b.zip", QByteArray(100, 'b'));
        const QByteArray urlA = rig.web.url("/a.zip").toEncoded();
        const QByteArray urlB = rig.web.url("/b.zip").toEncoded();
        rig.hostChooses(true, "0000000A", urlA);
        PackDownloads downloads(rig.state, rig.files.packs, rig.panels, rig.messages, rig.commands, rig.chat,
                                rig.dialogs);
        // Connects the downloads to the lobby events; the leave row depends on this.
        downloads.follow(rig.events);
        HutPackDownload &dl = downloads.hutMappack;
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        dl.Start();
        // Waits until the body is arriving and the partial zip is on disk.
        QTRY_VERIFY_WITH_TIMEOUT(rig.panels.state().lblMappackURL.startsWith("Downloading: "), 5000);
        QVERIFY(QFile::exists(rig.pack(true).zip(true)));
        QList<QByteArray> expected{"MAPPACKOK DOWNLOADING"};
        QByteArray label = urlA;
        if (change == "pack") {
            rig.messages.setFetchMappackInfo([urlB](const QByteArray &) { return urlB; });
            rig.messages.onMappack(LobbyMessage("MAPPACK 3 0000000B"));
            expected << "MAPPACKOK FALSE";   // the dispatcher's answer to the new pack
            label = urlB;
        } else if (change == "leave") {
            // The own state is cleared and the own slot's change is announced, as the lobby would
            // after the player leaves.
            rig.state.own()->State = "";
            Q_EMIT rig.events.userChanged(5);
        } else {
            downloads.connectionLost();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 5000);
        QVERIFY(!dl.running());
        QVERIFY(!QFile::exists(rig.pack(true).zip(true)));
        // Nothing more went to the lobby, and the panel is the dispatcher's.
        QTest::qWait(100);
        // The download sent nothing when it ended; the pack row's FALSE comes from the dispatcher.
        QCOMPARE(rig.commands.commands, expected);
        // The panel keeps the address the dispatcher set: the old one for leave and lost, the new
        // pack's for pack.
        QCOMPARE(rig.panels.state().lblMappackURL, label);
        QVERIFY(rig.panels.state().cmdDLMAPEnabled);
        QVERIFY(!dl.state().barVisible);
        QVERIFY(rig.chat.systemMessages.isEmpty());
        if (change == "pack") {
            // The next click fetches the host's new pack.
            dl.Start();
            // b.zip is 100 bytes, so this second download finishes quickly and is counted on the
            // same spy.
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 5000);
            QCOMPARE(rig.web.requestCount("/b.zip"), 1);
        }
    }

    // A pack change lets go of the old pack before its look-up: while the
    // new pack is looked up, Download fetches nothing; then it fetches the
    // new one. A look-up answer for a hut the player has left changes nothing.
    void lookUpPendingFetchesNothing_data()
    {
        QTest::addColumn<bool>("map");
        QTest::addColumn<bool>("leaveFirst");
        QTest::newRow("map pack") << true << false;
        QTest::newRow("mod pack") << false << false;
        QTest::newRow("map pack, hut left before the answer") << true << true;
        QTest::newRow("mod pack, hut left before the answer") << false << true;
    }
    void lookUpPendingFetchesNothing()
    {
        QFETCH(bool, map);
        QFETCH(bool, leaveFirst);
        HutRig rig;
        rig.web.serve("/c.zip", QByteArray(100, 'c'));
        rig.web.serve("/d.zip", QByteArray(100, 'd'));
        const QByteArray urlC = rig.web.url("/c.zip").toEncoded();
        const QByteArray urlD = rig.web.url("/d.zip").toEncoded();
        rig.hostChooses(map, "0000000C", urlC);
        PackDownloads downloads(rig.state, rig.files.packs, rig.panels, rig.messages, rig.commands, rig.chat,
                                rig.dialogs);
        downloads.follow(rig.events);
        HutPackDownload &dl = map ? downloads.hutMappack : downloads.hutModpack;
        const HutPanels::State &s = rig.panels.state();
        const auto enabled = [&] { return map ? s.cmdDLMAPEnabled : s.cmdDLMODEnabled; };
        const auto address = [&] { return map ? s.lblMappackURL : s.lblmodpackurl; };
        QVERIFY(enabled());
        QCOMPARE(address(), urlC);

        HutMessages::PackInfoDone answer;
        // Keeps the look-up's callback instead of answering, so the test decides when the answer
        // arrives.
        const auto later = [&answer](const QByteArray &, HutMessages::PackInfoDone done) { answer = std::move(done); };
        map ? rig.messages.setFetchMappackInfo(later) : rig.messages.setFetchModpackInfo(later);
        const LobbyMessage change((map ? "MAPPACK 3 " : "MODPACK 3 ") + QByteArray("0000000D"));
        map ? rig.messages.onMappack(change) : rig.messages.onModpack(change);
        QVERIFY(answer);
        const QByteArray ok = map ? "MAPPACKOK" : "MODPACKOK";
        // The dispatcher answers FALSE, empties the address and disables the button before the
        // look-up's answer has come.
        QCOMPARE(rig.commands.commands, QList<QByteArray>{ok + " FALSE"});
        QVERIFY(!enabled());
        QVERIFY(address().isEmpty());
        // With the look-up pending, Start neither runs nor shows the bar, and the old pack's zip
        // is not fetched.
        dl.Start();
        QVERIFY(!dl.running());
        QVERIFY(!dl.state().barVisible);

        // The player leaves and the panels follow the empty state before the answer comes.
        if (leaveFirst) {
            rig.state.own()->State = "";
            rig.panels.followOwnState(QByteArray());
        }
        // The deferred look-up answers with the new pack's address.
        answer(urlD);
        if (leaveFirst) {
            QVERIFY(!(map ? s.PBMapDLVisible : s.PBModDLVisible));
            QVERIFY(!enabled());
            QVERIFY(address().isEmpty());
            dl.Start();
            QVERIFY(!dl.running());
        } else {
            QCOMPARE(address(), urlD);
            QVERIFY(enabled());
            QSignalSpy finished(&dl, &HutPackDownload::finished);
            dl.Start();
            QVERIFY(dl.running());
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
            QCOMPARE(rig.web.requestCount("/d.zip"), 1);
        }
        // The old pack's address is fetched in no row.
        QCOMPARE(rig.web.requestCount("/c.zip"), 0);
        // When the player left first, no transfer began, so the dispatcher's FALSE is the only
        // command.
        QVERIFY(!rig.commands.commands.contains(ok + " DOWNLOADING") || !leaveFirst);
        if (leaveFirst)
            QCOMPARE(rig.commands.commands, QList<QByteArray>{ok + " FALSE"});
        QVERIFY(rig.dialogs.questions.isEmpty());
    }

    // Download is for the own hut's pack only: a user in no hut, or a client
    // whose host plays another pack than the panel offers, fetches nothing.
    void startOutsideTheHutFetchesNothing_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<qint32>("hostSlot");
        QTest::newRow("idle") << QByteArray() << qint32(3);
        QTest::newRow("host") << QByteArray("HOST") << qint32(0);
        QTest::newRow("client of another host") << QByteArray("CLIENT") << qint32(4);
        // The lobby has not yet answered the client's own leaving.
        QTest::newRow("host gone") << QByteArray("host gone") << qint32(3);
        QTest::newRow("hut left by the client") << QByteArray("left") << qint32(3);
    }
    void startOutsideTheHutFetchesNothing()
    {
        QFETCH(QByteArray, state);
        QFETCH(qint32, hostSlot);
        HutRig rig;
        rig.web.serve("/a.zip", QByteArray(100, 'a'));
        rig.hostChooses(true, "0000000A", rig.web.url("/a.zip").toEncoded());
        rig.state.own()->State = state;
        rig.state.own()->HostSlot = hostSlot;
        // Slot 4 is made a host, so that the other-host row points at a real host.
        rig.state.Users.at(4)->State = "HOST";
        // Both rows keep a client state with host 3 but break the hut another way: the host turned
        // idle, or the panels left the hut.
        if (state == "host gone" || state == "left") {
            rig.state.own()->State = "CLIENT";
            if (state == "host gone")
                rig.state.Users.at(3)->State = "IDLE";
            else
                rig.panels.leaveHut();
        }
        HutPackDownload dl(HutPackDownload::Kind::Mappack, rig.state, rig.panels, rig.messages, rig.files.packs,
                           rig.commands, rig.chat, rig.pack(true));
        // Each row stops at Start: no command, no request to the address.
        dl.Start();
        QVERIFY(!dl.running());
        QVERIFY(rig.commands.commands.isEmpty());
        QCOMPARE(rig.web.requestCount("/a.zip"), 0);
    }

    // A hut download while a catalogue run transfers: two files, two packs.
    void hutDownloadDuringACatalogueRun()
    {
        HutRig rig;
        const auto [hutBytes, hutCrc] = rig.kaf("hut");
        rig.serveZip("/hut.zip", {ZipEntry("mappacks/hut.kaf", hutBytes)});
        const auto [shopBytes, shopCrc] = rig.kaf("shop");
        const QByteArray shopZip = rig.serveZip("/shop.zip", {ZipEntry("mappacks/shop.kaf", shopBytes)});
        // The shop path is served with the same zip bytes, 30 at a time every 10 ms, so the
        // catalogue transfer is still going when the hut's starts.
        WebHost::Answer slow;
        slow.body = shopZip;
        slow.chunkBytes = 30;
        slow.chunkIntervalMs = 10;
        rig.web.serve("/shop.zip", slow);
        // A catalogue page of one pack whose zip path is relative and whose CRC is the shop
        // pack's.
        rig.web.serve("/qx_mappacks.php", "Shop<br>shop.zip<br>" + shopCrc + "<br>a pack<br>END<br>");
        rig.hostChooses(true, hutCrc, rig.web.url("/hut.zip").toEncoded());

        PackDownloads downloads(rig.state, rig.files.packs, rig.panels, rig.messages, rig.commands, rig.chat,
                                rig.dialogs);
        downloads.follow(rig.events);
        downloads.mapRun.Open();
        QSignalSpy runFinished(&downloads.mapRun, &CatalogDownload::runFinished);
        QSignalSpy hutFinished(&downloads.hutMappack, &HutPackDownload::finished);
        bool started = false;
        // On the run's first received bytes, the hut download is queued rather than started inside
        // the signal, so both transfers run at the same time.
        connect(&downloads.mapRun.downloader(), &DownLoad::RecievedBytes, &downloads.mapRun, [&] {
            if (started)
                return;
            started = true;
            QTimer::singleShot(0, &downloads.hutMappack, [&] { downloads.hutMappack.Start(); });
        });
        downloads.mapRun.cmdDownload_Click({0});
        QTRY_COMPARE_WITH_TIMEOUT(hutFinished.size(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(runFinished.size(), 1, 20000);
        QVERIFY(rig.files.packs.findMappack(hutCrc));
        QVERIFY(rig.files.packs.findMappack(shopCrc));
        QCOMPARE(rig.commands.commands.last(), QByteArray("MAPPACKOK TRUE"));
        QVERIFY(rig.chat.systemMessages.isEmpty());
        // The hut's zip and the catalogue's zip are separate files, and both are gone afterwards.
        QVERIFY(!QFile::exists(rig.pack(true).zip(true)));
        QVERIFY(!QFile::exists(rig.pack(true).catalogueZip(true)));
    }

    void abortLeavesTheHut()
    {
        HutRig rig;
        // Built before the host's message; it reaches the panel through the shared rig.panels.
        HutPackDownload dl(HutPackDownload::Kind::Modpack, rig.state, rig.panels, rig.messages, rig.files.packs,
                           rig.commands, rig.chat, rig.pack(false));
        rig.hostChooses(false, "0000000A", "http://packs.example/a.zip");
        QVERIFY(rig.panels.state().PBModDLVisible);
        // Abort sends BEIDLE to the lobby, and nothing else.
        dl.AbortModpackDL_Click();
        QCOMPARE(rig.commands.commands, QList<QByteArray>{"BEIDLE"});
        // The client leaves by itself: the panel goes without waiting for the lobby.
        QVERIFY(!rig.panels.state().PBModDLVisible);
        QVERIFY(!rig.panels.state().cmdDLMODEnabled);
        // With the panel gone, Start fetches nothing.
        dl.Start();
        QVERIFY(!dl.running());
    }

    // The lobby goes (or the client's exit begins) while the unpacked pack's
    // rescan lets events run: the download ends there and says nothing more,
    // though the pack is installed.
    void endDuringTheUnpackRescanSaysNothing_data()
    {
        QTest::addColumn<bool>("map");
        QTest::newRow("map pack") << true;
        QTest::newRow("mod pack") << false;
    }
    void endDuringTheUnpackRescanSaysNothing()
    {
        QFETCH(bool, map);
        HutRig rig;
        const auto [bytes, crc] = rig.kaf("hut");
        const QByteArray folder = map ? "mappacks/" : "modpacks/";
        rig.serveZip("/packs/hut.zip", {ZipEntry(folder + "hut.kaf", bytes)});
        rig.hostChooses(map, crc, rig.web.url("/packs/hut.zip").toEncoded());
        PackDownloads downloads(rig.state, rig.files.packs, rig.panels, rig.messages, rig.commands, rig.chat,
                                rig.dialogs);
        // Not connected to the lobby events: the end comes only from connectionLost in the hook.
        HutPackDownload &dl = map ? downloads.hutMappack : downloads.hutModpack;
        QSignalSpy finished(&dl, &HutPackDownload::finished);
        const QString kaf = rig.files.client(QString::fromLatin1(folder + "hut.kaf"));
        bool ended = false;
        // Fires during the rescan after unpacking, once the kaf exists while the download is still
        // running; the first such call drops the connection.
        rig.files.packs.setBeforeEachPack([&](const QString &) {
            if (ended || !QFile::exists(kaf) || !dl.running())
                return;
            ended = true;
            downloads.connectionLost();
        });
        dl.Start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QVERIFY(ended);
        // Gives any late command or chat line time to appear.
        QTest::qWait(100);
        const QByteArray ok = map ? "MAPPACKOK" : "MODPACKOK";
        // DOWNLOADING only: ending during the rescan sends no TRUE, although the pack is
        // installed.
        QCOMPARE(rig.commands.commands, QList<QByteArray>{ok + " DOWNLOADING"});
        QVERIFY(rig.chat.systemMessages.isEmpty());
        QVERIFY(!dl.running());
    }
};

QTEST_MAIN(tst_HutPackDownload)
#include "tst_hutpackdownload.moc"
