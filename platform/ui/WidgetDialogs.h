#pragma once
#include "platform/Dialogs.h"

#include <QList>
#include <QPointer>

class QDialog;
class QMessageBox;
class QWidget;

// Dialogs as QMessageBox and QInputDialog windows. Texts are shown as plain
// text, never as markup. An empty title is the application's name. Boxes
// opened without waiting are not modal; the ones still open go with this
// object. A box that waits blocks the other windows, unless every window on
// screen is one that takes no input (marked with TakesNoInput, such as the
// start-up window): then it blocks none, so that a close of such a window
// is served while the box waits.
class WidgetDialogs : public Dialogs
{
public:
    // The dynamic property, set true, that marks a window taking no input.
    static constexpr char TakesNoInput[] = "takesNoInput";

    explicit WidgetDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    ~WidgetDialogs() override;

    void setParent(QWidget *parent) { m_parent = parent; }

    Answer message(const QString &text, const QString &title = QString(),
                   Buttons buttons = Buttons::Ok, Icon icon = Icon::Default) override;
    std::optional<QString> input(const QString &prompt, const QString &title = QString(),
                                 const QString &defaultText = QString()) override;
    BoxId open(const QString &text, const QString &title = QString(), Buttons buttons = Buttons::Ok,
               Icon icon = Icon::Default, Answered answered = {}) override;
    void close(BoxId id) override;
    void closeAll() override;

    // The boxes opened without waiting that are still on screen.
    QList<QMessageBox *> openBoxes() const;

private:
    void makeModal(QDialog &box) const;

    QWidget *m_parent = nullptr;
    struct OpenBox
    {
        BoxId id = 0;
        QPointer<QMessageBox> box;
    };
    QList<OpenBox> m_open;
    BoxId m_lastId = 0;
    QList<QPointer<QDialog>> m_waiting;   // message() and input() boxes, innermost last
};
