/*
 * Answers Qt's item-model questions for a tree of top rows with child rows, using only the two row
 * counts a subclass gives. Each index carries its place in its internal id: 0 for a top row, and
 * top row + 1 for a child, so parent() can rebuild the parent without any stored pointers.
 */
#include "lobby/TwoLevelModel.h"

void TwoLevelModel::setIconProvider(IconProvider provider)
{
    m_icons = std::move(provider);
    // An empty tree has no row range to name, so nothing is emitted.
    if (topRowCount() > 0)
        Q_EMIT dataChanged(topIndex(0), topIndex(topRowCount() - 1));
}

QModelIndex TwoLevelModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < topRowCount() ? topIndex(row) : QModelIndex();
    // A child index passed as parent yields no rows, which keeps the tree at two levels.
    if (!isTop(parent) || parent.row() >= topRowCount() || row >= childRowCount(parent.row()))
        return QModelIndex();
    return childIndex(parent.row(), row);
}

QModelIndex TwoLevelModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || isTop(child))
        return QModelIndex();
    return topIndex(topRowOf(child));
}

int TwoLevelModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return topRowCount();
    // Children have no children of their own.
    if (!isTop(parent))
        return 0;
    return childRowCount(parent.row());
}

int TwoLevelModel::columnCount(const QModelIndex &) const
{
    return 1;
}
