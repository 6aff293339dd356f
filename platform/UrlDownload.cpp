/*
 * Runs HTTP requests to completion in nested local event loops, and holds process-wide defaults
 * for timeouts and transfer bounds. Each blocking wait pushes its PageFetch onto a shared list of
 * running fetches. Watchers hear when the outermost wait begins and ends. Steps handed to
 * afterWaiting are queued through the event loop only after that outermost wait returns. fetch and
 * the timeout form of toFile keep the body in memory, while the bounded toFile streams into a
 * temporary file that is committed only on success.
 */
#include "platform/UrlDownload.h"

#include "core/util/AtomicFile.h"

#include "platform/PageFetch.h"

#include <QEventLoop>
#include <QList>
#include <QPointer>
#include <QFile>

#include <sys/stat.h>
#include <functional>
#include <utility>

namespace {

// setDefaultTimeout falls back to PageLimitMs for any non-positive value.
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
    // A step whose context object has been destroyed is dropped, because the QPointer then reads
    // null; a live one runs later from the event loop, never inside the wait.
    if (QObject *context = after.context)
        QMetaObject::invokeMethod(context, after.step, Qt::QueuedConnection);
}

QList<UrlDownload::WaitWatcher *> &watchers()
{
    static QList<UrlDownload::WaitWatcher *> list;
    return list;
}

void tellWatchers(void (UrlDownload::WaitWatcher::*what)())
{
    // Iterates over a copy because a watcher may add or remove watchers while it is being told.
    for (UrlDownload::WaitWatcher *watcher : QList(watchers())) {
        if (watchers().contains(watcher)) // one told before may have removed another
            (watcher->*what)();
    }
}

// Runs one request to its end in a local event loop.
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
    // Only the outermost wait tells the watchers, so nested waits produce one waitBegan/waitEnded
    // pair.
    if (running().isEmpty())
        tellWatchers(&UrlDownload::WaitWatcher::waitBegan);
    running().append(&fetch);
    start();
    // The fetch may already have finished inside start(); the loop is then skipped, since nothing
    // would ever quit it.
    if (!done)
        loop.exec();
    running().removeAll(&fetch);
    if (running().isEmpty()) {
        tellWatchers(&UrlDownload::WaitWatcher::waitEnded);
        // The list is emptied before queuing, so steps added while these are queued start a fresh
        // list.
        const QList<AfterWaiting> after = std::exchange(afterWaits(), {});
        for (const AfterWaiting &a : after)
            queue(a);
    }
    // The loop returned without finished, so the result is rebuilt as a cancellation.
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
    // A refused URL leaves the body empty.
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
    // A non-positive window returns the default bounds unchanged; otherwise the head limit never
    // exceeds the window.
    if (windowMs > 0) {
        b.windowMs = windowMs;
        b.headMs = qMin(windowMs, HeadLimitMs);
    }
    return b;
}

QString durationText(int ms)
{
    // Example: 30000 gives "30 s", 1500 gives "1500 ms" and 0 gives "0 s".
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
    // Scratch space lets get always write a body, even when the caller wants none.
    QByteArray *out = body ? body : &scratch;
    return get(url, out, timeoutMs, MaxBodyBytes);
}

Result toFile(const QUrl &url, const QString &file, int timeoutMs, qint64 maxBytes)
{
    QByteArray body;
    // The whole body, up to maxBytes, is held in memory and only then written as one atomic file.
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
    // DontCloseHandle leaves the descriptor with temp, which commits or drops it; out only writes
    // through it.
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
    // umask can only be read by setting it, so it is put straight back. Example: a mask of 022
    // commits the file as 0644, as an ordinarily created file would be.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (!flushed || !temp.commit(0666 & ~mask)) {
        r.ok = false;
        // The error comes from whichever step failed: the flush or the commit.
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
    // With no wait running, the step is still queued rather than run inline.
    if (isWaiting())
        afterWaits().append(std::move(after));
    else
        queue(after);
}

void whenNotWaiting(QObject *context, std::function<void()> step)
{
    if (!isWaiting()) {
        step();
        return;
    }
    // The check runs again once the waits end, because another wait may have begun before the
    // queued step ran.
    afterWaiting(context, [context, step = std::move(step)]() mutable { whenNotWaiting(context, std::move(step)); });
}

void addWaitWatcher(WaitWatcher *watcher)
{
    // A watcher already added is not added twice.
    if (!watchers().contains(watcher))
        watchers().append(watcher);
}

void removeWaitWatcher(WaitWatcher *watcher)
{
    watchers().removeAll(watcher);
}

void cancelAll()
{
    // Innermost first: each one's loop ends as its own wait returns.
    const QList<QPointer<PageFetch>> now = running();
    // Walks a copy of the list, so fetches that leave it while being cancelled do not disturb the
    // loop; destroyed ones read null and are skipped.
    for (qsizetype i = now.size() - 1; i >= 0; --i) {
        if (PageFetch *fetch = now[i])
            fetch->cancel();
    }
}

} // namespace UrlDownload
