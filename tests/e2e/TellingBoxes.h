#pragma once
// For a client that runs in a child process of its test: lines for the
// parent apart from the test log, and the real boxes, each told to the
// parent as it is asked, so that it sees which box is on screen and that
// none comes after the end.
#include "platform/Dialogs.h"
#include "platform/ui/WidgetDialogs.h"

#include <QByteArray>
#include <cstdio>

inline void tellParent(const QByteArray &line)
{
    std::printf("@@%s\n", line.constData());
    std::fflush(stdout);
}

class TellingBoxes : public Dialogs
{
public:
    Answer message(const QString &text, const QString &title, Buttons buttons, Icon icon) override
    {
        tellParent("box " + text.toUtf8().replace('\r', ' ').replace('\n', ' '));
        return m_boxes.message(text, title, buttons, icon);
    }
    std::optional<QString> input(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        tellParent("box " + prompt.toUtf8());
        return m_boxes.input(prompt, title, defaultText);
    }
    BoxId open(const QString &text, const QString &title, Buttons buttons, Icon icon, Answered answered) override
    {
        tellParent("box " + text.toUtf8());
        return m_boxes.open(text, title, buttons, icon, std::move(answered));
    }
    void close(BoxId box) override { m_boxes.close(box); }
    void closeAll() override { m_boxes.closeAll(); }

private:
    WidgetDialogs m_boxes;
};
