#include "updater/StartRecovery.h"

#include "core/util/AtomicFile.h"
#include "core/util/CodePage.h"
#include "core/util/WriteLeftovers.h"
#include "updater/FolderLock.h"
#include "updater/LockTable.h"
#include "updater/ReleaseInstall.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int RetryMs = 20;
// Between looks for the updater's client on its way: the gate stays free
// most of the time, for that client to take the folder.
constexpr int ClientOnItsWayRetryMs = 50;
// The wait for the gate at a look after the bound has passed.
constexpr int LastLookMs = 1000;

void tell(QMessageBox::Icon icon, const char *text, int closeAfterMs)
{
    std::fprintf(stderr, "%s\n", text);
    QMessageBox box(icon, QStringLiteral("Zorbel"), QString::fromLatin1(text), QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    QTimer::singleShot(closeAfterMs, &box, &QMessageBox::accept);
    box.exec();
}

// When the process `pid` started, in clock ticks since boot; -1 if unknown.
qint64 startTicks(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Past the program name, which may hold spaces: the state is field 3, the start time field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    bool ok = false;
    const qint64 ticks = fields.size() > 19 ? fields.at(19).toLongLong(&ok) : -1;
    return ok ? ticks : -1;
}

std::function<QByteArray()> &lockTableReader()
{
    static std::function<QByteArray()> reader;
    return reader;
}

LockTable lockTable()
{
    return lockTableReader() ? LockTable(lockTableReader()()) : LockTable::kernel();
}

// A mark reads "<clock tick>:<folder>": the folder's updater gave it to a
// process that started no earlier than that tick, and not long after.
constexpr qint64 MarkSlackSeconds = 5;

// Whether `path` names the folder that `folder` describes.
bool isFolder(const QByteArray &path, const struct stat &folder)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && st.st_dev == folder.st_dev
        && st.st_ino == folder.st_ino;
}

// Whether `mark` is the updater's mark for `folder`, given to a process that
// started at `startTick`.
bool markFits(const QByteArray &mark, const struct stat &folder, qint64 startTick)
{
    const qsizetype colon = mark.indexOf(':');
    bool number = false;
    const qint64 given = colon > 0 ? mark.left(colon).toLongLong(&number) : -1;
    return number && startTick >= given && startTick <= given + MarkSlackSeconds * ::sysconf(_SC_CLK_TCK)
        && isFolder(mark.mid(colon + 1), folder);
}

// Whether this start by hand gives way to a client that the folder's updater
// started at the end of its install: when this process started no later
// than that client (this start came while the install still ran, however
// late it first looks), or when that client does not hold the folder yet (it
// is on its way; a start that took the folder first would make it give way).
// Either way the install ends with that one client. A process counts only
// while it lives, with a mark that names this folder and was given to it at
// its start (a process that has died has no environment left to read); the
// folder's `holders` are those that hold this very folder. When they are not
// `known` (the lock table cannot be read), only the first rule holds.
bool handStartYieldsToUpdatersClient(const QString &programFolder, const QList<LockTable::Holder> &holders,
                                     bool known)
{
    const qint64 self = startTicks(QStringLiteral("self"));
    struct stat folder {};
    if (self < 0 || ::stat(QFile::encodeName(programFolder).constData(), &folder) != 0)
        return false;
    const QByteArray marker = QByteArray(StartRecovery::AfterUpdateVariable) + '=';
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == qint64(::getpid()))
            continue;
        const bool holds = std::any_of(holders.cbegin(), holders.cend(),
                                       [pid](const LockTable::Holder &h) { return h.pid == pid; });
        const qint64 started = startTicks(entry);
        if (started < self && (holds || !known))
            continue;
        // What it was started with, as the kernel keeps it.
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!environment.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> variables = environment.readAll().split('\0');
        const auto marked = std::find_if(variables.cbegin(), variables.cend(),
                                         [&marker](const QByteArray &v) { return v.startsWith(marker); });
        if (marked != variables.cend() && markFits(marked->mid(marker.size()), folder, started))
            return true;
    }
    return false;
}

// Who holds the folder, as this start sees it while it has the gate: under
// the gate nobody takes the folder, though a holder may let go at any moment.
enum class Seen {
    Alone,      // this start holds it exclusively
    Clients,    // clients hold it (shared); this start holds nothing
    Installing, // an updater holds it
    Unlockable, // it cannot be locked at all
};

Seen see(FolderLock &folder, const QString &programFolder, QString *why, QList<LockTable::Holder> *holders)
{
    if (folder.tryExclusive(why))
        return Seen::Alone;
    if (!why->isEmpty())
        return Seen::Unlockable;
    *holders = lockTable().holdersOf(programFolder);
    // The hold itself tells whether it is held exclusively: by an updater,
    // since every client's exclusive moment falls under the gate.
    if (!folder.tryShared())
        return Seen::Installing;
    folder.release();
    // The last holder, an updater that has just ended among them, may have
    // let go since the first look: then the folder is this start's.
    return folder.tryExclusive() ? Seen::Alone : Seen::Clients;
}

} // namespace

const QStringList &StartRecovery::writtenFiles()
{
    return WriteLeftovers::programFolderFiles();
}

void StartRecovery::removeWriteLeftovers(const QString &programFolder)
{
    WriteLeftovers::removeFromProgramFolder(programFolder);
}

void StartRecovery::tellBusy(int closeAfterMs)
{
    tell(QMessageBox::Information, BusyText, closeAfterMs);
}

void StartRecovery::tellNoFolder(int closeAfterMs)
{
    tell(QMessageBox::Warning, NoFolderText, closeAfterMs);
}

void StartRecovery::letGo() const
{
    if (m_hold)
        m_hold->release();
}

QString StartRecovery::markFor(const QString &programFolder)
{
    // The clock the kernel gives a process's start by.
    struct timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const qint64 perSecond = ::sysconf(_SC_CLK_TCK);
    const qint64 tick = qint64(now.tv_sec) * perSecond + qint64(now.tv_nsec) * perSecond / 1'000'000'000;
    return QString::number(tick) + QLatin1Char(':') + programFolder;
}

QString StartRecovery::markForThisProcess(const QString &programFolder)
{
    return QString::number(startTicks(QStringLiteral("self"))) + QLatin1Char(':') + programFolder;
}

bool StartRecovery::startedByUpdater(const QString &programFolder)
{
    struct stat folder {};
    return qEnvironmentVariableIsSet(AfterUpdateVariable)
        && ::stat(QFile::encodeName(programFolder).constData(), &folder) == 0
        && markFits(qgetenv(AfterUpdateVariable), folder, startTicks(QStringLiteral("self")));
}

void StartRecovery::setLockTableReader(std::function<QByteArray()> reader)
{
    lockTableReader() = std::move(reader);
}

void StartRecovery::recoverHeld(const QString &programFolder)
{
    QString why;
    ReleaseInstall install(programFolder);
    const bool recovered = install.recover(&why);
    // An archive that a killed updater left behind is no part of any release;
    // with the folder held no updater can be using it.
    QFile::remove(programFolder + QStringLiteral("/install.zip"));
    removeWriteLeftovers(programFolder);
    if (!recovered) {
        ok = false;
        statusLines.append("An interrupted update could not be undone: " + CodePage::fromUnicode(why)
                           + " Start the updater again to finish it.");
    } else if (install.undidInterruptedRun()) {
        putBack = true;
        statusLines.append("An update was interrupted; the files of the earlier version were put back.");
    }
    for (const QString &note : install.notes())
        statusLines.append(CodePage::fromUnicode(note));
}

StartRecovery StartRecovery::run(const QString &programFolder, int lockWaitMs, const Start &start)
{
    StartRecovery result;
    if (programFolder.isEmpty() || QDir::isRelativePath(programFolder)) {
        // Never a lock, a journal or a sweep relative to wherever this runs.
        result.ok = false;
        result.statusLines.append("The program folder is not known. An interrupted update was not looked for.");
        return result;
    }
    result.m_hold = std::make_shared<FolderLock>(programFolder);
    FolderLock &folder = *result.m_hold;
    const auto replacedNow = [&start] { return !start.path.isEmpty() && replaced(start.running, start.path); };
    const auto unlocked = [&result](const QString &why) {
        // Nobody holds the folder; it cannot be locked at all.
        result.ok = false;
        result.statusLines.append(CodePage::fromUnicode(why) + " An interrupted update was not looked for.");
        return result;
    };
    // The client the updater starts gives way to a client that runs already, as
    // does a start that waited for an install, or for the updater's client
    // on its way (which holds the folder now, or has died after another
    // client took it).
    bool yieldsToClients = start.afterUpdate;
    // A start by hand gives way to the client of an install that ran when it
    // came, or that has not taken the folder yet.
    const auto givesWayToUpdatersClient = [&](Seen seen, const QList<LockTable::Holder> &holders) {
        // Alone: nobody holds the folder, which the hold itself tells.
        const bool known = seen == Seen::Alone || !holders.isEmpty();
        return !start.afterUpdate && handStartYieldsToUpdatersClient(programFolder, holders, known);
    };
    // The last look found the updater's client on its way: the next one
    // comes even past the bound.
    bool awaitingClient = false;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        UpdateLock gate(programFolder);
        QString why;
        const int left = lockWaitMs - int(clock.elapsed());
        if (!gate.acquire(std::max(awaitingClient ? LastLookMs : 0, left), {}, &why)) {
            if (!gate.waited())
                return unlocked(why);
            result.outcome = Outcome::Busy;
            result.ok = false;
            return result;
        }
        awaitingClient = false;
        QList<LockTable::Holder> holders;
        const Seen seen = see(folder, programFolder, &why, &holders);
        if (seen == Seen::Unlockable)
            return unlocked(why);
        if (seen == Seen::Alone) {
            // No client runs and no updater: this start has the folder alone.
            // The updater's client on its way holds nothing yet, and may die
            // before it does, when nothing else starts one: this start looks
            // again until that client holds the folder (and then ends) or is
            // gone (and then runs). Past the bound it runs all the same, and
            // that client gives way to it when it looks.
            awaitingClient = clock.elapsed() < lockWaitMs && givesWayToUpdatersClient(seen, holders);
            if (awaitingClient) {
                folder.release();
                yieldsToClients = true;
                gate.release();
                QThread::msleep(ClientOnItsWayRetryMs);
                continue;
            }
            if (replacedNow()) {
                // An install ended before this start looked: the program that
                // runs is the earlier release's, and the new one takes its place.
                folder.release();
                result.outcome = Outcome::Replaced;
                return result;
            }
            result.recoverHeld(programFolder);
            // Under the gate nobody can take the folder in between.
            folder.toShared();
            return result;
        }
        if (seen == Seen::Clients) {
            if (yieldsToClients || replacedNow() || givesWayToUpdatersClient(seen, holders)) {
                // A client runs and this start ends: without ever holding the
                // folder, so that no moment has two clients holding it.
                result.outcome = Outcome::ClientRuns;
                return result;
            }
            // Clients run, no updater: this one runs beside them.
            if (folder.tryShared())
                return result;
        } else {
            // Held exclusively while this start has the gate: an updater installs.
            yieldsToClients = true;
        }
        gate.release();
        if (clock.elapsed() >= lockWaitMs) {
            result.outcome = Outcome::Busy;
            result.ok = false;
            return result;
        }
        QThread::msleep(RetryMs);
    }
}

StartRecovery StartRecovery::run(const QString &programFolder, int lockWaitMs)
{
    return run(programFolder, lockWaitMs, Start{});
}

StartRecovery::Program StartRecovery::Program::running()
{
    Program program;
    struct stat st {};
    // The running image, even when its name has been renamed over since.
    if (::stat("/proc/self/exe", &st) == 0) {
        program.known = true;
        program.device = quint64(st.st_dev);
        program.inode = quint64(st.st_ino);
    }
    return program;
}

bool StartRecovery::replaced(const Program &running, const QString &path)
{
    struct stat st {};
    if (!running.known || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return quint64(st.st_dev) != running.device || quint64(st.st_ino) != running.inode;
}
