#include "core/util/AtomicFile.h"

#include "core/util/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Written on POSIX calls rather than QSaveFile: QSaveFile reports success
// after a short write (a full disk, a file size limit) and leaves a cut-off
// file behind; here every byte is accounted for before the rename.

namespace {

constexpr char TemporaryMark[] = ".zorbel-";
constexpr int MarkTail = 6;
// Room kept for the mark in a name of at most 255 bytes.
constexpr qsizetype MaxNameInTemporary = 255 - 1 - 8 - MarkTail;
constexpr int MaxSweepDepth = 16;
// As many links as the system follows in one path.
constexpr int MaxLinkHops = 40;

void (*g_stepWatch)() = nullptr;

void stepDone()
{
    if (g_stepWatch)
        g_stepWatch();
}

bool fail(QString *error, const QString &path, const QString &why)
{
    if (error)
        *error = path + QStringLiteral(": ") + why;
    return false;
}

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// The file an atomic write replaces: a symbolic link (and any link it leads
// to) is followed, so the links stay and what they lead to is replaced.
QString replacedFile(const QString &path)
{
    QString at = path;
    for (int hops = 0; hops < MaxLinkHops; ++hops) {
        const QFileInfo info(at);
        if (!info.isSymLink())
            break;
        at = info.symLinkTarget();
    }
    return at;
}

bool isSpecial(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode);
}

// A link the player made may lead out of the folder to a FIFO, a socket or a
// device: the rename would put a plain file in its place (run as root, even
// a system device). Such a write is refused and told; what the link leads
// to stays as it is. A special file at the name itself is no link: it sits
// in a folder of ours, and the write replaces it as any file there.
bool leadsToSpecial(const QString &path, const QString &target, QString *error)
{
    struct stat st {};
    if (target == path || ::stat(QFile::encodeName(path).constData(), &st) != 0 || !isSpecial(st.st_mode))
        return false;
    Files::RefuseLinkTarget(path, target);
    fail(error, path, QStringLiteral("leads to ") + target + QStringLiteral(", which is not a plain file"));
    return true;
}

// Whether the user may open an existing file for writing, checked with the
// same (effective) ids and mode bits as an open for writing. The rename would
// only ask the folder, so without this a read-only file would be replaced.
// A missing file is new; a program that is running may still be replaced
// under it, which is what a rename is for.
bool mayWrite(const QString &target, QString *why)
{
    const QByteArray name = QFile::encodeName(target);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0 || errno == ENOENT || errno == ETXTBSY)
        return true;
    *why = lastError();
    return false;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the temporary at `path` unless a running write holds it. Opened
// without blocking and without following a link; removed only while this
// holds its lock and the name still names what was locked.
bool removeUnheld(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat opened {};
    struct stat named {};
    bool removed = false;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.constData(), &named) == 0 && sameFile(opened, named))
        removed = ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

int sweep(const QString &folder, const QString &relative, bool subfolders, int depth,
          const AtomicFile::WrittenHere &written, const QString &onlyOf)
{
    int removed = 0;
    QDir dir(folder);
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (entry.isSymLink()) {
            // A write through a link leaves its temporary beside what the
            // link leads to, which may lie outside every folder swept here:
            // that one is looked for there, for a link to a plain file or
            // one that the programs write through.
            const QString target = replacedFile(entry.filePath());
            struct stat st {};
            const bool plain
                = ::stat(QFile::encodeName(entry.filePath()).constData(), &st) == 0 && S_ISREG(st.st_mode);
            if (onlyOf.isEmpty() && target != entry.filePath() && !S_ISDIR(st.st_mode)
                && (plain || (written && written(relative, name))))
                removed += AtomicFile::removeLeftoversOf(target);
            continue;
        }
        if (entry.isDir()) {
            if (subfolders && depth < MaxSweepDepth)
                removed += sweep(entry.filePath(), relative.isEmpty() ? name : relative + QLatin1Char('/') + name,
                                 true, depth + 1, written, onlyOf);
            continue;
        }
        if (!AtomicFile::isTemporary(name))
            continue;
        const QString target = name.mid(1, name.size() - 1 - qsizetype(sizeof TemporaryMark - 1) - MarkTail);
        bool ours;
        if (!onlyOf.isEmpty()) {
            ours = target == onlyOf;
        } else {
            struct stat st {};
            ours = (::stat(QFile::encodeName(dir.filePath(target)).constData(), &st) == 0 && S_ISREG(st.st_mode))
                || (written && written(relative, target));
        }
        if (ours && removeUnheld(QFile::encodeName(entry.filePath())))
            ++removed;
    }
    return removed;
}

// A temporary beside the target; written by `fill`, then synced (unless
// told not to) and renamed over the target. Any failure removes the
// temporary file.
template <typename Fill>
bool replaceWith(const QString &path, QString *error, Fill fill, AtomicFile::Sync sync = AtomicFile::Sync::ToDisk)
{
    if (path.isEmpty())
        return fail(error, path, QStringLiteral("no file name"));
    const QString target = replacedFile(path);
    if (QFileInfo(target).isDir())
        return fail(error, path, QStringLiteral("is a folder"));
    if (leadsToSpecial(path, target, error))
        return false;
    QString refused;
    if (!mayWrite(target, &refused))
        return fail(error, path, refused);

    AtomicFile::Temporary temp(target);
    if (!temp.isOpen())
        return fail(error, path, temp.errorString());

    struct stat old{};
    mode_t mode;
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    QString why;
    if (!fill(temp.handle(), &why))
        return fail(error, path, why);
    if (!temp.commit(mode, sync))
        return fail(error, path, temp.errorString());
    return true;
}

bool replaceWithBytes(const QString &path, const QByteArray &contents, QString *error, AtomicFile::Sync sync)
{
    return replaceWith(path, error, [&](int fd, QString *why) {
        if (writeAll(fd, contents.constData(), contents.size()))
            return true;
        *why = lastError();
        return false;
    }, sync);
}

} // namespace

namespace AtomicFile {

bool mayReplace(const QString &path, QString *error)
{
    const QString target = replacedFile(path);
    if (leadsToSpecial(path, target, error))
        return false;
    QString why;
    return mayWrite(target, &why) || fail(error, path, why);
}

Temporary::Temporary(const QString &target)
{
    const QFileInfo info(target);
    m_target = QFile::encodeName(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName()).left(MaxNameInTemporary);
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_name = folder + "/." + name + TemporaryMark + QByteArray(MarkTail, 'X');
        const int fd = ::mkostemp(m_name.data(), O_CLOEXEC);
        if (fd < 0) {
            m_error = lastError();
            return;
        }
        // A sweep may have taken it between its making and this lock, and
        // then removes it: that one is given up for another name.
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0
            && ::lstat(m_name.constData(), &named) == 0 && sameFile(opened, named)) {
            m_fd = fd;
            stepDone();
            return;
        }
        ::close(fd);
    }
    m_error = QStringLiteral("no temporary file could be made");
}

Temporary::~Temporary()
{
    if (m_fd < 0)
        return;
    ::unlink(m_name.constData());
    ::close(m_fd);
}

QString Temporary::fileName() const
{
    return QFile::decodeName(m_name);
}

bool Temporary::commit(mode_t mode, Sync sync)
{
    if (m_fd < 0)
        return false;
    stepDone();
    bool ok = true;
    if (::fchmod(m_fd, mode) != 0 || (sync == Sync::ToDisk && ::fsync(m_fd) != 0)) {
        m_error = lastError();
        ok = false;
    }
    // The lock goes with the last descriptor: a copy keeps it over the
    // rename, while the close still reports a failed write first.
    const int lock = ok ? ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (ok && lock < 0) {
        m_error = lastError();
        ok = false;
    }
    if (::close(m_fd) != 0 && ok) {
        m_error = lastError();
        ok = false;
    }
    m_fd = -1;
    if (ok && ::rename(m_name.constData(), m_target.constData()) != 0) {
        m_error = lastError();
        ok = false;
    }
    if (!ok)
        ::unlink(m_name.constData());
    if (lock >= 0)
        ::close(lock);
    if (!ok)
        return false;
    stepDone();
    if (sync == Sync::No)
        return true;
    // Make the rename itself durable; a failure here changes nothing we could undo.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(m_target)).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool write(const QString &path, const QByteArray &contents, QString *error)
{
    return replaceWithBytes(path, contents, error, Sync::ToDisk);
}

bool writeUnsynced(const QString &path, const QByteArray &contents, QString *error)
{
    return replaceWithBytes(path, contents, error, Sync::No);
}

bool copy(const QString &from, const QString &to, QString *error)
{
    QFile source;
    QString refused;
    if (!Files::OpenPlain(source, from, QIODevice::ReadOnly, &refused))
        return fail(error, from, refused);
    return replaceWith(to, error, [&](int fd, QString *why) {
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (source.error() != QFileDevice::NoError) {
                *why = from + QStringLiteral(": ") + source.errorString();
                return false;
            }
            if (!writeAll(fd, chunk.constData(), chunk.size())) {
                *why = lastError();
                return false;
            }
        }
        return true;
    });
}

bool isTemporary(const QString &entry)
{
    const qsizetype markAt = entry.size() - MarkTail - qsizetype(sizeof TemporaryMark - 1);
    // A dot, at least one character of the target's name, the mark, the tail.
    if (markAt < 2 || !entry.startsWith(QLatin1Char('.'))
        || entry.mid(markAt, qsizetype(sizeof TemporaryMark - 1)) != QLatin1String(TemporaryMark))
        return false;
    for (qsizetype i = entry.size() - MarkTail; i < entry.size(); ++i) {
        const QChar c = entry.at(i);
        if (!(c >= QLatin1Char('a') && c <= QLatin1Char('z')) && !(c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

bool isTemporaryOf(const QString &entry, const QString &target)
{
    const QString head = QLatin1Char('.') + target + QLatin1String(TemporaryMark);
    return !target.isEmpty() && entry.size() == head.size() + MarkTail && entry.startsWith(head)
        && isTemporary(entry);
}

int removeLeftovers(const QString &folder, bool subfolders, const WrittenHere &written)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    return sweep(folder, QString(), subfolders, 0, written, QString());
}

int removeLeftoversOf(const QString &target)
{
    const QFileInfo info(target);
    if (info.fileName().isEmpty() || !QFileInfo(info.absolutePath()).isDir())
        return 0;
    return sweep(info.absolutePath(), QString(), false, 0, {}, info.fileName());
}

void setStepWatch(void (*watch)())
{
    g_stepWatch = watch;
}

} // namespace AtomicFile
