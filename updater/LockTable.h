#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

// Who holds flock()s on a folder, as the kernel's table of file locks
// (/proc/locks) tells. The table names a lock's file by an inode number under
// a device that is not always the one stat() gives: btrfs names its whole
// file system, which every subvolume and snapshot shares, so that one number
// there may stand for many folders. A lock in the table therefore counts as
// the folder's only when its process has that very folder open, told by the
// device and inode that stat() gives for what it has open.
class LockTable
{
public:
    struct Holder
    {
        qint64 pid = 0;
        bool exclusive = false;
        bool operator==(const Holder &) const = default;
    };

    // A table as the kernel words it; tests give one of their own.
    explicit LockTable(QByteArray text) : m_text(std::move(text)) {}
    // The kernel's table now (empty when it cannot be read).
    static LockTable kernel();

    bool isEmpty() const { return m_text.trimmed().isEmpty(); }

    // The processes other than this one that hold `folder`: each lock of the
    // folder's inode number, under any device, whose process has the folder
    // itself open. Empty when the folder cannot be looked at.
    QList<Holder> holdersOf(const QString &folder) const;

    // Whether process `pid` has open the file or folder of this device and inode.
    static bool hasOpen(qint64 pid, quint64 device, quint64 inode);

private:
    QByteArray m_text;
};
