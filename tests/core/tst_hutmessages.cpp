/*
 * Checks how the hut handles the lobby's pack messages (MAPPACK, MODPACK), the option messages
 * (USECUSTOMPALS, CONSTANT, FRIENDLY) and CRASHRECOVER, as a HutTestClient receives them from a
 * LobbyServer. The web look-up for a pack that is not installed is replaced through
 * setFetchMappackInfo and setFetchModpackInfo with lambdas that record the CRC and return an
 * address or nothing. One test instead builds Huts by hand against a WebHost that answers slowly.
 * Results are read from the commands sent back after the version line, the user records, the panel
 * state and the dialogs. Messages that arrive while a look-up runs must wait until it returns.
 */
#include "tests/core/HutTestClient.h"

#include "core/Huts.h"
#include "core/util/Ini.h"
#include "core/util/SettingsKeys.h"
#include "tests/fixtures/WebHost.h"

#include <QTemporaryDir>

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using Commands = QList<QByteArray>;

// Own user at slot 5; the sender of the pack messages hosts at slot 3.
class tst_HutMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void packMessages_data();
    void packMessages();
    void sameCrcTwice();
    void packMessageDuringARescan_data();
    void packMessageDuringARescan();
    void brokenPack();
    void laterMessagesWaitForTheWebHost();
    void missingPackFromTheWebHost();
    void optionMessages_data();
    void optionMessages();
    void crashRecover();

private:
    // The server is replaced in init before each test function, so its connection indices and
    // messages start fresh.
    LobbyServer *m_server = nullptr;
};

void tst_HutMessages::init()
{
    delete m_server;
    m_server = new LobbyServer(this);
    QVERIFY(m_server->listen());
}

// 2 words × 4 roles × 4 identities give 32 rows.
void tst_HutMessages::packMessages_data()
{
    QTest::addColumn<QByteArray>("word");        // MAPPACK or MODPACK
    QTest::addColumn<QByteArray>("ownState");
    QTest::addColumn<qint32>("ownHostSlot");
    QTest::addColumn<qint32>("sender");
    QTest::addColumn<QByteArray>("pack");
    QTest::addColumn<Commands>("expected");
    QTest::addColumn<QByteArray>("label");       // the hut's pack line afterwards
    QTest::addColumn<int>("hutPackOn");          // 1, 0, or -1 unchanged
    QTest::addColumn<int>("fetches");

    struct Role
    {
        const char *name;
        QByteArray state;
        qint32 hostSlot;
        qint32 sender;
    };
    // The roles are: own slot, where the sender is 5 itself; CLIENT with HostSlot 3, the sender's
    // hut; CLIENT with HostSlot 4; and idle. Only the first two get an answer.
    const Role roles[] = {
        {"own slot", "HOST", 0, 5},
        {"client of the sender", "CLIENT", 3, 3},
        {"client of another host", "CLIENT", 4, 3},
        {"idle", QByteArray(), 3, 3},
    };
    const char *identities[] = {"OFF", "match", "miss", "00000000"};

    for (const QByteArray &word : {QByteArray("MAPPACK"), QByteArray("MODPACK")}) {
        const bool map = word == "MAPPACK";
        const QByteArray ok = map ? "MAPPACKOK" : "MODPACKOK";
        const QByteArray untouched = map ? "Mappack: The Beginning" : "ModPack: Normal Settings";
        for (const Role &role : roles) {
            for (const char *identity : identities) {
                const QByteArray id(identity);
                // "match" picks a CRC installed in packMessages (11111111 is second.kaf, 22222222
                // is textures.kaf), "miss" picks one not installed, and OFF and 00000000 go as
                // written.
                const QByteArray pack = id == "match" ? QByteArray(map ? "11111111" : "22222222")
                    : id == "miss"                    ? QByteArray("DEADBEEF")
                                                      : id;
                Commands expected;
                QByteArray label = untouched;
                int on = -1;
                int fetches = 0;
                // The own hut's pack message is acknowledged with TRUE for every identity and
                // changes no label or flag.
                if (role.sender == 5) {
                    expected = {ok + " TRUE"};
                } else if (role.state == "CLIENT" && role.hostSlot == role.sender) {
                    // OFF means no pack: the answer is TRUE and the hut flag goes off.
                    if (id == "OFF") {
                        expected = {ok + " TRUE"};
                        on = 0;
                    } else if (id == "match") {
                        expected = {ok + " TRUE"};
                        // The label names the installed file whose CRC matched.
                        label = map ? "Mappack: second.kaf" : "Modpack: textures.kaf";
                        on = 1;
                    } else {
                        // Every other identity, 00000000 included, falls here: FALSE, the broken
                        // label and one look-up.
                        expected = {ok + " FALSE"};
                        label = map ? "Mappack: <Broken>" : "modpack: <Broken>";
                        fetches = 1;
                    }
                }
                QTest::addRow("%s, %s, %s", word.constData(), role.name, identity)
                    << word << role.state << role.hostSlot << role.sender << pack << expected << label << on
                    << fetches;
            }
        }
    }
}

void tst_HutMessages::packMessages()
{
    QFETCH(QByteArray, word);
    QFETCH(QByteArray, ownState);
    QFETCH(qint32, ownHostSlot);
    QFETCH(qint32, sender);
    QFETCH(QByteArray, pack);
    QFETCH(Commands, expected);
    QFETCH(QByteArray, label);
    QFETCH(int, hutPackOn);
    QFETCH(int, fetches);

    const bool map = word == "MAPPACK";
    HutTestClient client;
    client.setOwn(5, ownState);
    client.state.own()->HostSlot = ownHostSlot;
    client.addPack(client.packs.InstalledMappacks, "first.kaf", "0A0B0C0D");
    client.addPack(client.packs.InstalledMappacks, "second.kaf", "11111111");
    client.addPack(client.packs.InstalledModpacks, "textures.kaf", "22222222");
    // A flag the message must leave alone starts set, so that "unchanged" shows.
    client.state.Hut.HutMappackOn = true;
    client.state.Hut.HutModpackOn = true;
    QList<QByteArray> fetched;
    // The look-up records each CRC asked for and answers with an address built from it, so every
    // miss in this test gets one.
    auto fetch = [&fetched](const QByteArray &crc) {
        fetched.append(crc);
        return QByteArray("http://packs.example/" + crc + ".zip");
    };
    client.messages.setFetchMappackInfo(fetch);
    client.messages.setFetchModpackInfo(fetch);
    QSignalSpy mapInfo(&client.events, &LobbyEvents::mappackInfoChanged);
    QSignalSpy modInfo(&client.events, &LobbyEvents::modpackInfoChanged);
    QVERIFY(client.connectTo(*m_server));

    m_server->send(0, word + ' ' + QByteArray::number(sender) + ' ' + pack);
    // The info signal of the message's kind marks the message as handled.
    QTRY_COMPARE_WITH_TIMEOUT(int((map ? mapInfo : modInfo).size()), 1, 5000);

    QCOMPARE(sentAfterVersion(*m_server, client), expected);
    const UserRecord *host = client.state.Users.at(sender);
    // The sender's record keeps the raw pack value in every row, whether or not an answer was
    // sent.
    QCOMPARE(map ? host->Mappack : host->Modpack, pack);
    const HutPanels::State &panels = client.panels.state();
    QCOMPARE(map ? panels.lblmappack : panels.lblModPack, label);
    const bool flag = map ? client.state.Hut.HutMappackOn : client.state.Hut.HutModpackOn;
    // -1 expects the starting true; otherwise 1 means on and 0 means off.
    QCOMPARE(flag, hutPackOn == -1 ? true : hutPackOn == 1);
    QCOMPARE(int(fetched.size()), fetches);
    // The signal of the other kind must not fire.
    QCOMPARE(int((map ? modInfo : mapInfo).size()), 0);
    if (fetches) {
        // The look-up gets the CRC exactly as the message sent it.
        QCOMPARE(fetched.first(), pack);
        if (map) {
            QVERIFY(panels.PBMapDLVisible);
            QVERIFY(panels.lblMappackURLVisible);
            QVERIFY(panels.cmdDLMAPEnabled);
            QCOMPARE(panels.lblMappackURL, "http://packs.example/" + pack + ".zip");
        } else {
            QVERIFY(panels.PBModDLVisible);
            QVERIFY(!panels.lblmodpackurlVisible); // never shown by a missing pack
            QVERIFY(panels.cmdDLMODEnabled);
            QCOMPARE(panels.lblmodpackurl, "http://packs.example/" + pack + ".zip");
        }
    } else {
        QVERIFY(!panels.PBMapDLVisible);
        QVERIFY(!panels.PBModDLVisible);
    }
    // No box appears, as the look-up returned an address; in brokenPack it returns none and a box
    // is shown.
    QVERIFY(client.dialogs.questions.isEmpty());
}

// The host's pack message handled while the own packs are scanned again (a
// download just finished, the mod list's refresh): the list before answers,
// so an installed pack is "TRUE", whichever kind is being scanned.
void tst_HutMessages::packMessageDuringARescan_data()
{
    QTest::addColumn<bool>("map");
    QTest::addColumn<bool>("scanMap");
    QTest::newRow("MAPPACK during a map scan") << true << true;
    QTest::newRow("MODPACK during a mod scan") << false << false;
    QTest::newRow("MAPPACK during a mod scan") << true << false;
}

void tst_HutMessages::packMessageDuringARescan()
{
    QFETCH(bool, map);
    QFETCH(bool, scanMap);
    QTemporaryDir folder;
    HutTestClient client;
    // Both folders get alpha.kaf and beta.kaf with different contents, so their CRCs differ.
    client.state.Setup.MappacksFolder = folder.filePath(QStringLiteral("mappacks"));
    client.state.Setup.ModpacksFolder = folder.filePath(QStringLiteral("modpacks"));
    for (const QString &packs : {client.state.Setup.MappacksFolder, client.state.Setup.ModpacksFolder}) {
        QVERIFY(QDir().mkpath(packs));
        for (const char *name : {"alpha", "beta"}) {
            QFile f(packs + QStringLiteral("/%1.kaf").arg(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(name) + (packs == client.state.Setup.MappacksFolder ? " map" : " mod"));
        }
    }
    // The first scans fill the lists; index 1 is beta.kaf, as the label checked below shows.
    client.packs.BuildMappackCrcList();
    client.packs.BuildModpackCrcList();
    const QByteArray crc = (map ? client.packs.InstalledMappacks : client.packs.InstalledModpacks).at(1).Crc;
    client.setOwn(5, "CLIENT");
    client.state.own()->HostSlot = 3;
    // The panels follow the own CLIENT state in hut 3 before the message comes.
    client.panels.followOwnState(QByteArray("CLIENT"), 3);
    QVERIFY(client.connectTo(*m_server));

    // The message comes in while the scan lets the window's events run.
    const QByteArray ok = map ? "MAPPACKOK" : "MODPACKOK";
    bool sent = false;
    // The hook runs before each pack of the rescan. On its first call it sends the message and
    // keeps events running until the client has answered, so the answer is given in the middle of
    // the scan.
    client.packs.setBeforeEachPack([&](const QString &) {
        if (sent)
            return;
        sent = true;
        m_server->send(0, (map ? "MAPPACK 3 " : "MODPACK 3 ") + crc);
        QTRY_VERIFY_WITH_TIMEOUT(m_server->messages(0).contains(ok + " TRUE")
                                     || m_server->messages(0).contains(ok + " FALSE"),
                                 5000);
    });
    // scanMap picks which list is rebuilt; the third row rescans mods while a map message arrives.
    scanMap ? client.packs.BuildMappackCrcList() : client.packs.BuildModpackCrcList();
    QVERIFY(sent);
    // TRUE shows that the list from before the scan answered the message.
    QCOMPARE(sentAfterVersion(*m_server, client), Commands{ok + " TRUE"});
    QCOMPARE(map ? client.panels.state().lblmappack : client.panels.state().lblModPack,
             QByteArray(map ? "Mappack: beta.kaf" : "Modpack: beta.kaf"));
    QVERIFY(map ? client.state.Hut.HutMappackOn : client.state.Hut.HutModpackOn);
    QVERIFY(client.dialogs.questions.isEmpty());
}

void tst_HutMessages::sameCrcTwice()
{
    HutTestClient client;
    client.setOwn(5, "CLIENT");
    client.state.own()->HostSlot = 3;
    // Two installed map packs share one CRC; the label names newer.kaf, the one added last.
    client.addPack(client.packs.InstalledMappacks, "older.kaf", "11111111");
    client.addPack(client.packs.InstalledMappacks, "newer.kaf", "11111111");
    QVERIFY(client.connectTo(*m_server));
    m_server->send(0, "MAPPACK 3 11111111");
    QVERIFY(m_server->waitForMessage(0, "MAPPACKOK TRUE"));
    QCOMPARE(client.panels.state().lblmappack, QByteArray("Mappack: newer.kaf"));
}

void tst_HutMessages::brokenPack()
{
    for (const QByteArray &word : {QByteArray("MAPPACK"), QByteArray("MODPACK")}) {
        const bool map = word == "MAPPACK";
        HutTestClient client;
        client.setOwn(5, "CLIENT");
        client.state.own()->HostSlot = 3;
        // Both look-ups answer with nothing, which is the broken-pack case.
        client.messages.setFetchMappackInfo([](const QByteArray &) { return QByteArray(); });
        client.messages.setFetchModpackInfo([](const QByteArray &) { return QByteArray(); });
        // The server lives for the whole function, so the second client created in the loop is its
        // connection 1.
        QVERIFY(client.connectTo(*m_server, map ? 0 : 1));
        m_server->send(map ? 0 : 1, word + " 3 DEADBEEF");
        QVERIFY(m_server->waitForMessage(map ? 0 : 1, word + "OK FALSE"));
        // A pack with no address asks one box, answers FALSE and hides the download bar.
        QTRY_COMPARE_WITH_TIMEOUT(client.dialogs.questions.size(), 1, 5000);
        QCOMPARE(client.dialogs.questions.first().text,
                 map ? QString("It appears this mappack is broken, report the problem to an admin!")
                     : QString("It appears this modpack is broken, report the problem to an admin!"));
        const HutPanels::State &s = client.panels.state();
        QCOMPARE(map ? s.lblMappackURL : s.lblmodpackurl, QByteArray("No download available!"));
        QVERIFY(!(map ? s.PBMapDLVisible : s.PBModDLVisible));
        QCOMPARE(map ? s.lblmappack : s.lblModPack,
                 map ? QByteArray("Mappack: <Broken>") : QByteArray("modpack: <Broken>"));
    }
}

void tst_HutMessages::laterMessagesWaitForTheWebHost()
{
    HutTestClient client;
    client.setOwn(5, "CLIENT");
    client.state.own()->HostSlot = 3;
    int arrivals = 0;
    // Socket reads are counted so the check can tell that later lobby messages reached the client
    // during the slow look-up.
    QObject::connect(&client.connection.WSClient(), &QTcpSocket::readyRead, [&arrivals] { ++arrivals; });
    QSignalSpy modInfo(&client.events, &LobbyEvents::modpackInfoChanged);

    bool laterArrivedDuringWait = false;
    // This starts true so the check fails if the look-up never ran.
    bool handledDuringWait = true;
    client.messages.setFetchMappackInfo([&](const QByteArray &) {
        // The web host is slow; meanwhile the lobby sends more.
        QTcpSocket &socket = client.connection.WSClient();
        const int before = arrivals;
        m_server->send(0, "FRIENDLY 3 ON");
        m_server->send(0, "MODPACK 3 OFF");
        // A nested loop, polled every 5 ms, quits as soon as the later messages arrive, or after 5
        // seconds.
        QEventLoop wait;
        QTimer poll;
        auto arrived = [&] { return arrivals > before || socket.bytesAvailable() > 0; };
        QObject::connect(&poll, &QTimer::timeout, &wait, [&] {
            if (arrived())
                wait.quit();
        });
        poll.start(5);
        QTimer::singleShot(5000, &wait, &QEventLoop::quit);
        wait.exec();
        laterArrivedDuringWait = arrived();
        // Neither FRIENDLY nor MODPACK may be handled yet, even though their bytes are in.
        handledDuringWait = client.state.own()->Friendly || !modInfo.isEmpty();
        return QByteArray("http://packs.example/DEADBEEF.zip");
    });
    QVERIFY(client.connectTo(*m_server));
    m_server->send(0, "MAPPACK 3 DEADBEEF");
    QTRY_COMPARE_WITH_TIMEOUT(int(modInfo.size()), 1, 5000);

    // This proves the bytes did arrive during the wait, so the next check is not empty.
    QVERIFY(laterArrivedDuringWait);
    QVERIFY(!handledDuringWait);
    QVERIFY(client.state.own()->Friendly);
    // The order shows the held messages were handled after the map pack's answer.
    QCOMPARE(sentAfterVersion(*m_server, client), (Commands{"MAPPACKOK FALSE", "MODPACKOK TRUE"}));
}

void tst_HutMessages::missingPackFromTheWebHost()
{
    // The real pack information request against our web host, which answers
    // slowly; the lobby's later messages arrive meanwhile and must wait.
    WebHost web;
    QVERIFY(web.listen());
    // The body comes in 8-byte pieces every 30 ms, so the request stays open while the lobby sends
    // more.
    WebHost::Answer slow;
    slow.body = "http://packs.example/DEADBEEF.zip\r\nsome pack\r\n";
    slow.chunkBytes = 8;
    slow.chunkIntervalMs = 30;
    web.serve("/getmappack.php", slow);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    // The web host's address is written into the program folder's ini, where Huts reads it.
    QVERIFY(Ini::WriteIni(SettingsKeys::QxIniPath(program.path()), "general", "webhost", web.hostAndPort()));

    ClientState state;
    state.Setup.ProgramFolder = program.path();
    Dispatcher dispatcher;
    LobbyEvents events;
    FakeDialogs dialogs;
    RecordingChatOutput chat;
    LobbyConnection connection(state, dispatcher);
    InstalledPacks packs(state.Setup, chat);
    // The client is built by hand so that the real pack look-up runs instead of a replaced one.
    Huts huts(state, packs, connection, dialogs, chat, events, 0);
    huts.registerHandlers(dispatcher);
    // growTo(8) makes slots 0 to 7, so slot 3 and own slot 5 exist.
    state.Users.growTo(8);
    state.CurrentUser.OwnSlot = 5;
    state.own()->State = "CLIENT";
    state.own()->HostSlot = 3;
    QSignalSpy modInfo(&events, &LobbyEvents::modpackInfoChanged);

    connection.connectToServer(LobbyServer::host(), m_server->port());
    // The client's VERSION 10 shows the connection is up before the messages are sent.
    QVERIFY(m_server->waitForMessage(0, "VERSION 10"));
    m_server->send(0, "MAPPACK 3 DEADBEEF");
    m_server->send(0, "FRIENDLY 3 ON");
    m_server->send(0, "MODPACK 3 OFF");
    QTRY_COMPARE_WITH_TIMEOUT(int(modInfo.size()), 1, 10000);

    // There is one request, with the message's CRC as its crc query value.
    QCOMPARE(web.requestCount("/getmappack.php"), 1);
    QCOMPARE(web.lastRequest().queryValue("crc"), QByteArray("DEADBEEF"));
    QCOMPARE(huts.panels.state().lblMappackURL, QByteArray("http://packs.example/DEADBEEF.zip"));
    // The label reads broken while the returned address is shown together with the download bar.
    QCOMPARE(huts.panels.state().lblmappack, QByteArray("Mappack: <Broken>"));
    QVERIFY(huts.panels.state().PBMapDLVisible);
    QVERIFY(state.own()->Friendly);
    QVERIFY(dialogs.questions.isEmpty());
    QVERIFY(m_server->waitForMessage(0, "MODPACKOK TRUE"));
    // The whole list must arrive in order: FALSE for the map pack that is not installed, then TRUE
    // for MODPACK OFF.
    QCOMPARE(m_server->messages(0), (Commands{"VERSION 10", "MAPPACKOK FALSE", "MODPACKOK TRUE"}));
}

void tst_HutMessages::optionMessages_data()
{
    QTest::addColumn<QByteArray>("ownState");
    QTest::addColumn<qint32>("ownHostSlot");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("applied");

    struct Receiver
    {
        const char *name;
        QByteArray state;
        qint32 hostSlot;
    };
    const Receiver receivers[] = {
        {"client of the sender", "CLIENT", 3},
        {"client of another host", "CLIENT", 4},
        {"idle, still naming the sender", QByteArray(), 3},
        {"idle elsewhere", QByteArray(), 0},
        {"host, own choice", "HOST", 0},
    };
    for (const Receiver &r : receivers) {
        // A message applies unless the receiver names sender 3 without being its client. Only the
        // "idle, still naming the sender" row is false; for example, the client of another host
        // has hostSlot 4 and gets true.
        const bool applied = !(r.hostSlot == 3 && r.state != "CLIENT");
        for (const char *m : {"USECUSTOMPALS 3 TRUE", "CONSTANT 3 ON", "FRIENDLY 3 ON"}) {
            QByteArray message(m);
            // The host gets messages that name its own slot 5.
            if (r.state == "HOST")
                message.replace(" 3 ", " 5 ");
            // 5 receivers × 3 messages give 15 rows.
            QTest::addRow("%s, %s", m, r.name) << r.state << r.hostSlot << message << applied;
        }
    }
}

void tst_HutMessages::optionMessages()
{
    QFETCH(QByteArray, ownState);
    QFETCH(qint32, ownHostSlot);
    QFETCH(QByteArray, message);
    QFETCH(bool, applied);

    HutTestClient client;
    client.setOwn(5, ownState);
    UserRecord *own = client.state.own();
    own->HostSlot = ownHostSlot;
    // HutPosition 2 is the tribe a client gets when custom colours are switched on.
    own->HutPosition = 2;
    client.state.Hut.SelectedTribe = 0;
    int defaults = 0;
    // Counts the resets to the default tribe colours.
    client.messages.setSetDefaultTribeColours([&defaults] { ++defaults; });
    QVERIFY(client.connectTo(*m_server));

    // The word before the first blank picks which flag to watch.
    const QByteArray word = message.left(message.indexOf(' '));
    auto flag = [&]() {
        return word == "USECUSTOMPALS" ? own->CustomPals : word == "CONSTANT" ? own->ConstantsOn : own->Friendly;
    };
    m_server->send(0, message);
    // The flag is waited for only when the message applies; the other rows check only that it ends
    // off.
    if (applied)
        QTRY_VERIFY_WITH_TIMEOUT(flag(), 5000);
    // Then switched off again by the same sender.
    QByteArray off = message;
    // Turns TRUE into FALSE and ON into OFF, whichever the message holds.
    off.replace(" TRUE", " FALSE").replace(" ON", " OFF");
    m_server->send(0, off);
    // No option message gets an answer here.
    QCOMPARE(sentAfterVersion(*m_server, client), Commands{}); // nothing is answered
    // The flag is off in every row after the second message.
    QVERIFY(!flag());
    const HutPanels::State &s = client.panels.state();
    // These messages show neither the tribe tab nor the settings tab.
    QVERIFY(!s.tribeTabVisible);
    QVERIFY(!s.settingsTabVisible);

    if (word == "USECUSTOMPALS" && applied) {
        const bool client_ = ownState == "CLIENT";
        // The tribe is the user's place in the hut; a host's own choice coming
        // back keeps the colours it has sent.
        QCOMPARE(client.state.Hut.SelectedTribe, qint16(client_ ? 2 : 0));
        // The default colours are set once, except for the host's own choice.
        QCOMPARE(defaults, ownState == "HOST" ? 0 : 1);
        // The lit arrow follows the tribe.
        QVERIFY(s.ArrowVisible[client_ ? 2 : 0]);
    } else {
        QCOMPARE(defaults, 0);
    }
}

void tst_HutMessages::crashRecover()
{
    HutTestClient client;
    client.setOwn(5, "CLIENT");
    client.state.own()->HostSlot = 3;
    // Copies of the record and the panel state taken before the message are compared afterwards.
    const UserRecord before = *client.state.own();
    const HutPanels::State panels = client.panels.state();
    QVERIFY(client.connectTo(*m_server));
    // CRASHRECOVER from the own host changes nothing checked here: no answer, the same CustomPals
    // and the same panels.
    m_server->send(0, "CRASHRECOVER 3 TRUE");
    QCOMPARE(sentAfterVersion(*m_server, client), Commands{});
    QCOMPARE(client.state.own()->CustomPals, before.CustomPals);
    QVERIFY(client.panels.state() == panels);
}

QTEST_MAIN(tst_HutMessages)
#include "tst_hutmessages.moc"
