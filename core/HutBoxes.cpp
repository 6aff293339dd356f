#include "core/HutBoxes.h"

#include <utility>

Dialogs::Answer HutBoxes::message(const QString &text, const QString &title, Buttons buttons, Icon icon)
{
    return m_boxes.message(text, title, buttons, icon);
}

std::optional<QString> HutBoxes::input(const QString &prompt, const QString &title, const QString &defaultText)
{
    return m_boxes.input(prompt, title, defaultText);
}

Dialogs::BoxId HutBoxes::open(const QString &text, const QString &title, Buttons buttons, Icon icon,
                              Answered answered)
{
    // A box answered goes from the list; one answered before open()
    // returns its id is never put in.
    struct Shown
    {
        BoxId id = 0;
        bool answered = false;
    };
    const auto shown = std::make_shared<Shown>();
    const BoxId box = m_boxes.open(text, title, buttons, icon,
                                   [open = m_open, shown, answered = std::move(answered)](Answer answer) {
                                       shown->answered = true;
                                       open->removeAll(shown->id);
                                       if (answered)
                                           answered(answer);
                                   });
    shown->id = box;
    if (box != 0 && !shown->answered)
        m_open->append(box);
    return box;
}

void HutBoxes::hutEnded()
{
    // Closing runs answers, which may open boxes about the next hut.
    const QList<BoxId> ending = std::exchange(*m_open, {});
    for (BoxId box : ending)
        m_boxes.close(box);
}
