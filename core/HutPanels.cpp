/*
 * Keeps the hut area's visible state as one State value, plus the two pack areas and the leaving
 * flags, and every operation edits it through update, which emits changed only when something
 * differs. followOwnState and leaveHut feed moveTo, which works out whether the user entered,
 * switched or ended a hut and clears both pack areas on any switch. The pack operations run in
 * order: hutPackChosen names the pack, hutPackLookedUp offers its address, then beginDownload,
 * downloadProgress and endDownload, with showArea drawing the area each time. Signals other than
 * changed go out after the state is committed.
 */
#include "core/HutPanels.h"

void HutPanels::update(const std::function<void(State &)> &change)
{
    // Works on a copy so that an edit that sets values back to what they were emits nothing; e.g.
    // hideGamePanel while frmGame is already hidden.
    State next = m_state;
    change(next);
    if (next == m_state)
        return;
    m_state = next;
    Q_EMIT changed();
}

void HutPanels::showGamePanel()
{
    update([](State &s) { s.frmGameVisible = true; });
    // Emitted even when the panel was already shown, since only changed depends on whether the
    // state differs.
    Q_EMIT gamePanelRaised();
}

void HutPanels::hideGamePanel()
{
    update([](State &s) { s.frmGameVisible = false; });
}

void HutPanels::ownStateRefreshed(bool ownUserHosts)
{
    // A host that has left its hut itself launches nothing there any more,
    // whether or not the lobby has answered.
    ownUserHosts = ownUserHosts && !m_left;
    update([ownUserHosts](State &s) {
        s.cmdlaunchEnabled = ownUserHosts;
        s.cmdlaunchVisible = ownUserHosts;
        s.GameMenuEnabled = ownUserHosts;
        if (!ownUserHosts)
            s.fraGameMenuVisible = false;
    });
}

void HutPanels::showArea(State &s, bool map, const PackArea &area)
{
    (map ? s.lblMappackURL : s.lblmodpackurl) = area.downloading ? area.progress : area.address;
    (map ? s.cmdDLMAPEnabled : s.cmdDLMODEnabled) = area.offered && !area.downloading;
}

bool HutPanels::letGoOfPack(State &s, bool map, const QByteArray &pack)
{
    PackArea &area = map ? m_map : m_mod;
    const bool wasDownloading = area.downloading;
    // Clearing the area drops its address and offer, so Download stays disabled until a new
    // look-up for the new pack.
    area = PackArea();
    (map ? s.mappackFor : s.modpackFor) = pack;
    showArea(s, map, area);
    return wasDownloading;
}

void HutPanels::moveTo(const Whereabouts &where)
{
    const bool inHut = where.hut.has_value();
    // Entered only on going from no hut to a hut; moving straight from one hut to another leaves
    // frmGame as it is.
    const bool entered = inHut && !m_ownInHut;
    m_ownInHut = inHut;
    // std::optional compares by presence and value: going from no hut to hut 5 counts as another
    // hut, while hut 5 to hut 5 does not.
    const bool otherHut = where.leftItself || where.hut != m_ownHut;
    // Ending needs a hut to have been held: none to 5 is otherHut but not ended; 5 to none, or any
    // leaveHut, is ended.
    const bool ended = otherHut && (where.leftItself || m_ownHut.has_value());
    m_ownHut = where.hut;
    bool mapLetGo = false;
    bool modLetGo = false;
    update([&](State &s) {
        if (otherHut) {
            // The packs of the hut the user was in are not this one's.
            s.PBMapDLVisible = false;
            s.PBModDLVisible = false;
            mapLetGo = letGoOfPack(s, true, QByteArray());
            modLetGo = letGoOfPack(s, false, QByteArray());
        }
        if (!where.hosts)
            s.fraGameMenuVisible = false;
        if (where.leftItself) {
            s.cmdlaunchEnabled = false;
            s.cmdlaunchVisible = false;
            s.GameMenuEnabled = false;
        }
        if (!inHut) {
            s.frmGameVisible = false;
            s.FraTribePalVisible = false;
            if (!where.gaming)
                s.tribeTabVisible = false;
        }
        if (entered)
            s.frmGameVisible = true;
    });
    // Signals go after update, so their receivers read the state already changed.
    if (entered)
        Q_EMIT gamePanelRaised();
    if (mapLetGo)
        Q_EMIT downloadLetGo(true);
    if (modLetGo)
        Q_EMIT downloadLetGo(false);
    if (ended)
        Q_EMIT ownHutEnded();
}

void HutPanels::followOwnState(const std::optional<QByteArray> &ownState, qint32 hostSlot)
{
    // The host's own hut is keyed by HostsOwnHut (-2) and a client's by its host's slot, so a
    // host's hut and a client's hut never compare equal.
    const bool hosts = ownState && (*ownState == "HOST" || *ownState == "WARPHOST");
    const bool inHut = hosts || (ownState && *ownState == "CLIENT");
    const bool gaming = ownState && *ownState == "GAMING";
    const std::optional<qint32> hut
        = !inHut ? std::nullopt : std::optional<qint32>(hosts ? HostsOwnHut : hostSlot);
    if (m_left) {
        // While left, a record with no hut, an unknown left hut (meaning any hut) or the same hut
        // keeps the panels hutless; e.g. with slot 3 left, CLIENT of 3 stays hutless, while CLIENT
        // of 7 ends the leaving.
        if (!inHut || !m_leftHut || hut == m_leftHut) {
            // The lobby has not answered the leaving, or the player has not
            // joined again since.
            moveTo({.gaming = gaming});
            return;
        }
        // The lobby put the player in another hut.
        m_left = false;
        m_leftHut.reset();
        m_joinRequested = false;
    }
    moveTo({.hut = hut, .hosts = hosts, .gaming = gaming});
}

void HutPanels::leaveHut()
{
    // Only the first leaving records the hut, so a second leaveHut before the lobby answers keeps
    // the hut first left rather than the empty one.
    if (!m_left)
        m_leftHut = m_ownHut;
    m_left = true;
    // A join asked for before this leaving is not the one that ends it.
    m_joinRequested = false;
    // Whatever the panels thought the user was in, its areas go.
    moveTo({.leftItself = true});
    Q_EMIT hutLeft();
}

void HutPanels::joinRequested()
{
    // Outside a leaving there is nothing for a join to end.
    if (m_left)
        m_joinRequested = true;
}

void HutPanels::ownStateSet()
{
    // Both a leaving and a join sent after it are needed; a USERSTATE without a join keeps the
    // leaving.
    if (!m_left || !m_joinRequested)
        return;
    m_left = false;
    m_leftHut.reset();
    m_joinRequested = false;
}

bool HutPanels::hasLeftHutOf(qint32 hostSlot) const
{
    // An unknown left hut matches any host slot.
    return m_left && (!m_leftHut || *m_leftHut == hostSlot);
}

void HutPanels::toggleCreateHut()
{
    update([](State &s) { s.fraCreateHutVisible = !s.fraCreateHutVisible; });
}

void HutPanels::hideCreateHut()
{
    update([](State &s) { s.fraCreateHutVisible = false; });
}

void HutPanels::openGameMenu()
{
    update([](State &s) { s.fraGameMenuVisible = true; });
}

void HutPanels::closeGameMenu()
{
    update([](State &s) { s.fraGameMenuVisible = false; });
}

void HutPanels::showTribeTab(bool shown)
{
    update([shown](State &s) { s.tribeTabVisible = shown; });
}

void HutPanels::openTribePanel()
{
    update([](State &s) { s.FraTribePalVisible = true; });
    Q_EMIT tribePanelRaised();
}

void HutPanels::closeTribePanel()
{
    update([](State &s) { s.FraTribePalVisible = false; });
}

void HutPanels::showSettingsTab(bool shown)
{
    update([shown](State &s) { s.settingsTabVisible = shown; });
}

void HutPanels::launchSent()
{
    update([](State &s) {
        s.cmdlaunchEnabled = false;
        s.cmdlaunchVisible = false;
    });
}

void HutPanels::ShowTribeArrow(int tribe)
{
    update([tribe](State &s) {
        // Any tribe outside 0 to 3 matches no index, so every arrow hides.
        for (int t = 0; t < int(s.ArrowVisible.size()); ++t)
            s.ArrowVisible[t] = (t == tribe);
    });
}

void HutPanels::hutPackChosen(bool map, const QByteArray &pack)
{
    bool letGo = false;
    update([&](State &s) {
        // Choosing the pack already held keeps the area, its address and any running download.
        if ((map ? s.mappackFor : s.modpackFor) != pack)
            letGo = letGoOfPack(s, map, pack);
    });
    if (letGo)
        Q_EMIT downloadLetGo(map);
}

void HutPanels::hutPackInstalled(bool map, const QByteArray &line)
{
    update([&](State &s) {
        if (map) {
            s.lblmappack = line;
            s.PBMapDLVisible = false;
        } else {
            s.lblModPack = line;
            s.lblmodpackurlVisible = false;
            // Nothing to download: the area of a pack the hut no longer plays goes too.
            s.PBModDLVisible = false;
        }
    });
}

bool HutPanels::awaitsPack(bool map, const QByteArray &pack) const
{
    return !m_left && (map ? m_state.mappackFor : m_state.modpackFor) == pack;
}

void HutPanels::hutPackLookedUp(bool map, const QByteArray &address)
{
    PackArea &area = map ? m_map : m_mod;
    // The empty answer is kept as the text to show, and the area counts as offered in both cases.
    area.address = address.isEmpty() ? QByteArray("No download available!") : address;
    area.offered = true;
    update([&](State &s) {
        // The download area shows once the address is known, so that its
        // button never starts a download from no address.
        if (map) {
            s.lblMappackURLVisible = true;
            s.PBMapDLVisible = !address.isEmpty();
            s.lblmappack = "Mappack: <Broken>";
        } else {
            s.PBModDLVisible = !address.isEmpty();
            s.lblModPack = "modpack: <Broken>";
        }
        showArea(s, map, area);
    });
}

void HutPanels::hidePackArea(bool map)
{
    update([map](State &s) { (map ? s.PBMapDLVisible : s.PBModDLVisible) = false; });
}

QByteArray HutPanels::beginDownload(bool map, const QByteArray &pack)
{
    PackArea &area = map ? m_map : m_mod;
    // Nothing starts after leaving, for an empty pack, for a pack other than the one the area is
    // for, before its look-up, or while a download already runs.
    if (m_left || pack.isEmpty() || (map ? m_state.mappackFor : m_state.modpackFor) != pack || !area.offered
        || area.downloading)
        return QByteArray();
    area.downloading = true;
    // Progress starts as the address until downloadProgress reports.
    area.progress = area.address;
    update([&](State &s) { showArea(s, map, area); });
    return area.address;
}

void HutPanels::downloadProgress(bool map, const QByteArray &text)
{
    PackArea &area = map ? m_map : m_mod;
    // Progress or an end for a download the area no longer holds, because letGoOfPack cleared it,
    // is dropped.
    if (!area.downloading)
        return;
    area.progress = text;
    update([&](State &s) { showArea(s, map, area); });
}

void HutPanels::endDownload(bool map)
{
    PackArea &area = map ? m_map : m_mod;
    if (!area.downloading)
        return;
    area.downloading = false;
    area.progress.clear();
    update([&](State &s) { showArea(s, map, area); });
}

bool HutPanels::holdsDownload(bool map, const QByteArray &pack) const
{
    // Both the running flag and the pack must match, so a download let go and then begun again for
    // another pack is not this one's.
    return !m_left && (map ? m_map : m_mod).downloading && (map ? m_state.mappackFor : m_state.modpackFor) == pack;
}
