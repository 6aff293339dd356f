#pragma once
#include "platform/UrlDownload.h"

#include <QObject>

class QEvent;

// What runs while a page is awaited, and what does not. The wait runs a
// local event loop (UrlDownload) in which the windows repaint, timers and
// transfers go on and lobby bytes are read; the lobby's messages are handled
// after the wait, in their order (Dispatcher), and a step that needs a page
// of its own starts it only then (UrlDownload::whenNotWaiting), so no wait
// ever runs inside another. A window's close goes through at once and ends
// the client there and then, as a termination signal does. The player's
// clicks, keys, wheel turns and touches do not: they would act on a screen
// the page is about to change (a server list refilled, a catalogue arriving,
// a panel appearing), so this gate drops them, never keeping them for
// afterwards, and the pointer shows the busy cursor until the last wait has
// ended (within the page bound of its start). Input given then acts on what
// is on screen.
class PageWaitGate : public QObject, private UrlDownload::WaitWatcher
{
    Q_OBJECT
public:
    explicit PageWaitGate(QObject *parent = nullptr);
    ~PageWaitGate() override;

    bool waiting() const { return m_waiting; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    void waitBegan() override;
    void waitEnded() override;

    bool m_waiting = false;
    // Buttons pressed during a wait: their releases, even after it, go
    // nowhere either, so that no half of a click given then is ever acted on.
    Qt::MouseButtons m_droppedPresses;
};
