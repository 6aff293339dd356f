// The DownLoad control fetching 256 MiB from a loopback HTTP server, against
// curl fetching the same file from the same server in the same run, three
// times each, interleaved. The server is a child process (this program with
// --serve) that sends the file with sendfile(), so neither client waits for
// it. Prints both rates, "ratio (ours / curl): X" (median against median) and
// how much the client's peak resident size grew during its downloads.
#include "controls/DownLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 256 shifted left by 20 is 268,435,456 bytes, written below as 256 blocks of 1 MiB.
constexpr qint64 FileBytes = qint64(256) << 20;

// Runs in the child process. It prints the chosen port as its one line of output, then answers
// every connection with the whole file, whatever was asked. It returns 1 only when setup fails;
// otherwise it runs until it is killed.
int serve(const char *path)
{
    const int file = ::open(path, O_RDONLY);
    struct stat st {};
    if (file < 0 || ::fstat(file, &st) != 0)
        return 1;
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one, which getsockname reads
    // back.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listener, 8) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return 1;
    ::printf("%d\n", ntohs(addr.sin_port));
    ::fflush(stdout);
    // Serves one connection to its end before the next accept; the parent runs only one client at
    // a time.
    for (;;) {
        const int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            continue;
        QByteArray head;
        char buf[4096];
        // The request head is read up to its blank line but never parsed; a read that ends or
        // fails stops the wait.
        while (!head.contains("\r\n\r\n")) {
            const ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0)
                break;
            head.append(buf, n);
        }
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
            + QByteArray::number(qint64(st.st_size)) + "\r\nConnection: close\r\n\r\n";
        if (::write(c, answer.constData(), size_t(answer.size())) == answer.size()) {
            off_t offset = 0;
            // sendfile may send less than asked and advances offset itself, so the loop repeats
            // until every byte is out or a call returns 0 or an error.
            while (offset < st.st_size) {
                if (::sendfile(c, file, &offset, size_t(st.st_size - offset)) <= 0)
                    break;
            }
        }
        ::shutdown(c, SHUT_WR);
        // Drains whatever the client still sends until it closes its end, so the socket is closed
        // with nothing left unread.
        while (::read(c, buf, sizeof buf) > 0) {
        }
        ::close(c);
    }
}

// Returns the first number after `key` (in kB): "VmHWM:   123456 kB" gives 123456. It gives -1
// when the file is unreadable or no line starts with the key.
qint64 statusKilobytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    // Writing 5 resets VmHWM, the peak resident size, to the current resident size.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The upper median: the middle of 3 values, the higher middle one for an even count, and 0 when
// empty.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Runs one step of `dl` to its end.
void runStep(DownLoad &dl, void (DownLoad::*begin)())
{
    QEventLoop loop;
    QObject::connect(&dl, &DownLoad::StepFinished, &loop, &QEventLoop::quit);
    (dl.*begin)();
    // A step that already ended inside begin has emitted StepFinished before the loop ran;
    // entering exec then would wait for a signal that has passed.
    if (dl.busy())
        loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The same program serves the file when started with --serve and a path, and never reaches the
    // client code.
    if (argc == 3 && qstrcmp(argv[1], "--serve") == 0)
        return serve(argv[2]);
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.bin"));
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // Each 1 MiB block is filled with 4-byte words computed from the block and offset, so the
        // content changes from block to block.
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < FileBytes / block.size(); ++i) {
            for (int j = 0; j < block.size(); j += 4)
                *reinterpret_cast<quint32 *>(block.data() + j) = quint32(i * 2654435761u + quint32(j) * 40503u);
            f.write(block);
        }
    }
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), source});
    // Waits up to 10 s for the port line; without it the benchmark exits with 1.
    if (!server.waitForReadyRead(10000))
        return 1;
    const QByteArray port = server.readLine().trimmed();
    const QString url = QStringLiteral("http://127.0.0.1:%1/file").arg(QString::fromLatin1(port));
    const QString ours = dir.filePath(QStringLiteral("ours.bin"));
    const QString theirs = dir.filePath(QStringLiteral("curl.bin"));
    const double mib = double(FileBytes) / (1 << 20);

    // Times both steps of one download with the given CHUNK and returns MiB/s, or 0 when the saved
    // file is not full size. Into growthKiB it writes the peak resident size minus the resident
    // size before the run.
    auto runOurs = [&](qint32 chunk, qint64 *growthKiB) {
        QFile::remove(ours);
        DownLoad dl;
        dl.setCHUNK(chunk);
        dl.setUrl(url);
        dl.setSaveLocation(ours);
        // The reset comes just before the VmRSS reading, so the later VmHWM reflects only this
        // download's peak.
        resetPeak();
        const qint64 before = statusKilobytes("VmRSS:");
        QElapsedTimer t;
        t.start();
        runStep(dl, &DownLoad::beginFileInformation);
        runStep(dl, &DownLoad::beginDownLoad);
        const double s = t.nsecsElapsed() / 1e9;
        *growthKiB = statusKilobytes("VmHWM:") - before;
        return QFileInfo(ours).size() == FileBytes ? mib / s : 0.0;
    };
    // The time includes starting curl; a failed run or a wrong size gives 0.
    auto runCurl = [&] {
        QFile::remove(theirs);
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), theirs, url});
        const double s = t.nsecsElapsed() / 1e9;
        return rc == 0 && QFileInfo(theirs).size() == FileBytes ? mib / s : 0.0;
    };

    QList<double> oursRates;
    QList<double> curlRates;
    qint64 growth = 0;
    // Ours and curl alternate in each round, so a change in machine load affects both sides alike;
    // growth keeps the largest value of any run.
    for (int round = 0; round < 3; ++round) {
        qint64 g = 0;
        oursRates << runOurs(64 * 1024, &g);
        growth = qMax(growth, g);
        curlRates << runCurl();
        out << "round " << round + 1 << ": ours " << QString::number(oursRates.last(), 'f', 0) << " MiB/s, curl "
            << QString::number(curlRates.last(), 'f', 0) << " MiB/s, peak growth " << g << " KiB" << Qt::endl;
    }
    qint64 g = 0;
    // This run is left out of the medians but still counts toward the peak growth.
    const double smallChunks = runOurs(1024, &g);
    growth = qMax(growth, g);
    out << "ours with the 1 KiB default CHUNK: " << QString::number(smallChunks, 'f', 0) << " MiB/s" << Qt::endl;
    out << "ours (64 KiB CHUNK, median): " << QString::number(median(oursRates), 'f', 0) << " MiB/s" << Qt::endl;
    out << "curl (median): " << QString::number(median(curlRates), 'f', 0) << " MiB/s" << Qt::endl;
    out << "ratio (ours / curl): " << QString::number(median(oursRates) / median(curlRates), 'f', 2) << Qt::endl;
    out << "peak resident growth during a download: " << QString::number(growth / 1024.0, 'f', 1) << " MiB"
        << Qt::endl;
    // The server never exits on its own, so it is killed and then waited for.
    server.kill();
    server.waitForFinished();
    return 0;
}
