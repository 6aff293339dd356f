/*
 * Applies the lobby's per-user and per-room messages to the tables in ClientState and tells the
 * views through LobbyEvents. Each handler reads its words by position. Only USER may grow the user
 * table; the others skip slots it does not hold. USERSTATE also drives the own hut through hooks.
 * It leaves a hut whose host stopped hosting and sends the hut's options to a joiner. It shows the
 * hut area and opens or closes the ping listener and the ping probe. Two flags stand in for hook
 * queries on the ping ends, and resetForNewLogin clears both tables and both ping ends.
 */
#include "core/UserStateHandlers.h"

#include "core/ClientState.h"
#include "core/Dispatcher.h"
#include "core/LobbyEvents.h"
#include "core/LobbyMessage.h"
#include "core/api/CommandSink.h"
#include "core/util/CodePage.h"
#include "core/util/Text.h"

#include <cctype>

namespace {

bool isHostState(const QByteArray &state)
{
    // Only these two count as hosting; "GAMING" does not.
    return state == "HOST" || state == "WARPHOST";
}

} // namespace

UserStateHandlers::UserStateHandlers(ClientState &state, CommandSink &commands,
                                     LobbyEvents &events, Hooks hooks)
    : m_state(state)
    , m_commands(commands)
    , m_events(events)
    , m_hooks(std::move(hooks))
{
}

void UserStateHandlers::registerHandlers(Dispatcher &dispatcher)
{
    dispatcher.on("USER", [this](const LobbyMessage &m) { USER(m); });
    dispatcher.on("USERSTATE", [this](const LobbyMessage &m) { USERSTATE(m); });
    dispatcher.on("USERSTATUS", [this](const LobbyMessage &m) { USERSTATUS(m); });
    dispatcher.on("GAME", [this](const LobbyMessage &m) { GAME(m); });
    dispatcher.on("MAPPACKOK", [this](const LobbyMessage &m) { MAPPACKOK(m); });
    dispatcher.on("MODPACKOK", [this](const LobbyMessage &m) { MODPACKOK(m); });
    dispatcher.on("NWROOM", [this](const LobbyMessage &m) { NWROOM(m); });
}

bool UserStateHandlers::pingHostListening() const
{
    // A hook answer, when given, wins over the flag this class keeps.
    return m_hooks.pingHostListening ? m_hooks.pingHostListening() : m_hostListening;
}

bool UserStateHandlers::pingProbeConnected() const
{
    return m_hooks.pingProbeConnected ? m_hooks.pingProbeConnected() : m_probeConnected;
}

void UserStateHandlers::USER(const LobbyMessage &m)
{
    const qint32 slot = m.slot(1);
    UserRecord *u = m_state.Users.growTo(slot);
    if (!u)
        return;
    QByteArray name = m.word(2);
    // "NONE" means an empty slot. An empty name never resets the record, so its other fields stay
    // until overwritten below.
    if (name == "NONE")
        name.clear();
    // A new name in a slot is a new user: nothing of the one before may stay.
    if (!name.isEmpty() && name != u->Name)
        *u = UserRecord();
    m_state.Users.setName(slot, name);
    u->ExternalIP = m.word(3);
    u->Rank = m.word(4);
    // A missing word 5 or 6 leaves the old value, or the blank one after a reset.
    if (m.has(5))
        u->UserId = m.word(5);
    if (m.has(6))
        u->MAC = m.word(6);
    Q_EMIT m_events.userChanged(slot);
}

void UserStateHandlers::USERSTATE(const LobbyMessage &m)
{
    const qint32 s = m.slot(1);
    const QByteArray newState = m.word(2);
    const qint32 ownSlot = m_state.CurrentUser.OwnSlot;
    UserRecord *u = m_state.Users.at(s);

    // The host of the own hut went away: leave the hut ourselves.
    if (u && isHostState(u->State)) {
        UserRecord *own = m_state.own();
        // A hut the client has left already (the lobby not having answered)
        // is not left twice: a second BEIDLE could undo a join asked for since.
        const bool leftAlready = m_hooks.hasLeftHutOf && m_hooks.hasLeftHutOf(s);
        // For example, the host at slot 3 turns "IDLE" while the own record is a CLIENT with
        // HostSlot 3: "BEIDLE" is sent, the hut is left and CustomPals cleared. States in which
        // the host still holds the hut send nothing.
        if (own && own->State == "CLIENT" && own->HostSlot == s && newState != "HOST"
            && newState != "GAMING" && newState != "WARPHOST" && !leftAlready) {
            m_commands.SendCommand("BEIDLE");
            if (m_hooks.leaveHut)
                m_hooks.leaveHut();
            own->CustomPals = false;
        }
    }

    if (u)
        u->State = newState;
    // ownStateSet sees the stored state before userChanged goes out further down.
    if (u && s == ownSlot && m_hooks.ownStateSet)
        m_hooks.ownStateSet();

    if (newState == "CLIENT") {
        // The host slot is read even for an unknown user slot, so a joiner of the own hut still
        // gets the hut's options.
        const qint32 hostSlot = m.slot(3);
        if (u) {
            u->HostSlot = hostSlot;
            if (m.has(4))
                u->HutPosition = m.slot(4);
        }
        if (hostSlot == ownSlot && s != ownSlot && m_hooks.sendOwnHutOptions)
            m_hooks.sendOwnHutOptions();
        if (u && s == ownSlot) {
            const UserRecord *host = m_state.Users.at(hostSlot);
            // An unknown host slot hands the probe an empty address.
            if (m_hooks.connectPingProbe)
                m_hooks.connectPingProbe(host ? host->ExternalIP : QByteArray());
            // The flag is set even without a probe hook, so a later state change still runs
            // closePingProbe.
            m_probeConnected = true;
            // The joiner's hut area: its rows show the hut just joined.
            if (m_hooks.showGamePanel)
                m_hooks.showGamePanel();
        }
    } else if (newState == "HOST" || newState == "WARPHOST") {
        if (u) {
            u->HutSize = m.slot(3);
            u->HutPassword = m.word(4);
        }
        // WARPHOST stores size and password but neither shows the hut area nor opens the listener.
        if (newState == "HOST" && u && s == ownSlot) {
            // Only the own hut's area is shown: another user's hut has no
            // rows in it.
            if (m_hooks.showGamePanel)
                m_hooks.showGamePanel();
            // A repeated own "HOST" does not reopen a listener that is already open.
            if (!pingHostListening() && m_hooks.openPingHost)
                m_hooks.openPingHost();
            m_hostListening = true;
        }
    }

    if (u)
        Q_EMIT m_events.userChanged(s);

    // Judged on the state just stored: any own state other than HOST or WARPHOST closes the
    // listener, and any other than CLIENT closes the probe. So CLIENT to HOST opens one ping end
    // and closes the other.
    if (u && s == ownSlot) {
        if (!isHostState(u->State) && pingHostListening()) {
            if (m_hooks.closePingHost)
                m_hooks.closePingHost();
            m_hostListening = false;
        }
        if (u->State != "CLIENT" && pingProbeConnected()) {
            if (m_hooks.closePingProbe)
                m_hooks.closePingProbe();
            m_probeConnected = false;
        }
    }
}

void UserStateHandlers::USERSTATUS(const LobbyMessage &m)
{
    const qint32 slot = m.slot(1);
    UserRecord *u = m_state.Users.at(slot);
    if (!u)
        return;
    u->AwayText = CodePage::toLower(m.word(2));
    Q_EMIT m_events.userChanged(slot);
}

void UserStateHandlers::GAME(const LobbyMessage &m)
{
    const qint32 slot = m.slot(1);
    UserRecord *u = m_state.Users.at(slot);
    if (!u)
        return;
    u->GameText = m.word(2);
    Q_EMIT m_events.userChanged(slot);
}

void UserStateHandlers::MAPPACKOK(const LobbyMessage &m)
{
    if (UserRecord *u = m_state.Users.at(m.slot(1)))
        u->HasMappack = m.word(2);
    Q_EMIT m_events.mappackInfoChanged();
}

void UserStateHandlers::MODPACKOK(const LobbyMessage &m)
{
    if (UserRecord *u = m_state.Users.at(m.slot(1)))
        u->HasModpack = m.word(2);
    Q_EMIT m_events.modpackInfoChanged();
}

void UserStateHandlers::NWROOM(const LobbyMessage &m)
{
    // The server sends 0 to 32767 only; a word that is no number, or one out
    // of that range, names no room (rather than being clamped onto one).
    const QByteArray word = m.word(1);
    // A leading digit, or a sign followed by a digit, passes: "12", "+7" and "-3" pass, while "x5"
    // and "-" do not. "-3" is then refused by the range test.
    const bool numeric = !word.isEmpty()
        && (std::isdigit(static_cast<unsigned char>(word[0]))
            || (word.size() > 1 && (word[0] == '+' || word[0] == '-')
                && std::isdigit(static_cast<unsigned char>(word[1]))));
    const qint32 number = Text::LeadingInt32(word);
    if (!numeric || number < 0 || number > RoomTable::MaxRoom)
        return;
    const qint16 n = qint16(number);
    RoomRecord *r = m_state.Rooms.entry(n);
    if (!r)
        return;
    r->Name = m.word(2);
    r->RoomNo = n;
    r->Creator = m.word(3);
    r->Password = m.word(4);
    // Only the literal "NONE" means no password; any other word, even an empty one, makes the room
    // passworded.
    r->Passworded = r->Password != "NONE";
    Q_EMIT m_events.roomAnnounced(n);
}

void UserStateHandlers::resetForNewLogin()
{
    m_state.Users.clear();
    m_state.Rooms.clear();
    // The close hooks run only for an open end, but both flags are cleared either way.
    if (pingHostListening() && m_hooks.closePingHost)
        m_hooks.closePingHost();
    if (pingProbeConnected() && m_hooks.closePingProbe)
        m_hooks.closePingProbe();
    m_hostListening = false;
    m_probeConnected = false;
    // Both full-refresh signals go out, since every row in either table may have gone.
    Q_EMIT m_events.userListChanged();
    Q_EMIT m_events.hutsChanged();
}
