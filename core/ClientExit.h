#pragma once
#include "core/GameSession.h"

#include <QString>
#include <functional>

class Dialogs;

// The exit guard both main windows call on a close request, and the error
// report's Cancel. While a game is under way (from the launch's first step
// until its files are back after the game) leaving would count the game as a
// loss and leave the game folder changed, so the exit is refused with a
// message and nothing changes; the launch goes on and the game is watched.
class ClientExit
{
public:
    struct Hooks
    {
        std::function<GameSession::Phase()> gamePhase;
        // True while a lobby message is being handled: an exit asked for in an
        // event run inside it (the launch's) never waits on a box.
        std::function<bool()> handlingMessage;
        // First once the exit is taken: no lobby handler, queued step or box
        // runs any more, and every wait ends.
        std::function<void()> stopEverything;
        std::function<void()> saveBadWordList;    // langlist.dat from FrmLanguageList
        // Hides every window: lobby, login, smileys, error, splash, word list.
        // They are destroyed with the client once the event loop has ended.
        std::function<void()> unloadWindows;
        std::function<void()> quit;               // ends the event loop
    };

    static constexpr char RunningMessage[]
        = "Populous is running! Can't exit the client! Don't try to close the qx in any other "
          "way or the current game will count as a loss!";

    ClientExit(Dialogs &dialogs, Hooks hooks);

    // False when refused (the close request is to be cancelled); true when the
    // program is ending. A second call after a successful one does nothing.
    // It may come at any moment, start-up included: whatever waits then
    // (a page, a box) ends, and the caller goes no further.
    bool ExitClient();
    // The same exit asked from outside the windows (a termination signal,
    // handled as an event): a refusal's message is shown without waiting for
    // its OK.
    bool endRequested();
    bool exiting() const { return m_exiting; }

private:
    bool exit(bool waitForOk);

    Dialogs &m_dialogs;
    Hooks m_hooks;
    bool m_exiting = false;
};
