#pragma once
#include <QByteArray>
#include <QObject>
#include <array>
#include <functional>
#include <optional>

// What the hut panels of the lobby window show: the game panel (frmGame), its
// game menu, the create-hut panel, the tribe palette tab and panel, the
// settings tab, the launch button and the hut's pack lines and download
// areas. Texts are code-page bytes shown as plain text.
//
// The panels own this state: the hut handlers, the host options, the hut
// downloads and the widgets ask for a change through the operations below,
// and the rules of the hut area are kept here, in one place. The pack
// download areas belong to the own hut: leaving it (by the client's own
// BEIDLE or by the lobby's word), joining another or losing the connection
// hides both, and they hold no pack any more.
class HutPanels : public QObject
{
    Q_OBJECT
public:
    struct State
    {
        bool frmGameVisible = false;
        bool fraGameMenuVisible = false;
        bool fraCreateHutVisible = false;
        bool tribeTabVisible = false;       // TabTribePal and lbltribepal
        bool FraTribePalVisible = false;
        bool settingsTabVisible = false;    // tabSettings and lblSettings
        bool cmdlaunchEnabled = false;
        bool cmdlaunchVisible = false;
        bool GameMenuEnabled = false;
        std::array<bool, 4> ArrowVisible {}; // the tribe editor's arrows, by tribe

        QByteArray lblmappack = "Mappack: The Beginning";
        QByteArray lblModPack = "ModPack: Normal Settings";
        // The address label shows the pack's address, or a download's
        // progress while one runs; Download is enabled while the area offers
        // its pack and no download runs.
        QByteArray lblMappackURL;
        QByteArray lblmodpackurl;
        bool lblMappackURLVisible = false;
        bool lblmodpackurlVisible = false;
        bool PBMapDLVisible = false;
        bool PBModDLVisible = false;
        bool cmdDLMAPEnabled = false;
        bool cmdDLMODEnabled = false;
        // The host's pack the download area is for (its crc8, or "OFF");
        // empty while it is for none. A download starts only for the pack the
        // host plays now.
        QByteArray mappackFor;
        QByteArray modpackFor;

        bool operator==(const State &) const = default;
    };

    using QObject::QObject;

    const State &state() const { return m_state; }

    // --- the own hut

    // The user-state handler's hook: frmGame shown and brought to the front.
    void showGamePanel();
    // The game started: the hut area goes out of the way.
    void hideGamePanel();

    // The refresh after each arrival of lobby data: the launch button and the
    // game menu button are there for a host only, and a user who no longer
    // hosts (or has left its hut itself) has no game menu open.
    void ownStateRefreshed(bool ownUserHosts);

    // The hut area follows the own user's State, or nothing when there is no
    // own record (a lost connection, a new login before the tables arrive).
    // Entering a hut (host, warp host or client) shows the area; being in
    // none (idle, gaming, no record) hides it with its game menu and the
    // tribe colour panel, and an idle user loses the hut's tribe colour tab
    // too. The game menu closes whenever the own user stops being the host.
    // `hostSlot` names a client's host: whenever the user stops being in the
    // hut they were in (idle, another hut, gaming, no record), both download
    // areas hide and hold no pack.
    //
    // After the client left a hut itself (leaveHut) the panels show no hut
    // until the player joins one again: a record that still names the hut
    // left is the lobby not having answered the leaving yet.
    void followOwnState(const std::optional<QByteArray> &ownState, qint32 hostSlot = -1);

    // The client leaves its hut itself (its own BEIDLE: the host gone, the
    // exit-hut picture, the leave buttons, the game's end, a game that could
    // not start): everything of the hut goes at once, without waiting for the
    // lobby's answer, and a hut download running for it ends without a word.
    void leaveHut();
    // The player's own BECLIENT, BEHOST or BEWARPHOST went out: the lobby's
    // next word on the own state (ownStateSet) ends the leaving, so that its
    // answer is a join like any other, even at the place the client left.
    void joinRequested();
    // The lobby has set the own State (a USERSTATE for the own slot), before
    // the views hear of it.
    void ownStateSet();
    // True from leaveHut until the lobby answers the player's next join: no
    // hut is the player's, and nothing of one is launched.
    bool hasLeftHut() const { return m_left; }
    // True after leaveHut while the own record still names the hut of the
    // host at `hostSlot` (nothing more is said or done for that hut).
    bool hasLeftHutOf(qint32 hostSlot) const;

    // --- pop-up panels and tabs

    void toggleCreateHut();          // cmdHost
    void hideCreateHut();
    void openGameMenu();
    void closeGameMenu();
    void showTribeTab(bool shown);   // the hut plays custom colours, or not
    void openTribePanel();           // FraTribePal shown and brought to the front
    void closeTribePanel();
    void showSettingsTab(bool shown);
    void launchSent();               // cmdlaunch disabled and hidden

    // A click beside a pop-up panel hides it: on the lobby panel (FrameMain)
    // the create-hut panel, on the hut area (frmGame) its game menu, on the
    // chat channel label (lblmain) the tribe colour panel.
    void FrameMain_Click() { hideCreateHut(); }
    void frmGame_Click() { closeGameMenu(); }
    void lblmain_Click() { closeTribePanel(); }

    // Shows the arrow of `tribe` (0 to 3) and hides the others: the arrow
    // marks the one tribe the user plays. Anything else shows none.
    void ShowTribeArrow(int tribe);

    // --- the hut's packs (map pack when `map`, else mod pack)

    // The own hut's host plays `pack`: an area for another pack lets go of
    // it at once, before any look-up (no address, Download disabled, a
    // download of it ends without a word).
    void hutPackChosen(bool map, const QByteArray &pack);
    // The pack is installed here (or "OFF"): its line, and nothing to download.
    void hutPackInstalled(bool map, const QByteArray &line);
    // True while the area waits for `pack`'s address: it is the pack the own
    // hut plays, and the client has not left the hut.
    bool awaitsPack(bool map, const QByteArray &pack) const;
    // The address of the missing pack is known (empty when there is none):
    // the download area shows it, or "No download available!".
    void hutPackLookedUp(bool map, const QByteArray &address);
    // The player closed the download area.
    void hidePackArea(bool map);

    // Download clicked for the pack the host plays now (`pack`): the address
    // to fetch when the area offers that pack, and from then on the area
    // shows the download (Download disabled) until endDownload. Empty, and
    // nothing changes, when there is nothing to fetch.
    QByteArray beginDownload(bool map, const QByteArray &pack);
    void downloadProgress(bool map, const QByteArray &text);
    // The download is over: the area shows its address again.
    void endDownload(bool map);
    // True while the area still holds the download begun for `pack`.
    bool holdsDownload(bool map, const QByteArray &pack) const;

Q_SIGNALS:
    void changed();
    void gamePanelRaised();          // frmGame brought to the front
    void tribePanelRaised();         // FraTribePal brought to the front
    // The area let go of the pack of a running download (another pack, the
    // hut left): the download ends without a word to the lobby.
    void downloadLetGo(bool map);
    // The client has left its hut itself (leaveHut).
    void hutLeft();
    // The hut the user was in is no longer theirs (left, another joined,
    // idle, gaming, no record): what is on screen about it goes.
    void ownHutEnded();

private:
    struct PackArea
    {
        QByteArray address;          // the look-up's answer for the pack
        bool offered = false;        // Download offered for it
        bool downloading = false;
        QByteArray progress;
    };

    void update(const std::function<void(State &)> &change);
    // Shows `area` in the state's label and button.
    static void showArea(State &s, bool map, const PackArea &area);
    // Lets go of the area's pack; true when a download of it was running.
    bool letGoOfPack(State &s, bool map, const QByteArray &pack);
    // Where the own user is, as the panels take it.
    struct Whereabouts
    {
        std::optional<qint32> hut {};   // the host's slot, HostsOwnHut, or none
        bool hosts = false;
        bool gaming = false;         // a game in progress keeps the hut's colours
        // The client left by itself: the areas let go of their packs even
        // when the panels thought the user in no hut, and nothing of the hut
        // can be launched.
        bool leftItself = false;
    };
    void moveTo(const Whereabouts &where);

    State m_state;
    PackArea m_map;
    PackArea m_mod;
    bool m_ownInHut = false;
    static constexpr qint32 HostsOwnHut = -2;
    std::optional<qint32> m_ownHut;
    // The hut the client left itself (none known: any hut), until the
    // lobby answers the player's next join.
    bool m_left = false;
    std::optional<qint32> m_leftHut;
    bool m_joinRequested = false;
};
