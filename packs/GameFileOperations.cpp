/*
 * Carries out the disk primitives. writeNew makes a file with NewOnly after removing any old one;
 * for a temporary name it also keeps a duplicated, flock-locked descriptor in Held, which replace
 * and remove let go of once the rename or unlink is done. writeThroughTemp runs writeNew on a
 * TempNameFor name and then replace, and removes the temporary when the rename fails. writeFile,
 * copyFile and copyOver differ only in the permissions they hand on, and the destructor closes
 * every descriptor still held.
 */
#include "packs/GameFileOperations.h"

#include "core/util/AtomicFile.h"
#include "core/util/Files.h"
#include "core/util/WriteLeftovers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called straight after the failing call, before anything else (such as
// a close) can change it.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

bool GameFileOperations::writeNew(const QString &path, const QByteArray &bytes,
                                  QFileDevice::Permissions permissions, QString *error)
{
    QFileInfo info(path);
    // exists() follows links, so a dangling link reports false; isSymLink catches it, since the
    // NewOnly open below would fail on it too.
    if (info.exists() || info.isSymLink()) {
        if (info.isDir() && !info.isSymLink())
            return failWith(error, path + QStringLiteral(": is a folder"));
        if (!QFile::remove(path))
            return failWith(error, path + QStringLiteral(": cannot replace the old file"));
    }
    QFile file(path);
    // NewOnly makes the open fail if a file appeared at the path after the removal above.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failWith(error, path + QStringLiteral(": ") + file.errorString());
    // A temporary is held (locked) from its making to its rename or removal.
    const int lock = IsTempName(QFileInfo(path).fileName()) ? ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0) : -1;
    if (lock >= 0) {
        // A sweep that took it first removes it: the write fails, as for a
        // full disk, and the file stays as it was.
        struct stat opened {};
        struct stat named {};
        // The lock is taken without waiting, and the device and inode check confirms the path
        // still names the file that was opened rather than one made in its place.
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0 || ::fstat(lock, &opened) != 0
            || ::lstat(QFile::encodeName(path).constData(), &named) != 0 || opened.st_dev != named.st_dev
            || opened.st_ino != named.st_ino) {
            ::close(lock);
            return failWith(error, path + QStringLiteral(": taken while it was made"));
        }
    }
    // A short write or a failed flush both count as failure.
    bool ok = file.write(bytes) == bytes.size() && file.flush();
    if (ok && SyncToDisk)
        ok = ::fsync(file.handle()) == 0;
    QString why = ok ? QString() : file.errorString();
    file.close();
    // The "User" flags say what the current user may do, not the mode bits;
    // Qt would turn them into owner bits (for root, always writable).
    permissions &= ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    // Stripping the User flags leaves only the Owner, Group and Other bits for setPermissions to
    // apply.
    if (ok && !file.setPermissions(permissions)) {
        ok = false;
        why = QStringLiteral("cannot set permissions");
    }
    // On any failure the half-made file is removed and its lock closed, so Held never records a
    // file that is gone.
    if (!ok) {
        QFile::remove(path);
        if (lock >= 0)
            ::close(lock);
        return failWith(error, path + QStringLiteral(": ") + why);
    }
    if (lock >= 0) {
        // Closes any older descriptor recorded under the same name before storing the new one, so
        // reusing a name leaks nothing.
        release(path);
        Held.insert(path, lock);
    }
    return true;
}

GameFileOperations::~GameFileOperations()
{
    for (const int lock : std::as_const(Held))
        ::close(lock);
}

void GameFileOperations::release(const QString &temp)
{
    // A path that was never held is left alone.
    if (const auto held = Held.constFind(temp); held != Held.cend()) {
        ::close(held.value());
        Held.erase(held);
    }
}

bool GameFileOperations::replace(const QString &from, const QString &to, QString *error)
{
    // rename(2) replaces the target in one step; QFile::rename refuses to.
    const bool renamed = std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    // The reason is taken before release, whose close could overwrite errno.
    const QString why = renamed ? QString() : systemError();
    release(from);
    if (!renamed)
        return failWith(error, to + QStringLiteral(": ") + why);
    return true;
}

bool GameFileOperations::remove(const QString &path, QString *error)
{
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return failWith(error, path + QStringLiteral(": is a folder"));
    // unlink removes a symbolic link itself, not its target.
    const bool removed = ::unlink(QFile::encodeName(path).constData()) == 0;
    const QString why = removed ? QString() : systemError();
    release(path);
    if (!removed)
        return failWith(error, path + QStringLiteral(": ") + why);
    return true;
}

bool GameFileOperations::makeFolder(const QString &path, QString *error)
{
    QFileInfo info(path);
    if (info.isDir())
        return true;
    // mkdir makes one level only; a missing parent folder fails.
    if (!QDir().mkdir(path))
        return failWith(error, path + QStringLiteral(": cannot make the folder"));
    return true;
}

bool GameFileOperations::writeThroughTemp(const QString &path, const QByteArray &bytes,
                                          QFileDevice::Permissions permissions, QString *error)
{
    QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return failWith(error, path + QStringLiteral(": is a folder"));
    // The temporary sits in the target's own folder, so the rename never crosses file systems.
    const QString temp = TempNameFor(path);
    if (!writeNew(temp, bytes, permissions, error))
        return false;
    if (!replace(temp, path, error)) {
        // replace has already released the temporary's lock; only the file is left to remove.
        QFile::remove(temp);
        return false;
    }
    return true;
}

bool GameFileOperations::writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QFileInfo info(path);
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (info.isFile())
        permissions = QFile::permissions(path) | QFileDevice::WriteOwner;
    return writeThroughTemp(path, bytes, permissions, error);
}

bool GameFileOperations::readFile(const QString &path, QByteArray *bytes, QString *error)
{
    if (!QFileInfo(path).isFile())
        return failWith(error, path + QStringLiteral(": no such file"));
    QFile in;
    QString why;
    if (!Files::OpenPlain(in, path, QIODevice::ReadOnly, &why))
        return failWith(error, path + QStringLiteral(": ") + why);
    *bytes = in.readAll();
    // readAll gives empty bytes on a read error, so the error state tells that apart from an empty
    // file.
    if (in.error() != QFileDevice::NoError)
        return failWith(error, path + QStringLiteral(": ") + in.errorString());
    return true;
}

bool GameFileOperations::copyFile(const QString &from, const QString &to, QString *error)
{
    QByteArray bytes;
    if (!readFile(from, &bytes, error))
        return false;
    return writeThroughTemp(to, bytes, QFile::permissions(from), error);
}

bool GameFileOperations::copyOver(const QString &from, const QString &to, QString *error)
{
    QByteArray bytes;
    if (!readFile(from, &bytes, error))
        return false;
    const QFileDevice::Permissions permissions = QFileInfo(to).isFile()
        ? QFile::permissions(to)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return writeThroughTemp(to, bytes, permissions, error);
}

QString GameFileOperations::TempNameFor(const QString &path)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString tail;
    // Six characters from the 62 letters; the minus one keeps the terminating NUL out of the draw.
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char(Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))]);
    const QFileInfo info(path);
    // For example "/g/game.exe" gives "/g/.game.exe.zorbel-" followed by the six random
    // characters.
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".zorbel-") + tail);
}

bool GameFileOperations::IsTempName(const QString &fileName)
{
    return AtomicFile::isTemporary(fileName);
}

void GameFileOperations::RemoveLeftoverTemps(const QString &path)
{
    AtomicFile::removeLeftoversOf(path);
}

void GameFileOperations::RemoveGameFolderLeftovers(const QString &gamePath)
{
    WriteLeftovers::removeFromGameFolder(gamePath);
}
