/*
 * Keeps a two-level tree of huts in step with the user table: one top row for each slot that shows
 * as a host, with its places below it. A per-slot cache records who was host or client of whom,
 * and a host-to-clients index goes with it. Together they let one changed slot rebuild only the
 * huts it left, joined or is, while hutsChanged rebuilds everything. Top rows stay sorted by host
 * slot, which hutRowOf relies on. Building a hut that holds the own user also fills the hut
 * details panel.
 */
#include "lobby/HutsTreeModel.h"

#include "core/ClientState.h"
#include "core/LobbyEvents.h"
#include "core/util/CodePage.h"
#include "core/util/Text.h"
#include "lobby/ColourValue.h"
#include "lobby/HutDetailsModel.h"
#include "lobby/ImageKeys.h"

#include <QColor>
#include <algorithm>
#include <array>

namespace {

// Hosts and warp hosts alike count; a record with no name is an empty slot.
bool showsAsHost(const UserRecord *u)
{
    return u && !u->Name.isEmpty() && (u->State == "HOST" || u->State == "WARPHOST");
}

// Only a named record in the CLIENT state is placed in a hut.
bool countsAsClient(const UserRecord *u)
{
    return u && !u->Name.isEmpty() && u->State == "CLIENT";
}

// The details row of the user in `slot`; the ping caption stays what the
// panel already shows in that row.
void fillUserRow(HutDetailsModel::Row &r, const UserRecord &u, qint32 slot,
                 const HutDetailsModel *details, int row)
{
    r.picture = ImageKeys::GetImageIndex(u.Rank);
    r.name = Text::UnderscoresToBlanks(u.Name);
    r.hasMappack = u.HasMappack;
    r.hasModpack = u.HasModpack;
    r.pingTag = QByteArray::number(slot);
    // Without a details model the caption stays as the row already holds it.
    if (details)
        r.pingCaption = details->row(row).pingCaption;
}

} // namespace

HutsTreeModel::HutsTreeModel(ClientState &state, LobbyEvents *events, HutDetailsModel *details,
                             QObject *parent)
    : TwoLevelModel(parent)
    , m_state(state)
    , m_details(details)
{
    // With no events the model follows the table only when ConstructHuts is called.
    if (events) {
        connect(events, &LobbyEvents::userChanged, this, &HutsTreeModel::updateSlot);
        connect(events, &LobbyEvents::hutsChanged, this, &HutsTreeModel::ConstructHuts);
    }
}

int HutsTreeModel::hutRowOf(qint32 hostSlot) const
{
    // Binary search over m_huts, which every insert keeps sorted by host slot; -1 when that host
    // has no row.
    const auto it = std::lower_bound(m_huts.begin(), m_huts.end(), hostSlot,
                                     [](const Hut &h, qint32 s) { return h.host < s; });
    if (it == m_huts.end() || it->host != hostSlot)
        return -1;
    return int(it - m_huts.begin());
}

// Compares the slot's record with what the cache last saw and moves the slot between the host sets
// of m_clients. When dirtyHuts is given, it also lists every hut that may now look different.
// Example: slot 5 moving from host 2 to host 3 lists 2 and 3; a host slot lists itself.
void HutsTreeModel::refreshCache(qint32 slot, std::vector<qint32> *dirtyHuts)
{
    // Slots outside the table's range are ignored and never cached.
    if (slot < 0 || slot > UserTable::MaxSlot)
        return;
    if (size_t(slot) >= m_cache.size())
        m_cache.resize(size_t(slot) + 1);
    SlotCache &c = m_cache[size_t(slot)];
    const UserRecord *u = m_state.Users.at(slot);
    SlotCache now;
    now.host = showsAsHost(u);
    now.client = countsAsClient(u);
    now.hostSlot = now.client ? u->HostSlot : 0;

    // Leaving a hut or moving to another: the slot leaves the old host's set, and the set itself
    // goes once it is empty.
    if (c.client && (!now.client || c.hostSlot != now.hostSlot)) {
        auto it = m_clients.find(c.hostSlot);
        if (it != m_clients.end()) {
            it->erase(slot);
            if (it->empty())
                m_clients.erase(it);
        }
        if (dirtyHuts)
            dirtyHuts->push_back(c.hostSlot);
    }
    // A client staying with the same host is listed again too, so a new name or rank reaches its
    // row.
    if (now.client) {
        m_clients[now.hostSlot].insert(slot);
        if (dirtyHuts)
            dirtyHuts->push_back(now.hostSlot);
    }
    // The slot's own hut may appear, go or change its name.
    if (dirtyHuts && (c.host || now.host))
        dirtyHuts->push_back(slot);
    c = now;
}

void HutsTreeModel::updateSlot(qint32 slot)
{
    std::vector<qint32> dirty;
    refreshCache(slot, &dirty);
    // Each hut is rebuilt once, even when it was listed twice.
    std::sort(dirty.begin(), dirty.end());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    for (qint32 host : dirty)
        rebuildHut(host);
}

// Builds the hut of the host in slot `host` from the table; false when that slot does not show as
// a host, with `out` left as it was.
bool HutsTreeModel::buildHut(qint32 host, Hut &out)
{
    UserRecord *h = m_state.Users.at(host);
    if (!showsAsHost(h))
        return false;
    const qint32 own = m_state.CurrentUser.OwnSlot;
    const QByteArray kind = h->State == "HOST" ? QByteArray("hut") : QByteArray("warp");
    // The flag belongs to this hut alone.
    bool ownHut = host == own;

    // positions[0] is the host; positions 1 to 3 hold the client slots placed there, 0 for an
    // empty place.
    std::array<qint32, 4> positions{host, 0, 0, 0};
    qint32 clientCount = 0;
    const auto clients = m_clients.constFind(host);
    if (clients != m_clients.cend()) {
        for (qint32 j : *clients) {
            UserRecord *c = m_state.Users.at(j);
            // Skips set entries whose record is no longer a client of this host.
            if (!countsAsClient(c) || c->HostSlot != host)
                continue;
            ++clientCount;
            // A client with no position yet gets its arrival order in the set, written back into
            // the user record.
            if (c->HutPosition == 0)
                c->HutPosition = clientCount;
            // Positions outside 1 to 3 still count toward the three but take no place.
            if (c->HutPosition >= 1 && c->HutPosition <= 3)
                positions[size_t(c->HutPosition)] = j;
            if (j == own)
                ownHut = true;
            // Only the first three clients of the set are looked at, and only those can make this
            // the own hut.
            if (clientCount == 3)
                break;
        }
    }

    out.host = host;
    out.node = Node{"h" + QByteArray::number(host), Text::UnderscoresToBlanks(h->Name),
                    ImageKeys::GetImageIndex(h->Rank), QByteArray(), host};
    out.children.clear();

    std::array<HutDetailsModel::Row, HutDetailsModel::RowCount> rows;
    // Panel row 0 is the host.
    if (ownHut)
        fillUserRow(rows[0], *h, host, m_details, 0);

    // The panel and the position table hold three clients; other sizes are
    // clamped to them.
    const qint32 placesCount = std::clamp<qint32>(h->HutSize - 1, 0, 3);
    // Example: HutSize 3 gives two places, so two child rows and panel rows 1 and 2; HutSize 0 or
    // 1 gives none.
    for (qint32 p = 1; p <= placesCount; ++p) {
        const qint32 j = positions[size_t(p)];
        HutDetailsModel::Row &r = rows[size_t(p)];
        if (j == 0) {
            // An empty place is drawn open when the hut password is NONE and locked otherwise,
            // giving pictures such as emptyhut or lockedwarp; its key, such as empty2-1, names the
            // host and the place.
            const bool open = h->HutPassword == "NONE";
            const QByteArray picture = (open ? "empty" : "locked") + kind;
            out.children.push_back(Node{"empty" + QByteArray::number(host) + "-" + QByteArray::number(p),
                                        "empty", picture, QByteArray::number(p), 0});
            r.name = open ? "<free>" : "<passworded>";
            r.picture = picture;
            r.hasMappack = "<n/a>";
            r.hasModpack = "<n/a>";
            r.pingCaption = "<n/a>";
            r.pingTag = "0";
        } else {
            const UserRecord *c = m_state.Users.at(j);
            out.children.push_back(Node{"c" + QByteArray::number(j), Text::UnderscoresToBlanks(c->Name),
                                        ImageKeys::GetImageIndex(c->Rank), QByteArray(), j});
            fillUserRow(r, *c, j, m_details, int(p));
        }
    }
    // Panel rows past the hut's places are blanked, and the panel is set only from the hut that
    // holds the own user.
    if (ownHut && m_details) {
        for (qint32 p = placesCount + 1; p < HutDetailsModel::RowCount; ++p) {
            HutDetailsModel::Row &r = rows[size_t(p)];
            r.name.clear();
            r.hasMappack.clear();
            r.hasModpack.clear();
            r.pingCaption.clear();
            r.pingTag.clear();
            r.picture = "black";
            r.blank = true;
        }
        m_details->setRows(rows);
    }
    return true;
}

// Brings one top row in line with the table: removed when the host is gone, inserted at its sorted
// place when new, otherwise updated with the least change views need to see.
void HutsTreeModel::rebuildHut(qint32 host)
{
    Hut fresh;
    const bool exists = buildHut(host, fresh);
    const int row = hutRowOf(host);
    if (!exists) {
        if (row >= 0) {
            beginRemoveRows(QModelIndex(), row, row);
            m_huts.erase(m_huts.begin() + row);
            endRemoveRows();
        }
        return;
    }
    if (row < 0) {
        const auto it = std::lower_bound(m_huts.begin(), m_huts.end(), host,
                                         [](const Hut &h, qint32 s) { return h.host < s; });
        const int at = int(it - m_huts.begin());
        beginInsertRows(QModelIndex(), at, at);
        m_huts.insert(m_huts.begin() + at, std::move(fresh));
        endInsertRows();
        return;
    }
    Hut &old = m_huts[size_t(row)];
    const QModelIndex hutIndex = index(row, 0);
    if (old.node != fresh.node) {
        old.node = fresh.node;
        Q_EMIT dataChanged(hutIndex, hutIndex);
    }
    if (old.children == fresh.children)
        return;
    // Same count: the children change in place with one dataChanged over all of them.
    if (old.children.size() == fresh.children.size()) {
        old.children = std::move(fresh.children);
        Q_EMIT dataChanged(index(0, 0, hutIndex), index(int(old.children.size()) - 1, 0, hutIndex));
        return;
    }
    // Different count: all old children go and then the new ones come in, in two steps so each
    // signal matches the rows it names.
    if (!old.children.empty()) {
        beginRemoveRows(hutIndex, 0, int(old.children.size()) - 1);
        old.children.clear();
        endRemoveRows();
    }
    if (!fresh.children.empty()) {
        beginInsertRows(hutIndex, 0, int(fresh.children.size()) - 1);
        old.children = std::move(fresh.children);
        endInsertRows();
    }
}

// Rebuilds the whole tree and both indexes from the table inside one model reset.
void HutsTreeModel::ConstructHuts()
{
    beginResetModel();
    m_huts.clear();
    m_cache.clear();
    m_clients.clear();
    // -1 when the table is empty, so both loops run zero times; otherwise slots 0 to UserCount are
    // visited.
    const qint32 count = m_state.Users.isEmpty() ? -1 : m_state.Users.UserCount();
    // The first pass fills every host's client set, so each hut built in the second pass sees all
    // its clients.
    for (qint32 s = 0; s <= count; ++s)
        refreshCache(s, nullptr);
    for (qint32 s = 0; s <= count; ++s) {
        // Hosts are taken in slot order, so m_huts comes out sorted for hutRowOf.
        if (!m_cache[size_t(s)].host)
            continue;
        Hut hut;
        if (buildHut(s, hut))
            m_huts.push_back(std::move(hut));
    }
    endResetModel();
}

// Top rows are huts; a child row is a place of the hut at topRowOf.
const HutsTreeModel::Node &HutsTreeModel::nodeAt(const QModelIndex &index) const
{
    if (isTop(index))
        return m_huts[size_t(index.row())].node;
    return m_huts[size_t(topRowOf(index))].children[size_t(index.row())];
}

QVariant HutsTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node &n = nodeAt(index);
    switch (role) {
    case Qt::DisplayRole:
        // Node text is kept as code-page bytes: views get it converted to Unicode, while TextRole
        // gives the raw bytes.
        return CodePage::toUnicode(n.text);
    case TextRole:
        return n.text;
    case KeyRole:
        return n.key;
    case TagRole:
        return n.tag;
    case ImageKeyRole:
        return n.imageKey;
    case SlotRole:
        return n.slot;
    case Qt::DecorationRole:
        return icon(n.imageKey);
    case Qt::ForegroundRole:
        // Every row takes its colours from the list options, read again at each call.
        return ColourValue::toColor(m_state.Options.ListForeColor);
    case Qt::BackgroundRole:
        return ColourValue::toColor(m_state.Options.ListBackColor);
    default:
        return QVariant();
    }
}
