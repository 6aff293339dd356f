/*
 * Keeps the host's hut option boxes (friendly game, tribe colours, map pack, mod pack) in one
 * Boxes value and turns each click into lobby commands, mirroring some of them into the own user
 * record and the hut state. Every change goes through setBoxes, which also remembers the pack CRC
 * each pack box stands for; when InstalledPacks rescans, packListRebuilt uses that CRC to move the
 * box to the same pack's new row, or to announce what the box holds now if the pack is gone. While
 * a game session is under way, the pack boxes send nothing. Becoming host sends the whole option
 * set, and a launch is refused while a client in the hut lacks a pack.
 */
#include "core/HostOptions.h"

#include "core/ClientState.h"
#include "core/HutPanels.h"
#include "core/api/CommandSink.h"
#include "packs/InstalledPacks.h"
#include "platform/Dialogs.h"

namespace {

QByteArray crcAt(const QList<InstalledPack> &packs, int index)
{
    // An index of -1 (no row chosen) or one past a shrunken list gives an empty CRC, which the
    // callers treat as no pack.
    if (index < 0 || index >= packs.size())
        return {};
    return packs[index].Crc;
}

bool noPack(const QByteArray &crc)
{
    // Empty, "00000000" and "OFF" all mean that the record carries no pack.
    return crc.isEmpty() || crc == "00000000" || crc == "OFF";
}

} // namespace

HostOptions::HostOptions(ClientState &state, const InstalledPacks &packs, CommandSink &commands,
                         Dialogs &dialogs, HutPanels &panels, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_commands(commands)
    , m_dialogs(dialogs)
    , m_panels(panels)
    , m_packs(packs)
{
    // A rescan (at start-up, after a download, the mod list's refresh) keeps
    // each box on the pack it showed, wherever that lies now.
    connect(&packs, &InstalledPacks::MappacksChanged, this, [this] {
        // Copied first: packListRebuilt calls setBoxes, which overwrites m_mapChosen, so a
        // reference to the member would always compare equal to the new choice and the loss of the
        // pack would go unseen.
        const QByteArray chosen = m_mapChosen;
        packListRebuilt(true, chosen, InstalledPacks::lastRowOf(m_packs.InstalledMappacks, chosen));
    });
    connect(&packs, &InstalledPacks::ModpacksChanged, this, [this] {
        const QByteArray chosen = m_modChosen;
        packListRebuilt(false, chosen, InstalledPacks::lastRowOf(m_packs.InstalledModpacks, chosen));
    });
}

void HostOptions::setBoxes(const Boxes &boxes)
{
    // The chosen CRCs are refreshed even when the boxes are unchanged, because a rescan can put a
    // different pack behind the same index.
    const bool same = boxes == m_boxes;
    m_boxes = boxes;
    // The pack each line stands for now, for the next rescan.
    m_mapChosen = selectedMappackCrc();
    m_modChosen = selectedModpackCrc();
    if (!same)
        Q_EMIT boxesChanged();
}

bool HostOptions::ownIsHost() const
{
    const UserRecord *own = m_state.own();
    return own && own->isHost();
}

QByteArray HostOptions::selectedMappackCrc() const
{
    return crcAt(m_packs.InstalledMappacks, m_boxes.cmbMapPackIndex);
}

QByteArray HostOptions::selectedModpackCrc() const
{
    return crcAt(m_packs.InstalledModpacks, m_boxes.cmbModPackIndex);
}

void HostOptions::sendMappackOff()
{
    m_commands.SendCommand("MAPPACK OFF");
    m_state.Hut.HutMappackOn = false;
}

void HostOptions::chkFriendlyGame_Click(bool ticked)
{
    Boxes b = m_boxes;
    b.chkFriendlyGame = ticked;
    setBoxes(b);
    // The box follows the click for anyone, but only a host tells the server and its own record.
    if (!ownIsHost())
        return;
    m_commands.SendCommand(ticked ? "FRIENDLY ON" : "FRIENDLY OFF");
    if (UserRecord *own = m_state.own())
        own->Friendly = ticked;
}

void HostOptions::chkTribeColors_Click(bool ticked)
{
    Boxes b = m_boxes;
    b.chkTribeColors = ticked;
    setBoxes(b);
    if (!ownIsHost())
        return;
    m_panels.showTribeTab(ticked);
    m_commands.SendCommand(ticked ? "USECUSTOMPALS TRUE" : "USECUSTOMPALS FALSE");
    if (UserRecord *own = m_state.own())
        own->CustomPals = ticked;
    // The clients reset their boxes to the defaults on "USECUSTOMPALS TRUE";
    // the host's own colours follow so that the hut agrees on them.
    if (ticked && m_sendTribeColours)
        m_sendTribeColours();
}

void HostOptions::chkMappack_Click(bool ticked)
{
    Boxes b = m_boxes;
    const UserRecord *own = m_state.own();
    // The tick is put back from the own record: ticked only when the record names a real pack, so
    // the click has no effect during the game.
    if (m_state.Game.Session.underWay()) {
        // The running game's pack cannot change: the box shows it again.
        b.chkMappack = own && !noPack(own->Mappack);
        setBoxes(b);
        return;
    }
    b.chkMappack = ticked;
    b.cmbMapPackEnabled = ticked;
    if (!ticked) {
        setBoxes(b);
        sendMappackOff();
        return;
    }
    // With no map pack installed the box cannot stay ticked, and the hut is told there is none.
    if (m_packs.InstalledMappackCount() == 0) {
        b.cmbMapPackEnabled = false;
        b.chkMappack = false;
        setBoxes(b);
        sendMappackOff();
        return;
    }
    // A stale index falls back to the first pack; for example, an index of -1 left by a rebuild
    // becomes 0.
    if (b.cmbMapPackIndex < 0 || b.cmbMapPackIndex >= m_packs.InstalledMappackCount())
        b.cmbMapPackIndex = 0;
    setBoxes(b);
    m_commands.SendCommand("MAPPACK " + selectedMappackCrc());
    m_state.Hut.HutMappackOn = true;
}

void HostOptions::chkModPack_Click(bool ticked)
{
    Boxes b = m_boxes;
    const UserRecord *own = m_state.own();
    if (m_state.Game.Session.underWay()) {
        b.chkModPack = own && !noPack(own->Modpack);
        setBoxes(b);
        return;
    }
    b.chkModPack = ticked;
    b.cmbModPackEnabled = ticked;
    if (!ticked) {
        setBoxes(b);
        m_commands.SendCommand("MODPACK OFF");
        return;
    }
    if (m_packs.InstalledModpackCount() == 0) {
        b.cmbModPackEnabled = false;
        b.chkModPack = false;
        setBoxes(b);
        m_commands.SendCommand("MODPACK OFF");
        return;
    }
    if (b.cmbModPackIndex < 0 || b.cmbModPackIndex >= m_packs.InstalledModpackCount())
        b.cmbModPackIndex = 0;
    setBoxes(b);
    m_commands.SendCommand("MODPACK " + selectedModpackCrc());
}

void HostOptions::cmbMapPack_Click(int index)
{
    // Picking the row that is already chosen is ignored, so no duplicate MAPPACK goes out.
    if (index < 0 || index >= m_packs.InstalledMappackCount() || index == m_boxes.cmbMapPackIndex)
        return;
    Boxes b = m_boxes;
    b.cmbMapPackIndex = index;
    setBoxes(b);
    // The hut follows the list while the box is ticked, so that a later joiner
    // gets the same pack as those already in the hut.
    if (m_boxes.chkMappack && !m_state.Game.Session.underWay()) {
        m_commands.SendCommand("MAPPACK " + selectedMappackCrc());
        m_state.Hut.HutMappackOn = true;
    }
}

void HostOptions::cmbModPack_Click(int index)
{
    if (index < 0 || index >= m_packs.InstalledModpackCount() || index == m_boxes.cmbModPackIndex)
        return;
    Boxes b = m_boxes;
    b.cmbModPackIndex = index;
    setBoxes(b);
    if (m_boxes.chkModPack && !m_state.Game.Session.underWay())
        m_commands.SendCommand("MODPACK " + selectedModpackCrc());
}

void HostOptions::mapPackListRebuilt(const QByteArray &chosenBefore, int row)
{
    packListRebuilt(true, chosenBefore, row);
}

void HostOptions::modPackListRebuilt(const QByteArray &chosenBefore, int row)
{
    packListRebuilt(false, chosenBefore, row);
}

void HostOptions::packListRebuilt(bool map, const QByteArray &chosenBefore, int row)
{
    const qint32 count = map ? m_packs.InstalledMappackCount() : m_packs.InstalledModpackCount();
    Boxes b = m_boxes;
    // A reference into the local copy, so the chosen list's index is changed before setBoxes.
    int &index = map ? b.cmbMapPackIndex : b.cmbModPackIndex;
    // Example: the list shrinks from 5 packs to 3, the chosen pack is gone (row -1) and the old
    // index 4 becomes -1, so the chosen CRC is empty; if the box is ticked, chkMappack_Click(true)
    // then moves the box to row 0 and announces that pack, or sends OFF when the list is empty.
    if (row >= 0 && row < count)
        index = row;
    else if (index >= count)
        index = -1;
    setBoxes(b);
    const bool ticked = map ? m_boxes.chkMappack : m_boxes.chkModPack;
    const QByteArray chosen = map ? selectedMappackCrc() : selectedModpackCrc();
    if (!ticked || m_state.Game.Session.underWay() || chosen == chosenBefore)
        return;
    // The pack chosen is gone: the box announces what it holds now, as a tick does.
    if (map)
        chkMappack_Click(true);
    else
        chkModPack_Click(true);
}

void HostOptions::refuseLaunch(const QString &why)
{
    // Any earlier refusal window is closed first, so at most one is open.
    m_dialogs.close(m_refusal);
    m_refusal = m_dialogs.open(why);
}

bool HostOptions::cmdlaunch_Click()
{
    if (!m_panels.state().cmdlaunchEnabled)
        return false;
    const qint32 ownSlot = m_state.CurrentUser.OwnSlot;
    // Slots run from 0 through UserCount inclusive; an empty slot, and any user who is not a
    // client of this host's slot, is skipped.
    for (qint32 slot = 0; slot <= m_state.Users.UserCount(); ++slot) {
        const UserRecord *u = m_state.Users.at(slot);
        if (!u || !u->isClient() || u->HostSlot != ownSlot)
            continue;
        // Only the exact text "TRUE" counts as installed.
        if (u->HasMappack != "TRUE") {
            refuseLaunch(QStringLiteral("Not all users have mappack installed!"));
            return false;
        }
        if (u->HasModpack != "TRUE") {
            refuseLaunch(QStringLiteral("Not all users have modpack installed!"));
            return false;
        }
    }
    // The hook runs before "LAUNCH" goes out.
    if (m_beforeLaunch)
        m_beforeLaunch();
    m_commands.SendCommand("LAUNCH");
    m_panels.launchSent();
    return true;
}

void HostOptions::GameMenu_Click()
{
    const UserRecord *own = m_state.own();
    const bool shown = m_panels.state().fraGameMenuVisible;
    // The menu opens only for a record whose State is "HOST", but it closes for anyone when it is
    // shown.
    if (!shown && own && own->State == "HOST")
        m_panels.openGameMenu();
    else if (shown)
        m_panels.closeGameMenu();
}

void HostOptions::frmgameclose_Click()
{
    m_panels.closeGameMenu();
}

void HostOptions::lbltribepal_Click()
{
    m_panels.openTribePanel();
}

void HostOptions::SendHutOptionsToJoiner()
{
    // An unticked box or an out-of-range row sends OFF, and sendMappackOff also clears
    // HutMappackOn.
    const QByteArray mappack = m_boxes.chkMappack ? selectedMappackCrc() : QByteArray();
    if (!mappack.isEmpty()) {
        m_commands.SendCommand("MAPPACK " + mappack);
    } else {
        sendMappackOff();
    }
    m_commands.SendCommand(m_boxes.chkFriendlyGame ? "FRIENDLY ON" : "FRIENDLY OFF");
    const QByteArray modpack = m_boxes.chkModPack ? selectedModpackCrc() : QByteArray();
    m_commands.SendCommand(modpack.isEmpty() ? QByteArray("MODPACK OFF") : "MODPACK " + modpack);
    // The colours go after "USECUSTOMPALS TRUE", because clients reset their boxes to the defaults
    // on that message.
    if (m_boxes.chkTribeColors) {
        m_commands.SendCommand("USECUSTOMPALS TRUE");
        if (m_sendTribeColours)
            m_sendTribeColours();
    } else {
        m_commands.SendCommand("USECUSTOMPALS FALSE");
    }
}

void HostOptions::OwnStateChanged()
{
    const UserRecord *own = m_state.own();
    // A host that has left its hut itself hosts none until the lobby answers its next request.
    const bool host = own && own->State == "HOST" && !m_panels.hasLeftHut();
    // Only the change from not host to host acts; m_wasHost follows every call, so a host who
    // leaves and hosts again sends the options again.
    const bool becameHost = host && !m_wasHost;
    m_wasHost = host;
    if (!becameHost)
        return;
    if (UserRecord *me = m_state.own()) {
        me->Friendly = m_boxes.chkFriendlyGame;
        me->CustomPals = m_boxes.chkTribeColors;
    }
    m_panels.showTribeTab(m_boxes.chkTribeColors);
    SendHutOptionsToJoiner();
}
