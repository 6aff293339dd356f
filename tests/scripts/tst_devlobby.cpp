// tools/devlobby as scripts/run.sh starts it, talked to over its lobby port:
// the made-up host of the two-player hut starts the game for a player who
// joined it and is still in it, and for no one else.
#include "tests/fixtures/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// One lobby connection: NUL-ended messages both ways.
class Player
{
public:
    bool connectTo(quint16 port)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return m_socket.waitForConnected(10000);
    }
    void send(const QByteArray &message)
    {
        m_socket.write(message + '\0');
        m_socket.flush();
    }
    // Every message received so far.
    QList<QByteArray> messages()
    {
        m_buffer += m_socket.readAll();
        QList<QByteArray> out = m_buffer.split('\0');
        out.removeLast(); // what follows the last NUL is not whole yet
        return out;
    }
    bool received(const QByteArray &message) { return messages().contains(message); }
    // The messages that begin with `prefix`.
    QList<QByteArray> startingWith(const QByteArray &prefix)
    {
        QList<QByteArray> out;
        for (const QByteArray &m : messages()) {
            if (m.startsWith(prefix))
                out.append(m);
        }
        return out;
    }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

constexpr char Launch[] = "EAEXECJOIN 2 127.0.0.1";

} // namespace

class tst_DevLobby : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void hostStartsTheGameForItsMember();
    void playerWhoLeftIsNotStarted();
    void secondPlayerFindsThePlaceTaken();

private:
    void login(Player &player, const QByteArray &name);

    QTemporaryDir m_dir;
    QProcess m_lobby;
    quint16 m_port = 0;
};

void tst_DevLobby::initTestCase()
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/devlobby/devlobby"));
    if (!QFileInfo(program).isExecutable())
        QSKIP("tools/devlobby is not built");
    QVERIFY(m_dir.isValid());
    m_lobby.setProcessChannelMode(QProcess::MergedChannels);
    m_lobby.start(program, {QStringLiteral("--home"), m_dir.filePath(QStringLiteral("home"))});
    QVERIFY(m_lobby.waitForStarted(10000));
    const QRegularExpression ready(QStringLiteral("lobby on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000 && m_lobby.state() == QProcess::Running) {
        m_lobby.waitForReadyRead(1000);
        said += m_lobby.readAll();
        const QRegularExpressionMatch match = ready.match(QString::fromLocal8Bit(said));
        if (match.hasMatch()) {
            m_port = quint16(match.captured(1).toUInt());
            break;
        }
    }
    QVERIFY2(m_port != 0, said.constData());
}

void tst_DevLobby::cleanupTestCase()
{
    if (m_lobby.state() == QProcess::NotRunning)
        return;
    m_lobby.terminate();
    if (!m_lobby.waitForFinished(10000)) {
        m_lobby.kill();
        m_lobby.waitForFinished(5000);
    }
}

void tst_DevLobby::login(Player &player, const QByteArray &name)
{
    QVERIFY(player.connectTo(m_port));
    player.send("VERSION 10");
    player.send("LOGIN " + name + " pw");
    player.send("USERLIST");
    QTRY_VERIFY_WITH_TIMEOUT(player.received("ENDUSERS"), 10000);
    // Eli's hut is open, with the map pack every client of the lobby has.
    QTRY_VERIFY_WITH_TIMEOUT(player.received("USERSTATE 105 HOST 2 NONE"), 10000);
}

void tst_DevLobby::hostStartsTheGameForItsMember()
{
    Player player;
    login(player, "joiner");
    player.send("BECLIENT 105 1");
    QTRY_VERIFY_WITH_TIMEOUT(player.startingWith("MAPPACK 105 ").size() == 1, 10000);
    QVERIFY(player.startingWith("MAPPACK 105 ").constFirst() != "MAPPACK 105 OFF");
    QTRY_VERIFY_WITH_TIMEOUT(player.received(Launch), 30000);
    // After the game the place is free again.
    player.send("BEIDLE");
}

void tst_DevLobby::playerWhoLeftIsNotStarted()
{
    Player leaver;
    login(leaver, "leaver");
    leaver.send("BECLIENT 105 1");
    QTRY_VERIFY_WITH_TIMEOUT(leaver.startingWith("MAPPACK 105 ").size() == 1, 10000);
    leaver.send("BEIDLE");
    // Someone who joins after the leaver is started in its time, and only
    // once; the leaver is not started at all.
    Player next;
    login(next, "next");
    next.send("BECLIENT 105 1");
    QTRY_VERIFY_WITH_TIMEOUT(next.received(Launch), 30000);
    QVERIFY(!leaver.received(Launch));
    QCOMPARE(next.messages().count(Launch), 1);
    next.send("BEIDLE");
}

void tst_DevLobby::secondPlayerFindsThePlaceTaken()
{
    Player first;
    Player second;
    login(first, "first");
    login(second, "second");
    first.send("BECLIENT 105 1");
    QTRY_VERIFY_WITH_TIMEOUT(first.startingWith("MAPPACK 105 ").size() == 1, 10000);
    second.send("BECLIENT 105 1");
    QTRY_VERIFY_WITH_TIMEOUT(first.received(Launch), 30000);
    QVERIFY(!second.received(Launch));
    first.send("BEIDLE");
}

QTEST_GUILESS_MAIN(tst_DevLobby)
#include "tst_devlobby.moc"
