#include "core/GameLaunch.h"

#include "core/ClientState.h"
#include "core/Dispatcher.h"
#include "core/GameWatch.h"
#include "core/LobbyMessage.h"
#include "core/PointsLink.h"
#include "core/api/ChatOutput.h"
#include "core/api/CommandSink.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "core/util/WinPath.h"
#include "platform/GameProcess.h"

#include <QCoreApplication>

GameLaunch::GameLaunch(ClientState &state, CommandSink &commands, ChatOutput &chat,
                       GameStarter &starter, PointsLink &points, GameWatch &watch,
                       QObject *parent)
    : QObject(parent), m_state(state), m_commands(commands), m_chat(chat), m_starter(starter),
      m_points(points), m_watch(watch)
{
}

GameServices &GameLaunch::services()
{
    return m_watch.services();
}

void GameLaunch::registerHandlers(Dispatcher &dispatcher)
{
    m_dispatcher = &dispatcher;
    dispatcher.on("EAEXECHOST", [this](const LobbyMessage &m) { EAEXECHOST(m); });
    dispatcher.on("EAEXECJOIN", [this](const LobbyMessage &m) { EAEXECJOIN(m); });
    dispatcher.on("EAEXECHOSTWARP", [this](const LobbyMessage &m) { EAEXECHOSTWARP(m); });
}

QByteArray GameLaunch::GameCommandLine(const CommandLineParts &parts)
{
    QByteArray line = parts.exePath;
    if (parts.host) {
        line += " /h tcp /n" + parts.word1;
    } else {
        line += " /j tcp " + parts.word2 + " /n" + parts.word1;
    }
    line += " /dIP127.0.0.1:" + QByteArray::number(parts.pointsPort) + " /boundip ";
    line += parts.localIP;
    line += " /externip ";
    line += parts.externalIP;
    return line;
}

QByteArray GameLaunch::GameExePath() const
{
    if (!m_state.Setup.GameExePath.isEmpty())
        return m_state.Setup.GameExePath;
    QByteArray path = m_state.Setup.GamePathWindows;
    if (!path.endsWith('\\'))
        path += '\\';
    return path + m_state.Setup.GameExeName;
}

void GameLaunch::processEvents()
{
    if (services().ProcessEvents)
        services().ProcessEvents();
    else
        QCoreApplication::processEvents();
}

bool GameLaunch::StartPointsLog(quint16 port)
{
    m_state.Game.CheatDetected = false;
    m_state.Game.PointsLogFile = m_watch.pointsFile();
    if (m_points.StartPointsLog(m_state.Game.PointsLogFile, port))
        return true;
    m_chat.AddSystemMessage("The game link could not be opened on 127.0.0.1:"
                            + QByteArray::number(port) + ", no point report this game.");
    return false;
}

void GameLaunch::EAEXECHOST(const LobbyMessage &message)
{
    launch(message, true);
}

void GameLaunch::EAEXECJOIN(const LobbyMessage &message)
{
    launch(message, false);
}

bool GameLaunch::refusedForLeftHut()
{
    if (!services().HutLeft || !services().HutLeft())
        return false;
    m_chat.AddSystemMessage("You are in no hut (you left it, or its game is over): the launch message is ignored.");
    return true;
}

void GameLaunch::EAEXECHOSTWARP(const LobbyMessage &)
{
    if (refusedForLeftHut())
        return;
    // A hut becomes a warp hut while its host's game runs: this starts no
    // game, so it is never a second launch. It closes the ping host and tells
    // the server the host is gaming.
    if (services().ClosePingHost)
        services().ClosePingHost();
    // No game is started here, so an exit is taken during this run unless
    // the own game is under way; once taken, nothing more is sent.
    processEvents();
    if (m_dispatcher && m_dispatcher->isShut())
        return;
    m_commands.SendCommand("BEGAMING");
}

// The launch lets events run in the language step of the map pack install
// and, for a host, after the installs and after the start. Lobby messages wait
// for the launch (it is their handler); clicks, timers and ends run there. The
// session is under way from the first step, so an exit or a second launch is
// refused meanwhile, and records are looked up afresh after each run.
void GameLaunch::launch(const LobbyMessage &message, bool host)
{
    GameSession &session = m_state.Game.Session;
    if (session.underWay()) {
        m_chat.AddSystemMessage("A game is already running: the new launch message is ignored.");
        return;
    }
    if (refusedForLeftHut())
        return;
    session.begin(host ? "HOST" : "CLIENT");
    // Colours still waiting in the editor go before anything of the launch.
    if (services().FlushTribeColours)
        services().FlushTribeColours();

    const auto own = [this]() { return m_state.own(); };
    const auto hutHost = [this, host]() -> const UserRecord * {
        const UserRecord *self = m_state.own();
        if (host || !self)
            return self;
        return m_state.Users.at(self->HostSlot);
    };

    if (host) {
        if (services().ClosePingHost)
            services().ClosePingHost();
    } else if (services().ClosePingProbe) {
        services().ClosePingProbe();
    }

    m_commands.SendCommand("PATH " + m_state.Setup.GamePathWindows);
    m_commands.SendCommand("APPPATH " + CodePage::fromUnicode(m_state.Setup.ProgramFolder));
    if (host)
        m_commands.SendCommand("INSTALLING!");

    // The hut's packs as the launch found them: the game's packs, whatever a
    // message says later.
    const QByteArray mappack = hutHost() ? hutHost()->Mappack : QByteArray();
    const QByteArray modpack = hutHost() ? hutHost()->Modpack : QByteArray();
    // A failing install undoes itself and reports; the game starts without it.
    if (services().InstallMappack)
        services().InstallMappack(mappack);
    if (services().InstallModpack)
        services().InstallModpack(modpack);
    if (own() && own()->CustomPals) {
        if (services().InstallTribePalettes)
            services().InstallTribePalettes();
        m_chat.AddSystemMessage("Setting Up Tribe Colors..");
    }
    if (!m_state.Hut.HutMappackOn && services().BackupPackLevelHeaders) {
        services().BackupPackLevelHeaders();
        session.levelHeadersBackedUp();
    }
    if (host)
        processEvents();

    m_commands.SendCommand("BEGAMING");
    StartPointsLog(m_pointsPort);

    // A missing word or own record leaves the command line empty, and an
    // empty command line starts nothing.
    QByteArray commandLine;
    const bool wordsPresent = host ? message.has(1) : (message.has(1) && message.has(2));
    if (own() && wordsPresent) {
        CommandLineParts parts;
        parts.exePath = GameExePath();
        parts.host = host;
        parts.word1 = message.word(1);
        parts.word2 = message.word(2);
        parts.localIP = services().LocalIP ? services().LocalIP() : QByteArray();
        parts.externalIP = own()->ExternalIP;
        parts.pointsPort = m_pointsPort;
        commandLine = GameCommandLine(parts);
    }
    m_commands.SendCommand("EXEFILE " + GameExePath());
    m_commands.SendCommand("RUNCOMM " + commandLine);

    if (!startGame(commandLine))
        return;

    m_commands.SendCommand("POPULOUS ON");
    if (host)
        processEvents();
    m_state.Game.JoinCheckTicks = 0;
    if (services().HideGamePanel)
        services().HideGamePanel();
    // A game that ended meanwhile is seen at the watch's first tick.
    m_watch.watchGame(m_state.Game.GamePid);
}

bool GameLaunch::startGame(const QByteArray &commandLine)
{
    const GameSetup &setup = m_state.Setup;
    const QString executable = GameFolder::resolve(setup.GamePath, setup.GameExeName);
    GameStarter::Started started;
    if (setup.GamePath.isEmpty() || !Files::DirExists(setup.GamePath)) {
        started.error = QStringLiteral("the game folder is not known");
    } else if (commandLine.isEmpty()) {
        started.error = QStringLiteral("no command line");
    } else {
        // The switches after the executable, as the game reads its command line.
        const QByteArray tail = commandLine.mid(GameExePath().size());
        QStringList arguments;
        for (const QByteArray &word : tail.split(' ')) {
            if (!word.isEmpty())
                arguments.append(CodePage::toUnicode(word));
        }
        started = m_starter.start(executable, arguments, setup.GamePath);
    }
    if (started.ok) {
        m_state.Game.GamePid = started.pid;
        Q_EMIT gameStarted(started.pid);
        return true;
    }

    m_state.Game.GamePid = -1;
    m_chat.AddSystemMessage("The game could not be started: " + CodePage::fromUnicode(executable)
                            + (started.error.isEmpty() ? QByteArray()
                                                       : " (" + CodePage::fromUnicode(started.error) + ")"));
    m_points.closeSockets();
    m_points.closeLog();
    m_state.Game.Session.ending();
    m_watch.RestoreGameFiles();
    if (UserRecord *self = m_state.own())
        self->CustomPals = false;
    m_state.Game.Session.ended();
    m_commands.SendCommand("BEIDLE");
    // The client leaves the hut itself: a later launch message for it starts nothing.
    if (services().LeaveHut)
        services().LeaveHut();
    Q_EMIT startFailed(executable);
    return false;
}
