/*
 * Opens a path only once it is known to be a regular file, so that a FIFO, device or socket where
 * a file is expected never blocks and is never truncated, and tells each refused path once a run.
 * OpenPlain and OpenPlainAt open with O_NONBLOCK, check the descriptor with fstat, then refuse it
 * or clear O_NONBLOCK. Refusals pass through tell(), whose seen-set, held lines and report share
 * one mutex; lines told before SetRefusalReport are held and handed to the first report set. The
 * rest finds the program's own file and folder through its /proc executable link.
 */
#include "core/util/Files.h"

#include "core/util/CodePage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the three globals below; both tell() and SetRefusalReport take it.
QMutex g_refusalMutex;
Files::RefusalReport g_refusalReport;
QList<QByteArray> g_heldRefusals;
// Keys are the refused path, or "link:" plus the link for RefuseLinkTarget, so both kinds for one
// path are told.
QSet<QString> g_refusedPaths; // each is told once a run

bool isSpecial(mode_t mode)
{
    return S_ISFIFO(mode) || S_ISCHR(mode) || S_ISBLK(mode) || S_ISSOCK(mode);
}

// Tells `line` once a run for `key`.
void tell(const QString &key, const QByteArray &line)
{
    // The report is copied under the lock and called after it is released, so a report that tells
    // again does not deadlock on the non-recursive mutex.
    Files::RefusalReport report;
    {
        QMutexLocker lock(&g_refusalMutex);
        if (g_refusedPaths.contains(key))
            return;
        g_refusedPaths.insert(key);
        // Every first refusal reaches the error output, whether it is held or reported.
        std::fprintf(stderr, "%s\n", line.constData());
        if (!g_refusalReport) {
            g_heldRefusals.append(line);
            return;
        }
        report = g_refusalReport;
    }
    // From another thread the report is queued to the application's thread; with no application
    // object it runs here.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, [report, line] { report(line); }, Qt::QueuedConnection);
    else
        report(line);
}

void refuse(const QString &path)
{
    tell(path, Files::RefusalLine(path));
}

// What an open of `path` that failed with ENXIO met, or what a descriptor
// that is no plain file is: a refusal is reported for the special kinds.
void refuseIfSpecial(const QString &path, const struct stat *opened)
{
    struct stat st {};
    if (opened)
        st = *opened;
    else if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    // A missing path, a folder or a plain file gives no refusal; a failed stat is silent.
    if (isSpecial(st.st_mode))
        refuse(path);
}

} // namespace

namespace Files {

QByteArray RefusalLine(const QString &path)
{
    return CodePage::fromUnicode(QDir::toNativeSeparators(path))
        + " is not a plain file (a FIFO, device or socket) and was not opened.";
}

QByteArray LinkRefusalLine(const QString &link, const QString &target)
{
    return CodePage::fromUnicode(QDir::toNativeSeparators(link)) + " leads to "
        + CodePage::fromUnicode(QDir::toNativeSeparators(target))
        + ", which is not a plain file (a FIFO, device or socket); it was left as it is and not written.";
}

void RefuseLinkTarget(const QString &link, const QString &target)
{
    // Kept apart from a refused open of the same path, which is told too.
    tell(QStringLiteral("link:") + link, LinkRefusalLine(link, target));
}

void SetRefusalReport(RefusalReport report)
{
    QList<QByteArray> held;
    {
        QMutexLocker lock(&g_refusalMutex);
        g_refusalReport = report;
        if (report)
            held = std::exchange(g_heldRefusals, {});
    }
    for (const QByteArray &line : held)
        report(line);
}

int OpenPlainAt(int dirFd, const QByteArray &name, int extraFlags)
{
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | extraFlags);
    if (fd < 0) {
        // Only with AT_FDCWD is `name` a path that stat() can look up; relative to another folder
        // it would be looked up in the working folder.
        if (errno == ENXIO && dirFd == AT_FDCWD)
            refuseIfSpecial(QFile::decodeName(name), nullptr);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // Chosen before close(), which may change errno, and restored below; a failed fstat leaves
        // the mode 0 and gives EINVAL.
        const int saved = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        if (isSpecial(st.st_mode)) {
            QString where = QFile::decodeName(name);
            if (dirFd != AT_FDCWD) {
                // The name is relative to the folder: say which folder.
                const QString folder = QFile::decodeName(QByteArray("/proc/self/fd/") + QByteArray::number(dirFd));
                where = QFileInfo(folder).symLinkTarget() + QLatin1Char('/') + where;
            }
            refuse(where);
        }
        errno = saved;
        return -1;
    }
    // Plain: reads and writes may block as on any file.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool OpenPlain(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *why)
{
    auto failed = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (file.isOpen())
        file.close();
    file.setFileName(path);
    if (path.isEmpty())
        return failed(QStringLiteral("no file name"));
    const bool writes = mode & (QIODevice::WriteOnly | QIODevice::Append);
    int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (writes)
        flags |= ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | ((mode & QIODevice::ExistingOnly) ? 0 : O_CREAT);
    else
        flags |= O_RDONLY;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), flags, 0666);
    if (fd < 0) {
        const int saved = errno;
        if (saved == ENXIO) {
            // A FIFO without a reader, or a socket.
            refuseIfSpecial(path, nullptr);
            return failed(QStringLiteral("not a plain file"));
        }
        return failed(QString::fromLocal8Bit(std::strerror(saved)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (isSpecial(st.st_mode)) {
            refuseIfSpecial(path, &st);
            return failed(QStringLiteral("not a plain file"));
        }
        return failed(S_ISDIR(st.st_mode) ? QStringLiteral("is a folder") : QStringLiteral("cannot be read"));
    }
    // Truncation waits for the fstat check, so only a regular file is ever emptied.
    if ((mode & QIODevice::Truncate) && ::ftruncate(fd, 0) != 0) {
        const int saved = errno;
        ::close(fd);
        return failed(QString::fromLocal8Bit(std::strerror(saved)));
    }
    // Opened again by its name, so that the QFile keeps it (a QFile opened
    // on a descriptor has none), and then only if it is the file looked at.
    const bool opened = file.open(mode & ~(QIODevice::Truncate | QIODevice::NewOnly | QIODevice::ExistingOnly));
    struct stat again {};
    // If the name was replaced between the two opens, the device or inode differs and the QFile,
    // holding another file, is closed.
    const bool same = opened && ::fstat(file.handle(), &again) == 0 && again.st_dev == st.st_dev
        && again.st_ino == st.st_ino;
    ::close(fd);
    if (!same) {
        const QString text = opened ? QStringLiteral("changed while it was opened") : file.errorString();
        file.close();
        return failed(text);
    }
    return true;
}

bool FileExists(const QString &path)
{
    QFile f;
    // A regular file that cannot be opened for reading counts as absent, and a special file here
    // is reported.
    return OpenPlain(f, path, QIODevice::ReadOnly);
}

bool DirExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

qint64 FileLength(const QString &path)
{
    if (!FileExists(path))
        return 0;
    return QFileInfo(path).size();
}

QByteArray ReadAll(const QString &path, bool *ok)
{
    QFile f;
    const bool opened = OpenPlain(f, path, QIODevice::ReadOnly);
    QByteArray data;
    bool good = opened;
    if (opened) {
        data = f.readAll();
        // After a read error the partial data is dropped, so callers never get half a file.
        good = f.error() == QFileDevice::NoError;
        if (!good)
            data.clear();
    }
    if (ok)
        *ok = good;
    return data;
}

QString ProgramFileOf(const QString &exeLink)
{
    const QByteArray link = QFile::encodeName(exeLink);
    QByteArray target(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), target.data(), size_t(target.size()));
    // A result that fills the buffer may be cut short, so it is treated as unknown.
    if (n <= 0 || n >= target.size())
        return {};
    target.truncate(n);
    // A name that really ends so is the running image itself.
    static constexpr char Deleted[] = " (deleted)";
    struct stat image {};
    struct stat named {};
    // For "/opt/z/zorbel (deleted)", the suffix stays only when a file with that exact name is the
    // running image; otherwise its 10 characters are chopped, giving "/opt/z/zorbel".
    if (target.endsWith(Deleted)
        && !(::stat(link.constData(), &image) == 0 && ::stat(target.constData(), &named) == 0
             && image.st_dev == named.st_dev && image.st_ino == named.st_ino))
        target.chop(qsizetype(sizeof Deleted - 1));
    const QString path = QFile::decodeName(target);
    // A target that is no absolute path gives an empty result.
    return path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : QString();
}

QString ProgramFile()
{
    // Static, so the link is read once, at the first call.
    static const QString file = ProgramFileOf(QStringLiteral("/proc/self/exe"));
    return file;
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("ZORBEL_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    const QString file = ProgramFile();
    return file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
}

} // namespace Files
