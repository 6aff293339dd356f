#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

class QFile;

// File helpers that never throw: every failure is false, 0 or an empty
// result. Only a path that is no file at all is told (the refusal report).
namespace Files {

bool FileExists(const QString &path); // a readable regular file
bool DirExists(const QString &path);
qint64 FileLength(const QString &path); // 0 when FileExists is false

// Whole-file read; an empty result and ok=false on failure.
QByteArray ReadAll(const QString &path, bool *ok = nullptr);

// Where a plain file is expected, a FIFO, a device or a socket at that path
// must never be opened in a way that can block (an open of a FIFO waits for
// its other end, a read of one waits for data): these open with O_NONBLOCK,
// look at what was opened and refuse anything but a regular file. A refusal
// is reported through the report below (a status line); a missing or
// unreadable file is not. Every reader of a file the client expects (the
// settings, journals, caches, points.txt, catalogues, pack archives, game
// files) goes through here.
//
// `file` is then opened by its name on that same file (ReadOnly, WriteOnly
// or ReadWrite; Truncate empties it only once it is known to be a plain
// file; WriteOnly makes a missing file). False, with `why` saying so, on any
// failure.
bool OpenPlain(QFile &file, const QString &path, QIODevice::OpenMode mode, QString *why = nullptr);
// The same on a name relative to the folder `dirFd` (or AT_FDCWD), for
// reading: a blocking descriptor, or -1 with errno set.
int OpenPlainAt(int dirFd, const QByteArray &name, int extraFlags = 0);

// Where the refusals go. Until one is set they are kept (and written to the
// error output) and handed to the first report set; an empty one keeps them
// again.
using RefusalReport = std::function<void(const QByteArray &line)>;
void SetRefusalReport(RefusalReport report);
// The status line of a refused path (Windows-1252).
QByteArray RefusalLine(const QString &path);
// A write through a link the player made whose target is no plain file is
// refused (see AtomicFile): its status line, and its report, once a run per
// link.
QByteArray LinkRefusalLine(const QString &link, const QString &target);
void RefuseLinkTarget(const QString &link, const QString &target);

// The file the running program was started from, as an absolute path. Read
// from the running image once, at the first call (the top of main), so that
// an install renaming a new release over the name at that moment does not
// hide it. Empty when it cannot be known.
QString ProgramFile();

// The same for the process whose executable link is `exeLink`
// ("/proc/self/exe", "/proc/<pid>/exe"): its target, without the
// " (deleted)" the kernel adds once the name was renamed over or removed.
QString ProgramFileOf(const QString &exeLink);

// The program folder: the folder of ProgramFile(), or ZORBEL_HOME when that is
// set (tests, a read-only install). Every file the client keeps beside itself
// lives here. Empty (never relative) when it cannot be known.
QString ProgramFolder();

} // namespace Files
