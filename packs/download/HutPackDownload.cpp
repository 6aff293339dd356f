#include "packs/download/HutPackDownload.h"

#include "core/ClientState.h"
#include "core/HutMessages.h"
#include "core/HutPanels.h"
#include "core/LobbyMessage.h"
#include "core/api/ChatOutput.h"
#include "core/api/CommandSink.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "packs/InstalledPacks.h"

#include <QFile>

HutPackDownload::HutPackDownload(Kind kind, ClientState &state, HutPanels &panels, HutMessages &messages,
                                 InstalledPacks &installed, CommandSink &commands, ChatOutput &chat,
                                 DownloadedPack pack, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_state(state)
    , m_panels(panels)
    , m_messages(messages)
    , m_installed(installed)
    , m_commands(commands)
    , m_chat(chat)
    , m_pack(std::move(pack))
{
    m_dl.setObjectName(map() ? QStringLiteral("dl1") : QStringLiteral("dl2"));
    m_dl.setCHUNK(64 * 1024);
    connect(&m_dl, &DownLoad::StepFinished, this, &HutPackDownload::onStep);
    connect(&m_dl, &DownLoad::RecievedBytes, this, &HutPackDownload::RecievedBytes);
    connect(&m_dl, &DownLoad::DLComplete, this, [this] { m_complete = true; });
    connect(&m_dl, &DownLoad::DLError, this, [this](const QString &e) { m_lastError = e; });
    // The panel let go of this download's pack (another pack, the hut left):
    // it ends without a word.
    connect(&m_panels, &HutPanels::downloadLetGo, this, [this](bool ofMap) {
        if (ofMap == map() && running() && m_step != Step::Ending)
            abandon();
    });
}

void HutPackDownload::setView(const std::function<void(State &)> &change)
{
    State s = m_view;
    change(s);
    if (s == m_view)
        return;
    m_view = s;
    Q_EMIT changed();
}

bool HutPackDownload::sameHut() const
{
    const UserRecord *own = m_state.own();
    const UserRecord *host = m_state.Users.at(m_hostSlot);
    return own && host && own->State == "CLIENT" && own->HostSlot == m_hostSlot && !host->Name.isEmpty()
        && (map() ? host->Mappack : host->Modpack) == m_crc && m_panels.holdsDownload(map(), m_crc);
}

void HutPackDownload::Start()
{
    if (m_step != Step::Idle)
        return;   // one download of a kind at a time
    const bool isMap = map();
    // Only while the player is a client of a hut that is still there (its
    // host hosts, and the client has not left it), for the pack its host
    // plays now, once the panel holds that pack's address.
    const UserRecord *own = m_state.own();
    if (!own || own->State != "CLIENT" || m_panels.hasLeftHutOf(own->HostSlot))
        return;
    const qint32 hostSlot = own->HostSlot;
    const UserRecord *host = m_state.Users.at(hostSlot);
    if (!host || host->Name.isEmpty() || !host->isHost())
        return;
    const QByteArray crc = isMap ? host->Mappack : host->Modpack;
    const QByteArray address = m_panels.beginDownload(isMap, crc);
    if (address.isEmpty())
        return;
    m_hostSlot = hostSlot;
    m_crc = crc;
    ++m_run;
    setView([](State &s) { s.barVisible = true; });
    m_dl.setUrl(CodePage::toUnicode(address));
    m_dl.setSaveLocation(m_pack.zip(isMap));
    m_complete = false;
    m_lastError.clear();
    m_step = Step::Head;
    m_dl.beginFileInformation();
}

void HutPackDownload::onStep()
{
    const bool isMap = map();
    const QByteArray kind = isMap ? "mappack" : "modpack";
    const QString zip = m_pack.zip(isMap);
    auto why = [this](const char *fallback) {
        QString reason = m_dl.FailureReason();
        if (reason.isEmpty() || reason == QLatin1String("cancelled"))
            reason = m_lastError.isEmpty() ? QString::fromLatin1(fallback) : m_lastError;
        return CodePage::fromUnicode(reason);
    };
    if (m_step == Step::Ending) {
        // The transfer has let go of the zip.
        m_step = Step::Idle;
        QFile::remove(zip);
        Q_EMIT finished();
        return;
    }
    if (m_step == Step::Head) {
        const qint32 max = DownloadedPack::barKilobytes(m_dl.FileSize());
        setView([max](State &s) {
            s.barValue = 0;
            s.barMax = max;
        });
        if (!m_dl.HeadersOk()) {
            setView([](State &s) { s.barVisible = false; });
            end(false, "The " + kind + " could not be downloaded (" + why("no answer") + ").");
            return;
        }
        if (!sameHut()) {
            abandon();
            return;
        }
        m_commands.SendCommand(isMap ? "MAPPACKOK DOWNLOADING" : "MODPACKOK DOWNLOADING");
        m_step = Step::Transfer;
        m_dl.beginDownLoad();
        return;
    }
    if (m_step != Step::Transfer)
        return;
    if (!sameHut()) {
        // The hut has moved on and was answered already: its pack is not
        // installed, nor anything said about it.
        QFile::remove(zip);
        endQuietly();
        return;
    }
    if (!m_complete) {
        QFile::remove(zip);
        end(true, "The " + kind + " download failed (" + why("cancelled") + ").");
        return;
    }
    // Unpacking rescans the pack folder, which lets events run: the hut may
    // move on meanwhile, or the player leave it, and this download then ends
    // there and then.
    m_step = Step::Installing;
    const quint64 run = m_run;
    QString unpackFailure;
    const bool unpacked = m_pack.install(zip, CodePage::fromUnicode(m_dl.Url()), &unpackFailure);
    if (m_step != Step::Installing || m_run != run)
        return;
    // A zip that cannot be unpacked (one cut short, say) is a failed
    // download: the chat line gives the reason, no box holds the panel.
    if (!unpacked) {
        if (unpackFailure.isEmpty())
            unpackFailure = QStringLiteral("it cannot be unpacked");
        end(true, "The " + kind + " could not be downloaded (" + CodePage::fromUnicode(unpackFailure) + ").");
        return;
    }
    // The new pack is in the list once the rescan asked for by the install
    // is done; a scan of the folder that was running then goes first.
    m_step = Step::Checking;
    const auto check = [this, run] {
        if (m_step == Step::Checking && m_run == run)
            answerInstalled();
    };
    if (isMap)
        m_installed.whenMappacksScanned(this, check);
    else
        m_installed.whenModpacksScanned(this, check);
}

void HutPackDownload::answerInstalled()
{
    const bool isMap = map();
    const QByteArray kind = isMap ? "mappack" : "modpack";
    if (!sameHut()) {
        endQuietly();
        return;
    }
    // Answer the host's choice, which is still this pack, from the packs installed now.
    if (!(isMap ? m_installed.findMappack(m_crc) : m_installed.findModpack(m_crc))) {
        end(true, "The downloaded " + kind + " is not the hut's " + kind + ".");
        return;
    }
    m_step = Step::Idle;
    m_panels.endDownload(isMap);
    const LobbyMessage again((isMap ? "MAPPACK " : "MODPACK ") + QByteArray::number(m_hostSlot) + ' ' + m_crc);
    if (isMap)
        m_messages.onMappack(again);
    else
        m_messages.onModpack(again);
    Q_EMIT finished();
}

void HutPackDownload::end(bool answerFalse, const QByteArray &line)
{
    if (!sameHut()) {
        endQuietly();
        return;
    }
    const bool isMap = map();
    m_step = Step::Idle;
    m_panels.endDownload(isMap);
    if (answerFalse)
        m_commands.SendCommand(isMap ? "MAPPACKOK FALSE" : "MODPACKOK FALSE");
    if (!line.isEmpty())
        m_chat.AddSystemMessage(line);
    Q_EMIT finished();
}

void HutPackDownload::endQuietly()
{
    // Nothing is said for a hut or a pack that is no longer the player's.
    m_step = Step::Idle;
    m_panels.endDownload(map());
    setView([](State &s) { s.barVisible = false; });
    Q_EMIT finished();
}

void HutPackDownload::abandon()
{
    // Nothing goes to the lobby: the dispatcher has answered the new pack,
    // or there is no hut (or no connection) to answer.
    const Step was = m_step;
    m_panels.endDownload(map());
    setView([](State &s) {
        s.barVisible = false;
        s.barValue = 0;
    });
    if (was == Step::Installing || was == Step::Checking) {
        // The zip is gone already; the install in progress goes no further.
        m_step = Step::Idle;
        Q_EMIT finished();
        return;
    }
    m_step = Step::Ending;
    if (m_dl.busy())
        m_dl.Cancel();   // onStep follows once the zip is let go
    else
        onStep();
}

void HutPackDownload::hutChanged()
{
    if (running() && m_step != Step::Ending && !sameHut())
        abandon();
}

void HutPackDownload::connectionLost()
{
    if (running() && m_step != Step::Ending)
        abandon();
}

void HutPackDownload::RecievedBytes(qint64 bytes)
{
    if (m_step != Step::Transfer)
        return;
    if (!sameHut()) {
        abandon();
        return;
    }
    const qint32 max = DownloadedPack::barKilobytes(m_dl.FileSize());
    const qint32 value = qint32(qMin<qint64>(bytes / 1024, 2147483647));
    setView([max, value](State &s) {
        s.barMax = max;
        s.barValue = value;
    });
    m_panels.downloadProgress(map(), "Downloading: " + QByteArray::number(bytes) + " / "
                                         + QByteArray::number(m_dl.FileSize()));
}

void HutPackDownload::AbortModpackDL_Click()
{
    m_commands.SendCommand("BEIDLE");
    // The client leaves by itself: the hut's panels and downloads go now.
    m_panels.leaveHut();
}
