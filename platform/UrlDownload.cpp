#include "platform/UrlDownload.h"

#include "core/util/AtomicFile.h"

#include "platform/PageFetch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QFile>
#include <QWindow>

#include <sys/stat.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

int g_defaultTimeoutMs = UrlDownload::PageLimitMs;
UrlDownload::TransferBounds g_defaultBounds;

// The blocking downloads running now, innermost last.
QList<QPointer<PageFetch>> &running()
{
    static QList<QPointer<PageFetch>> list;
    return list;
}

struct AfterWaiting
{
    QPointer<QObject> context;
    std::function<void()> step;
};

// What runs once the last wait has ended.
QList<AfterWaiting> &afterWaits()
{
    static QList<AfterWaiting> list;
    return list;
}

void queue(const AfterWaiting &after)
{
    if (QObject *context = after.context)
        QMetaObject::invokeMethod(context, after.step, Qt::QueuedConnection);
}

// The player's input while a page is awaited, kept for afterwards: what the
// window system gives a window (clicks, keys, the wheel, the pointer coming
// and going) and the shortcuts a key sets off. A window's close is not
// input: it goes through at once, so that an end asked for from the title
// bar is served inside the wait as a termination signal is.
class HeldInput : public QObject
{
public:
    HeldInput()
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

    // Gives the kept input back to its windows, in order, for the event
    // loop's next turn.
    void giveBack()
    {
        for (Held &h : std::exchange(m_held, {})) {
            QObject *receiver = h.receiver;
            // A window hidden meanwhile (the lobby gone with its connection)
            // takes no click meant for it when it showed.
            if (const auto *window = qobject_cast<QWindow *>(receiver); window && !window->isVisible())
                continue;
            if (receiver)
                QCoreApplication::postEvent(receiver, h.event.release());
        }
    }

    // The program is ending: whatever the player did meanwhile runs never.
    void drop()
    {
        m_dropping = true;
        m_held.clear();
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        if (!isInput(receiver, event))
            return false;
        if (!m_dropping)
            m_held.push_back(Held{receiver, std::unique_ptr<QEvent>(event->clone())});
        return true;
    }

private:
    static bool isInput(QObject *receiver, const QEvent *event)
    {
        switch (event->type()) {
        case QEvent::Shortcut:
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::NativeGesture:
            // As the window system hands them to a window; the widgets get
            // theirs from it when it is given back.
            return receiver->isWindowType();
        default:
            return false;
        }
    }

    struct Held
    {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> m_held;
    bool m_dropping = false;
};

// Kept while any blocking download waits.
std::unique_ptr<HeldInput> &heldInput()
{
    static std::unique_ptr<HeldInput> held;
    return held;
}

// Runs one request to its end with the player's input kept for afterwards.
UrlDownload::Result wait(PageFetch &fetch, const std::function<void()> &start, QByteArray *body)
{
    UrlDownload::Result result;
    bool done = false;
    QEventLoop loop;
    QObject::connect(&fetch, &PageFetch::finished, &loop,
                     [&](const UrlDownload::Result &r, const QByteArray &answer) {
                         result = r;
                         if (body)
                             *body = answer;
                         done = true;
                         loop.quit();
                     });
    if (running().isEmpty())
        heldInput() = std::make_unique<HeldInput>();
    running().append(&fetch);
    start();
    if (!done)
        loop.exec();
    running().removeAll(&fetch);
    if (running().isEmpty()) {
        // The player's input first, then what waited for the page to end.
        if (const std::unique_ptr<HeldInput> held = std::move(heldInput()))
            held->giveBack();
        const QList<AfterWaiting> after = std::exchange(afterWaits(), {});
        for (const AfterWaiting &a : after)
            queue(a);
    }
    if (!done) {
        // The program is ending (every loop was told to exit).
        fetch.abort();
        result = UrlDownload::Result();
        result.cancelled = true;
        result.error = QStringLiteral("cancelled");
    }
    return result;
}

UrlDownload::Result get(const QUrl &url, QByteArray *body, int timeoutMs, qint64 maxBytes)
{
    UrlDownload::Result result;
    body->clear();
    if (const QString why = PageFetch::refusal(url); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    PageFetch fetch;
    return wait(fetch, [&] { fetch.start(url, timeoutMs, maxBytes); }, body);
}

} // namespace

namespace UrlDownload {

TransferBounds TransferBounds::within(int windowMs)
{
    TransferBounds b;
    if (windowMs > 0) {
        b.windowMs = windowMs;
        b.headMs = qMin(windowMs, HeadLimitMs);
    }
    return b;
}

QString durationText(int ms)
{
    if (ms % 1000 == 0)
        return QString::number(ms / 1000) + QStringLiteral(" s");
    return QString::number(ms) + QStringLiteral(" ms");
}

int defaultTimeout()
{
    return g_defaultTimeoutMs;
}

void setDefaultTimeout(int timeoutMs)
{
    g_defaultTimeoutMs = timeoutMs > 0 ? timeoutMs : PageLimitMs;
}

TransferBounds defaultTransferBounds()
{
    return g_defaultBounds;
}

void setDefaultTransferBounds(const TransferBounds &bounds)
{
    g_defaultBounds = bounds;
}

Result fetch(const QUrl &url, QByteArray *body, int timeoutMs)
{
    QByteArray scratch;
    QByteArray *out = body ? body : &scratch;
    return get(url, out, timeoutMs, MaxBodyBytes);
}

Result toFile(const QUrl &url, const QString &file, int timeoutMs, qint64 maxBytes)
{
    QByteArray body;
    Result r = get(url, &body, timeoutMs, maxBytes);
    if (!r.ok)
        return r;
    QString why;
    if (!AtomicFile::write(file, body, &why)) {
        r.ok = false;
        r.error = why;
    }
    return r;
}

Result toFile(const QUrl &url, const QString &file, const TransferBounds &bounds, qint64 maxBytes)
{
    Result r;
    if (const QString why = PageFetch::refusal(url); !why.isEmpty()) {
        r.error = why;
        return r;
    }
    // Written beside the target under the marked temporary name and renamed
    // when whole; dropped unrenamed on any failure, so nothing partial is
    // ever left (and what a kill leaves, the next start sweeps).
    AtomicFile::Temporary temp(file);
    QFile out;
    if (!temp.isOpen() || !out.open(temp.handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
        r.error = temp.isOpen() ? out.errorString() : temp.errorString();
        return r;
    }
    PageFetch fetch;
    r = wait(fetch, [&] { fetch.startTransfer(url, &out, bounds, maxBytes); }, nullptr);
    if (!r.ok)
        return r;
    const bool flushed = out.flush();
    out.close();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (!flushed || !temp.commit(0666 & ~mask)) {
        r.ok = false;
        r.error = flushed ? temp.errorString() : out.errorString();
    }
    return r;
}

bool isWaiting()
{
    return !running().isEmpty();
}

void afterWaiting(QObject *context, std::function<void()> step)
{
    AfterWaiting after{context, std::move(step)};
    if (isWaiting())
        afterWaits().append(std::move(after));
    else
        queue(after);
}

void cancelAll()
{
    if (const std::unique_ptr<HeldInput> &held = heldInput())
        held->drop();
    // Innermost first: each one's loop ends as its own wait returns.
    const QList<QPointer<PageFetch>> now = running();
    for (qsizetype i = now.size() - 1; i >= 0; --i) {
        if (PageFetch *fetch = now[i])
            fetch->cancel();
    }
}

} // namespace UrlDownload
