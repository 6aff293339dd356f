#include "core/ClientExit.h"

#include "platform/Dialogs.h"

ClientExit::ClientExit(Dialogs &dialogs, Hooks hooks)
    : m_dialogs(dialogs)
    , m_hooks(std::move(hooks))
{
}

bool ClientExit::ExitClient()
{
    return exit(true);
}

bool ClientExit::endRequested()
{
    return exit(false);
}

bool ClientExit::exit(bool waitForOk)
{
    if (m_exiting)
        return true;
    const GameSession::Phase phase = m_hooks.gamePhase ? m_hooks.gamePhase() : GameSession::Phase::Idle;
    if (phase != GameSession::Phase::Idle) {
        // Only a close asked while the game simply runs waits for the OK: the
        // launch runs inside its lobby message and the game's end inside its
        // timer, and neither may wait on a box.
        const bool handling = m_hooks.handlingMessage && m_hooks.handlingMessage();
        if (waitForOk && phase == GameSession::Phase::Running && !handling)
            m_dialogs.message(QString::fromLatin1(RunningMessage), QString(), Dialogs::Buttons::Ok);
        else
            m_dialogs.open(QString::fromLatin1(RunningMessage), QString(), Dialogs::Buttons::Ok);
        return false;
    }
    m_exiting = true;
    if (m_hooks.stopEverything)
        m_hooks.stopEverything();
    if (m_hooks.saveBadWordList)
        m_hooks.saveBadWordList();
    if (m_hooks.unloadWindows)
        m_hooks.unloadWindows();
    if (m_hooks.quit)
        m_hooks.quit();
    return true;
}
