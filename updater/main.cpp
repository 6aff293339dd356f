#include "core/util/Files.h"
#include "platform/ClosingDialogs.h"
#include "platform/TerminationSignals.h"
#include "platform/ui/WidgetDialogs.h"
#include "updater/StartRecovery.h"
#include "updater/UpdaterRun.h"
#include "updater/frmMain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Taken before anything else (see the client's main): a release may
    // bring a new updater under this one's name.
    const QString folder = Files::ProgramFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Update Tool"));
    if (folder.isEmpty()) {
        StartRecovery::tellNoFolder();
        return 1;
    }
    // A closed window cancels the run, which then still puts the old files
    // back and starts the old client before the program ends.
    QApplication::setQuitOnLastWindowClosed(false);

    // Made first so that it is gone last: from then on a second end request
    // changes nothing while the program is torn down.
    TerminationSignals endSignals(TerminationSignals::Afterwards::Ignored);
    frmMain window;
    WidgetDialogs boxes(&window);
    ClosingDialogs dialogs(boxes);
    UpdaterRun run(dialogs, folder);
    window.follow(run);
    // A logout, Ctrl+C: as a close of the window, whatever box shows. The box
    // goes (a question answers "no") and no other box shows; the run stops as
    // at a close, or, past its install, ends as it would have.
    QObject::connect(&endSignals, &TerminationSignals::received, &run, [&dialogs, &run, &window] {
        dialogs.close();
        run.cancel();
        window.close();
    });
    switch (run.run()) {
    case UpdaterRun::Outcome::Done:
    case UpdaterRun::Outcome::AlreadyDone:
        return 0;
    case UpdaterRun::Outcome::Busy:
        return 3;
    case UpdaterRun::Outcome::Cancelled:
        return 4;
    default:
        return 1;
    }
}
