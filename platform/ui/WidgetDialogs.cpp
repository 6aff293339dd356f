/*
 * Shows message and input boxes as Qt dialogs behind the Dialogs interface. Waiting calls
 * (message, input) run a box with exec() and keep it in m_waiting while it runs, so closeAll can
 * reject it from an event handler and the call returns at once. Boxes from open() show without
 * waiting, are numbered in m_open and report through their finished signal. With no parent,
 * makeModal decides whether a waiting box blocks other windows.
 */
#include "platform/ui/WidgetDialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include <algorithm>

namespace {

QString titleOr(const QString &title)
{
    // An empty title falls back to the display name, so no box ever shows a blank title bar.
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

void setUp(QMessageBox &box, const QString &text, const QString &title, Dialogs::Buttons buttons,
           Dialogs::Icon icon)
{
    using B = Dialogs::Buttons;
    box.setWindowTitle(titleOr(title));
    // Plain text: markup in a message, such as a server's answer, is shown as written and not
    // rendered.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    QMessageBox::StandardButtons standard;
    switch (buttons) {
    case B::Ok: standard = QMessageBox::Ok; break;
    case B::OkCancel: standard = QMessageBox::Ok | QMessageBox::Cancel; break;
    case B::YesNo: standard = QMessageBox::Yes | QMessageBox::No; break;
    case B::RetryCancel: standard = QMessageBox::Retry | QMessageBox::Cancel; break;
    case B::YesNoCancel: standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(standard);
    switch (icon) {
    case Dialogs::Icon::Default:
        // Default picks by the buttons: a lone Ok informs, and any choice is a question.
        box.setIcon(buttons == B::Ok ? QMessageBox::Information : QMessageBox::Question);
        break;
    case Dialogs::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Dialogs::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Dialogs::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Dialogs::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    }
}

// Turns exec()'s result into an Answer. A box closed with Escape or its title bar, or rejected by
// close() or closeAll(), ends with a result none of the first four cases match.
Dialogs::Answer answerOf(int result, Dialogs::Buttons buttons)
{
    switch (result) {
    case QMessageBox::Ok: return Dialogs::Answer::Ok;
    case QMessageBox::Yes: return Dialogs::Answer::Yes;
    case QMessageBox::No: return Dialogs::Answer::No;
    case QMessageBox::Retry: return Dialogs::Answer::Retry;
    default: break;
    }
    // Closing the box with Escape or the title bar: the "no" of its buttons.
    switch (buttons) {
    case Dialogs::Buttons::Ok: return Dialogs::Answer::Ok;
    case Dialogs::Buttons::YesNo: return Dialogs::Answer::No;
    default: return Dialogs::Answer::Cancel;
    }
}

} // namespace

WidgetDialogs::~WidgetDialogs()
{
    // QPointer is null for a box already deleted on close, so only boxes still open are deleted
    // here.
    for (const OpenBox &open : std::as_const(m_open))
        delete open.box.data();
}

void WidgetDialogs::makeModal(QDialog &box) const
{
    // With a parent, the box keeps the modality exec() gives it.
    if (m_parent)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Hidden windows and the box itself do not count. Example: only the start-up window, marked
    // TakesNoInput, is on screen, so the box is window-modal and, having no parent, blocks
    // nothing.
    const bool onlyNoInput = std::all_of(windows.begin(), windows.end(), [&box](const QWidget *w) {
        return w == &box || !w->isVisible() || w->property(TakesNoInput).toBool();
    });
    // Modal to a window hierarchy of its own: it blocks none of the others.
    if (onlyNoInput)
        box.setWindowModality(Qt::WindowModal);
}

Dialogs::Answer WidgetDialogs::message(const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    QMessageBox box(m_parent);
    setUp(box, text, title, buttons, icon);
    makeModal(box);
    // Listed while exec() runs so closeAll() can reject it; the box is on the stack, and the list
    // entry goes before it does.
    m_waiting.append(&box);
    const int result = box.exec();
    m_waiting.removeAll(&box);
    return answerOf(result, buttons);
}

Dialogs::BoxId WidgetDialogs::open(const QString &text, const QString &title, Buttons buttons, Icon icon,
                                   Answered answered)
{
    auto *box = new QMessageBox(m_parent);
    setUp(*box, text, title, buttons, icon);
    box->setWindowModality(Qt::NonModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The box is the connection's context, so the handler dies with the box and runs once, when it
    // finishes.
    QObject::connect(box, &QMessageBox::finished, box, [buttons, answered = std::move(answered)](int result) {
        if (answered)
            answered(answerOf(result, buttons));
    });
    // Entries of boxes already deleted on close are dropped before a new one is added, so m_open
    // does not grow.
    m_open.removeIf([](const OpenBox &open) { return !open.box; });
    // Ids start at 1 and are never reused while this object lives.
    m_open.append({++m_lastId, box});
    box->show();
    return m_lastId;
}

void WidgetDialogs::close(BoxId id)
{
    for (const OpenBox &open : std::as_const(m_open)) {
        // One answered already is hidden until it is deleted: it answers once.
        if (open.id == id && open.box && open.box->isVisible()) {
            // reject() ends it as Escape would, so its handler gets the "no" answer that answerOf
            // gives for its buttons.
            open.box->reject();
            return;
        }
    }
}

void WidgetDialogs::closeAll()
{
    // Innermost first: each waiting call returns as its own box goes.
    for (qsizetype i = m_waiting.size() - 1; i >= 0; --i) {
        if (QDialog *box = m_waiting.at(i))
            box->reject();
    }
    for (const OpenBox &open : std::as_const(m_open)) {
        if (open.box && open.box->isVisible())
            open.box->reject();
    }
}

QList<QMessageBox *> WidgetDialogs::openBoxes() const
{
    QList<QMessageBox *> out;
    for (const OpenBox &open : m_open) {
        if (open.box && open.box->isVisible())
            out.append(open.box.data());
    }
    return out;
}

std::optional<QString> WidgetDialogs::input(const QString &prompt, const QString &title,
                                            const QString &defaultText)
{
    QInputDialog dialog(m_parent);
    dialog.setWindowTitle(titleOr(title));
    dialog.setLabelText(prompt);
    dialog.setTextValue(defaultText);
    dialog.setInputMode(QInputDialog::TextInput);
    makeModal(dialog);
    m_waiting.append(&dialog);
    const int result = dialog.exec();
    m_waiting.removeAll(&dialog);
    // Only an accept returns text: a cancel or a closeAll() gives nullopt, while an empty accepted
    // text stays an empty string.
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
