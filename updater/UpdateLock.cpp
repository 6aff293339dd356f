/*
 * Implements the folder's gate as an exclusive, non-blocking flock() on update.lock. acquire()
 * repeats single tries every RetryMs until one succeeds, the deadline passes, or the caller's
 * callback stops the wait. Each try checks that the locked file is still the one the path names.
 * release() removes the file before closing it.
 */
#include "updater/UpdateLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pause between failed tries: a 30000 ms wait makes at most about 1500 tries.
constexpr int RetryMs = 20;

} // namespace

int UpdateLock::waitMs()
{
    bool number = false;
    const int ms = qEnvironmentVariableIntValue(WaitVariable, &number);
    // A missing, non-numeric, zero or negative value falls back to DefaultWaitMs; "0" gives 30000.
    return number && ms > 0 ? ms : DefaultWaitMs;
}

UpdateLock::UpdateLock(QString programFolder)
    : m_path(programFolder + QLatin1Char('/') + QLatin1String(FileName))
{
}

UpdateLock::~UpdateLock()
{
    release();
}

bool UpdateLock::tryOnce(QString *error)
{
    const QByteArray path = QFile::encodeName(m_path);
    // O_CLOEXEC keeps programs started through exec from inheriting the descriptor and with it the
    // gate.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        if (error)
            *error = QStringLiteral("The update lock cannot be opened: ") + m_path + QStringLiteral(" (")
                + QString::fromLocal8Bit(std::strerror(errno)) + QLatin1Char(')');
        return false;
    }
    // A lock held elsewhere returns false with `error` untouched; acquire() relies on that empty
    // reason to keep waiting rather than fail.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The holder before us may have removed the file between our open and our
    // flock: then we hold a lock nobody else can see, and must try again.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::stat(path.constData(), &named) != 0 || held.st_ino != named.st_ino
        || held.st_dev != named.st_dev) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

bool UpdateLock::acquire(int waitMs, const std::function<bool()> &whileWaiting, QString *error)
{
    if (held())
        return true;
    m_waited = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QString why;
        if (tryOnce(&why))
            return true;
        if (!why.isEmpty()) {
            if (error)
                *error = why;
            return false;
        }
        m_waited = true;
        // The deadline is checked only after a failed try, so a wait of 0 still tries once.
        if (clock.elapsed() >= waitMs) {
            if (error)
                *error = QStringLiteral("Another update of this folder has been running for %1 seconds; "
                                        "nothing was changed.")
                             .arg(waitMs / 1000);
            return false;
        }
        if (whileWaiting && !whileWaiting()) {
            if (error)
                *error = QStringLiteral("The wait for another update of this folder was stopped.");
            return false;
        }
        QThread::msleep(RetryMs);
    }
}

quint64 UpdateLock::inode() const
{
    struct stat held {};
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 ? quint64(held.st_ino) : 0;
}

void UpdateLock::release()
{
    // Safe to repeat: the destructor calls it again after an explicit release.
    if (m_fd < 0)
        return;
    // Removed while still held, so that no one can take the old file's lock
    // in between and believe it is the folder's.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
    m_fd = -1;
}
