/*
 * Handles the lobby side of opening, joining and leaving huts, acting only through outgoing
 * commands, the hut panels, message boxes and chat lines. Hosting is two steps: Player_Click picks
 * the hut type and size and keeps the password, then SendHostRequest checks it and sends "BEHOST"
 * or "BEWARPHOST". Joining starts from a double-clicked free place and may ask for that hut's
 * password before "BECLIENT" is sent. Every host or join path checks that the game executable
 * exists first.
 */
#include "core/HutHosting.h"

#include "core/ClientState.h"
#include "core/HutPanels.h"
#include "core/api/ChatOutput.h"
#include "core/api/CommandSink.h"
#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "core/util/Text.h"
#include "core/util/WinPath.h"
#include "platform/Dialogs.h"

#include <QScopedValueRollback>

namespace {

// Colours are three 0-255 channel bytes packed low byte first; Grey has 128 in each of them.
constexpr qint32 Grey = 128 + 128 * 256 + 128 * 65536;
// 128 in the low byte and 32 in the two above it.
constexpr qint32 Refusal = 128 + 32 * 256 + 32 * 65536;

// Removes every double quote, not just the outer ones: "\"C:\\Pop\\\"" becomes C:\Pop\.
QByteArray withoutQuotes(QByteArray text)
{
    text.replace('"', QByteArray());
    return text;
}

} // namespace

HutHosting::HutHosting(ClientState &state, CommandSink &commands, ChatOutput &chat,
                       Dialogs &dialogs, HutPanels &panels, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_commands(commands)
    , m_chat(chat)
    , m_dialogs(dialogs)
    , m_panels(panels)
{
}

bool HutHosting::isValidHutPassword(const QByteArray &password)
{
    // An empty password passes; SendHostRequest then sends it as "NONE".
    return !password.contains(' ') && !password.contains('\xFF');
}

QByteArray HutHosting::gameExePath() const
{
    const GameSetup &setup = m_state.Setup;
    QByteArray path = setup.GamePathWindows;
    // A backslash is added only between a non-empty folder without one and the name: "C:\Games"
    // and "pop.exe" give "C:\Games\pop.exe", while an empty folder gives just "pop.exe".
    if (!path.isEmpty() && !path.endsWith('\\'))
        path += '\\';
    return withoutQuotes(path + setup.GameExeName);
}

bool HutHosting::CheckGameExecutable()
{
    const GameSetup &setup = m_state.Setup;
    const QByteArray exe = withoutQuotes(setup.GameExeName).trimmed();
    // The check uses GamePath, not the Windows path that is shown; an empty folder or an exe name
    // that is empty after trimming counts as not found.
    const bool found = !setup.GamePath.isEmpty() && !exe.isEmpty()
        && Files::FileExists(GameFolder::resolve(setup.GamePath, exe));
    if (found)
        return true;
    // Both lines go to the room that has focus at this moment.
    const qint16 room = m_chat.RoomFocus();
    m_chat.AddLogRTF("Populous executable not found, please select software or hardware mode in options panel!"
                         + Text::NewLine(),
                     room, Grey, "Arial", 10, false, false);
    m_chat.AddLogRTF("Populous executable currently set to: " + gameExePath() + Text::NewLine(), room,
                     ChatOutput::White, "Arial", 10, false, false);
    return false;
}

void HutHosting::cmdHost_Click()
{
    if (!m_state.Setup.GameInstalled) {
        m_dialogs.message(QStringLiteral("You cant host without the game installed!"));
        return;
    }
    // A host that has left its hut itself may host again before the lobby answers.
    const UserRecord *own = m_state.own();
    // A host that has not left its hut does not get the panel again.
    if (own && own->State == "HOST" && !m_panels.hasLeftHut())
        return;
    m_panels.toggleCreateHut();
}

void HutHosting::Player_Click(int index, const QByteArray &password)
{
    // An index outside 0..2 keeps the earlier size; index 1 gives a hut of 3.
    if (index >= 0 && index <= 2)
        m_hostHutSize = index + 2;
    m_state.Hut.SelectedTribe = 0; // a host plays tribe 0
    // The tribe and panel change even when the executable check below fails.
    m_panels.hideCreateHut();

    if (!CheckGameExecutable())
        return;

    // Already in a hut: this click leaves it, with "GAMING" while a game is under way, instead of
    // hosting.
    if (m_state.CurrentUser.InHut && !m_panels.hasLeftHut()) {
        if (m_state.Game.Session.underWay())
            m_commands.SendCommand("GAMING");
        else
            SendBeIdle();
        return;
    }
    if (m_state.Game.Session.underWay()) {
        if (m_state.Game.Session.launched().GameRole == "CLIENT") {
            m_chat.AddLogRTF("You can't host while being client in populous!", m_chat.RoomFocus(), Refusal,
                             "Arial", 10, false, false);
            return;
        }
        // A running game the user is not a client of makes a warp hut.
        m_hostHutType = "WARP";
    } else {
        m_hostHutType = "GAME";
    }
    m_pendingPassword = password;
    SendHostRequest();
}

void HutHosting::SendHostRequest()
{
    const QByteArray password = m_pendingPassword;
    if (!isValidHutPassword(password)) {
        // The password travels as one word of the request.
        m_dialogs.message(QStringLiteral("The hut password may not contain blanks!"));
        return;
    }
    m_hostHutPassword = password.isEmpty() ? QByteArray("NONE") : password;
    const QByteArray size = QByteArray::number(m_hostHutSize);
    if (m_hostHutType == "WARP") {
        const UserRecord *own = m_state.own();
        const QByteArray mappack = own ? own->Mappack : QByteArray();
        // The warp request carries the own record's map pack as a third word.
        m_commands.SendCommand("BEWARPHOST " + size + ' ' + m_hostHutPassword + ' ' + mappack);
    } else {
        m_commands.SendCommand("BEHOST " + size + ' ' + m_hostHutPassword);
    }
    m_panels.joinRequested();
}

void HutHosting::lstHuts_DblClick(const HutNode &node)
{
    // Its boxes let lobby messages and clicks run: no second join starts
    // behind them.
    if (m_joining)
        return;
    // The rollback clears m_joining on every return below, including the early ones.
    const QScopedValueRollback<bool> joining(m_joining, true);
    if (!m_state.Setup.GameInstalled) {
        m_dialogs.message(QStringLiteral("You cant join games without the game installed!"));
        return;
    }
    if (!CheckGameExecutable())
        return;
    if (!node.valid || node.hasChildren)
        return;

    if (node.key.startsWith("empty")) {
        if (node.parentKey.size() < 2)
            return;
        // mid(1) skips the key's "h": parent "h7" gives host slot 7.
        const qint32 hostSlot = Text::LeadingInt32(node.parentKey.mid(1));
        // A place in the own hut sends nothing but still reaches the tribe arrow check.
        if (hostSlot != m_state.CurrentUser.OwnSlot) {
            // Copied: the table may grow or be cleared while the box is open.
            HutSnapshot hut;
            if (const UserRecord *host = m_state.Users.at(hostSlot))
                hut = {host->Name, host->State, host->HutPassword};
            else
                return;
            if (hut.password != "NONE") {
                const std::optional<QString> answer = m_dialogs.input(
                    QStringLiteral("A password is required to join this hut!\r\n\r\nGive password:"),
                    QStringLiteral("Join Hut: Password Needed"), QString());
                if (!answer || answer->isEmpty())
                    return;
                // Another hut at that slot now (its host left, a new login): nothing to join.
                if (hostSlot == m_state.CurrentUser.OwnSlot || !isSameHut(hostSlot, hut))
                    return;
                // The comparison ignores case in the code page: "Secret" matches "SECRET".
                if (CodePage::toLower(CodePage::fromUnicode(*answer)) != CodePage::toLower(hut.password)) {
                    m_dialogs.message(QStringLiteral("Wrong password!"));
                    return;
                }
            }
            m_commands.SendCommand("BECLIENT " + QByteArray::number(hostSlot) + ' ' + node.tag);
            m_panels.joinRequested();
            // The tribe is taken from the tag's leading number before the server answers: tag "2"
            // gives tribe 2.
            m_state.Hut.SelectedTribe = Text::LeadingInt16(node.tag);
        }
    }

    const UserRecord *own = m_state.own();
    if (own && (own->State == "CLIENT" || (own->State == "HOST" && own->CustomPals)))
        ShowTribeArrow();
}

bool HutHosting::isSameHut(qint32 hostSlot, const HutSnapshot &hut) const
{
    const UserRecord *host = m_state.Users.at(hostSlot);
    // A host with an empty name never matches, so a cleared slot is not joined.
    return host && !host->Name.isEmpty() && host->Name == hut.name && host->State == hut.state
        && host->HutPassword == hut.password;
}

void HutHosting::picExitHut_Click()
{
    SendBeIdle();
}

void HutHosting::SendBeIdle()
{
    m_commands.SendCommand("BEIDLE");
    // The client leaves by itself: the hut area and its pack panels go now,
    // not when (or whether) the lobby answers.
    m_panels.leaveHut();
}

void HutHosting::ShowTribeArrow()
{
    // Without a callback set, the panels draw the arrow at the selected tribe.
    if (m_showTribeArrow)
        m_showTribeArrow();
    else
        m_panels.ShowTribeArrow(m_state.Hut.SelectedTribe);
}
