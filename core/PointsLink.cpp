#include "core/PointsLink.h"

#include "core/util/CodePage.h"
#include "core/util/Files.h"
#include "core/util/Text.h"

#include <QDate>
#include <QLocale>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>

namespace {
// Room kept below the cap for the closing line and the end-of-game line.
constexpr qint64 ClosingReserve = 256;
}

PointsLink::PointsLink(QObject *parent) : QObject(parent), WSPoints(new QTcpServer(this))
{
    connect(WSPoints, &QTcpServer::newConnection, this, &PointsLink::WSPoints_ConnectionRequest);
}

PointsLink::~PointsLink()
{
    closeSockets();
    closeLog();
}

QByteArray PointsLink::timeText()
{
    return CodePage::fromUnicode(QLocale::system().toString(QTime::currentTime(), QStringLiteral("HH:mm:ss")));
}

bool PointsLink::StartPointsLog(const QString &file, quint16 port)
{
    // Closing first lets a restart reopen the same file, and clearing m_full lets the fresh log
    // record again.
    closeLog();
    m_full = false;
    // A FIFO there would hold the launch in open() for good.
    const bool logOpen = Files::OpenPlain(m_log, file, QIODevice::WriteOnly | QIODevice::Truncate);
    if (logOpen) {
        const QLocale locale = QLocale::system();
        appendLine("Game Start: "
                   + CodePage::fromUnicode(locale.toString(QDate::currentDate(), QLocale::ShortFormat))
                   + ' ' + timeText());
    }
    // Any earlier listener and socket go first, so a restart can listen on a new port; the server
    // is started even when the log failed to open.
    closeSockets();
    const bool listening = WSPoints->listen(QHostAddress::LocalHost, port);
    return logOpen && listening;
}

void PointsLink::appendLine(const QByteArray &line, bool closing)
{
    if (!m_log.isOpen())
        return;
    const QByteArray text = line + Text::NewLine();
    if (!closing) {
        if (m_full)
            return;
        // With the log at MaxLogSize - 300 bytes, a 44-byte line reaches exactly MaxLogSize - 256
        // and is written, while a 50-byte line is refused and the log is marked full.
        if (m_log.size() + text.size() > MaxLogSize - ClosingReserve) {
            m_full = true;
            // The notice is written without a size check, into the reserve; m_full then drops
            // every later ordinary line, so the notice appears once.
            m_log.write("Points log full, later game traffic not recorded" + Text::NewLine());
            m_log.flush();
            return;
        }
    } else if (m_log.size() + text.size() > MaxLogSize) {
        return;
    }
    m_log.write(text);
    m_log.flush();
}

void PointsLink::WSPoints_ConnectionRequest()
{
    // One newConnection signal can stand for several queued connections, so all of them are taken
    // here.
    while (QTcpSocket *socket = WSPoints->nextPendingConnection()) {
        appendLine("Populous asked for connection!");
        // A refused connection still logs the request line but not "Connected!".
        if (WSPoints2) {
            // The game talks over one connection; a second one is refused.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        WSPoints2 = socket;
        connect(WSPoints2, &QTcpSocket::readyRead, this, &PointsLink::WSPoints2_DataArrival);
        connect(WSPoints2, &QTcpSocket::disconnected, this, &PointsLink::WSPoints2_Close);
        appendLine("Connected!");
        Q_EMIT connectionAccepted();
        // Bytes already buffered when the socket is taken are read at once instead of waiting for
        // a further readyRead.
        if (WSPoints2->bytesAvailable() > 0)
            WSPoints2_DataArrival();
    }
}

void PointsLink::WSPoints2_DataArrival()
{
    if (!WSPoints2)
        return;
    const QByteArray bytes = WSPoints2->readAll();
    if (bytes.isEmpty())
        return;
    QByteArray hex;
    QByteArray text;
    hex.reserve(bytes.size() * 3);
    text.reserve(bytes.size());
    // Bytes below 32 become blanks in the text part, so line breaks in the data cannot split the
    // log line.
    for (char c : bytes) {
        hex += Text::HexBytes(quint8(c)) + ' ';
        text += quint8(c) < 32 ? ' ' : c;
    }
    appendLine("REC: " + hex + '(' + text + ')');
    // The acknowledgement goes out once per non-empty read, not once per game message.
    WSPoints2->write("OK");
    Q_EMIT dataRecorded(bytes);
}

void PointsLink::WSPoints2_Close()
{
    QTcpSocket *socket = WSPoints2;
    if (!socket)
        return;
    // Leftover data is logged ahead of the close line, so the end of the traffic is kept.
    if (socket->bytesAvailable() > 0)
        WSPoints2_DataArrival();
    appendLine(timeText() + " Connection closed!");
    // The member is cleared before deleteLater, so later calls see no socket; the deletion is
    // deferred because this runs from the socket's own signal.
    WSPoints2 = nullptr;
    socket->deleteLater();
}

void PointsLink::drainPending()
{
    if (WSPoints2 && WSPoints2->bytesAvailable() > 0)
        WSPoints2_DataArrival();
}

void PointsLink::closeSockets()
{
    WSPoints->close();
    if (QTcpSocket *socket = WSPoints2) {
        WSPoints2 = nullptr;
        // Dropping the signal connections first keeps abort() from running WSPoints2_Close, so a
        // shutdown writes no close line.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

void PointsLink::closeLog()
{
    if (m_log.isOpen())
        m_log.close();
}

bool PointsLink::isListening() const
{
    return WSPoints->isListening();
}

quint16 PointsLink::listeningPort() const
{
    // 0 when not listening.
    return WSPoints->isListening() ? WSPoints->serverPort() : 0;
}
