/*
 * Finds which other processes hold flock()s on a folder. It scans the kernel's lock table text for
 * FLOCK lines whose inode matches the folder's, and keeps a process only if one of its open
 * descriptors leads to the folder's own device and inode.
 */
#include "updater/LockTable.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

LockTable LockTable::kernel()
{
    QFile locks(QStringLiteral("/proc/locks"));
    // An unreadable table gives empty text, so holdersOf() then finds no holder.
    return LockTable(locks.open(QIODevice::ReadOnly) ? locks.readAll() : QByteArray());
}

bool LockTable::hasOpen(qint64 pid, quint64 device, quint64 inode)
{
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    const QStringList descriptors = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &descriptor : descriptors) {
        struct stat st {};
        // stat() follows the descriptor to what is open, on its own device.
        if (::stat(QFile::encodeName(folder + QLatin1Char('/') + descriptor).constData(), &st) == 0
            && quint64(st.st_dev) == device && quint64(st.st_ino) == inode)
            return true;
    }
    return false;
}

QList<LockTable::Holder> LockTable::holdersOf(const QString &folder) const
{
    QList<Holder> holders;
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return holders;
    const qint64 self = ::getpid();
    // "1: FLOCK  ADVISORY  READ 1234 fe:00:5464067 0 EOF"; a waiter's line
    // has "->" in the second place.
    for (const QByteArray &line : m_text.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f.at(1) != "FLOCK")
            continue;
        const QList<QByteArray> file = f.at(5).split(':');
        bool number = false;
        const qint64 pid = f.at(4).toLongLong(&number);
        // For the example line, f[3] is READ, f[4] is the pid 1234, and f[5] splits into fe, 00
        // and 5464067, whose last part is compared with the folder's inode. A waiter's line fails
        // at f[1].
        if (!number || pid == self || file.size() != 3 || file.at(2).toULongLong() != quint64(st.st_ino))
            continue;
        const Holder holder{pid, f.at(3) == "WRITE"};
        // A pid with the same mode is listed once, and only after its descriptors confirm the
        // folder.
        if (!holders.contains(holder) && hasOpen(pid, quint64(st.st_dev), quint64(st.st_ino)))
            holders.append(holder);
    }
    return holders;
}
