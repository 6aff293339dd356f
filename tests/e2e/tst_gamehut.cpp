// Two clients and the development lobby's hut logic on loopback, from hosting
// a hut to the restored game folders: one hosts a hut with a map pack, a mod
// pack and custom tribe colours, the other joins; the host launches, both
// install the packs and palettes and start the fake game, the games report
// their joins, send traffic and end, both clients report and put the game
// folders back byte for byte. Each client has its own points port (test only:
// one machine cannot hold 127.0.0.1:7589 twice); the hut ping uses a free port.
#include "core/ClientState.h"
#include "core/Dispatcher.h"
#include "core/FindGamePath.h"
#include "core/GameLaunch.h"
#include "core/GameWatch.h"
#include "core/Huts.h"
#include "core/LobbyConnection.h"
#include "core/LobbyEvents.h"
#include "core/LobbyProtocol.h"
#include "core/PointsLink.h"
#include "core/UserStateHandlers.h"
#include "core/util/Ini.h"
#include "core/util/SettingsKeys.h"
#include "packs/PackInstaller.h"
#include "packs/TribePalettes.h"
#include "platform/LinuxGameStarter.h"
#include "platform/LinuxProcessMemory.h"
#include "platform/WineRegistry.h"
#include "tests/e2e/HutGameFlow.h"
#include "tests/e2e/HutWiring.h"
#include "tests/e2e/PackGameServices.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/FakeErrorReporter.h"
#include "tests/fixtures/FakeGameFolder.h"
#include "tests/fixtures/FakeMacAddress.h"
#include "tests/fixtures/FreePort.h"
#include "tests/fixtures/HutLobby.h"
#include "tests/fixtures/LobbyServer.h"
#include "tests/fixtures/ProcessMemoryProbe.h"
#include "tests/fixtures/WebHost.h"
#include "tests/fixtures/WinePrefix.h"
#include "tests/packs/InstallFixture.h"

#include <QtTest>
#include <memory>

using namespace HutGameFlow;
using namespace InstallTest;

namespace {

// Members are built in declaration order, so state and dispatcher exist before connection,
// protocol and userState take references to them. The unique_ptr parts are made in the constructor
// body because they need the game path and the huts first.
struct Client
{
    Fixture files;
    ClientState state;
    Dispatcher dispatcher;
    LobbyEvents events;
    LobbyConnection connection{state, dispatcher};
    FakeMacAddress mac{QByteArray("\x00\x16\x3e\x01\x02\x03", 6)};
    LobbyProtocol protocol{state, connection, mac};
    FakeDialogs dialogs;
    UserStateHandlers userState{state, connection, events};
    FakeErrorReporter errors;
    LinuxGameStarter starter{QString()};
    LinuxProcessMemory memory;
    PointsLink points;
    std::unique_ptr<Huts> huts;
    std::unique_ptr<PackInstaller> installer;
    std::unique_ptr<GameWatch> watch;
    std::unique_ptr<GameLaunch> launch;
    std::unique_ptr<FakeGameFolder> game;

    // The steps run in this order for these reasons: the game path is found before Setup is copied
    // into state; the ini is written before the huts start; the installer is built before the
    // services that use it; and the watch is built before the launch that takes it.
    Client(const QByteArray &name, const QByteArray &exeName, quint16 pingPort, const QByteArray &webHost)
    {
        // The game folder of a Wine prefix, found through its system.reg.
        FindGamePath(WineRegistry(makeWinePrefix(files.root.path())), dialogs, files.setup);
        files.setup.GameExeName = exeName;
        // Copied only after FindGamePath and the executable name have filled files.setup.
        state.Setup = files.setup;
        state.CurrentUser.Name = name;
        state.CurrentUser.PasswordHash = "0123456789abcdef0123456789abcdef";
        // Puts the web fixture's address in the program folder's ini under general/webhost.
        Ini::WriteIni(SettingsKeys::QxIniPath(state.Setup.ProgramFolder), "general", "webhost", webHost);
        game = std::make_unique<FakeGameFolder>(state.Setup.GamePath, files.root.path());

        startHuts(*this, files.packs, files.chat, pingPort);

        installer = std::make_unique<PackInstaller>(state.Setup, files.packs, connection, files.chat);
        // These lambdas capture this, so they are valid only while this Client stays alive at its
        // address.
        GameServices s = packGameServices(state, *installer, huts->colours, files.chat);
        s.ClosePingHost = [this] { huts->ping.ClosePingHost(); };
        s.ClosePingProbe = [this] { huts->ping.ClosePingProbe(); };
        s.HideGamePanel = [this] { huts->panels.hideGamePanel(); };
        s.LocalIP = [this] { return connection.LocalIP(); };
        watch = std::make_unique<GameWatch>(state, connection, files.chat, errors, starter, memory, points, s);
        watch->setIntervals(100, 400, 20); // six join ticks outlast a slow start
        launch = std::make_unique<GameLaunch>(state, connection, files.chat, starter, points, *watch);
        launch->setPointsPort(freePort());
        // Registered last, once the launch is fully set up, so the dispatcher never reaches a
        // half-built launch.
        launch->registerHandlers(dispatcher);
    }

    const UserRecord *user(qint32 slot) const { return state.Users.at(slot); }
};

} // namespace

class tst_GameHut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostJoinPlayAndRestore();
};

void tst_GameHut::hostJoinPlayAndRestore()
{
    if (!FakeGameFolder::available())
        QSKIP("the fake game is not built");
    if (memoryAccessDenied())
        QSKIP("the kernel denies access to another process's memory here (ptrace scope)");

    LobbyServer lobby;
    QVERIFY(listenAsHutLobby(lobby));
    WebHost web;
    QVERIFY(web.listen());

    // Both clients share one ping port: the host listens on it and the joiner probes it.
    const quint16 pingPort = freePort();
    Client host("Host", "poptb.exe", pingPort, web.hostAndPort());
    Client joiner("Joiner", "d3dpoptb.exe", pingPort, web.hostAndPort());
    QList<Client *> clients{&host, &joiner};
    for (Client *c : clients)
        writeHutGameFiles(c->files, QStringLiteral("pal0-1.dat"));

    // One map pack and one mod pack, the same bytes in both clients.
    const HutPacks packs = addHutPacks(host.files);
    const QByteArray mapCrc = packs.mappack;
    const QByteArray modCrc = packs.modpack;
    sharePack(host.files, joiner.files, "mappacks", host.files.packs.InstalledMappacks.first().FileName);
    sharePack(host.files, joiner.files, "modpacks", host.files.packs.InstalledModpacks.first().FileName);
    joiner.files.packs.InstalledMappacks = host.files.packs.InstalledMappacks;
    joiner.files.packs.InstalledModpacks = host.files.packs.InstalledModpacks;

    const QMap<QString, QString> plays{{"join_delay_ms", "50"}, {"payload", "TRAFFIC "},
                                       {"payload_size", "300"}, {"exit_after_ms", "4000"}};
    QList<Snapshot> before;
    for (Client *c : clients) {
        // The snapshot is taken after the install, so the installed fake executable is part of the
        // baseline.
        QVERIFY(c->game->install(QString::fromLatin1(c->state.Setup.GameExeName), plays));
        before.append(snapshot(c->state.Setup.GamePath));
    }

    connectHostThenJoiner(lobby, host, joiner);
    // A failed check inside connectHostThenJoiner returns only from that helper, so the test
    // checks for the failure here.
    if (QTest::currentTestFailed())
        return;

    // Host a hut with both packs and custom colours; the joiner takes place 1.
    host.huts->hosting.Player_Click(1, QByteArray());
    QTRY_COMPARE_WITH_TIMEOUT(joiner.user(1) ? joiner.user(1)->State : QByteArray(), QByteArray("HOST"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(host.huts->panels.state().cmdlaunchVisible, 5000);
    host.huts->options.chkMappack_Click(true);
    host.huts->options.chkModPack_Click(true);
    host.huts->colours.setColour(0, 0, 0x0000FF);
    host.huts->options.chkTribeColors_Click(true);
    QTRY_COMPARE_WITH_TIMEOUT(host.user(1)->Modpack, modCrc, 5000);
    QCOMPARE(host.user(1)->Mappack, mapCrc);
    joiner.huts->hosting.lstHuts_DblClick({true, false, "empty1_1", "h1", "1"});
    QTRY_COMPARE_WITH_TIMEOUT(host.user(2) ? host.user(2)->State : QByteArray(), QByteArray("CLIENT"), 5000);
    // The joiner's pack answers may take longer, so these waits allow 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(host.user(2)->HasMappack, QByteArray("TRUE"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(host.user(2)->HasModpack, QByteArray("TRUE"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(joiner.state.own()->CustomPals, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(joiner.huts->colours.colour(0, 0), 0x0000FF, 5000);
    QVERIFY(joiner.huts->ping.PingProbeConnected());

    // Launch: both games run, join, talk to their clients and end.
    QVERIFY(host.huts->options.cmdlaunch_Click());
    for (int i = 0; i < clients.size(); ++i)
        QVERIFY(lobby.waitForMessage(i, "POPULOUS OFF", 30000));

    const QList<QByteArray> hostExpected = hostGameMessages();
    const QList<QByteArray> joinExpected = joinGameMessages();
    for (int i = 0; i < clients.size(); ++i) {
        Client &c = *clients[i];
        QTRY_VERIFY_WITH_TIMEOUT(!c.state.Game.Session.underWay(), 5000);
        // Host and joiner each send their own expected sequence of game messages.
        QCOMPARE(gameMessages(lobby.messages(i)), i == 0 ? hostExpected : joinExpected);
        QCOMPARE(difference(before[i], snapshot(c.state.Setup.GamePath)), QString());
        QVERIFY(!c.state.Game.Session.underWay());
        // A run without faults leaves the error reporter untouched.
        QVERIFY(c.errors.calls.isEmpty());
        QVERIFY(c.files.chat.hasSystemMessage("Tribe Colors Successfully Setup!"));
    }
    const auto runcomm = [&lobby](int client) { return firstWith(lobby.messages(client), "RUNCOMM "); };
    QCOMPARE(runcomm(0), "RUNCOMM C:\\Games\\Populous\\poptb.exe /h tcp /n2 /dIP127.0.0.1:"
                             + QByteArray::number(host.launch->pointsPort()) + " /boundip 127.0.0.1 /externip 127.0.0.1");
    QCOMPARE(runcomm(1), "RUNCOMM C:\\Games\\Populous\\d3dpoptb.exe /j tcp 127.0.0.1 /n2 /dIP127.0.0.1:"
                             + QByteArray::number(joiner.launch->pointsPort())
                             + " /boundip 127.0.0.1 /externip 127.0.0.1");
    QCOMPARE(host.game->value("patched").toInt(), 77);
    QCOMPARE(joiner.game->value("patched").toInt(), 87);
    QVERIFY(host.game->value("answer").startsWith("OK"));
    QVERIFY(joiner.game->value("answer").startsWith("OK"));
    // After the game, the host's ping listener is closed and the joiner's probe is disconnected.
    QVERIFY(!host.huts->ping.PingHostListening());
    QVERIFY(!joiner.huts->ping.PingProbeConnected());
}

QTEST_MAIN(tst_GameHut)
#include "tst_gamehut.moc"
