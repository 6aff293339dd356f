/*
 * Wraps another Dialogs so that, once close() has run, no box shows and no answer gets out.
 * Waiting calls return the "no" of their buttons or nothing, and open() returns 0. The flag is a
 * shared bool, so answer callbacks wrapped in open() can still check it after this object is gone.
 */
#include "platform/ClosingDialogs.h"

void ClosingDialogs::close()
{
    // A second close() does nothing, so closeAll runs once.
    if (*m_closed)
        return;
    *m_closed = true;
    m_boxes.closeAll();
}

Dialogs::Answer ClosingDialogs::noAnswer(Buttons buttons)
{
    switch (buttons) {
    // Ok answers Ok and YesNo answers No; every box with a Cancel button answers Cancel.
    case Buttons::Ok: return Answer::Ok;
    case Buttons::YesNo: return Answer::No;
    case Buttons::OkCancel:
    case Buttons::RetryCancel:
    case Buttons::YesNoCancel: break;
    }
    return Answer::Cancel;
}

Dialogs::Answer ClosingDialogs::message(const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    if (*m_closed)
        return noAnswer(buttons);
    const Answer answer = m_boxes.message(text, title, buttons, icon);
    // Closed while it was on screen: whatever the box gave, nobody chose it.
    return *m_closed ? noAnswer(buttons) : answer;
}

std::optional<QString> ClosingDialogs::input(const QString &prompt, const QString &title,
                                             const QString &defaultText)
{
    if (*m_closed)
        return std::nullopt;
    std::optional<QString> text = m_boxes.input(prompt, title, defaultText);
    if (*m_closed)
        return std::nullopt;
    return text;
}

Dialogs::BoxId ClosingDialogs::open(const QString &text, const QString &title, Buttons buttons, Icon icon,
                                    Answered answered)
{
    if (*m_closed)
        return 0;
    if (answered) {
        // The callback holds its own copy of the shared flag, so an answer that comes after
        // close() is dropped, even one that comes after this object is destroyed.
        answered = [closed = m_closed, answered = std::move(answered)](Answer answer) {
            if (!*closed)
                answered(answer);
        };
    }
    return m_boxes.open(text, title, buttons, icon, std::move(answered));
}
