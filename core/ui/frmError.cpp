/*
 * Builds the error window and reports failures in it. The details text is replaced on each report,
 * then a Retry/Cancel question follows, and Cancel calls the exit callback. While m_waitForAnswer
 * is set the question blocks until it is answered; otherwise it opens without blocking, and
 * m_questionOpen keeps a second one from opening until the first is answered.
 */
#include "core/ui/frmError.h"

#include "platform/Dialogs.h"
#include "platform/ui/WidgetDialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

frmError::frmError(Dialogs &dialogs, std::function<void()> exitClient, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_dialogs(dialogs)
    , m_exitClient(std::move(exitClient))
{
    setWindowTitle(QStringLiteral("Error caught by Client"));
    setProperty(WidgetDialogs::TakesNoInput, true);
    txtError = new QPlainTextEdit(QStringLiteral("Err..."), this);
    txtError->setReadOnly(true);
    Label1 = new QLabel(QStringLiteral("An error has occured in the client subsystem, report these "
                                       "details to an administrator."),
                        this);
    Label1->setWordWrap(true);
    Label1->setTextFormat(Qt::PlainText);
    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/error.png")));

    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addWidget(Label1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(txtError, 1);
    resize(420, 260);
}

QString frmError::reportText(const Failure &failure, const QString &method)
{
    // For failure 62, "Input past end of file", from LoginForm in LoadServers, this gives five
    // CRLF-separated lines, with the description on its own line after "Description: " and the
    // method ending in "()".
    return QStringLiteral("Error number: ") + QString::number(failure.number) + QStringLiteral("\r\n")
        + QStringLiteral("Description: \r\n") + failure.description + QStringLiteral("\r\n")
        + QStringLiteral("Source: ") + failure.source + QStringLiteral("\r\n")
        + QStringLiteral("Method: ") + method + QStringLiteral("()");
}

void frmError::ShowError(const Failure &failure, const QString &method)
{
    show();
    // The text is replaced on each call, so the window always holds the latest failure, even while
    // a question is already open.
    txtError->setPlainText(reportText(failure, method));
    if (m_waitForAnswer) {
        // Blocking case: Cancel asks for the exit; Retry returns, and the caller goes on.
        if (m_dialogs.message(QString::fromLatin1(Question), QString(), Dialogs::Buttons::RetryCancel,
                              Dialogs::Icon::None)
                == Dialogs::Answer::Cancel
            && m_exitClient)
            m_exitClient();
        return;
    }
    if (m_questionOpen)
        return; // the window shows the latest failure; one question is enough
    m_questionOpen = true;
    m_dialogs.open(QString::fromLatin1(Question), QString(), Dialogs::Buttons::RetryCancel, Dialogs::Icon::None,
                   [this, alive = QPointer<frmError>(this)](Dialogs::Answer answer) {
                       if (!alive)
                           return;
                       // Cleared before the exit is asked for, so a later failure can ask again
                       // even when the exit is refused.
                       m_questionOpen = false;
                       if (answer == Dialogs::Answer::Cancel && m_exitClient)
                           m_exitClient();
                   });
}

void frmError::closeEvent(QCloseEvent *event)
{
    // During start-up a close asks for the exit; the window closes whatever the answer.
    if (m_waitForAnswer && m_exitClient)
        m_exitClient();
    event->accept();
}
