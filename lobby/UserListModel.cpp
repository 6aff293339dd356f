/*
 * Keeps the lobby user list as two sorted groups, waiting and playing, built from the client's
 * user table, with one Entry per slot holding its text, lower-cased sort key, picture key and
 * group. Each group's rows are Row values that pack the first 16 sort-key bytes into two integers,
 * so ordering compares integers first and falls back to the full key and then to the slot.
 * updateSlot() takes a single node out and puts it back with matching begin/end row notifications.
 * UpdateUserList() walks the whole table and switches to a full model reset when many stale nodes
 * must go. The group headers show the counts, so every change in group membership also refreshes
 * the two top rows.
 */
#include "lobby/UserListModel.h"

#include "core/ClientState.h"
#include "core/LobbyEvents.h"
#include "core/util/CodePage.h"
#include "core/util/Text.h"
#include "lobby/BlockList.h"
#include "lobby/ColourValue.h"
#include "lobby/ImageKeys.h"

#include <QColor>
#include <algorithm>

UserListModel::UserListModel(ClientState &state, LobbyEvents *events, QObject *parent)
    : TwoLevelModel(parent)
    , m_state(state)
{
    // Without events the model changes only when its update methods are called directly.
    if (events) {
        connect(events, &LobbyEvents::userChanged, this, &UserListModel::updateSlot);
        connect(events, &LobbyEvents::userListChanged, this, &UserListModel::UpdateUserList);
    }
}

QByteArray UserListModel::nodeText(const UserRecord &user)
{
    QByteArray text = Text::UnderscoresToBlanks(user.Name);
    // "back" and "none" add no suffix; a user "Joe" with away text "lunch" shows "Joe (lunch)".
    if (!user.AwayText.isEmpty() && user.AwayText != "back" && user.AwayText != "none")
        text += " (" + user.AwayText + ")";
    // The game text goes in front of everything else, so a gaming user "Joe" in "Chess" shows
    // "Chess: Joe (lunch)" and sorts by the game first.
    if (user.State == "GAMING")
        text = user.GameText + ": " + text;
    return text;
}

QByteArray UserListModel::pictureKey(const UserRecord &user) const
{
    // A blocked user shows the blocked picture whatever their rank.
    if (BlockList::IsUserIdBlocked(m_state, user.UserId))
        return ImageKeys::GetImageIndex("blocked");
    return ImageKeys::GetImageIndex(user.Rank);
}

UserListModel::Row UserListModel::rowKey(qint32 slot) const
{
    Row r;
    r.slot = slot;
    const QByteArray &key = m_entries[size_t(slot)].sortKey;
    // Big-endian, zero-padded: comparing the numbers compares the bytes.
    for (int i = 0; i < 16; ++i) {
        const quint64 byte = i < key.size() ? quint8(key[i]) : 0;
        if (i < 8)
            r.hi = (r.hi << 8) | byte;
        else
            r.lo = (r.lo << 8) | byte;
    }
    return r;
}

bool UserListModel::lessThan(const Row &a, const Row &b) const
{
    if (a.hi != b.hi)
        return a.hi < b.hi;
    if (a.lo != b.lo)
        return a.lo < b.lo;
    // Keys equal in their first 16 bytes, or equal only after the zero padding, are settled by the
    // full key. Equal keys fall back to the slot, so each slot has exactly one place in the order.
    if (const int c = m_entries[size_t(a.slot)].sortKey.compare(m_entries[size_t(b.slot)].sortKey))
        return c < 0;
    return a.slot < b.slot;
}

int UserListModel::rowOf(qint32 slot) const
{
    if (slot < 0 || size_t(slot) >= m_entries.size())
        return -1;
    const int group = m_entries[size_t(slot)].group;
    if (group < 0)
        return -1;
    // The row is searched by its key, so the entry's sortKey must still be the one the row was
    // inserted with; updateSlot removes a node before it changes the text.
    return m_rows[group].find(rowKey(slot));
}

void UserListModel::removeNode(qint32 slot)
{
    const int row = rowOf(slot);
    Entry &e = m_entries[size_t(slot)];
    if (row >= 0) {
        beginRemoveRows(groupIndex(Group(e.group)), row, row);
        m_rows[e.group].removeAt(row);
        endRemoveRows();
    }
    // A default Entry has group -1, which marks the slot as having no node for every later lookup.
    e = Entry();
}

void UserListModel::insertNode(qint32 slot, int group)
{
    Entry &e = m_entries[size_t(slot)];
    e.group = group;
    const Row key = rowKey(slot);
    // The position is found before beginInsertRows, so views are told the exact row that the node
    // takes.
    const int row = m_rows[group].lowerBound(key);
    beginInsertRows(groupIndex(Group(group)), row, row);
    m_rows[group].insert(key);
    endInsertRows();
}

void UserListModel::countsChanged()
{
    // Top rows 0 and 1 are the two group headers, whose text carries the counts.
    Q_EMIT dataChanged(index(0, 0), index(1, 0), {Qt::DisplayRole, TextRole});
}

void UserListModel::updateSlot(qint32 slot)
{
    if (slot < 0 || slot > UserTable::MaxSlot)
        return;
    const UserRecord *user = m_state.Users.at(slot);
    const bool present = user && !user->Name.isEmpty();
    // A slot past the end with no user needs no entry; entries grow only for a present user.
    if (size_t(slot) >= m_entries.size()) {
        if (!present)
            return;
        m_entries.resize(size_t(slot) + 1);
    }
    Entry &old = m_entries[size_t(slot)];
    if (!present) {
        if (old.group >= 0) {
            removeNode(slot);
            countsChanged();
        }
        return;
    }

    const int group = user->State == "GAMING" ? Playing : Waiting;
    const QByteArray text = nodeText(*user);
    const QByteArray image = pictureKey(*user);
    // With the same group and text the row stays where it is, and only a changed picture is
    // signalled.
    if (old.group == group && old.text == text) {
        if (old.imageKey != image) {
            old.imageKey = image;
            const QModelIndex i = indexOfSlot(slot);
            Q_EMIT dataChanged(i, i, {Qt::DecorationRole, ImageKeyRole});
        }
        return;
    }
    // A new text may need a new place in the sorted group: take the node out
    // and put it back.
    const bool hadNode = old.group >= 0;
    // The old group is saved here because removeNode resets the entry.
    const int oldGroup = old.group;
    if (hadNode)
        removeNode(slot);
    Entry &e = m_entries[size_t(slot)];
    // The entry was reset by removeNode, so every field is set again before insertNode builds the
    // row key from sortKey.
    e.text = text;
    e.sortKey = CodePage::toLower(text);
    e.imageKey = image;
    insertNode(slot, group);
    // A text change inside one group leaves both counts as they were.
    if (!hadNode || oldGroup != group)
        countsChanged();
}

void UserListModel::UpdateUserList()
{
    // An empty table gives -1, so no slot is visited and every node counts as stale.
    const qint32 count = m_state.Users.isEmpty() ? -1 : m_state.Users.UserCount();
    qint32 stale = 0;
    // Stale nodes are those at slots above the table's current last slot.
    for (size_t s = size_t(count + 1); s < m_entries.size(); ++s) {
        if (m_entries[s].group >= 0)
            ++stale;
    }
    // Many nodes to drop at once (a new login): rebuild instead of removing
    // them one by one.
    if (stale > 64) {
        rebuildAll();
        return;
    }
    // Slots still in the table are brought up to date before the tail past it is dropped.
    for (qint32 s = 0; s <= count; ++s)
        updateSlot(s);
    for (size_t s = size_t(count + 1); s < m_entries.size(); ++s) {
        if (m_entries[s].group >= 0) {
            removeNode(qint32(s));
            countsChanged();
        }
    }
}

void UserListModel::rebuildAll()
{
    // Inside a reset, views re-read everything, so no per-row signals are needed.
    beginResetModel();
    m_entries.clear();
    std::vector<Row> rows[2];
    const qint32 count = m_state.Users.isEmpty() ? -1 : m_state.Users.UserCount();
    m_entries.resize(size_t(count + 1));
    for (qint32 s = 0; s <= count; ++s) {
        const UserRecord *user = m_state.Users.at(s);
        if (!user || user->Name.isEmpty())
            continue;
        Entry &e = m_entries[size_t(s)];
        e.group = user->State == "GAMING" ? Playing : Waiting;
        e.text = nodeText(*user);
        e.sortKey = CodePage::toLower(e.text);
        e.imageKey = pictureKey(*user);
        rows[e.group].push_back(rowKey(s));
    }
    for (int g = 0; g < 2; ++g) {
        // Rows are collected unsorted and sorted once with the same order that lessThan gives the
        // lists, then handed over in order.
        std::sort(rows[g].begin(), rows[g].end(), [this](const Row &a, const Row &b) { return lessThan(a, b); });
        m_rows[g].assignSorted(rows[g]);
    }
    endResetModel();
}

QByteArray UserListModel::groupText(Group group) const
{
    // Three waiting users give "waiting: 3".
    return (group == Waiting ? QByteArray("waiting: ") : QByteArray("playing: "))
        + QByteArray::number(m_rows[group].size());
}

int UserListModel::groupOf(qint32 slot) const
{
    if (slot < 0 || size_t(slot) >= m_entries.size())
        return -1;
    return m_entries[size_t(slot)].group;
}

QByteArray UserListModel::textOf(qint32 slot) const
{
    return groupOf(slot) < 0 ? QByteArray() : m_entries[size_t(slot)].text;
}

QByteArray UserListModel::imageKeyOf(qint32 slot) const
{
    return groupOf(slot) < 0 ? QByteArray() : m_entries[size_t(slot)].imageKey;
}

QModelIndex UserListModel::indexOfSlot(qint32 slot) const
{
    const int row = rowOf(slot);
    if (row < 0)
        return QModelIndex();
    return childIndex(m_entries[size_t(slot)].group, row);
}

QModelIndex UserListModel::groupIndex(Group group) const
{
    return topIndex(int(group));
}

QVariant UserListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const bool isGroup = isTop(index);
    // A header's group is its own row, and a child's group comes from its internal id.
    const int group = isGroup ? index.row() : topRowOf(index);
    const qint32 slot = isGroup ? 0 : m_rows[group].at(index.row()).slot;

    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        const QByteArray text = isGroup ? groupText(Group(group)) : m_entries[size_t(slot)].text;
        return CodePage::toUnicode(text);
    }
    case TextRole:
        return isGroup ? groupText(Group(group)) : m_entries[size_t(slot)].text;
    case KeyRole:
        // Slot 12 gives the key "u12".
        return isGroup ? QByteArray(group == Waiting ? "w" : "p") : "u" + QByteArray::number(slot);
    case SlotRole:
        return slot;
    case ImageKeyRole:
        return isGroup ? QByteArray(group == Waiting ? "emptyhut" : "fullhut")
                       : m_entries[size_t(slot)].imageKey;
    case Qt::DecorationRole:
        return icon(isGroup ? QByteArray(group == Waiting ? "emptyhut" : "fullhut")
                            : m_entries[size_t(slot)].imageKey);
    case Qt::ForegroundRole:
        // The list's option colours apply to every row, headers included.
        return ColourValue::toColor(m_state.Options.ListForeColor);
    case Qt::BackgroundRole:
        return ColourValue::toColor(m_state.Options.ListBackColor);
    default:
        return QVariant();
    }
}
