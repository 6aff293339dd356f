// The options tab in the whole client: a fresh client folder (no choices in
// qx.ini) writes its executable choice as the lobby window loads, start-up
// reads it, the player can host, and the tab's controls act on the settings.
#include "core/ui/ClientApp.h"
#include "core/ui/LoginForm.h"
#include "core/ui/frmError.h"
#include "lobby/ChatLog.h"
#include "lobby/ChatLogs.h"
#include "core/util/Ini.h"
#include "lobby/ColourValue.h"
#include "lobby/ui/LobbyForm.h"
#include "platform/UrlDownload.h"
#include "tests/fixtures/LobbyServer.h"
#include "tests/fixtures/TestFiles.h"
#include "tests/fixtures/WebHost.h"
#include "tests/ui/ClientFolder.h"
#include "tests/ui/FakeClientPlatform.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

// Each test slot builds its own Rig, so no client, server or folder state carries over from one
// test to the next.
class tst_ClientOptions : public QObject
{
    Q_OBJECT

    struct Rig : FakeClientPlatform
    {
        ClientFolder home;
        WebHost web;
        LobbyServer lobby;
        // Held by pointer so brokenSkinGivesWayAtStart can destroy the client and start a fresh
        // one over the same folder, servers and fake platform.
        std::unique_ptr<ClientApp> app;

        // The order matters: the web and lobby servers must be listening before their host, port
        // and lobby port are written into the folder and login pages, and the client is built last
        // so it starts against all of them.
        Rig()
        {
            // Points the client at the temporary folder; the destructor removes the variable
            // again.
            qputenv("ZORBEL_HOME", home.path().toLocal8Bit());
            registry.driveC = home.filePath("drive_c");
            // The registry entry names poptb.exe, yet both executables exist on disk so the tests
            // can see which one the client settles on; a fresh folder ends up with d3dpoptb.exe.
            registry.installGame("C:\\Games\\Populous", "1.01", 0, "poptb.exe");
            writeFile(home.filePath("drive_c/Games/Populous/d3dpoptb.exe"), "MZ");
            writeFile(home.filePath("drive_c/Games/Populous/poptb.exe"), "MZ");
            web.listen();
            lobby.listen();
            home.fill(web.hostAndPort());
            serveLoginPages(web, lobby.port());
            app = std::make_unique<ClientApp>(platform());
        }
        ~Rig() { qunsetenv("ZORBEL_HOME"); }

        QString qx() const { return home.filePath("qx.ini"); }
        QByteArray qxValue(const char *section, const char *key) const
        {
            return Ini::ReadIni(qx(), section, key, "<none>");
        }
        // Looks the widget up by object name under the lobby form and returns null when no child
        // of that type and name exists.
        template <typename W>
        W *control(const char *name)
        {
            return app->lobbyForm().findChild<W *>(QString::fromLatin1(name));
        }
        // Scripts the lobby's reply before clicking, then waits up to 5 s for the lobby window to
        // show.
        void login()
        {
            lobby.scriptLogin(3, {"USER 3 tester 127.0.0.1 user 33 00-1A-2B-3C-4D-5E"});
            app->loginForm().UsernameField->setText(QStringLiteral("tester"));
            app->loginForm().PasswordField->setText(QStringLiteral("pw"));
            app->loginForm().Loginme->click();
            QTRY_VERIFY_WITH_TIMEOUT(app->lobbyForm().isVisible(), 5000);
        }
    };

private Q_SLOTS:
    // Caps every download at 3000 ms for all tests in this class.
    void initTestCase() { UrlDownload::setDefaultTimeout(3000); }
    void freshFolderCanHost();
    void controlsActOnTheSettings();
    void missingSkinPictureLeavesSoundBoxes();
    void translucentFromTheStart();
    void brokenSkinGivesWayAtStart();
};

void tst_ClientOptions::freshFolderCanHost()
{
    Rig rig;
    QVERIFY(rig.app->Main());
    // Written as the window loaded, then read by start-up.
    QCOMPARE(rig.qxValue("paths", "exefile"), QByteArray("d3dpoptb.exe"));
    QCOMPARE(rig.qxValue("options", "D3D"), QByteArray("True"));
    // A fresh folder gets the executable and D3D choices but never a custom resolution key.
    QCOMPARE(rig.qxValue("options", "customres"), QByteArray("<none>"));
    QCOMPARE(rig.app->state().Setup.GameExeName, QByteArray("d3dpoptb.exe"));
    QCOMPARE(rig.app->state().Setup.GameExePath, QByteArray("C:\\Games\\Populous\\d3dpoptb.exe"));
    QVERIFY(rig.control<QRadioButton>("optGraphicMode1")->isChecked());
    // The sound boxes wear the skin's colours as it loads.
    const ClientOptions &o = rig.app->state().Options;
    // Before login the sound box uses the skin's foreground colour; after hosting it uses
    // OptionsBackColor instead.
    QCOMPARE(rig.control<QCheckBox>("chkDisPMSnd")->palette().color(QPalette::Window),
             ColourValue::toColor(o.ColorForeground));
    QCOMPARE(rig.control<QListWidget>("lstskinslist")->count(), 1);

    rig.login();
    rig.control<QPushButton>("cmdHost")->click();
    QPushButton *twoPlayers = rig.app->lobbyForm().findChild<QPushButton *>(QStringLiteral("Player0"));
    QVERIFY(twoPlayers);
    QTRY_VERIFY(twoPlayers->isVisible());
    twoPlayers->click();
    // Index 0 is the first message the lobby server recorded from the client.
    QTRY_VERIFY_WITH_TIMEOUT(rig.lobby.received(0).contains("BEHOST "), 5000);
    // The options colours once the window is laid out.
    QCOMPARE(rig.control<QCheckBox>("chkDisPMSnd")->palette().color(QPalette::Window),
             ColourValue::toColor(o.OptionsBackColor));
}

void tst_ClientOptions::controlsActOnTheSettings()
{
    Rig rig;
    QVERIFY(rig.app->Main());
    rig.login();

    rig.control<QRadioButton>("optGraphicMode0")->click();
    QCOMPARE(rig.app->state().Setup.GameExeName, QByteArray("poptb.exe"));
    // Chosen from the radio button, the path is stored in quotes, unlike the unquoted path a fresh
    // folder gets at start-up.
    QCOMPARE(rig.app->state().Setup.GameExePath, QByteArray("\"C:\\Games\\Populous\\poptb.exe\""));
    QCOMPARE(rig.qxValue("paths", "exefile"), QByteArray("poptb.exe"));
    // Leaving D3D mode disables the resolution button and clears the custom resolution box.
    QVERIFY(!rig.control<QPushButton>("cmdRes")->isEnabled());
    QVERIFY(!rig.control<QCheckBox>("chkCustomRes")->isChecked());

    // What the player types into a box the panel does not read stays there
    // while other controls change.
    QLineEdit *port = rig.control<QLineEdit>("txtFilePort");
    QCOMPARE(port->text(), QStringLiteral("7576"));
    port->setText(QStringLiteral("9000"));
    rig.control<QCheckBox>("chkLowCas")->click();
    QCOMPARE(port->text(), QStringLiteral("9000"));
    // The typed port reaches neither the settings nor qx.ini, while the lowercase box is written
    // at once.
    QCOMPARE(rig.qxValue("files", "port"), QByteArray("<none>"));
    QVERIFY(rig.app->state().Options.ForceLowCase);
    QCOMPARE(rig.qxValue("options", "forcelowcase"), QByteArray("True"));

    rig.control<QPushButton>("cmdEditFilter")->click();
    QWidget *editor = nullptr;
    // The filter editor opens as its own top-level window, so it is found by object name among all
    // top-level widgets rather than under the lobby form.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("FrmLanguageList"))
            editor = w;
    }
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());

    // A skin chosen and applied: stored and loaded again.
    auto *skins = rig.control<QListWidget>("lstskinslist");
    // Row 0 is the Default skin, the only one listed in a fresh folder.
    skins->setCurrentRow(0);
    rig.control<QPushButton>("cmdApplySkin")->click();
    QCOMPARE(rig.qxValue("paths", "skinpath"), QByteArray("\\skins\\Default"));
    QCOMPARE(rig.app->state().Options.SkinPath, QByteArray("\\skins\\Default"));
}

void tst_ClientOptions::missingSkinPictureLeavesSoundBoxes()
{
    Rig rig;
    // Removing one skin picture makes skin loading fail, which raises the single question counted
    // below.
    QFile::remove(rig.home.filePath("skins/Default/download.gif"));
    // Captured before Main so the comparison shows the failed load left the colour untouched.
    const QColor before = rig.control<QCheckBox>("chkDisPMSnd")->palette().color(QPalette::Window);
    QVERIFY(rig.app->Main()); // Retry on the failure report
    QCOMPARE(rig.dialogs.questions.size(), 1);
    QCOMPARE(rig.control<QCheckBox>("chkDisPMSnd")->palette().color(QPalette::Window), before);
    // Proves the colours really differ, otherwise the comparison above would say nothing.
    QVERIFY(before != ColourValue::toColor(rig.app->state().Options.ColorForeground));
}

void tst_ClientOptions::translucentFromTheStart()
{
    Rig rig;
    const QString skin = rig.home.filePath("skins/Default/qxskin.ini");
    Ini::WriteIni(skin, "skinning", "transenable", "True");
    Ini::WriteIni(skin, "skinning", "transparency", "204");
    QVERIFY(rig.app->Main());
    // 204 of 255 is an opacity of 0.8, and qRound(0.8 * 255) gives 204 back; it is checked again
    // after login to show login keeps it.
    QCOMPARE(qRound(rig.app->lobbyForm().windowOpacity() * 255), 204);
    rig.login();
    QCOMPARE(qRound(rig.app->lobbyForm().windowOpacity() * 255), 204);
}

// A chosen skin whose pictures cannot be read: start-up uses the default skin
// for that run, says so in one status line and asks nothing; the choice stays
// saved, so the mended skin is used at the next start. Applying the broken
// skin reports it once, there.
void tst_ClientOptions::brokenSkinGivesWayAtStart()
{
    Rig rig;
    const QString glass = rig.home.filePath("skins/Glass");
    // Glass starts as a copy of Default with one unreadable picture, and border4 = 77 lets
    // OptionsBackColor show which skin's ini was read.
    copyTree(rig.home.filePath("skins/Default"), glass);
    writeFile(glass + "/tabselect.gif", "not a picture");
    Ini::WriteIni(glass + "/qxskin.ini", "skinning", "border4", "77");
    // Lists both skins so the options list holds two rows, with Glass at row 1.
    writeFile(rig.home.filePath("skins/InstalledSkins.inf"),
              "[SECTION=SKINS]\r\nINSTALLEDSKINS=2\r\nSKIN1=Default\r\nSKIN2=Glass\r\n[EOS]\r\n");
    Ini::WriteIni(rig.qx(), "paths", "skinpath", "\\skins\\Glass");

    QVERIFY(rig.app->Main());
    QCOMPARE(rig.dialogs.questions.size(), 0);
    QVERIFY(!rig.app->errorWindow().isVisible());
    const ClientOptions &o = rig.app->state().Options;
    QCOMPARE(o.SkinPath, QByteArray("\\skins\\Default"));
    // Not 77, so Glass's ini was not used for this run.
    QVERIFY(o.OptionsBackColor != 77);
    QCOMPARE(o.LoginBackground, rig.home.filePath("skins/Default/loginbg.jpg"));
    QCOMPARE(rig.sound.played, QStringList{rig.home.filePath("skins/Default/loading.wav")});
    // The saved choice stays Glass even though Default was loaded.
    QCOMPARE(rig.qxValue("paths", "skinpath"), QByteArray("\\skins\\Glass"));

    rig.login();
    const QString line = QStringLiteral(
        "The skin \"Glass\" cannot be loaded (the picture tabselect.gif cannot be read); the default skin is "
        "used instead.");
    // The reference dynamic_cast throws std::bad_cast if chat() is not a ChatLogs; log 0 is the
    // main log.
    ChatLog *main = dynamic_cast<ChatLogs &>(rig.app->chat()).log(0);
    QVERIFY(main);
    QTRY_VERIFY_WITH_TIMEOUT(main->plainText().contains(line), 5000);
    const QString log = main->plainText();
    // Exactly one skin line, and no other "cannot be loaded" line; on failure the whole log is
    // printed.
    QVERIFY2(log.count(line) == 1 && log.count(QLatin1String("cannot be loaded")) == 1, qPrintable(log));
    QCOMPARE(rig.dialogs.questions.size(), 0);

    // Applied from the options tab, the broken skin is reported once.
    rig.app->lobbyForm().TabText_Click(1);
    auto *skins = rig.control<QListWidget>("lstskinslist");
    QCOMPARE(skins->count(), 2);
    skins->setCurrentRow(1);
    QPushButton *apply = rig.control<QPushButton>("cmdApplySkin");
    QTRY_VERIFY(apply->isVisible());
    QTest::mouseClick(apply, Qt::LeftButton, {}, apply->rect().center());
    QCOMPARE(rig.qxValue("paths", "skinpath"), QByteArray("\\skins\\Glass"));
    // Applying the broken skin saves it, asks one question and shows the error window carrying the
    // failing method.
    QCOMPARE(rig.dialogs.questions.size(), 1);
    QCOMPARE(rig.dialogs.openCount(), 1);
    QVERIFY(rig.app->errorWindow().isVisible());
    QVERIFY(rig.app->errorWindow().txtError->toPlainText().endsWith(
        QStringLiteral("Method: Failure to load skin resources!()")));
    // Answering Retry keeps the client running.
    rig.dialogs.answerOpen(Dialogs::Answer::Retry);
    QVERIFY(!rig.app->exiting());

    // Mended, the saved skin is used again at the next start.
    QFile::remove(glass + "/tabselect.gif");
    QVERIFY(QFile::copy(rig.home.filePath("skins/Default/tabselect.gif"), glass + "/tabselect.gif"));
    // Cleared so the counts below cover only the second start.
    rig.dialogs.clear();
    rig.sound.played.clear();
    // The old client is destroyed before the new one is built over the same folder.
    rig.app.reset();
    rig.app = std::make_unique<ClientApp>(rig.platform());
    QVERIFY(rig.app->Main());
    QCOMPARE(rig.dialogs.questions.size(), 0);
    QCOMPARE(rig.app->state().Options.SkinPath, QByteArray("\\skins\\Glass"));
    // 77 shows Glass's ini was read this time, and its own loading sound played.
    QCOMPARE(rig.app->state().Options.OptionsBackColor, 77);
    QCOMPARE(rig.sound.played, QStringList{glass + "/loading.wav"});
}

QTEST_MAIN(tst_ClientOptions)
#include "tst_clientoptions.moc"
