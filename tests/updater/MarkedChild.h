#pragma once
// A process that carries the updater's mark, as a client the updater started
// does, or a shell that keeps a copy of it: the sleep program, started with
// that mark alone in its environment.
#include "updater/StartRecovery.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

inline void killChild(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Empty when there is none.
inline QString sleepProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("sleep"));
}

// The updater's mark for `folder` as a copy of it reads `seconds` later: a
// shell keeps it after it was copied from a client the updater started.
inline QString markGivenBefore(const QString &folder, int seconds)
{
    const QString now = StartRecovery::markFor(folder);
    return QString::number(now.section(QLatin1Char(':'), 0, 0).toLongLong() - seconds * ::sysconf(_SC_CLK_TCK))
        + QLatin1Char(':') + folder;
}

// Starts the sleep program with `mark` as the updater's mark, holding
// `holds` shared (a client's hold, kept across the exec) and working in
// `worksIn` when they are given. Its pid once it runs the program (and holds
// the folder); -1 when it did not come.
inline pid_t startMarkedSleeper(const QString &mark, const QString &holds = {}, const QString &worksIn = {})
{
    const QString sleeper = sleepProgram();
    if (sleeper.isEmpty())
        return -1;
    const QByteArray variable = QByteArray(StartRecovery::AfterUpdateVariable) + '=' + QFile::encodeName(mark);
    const QByteArray program = QFile::encodeName(sleeper);
    const QByteArray folder = QFile::encodeName(worksIn);
    const int held = holds.isEmpty() ? -1 : ::open(QFile::encodeName(holds).constData(), O_RDONLY | O_DIRECTORY);
    if (!holds.isEmpty() && held < 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (held >= 0 && ::flock(held, LOCK_SH) != 0)
            ::_exit(2);
        if (!folder.isEmpty() && ::chdir(folder.constData()) != 0)
            ::_exit(3);
        char *const environment[] = {const_cast<char *>(variable.constData()), nullptr};
        ::execle(program.constData(), program.constData(), "60", static_cast<char *>(nullptr), environment);
        ::_exit(4);
    }
    if (held >= 0)
        ::close(held);
    if (pid < 0)
        return -1;
    const QByteArray own = ' ' + QByteArray::number(pid) + ' ';
    const bool came = QTest::qWaitFor(
        [&] {
            if (!QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)).endsWith(QFileInfo(sleeper).fileName()))
                return false;
            QFile locks(QStringLiteral("/proc/locks"));
            return holds.isEmpty() || (locks.open(QIODevice::ReadOnly) && locks.readAll().contains(own));
        },
        10000);
    if (!came) {
        killChild(pid);
        return -1;
    }
    return pid;
}
