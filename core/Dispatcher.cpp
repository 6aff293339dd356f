#include "core/Dispatcher.h"

#include "platform/UrlDownload.h"

#include <QElapsedTimer>

#include <utility>

Dispatcher::Dispatcher() : m_self(std::make_shared<Dispatcher *>(this)) {}

Dispatcher::~Dispatcher()
{
    // Holds still kept somewhere find no dispatcher to let go of.
    *m_self = nullptr;
    shut();
}

void Dispatcher::shut()
{
    m_shut = true;
    // Taken out of the queue before they go: a posted step may own a hold,
    // whose release then comes back here. Nobody is told of a dropped hold.
    const QList<Item> dropped = std::exchange(m_queue, {});
    m_whenDropped.clear();
}

void Dispatcher::on(const QByteArray &word, Handler handler)
{
    m_handlers.insert(word, std::move(handler));
}

void Dispatcher::dispatch(const LobbyMessage &message)
{
    if (m_shut)
        return;
    m_queue.append(Item{message, {}, false});
    drain();
}

void Dispatcher::dispatchAll(const QList<LobbyMessage> &messages)
{
    if (m_shut)
        return;
    m_queue.reserve(m_queue.size() + messages.size());
    for (const LobbyMessage &m : messages)
        m_queue.append(Item{m, {}, false});
    drain();
}

void Dispatcher::post(std::function<void()> step)
{
    if (m_shut)
        return;
    m_queue.append(Item{LobbyMessage(), std::move(step), false});
    drain();
}

void Dispatcher::arrivalDone()
{
    if (m_shut || !m_afterArrival)
        return;
    // One run covers every arrival queued since the last one.
    if (m_queue.isEmpty() || !m_queue.last().arrival)
        m_queue.append(Item{LobbyMessage(), {}, true});
    drain();
}

Dispatcher::Hold Dispatcher::hold(std::function<void()> dropped)
{
    ++m_holds;
    const quint64 number = ++m_lastHold;
    if (dropped)
        m_whenDropped.insert(number, std::move(dropped));
    std::weak_ptr<Dispatcher *> self = m_self;
    return Hold(nullptr, [self, number, connection = m_connection](void *) {
        if (const std::shared_ptr<Dispatcher *> d = self.lock(); d && *d)
            (*d)->release(number, connection);
    });
}

void Dispatcher::release(quint64 hold, quint64 connection)
{
    m_whenDropped.remove(hold);
    if (connection != m_connection)
        return; // dropped with its connection
    // From the event loop: the hold may go with an object being destroyed,
    // and a handler running now could meet it half gone. A handler further
    // up that took the hold and let it go goes on with the queue itself.
    if (m_holds > 0 && --m_holds == 0 && !m_running && !m_shut && !m_queue.isEmpty())
        drainLater();
}

void Dispatcher::endConnection(std::function<void()> close)
{
    if (m_shut)
        return;
    ++m_connection;
    m_holds = 0;
    // Taken out before anything runs: a dropped item or a told owner may let
    // go of a hold, which then comes back here.
    const QList<Item> dropped = std::exchange(m_queue, {});
    const QHash<quint64, std::function<void()>> owners = std::exchange(m_whenDropped, {});
    for (const std::function<void()> &told : owners) {
        told();
        if (m_shut)
            return;
    }
    m_queue.append(Item{LobbyMessage(), std::move(close), false});
    drain();
}

void Dispatcher::drainLater()
{
    if (m_drainQueued || m_shut)
        return;
    m_drainQueued = true;
    QMetaObject::invokeMethod(&m_context, [this] {
        m_drainQueued = false;
        drain();
    }, Qt::QueuedConnection);
}

void Dispatcher::drain()
{
    if (m_shut || m_running || m_holds > 0 || m_queue.isEmpty())
        return; // a handler further up, or the hold's owner, goes on with the queue
    if (UrlDownload::isWaiting()) {
        // Nothing runs inside a page wait; the queue goes on after it.
        if (!m_waitingForPages) {
            m_waitingForPages = true;
            UrlDownload::afterWaiting(&m_context, [this] {
                m_waitingForPages = false;
                drain();
            });
        }
        return;
    }
    m_running = true;
    QElapsedTimer slice;
    slice.start();
    while (!m_shut && !m_queue.isEmpty() && m_holds == 0) {
        if (slice.elapsed() >= m_sliceMs) {
            // The rest after the event loop's next turn: the player's input first.
            drainLater();
            break;
        }
        const Item next = m_queue.takeFirst();
        if (next.arrival) {
            if (m_afterArrival)
                m_afterArrival();
        } else if (next.step) {
            next.step();
        } else if (const Handler handler = m_handlers.value(next.message.word(0))) {
            // A copy: a handler may register handlers, which can rehash the table.
            handler(next.message);
        }
    }
    m_running = false;
}
