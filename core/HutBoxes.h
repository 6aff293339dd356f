#pragma once
#include "platform/Dialogs.h"

#include <QList>
#include <memory>

// The boxes of the own hut. The hut's code asks through this; the boxes it
// opens without waiting are remembered, and when the hut is no longer the
// player's (left, another joined, set idle, a game begun, the connection
// lost: HutPanels::ownHutEnded) they close as their title bars would, so
// that no box speaks of a hut the player is no longer in. Boxes that wait,
// and everything else, go straight through.
class HutBoxes : public Dialogs
{
public:
    explicit HutBoxes(Dialogs &boxes) : m_boxes(boxes) {}

    Answer message(const QString &text, const QString &title = QString(),
                   Buttons buttons = Buttons::Ok, Icon icon = Icon::Default) override;
    std::optional<QString> input(const QString &prompt, const QString &title = QString(),
                                 const QString &defaultText = QString()) override;
    BoxId open(const QString &text, const QString &title = QString(), Buttons buttons = Buttons::Ok,
               Icon icon = Icon::Default, Answered answered = {}) override;
    void close(BoxId box) override { m_boxes.close(box); }
    void closeAll() override { m_boxes.closeAll(); }

    // The hut has ended: its boxes on screen close, their answers the "no".
    void hutEnded();

private:
    Dialogs &m_boxes;
    // Shared with the answers, which may come after this object has gone.
    std::shared_ptr<QList<BoxId>> m_open = std::make_shared<QList<BoxId>>();
};
