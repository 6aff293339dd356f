/*
 * Builds a ClientState rooted in a temporary directory and wires a GameWatch and a GameLaunch to
 * recording and fake collaborators, with the launch's handlers registered on the rig's own
 * Dispatcher. Sent commands and every game service call go into one ordered log, so a test can
 * compare the whole sequence. The watch is built before the launch because the launch keeps a
 * reference to it. GameExitProbe puts a ClientExit on the same rig, reading its session phase and
 * dispatcher, and shutting that dispatcher when the exit is taken.
 */
#pragma once
// The game launch and watch with recorders around them, for the core and
// end-to-end tests. Header only.
#include "core/ClientExit.h"
#include "core/ClientState.h"
#include "core/Dispatcher.h"
#include "core/GameLaunch.h"
#include "core/GameWatch.h"
#include "core/PointsLink.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/FakeErrorReporter.h"
#include "tests/fixtures/FakeGameStarter.h"
#include "tests/fixtures/FakeProcessMemory.h"
#include "tests/fixtures/RecordingChatOutput.h"
#include "tests/fixtures/RecordingCommandSink.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <memory>

// A port that was free a moment ago, for the points listener (the fixed 7589
// may be taken by another test running at the same time).
inline quint16 freeLoopbackPort()
{
    // Port 0 lets the system pick a free port. The probe closes it on return, so another process
    // may still take it before the launch binds. If listening fails, serverPort() gives 0.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

struct GameTestRig
{
    static constexpr qint32 HostSlot = 1;
    static constexpr qint32 ClientSlot = 2;

    // The temporary directory and the client and game folders made inside it are removed when the
    // rig is destroyed.
    QTemporaryDir dir;
    ClientState state;
    RecordingCommandSink commands;
    RecordingChatOutput chat;
    FakeErrorReporter errors;
    FakeGameStarter fakeStarter;
    FakeProcessMemory fakeMemory;
    PointsLink points;
    Dispatcher dispatcher;
    std::unique_ptr<GameWatch> watch;
    // Declared after watch, so the launch is destroyed first and never outlives the GameWatch it
    // refers to.
    std::unique_ptr<GameLaunch> launch;
    // Commands and service calls in the order they happened; service calls
    // are written "<Name argument>".
    QList<QByteArray> log;
    // Read by the LocalIP service on each call, so a test can change it after construction.
    QByteArray localIP = "192.0.2.5";

    explicit GameTestRig(GameStarter *starter = nullptr, ProcessMemory *memory = nullptr)
    {
        QDir().mkpath(clientFolder());
        QDir().mkpath(gameFolder());
        state.Setup.ProgramFolder = clientFolder();
        state.Setup.GamePath = gameFolder();
        state.Setup.GamePathWindows = "C:\\Games\\Populous";
        state.Setup.GameExeName = "poptb.exe";
        state.Setup.GameInstalled = true;
        state.Options.CustomRes = false;

        QObject::connect(&commands, &RecordingCommandSink::commandSent,
                         [this](const QByteArray &c) { log.append(c); });
        // Starters or memories passed in are not owned by the rig and must outlive it. With a null
        // argument the rig's own fake is used.
        watch = std::make_unique<GameWatch>(state, commands, chat, errors,
                                            starter ? *starter : fakeStarter,
                                            memory ? *memory : fakeMemory, points, services());
        // Hour-long intervals keep the watch's timers from firing during a test.
        watch->setIntervals(3600000, 3600000, 3600000); // tests tick by hand
        launch = std::make_unique<GameLaunch>(state, commands, chat,
                                              starter ? *starter : fakeStarter, points, *watch);
        launch->setPointsPort(freeLoopbackPort());
        launch->registerHandlers(dispatcher);
    }

    QString clientFolder() const { return dir.filePath(QStringLiteral("client")); }
    QString gameFolder() const { return dir.filePath(QStringLiteral("game")); }
    QString pointsFile() const { return watch->pointsFile(); }

    GameServices services()
    {
        GameServices s;
        // Builds a service that only logs its name, so note("events") appends "<events>". The name
        // pointer is captured as is, so it must stay valid, as a literal does.
        auto note = [this](const char *name) { return [this, name]() { log.append('<' + QByteArray(name) + '>'); }; };
        s.InstallMappack = [this](const QByteArray &crc) { log.append("<InstallMappack " + crc + '>'); };
        s.InstallModpack = [this](const QByteArray &crc) { log.append("<InstallModpack " + crc + '>'); };
        s.BackupPackLevelHeaders = note("BackupPackLevelHeaders");
        // Returns true, so callers always see the palette install succeed.
        s.InstallTribePalettes = [this]() { log.append("<InstallTribePalettes>"); return true; };
        s.RestorePaletteFiles = note("RestorePaletteFiles");
        s.RestoreLevelHeaderFiles = note("RestoreLevelHeaderFiles");
        s.RestoreMapBackup = note("RestoreMapBackup");
        s.RestoreModBackup = note("RestoreModBackup");
        s.RestoreConstants = note("RestoreConstants");
        s.PatchGameResolution = note("PatchGameResolution");
        s.ClosePingHost = note("ClosePingHost");
        s.ClosePingProbe = note("ClosePingProbe");
        s.HideGamePanel = note("HideGamePanel");
        s.LocalIP = [this]() { return localIP; };
        s.ProcessEvents = note("events");
        return s;
    }

    // The own user as host (slot 1) or as client (slot 2) of host slot 1.
    UserRecord &setUpHut(bool asHost)
    {
        UserRecord *host = state.Users.growTo(HostSlot);
        UserRecord *client = state.Users.growTo(ClientSlot);
        // Fetched again after the second growTo, so the host pointer is taken after the list last
        // grew.
        host = state.Users.at(HostSlot);
        host->Name = "hosting_hal";
        host->State = "HOST";
        host->HostSlot = HostSlot;
        host->ExternalIP = "203.0.113.9";
        host->Mappack = "1234ABCD";
        host->Modpack = "OFF";
        client->Name = "joining_jo";
        client->State = "CLIENT";
        client->HostSlot = HostSlot;
        client->ExternalIP = "198.51.100.4";
        client->Mappack = "00000000";
        client->Modpack = "00000000";
        state.CurrentUser.OwnSlot = asHost ? HostSlot : ClientSlot;
        if (asHost)
            host->ExternalIP = "198.51.100.4";
        return *state.own();
    }

    // The points port as decimal text, so 51234 gives "51234", for matching against logged command
    // text.
    QByteArray portText() const { return QByteArray::number(launch->pointsPort()); }
};

// The client's exit guard on a rig's game session: the exit a window's close
// or a termination signal asks for. Taking the exit shuts the rig's
// dispatcher, as the client's exit does.
struct GameExitProbe
{
    FakeDialogs dialogs;
    bool taken = false;
    ClientExit exit;

    explicit GameExitProbe(GameTestRig &rig)
        : exit(dialogs, {.gamePhase = [&rig] { return rig.state.Game.Session.phase(); },
                         .handlingMessage = [&rig] { return rig.dispatcher.isHandling(); },
                         .stopEverything = [this, &rig] {
                             // Set before the dispatcher is shut, so a test can tell whether the
                             // exit went through.
                             taken = true;
                             rig.dispatcher.shut();
                         },
                         .saveBadWordList = [] {},
                         .unloadWindows = [] {},
                         .quit = [] {}})
    {
    }

    // True goes through the termination-signal path and false through the window-close path; the
    // exit's answer is returned as is.
    bool ask(bool bySignal) { return bySignal ? exit.endRequested() : exit.ExitClient(); }
};
