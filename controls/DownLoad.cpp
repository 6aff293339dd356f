/*
 * Fetches one file over HTTP in two steps the caller starts one after the other.
 * beginFileInformation sends the request, and onHead checks the status, length and coding of the
 * head and keeps the body held in the socket. beginDownLoad then picks the target file, and pump
 * copies the body into it in CHUNK-sized reads until the expected length has arrived. beginResume
 * asks for the rest of a saved file and appends only an exactly fitting part, else fetches the
 * file whole again. m_phase gates every entry point and callback, and StepFinished closes each
 * step after its outcome signals.
 */
#include "controls/DownLoad.h"

#include "core/util/Files.h"
#include "platform/ConnectionState.h"
#include "platform/Dialogs.h"

#include <QFileInfo>
#include <QLocale>
#include <QMetaMethod>
#include <QPointer>
#include <QRegularExpression>
#include <cmath>

namespace {

// Shared by every control and built on first use; it is queried only when the control was given no
// ConnectionState of its own.
SystemConnectionState &systemConnection()
{
    static SystemConnectionState state;
    return state;
}

bool is2xx(int status)
{
    return status >= 200 && status <= 299;
}

// "bytes <first>-<last>/<total>" or "bytes */<total>"; -1 for a part not given.
struct ContentRange
{
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1;
};

ContentRange parseContentRange(const QByteArray &value)
{
    ContentRange r;
    static const QRegularExpression re(QStringLiteral(R"(^bytes\s+(?:(\d+)-(\d+)|\*)/(\d+|\*)$)"));
    const auto m = re.match(QString::fromLatin1(value.trimmed()));
    if (!m.hasMatch())
        return r;
    if (m.capturedLength(1)) {
        r.first = m.captured(1).toLongLong();
        r.last = m.captured(2).toLongLong();
    }
    if (m.captured(3) != QLatin1String("*"))
        r.total = m.captured(3).toLongLong();
    return r;
}

} // namespace

DownLoad::DownLoad(QObject *parent) : QObject(parent)
{
    // One head signal serves both kinds of request: m_phase tells a first request's head from a
    // resume or restart head, and in any other phase the head is ignored.
    connect(&m_transport, &DownLoadTransport::headReady, this, [this] {
        if (m_phase == Phase::Head)
            onHead();
        else if (m_phase == Phase::ResumeHead)
            onResumeHead();
    });
    // New data and the end of the connection both drive pump, so a body that ends short is noticed
    // even when no more data will arrive.
    connect(&m_transport, &DownLoadTransport::readyRead, this, &DownLoad::pump);
    connect(&m_transport, &DownLoadTransport::connectionEnded, this, &DownLoad::pump);
}

DownLoad::~DownLoad()
{
    // Disconnected first, so that no transport signal reaches the control while it is being torn
    // down.
    m_transport.disconnect(this);
    // A file the program stops writing half-way is of no use to anyone.
    const bool partial = m_phase == Phase::Transfer && m_file.isOpen();
    m_file.close();
    if (partial)
        m_file.remove();
}

// --- the small helpers

void DownLoad::endStep(Phase next)
{
    // The phase is set before the signal, so a StepFinished handler sees the new phase and can
    // start the next step from inside the handler.
    m_phase = next;
    Q_EMIT StepFinished();
}

bool DownLoad::connectionCheck()
{
    // Each flag that is set raises its own text, so one answer can give several ConnectionState
    // signals; only `connected` decides the result.
    const ::ConnectionState::Answer a = (m_connection ? *m_connection : systemConnection()).query();
    if (a.flags & ::ConnectionState::Modem)
        Q_EMIT ConnectionState(QStringLiteral("Connected Via Modem."));
    if (a.flags & ::ConnectionState::Lan)
        Q_EMIT ConnectionState(QStringLiteral("Connected Via LAN."));
    if (a.flags & ::ConnectionState::Proxy)
        Q_EMIT ConnectionState(QStringLiteral("Connected Through A Proxy."));
    return a.connected;
}

// Does not query again: m_connected is what the last beginFileInformation found. It emits code 5
// and aborts, but leaves ending the step to the caller.
bool DownLoad::offlineAbort()
{
    if (!m_onlineCheck || m_connected)
        return false;
    Q_EMIT DLECode(5);
    Q_EMIT DLError(QStringLiteral("No Connection Found!"));
    Q_EMIT StatusChange(QStringLiteral("Download aborted, no connection present!"));
    m_transport.abort();
    return true;
}

// 0 to 1023 rounds to whole bytes ("512 Bytes/S"). 1024 to 1048575 gives KB with at most two
// decimals: 1536 becomes 150 / 100 = 1.5, which prints as "1.5 KB/S". Anything else, including
// rates from 1 MiB/s up, gives empty text.
QString DownLoad::rateText(double r)
{
    if (r >= 0 && r <= 1023)
        return QString::number(qint64(std::nearbyint(r))) + QStringLiteral(" Bytes/S");
    if (r >= 1024 && r <= 1048575)
        return QString::number(std::nearbyint(r / 1024 * 100) / 100, 'f', QLocale::FloatingPointShortest) + QStringLiteral(" KB/S");
    return QString();
}

// 42 gives "42 sec"; 125 gives "2 min 5 sec"; 7260 gives "2 hr 1 min" (7260 / 60 = 121, and 121 %
// 60 = 1). Values outside both ranges that are finite fall to the hours form; infinite or NaN
// values give empty text.
QString DownLoad::timeLeftText(double t)
{
    if (t >= 0 && t <= 59)
        return QString::number(qint64(std::nearbyint(t))) + QStringLiteral(" sec");
    if (t >= 60 && t <= 3599)
        return QString::number(qint64(t / 60)) + QStringLiteral(" min ")
            + QString::number(qint64(std::nearbyint(t)) % 60) + QStringLiteral(" sec");
    if (!std::isfinite(t))
        return QString();
    return QString::number(qint64(t / 3600)) + QStringLiteral(" hr ")
        + QString::number(qint64(std::nearbyint(t / 60)) % 60) + QStringLiteral(" min");
}

// Takes the extension after a dot in the last six characters of each string. "…/patch.zip" with
// "C:\File1.tmp" gives "C:\File1.zip"; a save path with no dot there, such as "C:\download", gets
// ".zip" appended. An empty result, from either string being under six characters, is treated as
// failure by beginDownLoad.
QString DownLoad::keepTypePath(const QString &url, const QString &saveLocation)
{
    if (url.size() < 6 || saveLocation.size() < 6)
        return QString();
    const qsizetype dot = url.indexOf(QLatin1Char('.'), url.size() - 6);
    const QString extension = dot < 0 ? url : url.mid(dot + 1);
    const qsizetype saveDot = saveLocation.indexOf(QLatin1Char('.'), saveLocation.size() - 6);
    if (saveDot < 0)
        return saveLocation + QLatin1Char('.') + extension;
    return saveLocation.left(saveDot + 1) + extension;
}

// --- beginFileInformation

void DownLoad::beginFileInformation()
{
    // Idle and HeadOpen may start again; an answer still held from HeadOpen is dropped by the
    // abort below.
    if (m_phase == Phase::Transfer || m_phase == Phase::ResumeHead || m_phase == Phase::Head
        || m_phase == Phase::Choosing)
        return;   // one request at a time
    // Clears a Cancel left over from earlier, so that it cannot end this request.
    m_cancel = false;
    // Nothing of an earlier answer may pass for this one.
    m_fileExists = false;
    m_fileSize = 0;
    m_sizeKnown = -1;
    m_status = 0;
    m_headersOk = false;
    m_transport.abort();
    if (m_onlineCheck) {
        if (!connectionCheck()) {
            // Said without waiting: the step ends now, whatever the player does.
            if (m_dialogs)
                m_dialogs->open(QStringLiteral("You are not currently connected to the internet!\n"
                                               "The download will be aborted!"));
            m_connected = false;
            Q_EMIT DLECode(5);
            Q_EMIT DLError(QStringLiteral("No Connection Found!"));
            Q_EMIT StatusChange(QStringLiteral("Download aborted, no connection present!"));
            endStep(Phase::Idle);
            return;
        }
        m_connected = true;
    }
    // The phase is set before start, so that the head reaches onHead through the phase check in
    // the constructor.
    m_phase = Phase::Head;
    m_transport.start(QUrl(m_url));
    Q_EMIT StatusChange(QStringLiteral("Initiating Connection."));
}

void DownLoad::headFailed()
{
    Q_EMIT DLError(QStringLiteral("Error Reading File Headers."));
    Q_EMIT StatusChange(QStringLiteral("Error Reading File Headers!"));
    Q_EMIT DLECode(3);
    m_transport.abort();
    endStep(Phase::Idle);
}

void DownLoad::onHead()
{
    // Cancel aborts the transport while in Head; the head signal that follows lands here and is
    // reported as code 4 rather than as a header error.
    if (m_cancel) {
        m_cancel = false;
        m_transport.abort();
        Q_EMIT DLECode(4);
        Q_EMIT StatusChange(QStringLiteral("cancelled."));
        endStep(Phase::Idle);
        return;
    }
    if (m_transport.failed() || !m_transport.headReceived()) {
        headFailed();
        return;
    }
    Q_EMIT StatusChange(QStringLiteral("Connection Accepted, Retrieving File Information."));
    m_status = m_transport.status();
    // The 401 and 403 answers mark the file as existing, with size 0, and forbid any later resume.
    auto refused = [this](const char *status, const char *error, qint32 code, bool exists) {
        Q_EMIT StatusChange(QString::fromLatin1(status));
        Q_EMIT DLECode(code);
        Q_EMIT DLError(QString::fromLatin1(error));
        m_fileExists = exists;
        m_fileSize = 0;
        m_transport.abort();
        endStep(Phase::Idle);
    };
    switch (m_status) {
    case 401:
        m_resumeSupported = false;
        refused("Unauthorized Access, Download Terminated!", "Unauthorized Access!", 401, true);
        return;
    case 403:
        m_resumeSupported = false;
        refused("Access Denied, Download Terminated!", "Access Denied!", 403, true);
        return;
    case 404:
        Q_EMIT DLError(QStringLiteral("File Not Found!"));
        Q_EMIT StatusChange(QStringLiteral("File Not Found!"));
        Q_EMIT DLECode(2);
        m_transport.abort();
        endStep(Phase::Idle);
        return;
    default:
        break;
    }
    const QByteArray encoding = m_transport.header("Content-Encoding").trimmed().toLower();
    // A head is usable only with a 2xx status, a Content-Length and no content coding other than
    // identity; an answer without a length fails with code 3.
    bool whole = is2xx(m_status) && m_transport.contentLength() >= 0
        && (encoding.isEmpty() || encoding == "identity");
    // For example, "bytes 0-999/1000" with a Content-Length of 1000 passes, while "bytes
    // 500-999/1000" does not.
    if (whole && m_status == 206) {
        // A part we did not ask for is the file only when it is all of it.
        const ContentRange r = parseContentRange(m_transport.header("Content-Range"));
        whole = r.first == 0 && r.total == m_transport.contentLength();
    }
    if (!whole) {
        headFailed();
        return;
    }
    // An HTTP/1.1 answer turns resume on; another version leaves the earlier value as it was.
    if (m_transport.httpVersion() == "1.1")
        m_resumeSupported = true;
    m_fileExists = true;
    m_headersOk = true;
    // The clock starts at the head, so the rate computed in pump also counts the time spent in the
    // overwrite prompts.
    m_clock.start();
    m_fileSize = m_transport.contentLength();
    // onResumeHead checks later ranges against this size; -1 means no head has been accepted since
    // beginFileInformation.
    m_sizeKnown = m_fileSize;
    // The body waits in the socket until DownLoad reads it.
    m_transport.holdFloor(true);
    Q_EMIT StatusChange(QStringLiteral("Retrieving File Information Complete!"));
    endStep(Phase::HeadOpen);
}

// --- beginDownLoad

bool DownLoad::chooseTarget(QString *path)
{
    // True means write to *path and false means nothing is written. Without an existing file, the
    // PromptOverwrite option or dialogs, the path is used without asking.
    if (!QFileInfo::exists(*path))
        return true;
    if (!m_promptOverwrite || !m_dialogs)
        return true;
    // The control may go while a box is open: nothing of it is read after one.
    Dialogs *dialogs = m_dialogs;
    const QPointer<DownLoad> self(this);
    if (dialogs->message(QStringLiteral("Would you like to overwrite the file at: ") + *path + QStringLiteral(" ?"),
                         QStringLiteral("Overwrite?"), Dialogs::Buttons::YesNo)
        == Dialogs::Answer::Yes)
        return true;
    // Asks again on an empty answer, or on the same path when the player wants to retry; a No to
    // "Try Again?" keeps the original path and overwrites it.
    while (self) {
        const std::optional<QString> answer =
            dialogs->input(QStringLiteral("Please type in a new file path and name.\nExample: C:\\File2.txt"),
                           QStringLiteral("New File..."));
        if (!answer || !self)
            return false;   // the question was dismissed: nothing is written
        if (answer->isEmpty()) {
            dialogs->message(QStringLiteral("You didn't specify a file!"), QStringLiteral("Error!"));
            continue;
        }
        if (*answer == *path) {
            if (dialogs->message(QStringLiteral("You typed in the same file! Would you like type in a different file?"),
                                 QStringLiteral("Try Again?"), Dialogs::Buttons::YesNo)
                == Dialogs::Answer::Yes)
                continue;
            return true;
        }
        *path = *answer;
        return true;
    }
    return false;
}

void DownLoad::beginDownLoad()
{
    // A Cancel given after the head leaves m_cancel set, so this returns without a StepFinished;
    // only beginFileInformation clears the flag.
    if (m_cancel || busy())
        return;
    if (offlineAbort()) {
        endStep(Phase::Idle);
        return;
    }
    // Called before a head was accepted, this ends as a transfer error, code 1.
    if (m_phase != Phase::HeadOpen || m_transport.failed()) {
        // No answer to write: the target is left alone.
        m_phase = Phase::Transfer;
        transferFailed();
        return;
    }
    QString path = m_saveLocation;
    if (m_keepType) {
        path = keepTypePath(m_url, m_saveLocation);
        if (path.isEmpty()) {
            m_phase = Phase::Transfer;
            transferFailed();
            return;
        }
    }
    // The prompts let events run: no other request, resume or second
    // download starts under them, and a Cancel or the control's end
    // meanwhile is honoured when they close.
    const QPointer<DownLoad> self(this);
    // While Choosing, beginFileInformation refuses to start; the phase goes back to HeadOpen after
    // the prompts.
    m_phase = Phase::Choosing;
    const bool chosen = chooseTarget(&path);
    // If a handler deleted the control during a prompt, no member may be touched.
    if (!self)
        return;
    m_phase = Phase::HeadOpen;
    if (!chosen || m_cancel) {
        m_phase = Phase::Transfer;
        transferCancelled();
        return;
    }
    m_expected = m_transport.contentLength();
    m_phase = Phase::Transfer;
    openTarget(path, false);
}

// Truncates for a fresh download and appends for a resume; a file that cannot be opened ends the
// step with code 1.
void DownLoad::openTarget(const QString &path, bool append)
{
    // Never a FIFO or device: an open of one could wait for good.
    if (!Files::OpenPlain(m_file, path,
                          append ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate)) {
        transferFailed();
        return;
    }
    Q_EMIT StatusChange(QStringLiteral("Opening ") + path + QStringLiteral(" For DATA Input."));
    m_inDL = true;
    // m_received counts only this opening's bytes, so on a resume it is compared with the length
    // of the appended part.
    m_received = 0;
    // Releases the held body unless paused; the pump call below reads what is already waiting.
    m_transport.holdFloor(m_pause);
    if (m_pause)
        Q_EMIT StatusChange(QStringLiteral("Paused."));
    pump();
}

// Reads until m_expected is reached (complete), nothing is available (wait for the next signal, or
// fail if the connection ended), a write falls short, a pause, or a cancel. A paused pump leaves
// the data in the socket.
void DownLoad::pump()
{
    if (m_phase != Phase::Transfer || !m_inDL)
        return;
    QPointer<DownLoad> self(this);
    // The Rate and TimeLeft texts are built only when something listens to them, which saves
    // formatting for every chunk.
    const bool wantTexts = isSignalConnected(QMetaMethod::fromSignal(&DownLoad::Rate))
        || isSignalConnected(QMetaMethod::fromSignal(&DownLoad::TimeLeft));
    // A CHUNK below 1 counts as 1; the buffer only grows and is reused across calls.
    const qint64 chunk = qMax<qint32>(1, m_chunk);
    if (m_chunkBuffer.size() < chunk)
        m_chunkBuffer.resize(chunk);
    for (;;) {
        if (m_cancel) {
            transferCancelled();
            return;
        }
        if (m_pause)
            return;
        // An m_expected of 0, from the "all here already" case of a resume, completes at once
        // without reading.
        if (m_received >= m_expected) {
            transferComplete();
            return;
        }
        const qint64 n = m_transport.read(m_chunkBuffer.data(), chunk);
        if (n <= 0) {
            if (m_transport.ended())
                transferFailed();   // the body ended short
            return;
        }
        if (m_file.write(m_chunkBuffer.constData(), n) != n) {
            transferFailed();
            return;
        }
        m_received += n;
        // One second is added to the elapsed time, so early chunks never divide by about zero:
        // 65536 bytes after 0 ms gives 65536 B/s.
        const double seconds = (m_clock.isValid() ? m_clock.elapsed() : 0) / 1000.0 + 1.0;
        const double rate = m_received / seconds;
        if (wantTexts) {
            Q_EMIT Rate(rateText(rate));
            Q_EMIT TimeLeft(timeLeftText((m_fileSize - m_received) / rate));
        }
        Q_EMIT RecievedBytes(m_received);
        // A file size of 0 shows as 100 percent.
        Q_EMIT Percent(m_fileSize > 0 ? qint32(std::nearbyint(double(m_received) / double(m_fileSize) * 100)) : 100);
        Q_EMIT StatusChange(QStringLiteral("Recieving File, Inputting DATA to File."));
        // Handlers may delete the control, so self is checked before any member is read.
        if (!self || m_phase != Phase::Transfer)
            return;   // a handler ended the transfer or deleted the control
    }
}

void DownLoad::transferComplete()
{
    // Flushes and then closes, checking the error state after the close, so a failed final write
    // ends as a failure rather than a completion.
    bool ok = true;
    if (m_file.isOpen()) {
        ok = m_file.flush();
        m_file.close();
        ok = ok && m_file.error() == QFileDevice::NoError;
    }
    if (!ok) {
        transferFailed();
        return;
    }
    m_inDL = false;
    m_transport.abort();
    m_phase = Phase::Idle;
    Q_EMIT DLComplete();
    Q_EMIT StatusChange(QStringLiteral("Download Successful!"));
    Q_EMIT StepFinished();
}

// The partial file is closed and left in place; only the destructor removes one, and only during
// Transfer.
void DownLoad::transferFailed()
{
    m_file.close();
    m_inDL = false;
    m_transport.abort();
    m_phase = Phase::Idle;
    Q_EMIT DLError(QStringLiteral("Error Downloading File from : ") + m_url);
    Q_EMIT StatusChange(QStringLiteral("Download Aborted Due To Error In Download!"));
    Q_EMIT DLECode(1);
    Q_EMIT StepFinished();
}

void DownLoad::transferCancelled()
{
    // Clears the flag, so the next step can start.
    m_cancel = false;
    m_file.close();
    m_inDL = false;
    m_transport.abort();
    m_phase = Phase::Idle;
    Q_EMIT DLECode(4);
    Q_EMIT StatusChange(QStringLiteral("Cancelled."));
    Q_EMIT StepFinished();
}

// --- beginResume

void DownLoad::beginResume()
{
    if (m_cancel || busy())
        return;
    if (offlineAbort()) {
        endStep(Phase::Idle);
        return;
    }
    if (!Files::FileExists(m_saveLocation)) {
        Q_EMIT DLError(QStringLiteral("Resume File Not Found!"));
        Q_EMIT DLECode(6);
        Q_EMIT StatusChange(QStringLiteral("Resume File Not Found, Aborting Download!"));
        endStep(Phase::Idle);
        return;
    }
    // The flag is set by an HTTP/1.1 head and cleared by a 401 or 403.
    if (!m_resumeSupported) {
        Q_EMIT DLError(QStringLiteral("Resume Not Supported!"));
        Q_EMIT DLECode(7);
        Q_EMIT StatusChange(QStringLiteral("Resume NotSupported, Aborting Download!"));
        endStep(Phase::Idle);
        return;
    }
    m_transport.abort();
    m_phase = Phase::ResumeHead;
    // This answer is the range answer; restartFromZero sets the flag for a whole-file request.
    m_restarting = false;
    m_transport.holdFloor(false);
    // Asks from the saved file's current length: 4096 bytes on disk gives "Range: bytes=4096-".
    m_transport.start(QUrl(m_url), "Range: bytes=" + QByteArray::number(Files::FileLength(m_saveLocation)) + '-');
}

void DownLoad::onResumeHead()
{
    // Cancel aborts the transport in ResumeHead, and the head that follows ends the step as code
    // 4.
    if (m_cancel) {
        m_phase = Phase::Transfer;
        transferCancelled();
        return;
    }
    m_phase = Phase::Transfer;
    if (m_transport.failed() || !m_transport.headReceived()) {
        transferFailed();
        return;
    }
    m_status = m_transport.status();
    if (m_restarting) {
        m_restarting = false;
        onRestartHead();
        return;
    }
    const qint64 have = Files::FileLength(m_saveLocation);
    const qint64 length = m_transport.contentLength();
    const ContentRange range = parseContentRange(m_transport.header("Content-Range"));
    const QByteArray encoding = m_transport.header("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        transferFailed();
        return;
    }
    // The size the file has been known by; a resume never changes it.
    const qint64 known = m_sizeKnown;
    if (m_status == 416 && range.first < 0 && known >= 0 && range.total == known && have == known) {
        // Everything is here already.
        m_inDL = true;
        m_expected = 0;
        m_received = 0;
        transferComplete();
        return;
    }
    // Only the rest of the same file is appended: a part that starts where
    // the file ends, runs to the last byte of the size known before, and
    // whose length says so. Anything else could splice two different files.
    const bool rest = m_status == 206 && known > 0 && range.first == have && range.last == known - 1
        && range.total == known && length == known - have;
    if (rest) {
        m_expected = length;
        openTarget(m_saveLocation, true);
    } else if (is2xx(m_status) && length >= 0 && m_status != 206) {
        // The whole file again: it starts from zero.
        m_expected = length;
        m_fileSize = length;
        m_sizeKnown = length;
        openTarget(m_saveLocation, false);
    } else {
        restartFromZero();
    }
}

// Applies the same acceptance as onHead, then rewrites the saved file from byte zero.
void DownLoad::onRestartHead()
{
    const qint64 length = m_transport.contentLength();
    const QByteArray encoding = m_transport.header("Content-Encoding").trimmed().toLower();
    bool whole = is2xx(m_status) && length >= 0 && (encoding.isEmpty() || encoding == "identity");
    if (whole && m_status == 206) {
        const ContentRange r = parseContentRange(m_transport.header("Content-Range"));
        whole = r.first == 0 && r.total == length;
    }
    if (!whole) {
        transferFailed();
        return;
    }
    m_expected = length;
    m_fileSize = length;
    m_sizeKnown = length;
    openTarget(m_saveLocation, false);
}

void DownLoad::restartFromZero()
{
    // A part that does not fit the file: the file is fetched whole again.
    m_transport.abort();
    // The request is sent without a Range, and the phase stays ResumeHead, so its head reaches
    // onResumeHead and goes on to onRestartHead.
    m_phase = Phase::ResumeHead;
    m_restarting = true;
    m_transport.start(QUrl(m_url));
}

// --- Cancel and Pause

void DownLoad::Cancel()
{
    // The flag is set in every phase; in Idle or HeadOpen it stays set until beginFileInformation
    // clears it.
    m_cancel = true;
    Q_EMIT StatusChange(QStringLiteral("Cancelling.."));
    if (m_phase == Phase::Head || m_phase == Phase::ResumeHead) {
        m_transport.abort();   // the head wait ends now, as cancelled
    } else if (m_phase == Phase::Transfer && !m_pumpQueued) {
        // Honoured at once, also while paused; not inside the handler that asked.
        m_pumpQueued = true;
        // m_pumpQueued allows only one queued call; the call checks the phase again, because the
        // transfer may have ended in the meantime.
        QMetaObject::invokeMethod(this, [this] {
            m_pumpQueued = false;
            if (m_phase == Phase::Transfer && m_cancel)
                transferCancelled();
        }, Qt::QueuedConnection);
    }
}

void DownLoad::Pause(bool pause)
{
    m_pause = pause;
    // Outside Transfer the pause is applied later by openTarget through m_pause.
    if (m_phase == Phase::Transfer)
        m_transport.holdFloor(pause);
    if (pause) {
        Q_EMIT StatusChange(QStringLiteral("Paused."));
        return;
    }
    Q_EMIT StatusChange(QStringLiteral("Unpausing"));
    if (m_phase == Phase::Transfer)
        QMetaObject::invokeMethod(this, &DownLoad::pump, Qt::QueuedConnection);
}

// --- stored properties

void DownLoad::ReadProperties(const QVariantMap &bag)
{
    // A missing key gives its default; WriteProperties stores only values that differ from these
    // defaults, so a round trip restores the same settings.
    m_promptOverwrite = bag.value(QStringLiteral("PromptOverwrite"), false).toBool();
    m_onlineCheck = bag.value(QStringLiteral("OnlineCheck"), false).toBool();
    m_keepType = bag.value(QStringLiteral("KeepType"), false).toBool();
    m_url = bag.value(QStringLiteral("URL"), QString()).toString();
    // The default CHUNK of 1024 bytes is the "1 KiB default" that the download benchmark measures.
    m_chunk = bag.value(QStringLiteral("CHUNK"), 1024).toInt();
    m_saveLocation = bag.value(QStringLiteral("SaveLocation"), QStringLiteral("C:\\File1.tmp")).toString();
}

QVariantMap DownLoad::WriteProperties() const
{
    QVariantMap bag;
    if (m_promptOverwrite)
        bag.insert(QStringLiteral("PromptOverwrite"), true);
    if (m_onlineCheck)
        bag.insert(QStringLiteral("OnlineCheck"), true);
    if (m_keepType)
        bag.insert(QStringLiteral("KeepType"), true);
    if (!m_url.isEmpty())
        bag.insert(QStringLiteral("URL"), m_url);
    if (m_chunk != 1024)
        bag.insert(QStringLiteral("CHUNK"), m_chunk);
    if (m_saveLocation != QLatin1String("C:\\File1.tmp"))
        bag.insert(QStringLiteral("SaveLocation"), m_saveLocation);
    return bag;
}
