/*
 * Tests the file helpers the programs use. They cover plain-file checks and reads, finding the
 * program folder and file, Windows-style path joining, case-insensitive lookup, and writes that go
 * through a temporary file and a rename. Those writes must keep modes, refuse read-only files,
 * refuse special files and links to them, and follow links to plain files. Leftover temporaries
 * are recognised by a dot-prefixed name with a fixed marker and six letters or digits, and removed
 * by the start's sweep. That sweep holds process-wide state: removeFromGameFolder does nothing
 * until removeFromProgramFolder has run in this process. QtTest runs the slots in declaration
 * order, so the two sweep tests must keep theirs. Checks that could hang run in a child process.
 */
#include "core/util/AtomicFile.h"
#include "core/util/Files.h"
#include "core/util/WinPath.h"
#include "core/util/Ini.h"
#include "core/util/WriteLeftovers.h"
#include "tests/fixtures/EndsInChild.h"
#include "tests/fixtures/SpecialFiles.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/UnprivilegedUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

class TstFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Checks on a plain file, a folder, a missing file and an empty path.
    void fileTests();
    void programFolderFromEnvironment();
    void programFileOfARunningProgram_data();
    void programFileOfARunningProgram();
    void join_data();
    void join();
    void resolve_data();
    void resolve();
    void atomicWriteReplacesAndKeepsMode();
    void atomicWriteRefusesFolder();
    void unsyncedWriteStillReplacesWhole();
    void atomicCopy();
    void atomicWriteRefusesReadOnlyFile_data();
    void atomicWriteRefusesReadOnlyFile();
    void notAPlainFileIsRefusedWithoutWaiting_data();
    void notAPlainFileIsRefusedWithoutWaiting();
    void openPlainOpensPlainFiles();
    void temporaryNames_data();
    void temporaryNames();
    void sweepTakesOnlyLeftTemporaries();
    void sweepLeavesATemporaryThatIsBeingWritten();
    void linkToASpecialFileIsNeverReplaced_data();
    void linkToASpecialFileIsNeverReplaced();
    void linksToPlainFilesAreFollowed();
    // Must run before any other test that sweeps the program folder, since it first checks that
    // the game folder is not yet swept.
    void startSweepsWhereTheProgramsWrite();
    // After the test above: it needs a process whose start has not swept yet.
    void sweepFindsTheTemporaryBesideALinksTarget();
};

void TstFiles::fileTests()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    writeFile(file, "hello");
    // FileExists is true only for a file and DirExists only for a folder.
    QVERIFY(Files::FileExists(file));
    QVERIFY(!Files::DirExists(file));
    QVERIFY(Files::DirExists(dir.path()));
    QVERIFY(!Files::FileExists(dir.path()));
    QCOMPARE(Files::FileLength(file), qint64(5));
    // A missing file and a folder both give length 0, not an error.
    QCOMPARE(Files::FileLength(dir.filePath(QStringLiteral("missing"))), qint64(0));
    QCOMPARE(Files::FileLength(dir.path()), qint64(0));
    bool ok = false;
    QCOMPARE(Files::ReadAll(file, &ok), QByteArray("hello"));
    QVERIFY(ok);
    // A missing file gives an empty result with ok set false, which tells it apart from an empty
    // file.
    QVERIFY(Files::ReadAll(dir.filePath(QStringLiteral("missing")), &ok).isEmpty());
    QVERIFY(!ok);
    // An empty path counts as no file.
    QVERIFY(!Files::FileExists(QString()));
}

void TstFiles::programFolderFromEnvironment()
{
    // The variable's old value is saved so that other tests see it unchanged afterwards.
    const QByteArray saved = qgetenv("ZORBEL_HOME");
    qputenv("ZORBEL_HOME", "/tmp/zorbel-home/");
    // The trailing slash of the variable is dropped.
    QCOMPARE(Files::ProgramFolder(), QStringLiteral("/tmp/zorbel-home"));
    qunsetenv("ZORBEL_HOME");
    // Without the variable, the folder of the running executable is used.
    QCOMPARE(Files::ProgramFolder(), QCoreApplication::applicationDirPath());
    // The program file is the canonical path of the executable, with links resolved.
    QCOMPARE(Files::ProgramFile(), QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    // A variable that was unset before stays unset, since an unset variable reads as a null array.
    if (!saved.isNull())
        qputenv("ZORBEL_HOME", saved);
}

namespace {

// Runs the program `argv0` (a copy of sleep) from the working folder `cwd`;
// the process id once it runs that program, -1 when it cannot.
pid_t startSleeping(const QString &cwd, const QByteArray &argv0)
{
    // The pipe is close-on-exec, so a successful exec closes the child's write end. The parent
    // then reads end of file (0 bytes), while a failed chdir or exec writes one byte first.
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const QByteArray folder = QFile::encodeName(cwd);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.constData()) == 0)
            ::execl(argv0.constData(), argv0.constData(), "60", static_cast<char *>(nullptr));
        const char failed = 1;
        (void)::write(ready[1], &failed, 1);
        ::_exit(127);
    }
    ::close(ready[1]);
    // The pipe closes at the exec; a byte comes when it failed.
    char failed = 0;
    // When fork fails there is no child, so n is set to 1 and the failure path returns -1.
    const ssize_t n = pid > 0 ? ::read(ready[0], &failed, 1) : 1;
    ::close(ready[0]);
    // Any nonzero n fails: 1 for the child's byte, -1 for a read error.
    if (n != 0) {
        // A child that failed is killed and reaped so that no zombie remains.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return -1;
    }
    return pid;
}

enum class Start { RenamedOver, Unlinked, ThroughLink, RelativeFromElsewhere, NameEndsDeleted };

} // namespace

// The program file of a running program, however it was started and whatever
// became of its name since: always the file it was started from.
void TstFiles::programFileOfARunningProgram_data()
{
    QTest::addColumn<int>("start");
    QTest::newRow("renamed over before the read") << int(Start::RenamedOver);
    QTest::newRow("unlinked") << int(Start::Unlinked);
    QTest::newRow("started through a symbolic link") << int(Start::ThroughLink);
    QTest::newRow("relative argv[0] from another folder") << int(Start::RelativeFromElsewhere);
    QTest::newRow("a name that really ends in (deleted)") << int(Start::NameEndsDeleted);
}

void TstFiles::programFileOfARunningProgram()
{
    QFETCH(int, start);
    const QString sleeper = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    if (sleeper.isEmpty())
        QSKIP("no sleep program to run");
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("game/folder"))));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("elsewhere"))));
    // In the last row the file's real name carries the same suffix the kernel adds to the exe link
    // of a removed file, so the suffix cannot be stripped on sight alone.
    const QString name = Start(start) == Start::NameEndsDeleted ? QStringLiteral("Zorbel1 (deleted)")
                                                                : QStringLiteral("Zorbel1");
    const QString program = dir.filePath(QStringLiteral("game/folder/") + name);
    QVERIFY(QFile::copy(sleeper, program));
    // Taken before any rename or unlink, so it names the file the program was started from.
    const QString expected = QFileInfo(program).canonicalFilePath();
    QVERIFY(!expected.isEmpty());

    QByteArray argv0 = QFile::encodeName(program);
    QString cwd = dir.filePath(QStringLiteral("elsewhere"));
    if (Start(start) == Start::ThroughLink) {
        // The program is started as ./zorbel from the elsewhere folder, through a link placed
        // there.
        QVERIFY(QFile::link(program, dir.filePath(QStringLiteral("elsewhere/zorbel"))));
        argv0 = "./zorbel";
    } else if (Start(start) == Start::RelativeFromElsewhere) {
        // A relative argv[0] that only makes sense from the game folder.
        cwd = dir.filePath(QStringLiteral("game"));
        argv0 = "folder/Zorbel1";
    }
    const pid_t pid = startSleeping(cwd, argv0);
    QVERIFY(pid > 0);
    // Kills and reaps the child on every way out of the test, failed checks included.
    struct Ends
    {
        pid_t pid;
        ~Ends()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } ends{pid};
    // A new file is renamed over the running program's name, which leaves the process running a
    // file that no longer has a name.
    if (Start(start) == Start::RenamedOver) {
        writeFile(program + QStringLiteral(".new"), "the next release");
        QCOMPARE(::rename(QFile::encodeName(program + QStringLiteral(".new")).constData(),
                          QFile::encodeName(program).constData()),
                 0);
    } else if (Start(start) == Start::Unlinked) {
        QVERIFY(QFile::remove(program));
    }
    const QString exe = QStringLiteral("/proc/%1/exe").arg(pid);
    // Confirms the kernel marks these two cases as deleted, so the lookup really meets the suffix.
    if (Start(start) == Start::RenamedOver || Start(start) == Start::Unlinked)
        QVERIFY(QFile::symLinkTarget(exe).endsWith(QLatin1String(" (deleted)")));
    // Whatever happened to the name, the result is the file that was started.
    QCOMPARE(Files::ProgramFileOf(exe), expected);
}

// Backslashes become slashes, a leading separator is dropped, doubled separators collapse, an
// empty name gives the folder itself, and the root folder gains no second slash.
void TstFiles::join_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::newRow("leading backslash") << "/opt/z" << "\\qx.ini" << "/opt/z/qx.ini";
    QTest::newRow("no leading backslash") << "/opt/z" << "backup\\backup.txt" << "/opt/z/backup/backup.txt";
    QTest::newRow("slashes too") << "/opt/z/" << "skins/Default\\qxskin.ini" << "/opt/z/skins/Default/qxskin.ini";
    QTest::newRow("doubled separators") << "/opt/z" << "\\\\skins\\\\Default" << "/opt/z/skins/Default";
    QTest::newRow("empty name") << "/opt/z" << "" << "/opt/z";
    QTest::newRow("root folder") << "/" << "\\a" << "/a";
}

void TstFiles::join()
{
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QCOMPARE(WinPath::join(folder, name), path);
    // The byte-array form gives the same path for these ASCII names.
    QCOMPARE(WinPath::join(folder, name.toLatin1()), path);
}

// The relative column shows the spelling found on disk by resolve(). Folders that exist take the
// disk's case, and from the first missing part on the given spelling is kept: "Levels\New.DAT"
// becomes levels/New.DAT. ".." parts are dropped and never climb out.
void TstFiles::resolve_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("relative"); // below the game folder
    QTest::newRow("exact") << "levels\\levl2001.dat" << "levels/levl2001.dat";
    QTest::newRow("other case") << "LEVELS\\LEVL2001.DAT" << "levels/levl2001.dat";
    QTest::newRow("mixed case on disk") << "language\\lang00.dat" << "Language/LANG00.DAT";
    QTest::newRow("missing file keeps spelling") << "Levels\\New.DAT" << "levels/New.DAT";
    QTest::newRow("missing folder keeps rest") << "NoSuch\\Levels\\x.dat" << "NoSuch/Levels/x.dat";
    QTest::newRow("exact match wins over case match") << "data\\Pal0-a.dat" << "data/Pal0-a.dat";
    QTest::newRow("dot-dot cannot leave") << "..\\..\\etc\\passwd" << "etc/passwd";
}

void TstFiles::resolve()
{
    QFETCH(QString, name);
    QFETCH(QString, relative);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("levels/levl2001.dat")), "l");
    writeFile(dir.filePath(QStringLiteral("Language/LANG00.DAT")), "g");
    writeFile(dir.filePath(QStringLiteral("data/pal0-a.dat")), "p");
    // Both spellings exist, so the exact spelling must win over a case-blind match.
    writeFile(dir.filePath(QStringLiteral("data/Pal0-a.dat")), "P");
    QCOMPARE(GameFolder::resolve(dir.path(), name), dir.path() + QLatin1Char('/') + relative);
}

void TstFiles::atomicWriteReplacesAndKeepsMode()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    QString error;
    QVERIFY(AtomicFile::write(file, "first", &error));
    // The mode is narrowed to owner read and write between the two writes.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(AtomicFile::write(file, "second", &error));
    QCOMPARE(Files::ReadAll(file), QByteArray("second"));
    // The second write keeps that narrowed mode: no read for others comes back.
    QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Hidden files are listed too, so a temporary left behind would show here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.txt")});
}

void TstFiles::atomicWriteRefusesFolder()
{
    QTemporaryDir dir;
    QString error;
    // A folder cannot be replaced by a file, and the refusal says why.
    QVERIFY(!AtomicFile::write(dir.path(), "x", &error));
    QVERIFY(!error.isEmpty());
    // A missing parent folder also fails, since the temporary has nowhere to go.
    QVERIFY(!AtomicFile::write(dir.filePath(QStringLiteral("none/f.txt")), "x", &error));
}

// A cache is written without waiting for the disk, but still through a
// temporary file and a rename.
void TstFiles::unsyncedWriteStillReplacesWhole()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.crc"));
    QString error;
    QVERIFY(AtomicFile::writeUnsynced(file, "first", &error));
    QVERIFY(AtomicFile::writeUnsynced(file, "second", &error));
    QCOMPARE(Files::ReadAll(file), QByteArray("second"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("c.crc")});
    // The same refusals as write, and the earlier file stays intact.
    QVERIFY(!AtomicFile::writeUnsynced(dir.path(), "x", &error));
    QVERIFY(!AtomicFile::writeUnsynced(dir.filePath(QStringLiteral("none/c.crc")), "x", &error));
    QCOMPARE(Files::ReadAll(file), QByteArray("second"));
}

void TstFiles::atomicCopy()
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from.bin"));
    const QString to = dir.filePath(QStringLiteral("to.bin"));
    // Just over 3 MiB, filled with a pattern rather than zeros, so dropped or misplaced bytes show
    // in the comparison.
    QByteArray big(3 * 1024 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31);
    writeFile(from, big);
    writeFile(to, "old");
    QVERIFY(AtomicFile::copy(from, to));
    QCOMPARE(Files::ReadAll(to), big);
    QString error;
    // A missing source fails with an error and leaves the destination as it was.
    QVERIFY(!AtomicFile::copy(dir.filePath(QStringLiteral("missing")), to, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(Files::ReadAll(to), big);
}

// A file the user may not open for writing is not replaced either, though the
// folder would let a temporary file be renamed over it.
void TstFiles::atomicWriteRefusesReadOnlyFile_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("write") << QStringLiteral("write");
    QTest::newRow("unsynced") << QStringLiteral("unsynced");
    QTest::newRow("copy") << QStringLiteral("copy");
    QTest::newRow("through a link") << QStringLiteral("link");
}

void TstFiles::atomicWriteRefusesReadOnlyFile()
{
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(UnprivilegedUser::openFolder(dir.path()));
    const QString file = dir.filePath(QStringLiteral("game.exe"));
    const QString source = dir.filePath(QStringLiteral("source"));
    const QString link = dir.filePath(QStringLiteral("link"));
    writeFile(file, "old");
    writeFile(source, "new");
    QVERIFY(QFile::link(file, link));
    // The file is read-only for everyone, while the folder still allows a rename over it.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    const QString open = dir.filePath(QStringLiteral("open.ini"));
    writeFile(open, "old");
    // WriteOther lets the unprivileged user write this one file, to show that refusals are limited
    // to files the user may not write.
    QVERIFY(QFile::setPermissions(open, QFile::permissions(open) | QFileDevice::WriteOther));

    QString error;
    bool ok = true;
    bool openWritten = false;
    {
        // Its scope bounds the checks done as the other user. Every check after the block runs as
        // the test's own user again.
        UnprivilegedUser user;
        QVERIFY(user.active());
        QVERIFY(!AtomicFile::mayReplace(file));
        // The row decides the way in: direct write, unsynced write, copy onto the file, or a write
        // through the link.
        if (how == QLatin1String("write"))
            ok = AtomicFile::write(file, "new", &error);
        else if (how == QLatin1String("unsynced"))
            ok = AtomicFile::writeUnsynced(file, "new", &error);
        else if (how == QLatin1String("copy"))
            ok = AtomicFile::copy(source, file, &error);
        else
            ok = AtomicFile::write(link, "new", &error);
        // A file the user may write, and a new one, are written as before.
        openWritten = AtomicFile::write(open, "new") && AtomicFile::write(dir.filePath(QStringLiteral("fresh")), "n");
    }
    QVERIFY(!ok);
    // The error carries the system's text for a denied permission.
    QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(EACCES))), qPrintable(error));
    QCOMPARE(Files::ReadAll(file), QByteArray("old"));
    // The file's mode bits are still exactly read for owner, group and others.
    QCOMPARE(QFile::permissions(file) & QFileDevice::Permissions(0x7077), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // The link is still a link, not a plain file renamed over it.
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(openWritten);
    QCOMPARE(Files::ReadAll(open), QByteArray("new"));
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{QStringLiteral("fresh"), QStringLiteral("game.exe"), QStringLiteral("link"),
                          QStringLiteral("open.ini"), QStringLiteral("source")}));
}


namespace {

// What stands where a file is expected: a FIFO (nobody at its other end), a
// socket that listens, a device.
enum class Special { Fifo, Socket, Device };

// An empty path means the kind cannot be made here, and the caller skips the row.
QString makeSpecial(const QTemporaryDir &dir, Special kind)
{
    switch (kind) {
    case Special::Fifo: {
        const QString path = dir.filePath(QStringLiteral("fifo"));
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0 ? path : QString();
    }
    case Special::Socket: {
        const QString path = dir.filePath(QStringLiteral("socket"));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        struct sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        // The path must fit in sun_path with room for its terminating zero, hence the
        // greater-or-equal test.
        if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
            return QString();
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0)
            return QString();
        return path; // listens until the test program ends
    }
    case Special::Device:
        // A standing device file, so nothing is made in the folder.
        return QStringLiteral("/dev/zero"); // a read of it never ends
    }
    return QString();
}

} // namespace

void TstFiles::notAPlainFileIsRefusedWithoutWaiting_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("use");
    // Three kinds times eight uses gives 24 rows.
    for (const auto &[kind, name] : {std::pair{Special::Fifo, "FIFO"}, std::pair{Special::Socket, "socket"},
                                     std::pair{Special::Device, "device"}}) {
        for (const char *use : {"ReadAll", "FileExists", "read", "write", "truncate", "ReadIni", "WriteIni",
                                "copy from"})
            QTest::addRow("%s, %s", name, use) << int(kind) << QString::fromLatin1(use);
    }
}

// Each of these, on the old code, waits in open() (a FIFO without a writer)
// or in read() (a device that never ends) for good.
void TstFiles::notAPlainFileIsRefusedWithoutWaiting()
{
    QFETCH(int, kind);
    QFETCH(QString, use);
    QTemporaryDir dir;
    const QString path = makeSpecial(dir, Special(kind));
    if (path.isEmpty())
        QSKIP("cannot make that kind of file here");
    const QString copy = dir.filePath(QStringLiteral("copy"));
    QList<QByteArray> told;
    Files::SetRefusalReport([&told](const QByteArray &line) { told.append(line); });
    // The check runs in a child under a 5000 ms limit, so a helper that waits forever fails this
    // row instead of hanging the test run.
    const bool refused = endsInChild(5000, [&] {
        if (use == QLatin1String("ReadAll")) {
            bool ok = true;
            // Refused means an empty result and ok set false.
            return Files::ReadAll(path, &ok).isEmpty() && !ok;
        }
        if (use == QLatin1String("FileExists"))
            return !Files::FileExists(path) && Files::FileLength(path) == 0;
        if (use == QLatin1String("ReadIni"))
            return Ini::ReadIni(path, "general", "webhost", "fallback") == "fallback";
        if (use == QLatin1String("WriteIni"))
            return !Ini::WriteIni(path, "general", "webhost", "here");
        if (use == QLatin1String("copy from"))
            return !AtomicFile::copy(path, copy) && !QFileInfo::exists(copy);
        QFile file;
        // read, write and truncate map to the three open modes. Each must fail with a reason and
        // leave the QFile closed.
        const QIODevice::OpenMode mode = use == QLatin1String("read") ? QIODevice::ReadOnly
            : use == QLatin1String("write")                            ? QIODevice::WriteOnly
                                                                      : QIODevice::WriteOnly | QIODevice::Truncate;
        QString why;
        return !Files::OpenPlain(file, path, mode, &why) && !why.isEmpty() && !file.isOpen();
    });
    Files::SetRefusalReport({});
    QVERIFY(refused);
    // Still what it was.
    struct stat st {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
    // The refused operations did not replace the special file with a plain one.
    QVERIFY(!S_ISREG(st.st_mode));

    // The status line, as the child told it: one for the path.
    QVERIFY(told.isEmpty()); // the child's report went with the child
    Files::SetRefusalReport([&told](const QByteArray &line) { told.append(line); });
    // Only the FIFO and socket rows check the report line in this process.
    if (Special(kind) != Special::Device) {
        QVERIFY(!Files::FileExists(path));
        // The second call adds no line, because a path is reported once per run.
        QVERIFY(!Files::FileExists(path)); // told once a run
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first(), Files::RefusalLine(path));
        // The report line ends with this exact wording.
        QVERIFY(told.first().endsWith("is not a plain file (a FIFO, device or socket) and was not opened."));
    }
    Files::SetRefusalReport({});
}

void TstFiles::openPlainOpensPlainFiles()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plain.txt"));
    writeFile(path, "old contents");
    QFile file;
    // Plain files open for reading and for truncating writes as with QFile.
    QVERIFY(Files::OpenPlain(file, path, QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old contents"));
    file.close();
    QVERIFY(Files::OpenPlain(file, path, QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write("new"), qint64(3));
    file.close();
    QCOMPARE(readFile(path), QByteArray("new"));
    // A missing file is made for writing, never for reading.
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    QString why;
    // Reading a missing file fails with a reason and does not create it.
    QVERIFY(!Files::OpenPlain(file, fresh, QIODevice::ReadOnly, &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!QFileInfo::exists(fresh));
    // Writing creates the missing file as a plain file.
    QVERIFY(Files::OpenPlain(file, fresh, QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFileInfo(fresh).isFile());
    // Reads block as on any file again (a plain file never waits long anyway).
    const int fd = Files::OpenPlainAt(AT_FDCWD, QFile::encodeName(path));
    QVERIFY(fd >= 0);
    // The descriptor returned is not left in non-blocking mode.
    QCOMPARE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ::close(fd);
    QVERIFY(!Files::OpenPlain(file, dir.path(), QIODevice::ReadOnly, &why));
    // A folder is refused with this exact reason.
    QCOMPARE(why, QStringLiteral("is a folder"));
}

void TstFiles::temporaryNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("temporary");
    // Accepted names: a leading dot, a non-empty name, the lower-case marker, then exactly six
    // ASCII letters or digits.
    for (const char *ours : {".qx.ini.zorbel-AbC123", ".d3dpoptb.exe.zorbel-000000", ".p1.kaf.crc.zorbel-zzzzzz",
                             ".x.zorbel-a1B2c3"})
        QTest::newRow(ours) << QString::fromLatin1(ours) << true;
    // Rejected: another suffix, no leading dot, five or seven characters, an underscore, an empty
    // name, a doubled dot, an upper-case marker, a different pattern, or a non-alphanumeric tail.
    for (const char *other : {".qx.ini.backup", "qx.ini.zorbel-AbC123", ".qx.ini.zorbel-AbC12", ".qx.ini.zorbel-AbC1234",
                              ".qx.ini.zorbel-AB_123", ".zorbel-AbC123", "..zorbel-AbC123", ".qx.ini.ZORBEL-AbC123",
                              ".unzip-12-1.part", ".qx.ini.zorbel-new"})
        QTest::newRow(other) << QString::fromLatin1(other) << false;
}

void TstFiles::temporaryNames()
{
    QFETCH(QString, name);
    QFETCH(bool, temporary);
    QCOMPARE(AtomicFile::isTemporary(name), temporary);
}

// A kill leaves the temporaries of the files below; the sweep takes those
// and leaves everything else, a look-alike of the player's included.
void TstFiles::sweepTakesOnlyLeftTemporaries()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(QDir().mkpath(root + QStringLiteral("/language")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/deep/er/still")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/elsewhere")));
    writeFile(root + QStringLiteral("/d3dpoptb.exe"), "game");
    writeFile(root + QStringLiteral("/language/LANG00.DAT"), "texts");
    writeFile(root + QStringLiteral("/deep/er/still/level.dat"), "level");
    // Each of these is swept. The first three belong to files that exist in their own folders, and
    // named.txt is accepted by the callback.
    const QStringList left{QStringLiteral("/.d3dpoptb.exe.zorbel-Ab12Cd"), QStringLiteral("/language/.LANG00.DAT.zorbel-zz99ZZ"),
                           QStringLiteral("/deep/er/still/.level.dat.zorbel-000000"), QStringLiteral("/.named.txt.zorbel-abcdef")};
    // These stay. No mine.txt exists and the callback rejects it. The elsewhere temporary has no
    // target beside it. The other two break the name rules.
    const QStringList kept{QStringLiteral("/.mine.txt.zorbel-AbC123"), QStringLiteral("/.d3dpoptb.exe.backup"),
                           QStringLiteral("/language/.LANG00.DAT.zorbel-toolong1"), QStringLiteral("/d3dpoptb.exe.zorbel-Ab12Cd"),
                           QStringLiteral("/elsewhere/.d3dpoptb.exe.zorbel-Ab12Cd")};
    for (const QString &name : left + kept)
        writeFile(root + name, "bytes");
    // A link is never followed, nor removed.
    QVERIFY(QFile::link(root + QStringLiteral("/language"), root + QStringLiteral("/linked")));
    // A link shaped like a temporary, pointing at the game file, must be left alone and must not
    // remove its target.
    QVERIFY(QFile::link(root + QStringLiteral("/d3dpoptb.exe"), root + QStringLiteral("/.d3dpoptb.exe.zorbel-L1nk00")));

    // The callback receives the folder relative to root, empty for root itself, and the target
    // name. It can accept a temporary whose target does not exist.
    const int removed = AtomicFile::removeLeftovers(root, true, [](const QString &folder, const QString &name) {
        return folder.isEmpty() && name == QLatin1String("named.txt");
    });
    // The count returned equals exactly the left list.
    QCOMPARE(removed, left.size());
    for (const QString &name : left)
        QVERIFY2(!QFileInfo::exists(root + name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(root + name), qPrintable(name));
    QVERIFY(QFileInfo(root + QStringLiteral("/.d3dpoptb.exe.zorbel-L1nk00")).isSymLink());
    QCOMPARE(readFile(root + QStringLiteral("/d3dpoptb.exe")), QByteArray("game"));

    // Without subfolders only the folder itself.
    writeFile(root + QStringLiteral("/language/.LANG00.DAT.zorbel-zz99ZZ"), "bytes");
    // Without subfolders the temporary under language is not found, so the root sweep removes
    // nothing.
    QCOMPARE(AtomicFile::removeLeftovers(root, false), 0);
    // Sweeping for one target file removes that file's temporary.
    QCOMPARE(AtomicFile::removeLeftoversOf(root + QStringLiteral("/language/LANG00.DAT")), 1);
}

// A write that runs now in another process (here: another open of the file,
// which flock tells apart the same way) keeps its temporary.
void TstFiles::sweepLeavesATemporaryThatIsBeingWritten()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("qx.ini"));
    writeFile(target, "old");
    {
        // An open temporary of qx.ini, standing in for a write in progress.
        AtomicFile::Temporary running(target);
        QVERIFY(running.isOpen());
        QVERIFY(AtomicFile::isTemporaryOf(QFileInfo(running.fileName()).fileName(), QStringLiteral("qx.ini")));
        QCOMPARE(::write(running.handle(), "new", 3), ssize_t(3));
        // The sweep skips a temporary still open for writing.
        QCOMPARE(AtomicFile::removeLeftovers(dir.path(), true), 0);
        QVERIFY(QFileInfo::exists(running.fileName()));
        // Commit puts the written bytes in place under the target's name with mode 0644, leaving
        // no temporary.
        QVERIFY(running.commit(0644));
    }
    QCOMPARE(readFile(target), QByteArray("new"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("qx.ini")});

    // Not committed: gone with its writer.
    {
        // Dropped without commit: the temporary is removed when the object ends.
        AtomicFile::Temporary dropped(target);
        QVERIFY(dropped.isOpen());
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("qx.ini")});
}

// The start's sweep: in the program folder the temporaries of its own
// files, in the client's own sub-folders any, elsewhere those of files that
// are there; in the game folder only after the program folder's sweep (which
// runs when the start has the folder alone).
void TstFiles::startSweepsWhereTheProgramsWrite()
{
    QTemporaryDir program;
    QTemporaryDir game;
    const QString p = program.path();
    const QString g = game.path();
    // The client's sub-folders in the program folder.
    for (const char *folder : {"/mappacks", "/modpacks", "/backup", "/palbackup", "/skins/mine"})
        QVERIFY(QDir().mkpath(p + QLatin1String(folder)));
    QVERIFY(QDir().mkpath(g + QStringLiteral("/language")));
    writeFile(p + QStringLiteral("/skins/mine/skin.ini"), "skin");
    writeFile(g + QStringLiteral("/d3dpoptb.exe"), "game");
    writeFile(g + QStringLiteral("/language/LANG00.DAT"), "texts");
    // Swept: temporaries of the program's own file names, even without the file (langout, langin,
    // install.zip), and any temporary in the client's sub-folders that belongs to a file there.
    const QStringList swept{QStringLiteral("/.langout.dat.zorbel-Ab12Cd"), QStringLiteral("/.langin.dat.zorbel-Ab12Cd"),
                            QStringLiteral("/mappacks/.p1.kaf.crc.zorbel-Ab12Cd"), QStringLiteral("/modpacks/.m.kaf.zorbel-0a0a0a"),
                            QStringLiteral("/backup/.d3dpoptb.exe.zorbel-zzzzzz"), QStringLiteral("/palbackup/.pal0-0.dat.zorbel-AAAAAA"),
                            QStringLiteral("/skins/mine/.skin.ini.zorbel-Ab12Cd"), QStringLiteral("/.install.zip.zorbel-Ab12Cd")};
    // Kept: a name the programs never write, a temporary whose target is missing in skins/mine,
    // and a name that is not a temporary.
    const QStringList kept{QStringLiteral("/.mine.txt.zorbel-AbC123"), QStringLiteral("/skins/mine/.new.ini.zorbel-Ab12Cd"),
                           QStringLiteral("/.qx.ini.backup")};
    for (const QString &name : swept + kept)
        writeFile(p + name, "left");
    const QStringList gameLeft{QStringLiteral("/.d3dpoptb.exe.zorbel-Ab12Cd"), QStringLiteral("/language/.LANG00.DAT.zorbel-Ab12Cd")};
    for (const QString &name : gameLeft)
        writeFile(g + name, "left");

    // No sweep of the program folder yet in this process: the game folder stays.
    WriteLeftovers::removeFromGameFolder(g);
    for (const QString &name : gameLeft)
        QVERIFY2(QFileInfo::exists(g + name), qPrintable(name));

    WriteLeftovers::removeFromProgramFolder(p);
    for (const QString &name : swept)
        QVERIFY2(!QFileInfo::exists(p + name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(p + name), qPrintable(name));
    // Now that the program folder has been swept, the game folder's temporaries go too.
    WriteLeftovers::removeFromGameFolder(g);
    for (const QString &name : gameLeft)
        QVERIFY2(!QFileInfo::exists(g + name), qPrintable(name));
    // The game file itself is untouched.
    QCOMPARE(readFile(g + QStringLiteral("/d3dpoptb.exe")), QByteArray("game"));
}

// A kill during a write through a link leaves the temporary beside what the
// link leads to, outside the folder: the start's sweep takes it there, for a
// link at a name the programs write or a link to a plain file, and nothing
// else there.
void TstFiles::sweepFindsTheTemporaryBesideALinksTarget()
{
    QTemporaryDir program;
    QTemporaryDir outside;
    const QString p = program.path();
    const QString o = outside.path();
    writeFile(o + QStringLiteral("/words.dat"), "words");
    writeFile(o + QStringLiteral("/notes.txt"), "notes");
    // A link in the program folder to a plain file outside it.
    QVERIFY(QFile::link(o + QStringLiteral("/words.dat"), p + QStringLiteral("/langlist.dat")));
    // Not there yet: written through the link for the first time.
    QVERIFY(QFile::link(o + QStringLiteral("/fresh.ini"), p + QStringLiteral("/qx.ini")));
    // A link to a link.
    QVERIFY(QFile::link(o + QStringLiteral("/words.dat"), o + QStringLiteral("/hop")));
    QVERIFY(QDir().mkpath(p + QStringLiteral("/mappacks")));
    // Reaches words.dat through two links.
    QVERIFY(QFile::link(o + QStringLiteral("/hop"), p + QStringLiteral("/mappacks/p1.kaf.crc")));
    // The player's: a link at a name the programs never write, to nothing.
    QVERIFY(QFile::link(o + QStringLiteral("/mine.txt"), p + QStringLiteral("/mine.txt")));
    // A link at a name the programs never write, but to a plain file.
    QVERIFY(QFile::link(o + QStringLiteral("/notes.txt"), p + QStringLiteral("/notes.txt")));
    // The temporaries next to each target are swept: words.dat, the not-yet-existing fresh.ini,
    // and notes.txt.
    const QStringList swept{QStringLiteral("/.words.dat.zorbel-Ab12Cd"), QStringLiteral("/.fresh.ini.zorbel-000000"),
                            QStringLiteral("/.notes.txt.zorbel-zzzzzz")};
    // Kept: the dangling mine.txt link's temporary, one with no link leading to its target, and a
    // non-temporary name.
    const QStringList kept{QStringLiteral("/.mine.txt.zorbel-Ab12Cd"), QStringLiteral("/.other.dat.zorbel-Ab12Cd"),
                           QStringLiteral("/.words.dat.backup")};
    for (const QString &name : swept + kept)
        writeFile(o + name, "left");

    WriteLeftovers::removeFromProgramFolder(p);
    for (const QString &name : swept)
        QVERIFY2(!QFileInfo::exists(o + name), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(o + name), qPrintable(name));
    QCOMPARE(readFile(p + QStringLiteral("/langlist.dat")), QByteArray("words"));
    // The links themselves stay links after the sweep.
    QVERIFY(QFileInfo(p + QStringLiteral("/mappacks/p1.kaf.crc")).isSymLink());
    QVERIFY(QFileInfo(o + QStringLiteral("/hop")).isSymLink());

    // The game folder: the client writes anywhere there, so a link to any
    // plain file.
    QTemporaryDir game;
    // In the game folder any link to a plain file counts, whatever its name.
    QVERIFY(QFile::link(o + QStringLiteral("/notes.txt"), game.filePath(QStringLiteral("level.dat"))));
    writeFile(o + QStringLiteral("/.notes.txt.zorbel-Ab12Cd"), "left");
    WriteLeftovers::removeFromGameFolder(game.path());
    QVERIFY(!QFileInfo::exists(o + QStringLiteral("/.notes.txt.zorbel-Ab12Cd")));
    QCOMPARE(readFile(o + QStringLiteral("/notes.txt")), QByteArray("notes"));
}

void TstFiles::linkToASpecialFileIsNeverReplaced_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("use");
    QTest::addColumn<bool>("chain");
    // Three kinds times four uses, plus a two-link write per kind: 15 rows.
    for (const SpecialKind kind : {SpecialKind::Fifo, SpecialKind::Socket, SpecialKind::Device}) {
        for (const char *use : {"write", "writeUnsynced", "copy to", "mayReplace"})
            QTest::addRow("%s, %s", specialKindName(kind), use) << int(kind) << QString::fromLatin1(use) << false;
        QTest::addRow("%s, write through two links", specialKindName(kind)) << int(kind) << QStringLiteral("write")
                                                                             << true;
    }
}

// On the old code the rename put a plain file where the special file was.
void TstFiles::linkToASpecialFileIsNeverReplaced()
{
    QFETCH(int, kind);
    QFETCH(QString, use);
    QFETCH(bool, chain);
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString target = outside.filePath(QStringLiteral("special"));
    if (!makeSpecialFile(target, SpecialKind(kind)))
        QSKIP("cannot make that kind of file here");
    // Recorded so that the check after the write can show the special file is still the same one.
    const SpecialIdentity before = specialIdentity(target);
    const QString link = folder.filePath(QStringLiteral("langlist.dat"));
    // chain puts a second link, hop, between the folder's link and the special file.
    if (chain) {
        QVERIFY(QFile::link(target, outside.filePath(QStringLiteral("hop"))));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("hop")), link));
    } else {
        QVERIFY(QFile::link(target, link));
    }
    const QString source = folder.filePath(QStringLiteral("source"));
    writeFile(source, "new words\r\n");
    QList<QByteArray> told;
    Files::SetRefusalReport([&told](const QByteArray &line) { told.append(line); });
    QString error;
    bool written = true;
    if (use == QLatin1String("write"))
        written = AtomicFile::write(link, "new words\r\n", &error);
    else if (use == QLatin1String("writeUnsynced"))
        written = AtomicFile::writeUnsynced(link, "new words\r\n", &error);
    else if (use == QLatin1String("copy to"))
        written = AtomicFile::copy(source, link, &error);
    else
        written = AtomicFile::mayReplace(link, &error);
    Files::SetRefusalReport({});
    QVERIFY(!written);
    QVERIFY2(error.contains(QLatin1String("not a plain file")), qPrintable(error));
    // The special file is still the one recorded before.
    QCOMPARE(specialIdentity(target), before);
    QVERIFY(QFileInfo(link).isSymLink());
    // Exactly one report line, naming the link and the final special file, not the hop between
    // them.
    QCOMPARE(told, QList<QByteArray>{Files::LinkRefusalLine(link, target)});
    QVERIFY(told.first().contains(QFile::encodeName(target)));
    // No temporary beside either.
    QCOMPARE(temporariesUnder(folder.path()), QStringList());
    QCOMPARE(temporariesUnder(outside.path()), QStringList());
}

// A link to a plain file (or to a link to one, or to nothing yet) is
// followed: the links stay, the file they lead to is written.
void TstFiles::linksToPlainFilesAreFollowed()
{
    QTemporaryDir folder;
    QTemporaryDir outside;
    const QString plain = outside.filePath(QStringLiteral("words.dat"));
    writeFile(plain, "old");
    const QString hop = outside.filePath(QStringLiteral("hop"));
    QVERIFY(QFile::link(plain, hop));
    const QString direct = folder.filePath(QStringLiteral("langlist.dat"));
    const QString twice = folder.filePath(QStringLiteral("mappacks.txt"));
    const QString dangling = folder.filePath(QStringLiteral("qx.ini"));
    QVERIFY(QFile::link(plain, direct));
    QVERIFY(QFile::link(hop, twice));
    // A link to a file that does not exist yet.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("fresh.ini")), dangling));

    QVERIFY(AtomicFile::write(direct, "one"));
    // Writing through the direct link changes the plain file it leads to.
    QCOMPARE(readFile(plain), QByteArray("one"));
    QVERIFY(AtomicFile::write(twice, "two"));
    QCOMPARE(readFile(plain), QByteArray("two"));
    // Writing through two links updates the file at the end and leaves the hop a link.
    QVERIFY(QFileInfo(hop).isSymLink());
    QVERIFY(AtomicFile::write(dangling, "three"));
    // Writing through the dangling link creates the file it names.
    QCOMPARE(readFile(outside.filePath(QStringLiteral("fresh.ini"))), QByteArray("three"));
    for (const QString &link : {direct, twice, dangling})
        QVERIFY2(QFileInfo(link).isSymLink(), qPrintable(link));
    // Every write went through a temporary that is gone afterwards, on both sides of the links.
    QCOMPARE(temporariesUnder(folder.path()), QStringList());
    QCOMPARE(temporariesUnder(outside.path()), QStringList());
}

QTEST_GUILESS_MAIN(TstFiles)
#include "tst_files.moc"
