#pragma once
#include "controls/DownLoad.h"
#include "packs/download/DownloadedPack.h"

#include <QByteArray>
#include <QObject>

class ChatOutput;
class CommandSink;
class HutMessages;
class HutPanels;
class InstalledPacks;
struct ClientState;

// The download of the own hut's map pack (dl1, PBDl) or mod pack (dl2, PBMDL)
// from the hut panel. "MAPPACKOK DOWNLOADING" goes out only once the web host
// has answered 2xx. When the zip has come it is unpacked and the installed
// list rebuilt; once the list that holds the new pack is in (a scan already
// running goes first), the client answers "MAPPACKOK TRUE" when the host's
// pack is installed now (the pack message is handled again, as for a fresh
// choice), else "MAPPACKOK FALSE" with a status line saying why (a zip that
// cannot be unpacked is a failed download, its reason in that line, with no
// box). The download button comes back after every end.
//
// The download belongs to the hut and the pack it started for: it starts
// only while the player is a client of a hut that is still there, for the
// pack its host plays now, once the panel holds its address; when the host's
// pack changes, the player leaves the hut (the client's own BEIDLE included)
// or the connection is lost, it ends at once without a word to the lobby and
// without installing anything, and its partial zip is removed. The panel
// keeps the address and the button state; while a download runs it shows
// the progress instead (HutPanels).
class HutPackDownload : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Mappack, Modpack };

    struct State
    {
        bool barVisible = false;   // PBDl / PBMDL
        qint32 barMax = 1;         // kilobytes
        qint32 barValue = 0;
        bool operator==(const State &) const = default;
    };

    HutPackDownload(Kind kind, ClientState &state, HutPanels &panels, HutMessages &messages,
                    InstalledPacks &installed, CommandSink &commands, ChatOutput &chat,
                    DownloadedPack pack, QObject *parent = nullptr);

    const State &state() const { return m_view; }
    DownLoad &downloader() { return m_dl; }
    bool running() const { return m_step != Step::Idle; }

    // StartMappackDownload / StartModpackDownload (cmdDLMAP / cmdDLMOD).
    void Start();
    // dl1_RecievedBytes / dl2_RecievedBytes.
    void RecievedBytes(qint64 bytes);
    // AbortModpackDL: leaves the hut; the hut's downloads end with it.
    void AbortModpackDL_Click();

    // The user table or the host's packs changed: a download whose hut or
    // pack is gone ends.
    void hutChanged();
    // The lobby connection is gone: a running download ends.
    void connectionLost();

Q_SIGNALS:
    void changed();
    void finished();

private:
    // Installing: the zip is unpacked and the list rescanned (events run);
    // Checking: waiting for the rescan that holds the new pack.
    enum class Step { Idle, Head, Transfer, Installing, Checking, Ending };

    bool map() const { return m_kind == Kind::Mappack; }
    bool sameHut() const;
    void onStep();
    void answerInstalled();
    void end(bool answerFalse, const QByteArray &line);
    void endQuietly();
    void abandon();
    void setView(const std::function<void(State &)> &change);

    Kind m_kind;
    ClientState &m_state;
    HutPanels &m_panels;
    HutMessages &m_messages;
    InstalledPacks &m_installed;
    CommandSink &m_commands;
    ChatOutput &m_chat;
    DownloadedPack m_pack;
    DownLoad m_dl;
    State m_view;
    Step m_step = Step::Idle;
    // Counts the downloads, so that one ended while events ran is not gone on with.
    quint64 m_run = 0;
    // What the download started for: the host's slot and its pack.
    qint32 m_hostSlot = -1;
    QByteArray m_crc;
    bool m_complete = false;
    QString m_lastError;
};
