#include "updater/StartRecovery.h"

#include "core/util/AtomicFile.h"
#include "core/util/CodePage.h"
#include "core/util/WriteLeftovers.h"
#include "updater/FolderLock.h"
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
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr int RetryMs = 20;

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

using Holder = StartRecovery::Holder;

std::function<QByteArray()> &lockTableReader()
{
    static std::function<QByteArray()> reader;
    return reader;
}

QByteArray kernelLockTable()
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return {};
    const QByteArray table = locks.readAll();
    const QByteArray device = qgetenv(StartRecovery::LockDeviceVariable);
    if (device.isEmpty())
        return table;
    QList<QByteArray> lines = table.split('\n');
    for (QByteArray &line : lines) {
        QList<QByteArray> fields = line.simplified().split(' ');
        for (QByteArray &field : fields) {
            if (field.count(':') == 2) // "fe:00:5464067"
                field = device + field.mid(field.lastIndexOf(':'));
        }
        line = fields.join(' ');
    }
    return lines.join('\n');
}

QByteArray deviceText(dev_t device)
{
    return QByteArray::number(major(device), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(device), 16).rightJustified(2, '0');
}

// Whether `path` names the folder that `folder` describes.
bool isFolder(const QByteArray &path, const struct stat &folder)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(path.constData(), &st) == 0 && st.st_dev == folder.st_dev
        && st.st_ino == folder.st_ino;
}

// Whether a client that an updater of this folder started at the end of its
// install runs, and this start by hand gives way to it: when it started no
// later than this process (this start came while the install still ran,
// however late it first looks), or when it does not hold the folder yet (it
// is on its way; a start that took the folder first would make it give way).
// Either way the install ends with that one client. When the folder's
// `holders` are not `known` (the lock table cannot be read), only the first
// rule holds.
bool updatersClientComes(const QString &programFolder, const QList<Holder> &holders, bool known)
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
        const bool holds
            = std::any_of(holders.cbegin(), holders.cend(), [pid](const Holder &h) { return h.pid == pid; });
        const bool cameLater = startTicks(entry) >= self;
        if (!cameLater && (holds || !known))
            continue;
        // What it was started with, as the kernel keeps it.
        QFile environment(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!environment.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> variables = environment.readAll().split('\0');
        const auto marked = std::find_if(variables.cbegin(), variables.cend(),
                                         [&marker](const QByteArray &v) { return v.startsWith(marker); });
        if (marked == variables.cend())
            continue;
        // The updater names the folder; one of an earlier release marked its
        // client "1" and started it working in the folder.
        const QByteArray value = marked->mid(marker.size());
        const QByteArray named = value == "1" ? QFile::encodeName(QStringLiteral("/proc/%1/cwd").arg(entry)) : value;
        if (isFolder(named, folder) || holds)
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

Seen see(FolderLock &folder, const QString &programFolder, const UpdateLock &gate, QString *why,
         QList<Holder> *holders)
{
    if (folder.tryExclusive(why))
        return Seen::Alone;
    if (!why->isEmpty())
        return Seen::Unlockable;
    *holders = StartRecovery::holdersOf(programFolder, gate);
    if (std::any_of(holders->cbegin(), holders->cend(), [](const Holder &h) { return h.exclusive; }))
        return Seen::Installing;
    if (holders->isEmpty()) {
        // Not in the table (it cannot be read): the hold itself tells, for a moment.
        if (!folder.tryShared())
            return Seen::Installing;
        folder.release();
    }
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

void StartRecovery::setLockTableReader(std::function<QByteArray()> reader)
{
    lockTableReader() = std::move(reader);
}

QList<StartRecovery::Holder> StartRecovery::holdersOf(const QString &programFolder, const UpdateLock &gate)
{
    QList<Holder> holders;
    struct stat folder {};
    if (::stat(QFile::encodeName(programFolder).constData(), &folder) != 0)
        return holders;
    const QByteArray table = lockTableReader() ? lockTableReader()() : kernelLockTable();
    // "1: FLOCK  ADVISORY  READ 1234 fe:00:5464067 0 EOF"; a waiter's line
    // has "->" in the second place.
    struct Lock
    {
        qint64 pid;
        bool exclusive;
        QByteArray device;
        quint64 inode;
    };
    QList<Lock> locks;
    for (const QByteArray &line : table.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f.at(1) != "FLOCK")
            continue;
        const qsizetype cut = f.at(5).lastIndexOf(':');
        if (cut <= 0)
            continue;
        locks.append({f.at(4).toLongLong(), f.at(3) == "WRITE", f.at(5).left(cut), f.at(5).mid(cut + 1).toULongLong()});
    }
    const qint64 self = ::getpid();
    QList<QByteArray> devices{deviceText(folder.st_dev)};
    const quint64 gateInode = gate.inode();
    for (const Lock &lock : std::as_const(locks)) {
        if (lock.pid == self && gateInode != 0 && lock.inode == gateInode && !devices.contains(lock.device))
            devices.append(lock.device);
    }
    for (const Lock &lock : std::as_const(locks)) {
        if (lock.inode == quint64(folder.st_ino) && devices.contains(lock.device) && lock.pid != self)
            holders.append({lock.pid, lock.exclusive});
    }
    return holders;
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
    // does a start that waited for an install.
    bool waitedForInstall = start.afterUpdate;
    // A start by hand gives way to the client of an install that ran when it
    // came, or that has not taken the folder yet.
    const auto givesWayToUpdatersClient = [&](Seen seen, const QList<Holder> &holders) {
        // Alone: nobody holds the folder, which the hold itself tells.
        const bool known = seen == Seen::Alone || !holders.isEmpty();
        return !start.afterUpdate && updatersClientComes(programFolder, holders, known);
    };
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        UpdateLock gate(programFolder);
        QString why;
        if (!gate.acquire(std::max(0, lockWaitMs - int(clock.elapsed())), {}, &why)) {
            if (!gate.waited())
                return unlocked(why);
            result.outcome = Outcome::Busy;
            result.ok = false;
            return result;
        }
        QList<Holder> holders;
        const Seen seen = see(folder, programFolder, gate, &why, &holders);
        if (seen == Seen::Unlockable)
            return unlocked(why);
        if (seen == Seen::Alone) {
            // No client runs and no updater: this start has the folder alone.
            if (givesWayToUpdatersClient(seen, holders)) {
                folder.release();
                result.outcome = Outcome::ClientRuns;
                return result;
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
            if (waitedForInstall || replacedNow() || givesWayToUpdatersClient(seen, holders)) {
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
            waitedForInstall = true;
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
