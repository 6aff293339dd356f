#pragma once
#include "platform/UrlDownload.h"

#include <QObject>

class QEvent;

// What the windows take while a page is awaited. The wait runs a local event
// loop (UrlDownload) in which the windows repaint and timers, transfers and
// lobby bytes go on. What may run in it besides: a window's close, which ends
// the client there and then as a termination signal does. What may not: the
// player's clicks, keys, wheel turns and touches. They would act on a screen
// the page is about to change (a server list refilled, a catalogue arriving,
// a panel appearing), so they are dropped, never kept for afterwards, and
// the pointer shows the busy cursor until the last wait has ended (within
// the page bound of its start). Input comes back with the end of the wait,
// and then acts on what is on screen.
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
