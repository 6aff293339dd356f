#pragma once
// The set-up the tests of the real updater program share: a release pair's
// archive served on the test's web host, and the names an install keeps for
// itself, none of which may be left in the folder after a run.
#include "tests/fixtures/ReleaseHost.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"

#include <QProcess>
#include <QString>
#include <QUrl>
#include <QtTest>

#include <csignal>

constexpr const char *InstallLeftovers[] = {"update-journal.txt", "update-staging", "update-backup", "update.lock",
                                            "install.zip"};

// Packs the new release of `releases` into `zip` and serves it as the 1.0.1
// release archive; its address goes to `archive`. False, with the reason,
// when it cannot be built.
inline bool serveReleaseArchive(WebHost &host, const ReleasePair &releases, const QString &zip, QUrl *archive,
                                QString *why)
{
    if (!releases.buildArchive(zip, why))
        return false;
    host.serve("/updates/gatherhall-1.0.1.zip", readFile(zip));
    *archive = host.url("/updates/gatherhall-1.0.1.zip");
    return true;
}

// Starts the real client in `env` and lets it run until it asks `host` for
// a page whose path ends with `page`, then stops it. False when it ended
// before it asked.
inline bool clientAsksFor(WebHost &host, const QProcessEnvironment &env, const QByteArray &page)
{
    const qsizetype asked = host.requests.size();
    const auto pageAsked = [&] {
        for (qsizetype i = asked; i < host.requests.size(); ++i) {
            if (host.requests[i].path.endsWith(page))
                return true;
        }
        return false;
    };
    QProcess client;
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral(ZORBEL_CLIENT_PATH), {});
    if (!client.waitForStarted(10000))
        return false;
    (void)QTest::qWaitFor([&] { return pageAsked() || client.state() == QProcess::NotRunning; }, 30000);
    const bool reached = pageAsked();
    client.kill();
    client.waitForFinished(10000);
    return reached;
}

// How a start of the real client that was ended at its login went.
struct EndAtLogin
{
    bool reachedLogin = false;   // it asked for the server list
    bool endedInTime = false;    // it ran until SIGTERM and ended within 5 s of it
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QByteArray errorOutput;
};

// Starts the real client in `env`, lets it run until it asks `host` for the
// server list (its start-up is done and the login window comes next), then
// ends it as a logout does (SIGTERM).
inline EndAtLogin clientEndedAtLogin(WebHost &host, const QProcessEnvironment &env)
{
    EndAtLogin out;
    const qsizetype asked = host.requests.size();
    const auto loginReached = [&] {
        for (qsizetype i = asked; i < host.requests.size(); ++i) {
            if (host.requests[i].path.endsWith("/list.php"))
                return true;
        }
        return false;
    };
    QProcess client;
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(ZORBEL_CLIENT_PATH), {});
    if (!client.waitForStarted(10000))
        return out;
    (void)QTest::qWaitFor([&] { return loginReached() || client.state() == QProcess::NotRunning; }, 30000);
    const bool running = client.state() == QProcess::Running;
    if (running)
        ::kill(pid_t(client.processId()), SIGTERM);
    const bool ended = client.waitForFinished(5000);
    if (!ended) {
        client.kill();
        client.waitForFinished(5000);
    }
    out.reachedLogin = loginReached();
    out.endedInTime = running && ended;
    out.status = client.exitStatus();
    out.code = client.exitCode();
    out.errorOutput = client.readAllStandardError();
    return out;
}

// The client has put its folder in order by the time it asks for the
// version page.
inline bool clientReachesVersionCheck(WebHost &host, const QProcessEnvironment &env)
{
    return clientAsksFor(host, env, "/updates/version.php");
}
