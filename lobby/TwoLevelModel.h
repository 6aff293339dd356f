#pragma once
#include <QAbstractItemModel>
#include <QByteArray>
#include <QIcon>

#include <functional>

// The shape the lobby window's trees share (the huts and their places, the
// user groups and their users): top rows, each with child rows below it, one
// column, each row with a picture drawn from its picture key. A subclass says
// how many rows there are and what they show. A top row's index carries
// internal id 0, a child's the row of its top row + 1.
class TwoLevelModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    // Draws the picture of a picture key (none: no pictures). Setting it
    // redraws the rows.
    using IconProvider = std::function<QIcon(const QByteArray &imageKey)>;
    void setIconProvider(IconProvider provider);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;

protected:
    virtual int topRowCount() const = 0;
    virtual int childRowCount(int topRow) const = 0;

    QModelIndex topIndex(int topRow) const { return createIndex(topRow, 0, TopId); }
    QModelIndex childIndex(int topRow, int row) const { return createIndex(row, 0, quintptr(topRow + 1)); }
    static bool isTop(const QModelIndex &index) { return index.internalId() == TopId; }
    // The top row a child index lies under.
    static int topRowOf(const QModelIndex &child) { return int(child.internalId() - 1); }
    // A row's picture (Qt::DecorationRole) for its picture key.
    QVariant icon(const QByteArray &imageKey) const { return m_icons ? QVariant(m_icons(imageKey)) : QVariant(); }

private:
    static constexpr quintptr TopId = 0;
    IconProvider m_icons;
};
