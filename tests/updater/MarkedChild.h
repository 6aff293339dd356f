#pragma once
// A process that carries the updater's mark, as a client the updater started
// does, or a shell that keeps a copy of it: the sleep program, started with
// that mark alone in its environment; or a client on its way, which takes
// the folder only when the test lets it.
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

// A client the updater started, on its way: a shell started with `mark` as
// the updater's mark that takes its share of `folder`, as a client holds it,
// once the file `go` exists (it waits a minute at most), and keeps it. The
// mark stays on the shell and on what it runs once it goes, never on its
// waits' short-lived processes. It leads a process
// group of its own: end it with killGroup. Its pid once it runs the shell; -1
// when it did not come, or there is no flock program to take the folder.
inline pid_t startMarkedLateHolder(const QString &mark, const QString &folder, const QString &go)
{
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    const QString sleeper = sleepProgram();
    if (shell.isEmpty() || flock.isEmpty() || sleeper.isEmpty())
        return -1;
    const QByteArray name = StartRecovery::AfterUpdateVariable;
    const QByteArray variable = name + '=' + QFile::encodeName(mark);
    // $1: the go file, $2: flock, $3: the folder, $4: sleep.
    const QByteArray script = "mark=\"$" + name + "\"; unset " + name + "; i=0; "
                              "while [ ! -e \"$1\" ] && [ $i -lt 1200 ]; do \"$4\" 0.05; i=$((i+1)); done; "
                              "export " + name + "=\"$mark\"; exec \"$2\" -s -o \"$3\" \"$4\" 60";
    const QByteArray program = QFile::encodeName(shell);
    const QByteArray goFile = QFile::encodeName(go);
    const QByteArray flockFile = QFile::encodeName(flock);
    const QByteArray folderName = QFile::encodeName(folder);
    const QByteArray sleepFile = QFile::encodeName(sleeper);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        char *const environment[] = {const_cast<char *>(variable.constData()), nullptr};
        ::execle(program.constData(), "sh", "-c", script.constData(), "sh", goFile.constData(), flockFile.constData(),
                 folderName.constData(), sleepFile.constData(), static_cast<char *>(nullptr), environment);
        ::_exit(4);
    }
    if (pid < 0)
        return -1;
    // Once it runs the shell, its environment is the one given.
    const bool came = QTest::qWaitFor(
        [&] {
            QFile given(QStringLiteral("/proc/%1/environ").arg(pid));
            return given.open(QIODevice::ReadOnly) && given.readAll().split('\0').contains(variable);
        },
        10000);
    if (!came) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

// Ends the process group that `pid` leads, and `pid` with it.
inline void killGroup(pid_t pid)
{
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}
