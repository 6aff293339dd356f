// A link the player made at a file the client writes, leading out of its
// folder to a FIFO, a socket or a device: the real client started and ended
// leaves that special file as it was, says so in a status line, and ends at
// once with status 0. On the old code the write followed the link and
// renamed a plain file over the special one.
#include "core/util/Files.h"
#include "core/util/Ini.h"
#include "tests/fixtures/ReleaseHost.h"
#include "tests/fixtures/SpecialFiles.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/updater/UpdaterTestRig.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>


class TestLinkedSpecialFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    WebHost m_host;
    QString m_prefix;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_host.listen());
        m_host.serve("/updates/version.php", "gatherhall\r\n1.0.0\r\n" + m_host.url("/none.zip").toEncoded() + "\r\n");
        m_prefix = m_dir.filePath(QStringLiteral("prefix"));
        writeGamePrefix(m_prefix);
    }

    void startAndExitLeaveTheSpecialFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("kind");
        for (const char *file : {"langlist.dat", "mappacks/p1.kaf.crc"}) {
            for (const SpecialKind kind : {SpecialKind::Fifo, SpecialKind::Socket, SpecialKind::Device})
                QTest::addRow("%s to a %s", file, specialKindName(kind)) << QString::fromLatin1(file) << int(kind);
        }
    }

    void startAndExitLeaveTheSpecialFile()
    {
        QFETCH(QString, file);
        QFETCH(int, kind);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString home = m_dir.filePath(QStringLiteral("home ") + name);
        const QString outside = m_dir.filePath(QStringLiteral("outside ") + name);
        QVERIFY(QDir().mkpath(home + QStringLiteral("/mappacks")));
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QFile::link(QStringLiteral(ZORBEL_SOURCE_DIR "/assets/skins"), home + QStringLiteral("/skins")));
        QVERIFY(Ini::WriteIni(home + QStringLiteral("/qx.ini"), "general", "webhost", m_host.hostAndPort()));
        writeFile(home + QStringLiteral("/mappacks/p1.kaf"), "pack bytes");
        const QString target = outside + QStringLiteral("/special");
        if (!makeSpecialFile(target, SpecialKind(kind)))
            QSKIP("cannot make that kind of file here");
        const SpecialIdentity before = specialIdentity(target);
        const QString link = home + QLatin1Char('/') + file;
        QVERIFY(QFile::link(target, link));

        const EndAtLogin run = clientEndedAtLogin(m_host, programEnvironment(home, m_prefix));
        QVERIFY2(run.reachedLogin, "the start did not reach the login window");
        QVERIFY2(run.endedInTime, "SIGTERM did not end the client within 5 s");
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.code, 0);

        QCOMPARE(specialIdentity(target), before);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(temporariesUnder(outside), QStringList());
        QCOMPARE(temporariesUnder(home), QStringList());
        // The status line names the link and the special file.
        bool named = false;
        for (const QByteArray &line : run.errorOutput.split('\n')) {
            if (line.contains(" leads to " + QFile::encodeName(target) + ", which is not a plain file")
                && line.contains(QFile::encodeName(QFileInfo(link).fileName())))
                named = true;
        }
        QVERIFY2(named, run.errorOutput.constData());
    }
};

QTEST_GUILESS_MAIN(TestLinkedSpecialFiles)
#include "tst_linkedspecialfiles.moc"
