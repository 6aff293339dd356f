#pragma once
// A second run of the folder, as the tests of the update lock need one: a
// child process that holds the folder's lock.
#include "updater/FolderLock.h"
#include "updater/UpdateLock.h"

#include <QString>
#include <functional>

#include <QFile>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

// Forks a child that takes a hold with `take`. Without `whileHeld` it keeps
// it until it is killed; with it, it runs `whileHeld`, lets go with `letGo`
// and ends with status 0. Returns the child's pid once it holds it, -1 when
// it could not get it.
inline pid_t holdInChild(const std::function<bool()> &take, const std::function<void()> &letGo,
                         const std::function<void()> &whileHeld)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (!take())
            ::_exit(1);
        const char c = 'x';
        (void)!::write(ready[1], &c, 1);
        if (whileHeld) {
            whileHeld();
            letGo();
            ::_exit(0);
        }
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool held = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    if (!held) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

inline pid_t holdLockInChild(const QString &folder, const std::function<void()> &whileHeld = {})
{
    static UpdateLock *lock = nullptr; // the child's own
    return holdInChild(
        [folder] {
            lock = new UpdateLock(folder);
            return lock->acquire(1000);
        },
        [] { lock->release(); }, whileHeld);
}

// A child that holds the folder itself: exclusively as an updater at work,
// or shared as a running client.
inline pid_t holdFolderInChild(const QString &folder, bool exclusive, const std::function<void()> &whileHeld = {})
{
    static FolderLock *hold = nullptr; // the child's own
    return holdInChild(
        [folder, exclusive] {
            hold = new FolderLock(folder);
            return exclusive ? hold->tryExclusive() : hold->tryShared();
        },
        [] { hold->release(); }, whileHeld);
}

// Another run's look at a held folder, seen from the holder: that run takes
// the folder's gate, finds the folder held and lets go of the gate, removing
// update.lock. Made before the holder is forked (the child inherits it), so
// that no removal is missed; a holder that waits for it lets go only once the
// other run has surely found it held, however slow the machine.
inline int watchGateRemovals(const QString &folder)
{
    const int fd = ::inotify_init1(IN_CLOEXEC);
    if (fd >= 0 && ::inotify_add_watch(fd, QFile::encodeName(folder).constData(), IN_DELETE) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True once update.lock was removed, false after `ms` without.
inline bool waitForGateRemoval(int watch, int ms)
{
    for (int waited = 0; watch >= 0 && waited < ms; waited += 100) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        alignas(struct inotify_event) char buffer[4096];
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (char *at = buffer; n > 0 && at < buffer + n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(at);
            if (event->len > 0 && QByteArray(event->name) == UpdateLock::FileName)
                return true;
            at += sizeof(struct inotify_event) + event->len;
        }
    }
    return false;
}
