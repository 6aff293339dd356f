/*
 * Moves a release staged in a subfolder into the program folder so that it can be taken back.
 * plan() lists the staged entries as steps, and journalText() writes them to the journal before
 * commit() touches anything. commit() then creates folders, sets each replaced file aside under
 * the backup folder and renames staged files in. On a failure or a stop, undo() walks the steps
 * backwards, and recover() does the same from a journal left by an interrupted run, read by
 * parseJournal(). Every change these make goes through m_fs, the given FileSystem or the built-in
 * one.
 */
#include "updater/ReleaseInstall.h"

#include "core/util/AtomicFile.h"
#include "core/util/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// A journal path must stay below the program folder, whoever wrote the file.
bool isConfinedRelative(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool exists(const QString &path)
{
    // A dangling link counts: it is there, and it is in the way.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Size and modification time (nanoseconds) of a file as it is now; a rename
// keeps both, so the file the install added is known again after the move.
bool identity(const QString &path, qint64 *size, qint64 *mtimeNs)
{
    struct stat st {};
    // lstat, so a link is measured itself and not what it points to; for example, 3 s and 5 ns
    // give an mtimeNs of 3000000005.
    if (::lstat(native(path).constData(), &st) != 0)
        return false;
    *size = qint64(st.st_size);
    *mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
    return true;
}

bool isEmptyFolder(const QString &path)
{
    // Hidden and System are included, so a folder that holds only a dotfile or a special entry
    // does not count as empty.
    return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

bool ReleaseInstall::FileSystem::rename(const QString &from, const QString &to)
{
    // On Linux a rename over a program that is running is safe: the running
    // process keeps its own copy of the old file until it ends. This is how
    // a release replaces the updater that installs it.
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool ReleaseInstall::FileSystem::link(const QString &from, const QString &to)
{
    return ::link(native(from).constData(), native(to).constData()) == 0;
}

bool ReleaseInstall::FileSystem::keepCopy(const QString &from, const QString &to)
{
    // A hard link keeps the old file under the backup name without copying; the later rename over
    // the target then only takes away the name. When linking fails, the code below copies instead.
    if (link(from, to))
        return true;
    // A copy beside `to`, renamed when whole: a backup that shows is never torn.
    const QByteArray source = native(from);
    // O_NOFOLLOW: a link at `from` is not followed.
    const int in = Files::OpenPlainAt(AT_FDCWD, source, O_NOFOLLOW);
    if (in < 0)
        return false;
    struct stat st {};
    AtomicFile::Temporary temp(to);
    // fstat checks what was actually opened, and only a regular file is copied; st also supplies
    // the times and mode used below.
    const int out = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? temp.handle() : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A read of 0 is the end of the file and counts as success; any other failure ends the
            // copy as failed.
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            // A short write loops over the rest of the chunk; a write of 0 counts as failure, so
            // the loop cannot spin.
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // The copy gets the source's access and modification times, and commit() gets only the
    // permission bits of st_mode, without the file-type bits.
    ok = ok && ::futimens(out, times) == 0 && temp.commit(st.st_mode & 07777);
    ::close(in);
    return ok;
}

bool ReleaseInstall::FileSystem::makeFolder(const QString &path)
{
    return QDir().mkpath(path);
}

bool ReleaseInstall::FileSystem::removeFile(const QString &path)
{
    // A name already gone counts as removed, so undo and recover can run again over a partly
    // undone folder.
    return ::unlink(native(path).constData()) == 0 || errno == ENOENT;
}

bool ReleaseInstall::FileSystem::removeEmptyFolder(const QString &path)
{
    return ::rmdir(native(path).constData()) == 0 || errno == ENOENT;
}

bool ReleaseInstall::FileSystem::removeTree(const QString &path)
{
    if (!exists(path))
        return true;
    // A link, even one to a folder, is unlinked itself; only a real folder is removed recursively.
    if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
        return removeFile(path);
    return QDir(path).removeRecursively();
}

bool ReleaseInstall::FileSystem::writeJournal(const QString &path, const QByteArray &text)
{
    return AtomicFile::write(path, text);
}

ReleaseInstall::ReleaseInstall(QString programFolder, FileSystem *fileSystem)
    : m_programFolder(std::move(programFolder))
    , m_fs(fileSystem ? fileSystem : &m_defaultFileSystem)
{
}

QString ReleaseInstall::stagingFolder() const
{
    return inFolder(QLatin1String(StagingName));
}

QString ReleaseInstall::inFolder(const QString &relative) const
{
    return m_programFolder + QLatin1Char('/') + relative;
}

QString ReleaseInstall::inBackup(const QString &relative) const
{
    return inFolder(QLatin1String(BackupName) + QLatin1Char('/') + relative);
}

QString ReleaseInstall::journalPath() const
{
    return inFolder(QLatin1String(JournalName));
}

QByteArray ReleaseInstall::journalText(const QList<Step> &steps)
{
    QByteArray text;
    for (const Step &step : steps) {
        // For example, an 'F' step for bin/app gives "F bin/app", and an 'A' step of 120 bytes and
        // mtime 3000000005 for lib/x.so gives "A 120 3000000005 lib/x.so", each line ending in a
        // newline.
        text += step.kind + QByteArray(" ");
        if (step.kind == 'A')
            text += QByteArray::number(step.size) + ' ' + QByteArray::number(step.mtimeNs) + ' ';
        text += native(step.path) + '\n';
    }
    return text;
}

bool ReleaseInstall::parseJournal(const QByteArray &text, QList<Step> *steps)
{
    QList<QByteArray> lines = text.split('\n');
    if (!text.endsWith('\n'))
        return false; // written whole or not at all: a torn file is not ours
    // The split leaves an empty piece after the last newline, dropped here; an empty line inside
    // the text still fails the size check below.
    lines.removeLast();
    for (const QByteArray &line : lines) {
        if (line.size() < 3 || line[1] != ' '
            || (line[0] != 'F' && line[0] != 'N' && line[0] != 'D' && line[0] != 'A'))
            return false;
        Step step{line[0], QString()};
        QByteArray rest = line.mid(2);
        if (step.kind == 'A') {
            // "A <size> <mtime ns> <path>"
            const qsizetype a = rest.indexOf(' ');
            const qsizetype b = a < 0 ? -1 : rest.indexOf(' ', a + 1);
            bool sizeOk = false;
            bool timeOk = false;
            if (b < 0)
                return false;
            // Tracing "A 120 3000000005 lib/x.so": rest is "120 3000000005 lib/x.so", a is 3 and b
            // is 14, so size is 120, mtimeNs is mid(4, 10) = 3000000005, and the path is
            // everything after b, spaces included.
            step.size = rest.left(a).toLongLong(&sizeOk);
            step.mtimeNs = rest.mid(a + 1, b - a - 1).toLongLong(&timeOk);
            if (!sizeOk || !timeOk || step.size < 0)
                return false;
            rest = rest.mid(b + 1);
        }
        step.path = QFile::decodeName(rest);
        // The journal is read back from disk, so each path is checked again before undo joins it
        // to the program folder.
        if (!isConfinedRelative(step.path))
            return false;
        steps->append(step);
    }
    return true;
}

bool ReleaseInstall::plan(QList<Step> *steps, QString *error) const
{
    const QString staging = stagingFolder();
    QStringList relatives;
    // Hidden and System entries are listed too, so dotfiles are installed and special files reach
    // the check below and are refused.
    QDirIterator it(staging, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        relatives.append(QDir(staging).relativeFilePath(it.filePath()));
    }
    // Sorted, a folder comes before everything inside it.
    relatives.sort();

    for (const QString &relative : std::as_const(relatives)) {
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        // Only the top-level part is checked: these names may appear deeper in the tree.
        if (top == QLatin1String(StagingName) || top == QLatin1String(BackupName)
            || top == QLatin1String(JournalName) || top == QLatin1String(LockName)) {
            *error = QStringLiteral("The release holds a name the updater keeps for itself: ") + relative;
            return false;
        }
        const QFileInfo staged(staging + QLatin1Char('/') + relative);
        const QFileInfo target(inFolder(relative));
        if (staged.isSymLink() || (!staged.isDir() && !staged.isFile())) {
            *error = QStringLiteral("The release holds something that is not a file: ") + relative;
            return false;
        }
        // A dangling link counts as being there, as in exists().
        const bool targetThere = target.exists() || target.isSymLink();
        if (staged.isDir()) {
            // A folder that already exists gets no step, so undo never removes it.
            if (!targetThere)
                steps->append(Step{'D', relative});
            else if (!target.isDir() || target.isSymLink()) {
                *error = QStringLiteral("A file is in the way of the release's folder ") + relative;
                return false;
            }
            continue;
        }
        if (targetThere && target.isDir() && !target.isSymLink()) {
            *error = QStringLiteral("A folder is in the way of the release's file ") + relative;
            return false;
        }
        Step step{targetThere ? 'F' : 'A', relative};
        // A new file records the staged file's size and mtime; the rename keeps both, which lets
        // undo recognize the file later.
        if (!targetThere && !identity(staged.filePath(), &step.size, &step.mtimeNs)) {
            *error = QStringLiteral("The release's file cannot be read: ") + relative;
            return false;
        }
        steps->append(step);
    }
    // The client last (and so put back first): until the very end of the
    // move, a client that starts is the old one, which knows the old files.
    for (qsizetype i = 0; i < steps->size(); ++i) {
        if ((*steps)[i].path == m_clientName && (*steps)[i].kind != 'D') {
            // takeAt followed by append moves only the first match to the end and keeps the others
            // in order.
            steps->append(steps->takeAt(i));
            break;
        }
    }
    return true;
}

bool ReleaseInstall::undo(const QList<Step> &steps, QString *error)
{
    // Backwards: a folder's 'D' step sorts before its contents, so files are dealt with before
    // their folder is tried, and the client is put back first.
    for (qsizetype i = steps.size() - 1; i >= 0; --i) {
        const Step &step = steps[i];
        const QString target = inFolder(step.path);
        bool ok = true;
        switch (step.kind) {
        case 'F':
            // No backup: this file was never moved aside, the old one is in place.
            if (exists(inBackup(step.path)))
                ok = m_fs->makeFolder(QFileInfo(target).absolutePath())
                    && m_fs->rename(inBackup(step.path), target);
            break;
        case 'A': {
            qint64 size = -1;
            qint64 mtimeNs = -1;
            if (!identity(target, &size, &mtimeNs))
                break; // never moved in, or gone since
            // Size and mtime must both match the recorded ones, and the entry must not be a
            // folder. Anything else is kept, with a note.
            if (size == step.size && mtimeNs == step.mtimeNs && !QFileInfo(target).isDir())
                ok = m_fs->removeFile(target);
            else
                m_notes.append(QStringLiteral("%1 was kept: it is not the file the update put there.")
                                   .arg(step.path));
            break;
        }
        case 'N': {
            // Nothing was recorded of this file; a file changed after the
            // journal was written is not the one the install moved in.
            qint64 size = -1;
            qint64 mtimeNs = -1;
            if (!identity(target, &size, &mtimeNs))
                break;
            // A negative m_journalTimeNs means the journal's time is unknown, and the file is
            // removed. Otherwise a file changed after the journal, such as mtime 1500 against a
            // journal at 1000, is kept.
            if (m_journalTimeNs < 0 || mtimeNs <= m_journalTimeNs)
                ok = m_fs->removeFile(target);
            else
                m_notes.append(QStringLiteral("%1 was kept: it is not the file the update put there.")
                                   .arg(step.path));
            break;
        }
        case 'D':
            if (!QFileInfo(target).isDir() || QFileInfo(target).isSymLink())
                break;
            // Only an empty, real folder is removed, so files added into it since the install
            // survive.
            if (isEmptyFolder(target))
                ok = m_fs->removeEmptyFolder(target);
            else
                m_notes.append(QStringLiteral("The folder %1 was kept with what is in it now.")
                                   .arg(step.path));
            break;
        }
        // The first failure ends the walk; the steps after it in the list have already been
        // undone.
        if (!ok) {
            *error = QStringLiteral("The earlier files could not be put back: ") + step.path;
            return false;
        }
    }
    return true;
}

bool ReleaseInstall::commit(QString *error)
{
    // Reset per call, so stopped() and notes() describe only this run.
    m_stopped = false;
    m_notes.clear();
    QString why;
    QList<Step> steps;
    if (!plan(&steps, &why)) {
        if (error)
            *error = why;
        return false;
    }
    // The journal exists before the first move, so an interruption at any step leaves a record
    // that recover() can undo.
    if (!m_fs->writeJournal(journalPath(), journalText(steps))) {
        if (error)
            *error = QStringLiteral("The update journal cannot be written in ") + m_programFolder;
        return false;
    }

    const QString staging = stagingFolder();
    for (const Step &step : std::as_const(steps)) {
        const QString target = inFolder(step.path);
        const QString staged = staging + QLatin1Char('/') + step.path;
        const bool stop = m_stop && m_stop();
        bool ok = !stop;
        // A stop gives '-', which matches no case, so ok stays false and the failure path below
        // undoes what was done.
        switch (stop ? '-' : step.kind) {
        case 'D':
            ok = m_fs->makeFolder(target);
            break;
        case 'F': {
            // The old file keeps its name until the new one replaces it in
            // one rename.
            const QString backup = inBackup(step.path);
            // If makeFolder or keepCopy fails, the target is still the old file; undo then renames
            // any partial backup back, which is harmless.
            ok = m_fs->makeFolder(QFileInfo(backup).absolutePath()) && m_fs->keepCopy(target, backup)
                && m_fs->rename(staged, target);
            break;
        }
        case 'A':
            ok = m_fs->rename(staged, target);
            break;
        }
        if (!ok) {
            m_stopped = stop;
            why = stop ? QStringLiteral("The update was stopped; the earlier files are back in place.")
                       : QStringLiteral("The new file could not be put in place: ") + step.path;
            QString undoWhy;
            // Put back now; if even that fails, the journal stays for the next run.
            if (undo(steps, &undoWhy) && m_fs->removeFile(journalPath()))
                m_fs->removeTree(inFolder(QLatin1String(BackupName)));
            else
                why += QStringLiteral("; ") + undoWhy;
            if (error)
                *error = why;
            return false;
        }
    }

    // From here on the new release counts as installed.
    if (!m_fs->removeFile(journalPath())) {
        QString undoWhy;
        // If the journal cannot be removed, the install cannot be marked done, so everything is
        // undone.
        if (undo(steps, &undoWhy) && m_fs->removeFile(journalPath()))
            m_fs->removeTree(inFolder(QLatin1String(BackupName)));
        if (error)
            *error = QStringLiteral("The update journal cannot be removed in ") + m_programFolder;
        return false;
    }
    // Leftovers are cleared by the next run if this fails.
    m_fs->removeTree(inFolder(QLatin1String(BackupName)));
    m_fs->removeTree(staging);
    return true;
}

bool ReleaseInstall::recover(QString *error)
{
    m_undid = false;
    m_notes.clear();
    QString why;
    // With no journal there is nothing to undo, and only the leftover folders are cleared.
    if (exists(journalPath())) {
        bool read = false;
        const QByteArray text = Files::ReadAll(journalPath(), &read);
        QList<Step> steps;
        if (!read || !parseJournal(text, &steps)) {
            if (error)
                *error = QStringLiteral("The journal of an interrupted update cannot be read: ") + journalPath();
            return false;
        }
        qint64 journalSize = -1;
        // The journal's mtime is the cut-off for 'N' steps in undo(). It is reset right after
        // undo(), so a later undo() from commit() does not use a stale time.
        if (!identity(journalPath(), &journalSize, &m_journalTimeNs))
            m_journalTimeNs = -1;
        const bool undone = undo(steps, &why);
        m_journalTimeNs = -1;
        // The journal is removed only once undo() has succeeded; otherwise it stays, and the next
        // call tries again.
        if (!undone || !m_fs->removeFile(journalPath())) {
            if (error)
                *error = why.isEmpty() ? QStringLiteral("The update journal cannot be removed") : why;
            return false;
        }
        m_undid = true;
    }
    // Staging and backup are cleared whether or not a journal was found, leaving no half-installed
    // files behind.
    if (!m_fs->removeTree(stagingFolder()) || !m_fs->removeTree(inFolder(QLatin1String(BackupName)))) {
        if (error)
            *error = QStringLiteral("The files of an earlier update cannot be cleared in ") + m_programFolder;
        return false;
    }
    return true;
}

void ReleaseInstall::discardStaging()
{
    // The result is ignored; recover() clears staging again on a later run.
    m_fs->removeTree(stagingFolder());
}
