/*
 * Builds the frameless splash window and animates it. A timer started in the constructor ticks
 * every 120 ms, and Animate_Timer steps through five pictures loaded from the resources, while
 * setCaption shows the step under way. A close is accepted unless an exit callback is set and
 * refuses it.
 */
#include "core/ui/frmStartup.h"

#include "core/util/CodePage.h"
#include "platform/ui/WidgetDialogs.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

frmStartup::frmStartup(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Zorbel 1.0 Starting"));
    setProperty(WidgetDialogs::TakesNoInput, true);
    // Loads frame0.png to frame4.png; a missing picture is a null pixmap and shows as an empty
    // label.
    for (int i = 0; i < int(m_frames.size()); ++i)
        m_frames[i] = QPixmap(QStringLiteral(":/splash/frame%1.png").arg(i));

    Sham = new QLabel(this);
    Sham->setAlignment(Qt::AlignCenter);
    lblStart = new QLabel(QStringLiteral("Loading..."), this);
    lblStart->setTextFormat(Qt::PlainText);
    lblStart->setAlignment(Qt::AlignCenter);
    lblmappack = new QLabel(this);
    lblmappack->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Sham, 1);
    layout->addWidget(lblStart);
    layout->addWidget(lblmappack);
    setStyleSheet(QStringLiteral("background-color: #00222d; color: #c0d2dc;"));
    resize(260, 220);

    showFrame(0);
    Animate.setInterval(120);
    connect(&Animate, &QTimer::timeout, this, &frmStartup::Animate_Timer);
    Animate.start();
}

void frmStartup::setCaption(const QByteArray &text)
{
    lblStart->setText(CodePage::toUnicode(text));
}

QString frmStartup::caption() const
{
    return lblStart->text();
}

void frmStartup::Animate_Timer()
{
    // Increment, show, then wrap: from 0 the ticks show 1, 2, 3, 4, then the counter goes back to
    // 0, so the next tick shows 1 again and frame 0 appears only at the start.
    ++m_frame;
    showFrame(m_frame);
    if (m_frame == 4)
        m_frame = 0;
}

void frmStartup::showFrame(int index)
{
    m_shown = index;
    Sham->setPixmap(m_frames[index]);
}

void frmStartup::closeEvent(QCloseEvent *event)
{
    if (m_exitClient && !m_exitClient()) {
        event->ignore();
        return;
    }
    event->accept();
}
