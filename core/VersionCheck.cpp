/*
 * Decides at start-up whether the server offers a newer release and, if the user agrees, hands
 * over to the updater. CheckVersion reads and deletes the updater's failure marker, then fetches
 * the version page. It finds the product's three-line record and compares its version with
 * m_ownVersion. It then goes on, reports an install that failed, or writes updater.cfg and starts
 * the updater. The static helpers parse the page, compare dotted versions and build the config
 * text. m_starter runs the updater detached, with no arguments, in the program folder.
 */
#include "core/VersionCheck.h"

#include "core/api/ChatOutput.h"
#include "core/util/AtomicFile.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "core/util/Text.h"
#include "core/util/WinPath.h"
#include "platform/Dialogs.h"
#include "platform/LobbyWebHost.h"
#include "platform/UrlDownload.h"

#include <QFile>
#include <QProcess>

namespace {

// Line ends may be LF or CR LF; the empty piece after a final newline is dropped, so "a\r\nb\r\n"
// gives ["a", "b"].
QList<QByteArray> textLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Digits are read up to the first non-digit, so "3rc1" gives 3 and "" gives 0. The value is held
// at 10^12, so a long run of digits cannot overflow.
qint64 leadingNumber(const QByteArray &part)
{
    qint64 value = 0;
    for (char c : part) {
        if (c < '0' || c > '9')
            break;
        value = qMin<qint64>(value * 10 + (c - '0'), 1'000'000'000'000LL);
    }
    return value;
}

} // namespace

VersionCheck::VersionCheck(Dialogs &dialogs, QString programFolder)
    : m_dialogs(dialogs)
    , m_programFolder(std::move(programFolder))
    , m_starter([](const QString &program, const QString &folder) {
        return QProcess::startDetached(program, {}, folder);
    })
    , m_clientPath(Files::ProgramFile())
{
}

QString VersionCheck::updaterFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("updater.exe");
#else
    return QStringLiteral("updater");
#endif
}

int VersionCheck::compareVersions(const QByteArray &a, const QByteArray &b)
{
    // Each dot-separated part is compared as a number, and a missing part counts as 0. So "1.2"
    // equals "1.2.0", "1.10" is above "1.9", and "1.2a" equals "1.2".
    const QList<QByteArray> pa = a.trimmed().split('.');
    const QList<QByteArray> pb = b.trimmed().split('.');
    for (qsizetype i = 0; i < qMax(pa.size(), pb.size()); ++i) {
        const qint64 x = leadingNumber(pa.value(i));
        const qint64 y = leadingNumber(pb.value(i));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

bool VersionCheck::findRelease(const QByteArray &text, const QByteArray &product, Release *release)
{
    const QList<QByteArray> lines = textLines(text);
    for (qsizetype i = 0; i + 2 < lines.size(); i += 3) {
        if (lines[i] != product)
            continue;
        if (release)
            *release = Release{lines[i], lines[i + 1], lines[i + 2]};
        return true;
    }
    return false;
}

QByteArray VersionCheck::updaterConfig(const Release &release, const QString &clientPath)
{
    const QByteArray crlf = Text::NewLine();
    // Each of the four lines ends with Text::NewLine(), including the last one.
    return "Gatherhall" + crlf + release.version + crlf + release.archiveUrl + crlf
        + CodePage::fromUnicode(clientPath) + crlf;
}

VersionCheck::Result VersionCheck::CheckVersion(const QByteArray &productKey)
{
    // The updater's word on a release it could not install counts for one
    // start only, the first whose check reads it (the client the updater
    // started, as a rule): a start whose check comes later offers the
    // release again, as the next start does.
    const QString failedMarker = WinPath::join(m_programFolder, QByteArray("update-failed.txt"));
    const QByteArray failedVersion = Files::ReadAll(failedMarker).trimmed();
    // The marker is deleted before the fetch, so a check that is cancelled or fails to connect
    // uses up the marker too.
    QFile::remove(failedMarker);

    // The version page stays this start's own: another start of the folder
    // checks at the same time, and a file in the folder would be theirs to
    // remove or overwrite under this one.
    const QByteArray host
        = LobbyWebHost::fromSettings(WinPath::join(m_programFolder, QByteArray("\\qx.ini")));
    const QUrl url = LobbyWebHost::pageUrl(host, "updates/version.php",
                                           LobbyWebHost::randomNumber(1000));
    QByteArray page;
    const UrlDownload::Result fetched = UrlDownload::fetch(url, &page);
    // A cancelled fetch means the client is ending, so no error dialog is shown.
    if (fetched.cancelled)
        return Result::Continue; // the client is ending; nothing failed
    if (!fetched.ok) {
        m_dialogs.message(QStringLiteral("Error while connecting! Update failed! Check if your "
                                         "internet connection works!"));
        return Result::Continue;
    }

    Release release;
    if (!findRelease(page, productKey, &release))
        return Result::Continue;
    // Only a strictly newer release goes on; an equal or older one leaves the client as it is.
    if (compareVersions(release.version, m_ownVersion) <= 0)
        return Result::Continue;

    // Both sides are compared trimmed, so a trailing line end in the marker file does not stop the
    // match.
    if (!failedVersion.isEmpty() && failedVersion == release.version.trimmed()) {
        if (m_status)
            m_status->AddSystemMessage("The update to version " + release.version
                                       + " could not be installed; version " + m_ownVersion
                                       + " goes on. The next start tries again.");
        return Result::Continue;
    }

    const QString question = QStringLiteral("Your version is: ") + QString::fromLatin1(m_ownVersion)
        + QStringLiteral("\r\nThe version at the site is: ") + CodePage::toUnicode(release.version)
        + QStringLiteral("\r\n\r\nDo you want to download the new version (the gatherhall will "
                         "quit without saving and start the update utility)?");
    // Any answer but Yes, including closing the dialog, keeps the running version.
    if (m_dialogs.message(question, QStringLiteral("New Version Found!"), Dialogs::Buttons::YesNo)
        != Dialogs::Answer::Yes)
        return Result::Continue;

    const QString updater = WinPath::join(m_programFolder, updaterFileName());
    if (!Files::FileExists(updater)) {
        m_dialogs.message(QStringLiteral("The update utility (updater.exe) is not available! "
                                         "Please reinstall the gatherhall! The program is NOT updated!"));
        // The program ends after this message even though nothing was updated.
        return Result::Exit;
    }
    const QString config = WinPath::join(m_programFolder, QByteArray("updater.cfg"));
    // The config carries the release and this client's path to the updater; it is written whole or
    // not at all.
    if (!AtomicFile::write(config, updaterConfig(release, m_clientPath))) {
        // Without the hand-over file the updater would refuse to run.
        m_dialogs.message(QStringLiteral("The update utility could not be prepared (updater.cfg "
                                         "cannot be written). The program is NOT updated!"));
        return Result::Continue;
    }
    // The updater starts in the program folder and the client returns Exit, so the program ends
    // after the hand-over.
    m_starter(updater, m_programFolder);
    return Result::Exit;
}
