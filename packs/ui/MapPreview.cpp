/*
 * Draws a square picture of a level on a black widget. ShowLevel reads at most LevelPicture::Bytes
 * from the file and hands them to ShowLevelData, which renders them with LevelPicture::render; a
 * null image switches to a framed "no preview" box. ResetPreview returns the widget to plain
 * black. The picture is placed by pictureRect, below any visible child widgets.
 */
#include "packs/ui/MapPreview.h"

#include "core/util/Files.h"
#include "packs/LevelPicture.h"

#include <QFile>
#include <QPainter>
#include <QPaintEvent>

MapPreview::MapPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MapPreview"));
    setMinimumSize(LevelPicture::Side, LevelPicture::Side);
}

void MapPreview::ResetPreview()
{
    m_picture = QImage();
    m_showing = Showing::Nothing;
    update();
}

void MapPreview::ShowLevel(const QString &levelFile)
{
    QByteArray data;
    QFile file;
    if (Files::OpenPlain(file, levelFile, QIODevice::ReadOnly))
        data = file.read(LevelPicture::Bytes); // all that is drawn
    file.close();
    ShowLevelData(data);
}

void MapPreview::ShowLevelData(const QByteArray &levelData)
{
    m_picture = LevelPicture::render(levelData);
    // A null render counts as a level with no preview, which paints a frame and caption instead of
    // the plain black of Showing::Nothing.
    m_showing = m_picture.isNull() ? Showing::NoPreview : Showing::Level;
    update();
}

QRect MapPreview::pictureRect() const
{
    // The level's captions, when the window puts them on the preview, stand
    // in a band at its top: the picture fills what is below them.
    int band = 0;
    for (const QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Hidden children take no room; the band ends one pixel past the lowest visible child's
        // bottom edge.
        if (!child->isHidden())
            band = qMax(band, child->geometry().bottom() + 1);
    }
    const QRect area = rect().adjusted(0, band, 0, 0);
    // Example: a 200x260 widget with a band of 40 gives a 200x220 area, a side of 200 and the rect
    // (0, 50, 200, 200). qMax keeps the side at 0 when the band is taller than the widget.
    const int side = qMax(0, qMin(area.width(), area.height()));
    return QRect(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side);
}

void MapPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    switch (m_showing) {
    case Showing::Nothing:
        break;
    case Showing::Level:
        p.drawImage(pictureRect(), m_picture);
        break;
    case Showing::NoPreview: {
        const QRect box = pictureRect().adjusted(8, 8, -8, -8);
        p.setPen(QColor(90, 100, 110));
        p.drawRect(box);
        p.setPen(QColor(150, 160, 170));
        p.drawText(box, Qt::AlignCenter, tr("no preview"));
        break;
    }
    }
}
