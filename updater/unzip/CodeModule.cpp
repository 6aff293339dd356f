/*
 * Runs zip extractions through libzip behind a callback-style engine interface. VBUnzip turns its
 * flags into an option record, wires the callbacks below and installs a RunState of its own as
 * g_run, then Wiz_SingleEntryUnzip builds an Extraction whose run() opens the archive, checks
 * every entry against the limits, names and policy, and then lists, tests, prints or writes each
 * selected entry. The callbacks reach the innermost run through state() and settings(), so a run
 * started while another one's prompt is open keeps its text, password refusal and service stop
 * apart. Set* calls must come before VBUnzip, which copies what they set; on its way out it
 * publishes the run's text and password flag and puts the outer run back.
 */
#include "updater/unzip/CodeModule.h"

#include "core/util/AtomicFile.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "platform/Dialogs.h"
#include "updater/unzip/ConfinedName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zlib.h>

namespace CodeModule {

// Holds the running text of the innermost run while it prints, and once a run ends, the text of
// the run that ended last.
QByteArray UnzipMessages;
// Taken from the run that ended last; a password refused by a callback called outside any run also
// sets it.
bool PasswordRefused = false;

namespace {

// What an extraction is given: the Set* calls fill the one for the next run,
// and each run takes its own copy.
struct Settings
{
    Dialogs *dialogs = nullptr;
    UnzipLimits limits;
    EntryPolicy policy;
    ServiceHook service;
};

// What one run builds up. A run owns its state: a prompt of one run lets
// events run, and an extraction started meanwhile (a download that ends)
// runs with a state of its own and leaves the first one's as it was.
struct RunState
{
    // Copied from g_next when the run starts, so later Set* calls cannot reach a run that is
    // already going.
    Settings settings;
    QByteArray accumulated; // the print callback's running text
    // Once set, every later password question in the same run returns 1 without asking, so a
    // refused password is asked for at most once per run.
    bool passwordRefused = false;
    // Sticky: after the hook has once answered false, the service callback answers 1 for the rest
    // of the run without calling the hook again.
    bool serviceStopped = false;
};

// Filled by the Set* calls and copied by each VBUnzip; CGUnzipFiles resets it after its call.
Settings g_next;
RunState *g_run = nullptr; // the innermost extraction that runs now
RunState g_idle;           // the callbacks called outside any run (the last run's text)

// With no run installed, the callbacks write into g_idle instead.
RunState &state()
{
    return g_run ? *g_run : g_idle;
}

// Outside a run the callbacks see g_next, the settings the next run would take.
const Settings &settings()
{
    return g_run ? g_run->settings : g_next;
}

// 256 << 10 = 262144 bytes per zip_fread.
constexpr qint64 ReadChunk = qint64(256) << 10;

} // namespace

// Each setter touches only g_next, so it affects only runs started afterwards.
void SetDialogs(Dialogs *dialogs)
{
    g_next.dialogs = dialogs;
}

void SetLimits(const UnzipLimits &limits)
{
    g_next.limits = limits;
}

void SetEntryPolicy(EntryPolicy policy)
{
    g_next.policy = std::move(policy);
}

void SetServiceHook(ServiceHook hook)
{
    g_next.service = std::move(hook);
}

// Takes bytes up to `length` or the first NUL, whichever comes first: "abc\0de" with length 6
// gives "abc". Always returns 0.
qint32 UnzipPrintCallback(const char *buffer, quint32 length)
{
    if (!buffer)
        return 0;
    quint32 n = 0;
    while (n < length && buffer[n] != '\0')
        ++n;
    QByteArray piece(buffer, qsizetype(n));
    // The library ends lines with a bare LF piece; it becomes one CR LF.
    if (piece.startsWith('\n'))
        piece = QByteArrayLiteral("\r\n");
    RunState &run = state();
    run.accumulated += piece;
    // Mirrored after every piece, so a reader during the run sees the text so far.
    UnzipMessages = run.accumulated;
    return 0;
}

// The entry name and size are ignored; the answer is 1 to skip the entry (extract then notes
// PK_WARN) and 0 to go on.
qint32 UnzipServiceCallback(const char *name, quint32 size)
{
    Q_UNUSED(name);
    Q_UNUSED(size);
    RunState &run = state();
    const ServiceHook &service = settings().service;
    if (!run.serviceStopped && service && !service())
        run.serviceStopped = true;
    return run.serviceStopped ? 1 : 0;
}

// Returns 1, with no password, when one was refused earlier in this run, when there are no
// dialogs, when the box is cancelled, when the answer is empty, or when the buffer is unusable;
// otherwise 0 with the answer in the buffer.
qint32 UnzipPasswordCallback(char *buffer, qint32 size, const char *prompt, const char *name)
{
    Q_UNUSED(prompt);
    Q_UNUSED(name);
    if (state().passwordRefused)
        return 1;
    QByteArray answer;
    if (Dialogs *dialogs = settings().dialogs) {
        const std::optional<QString> typed = dialogs->input(QStringLiteral("Please Enter The Password!"));
        if (typed)
            answer = CodePage::fromUnicode(*typed);
    }
    // Looked up again: the box let events run.
    RunState &run = state();
    if (answer.isEmpty()) {
        run.passwordRefused = true;
        // A question answered outside any run has no Restore to publish it, so the global flag is
        // set here.
        if (!g_run)
            PasswordRefused = true;
        return 1;
    }
    if (!buffer || size <= 0)
        return 1;
    // The whole buffer is zeroed, then at most size - 1 bytes are copied and terminated: with size
    // 256 and a 300-byte answer, 255 bytes land and buffer[255] is NUL.
    std::memset(buffer, 0, size_t(size));
    const qsizetype n = qMin<qsizetype>(answer.size(), size - 1);
    std::memcpy(buffer, answer.constData(), size_t(n));
    buffer[n] = '\0';
    return 0;
}

// The name is read up to 256 bytes or its NUL, matching decideOverwrite, which passes at most 255
// bytes plus a NUL.
qint32 UnzipReplaceCallback(char *fileName)
{
    QByteArray name;
    if (fileName) {
        int n = 0;
        while (n < 256 && fileName[n] != '\0')
            ++n;
        name = QByteArray(fileName, n);
    }
    Dialogs *dialogs = settings().dialogs;
    // With no dialogs every overwrite question is answered yes.
    if (!dialogs)
        return IDM_REPLACE_YES;
    const Dialogs::Answer a =
        dialogs->message(QStringLiteral("Overwrite ") + QFile::decodeName(name) + QLatin1Char('?'),
                         QStringLiteral("VBUnZip32 - File Already Exists!"),
                         Dialogs::Buttons::YesNoCancel, Dialogs::Icon::Warning);
    // No skips this file, Cancel becomes IDM_REPLACE_NONE (skip this and every later conflict),
    // and any other answer overwrites.
    if (a == Dialogs::Answer::No)
        return IDM_REPLACE_NO;
    if (a == Dialogs::Answer::Cancel)
        return IDM_REPLACE_NONE;
    return IDM_REPLACE_YES;
}

// Receives the listing row that Extraction::list sends for each entry and drops it.
void UnzipMessageCallback(quint32, quint32, quint32, quint32, quint32, quint32, quint32, quint32,
                          char, const char *, const char *, quint32, char)
{
}

// Each text field is filled with spaces, ends in a NUL at its last byte and starts with the text,
// cut to width - 1: a 10-byte field keeps at most 9 characters. The date field carries the libzip
// version string and zlibver the zlib header version.
qint32 UzpVersion2(UnzipVersionRecord *version)
{
    if (!version)
        return 0;
    auto fill = [](char *field, int width, const char *text) {
        std::memset(field, ' ', size_t(width - 1));
        field[width - 1] = '\0';
        std::memcpy(field, text, qMin<size_t>(std::strlen(text), size_t(width - 1)));
    };
    fill(version->betalevel, sizeof version->betalevel, "");
    fill(version->date, sizeof version->date, zip_libzip_version());
    fill(version->zlibver, sizeof version->zlibver, ZLIB_VERSION);
    version->unzip = version->zipinfo = version->os2dll = version->windll = 0;
    return 0;
}

namespace {

// One run of the engine: the options, the callbacks and what went wrong.
class Extraction
{
public:
    // Keeps references to the option and callback records, which must outlive the Extraction; it
    // also writes the member totals into the callback record.
    Extraction(const UnzipOptionRecord &o, UnzipCallbackRecord &cb, QList<QByteArray> include,
               QList<QByteArray> exclude)
        : opt(o), callbacks(cb), includes(std::move(include)), excludes(std::move(exclude))
    {
    }

    qint32 run();

private:
    struct Entry
    {
        zip_uint64_t index = 0;
        QByteArray name;    // as stored (UTF-8 after libzip's conversion)
        QStringList parts;  // confined target parts
        bool directory = false;
        bool encrypted = false;
        zip_uint64_t size = 0;
        zip_uint64_t compSize = 0;
        quint32 crc = 0;
        time_t mtime = 0;
        quint16 method = 0;
        bool executable = false;
    };

    void print(const QByteArray &line)
    {
        if (callbacks.Print)
            callbacks.Print(line.constData(), quint32(line.size()));
    }
    void error(const QByteArray &line) { print(line + '\n'); }
    // The run's result is the highest code noted so far; a later, lower code does not replace it.
    void note(qint32 code)
    {
        if (code > result)
            result = code;
    }
    bool selected(const QByteArray &name) const;
    bool check(zip_t *za, zip_int64_t count, std::vector<Entry> &entries);
    bool makeFolders(const QStringList &parts, int count);
    bool decideOverwrite(const Entry &e, const QString &target);
    zip_file_t *openEntry(zip_t *za, const Entry &e);
    void extract(zip_t *za, const Entry &e);
    void test(zip_t *za, const Entry &e);
    void toStdOut(zip_t *za, const Entry &e);
    void list(const Entry &e);

    const UnzipOptionRecord &opt;
    UnzipCallbackRecord &callbacks;
    // This run's own, fixed for its whole length.
    const UnzipLimits limits = settings().limits;
    const EntryPolicy policy = settings().policy;
    QList<QByteArray> includes;
    QList<QByteArray> excludes;
    // Becomes the canonical extraction folder before any entry is written; makeFolders and
    // joinInside build from it.
    QString root;
    // Folders already made or checked in this run, each looked at once.
    QSet<QString> madeFolders;
    // The password that last opened an entry, tried first on the next encrypted entry; cleared
    // when it proves wrong.
    QByteArray password;
    // Set by a Cancel answer; every later conflict is then skipped without asking.
    bool replaceNone = false;
    qint32 result = PK_OK;
};

// Names match whole, with no wildcards, case-folded through CodePage::toLower unless
// CaseSensitive. An empty include list admits all, and an exclude wins: includes {"a.txt"} with
// excludes {"A.TXT"} case-insensitive refuses a.txt.
bool Extraction::selected(const QByteArray &name) const
{
    auto same = [this](const QByteArray &a, const QByteArray &b) {
        return opt.CaseSensitive ? a == b : CodePage::toLower(a) == CodePage::toLower(b);
    };
    if (!includes.isEmpty()) {
        bool hit = false;
        for (const QByteArray &n : includes)
            hit = hit || same(n, name);
        if (!hit)
            return false;
    }
    for (const QByteArray &n : excludes) {
        if (same(n, name))
            return false;
    }
    return true;
}

// Every entry is checked before anything is written, so a refused archive
// leaves the folder exactly as it was.
bool Extraction::check(zip_t *za, zip_int64_t count, std::vector<Entry> &entries)
{
    // Refused before any entry is read.
    if (count > limits.MaxEntries) {
        error("error: the archive has " + QByteArray::number(count) + " entries, more than "
              + QByteArray::number(limits.MaxEntries) + " are refused");
        return false;
    }
    // Sums the declared sizes of every file entry, including those not selected, so the limit
    // covers the whole archive.
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
            error("error: cannot read the entry " + QByteArray::number(i));
            return false;
        }
        Entry e;
        e.index = zip_uint64_t(i);
        e.name = QByteArray(st.name);
        // Fields libzip does not report stay 0; an mtime of 0 means extract sets no time on the
        // file.
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.compSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        e.mtime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
        e.method = (st.valid & ZIP_STAT_COMP_METHOD) ? st.comp_method : 0;
        e.encrypted = (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        // A trailing slash or backslash marks a directory; a Unix directory mode below also does.
        e.directory = e.name.endsWith('/') || e.name.endsWith('\\');
        // Refused before any password is asked: libzip cannot open such an
        // entry whatever is typed (and leaks the entry's source trying).
        if (e.encrypted && !zip_encryption_method_supported(st.encryption_method, 0)) {
            error("error: refused entry " + e.name + " (encrypted with a method that cannot be read)");
            return false;
        }

        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(za, e.index, 0, &opsys, &attributes) == 0) {
            if (opsys == ZIP_OPSYS_UNIX) {
                // The upper 16 bits of Unix external attributes hold the file mode; type 0 (no
                // type bits) is accepted as a plain entry, and the owner execute bit 0100 decides
                // the written file's mode.
                const quint32 mode = attributes >> 16;
                const quint32 type = mode & S_IFMT;
                if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                    error("error: refused entry " + e.name + " (a link or special file)");
                    return false;
                }
                if (type == S_IFDIR)
                    e.directory = true;
                e.executable = (mode & 0100) != 0;
            } else if (attributes & 0x400) { // a Windows reparse point (link)
                error("error: refused entry " + e.name + " (a link)");
                return false;
            }
        }

        // A name ConfinedName refuses rejects the whole archive, not just this entry.
        const std::optional<QStringList> parts = ConfinedName::relativeParts(QString::fromUtf8(e.name));
        if (!parts) {
            error("error: refused entry name " + e.name);
            return false;
        }
        e.parts = *parts;
        // Spaces are replaced before the policy runs, so the policy judges the names that will be
        // written.
        if (opt.SpaceToUnderScore) {
            for (QString &p : e.parts)
                p.replace(QLatin1Char(' '), QLatin1Char('_'));
        }
        if (policy && !policy(e.parts, e.directory)) {
            error("error: refused entry " + e.name + " (not allowed in this archive)");
            return false;
        }
        // Without HonorDirectories, directory entries are dropped and each file keeps only its
        // last part: "a/b/c.txt" is written as "c.txt".
        if (!opt.HonorDirectories) {
            if (e.directory)
                continue;
            e.parts = QStringList{e.parts.last()};
        }
        if (!e.directory) {
            // A file with content but no compressed bytes is refused; this also keeps compSize
            // non-zero for the ratio test.
            if (e.size > 0 && e.compSize == 0) {
                error("error: refused entry " + e.name + " (sizes do not agree)");
                return false;
            }
            // Only sizes above RatioFreeSize are tested, by integer division: 10,000,000 bytes
            // from 1,000 compressed is 10000 to 1, refused when MaxRatio is lower.
            if (qint64(e.size) > limits.RatioFreeSize && e.compSize > 0
                && qint64(e.size / e.compSize) > limits.MaxRatio) {
                error("error: refused entry " + e.name + " (compressed more than "
                      + QByteArray::number(limits.MaxRatio) + " to 1)");
                return false;
            }
            // Compared against MaxTotalSize minus the size rather than adding, so the sum cannot
            // overflow: with a limit of 100, total 60 and size 50, 60 > 50 refuses.
            if (e.size > zip_uint64_t(limits.MaxTotalSize)
                || total > limits.MaxTotalSize - qint64(e.size)) {
                error("error: the archive unpacks to more than "
                      + QByteArray::number(limits.MaxTotalSize) + " bytes; refused");
                return false;
            }
            total += qint64(e.size);
        }
        // Selection comes after every check, so an unselected entry can still refuse the archive.
        if (!selected(e.name))
            continue;
        entries.push_back(e);
    }
    return true;
}

// Builds root plus the first `count` parts one level at a time; a symlink at any level fails, so
// an existing link is never followed out of root. EEXIST is accepted, each level is checked again
// as a directory that is not a link, and folders made before a failure stay.
bool Extraction::makeFolders(const QStringList &parts, int count)
{
    QString path = root;
    for (int i = 0; i < count; ++i) {
        path += QLatin1Char('/') + parts.at(i);
        if (madeFolders.contains(path))
            continue;
        const QFileInfo info(path);
        if (info.isSymLink())
            return false;
        if (!info.exists() && ::mkdir(QFile::encodeName(path).constData(), 0755) != 0 && errno != EEXIST)
            return false;
        if (!QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
            return false;
        madeFolders.insert(path);
    }
    return true;
}

bool Extraction::decideOverwrite(const Entry &e, const QString &target)
{
    const QFileInfo info(target);
    const bool exists = info.exists();
    // Whole seconds are compared: an entry mtime of 1000 against a file modified at 1000 is not
    // newer.
    const bool newer = !exists || e.mtime > info.lastModified().toSecsSinceEpoch();
    // The order sets precedence: freshen first, then a missing target is written, then
    // ExtractOnlyNewer, OverWriteFiles, and only then the question.
    if (opt.ExtractNewer) // freshen: only files that are there and older
        return exists && newer;
    if (!exists)
        return true;
    if (opt.ExtractOnlyNewer && !newer)
        return false;
    if (opt.OverWriteFiles)
        return true;
    if (!opt.PromptOverwrite || replaceNone || !callbacks.Replace)
        return false;
    // Cut to 255 bytes and NUL-terminated for the replace callback's 256-byte read.
    QByteArray name = QFile::encodeName(target).left(255);
    name.append('\0');
    switch (callbacks.Replace(name.data())) {
    case IDM_REPLACE_YES:
        return true;
    case IDM_REPLACE_NONE:
        replaceNone = true;
        return false;
    default:
        return false;
    }
}

// Opens an entry for reading, asking for the password of an encrypted one.
// Null, with the error shown and its result code noted, when it cannot be
// read or is skipped.
zip_file_t *Extraction::openEntry(zip_t *za, const Entry &e)
{
    if (!e.encrypted) {
        zip_file_t *zf = zip_fopen_index(za, e.index, 0);
        if (!zf) {
            error("error: cannot read " + e.name + ": " + zip_strerror(za));
            note(PK_ERR);
        }
        return zf;
    }
    // Up to three tries: a saved password is tried first without asking, a wrong one is cleared
    // and the next try asks again, and any other open error ends with PK_ERR. A refused or empty
    // answer breaks out to the skip below with IZ_BADPWD.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (password.isEmpty()) {
            char buffer[256];
            std::memset(buffer, 0, sizeof buffer);
            const QByteArray prompt = "Enter password for " + e.name;
            if (!callbacks.Password
                || callbacks.Password(buffer, qint32(sizeof buffer), prompt.constData(), e.name.constData()) != 0) {
                break;
            }
            password = QByteArray(buffer);
            if (password.isEmpty())
                break;
        }
        zip_file_t *zf = zip_fopen_index_encrypted(za, e.index, 0, password.constData());
        if (zf)
            return zf;
        zip_error_t *err = zip_get_error(za);
        if (zip_error_code_zip(err) != ZIP_ER_WRONGPASSWD) {
            error("error: cannot read " + e.name + ": " + zip_strerror(za));
            note(PK_ERR);
            return nullptr;
        }
        zip_error_clear(za);
        password.clear();
    }
    error("   skipping: " + e.name + "  incorrect password");
    note(IZ_BADPWD);
    return nullptr;
}

// Reads an entry to its end through `sink`; false on a damaged entry (size or
// CRC wrong). Writes are checked by the sink.
template <typename Sink>
bool readEntry(zip_file_t *zf, zip_uint64_t expected, Sink &&sink, QByteArray *why)
{
    // Declared sizes are checked while reading, not only at the end: with 100 expected, reads of
    // 80 then 30 stop at 110 before the 30 bytes reach the sink.
    std::vector<char> buffer(static_cast<size_t>(ReadChunk));
    zip_uint64_t got = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0) {
            *why = zip_file_strerror(zf);
            return false;
        }
        if (n == 0)
            break;
        got += zip_uint64_t(n);
        if (got > expected) {
            *why = "more data than the archive declares";
            return false;
        }
        if (!sink(buffer.data(), n)) {
            *why = "write failed";
            return false;
        }
    }
    if (got != expected) {
        *why = "less data than the archive declares";
        return false;
    }
    return true;
}

void Extraction::extract(zip_t *za, const Entry &e)
{
    // A directory entry makes every part; a file below makes only its parent parts.
    if (e.directory) {
        if (!makeFolders(e.parts, int(e.parts.size()))) {
            error("error: cannot make the folder " + e.name);
            note(PK_DISK);
        }
        return;
    }
    if (!makeFolders(e.parts, int(e.parts.size()) - 1)) {
        error("error: cannot make the folder for " + e.name);
        note(PK_DISK);
        return;
    }
    const std::optional<QString> target = ConfinedName::joinInside(root, e.parts);
    // An existing directory at the target is an error rather than something to overwrite.
    if (!target || QFileInfo(*target).isDir()) {
        error("error: cannot write " + e.name);
        note(PK_ERR);
        return;
    }
    // A skipped conflict is silent and notes no code.
    if (!decideOverwrite(e, *target))
        return;
    // Asked after the overwrite decision and before any password question, so a stop asks for no
    // password.
    if (callbacks.Service && callbacks.Service(e.name.constData(), quint32(e.size)) != 0) {
        note(PK_WARN);
        return;
    }
    zip_file_t *zf = openEntry(za, e);
    if (!zf)
        return;
    // The entry is written beside its target and renamed only after a clean
    // read, so a damaged entry never replaces a good file.
    AtomicFile::Temporary temp(*target);
    const int fd = temp.handle();
    // The open entry is closed here because nothing below runs.
    if (fd < 0) {
        zip_fclose(zf);
        error("error: cannot create " + QFile::encodeName(*target) + ": " + CodePage::fromUnicode(temp.errorString()));
        note(PK_DISK);
        return;
    }
    // Kept across chunks, so a CR ending one chunk and an LF starting the next gain no second CR;
    // "a\nb" becomes "a\r\nb" and "a\r\nb" stays as it is.
    bool lastWasCR = false;
    std::vector<char> converted;
    // Loops over partial writes and retries on EINTR.
    auto writeAll = [fd](const char *data, qint64 n) {
        while (n > 0) {
            const ssize_t w = ::write(fd, data, size_t(n));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += w;
            n -= w;
        }
        return true;
    };
    auto sink = [&](const char *data, qint64 n) {
        if (!opt.ConvertCRtoCRLF)
            return writeAll(data, n);
        converted.clear();
        for (qint64 i = 0; i < n; ++i) {
            if (data[i] == '\n' && !lastWasCR)
                converted.push_back('\r');
            converted.push_back(data[i]);
            lastWasCR = data[i] == '\r';
        }
        return writeAll(converted.data(), qint64(converted.size()));
    };
    QByteArray why;
    bool ok = readEntry(zf, e.size, sink, &why);
    zip_fclose(zf);
    // Times are set only after a clean read, on the temporary file before commit renames it; the
    // futimens result is not checked.
    if (ok && e.mtime > 0) {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = e.mtime;
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::futimens(fd, times);
    }
    // umask can only be read by setting it, so it is set to 0 and put straight back; with 022 an
    // executable entry gets 0755, with 077 it gets 0700.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (ok && !temp.commit((e.executable ? 0755 : 0644) & ~mask, AtomicFile::Sync::No)) {
        ok = false;
        why = CodePage::fromUnicode(temp.errorString());
    }
    if (!ok) {
        error("error: " + e.name + ": " + why);
        // Only the sink's "write failed" counts as a disk error; size, CRC and commit failures
        // note PK_ERR.
        note(why == "write failed" ? PK_DISK : PK_ERR);
        return;
    }
    // Printed at MessageLevel 0 or with Verbose; stored entries say "extracting", others
    // "inflating".
    if (opt.MessageLevel == 0 || opt.Verbose)
        print((e.method == ZIP_CM_STORE ? " extracting: " : "  inflating: ") + QFile::encodeName(*target) + '\n');
}

// Reads each file to its end through a sink that keeps nothing, so the size and CRC checks still
// run.
void Extraction::test(zip_t *za, const Entry &e)
{
    if (e.directory)
        return;
    zip_file_t *zf = openEntry(za, e);
    if (!zf)
        return;
    QByteArray why;
    const bool ok = readEntry(zf, e.size, [](const char *, qint64) { return true; }, &why);
    zip_fclose(zf);
    if (!ok) {
        error("    testing: " + e.name + "   bad (" + why + ")");
        note(PK_ERR);
    } else if (opt.MessageLevel == 0 || opt.Verbose) {
        print("    testing: " + e.name + "   OK\n");
    }
}

// Sends the entry's bytes through the Print callback; under VBUnzip they end up in UnzipMessages.
void Extraction::toStdOut(zip_t *za, const Entry &e)
{
    if (e.directory)
        return;
    zip_file_t *zf = openEntry(za, e);
    if (!zf)
        return;
    QByteArray why;
    const bool ok = readEntry(zf, e.size, [this](const char *data, qint64 n) {
        print(QByteArray(data, qsizetype(n)));
        return true;
    }, &why);
    zip_fclose(zf);
    if (!ok) {
        error("error: " + e.name + ": " + why);
        note(PK_ERR);
    }
}

void Extraction::list(const Entry &e)
{
    if (!callbacks.Message)
        return;
    struct tm when;
    std::memset(&when, 0, sizeof when);
    const time_t t = e.mtime;
    localtime_r(&t, &when);
    // Percent saved, clamped to 0..100: 1000 bytes stored in 250 give 100 - 25 = 75.
    const quint32 factor = e.size ? quint32(100 - qMin<zip_uint64_t>(100, e.compSize * 100 / e.size)) : 0;
    const char *method = e.method == ZIP_CM_STORE ? "Stored" : "Defl:N";
    callbacks.Message(quint32(e.size), quint32(e.compSize), factor, quint32(when.tm_mon + 1),
                      quint32(when.tm_mday), quint32(when.tm_year % 100), quint32(when.tm_hour),
                      quint32(when.tm_min), ' ', e.name.constData(), method, e.crc,
                      e.encrypted ? 'E' : ' ');
}

qint32 Extraction::run()
{
    // A null name is taken as empty; an empty archive name returns PK_PARAM before anything is
    // opened.
    const QString zipName = QFile::decodeName(QByteArray(opt.ZipFileName ? opt.ZipFileName : ""));
    root = QDir::cleanPath(QFile::decodeName(QByteArray(opt.ExtractDir ? opt.ExtractDir : "")));
    if (zipName.isEmpty()) {
        error("error: no archive given");
        return PK_PARAM;
    }
    int code = 0;
    // Opened here, so that no FIFO or device is ever waited on as an archive.
    const int zipFd = Files::OpenPlainAt(AT_FDCWD, QFile::encodeName(zipName));
    zip_t *za = zipFd >= 0 ? zip_fdopen(zipFd, 0, &code) : nullptr;
    // With no descriptor, errno picks the message code; zip_fdopen owns the descriptor once it
    // succeeds, so it is closed here only when that call fails.
    if (zipFd < 0)
        code = errno == ENOENT ? ZIP_ER_NOENT : ZIP_ER_OPEN;
    else if (!za)
        ::close(zipFd);
    if (!za) {
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        error("error: cannot open zipfile [ " + QFile::encodeName(zipName) + " ]: " + zip_error_strerror(&err));
        zip_error_fini(&err);
        return PK_NOZIP;
    }
    if (opt.MessageLevel == 0)
        print("Archive:  " + QFile::encodeName(zipName) + '\n');
    if (opt.DisplayComment) {
        int length = 0;
        const char *comment = zip_get_archive_comment(za, &length, 0);
        if (comment && length > 0)
            print(QByteArray(comment, length) + '\n');
    }
    const zip_int64_t count = zip_get_num_entries(za, 0);
    std::vector<Entry> entries;
    // A refused archive is discarded with nothing written.
    if (!check(za, count, entries)) {
        zip_discard(za);
        return PK_ERR;
    }
    quint64 totalSize = 0, totalComp = 0;
    for (const Entry &e : entries) {
        totalSize += e.size;
        totalComp += e.compSize;
    }
    // Totals over the selected entries only; CompFactor uses the same percent formula as list.
    callbacks.NumMembers = qint32(entries.size());
    callbacks.TotalSize = qint32(totalSize);
    callbacks.TotalSizeComp = qint32(totalComp);
    callbacks.CompFactor = totalSize ? qint32(100 - qMin<quint64>(100, totalComp * 100 / totalSize)) : 0;

    // Only an extraction needs the folder: an empty root becomes the current directory, is
    // created, and is made canonical so makeFolders and joinInside build on the real path.
    const bool writes = !opt.TestZip && !opt.ExtractList && !opt.WriteToStdOut;
    if (writes) {
        if (root.isEmpty())
            root = QDir::currentPath();
        if (!QDir().mkpath(root)) {
            error("error: cannot make the folder " + QFile::encodeName(root));
            zip_discard(za);
            return PK_DISK;
        }
        root = QFileInfo(root).canonicalFilePath();
    }
    // One mode per run, in this precedence: list, test, standard output, extract.
    for (const Entry &e : entries) {
        if (opt.ExtractList)
            list(e);
        else if (opt.TestZip)
            test(za, e);
        else if (opt.WriteToStdOut)
            toStdOut(za, e);
        else
            extract(za, e);
    }
    // The archive is only read, so it is discarded rather than written back.
    zip_discard(za);
    // The clean summary appears only for a test with no noted error and MessageLevel at most 1.
    if (opt.TestZip && result == PK_OK && opt.MessageLevel <= 1)
        print("No errors detected in compressed data of " + QFile::encodeName(zipName) + ".\n");
    return result;
}

} // namespace

// Null records return PK_PARAM; null or empty names in either list are skipped, and the counts
// bound the loops, so VBUnzip's counts of 0 give empty lists.
qint32 Wiz_SingleEntryUnzip(qint32 ifnc, char **ifnv, qint32 xfnc, char **xfnv,
                            const UnzipOptionRecord *options, UnzipCallbackRecord *callbacks)
{
    if (!options || !callbacks)
        return PK_PARAM;
    QList<QByteArray> include, exclude;
    for (qint32 i = 0; ifnv && i < ifnc; ++i) {
        if (ifnv[i] && *ifnv[i])
            include.append(QByteArray(ifnv[i]));
    }
    for (qint32 i = 0; xfnv && i < xfnc; ++i) {
        if (xfnv[i] && *xfnv[i])
            exclude.append(QByteArray(xfnv[i]));
    }
    Extraction run(*options, *callbacks, include, exclude);
    return run.run();
}

// The run is installed for the length of this call, and the Restore guard publishes its text and
// password flag on every return; a nested call puts the outer run back.
qint32 VBUnzip(const QString &sZipFileName, const QString &sUnzipDirectory, qint16 iExtractNewer,
               qint16 iSpaceUnderScore, qint16 iPromptOverwrite, qint16 iQuiet, qint16 iWriteStdOut,
               qint16 iTestZip, qint16 iExtractList, qint16 iExtractOnlyNewer,
               qint16 iDisplayComment, qint16 iHonorDirectories, qint16 iOverwriteFiles,
               qint16 iConvertCR_CRLF, qint16 iVerbose, qint16 iCaseSensitivity, qint16 iPrivilege)
{
    RunState run;
    run.settings = g_next;
    RunState *const outer = std::exchange(g_run, &run);
    UnzipMessages.clear();
    // Cleared at the start, so a reader during this run sees only its text.
    PasswordRefused = false;
    struct Restore
    {
        RunState &run;
        RunState *outer;
        ~Restore()
        {
            g_run = outer;
            UnzipMessages = run.accumulated;
            PasswordRefused = run.passwordRefused;
            if (!outer) {
                g_idle.accumulated = run.accumulated;
                g_idle.passwordRefused = run.passwordRefused;
            }
        }
    } restore{run, outer};
    // Two empty name lists of 100 slots: every member is processed.
    std::vector<char *> include(100, nullptr), exclude(100, nullptr);

    // These arrays hold the bytes the option record points to and live until the engine returns.
    const QByteArray zipName = QFile::encodeName(sZipFileName);
    const QByteArray folder = QFile::encodeName(sUnzipDirectory);
    UnzipOptionRecord options;
    options.ExtractOnlyNewer = iExtractOnlyNewer;
    options.SpaceToUnderScore = iSpaceUnderScore;
    options.PromptOverwrite = iPromptOverwrite;
    // iQuiet is passed on as MessageLevel; 0 prints the most.
    options.MessageLevel = iQuiet;
    options.WriteToStdOut = iWriteStdOut;
    options.TestZip = iTestZip;
    options.ExtractList = iExtractList;
    options.ExtractNewer = iExtractNewer;
    options.DisplayComment = iDisplayComment;
    options.HonorDirectories = iHonorDirectories;
    options.OverWriteFiles = iOverwriteFiles;
    options.ConvertCRtoCRLF = iConvertCR_CRLF;
    options.Verbose = iVerbose;
    options.CaseSensitive = iCaseSensitivity;
    options.Privilege = iPrivilege;
    options.ZipFileName = zipName.constData();
    options.ExtractDir = folder.constData();

    UnzipCallbackRecord callbacks;
    callbacks.Print = &UnzipPrintCallback;
    callbacks.Sound = nullptr;
    callbacks.Replace = &UnzipReplaceCallback;
    callbacks.Password = &UnzipPasswordCallback;
    callbacks.Message = &UnzipMessageCallback;
    callbacks.Service = &UnzipServiceCallback;

    UnzipVersionRecord version;
    UzpVersion2(&version);

    return Wiz_SingleEntryUnzip(0, include.data(), 0, exclude.data(), &options, &callbacks);
}

} // namespace CodeModule
