#include "lobby/FloodLock.h"

#include "core/ClientState.h"
#include "core/LobbyEvents.h"

#include <limits>

FloodLock::FloodLock(ClientState &state, LobbyEvents &events, const FloodLockMarker &marker,
                     QObject *parent)
    : QObject(parent), m_state(state), m_marker(marker)
{
    m_timer.setInterval(WindowMs);
    connect(&m_timer, &QTimer::timeout, this, &FloodLock::tmrMsgDisable_Timer);
    connect(&events, &LobbyEvents::userListChanged, this, &FloodLock::followOwnRecord);
    connect(&events, &LobbyEvents::userChanged, this, [this](qint32 slot) {
        if (slot == m_state.CurrentUser.OwnSlot)
            followOwnRecord();
    });
}

UserRecord &FloodLock::own()
{
    if (UserRecord *r = m_state.own())
        return *r;
    return m_detached;
}

void FloodLock::enableTimer()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void FloodLock::restoreFromMarker()
{
    if (!m_marker.exists())
        return;
    UserRecord &me = own();
    // A first line that is no number keeps the seconds but still locks.
    if (const std::optional<qint32> seconds = m_marker.readSeconds())
        me.LockSeconds = *seconds;
    me.SendLocked = true;
}

bool FloodLock::isLocked() const
{
    const UserRecord *r = m_state.own();
    return r ? r->SendLocked : m_detached.SendLocked;
}

bool FloodLock::countLine()
{
    UserRecord &me = own();
    me.RecentLines = qint16(me.RecentLines + 1);
    if (me.RecentLines <= MaxLinesPerWindow)
        return false;
    me.Offences += 1;
    me.SendLocked = true;
    me.LockSeconds = me.Offences * 10;
    const qint32 seconds = me.LockSeconds;
    m_marker.SaveFloodLock(seconds);
    m_shown = true;
    Q_EMIT lockStarted(seconds);
    return true;
}

void FloodLock::tmrMsgDisable_Timer()
{
    UserRecord &me = own();
    if (!me.SendLocked) {
        me.RecentLines = 0;
        m_timer.setInterval(WindowMs);
        return;
    }
    // A marker may say anything: its lowest number ends the lock instead of
    // wrapping round to the highest.
    if (me.LockSeconds > std::numeric_limits<qint32>::min())
        me.LockSeconds -= 1;
    const qint32 left = me.LockSeconds;
    const bool over = left < 1;
    if (over) {
        me.RecentLines = 0;
        me.SendLocked = false;
    }
    m_timer.setInterval(CountdownMs);
    m_shown = true;
    Q_EMIT countdown(countdownText(left));
    if (over) {
        endShownLock();
        m_marker.remove();
    }
}

void FloodLock::followOwnRecord()
{
    // What stood in for a missing record goes with the table it stood in for.
    m_detached = UserRecord();
    // A new record holds no lock of the old one: the input is given back now,
    // not by a countdown that now runs (if at all) on another record.
    if (m_shown && !isLocked())
        endShownLock();
}

void FloodLock::endShownLock()
{
    m_shown = false;
    Q_EMIT lockEnded();
}

QByteArray FloodLock::countdownText(qint32 seconds)
{
    return "[Send Messages Disabled: " + QByteArray::number(seconds) + " ] - Don't Spam!";
}
