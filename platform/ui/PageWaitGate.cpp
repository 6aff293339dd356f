#include "platform/ui/PageWaitGate.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>

namespace {

enum class Input { None, Press, Release, Other };

// The player's input as the window system hands it to a window (the widgets
// get theirs from the window), the shortcuts a key sets off and the text an
// input method gives the focused widget. A close, an expose or the pointer
// passing over are not input: they act on nothing.
Input inputOf(const QObject *receiver, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
    case QEvent::InputMethod:
        return Input::Other;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return receiver->isWindowType() ? Input::Press : Input::None;
    case QEvent::MouseButtonRelease:
        return receiver->isWindowType() ? Input::Release : Input::None;
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return receiver->isWindowType() ? Input::Other : Input::None;
    default:
        return Input::None;
    }
}

} // namespace

PageWaitGate::PageWaitGate(QObject *parent)
    : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
    UrlDownload::addWaitWatcher(this);
}

PageWaitGate::~PageWaitGate()
{
    UrlDownload::removeWaitWatcher(this);
    if (m_waiting)
        waitEnded();
}

void PageWaitGate::waitBegan()
{
    m_waiting = true;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void PageWaitGate::waitEnded()
{
    m_waiting = false;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

bool PageWaitGate::eventFilter(QObject *receiver, QEvent *event)
{
    const Input input = inputOf(receiver, event);
    if (input == Input::None)
        return false;
    const auto button = [event] { return static_cast<const QMouseEvent *>(event)->button(); };
    if (m_waiting) {
        if (input == Input::Press)
            m_droppedPresses |= button();
        return true;
    }
    if (input == Input::Release && m_droppedPresses.testFlag(button())) {
        m_droppedPresses.setFlag(button(), false);
        return true;
    }
    if (input == Input::Press)
        m_droppedPresses.setFlag(button(), false);
    return false;
}
