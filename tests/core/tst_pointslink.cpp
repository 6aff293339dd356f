/*
 * Checks PointsLink, which writes a points log and listens on a loopback TCP port for one game
 * connection. It answers each chunk it receives with "OK" and logs the chunk as a REC line. Each
 * test starts it with StartPointsLog, using port 0 and reading listeningPort() back. A game socket
 * is then connected, and the tests append, close the sockets and close the log before reading the
 * file. The file's lines end in CRLF, and the helpers read them back in that form. The tests cover
 * the record format, the loopback binding, the single-connection rule, the size cap, a taken port
 * and a FIFO at the log path.
 */
#include "core/PointsLink.h"
#include "core/util/Files.h"
#include "tests/fixtures/EndsInChild.h"
#include <QTcpServer>

#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Gives an empty array when the file cannot be opened, so a missing log compares as empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Splits on LF, drops the empty piece after the final newline, and removes the last byte of each
// line, taken to be CR. For example, "a\r\nb\r\n" gives ["a", "b"].
QList<QByteArray> lines(const QString &path)
{
    QList<QByteArray> out = readFile(path).split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    for (QByteArray &line : out)
        line.chop(1); // the CR
    return out;
}

// Waits up to 5000 ms, so a link that never listens fails the check instead of hanging.
bool connectGame(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

} // namespace

class tst_PointsLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsTheGameTraffic();
    void listensOnLoopbackOnly();
    void secondConnectionIsRefused();
    void logIsCapped();
    void portTakenIsReported();
    void fifoAtThePointsFileHoldsNothing();
};

void tst_PointsLink::recordsTheGameTraffic()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("points.txt");
    PointsLink link;
    QVERIFY(link.StartPointsLog(file, 0));
    QTcpSocket game;
    QVERIFY(connectGame(game, link.listeningPort()));
    QTRY_VERIFY_WITH_TIMEOUT(link.gameConnected(), 5000);
    // One write of three bytes with CR in the middle; the log shows them as hex pairs and, in
    // brackets, as text in which the CR appears as a blank.
    game.write("\x41\x0D\x42");
    QTRY_COMPARE_WITH_TIMEOUT(game.bytesAvailable(), qint64(2), 5000);
    QCOMPARE(game.readAll(), QByteArray("OK"));
    game.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(!link.gameConnected(), 5000);
    link.appendLine(PointsLink::timeText() + " Stopped playing", true);
    link.closeSockets();
    link.closeLog();

    const QList<QByteArray> got = lines(file);
    // Six lines in order: the start header, the request, the connect, the REC line, the close and
    // the appended stop line.
    QCOMPARE(got.size(), 6);
    QVERIFY(got[0].startsWith("Game Start: "));
    QCOMPARE(got[1], QByteArray("Populous asked for connection!"));
    QCOMPARE(got[2], QByteArray("Connected!"));
    QCOMPARE(got[3], QByteArray("REC: 41 0D 42 (A B)"));
    QVERIFY(got[4].endsWith(" Connection closed!"));
    QVERIFY(got[5].endsWith(" Stopped playing"));
    // The file must end in CRLF; otherwise lines() would cut a real character off the last line.
    QVERIFY(readFile(file).endsWith("\r\n"));
}

void tst_PointsLink::listensOnLoopbackOnly()
{
    QTemporaryDir dir;
    PointsLink link;
    QVERIFY(link.StartPointsLog(dir.filePath("points.txt"), 0));
    // The link's QTcpServer is one of its child objects, which lets the test read the address it
    // is bound to.
    QTcpServer *server = link.findChild<QTcpServer *>();
    QVERIFY(server);
    QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::LocalHost));
}

void tst_PointsLink::secondConnectionIsRefused()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("points.txt");
    PointsLink link;
    QVERIFY(link.StartPointsLog(file, 0));
    QTcpSocket first, second;
    QVERIFY(connectGame(first, link.listeningPort()));
    QTRY_VERIFY_WITH_TIMEOUT(link.gameConnected(), 5000);
    // The TCP connect itself succeeds; the link then drops this socket, which the next check waits
    // for.
    QVERIFY(connectGame(second, link.listeningPort()));
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QAbstractSocket::UnconnectedState, 5000);
    first.write("x");
    // The first connection is still served after the second was turned away.
    QTRY_COMPARE_WITH_TIMEOUT(first.bytesAvailable(), qint64(2), 5000);
    // Both attempts are logged as requests, but only the first is logged as connected.
    QCOMPARE(readFile(file).count("Populous asked for connection!"), 2);
    QCOMPARE(readFile(file).count("Connected!"), 1);
}

void tst_PointsLink::logIsCapped()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("points.txt");
    PointsLink link;
    QVERIFY(link.StartPointsLog(file, 0));
    QTcpSocket game;
    QVERIFY(connectGame(game, link.listeningPort()));
    const QByteArray chunk(1000, 'z');
    // 120 chunks of 1000 bytes, each logged in hex, are meant to push the log past MaxLogSize.
    for (int i = 0; i < 120; ++i) {
        game.write(chunk);
        QVERIFY(game.waitForBytesWritten(5000));
        // One arrival at a time, so each gets its own answer.
        QTRY_VERIFY_WITH_TIMEOUT(game.bytesAvailable() >= 2 * (i + 1), 5000);
    }
    link.appendLine(PointsLink::timeText() + " Stopped playing", true);
    link.closeLog();
    const QByteArray text = readFile(file);
    // The log stops at MaxLogSize or below but gets within 5000 bytes of it, with one notice that
    // it is full.
    QVERIFY(text.size() <= PointsLink::MaxLogSize);
    QVERIFY(text.size() > PointsLink::MaxLogSize - 5000);
    QCOMPARE(text.count("Points log full"), 1);
    // The line appended with true still lands at the end after the cap.
    QVERIFY(text.endsWith(" Stopped playing\r\n"));
    // Writing to the log stops at the cap, but answering the game does not.
    QCOMPARE(game.readAll(), QByteArray("OK").repeated(120)); // still answered
}

void tst_PointsLink::portTakenIsReported()
{
    QTemporaryDir dir;
    QTcpServer holder;
    // Holds a loopback port so that PointsLink cannot listen on it.
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    PointsLink link;
    // StartPointsLog returns false when listening fails, even though the log opened.
    QVERIFY(!link.StartPointsLog(dir.filePath("points.txt"), holder.serverPort()));
    QVERIFY(link.isLogOpen()); // the log still runs
    QVERIFY(!link.isListening());
}

// A FIFO at points.txt held the launch in open() for good (nobody reads
// it). Now the log is refused and the game link still listens.
void tst_PointsLink::fifoAtThePointsFileHoldsNothing()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("points.txt");
    // Puts a named pipe where the log file would go.
    QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0644) == 0);
    // The first start runs under endsInChild with a 5000 ms bound. It must return false with the
    // listener up and no log open.
    QVERIFY(endsInChild(5000, [&] {
        PointsLink link;
        return !link.StartPointsLog(file, 0) && link.isListening() && !link.isLogOpen();
    }));
    QList<QByteArray> told;
    // Collects refusal lines; the hook is set back to empty right after, so later code in the
    // process is not reported to this list.
    Files::SetRefusalReport([&told](const QByteArray &line) { told.append(line); });
    PointsLink link;
    QVERIFY(!link.StartPointsLog(file, 0));
    Files::SetRefusalReport({});
    QVERIFY(link.isListening());
    // With no log open, appendLine writes nothing and adds no second refusal line.
    link.appendLine("nothing is written");
    QCOMPARE(told, QList<QByteArray>{Files::RefusalLine(file)});
    struct stat st {};
    // The FIFO is left in place, not replaced by a regular file.
    QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

QTEST_GUILESS_MAIN(tst_PointsLink)
#include "tst_pointslink.moc"
