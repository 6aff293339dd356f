#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

#include <sys/types.h>

// Writes that never leave a half-written file behind: the new contents go to a
// temporary file in the same folder, which is flushed and renamed over the
// target. A failed write leaves the old file exactly as it was.
//
// Every temporary of both programs has the one marked name: "." + the
// target's name + ".zorbel-" + six letters or digits. A kill between making
// it and renaming it leaves it behind; removeLeftovers() sweeps such names at
// the next start. While its write runs, a temporary is locked (flock), so a
// sweep never removes one that a running write in another process still owns.
//
// A name that is a link is followed: the link stays and the plain file it
// leads to is replaced, through a temporary beside that file (wherever it
// lies; the sweep looks there too). A link that leads to anything else (a
// FIFO, a socket, a device) is refused with a status line, and what it leads
// to is left as it is.
namespace AtomicFile {

bool write(const QString &path, const QByteArray &contents, QString *error = nullptr);

// As write(), but without waiting for the disk: for a file that is checked
// whenever it is read and rebuilt when it does not match (a cache). It is
// still never seen half-written under its own name.
bool writeUnsynced(const QString &path, const QByteArray &contents, QString *error = nullptr);

// Copies `from` to `to` through a temporary file beside `to`.
bool copy(const QString &from, const QString &to, QString *error = nullptr);

// Each write above refuses an existing file that the user may not open for
// writing, as a plain write would. This asks the same question beforehand,
// for a caller with work to do before its write.
bool mayReplace(const QString &path, QString *error = nullptr);

enum class Sync { ToDisk, No };

// One temporary beside `target` (which is not followed if it is a link), for
// a writer that fills it itself: write to handle(), then commit(). Whatever
// is not committed is removed when the object goes.
class Temporary
{
public:
    explicit Temporary(const QString &target);
    ~Temporary();
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int handle() const { return m_fd; }
    // Why it could not be made, or why the commit failed.
    QString errorString() const { return m_error; }
    QString fileName() const;

    // Gives the file `mode`, syncs it (when asked), renames it over the
    // target and closes it. The lock is kept until the rename is done.
    bool commit(mode_t mode, Sync sync = Sync::ToDisk);

private:
    QByteArray m_target;
    QByteArray m_name;
    QString m_error;
    int m_fd = -1;
};

// Whether the folder entry `entry` is the name a write of the file `target`
// (a name in the same folder) gives its temporary. The mark keeps it apart
// from a hidden file of the user's, such as ".qx.ini.backup", which is never
// one of ours.
bool isTemporaryOf(const QString &entry, const QString &target);
// Whether `entry` is a temporary of any file.
bool isTemporary(const QString &entry);

// Removes the temporaries that killed writes left in `folder` and, with
// `subfolders`, in the folders below it (links to folders are not
// followed): plain files with the marked name that no running write holds,
// whose target is a plain file beside them or a name that `written` says the
// programs write there (`relativeFolder` is "" for `folder` itself, else "a"
// or "a/b"). For a link there to a plain file, or one at such a name, the
// temporaries of the file it leads to are removed beside that file. A hidden
// file of the player's that merely looks like one stays. Gives how many were
// removed.
using WrittenHere = std::function<bool(const QString &relativeFolder, const QString &name)>;
int removeLeftovers(const QString &folder, bool subfolders, const WrittenHere &written = {});
// The same for the temporaries of one file.
int removeLeftoversOf(const QString &target);

// Tests only: runs after each step a write through a temporary makes on the
// disk (the temporary made, filled, renamed), so that a test can end the
// process between any two of them.
void setStepWatch(void (*watch)());

} // namespace AtomicFile
