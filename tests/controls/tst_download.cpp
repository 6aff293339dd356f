/*
 * Drives the DownLoad control against local test hosts and checks what it emits and what it leaves
 * on disk. A test sets a URL and save location, runs getFileInformation and then a download or
 * resume through runStep, and compares the control's recorded signals, the requests the host
 * received and the target file's bytes. Data-driven slots cover HTTP statuses, resumes, hostile
 * hosts, cancels and pauses; others cover transfer bounds, the overwrite prompts, the text helpers
 * and stored properties. Every file lives in one temporary directory, and most tests write "old"
 * or "keep" to the target first to see whether a failure touched it.
 */
#include "controls/DownLoad.h"
#include "tests/fixtures/FakeConnectionState.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/FreePort.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

QByteArray pattern(int size)
{
    // Bytes vary with position so a shifted or spliced body never equals the original: i*7 alone
    // repeats every 256 bytes, and i/251 breaks that. Example: b[1] is 7 and b[251] is (1757 + 1)
    // & 0xFF, that is 222.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

// Every event of one control, in order.
struct Events
{
    QStringList status;
    QList<qint32> codes;
    QStringList errors;
    QList<qint64> received;
    int complete = 0;

    // Each connection has dl as context, so recording stops when the control is deleted; Events
    // must not outlive the control.
    explicit Events(DownLoad &dl)
    {
        QObject::connect(&dl, &DownLoad::StatusChange, &dl, [this](const QString &s) { status << s; });
        QObject::connect(&dl, &DownLoad::DLECode, &dl, [this](qint32 c) { codes << c; });
        QObject::connect(&dl, &DownLoad::DLError, &dl, [this](const QString &e) { errors << e; });
        QObject::connect(&dl, &DownLoad::RecievedBytes, &dl, [this](qint64 n) { received << n; });
        QObject::connect(&dl, &DownLoad::DLComplete, &dl, [this] { ++complete; });
    }
};

// Runs one step of `dl` to its end, the events running meanwhile (the
// control ends every step within its transfer bounds).
void runStep(DownLoad &dl, void (DownLoad::*begin)())
{
    // The step may delete the control or finish within begin, so the wait runs only while it is
    // alive and busy, and it ends on StepFinished or deletion.
    const QPointer<DownLoad> self(&dl);
    QSignalSpy finished(&dl, &DownLoad::StepFinished);
    (dl.*begin)();
    if (self && dl.busy())
        QVERIFY(QTest::qWaitFor([&] { return !self || !finished.isEmpty(); }, 60000));
}

void getFileInformation(DownLoad &dl)
{
    runStep(dl, &DownLoad::beginFileInformation);
}

void downLoadFile(DownLoad &dl)
{
    runStep(dl, &DownLoad::beginDownLoad);
}

void dlResume(DownLoad &dl)
{
    runStep(dl, &DownLoad::beginResume);
}

} // namespace

class tst_DownLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString target() const { return m_dir.filePath(QStringLiteral("pack.zip")); }

private Q_SLOTS:
    void statusTable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<WebHost::Header>>("headers");
        QTest::addColumn<bool>("contentLength");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QList<qint32>>("codes");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("complete");
        const QByteArray body = pattern(3000);
        const QList<WebHost::Header> none;
        const QByteArray old = "old";
        // Each row gives the host's answer and then the expected file information, error codes,
        // file content and completion; failing rows expect the old file untouched.
        QTest::newRow("200") << 200 << body << none << true << QByteArray("/f") << true << qint64(3000)
                             << QList<qint32>{} << body << true;
        QTest::newRow("206 of the whole file")
            << 206 << body << QList<WebHost::Header>{{"Content-Range", "bytes 0-2999/3000"}} << true
            << QByteArray("/f") << true << qint64(3000) << QList<qint32>{} << body << true;
        // A 206 covering only bytes 0-99 of 3000 is not the whole file: no file is reported, the
        // download fails with 3 then 1, and "old" stays.
        QTest::newRow("206 of a part")
            << 206 << body.left(100) << QList<WebHost::Header>{{"Content-Range", "bytes 0-99/3000"}} << true
            << QByteArray("/f") << false << qint64(0) << QList<qint32>{3, 1} << old << false;
        QTest::newRow("404") << 404 << QByteArray("gone") << none << true << QByteArray("/f") << false
                             << qint64(0) << QList<qint32>{2, 1} << old << false;
        QTest::newRow("401") << 401 << QByteArray("who") << none << true << QByteArray("/f") << true
                             << qint64(0) << QList<qint32>{401, 1} << old << false;
        QTest::newRow("403") << 403 << QByteArray("no") << none << true << QByteArray("/f") << true
                             << qint64(0) << QList<qint32>{403, 1} << old << false;
        QTest::newRow("500") << 500 << QByteArray("oops") << none << true << QByteArray("/f") << false
                             << qint64(0) << QList<qint32>{3, 1} << old << false;
        // The control follows the redirect to /real, which serves the full 3000 bytes.
        QTest::newRow("redirect to 200") << 302 << QByteArray() << QList<WebHost::Header>{{"Location", "/real"}}
                                         << true << QByteArray("/f") << true << qint64(3000)
                                         << QList<qint32>{} << body << true;
        QTest::newRow("refused connection") << 0 << QByteArray() << none << true << QByteArray("refused")
                                            << false << qint64(0) << QList<qint32>{3, 1} << old << false;
        // Without a Content-Length the size is unknown, so the control refuses it as it does a
        // 500.
        QTest::newRow("no Content-Length") << 200 << body << none << false << QByteArray("/f") << false
                                           << qint64(0) << QList<qint32>{3, 1} << old << false;
        // A zero length is a valid, complete, empty file and replaces "old".
        QTest::newRow("Content-Length 0") << 200 << QByteArray() << none << true << QByteArray("/f") << true
                                          << qint64(0) << QList<qint32>{} << QByteArray() << true;
    }
    void statusTable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QList<WebHost::Header>, headers);
        QFETCH(bool, contentLength);
        QFETCH(QByteArray, path);
        WebHost web;
        QVERIFY(web.listen());
        WebHost::Answer a;
        a.status = status;
        a.body = body;
        a.headers = headers;
        a.sendContentLength = contentLength;
        web.serve("/f", a);
        web.serve("/real", pattern(3000));
        writeFile(target(), "old");

        DownLoad dl;
        // A 5000 ms window, with the head bound no longer than it, keeps the refused and failing
        // rows short.
        dl.setBounds(UrlDownload::TransferBounds::within(5000));
        Events ev(dl);
        dl.setUrl(path == "refused" ? QStringLiteral("http://127.0.0.1:%1/f").arg(freePort(QHostAddress::LocalHost))
                                    : web.url(path).toString());
        dl.setSaveLocation(target());
        getFileInformation(dl);
        QTEST(dl.FileExists(), "exists");
        QTEST(dl.FileSize(), "size");
        // A container goes on to DownLoad; one without an answer writes nothing.
        downLoadFile(dl);
        QTEST(ev.codes, "codes");
        QTEST(readFile(target()), "file");
        QTEST(ev.complete == 1, "complete");
        QVERIFY(!dl.InDL());
        QVERIFY(!dl.busy());
        if (ev.complete) {
            QCOMPARE(ev.status.last(), QStringLiteral("Download Successful!"));
            // Identity encoding is asked so that the bytes received match Content-Length.
            QCOMPARE(web.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        }
    }

    void eventTexts()
    {
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/f", pattern(2500));
        DownLoad dl;
        Events ev(dl);
        QSignalSpy percent(&dl, &DownLoad::Percent);
        QSignalSpy rate(&dl, &DownLoad::Rate);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        // With 2500 bytes in chunks of 1000, RecievedBytes reports 1000, 2000 and 2500, the first
        // percent is 1000 of 2500, that is 40, and each chunk adds one Rate signal and one
        // receiving status line.
        dl.setCHUNK(1000);
        getFileInformation(dl);
        downLoadFile(dl);
        const QString open = QStringLiteral("Opening ") + target() + QStringLiteral(" For DATA Input.");
        const QString recv = QStringLiteral("Recieving File, Inputting DATA to File.");
        QCOMPARE(ev.status, (QStringList{"Initiating Connection.", "Connection Accepted, Retrieving File Information.",
                                         "Retrieving File Information Complete!", open, recv, recv, recv,
                                         "Download Successful!"}));
        QCOMPARE(ev.received, (QList<qint64>{1000, 2000, 2500}));
        QCOMPARE(percent.last().at(0).toInt(), 100);
        QCOMPARE(percent.first().at(0).toInt(), 40);
        QCOMPARE(rate.size(), 3);
        QVERIFY(dl.ResumeSupported());   // an HTTP/1.1 answer
    }

    void bodyCutInHalf()
    {
        WebHost web;
        QVERIFY(web.listen());
        WebHost::Answer a;
        a.body = pattern(10000);
        a.mode = WebHost::Answer::Mode::CloseMidBody;
        // The host closes after 5000 of the 10000 bytes it announced.
        a.closeAfter = 5000;
        web.serve("/f", a);
        DownLoad dl;
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        getFileInformation(dl);
        QCOMPARE(dl.FileSize(), qint64(10000));
        downLoadFile(dl);
        QCOMPARE(ev.complete, 0);
        QCOMPARE(ev.codes, QList<qint32>{1});
        QCOMPARE(ev.errors, QStringList{QStringLiteral("Error Downloading File from : ") + dl.Url()});
        QCOMPARE(ev.status.last(), QStringLiteral("Download Aborted Due To Error In Download!"));
        QVERIFY(!dl.InDL());
        // The partial file stays (for a resume) and is closed.
        QCOMPARE(readFile(target()), pattern(10000).left(5000));
        QVERIFY(QFile::remove(target()));
    }

    void oneByteSegments()
    {
        WebHost web;
        QVERIFY(web.listen());
        WebHost::Answer a;
        a.body = pattern(40);
        // Forty one-byte segments two milliseconds apart, with CHUNK 1, give forty RecievedBytes
        // signals and still the whole body.
        a.chunkBytes = 1;
        a.chunkIntervalMs = 2;
        web.serve("/f", a);
        DownLoad dl;
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        dl.setCHUNK(1);
        getFileInformation(dl);
        downLoadFile(dl);
        QCOMPARE(ev.complete, 1);
        QCOMPARE(ev.received.size(), 40);
        QCOMPARE(readFile(target()), pattern(40));
    }

    void resume_data()
    {
        QTest::addColumn<QByteArray>("route");   // empty: a host that behaves
        QTest::addColumn<bool>("honourRange");
        QTest::addColumn<int>("have");
        QTest::addColumn<QByteArray>("contentRange");
        // Restarted: after a refused partial answer a second request without Range fetches the
        // whole file.
        QTest::addColumn<bool>("restarted");     // a second, whole request followed
        QTest::addColumn<QList<qint32>>("codes");
        QTest::addColumn<bool>("whole");   // the file equals the original afterwards
        const QList<qint32> none;
        QTest::newRow("server honours Range") << QByteArray() << true << 4000 << QByteArray() << false << none << true;
        QTest::newRow("server ignores Range") << QByteArray() << false << 4000 << QByteArray() << false << none << true;
        // Having all 9000 bytes already, the Range starts past the end; the row expects completion
        // with no error.
        QTest::newRow("416 with everything here") << QByteArray() << true << 9000 << QByteArray() << false << none
                                                  << true;
        // The 206 claims to start at byte 10, not at 4000 as asked, so appending it would splice;
        // the control starts over.
        QTest::newRow("206 starting elsewhere") << QByteArray() << true << 4000 << QByteArray("bytes 10-8999/9000")
                                                << true << none << true;
        // A 206 that starts right but ends at 4099 of 9000 is also refused and restarted.
        QTest::newRow("206 of 100 bytes") << QByteArray() << true << 4000 << QByteArray("bytes 4000-4099/9000")
                                          << true << none << true;
        // The hostile host's rows: each would splice a wrong file.
        for (const char *route : {"206 wrong start", "206 wrong end", "206 wrong total", "length below body",
                                  "200 to a range"}) {
            const bool plain200 = QByteArray(route) == "200 to a range";
            // Each hostile answer gets a restart except a plain 200, whose body is the whole file
            // and replaces the partial one in its single request.
            QTest::newRow(route) << QByteArray(route) << true << 4000 << QByteArray() << !plain200 << none << true;
        }
    }
    void resume()
    {
        QFETCH(QByteArray, route);
        QFETCH(bool, honourRange);
        QFETCH(int, have);
        QFETCH(QByteArray, contentRange);
        QFETCH(bool, restarted);
        const QByteArray original = pattern(9000);
        WebHost web;
        QVERIFY(web.listen());
        WebHost::Answer a;
        a.body = original;
        a.honourRange = honourRange;
        if (!contentRange.isEmpty())
            a.headers.append({"Content-Range", contentRange});
        web.serve("/f", a);
        // The target holds the first `have` bytes of the file, as a broken earlier download would
        // leave.
        writeFile(target(), original.left(have));

        DownLoad dl;
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        getFileInformation(dl);
        QVERIFY(dl.ResumeSupported());
        const qsizetype before = web.requests.size();
        if (!route.isEmpty()) {
            // The file on the host turns hostile after the size was known.
            // What a restart fetches is the file itself.
            web.serveSequence("/f", {WebHost::hostile(route, original), a});
        }
        dlResume(dl);
        // The resume asks from the byte after those held: with 4000 bytes it sends "bytes=4000-".
        QCOMPARE(web.requests.at(before).header("Range"), "bytes=" + QByteArray::number(have) + '-');
        QCOMPARE(web.requests.size() - before, restarted ? 2 : 1);
        if (restarted)
            QVERIFY(web.requests.last().header("Range").isEmpty());
        QTEST(ev.codes, "codes");
        QFETCH(bool, whole);
        QCOMPARE(ev.complete, whole ? 1 : 0);
        QCOMPARE(readFile(target()), whole ? original : original.left(have));
        QVERIFY(!dl.InDL());
    }

    void resumeAfterTheFileChangedStartsAgain()
    {
        // The host's file grew since its size was known: the old head and the
        // new tail must never be joined.
        const QByteArray original = pattern(9000);
        QByteArray changed = pattern(12000);
        // Flipping the first byte keeps the new file from beginning with the old head, so a splice
        // would show in the comparison.
        changed[0] = char(~changed[0]);
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/f", original);
        writeFile(target(), original.left(4000));
        DownLoad dl;
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        getFileInformation(dl);
        web.serve("/f", changed);
        dlResume(dl);
        QCOMPARE(ev.complete, 1);
        QCOMPARE(readFile(target()), changed);
        // The restart takes the new size, 12000, in place of the 9000 known before.
        QCOMPARE(dl.FileSize(), qint64(12000));
    }

    void httpVersionDecidesResume()
    {
        // A server that answers in HTTP/1.0; WebHost speaks HTTP/1.1.
        QTcpServer old;
        QVERIFY(old.listen(QHostAddress::LocalHost));
        // Answers every request with an HTTP/1.0 200 of three bytes and closes.
        connect(&old, &QTcpServer::newConnection, &old, [&old] {
            QTcpSocket *s = old.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [s] {
                s->readAll();
                s->write("HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc");
                s->disconnectFromHost();
            });
        });
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/f", "abc");
        DownLoad dl;
        dl.setSaveLocation(target());
        dl.setUrl(QStringLiteral("http://127.0.0.1:%1/f").arg(old.serverPort()));
        getFileInformation(dl);
        QVERIFY(dl.HeadersOk());
        // Resume support comes from the HTTP version of the answer, not from the request's
        // success.
        QVERIFY(!dl.ResumeSupported());
        dl.setUrl(web.url("/f").toString());
        getFileInformation(dl);
        QVERIFY(dl.ResumeSupported());
        QVERIFY(dl.AResume());
        // An HTTP/1.0 answer leaves it as it was.
        dl.setUrl(QStringLiteral("http://127.0.0.1:%1/f").arg(old.serverPort()));
        getFileInformation(dl);
        // The flag set by the HTTP/1.1 answer is not cleared by a later HTTP/1.0 one.
        QVERIFY(dl.ResumeSupported());
        downLoadFile(dl);
        QCOMPARE(readFile(target()), QByteArray("abc"));
    }

    void resumeRefusals()
    {
        DownLoad dl;
        Events ev(dl);
        dl.setSaveLocation(m_dir.filePath(QStringLiteral("absent.zip")));
        dlResume(dl);
        // Code 6 when the file to resume is absent, and 7 when it exists but no HTTP/1.1 answer
        // has been seen.
        QCOMPARE(ev.codes, QList<qint32>{6});
        QCOMPARE(ev.status.last(), QStringLiteral("Resume File Not Found, Aborting Download!"));
        writeFile(target(), "x");
        dl.setSaveLocation(target());
        dlResume(dl);   // no HTTP/1.1 answer seen yet
        QCOMPARE(ev.codes, (QList<qint32>{6, 7}));
        QCOMPARE(ev.errors.last(), QStringLiteral("Resume Not Supported!"));
    }

    void cancelDuringHeaders()
    {
        WebHost web;
        QVERIFY(web.listen());
        web.stall("/f");
        DownLoad dl;
        // A 60 s window keeps any bound from ending the stalled head first, so only the Cancel
        // ends it.
        dl.setBounds(UrlDownload::TransferBounds::within(60000));
        Events ev(dl);
        QSignalSpy requested(&web, &WebHost::requestReceived);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        dl.beginFileInformation();
        QVERIFY(requested.wait(5000));
        QSignalSpy finished(&dl, &DownLoad::StepFinished);
        dl.Cancel();
        // StepFinished comes inside Cancel() itself, not later from the event loop.
        QCOMPARE(finished.size(), 1);   // at once, not after the idle time
        QCOMPARE(ev.codes, QList<qint32>{4});
        QCOMPARE(ev.status.last(), QStringLiteral("cancelled."));
        // The cancel flag is cleared once the step has ended, so the control can start again.
        QVERIFY(!dl.CCancel());
        QVERIFY(!dl.FileExists());
    }

    void cancelDuringBody_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::newRow("running") << false;
        QTest::newRow("paused") << true;
    }
    void cancelDuringBody()
    {
        QFETCH(bool, paused);
        WebHost web;
        QVERIFY(web.listen());
        WebHost::Answer a;
        // 200000 bytes at 1000 every 20 ms take about four seconds, so the transfer is still
        // running when the handler acts on the first chunk.
        a.body = pattern(200000);
        a.chunkBytes = 1000;
        a.chunkIntervalMs = 20;
        web.serve("/f", a);
        DownLoad dl;
        dl.setBounds(UrlDownload::TransferBounds::within(60000));
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        connect(&dl, &DownLoad::RecievedBytes, &dl, [&dl, paused] {
            // The guard makes the handler act only once, on the first chunk.
            if (dl.CPause() || dl.CCancel())
                return;
            if (paused)
                dl.Pause(true);
            else
                dl.Cancel();
        });
        getFileInformation(dl);
        QSignalSpy finished(&dl, &DownLoad::StepFinished);
        dl.beginDownLoad();
        if (paused) {
            QTRY_VERIFY_WITH_TIMEOUT(dl.CPause(), 5000);
            QVERIFY(dl.InDL());
            QVERIFY(ev.status.contains(QStringLiteral("Paused.")));
            // A cancel while paused still ends the step, with the same code 4 as a running one.
            dl.Cancel();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 2000);
        QCOMPARE(ev.codes, QList<qint32>{4});
        QCOMPARE(ev.status.last(), QStringLiteral("Cancelled."));
        QCOMPARE(ev.complete, 0);
        QVERIFY(!dl.InDL());
        QVERIFY(!dl.CCancel());
        QVERIFY(QFile::remove(target()));   // closed: nothing holds it
    }

    void pauseHoldsTheTransfer()
    {
        WebHost web;
        QVERIFY(web.listen());
        WebHost::Answer a;
        a.body = pattern(30000);
        a.chunkBytes = 1000;
        a.chunkIntervalMs = 2;
        web.serve("/f", a);
        DownLoad dl;
        // The 800 ms pause is longer than this 300 ms window, and the download must still
        // complete: paused time does not fail the byte floor.
        dl.setBounds(UrlDownload::TransferBounds::within(300));   // a pause longer than this is no failure
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        connect(&dl, &DownLoad::RecievedBytes, &dl, [&dl, &ev] {
            if (ev.received.size() == 1) {
                dl.Pause(true);
                QTimer::singleShot(800, &dl, [&dl] { dl.Pause(false); });
            }
        });
        getFileInformation(dl);
        downLoadFile(dl);
        QVERIFY(ev.status.contains(QStringLiteral("Paused.")));
        QVERIFY(ev.status.contains(QStringLiteral("Unpausing")));
        QCOMPARE(ev.codes, QList<qint32>{});
        QCOMPARE(ev.complete, 1);
        QCOMPARE(readFile(target()), pattern(30000));
    }

    void cancelBeforeDownLoad()
    {
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/f", pattern(100));
        DownLoad dl;
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        getFileInformation(dl);
        const int before = ev.status.size();
        dl.Cancel();
        // A Cancel given between the steps makes the next download return before any event,
        // leaving only the "Cancelling.." status line.
        downLoadFile(dl);   // returns at once, with no event
        QCOMPARE(ev.status.size(), before + 1);   // only "Cancelling.."
        QVERIFY(dl.CCancel());
        getFileInformation(dl);
        // The next file information request clears the pending cancel.
        QVERIFY(!dl.CCancel());
    }

    void stalledServerTimesOut_data()
    {
        QTest::addColumn<bool>("inBody");
        QTest::addColumn<QList<qint32>>("codes");
        QTest::newRow("no head") << false << QList<qint32>{3};
        QTest::newRow("body stops") << true << QList<qint32>{1};
    }
    void stalledServerTimesOut()
    {
        QFETCH(bool, inBody);
        WebHost web;
        QVERIFY(web.listen());
        if (inBody) {
            WebHost::Answer a;
            a.body = pattern(5000);
            a.chunkBytes = 1000;
            // One 1000-byte chunk and then nothing for ten minutes: below the 4096-byte floor in
            // any 300 ms window.
            a.chunkIntervalMs = 600000;
            web.serve("/f", a);
        } else {
            web.stall("/f");
        }
        DownLoad dl;
        // Head and window are both 300 ms, so either stall ends well within the five seconds
        // checked.
        dl.setBounds(UrlDownload::TransferBounds::within(300));
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        QElapsedTimer clock;
        clock.start();
        getFileInformation(dl);
        if (inBody)
            downLoadFile(dl);
        QVERIFY(clock.elapsed() < 5000);
        QTEST(ev.codes, "codes");
        QVERIFY(!dl.InDL());
        QCOMPARE(ev.complete, 0);
    }

    void hostileHosts_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<QList<qint32>>("codes");
        // -2 and -3 also occur: see the comment in hostileHosts.
        QTest::addColumn<int>("kept");      // bytes of the body in the file; -1: the whole body
        QTest::addColumn<QString>("reason");
        const QList<qint32> none;
        // The reason strings show the bounds in the form durationText gives, here 400 ms.
        QTest::newRow("trickle body") << QByteArray("trickle body") << QList<qint32>{1} << -2
                                      << QStringLiteral("less than 4096 bytes arrived in 400 ms");
        QTest::newRow("trickle head") << QByteArray("trickle head") << QList<qint32>{3, 1} << -3
                                      << QStringLiteral("no answer head within 400 ms");
        QTest::newRow("stall") << QByteArray("stall") << QList<qint32>{3, 1} << -3
                               << QStringLiteral("no answer head within 400 ms");
        // A redirect does not restart the head bound: the endless head behind it fails within the
        // same 400 ms.
        QTest::newRow("redirect to an endless head") << QByteArray("redirect to trickle head") << QList<qint32>{3, 1}
                                                     << -3 << QStringLiteral("no answer head within 400 ms");
        QTest::newRow("cut body") << QByteArray("cut body") << QList<qint32>{1} << -2 << QString();
        QTest::newRow("length above body") << QByteArray("length above body") << QList<qint32>{1} << 3000 << QString();
        // Only the 2900 announced bytes are kept and the download counts as complete.
        QTest::newRow("length below body") << QByteArray("length below body") << none << 2900 << QString();
        // Without a Range request, this route's 206 is taken as a whole answer and the full body
        // is kept.
        QTest::newRow("206 rows need a Range") << QByteArray("206 wrong total") << none << -1 << QString();
    }
    void hostileHosts()
    {
        // -2: a partial file, -3: the old file untouched.
        QFETCH(QByteArray, route);
        QFETCH(int, kept);
        QFETCH(QString, reason);
        const QByteArray body = pattern(3000);
        WebHost web;
        QVERIFY(web.listen());
        if (route.startsWith("redirect to ")) {
            WebHost::Answer moved;
            moved.status = 302;
            moved.headers.append(WebHost::Header("Location", "/g"));
            web.serve("/f", moved);
            // mid(12) drops the "redirect to " prefix, leaving the route name the host serves at
            // /g.
            web.serve("/g", WebHost::hostile(route.mid(12), body, 50));
        } else {
            web.serve("/f", WebHost::hostile(route, body, 50));
        }
        writeFile(target(), "old");
        DownLoad dl;
        dl.setBounds(UrlDownload::TransferBounds::within(400));
        Events ev(dl);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        QElapsedTimer clock;
        clock.start();
        getFileInformation(dl);
        downLoadFile(dl);
        // Without the bounds, each hostile route would hold the test until the 60 s wait in
        // runStep gives up.
        QVERIFY2(clock.elapsed() < 3000, "a bound must end it");
        QTEST(ev.codes, "codes");
        QCOMPARE(ev.complete, ev.codes.isEmpty() ? 1 : 0);
        if (kept == -1)
            QCOMPARE(readFile(target()), body);
        else if (kept == -3)
            QCOMPARE(readFile(target()), QByteArray("old"));
        else if (kept >= 0)
            QCOMPARE(readFile(target()), body.left(kept));
        else
            QVERIFY(readFile(target()).size() < body.size());
        if (!reason.isEmpty())
            QCOMPARE(dl.FailureReason(), reason);
        QVERIFY(!dl.InDL());
    }

    void realBounds()
    {
        // A default-built TransferBounds holds the real limits of UrlDownload.h.
        const UrlDownload::TransferBounds real;
        QCOMPARE(real.headMs, 15000);
        QCOMPARE(real.floorBytes, qint64(4096));
        QCOMPARE(real.windowMs, 30000);
        DownLoad dl;
        QCOMPARE(dl.bounds(), real);
        QCOMPARE(UrlDownload::defaultTransferBounds(), real);
        // A control takes the default bounds when it is made, so only one made after the change
        // gets 500 ms; the real default is restored after it for the tests that follow.
        UrlDownload::setDefaultTransferBounds(UrlDownload::TransferBounds::within(500));
        DownLoad shorter;
        QCOMPARE(shorter.bounds().windowMs, 500);
        UrlDownload::setDefaultTransferBounds(real);
        QCOMPARE(UrlDownload::TransferBounds::within(0), real);
        // A window longer than the head bound keeps the head at its own.
        QCOMPARE(UrlDownload::TransferBounds::within(30000), real);
        QCOMPARE(UrlDownload::TransferBounds::within(300).headMs, 300);
    }

    void destroyedDuringTheBodyLeavesNoFile()
    {
        WebHost web;
        QVERIFY(web.listen());
        // The slow trickle keeps the body running when the control is deleted.
        web.serve("/f", WebHost::hostile("trickle body", pattern(3000), 20));
        auto *dl = new DownLoad;
        dl->setUrl(web.url("/f").toString());
        dl->setSaveLocation(target());
        getFileInformation(*dl);
        QSignalSpy received(dl, &DownLoad::RecievedBytes);
        dl->beginDownLoad();
        QVERIFY(received.wait(5000));
        QVERIFY(QFile::exists(target()));
        delete dl;
        // Deleting the control mid-body removes the partial file, unlike a body cut by the host,
        // which stays for a resume.
        QVERIFY(!QFile::exists(target()));
    }

    void onlineCheck()
    {
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/f", pattern(10));
        FakeConnectionState net;
        FakeDialogs dialogs;
        DownLoad dl;
        dl.setConnectionState(&net);
        dl.setDialogs(&dialogs);
        dl.setOnlineCheck(true);
        Events ev(dl);
        QSignalSpy ways(&dl, &DownLoad::ConnectionState);
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        // Both ways set give two ConnectionState signals, LAN first and then the proxy.
        net.answer = {true, ConnectionState::Lan | ConnectionState::Proxy};
        getFileInformation(dl);
        QVERIFY(dl.Connected());
        QCOMPARE(ways.size(), 2);
        QCOMPARE(ways[0][0].toString(), QStringLiteral("Connected Via LAN."));
        QCOMPARE(ways[1][0].toString(), QStringLiteral("Connected Through A Proxy."));
        downLoadFile(dl);
        QCOMPARE(ev.complete, 1);

        net.answer = {false, 0};
        getFileInformation(dl);
        QVERIFY(!dl.Connected());
        // When offline, the request fails with 5 and asks one question; the download after it
        // fails with 5 as well.
        QCOMPARE(ev.codes, QList<qint32>{5});
        QCOMPARE(dialogs.questions.size(), 1);
        QCOMPARE(dialogs.questions[0].text,
                 QStringLiteral("You are not currently connected to the internet!\nThe download will be aborted!"));
        downLoadFile(dl);
        QCOMPARE(ev.codes, (QList<qint32>{5, 5}));
    }

    void promptOverwrite()
    {
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/f", pattern(10));
        FakeDialogs dialogs;
        // "No" to overwrite asks for a new name; the first name given is empty and is refused
        // before "other.zip" is taken.
        dialogs.answers = {Dialogs::Answer::No};
        const QString other = m_dir.filePath(QStringLiteral("other.zip"));
        dialogs.inputs = {QString(), other};
        DownLoad dl;
        dl.setDialogs(&dialogs);
        dl.setPromptOverwrite(true);
        writeFile(target(), "keep");
        dl.setUrl(web.url("/f").toString());
        dl.setSaveLocation(target());
        getFileInformation(dl);
        downLoadFile(dl);
        QCOMPARE(readFile(target()), QByteArray("keep"));
        QCOMPARE(readFile(other), pattern(10));
        // The four questions are the overwrite one, the first name prompt, the empty-name notice
        // and the second name prompt.
        QCOMPARE(dialogs.questions.size(), 4);
        QCOMPARE(dialogs.questions[0].title, QStringLiteral("Overwrite?"));
        QCOMPARE(dialogs.questions[2].text, QStringLiteral("You didn't specify a file!"));
    }

    // The overwrite prompts let events run: what a handler does while one
    // is open (a Cancel, another download, request or resume of the same
    // control, the control's end) never starts a second transfer under it,
    // and the download goes on only when nothing ended it meanwhile.
    void promptsUnderEvents_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QByteArray>("file");   // the target afterwards
        QTest::addColumn<int>("questions");
        QTest::newRow("Cancel") << "cancel" << QByteArray("keep") << 1;
        QTest::newRow("a second download") << "download" << pattern(10) << 1;
        QTest::newRow("a new request") << "request" << pattern(10) << 1;
        QTest::newRow("a resume") << "resume" << pattern(10) << 1;
        QTest::newRow("the control deleted") << "delete" << QByteArray("keep") << 1;
        // Answering "No" to overwrite reaches the new-name question, so two questions are asked
        // before the control is deleted.
        QTest::newRow("the control deleted at the new-name question") << "delete later" << QByteArray("keep") << 2;
    }
    void promptsUnderEvents()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QByteArray, file);
        QFETCH(int, questions);
        WebHost web;
        QVERIFY(web.listen());
        web.serve("/f", pattern(10));
        FakeDialogs dialogs;
        auto dl = std::make_unique<DownLoad>();
        // QPointer shows whether the handler deleted the control during the prompt, so the checks
        // after it never touch a deleted object.
        QPointer<DownLoad> alive(dl.get());
        dl->setDialogs(&dialogs);
        dl->setPromptOverwrite(true);
        writeFile(target(), "keep");
        dl->setUrl(web.url("/f").toString());
        dl->setSaveLocation(target());
        getFileInformation(*dl);
        QVERIFY(dl->HeadersOk());
        QSignalSpy steps(dl.get(), &DownLoad::StepFinished);
        if (meanwhile == QLatin1String("delete later"))
            dialogs.answers = {Dialogs::Answer::No};
        // Runs inside each question, as an event handler would while a prompt is open.
        dialogs.onQuestion = [&](const FakeDialogs::Question &q) {
            const bool overwrite = q.title == QLatin1String("Overwrite?");
            if (meanwhile == QLatin1String("cancel") && overwrite)
                dl->Cancel();
            else if (meanwhile == QLatin1String("download") && overwrite)
                dl->beginDownLoad();
            else if (meanwhile == QLatin1String("request") && overwrite)
                dl->beginFileInformation();
            else if (meanwhile == QLatin1String("resume") && overwrite)
                dl->beginResume();
            else if ((meanwhile == QLatin1String("delete") && overwrite)
                     || (meanwhile == QLatin1String("delete later") && !overwrite))
                dl.reset();
        };
        alive->beginDownLoad();
        if (alive)
            QTRY_VERIFY_WITH_TIMEOUT(!alive->busy(), 5000);
        QCOMPARE(dialogs.questions.size(), questions);
        QCOMPARE(readFile(target()), file);
        // A control that lives through it finishes its step exactly once, even when the handler
        // began another.
        if (alive)
            QCOMPARE(steps.size(), 1);
    }

    void rateText_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("text");
        // Rows expect whole bytes below 1024 (511.6 rounds to 512), KB with up to two decimals
        // from 1024, and empty text for 1023.5, negative rates and 1048576 or more.
        QTest::newRow("0") << 0.0 << "0 Bytes/S";
        QTest::newRow("1023") << 1023.0 << "1023 Bytes/S";
        QTest::newRow("rounded") << 511.6 << "512 Bytes/S";
        QTest::newRow("1023.5") << 1023.5 << "";
        QTest::newRow("1024") << 1024.0 << "1 KB/S";
        QTest::newRow("1536") << 1536.0 << "1.5 KB/S";
        QTest::newRow("two decimals") << 1300.0 << "1.27 KB/S";
        QTest::newRow("1048575") << 1048575.0 << "1024 KB/S";
        QTest::newRow("faster") << 1048576.0 << "";
        QTest::newRow("negative") << -1.0 << "";
    }
    void rateText()
    {
        QFETCH(double, rate);
        QTEST(DownLoad::rateText(rate), "text");
    }

    void timeLeftText_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // Below 60 s only seconds, below an hour minutes and seconds, from an hour hours and
        // minutes rounded: 7290 s is 2 h 1 min 30 s and reads "2 hr 2 min"; 59.5 reads "0 hr 1
        // min".
        QTest::newRow("0") << 0.0 << "0 sec";
        QTest::newRow("59") << 59.0 << "59 sec";
        QTest::newRow("59.5") << 59.5 << "0 hr 1 min";
        QTest::newRow("60") << 60.0 << "1 min 0 sec";
        QTest::newRow("125") << 125.0 << "2 min 5 sec";
        QTest::newRow("3599") << 3599.0 << "59 min 59 sec";
        QTest::newRow("3600") << 3600.0 << "1 hr 0 min";
        QTest::newRow("7290") << 7290.0 << "2 hr 2 min";
        QTest::newRow("unknown") << qInf() << "";
    }
    void timeLeftText()
    {
        QFETCH(double, seconds);
        QTEST(DownLoad::timeLeftText(seconds), "text");
    }

    void keepTypePath_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("path");
        // The URL's extension replaces the save location's: pack.zip and File1.tmp give File1.zip;
        // with too short a URL or save location the result is empty.
        QTest::newRow("default") << "http://h/pack.zip" << "C:\\File1.tmp" << "C:\\File1.zip";
        QTest::newRow("no dot near the end") << "http://h/packzip" << "C:\\File1.tmp" << "C:\\File1.http://h/packzip";
        QTest::newRow("short address") << "a.zip" << "C:\\File1.tmp" << "";
        QTest::newRow("short save") << "http://h/pack.zip" << "a.tmp" << "";
    }
    void keepTypePath()
    {
        QFETCH(QString, url);
        QFETCH(QString, save);
        QTEST(DownLoad::keepTypePath(url, save), "path");
    }

    void storedProperties()
    {
        DownLoad dl;
        // Properties at their defaults are not written, so a new control writes none.
        QVERIFY(dl.WriteProperties().isEmpty());
        QCOMPARE(dl.CHUNK(), 1024);
        QCOMPARE(dl.SaveLocation(), QStringLiteral("C:\\File1.tmp"));
        dl.setCHUNK(65536);
        dl.setUrl(QStringLiteral("http://h/x.zip"));
        dl.setKeepType(true);
        DownLoad copy;
        copy.ReadProperties(dl.WriteProperties());
        QCOMPARE(copy.CHUNK(), 65536);
        QCOMPARE(copy.Url(), QStringLiteral("http://h/x.zip"));
        QVERIFY(copy.KeepType());
        // Only the three properties set are written: CHUNK, Url and KeepType.
        QCOMPARE(dl.WriteProperties().size(), 3);
    }
};

// Creates the application object and runs every test slot of tst_DownLoad.
QTEST_MAIN(tst_DownLoad)
#include "tst_download.moc"
