/*
 * Runs StartupSequence::Main with fakes for the registry, dialogs, sound player and error
 * reporter. Every hook appends its name to one shared log, so the tests can compare the order of
 * steps, captions and status lines. Rig sets a temporary folder up as the program folder, with
 * drive_c under it standing for the game's drive, and a Default skin with a start sound. Other
 * tests cover ClientExit refusing to quit while a game runs, settings defaults and the
 * installed-skins list.
 */
#include "core/ClientExit.h"
#include "core/ClientState.h"
#include "core/FindGamePath.h"
#include "core/Settings.h"
#include "core/StartupSequence.h"
#include "core/util/Files.h"
#include "core/util/Ini.h"
#include "platform/SoundPlayer.h"
#include "tests/fixtures/FakeDialogs.h"
#include "tests/fixtures/FakeErrorReporter.h"
#include "tests/fixtures/FakeRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Records every path it is asked to play. An empty failure means success; otherwise the text is
// handed back as the error.
class RecordingSound : public SoundPlayer
{
public:
    bool play(const QString &waveFile, QString *error) override
    {
        played.append(waveFile);
        if (error)
            *error = failure;
        return failure.isEmpty();
    }
    QStringList played;
    QString failure;
};

// Creates the parent folders first, so any path under the temporary folder can be given; the file
// is left empty.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
}

} // namespace

// The start-up sequence with fakes for everything around it: the order of
// its steps and captions, and what it decides on the way.
class tst_Startup : public QObject
{
    Q_OBJECT

    struct Rig
    {
        // Serves as the program folder, so qx.ini, skins, mappacks and modpacks are all looked up
        // or created under it.
        QTemporaryDir home;
        ClientState state;
        FakeRegistry registry;
        FakeDialogs dialogs;
        RecordingSound sound;
        FakeErrorReporter errors;
        QStringList log;   // hooks and captions, in call order
        // Returned by the exiting hook; cancelStopsAtOnce sets it from inside a step to stop the
        // sequence.
        bool exitNow = false;
        // What the CheckVersion hook answers; Exit stops start-up at that step.
        VersionCheck::Result version = VersionCheck::Result::Continue;
        StartupSequence::Hooks hooks;

        Rig()
        {
            state.Setup.ProgramFolder = home.path();
            registry.driveC = home.filePath("drive_c");
            // The Default skin's start sound exists by default, so a plain run plays exactly one
            // sound.
            touch(home.filePath("skins/Default/loading.wav"));
            // Builds a hook that appends the given step name to the log.
            const auto record = [this](const char *name) {
                return [this, name] { log.append(QString::fromLatin1(name)); };
            };
            hooks.showSplash = record("showSplash");
            hooks.caption = [this](const QByteArray &c) { log.append("caption:" + QString::fromLatin1(c)); };
            hooks.loadSkinPictures = record("loadSkinPictures");
            hooks.showLogin = record("showLogin");
            // Runs the real game-path lookup against the fake registry and dialogs, so the tests
            // see its effect on Setup.
            hooks.FindGamePath = [this] {
                log.append("FindGamePath");
                FindGamePath(registry, dialogs, state.Setup);
            };
            hooks.CheckVersion = [this](const QByteArray &product) {
                log.append("CheckVersion " + QString::fromLatin1(product));
                return version;
            };
            hooks.CheckPaletteRestore = record("CheckPaletteRestore");
            hooks.RestoreMapBackup = record("RestoreMapBackup");
            hooks.RestoreModBackup = record("RestoreModBackup");
            hooks.CheckHeaderRestore = record("CheckHeaderRestore");
            hooks.InitTribeShades = record("InitTribeShades");
            hooks.CheckConstantRestore = record("CheckConstantRestore");
            hooks.SetDefaultTribeColours = record("SetDefaultTribeColours");
            hooks.BuildMappackCrcList = record("BuildMappackCrcList");
            hooks.BuildModpackCrcList = record("BuildModpackCrcList");
            hooks.skinListLoaded = record("skinListLoaded");
            hooks.LoadBlockList = record("LoadBlockList");
            hooks.exiting = [this] { return exitNow; };
        }
        bool run()
        {
            // A new sequence on each run. Main returns true when start-up reaches the login and
            // false when it is stopped.
            StartupSequence sequence(state, registry, sound, errors, hooks);
            return sequence.Main();
        }
        void installGame(qint32 language = 3)
        {
            QDir().mkpath(home.filePath("drive_c/Games/Pop"));
            // The registry entry points at C:\Games\Pop, which the folder made just above backs
            // under drive_c.
            registry.installGame("C:\\Games\\Pop", "1.01", language, "d3dpoptb.exe");
        }
    };

private Q_SLOTS:
    void order()
    {
        Rig rig;
        rig.installGame();
        QVERIFY(rig.run());
        QCOMPARE(rig.log, (QStringList{
            "showSplash", "loadSkinPictures", "FindGamePath", "caption:Getting Version Status..",
            "CheckVersion gatherhall", "caption:Loading Skin Textures..",
            "caption:Checking for Backup Data..", "CheckPaletteRestore", "RestoreMapBackup", "RestoreModBackup",
            "CheckHeaderRestore", "InitTribeShades", "CheckConstantRestore", "SetDefaultTribeColours",
            "caption:Generating CRC32 for Mappacks", "BuildMappackCrcList",
            "caption:Generating CRC32 for Modpacks", "BuildModpackCrcList", "skinListLoaded",
            "LoadBlockList", "caption:Done!", "showLogin"}));
        QCOMPARE(rig.sound.played, QStringList{rig.home.filePath("skins/Default/loading.wav")});
        QCOMPARE(rig.state.Setup.GameExeName, QByteArray("d3dpoptb.exe"));
        QCOMPARE(rig.state.Setup.GameVersion, QByteArray("1.01"));
        // Language 3 becomes a two-digit file name: 3 gives LANG03.DAT.
        QCOMPARE(rig.state.CurrentUser.LangFile, QByteArray("LANG03.DAT"));
        // With the game installed, no dialog is raised.
        QVERIFY(rig.dialogs.questions.isEmpty());
    }

    // No game: its message, start-up reaches "Done!", the language step is skipped.
    void gameKeyAbsent()
    {
        Rig rig;
        // No installGame, so the registry has no game; the sequence still runs through to the
        // login.
        QVERIFY(rig.run());
        QCOMPARE(rig.dialogs.questions.size(), 1);
        QCOMPARE(rig.dialogs.questions[0].text, GameNotInstalledMessage());
        QVERIFY(rig.log.contains("caption:Done!"));
        QCOMPARE(rig.log.last(), QStringLiteral("showLogin"));
        QVERIFY(!rig.state.Setup.GameInstalled);
        QVERIFY(rig.state.CurrentUser.LangFile.isEmpty());
        QVERIFY(rig.state.Setup.GameExeName.isEmpty());
    }

    void exeFromSettingsWins()
    {
        Rig rig;
        rig.installGame();
        // An exefile entry under [paths] in qx.ini overrides the exe name given by the registry.
        Ini::WriteIni(rig.home.filePath("qx.ini"), "paths", "exefile", "poptb.exe");
        QVERIFY(rig.run());
        QCOMPARE(rig.state.Setup.GameExeName, QByteArray("poptb.exe"));
    }

    void packFolders()
    {
        Rig rig;
        QVERIFY(!QFileInfo::exists(rig.home.filePath("mappacks")));
        // An existing modpacks folder must be kept along with its contents.
        touch(rig.home.filePath("modpacks/keep.kaf"));
        // Created before the version check runs.
        rig.hooks.CheckVersion = [&rig](const QByteArray &) {
            // Logs "mappacks 1" if the folder already exists when the version check runs.
            rig.log.append(QStringLiteral("mappacks %1").arg(Files::DirExists(rig.home.filePath("mappacks"))));
            return VersionCheck::Result::Continue;
        };
        QVERIFY(rig.run());
        QVERIFY(rig.log.contains("mappacks 1"));
        QVERIFY(Files::DirExists(rig.home.filePath("mappacks")));
        QVERIFY(Files::FileExists(rig.home.filePath("modpacks/keep.kaf")));
        QCOMPARE(rig.state.Setup.MappacksFolder, rig.home.filePath("mappacks"));
        QCOMPARE(rig.state.Setup.ModpacksFolder, rig.home.filePath("modpacks"));
    }

    void startSound_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<bool>("plays");
        // An empty key means qx.ini is not written, so the defaults apply.
        QTest::newRow("default plays") << QByteArray() << true;
        QTest::newRow("start sound off") << QByteArray("disablestartsound") << false;
        QTest::newRow("all sound off") << QByteArray("disablesound") << false;
    }

    void startSound()
    {
        QFETCH(QByteArray, key);
        QFETCH(bool, plays);
        Rig rig;
        // Either option set to True under [options] stops the start sound.
        if (!key.isEmpty())
            Ini::WriteIni(rig.home.filePath("qx.ini"), "options", key, "True");
        QVERIFY(rig.run());
        QCOMPARE(rig.sound.played.size(), plays ? 1 : 0);
        // Turning the sound off raises no error report.
        QVERIFY(rig.errors.calls.isEmpty());
    }

    // A start sound that is missing or cannot be played is a status line,
    // never a report: the start goes on in silence when the default skin's
    // own sound is the one that fails.
    void failingStartSoundIsAStatusLine_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QByteArray>("status");
        // The missing case removes loading.wav, so there is nothing to play and no play call is
        // made.
        QTest::newRow("missing") << true << QString()
                                 << QByteArray("The start sound of the skin \"Default\" cannot be played "
                                               "(there is no loading.wav); the start is silent.");
        // Here the file exists but play fails, and the failure text appears in brackets in the
        // status line.
        QTest::newRow("not a wave file")
            << false << QStringLiteral("loading.wav: not a wave file")
            << QByteArray("The start sound of the skin \"Default\" cannot be played "
                          "(loading.wav: not a wave file); the start is silent.");
    }

    void failingStartSoundIsAStatusLine()
    {
        QFETCH(bool, missing);
        QFETCH(QString, failure);
        QFETCH(QByteArray, status);
        Rig rig;
        if (missing)
            QFile::remove(rig.home.filePath("skins/Default/loading.wav"));
        rig.sound.failure = failure;
        QList<QByteArray> lines;
        // Status lines go to this list; errors, which must stay empty, go to the fake reporter.
        rig.hooks.status = [&lines](const QByteArray &line) { lines.append(line); };
        QVERIFY(rig.run());
        QCOMPARE(lines, QList<QByteArray>{status});
        QVERIFY(rig.errors.calls.isEmpty());
        QCOMPARE(rig.sound.played.size(), missing ? 0 : 1);
        QCOMPARE(rig.log.last(), QStringLiteral("showLogin"));
    }

    void updateHandOverEnds()
    {
        Rig rig;
        rig.version = VersionCheck::Result::Exit;
        // Exit from the version check makes Main return false with no further step run.
        QVERIFY(!rig.run());
        // Nothing is logged after the version check.
        QCOMPARE(rig.log.last(), QStringLiteral("CheckVersion gatherhall"));
    }

    // Cancel in an error report ends start-up right after the failing step.
    void cancelStopsAtOnce_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("skin pictures") << "loadSkinPictures";
        QTest::newRow("a restore") << "RestoreModBackup";
        QTest::newRow("crc list") << "BuildMappackCrcList";
    }

    void cancelStopsAtOnce()
    {
        QFETCH(QString, step);
        Rig rig;
        // Swaps the chosen hook for one that logs the step name and sets exitNow. The exiting
        // check right after that step then ends the run.
        const auto exitIn = [&rig, step](std::function<void()> &hook) {
            hook = [&rig, step] {
                rig.log.append(step);
                rig.exitNow = true;
            };
        };
        if (step == "loadSkinPictures")
            exitIn(rig.hooks.loadSkinPictures);
        else if (step == "RestoreModBackup")
            exitIn(rig.hooks.RestoreModBackup);
        else
            exitIn(rig.hooks.BuildMappackCrcList);
        // Cancelling makes Main return false, the failing step is the last entry logged, and the
        // login is never shown.
        QVERIFY(!rig.run());
        QCOMPARE(rig.log.last(), step);
        QVERIFY(!rig.log.contains("showLogin"));
    }

    // A window's close waits for the refusal's OK; a termination signal,
    // handled as an event, shows it without waiting.
    void exitRefusedWhileGameRuns_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("window closed") << false;
        QTest::newRow("signal") << true;
    }

    void exitRefusedWhileGameRuns()
    {
        QFETCH(bool, bySignal);
        FakeDialogs dialogs;
        QStringList done;
        bool running = true;
        // Phase Running blocks the exit; the four callbacks each record their name, so the order
        // of the shutdown steps can be checked.
        ClientExit exit(dialogs, {
            .gamePhase = [&] { return running ? GameSession::Phase::Running : GameSession::Phase::Idle; },
            .handlingMessage = [] { return false; },
            .stopEverything = [&] { done << "stop"; },
            .saveBadWordList = [&] { done << "save"; },
            .unloadWindows = [&] { done << "unload"; },
            .quit = [&] { done << "quit"; },
        });
        // Both exit paths are tested: endRequested for a signal, ExitClient for a window close.
        const auto end = [&] { return bySignal ? exit.endRequested() : exit.ExitClient(); };
        // While the game runs, the exit is refused with one OK dialog and no shutdown step runs.
        QVERIFY(!end());
        QVERIFY(!exit.exiting());
        QVERIFY(done.isEmpty());
        QCOMPARE(dialogs.questions.size(), 1);
        // The window-close path waits on the dialog, and the signal path does not.
        QCOMPARE(dialogs.questions[0].waited, !bySignal);
        QCOMPARE(dialogs.questions[0].text,
                 QStringLiteral("Populous is running! Can't exit the client! Don't try to close the "
                                "qx in any other way or the current game will count as a loss!"));
        QCOMPARE(dialogs.questions[0].buttons, Dialogs::Buttons::Ok);

        running = false;
        QVERIFY(end());
        QVERIFY(exit.exiting());
        QCOMPARE(done, (QStringList{"stop", "save", "unload", "quit"}));
        // Later calls still report true but do not run the shutdown steps again, so done stays at
        // four entries.
        QVERIFY(exit.ExitClient());   // once only
        QVERIFY(exit.endRequested());
        QCOMPARE(done.size(), 4);
    }

    // A chosen skin that cannot be loaded gives way to the default skin for
    // the run, with one status line, when the default skin can be loaded.
    void brokenSkinGivesWay_data()
    {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArrayList>("broken");
        QTest::addColumn<QByteArrayList>("soundless");   // skins without loading.wav
        QTest::addColumn<QByteArray>("used");
        QTest::addColumn<QList<QByteArray>>("status");
        QTest::addColumn<QByteArray>("soundFrom");       // the skin whose sound plays
        // Skin paths are stored with backslashes. mid(7) drops the seven characters of "\skins\",
        // so "\skins\Glass" gives "Glass".
        const QByteArray glass = "\\skins\\Glass";
        const QByteArray fallback = "\\skins\\Default";
        QTest::newRow("chosen skin loads") << glass << QByteArrayList{} << QByteArrayList{} << glass
                                           << QList<QByteArray>{} << glass;
        QTest::newRow("chosen skin broken")
            << glass << QByteArrayList{glass} << QByteArrayList{} << fallback
            << QList<QByteArray>{"The skin \"Glass\" cannot be loaded (bad); the default skin is used instead."}
            << fallback;
        // When the default skin is broken too, the chosen skin is kept, with no status line.
        QTest::newRow("default skin broken too")
            << glass << QByteArrayList{glass, fallback} << QByteArrayList{} << glass << QList<QByteArray>{} << glass;
        // A broken default skin that was itself chosen has nothing to give way to, so no status
        // line is written.
        QTest::newRow("default skin chosen") << fallback << QByteArrayList{fallback} << QByteArrayList{} << fallback
                                             << QList<QByteArray>{} << fallback;
        // The start sound is one of the skin's files too: the default skin's
        // sound stands in, with one status line and no prompt.
        QTest::newRow("chosen skin without loading.wav")
            << glass << QByteArrayList{} << QByteArrayList{glass} << glass
            << QList<QByteArray>{"The start sound of the skin \"Glass\" cannot be played (there is no "
                                 "loading.wav); the default skin's sound is played instead."}
            << fallback;
        // Neither skin has a start sound, so nothing is played and the status line says the start
        // is silent.
        QTest::newRow("no loading.wav in either skin")
            << glass << QByteArrayList{} << QByteArrayList{glass, fallback} << glass
            << QList<QByteArray>{"The start sound of the skin \"Glass\" cannot be played (there is no "
                                 "loading.wav); the start is silent."}
            << QByteArray();
    }

    void brokenSkinGivesWay()
    {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArrayList, broken);
        QFETCH(QByteArrayList, soundless);
        QFETCH(QByteArray, used);
        QFETCH(QList<QByteArray>, status);
        QFETCH(QByteArray, soundFrom);
        Rig rig;
        const QString qx = rig.home.filePath("qx.ini");
        Ini::WriteIni(qx, "paths", "skinpath", chosen);
        touch(rig.home.filePath("skins/Glass/loading.wav"));
        // Only Glass sets border4, so OptionsBackColor being 77 shows that Glass's skin settings
        // were the ones loaded.
        Ini::WriteIni(rig.home.filePath("skins/Glass/qxskin.ini"), "skinning", "border4", "77");
        for (const QByteArray &skin : soundless)
            QVERIFY(QFile::remove(rig.home.filePath("skins/" + skin.mid(7) + "/loading.wav")));
        // A non-empty text marks a skin as broken, and that text, "bad" here, appears in the
        // status line.
        rig.hooks.skinFault = [&broken](const QByteArray &skin) {
            return broken.contains(skin) ? QByteArray("bad") : QByteArray();
        };
        QList<QByteArray> lines;
        rig.hooks.status = [&lines](const QByteArray &line) { lines.append(line); };
        QByteArray dressed;
        // Records the skin path at the moment pictures load, which shows that the fallback is
        // chosen before they are drawn.
        rig.hooks.loadSkinPictures = [&] { dressed = rig.state.Options.SkinPath; };
        QVERIFY(rig.run());
        QCOMPARE(lines, status);
        QVERIFY(rig.errors.calls.isEmpty());
        QCOMPARE(dressed, used);
        QCOMPARE(rig.state.Options.SkinPath, used);
        QCOMPARE(rig.state.Options.OptionsBackColor == 77, used == "\\skins\\Glass");
        QCOMPARE(rig.sound.played, soundFrom.isEmpty()
                                       ? QStringList()
                                       : QStringList{rig.home.filePath("skins/" + soundFrom.mid(7) + "/loading.wav")});
        // The choice in qx.ini is left unchanged; the fallback lasts for this run only.
        QCOMPARE(Ini::ReadIni(qx, "paths", "skinpath", ""), chosen);
    }

    void settingsDefaults()
    {
        QTemporaryDir home;
        ClientOptions o;
        // With customres False, the resolution fields are left as they were, so "earlier"
        // survives.
        o.ResWidth = "earlier";
        Ini::WriteIni(home.filePath("qx.ini"), "options", "customres", "False");
        Settings::LoadSettings(o, home.path());
        QCOMPARE(o.SkinPath, QByteArray("\\skins\\Default"));
        QCOMPARE(o.ColorAdmin, 16777215);
        // The default foreground is 30 less than 16777215, the same rule as the 1000.6 case below.
        QCOMPARE(o.ColorForeground, 16777185);
        QCOMPARE(o.OptionsForeColor, 16777215);
        QVERIFY(o.TimeStamps && o.ConvSmileys && o.LangFilter && o.UseD3D && !o.CustomRes);
        QVERIFY(!o.DisableStartSound && !o.ForceLowCase && !o.TransEnable);
        QCOMPARE(o.ChatFont, QByteArray("MS Sans Seriff"));
        QCOMPARE(o.ResWidth, QByteArray("earlier"));
        // Built from the program folder and the default skin path.
        QCOMPARE(o.LoginBackground, home.filePath("skins/Default/loginbg.jpg"));

        Ini::WriteIni(home.filePath("qx.ini"), "options", "customres", "True");
        Ini::WriteIni(home.filePath("qx.ini"), "paths", "skinpath", "\\skins\\Blue");
        QDir().mkpath(home.filePath("skins/Blue"));
        Ini::WriteIni(home.filePath("skins/Blue/qxskin.ini"), "skinning", "foreground", "1000.6");
        Ini::WriteIni(home.filePath("skins/Blue/qxskin.ini"), "skinning", "border4", "77");
        Settings::LoadSettings(o, home.path());
        // With customres True, the resolution is set to these values.
        QCOMPARE(o.ResWidth, QByteArray("768"));
        QCOMPARE(o.ResHeight, QByteArray("1024"));
        // 1000.6 is read as 1001, and 30 less, 971, is stored.
        QCOMPARE(o.ColorForeground, 1001 - 30);
        QCOMPARE(o.OptionsBackColor, 77);
    }

    void installedSkins_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::addColumn<QByteArrayList>("skins");
        // SKIN1 to SKINn are read in key order, whatever order they were written in. The missing
        // SKIN3 gives "0".
        QTest::newRow("three in key order") << QByteArray("3") << QByteArrayList{"One", "Two", "0"};
        QTest::newRow("none") << QByteArray("0") << QByteArrayList{};
        // A count that is not a number, or is negative, gives an empty list.
        QTest::newRow("not a number") << QByteArray("many") << QByteArrayList{};
        QTest::newRow("negative") << QByteArray("-2") << QByteArrayList{};
    }

    void installedSkins()
    {
        QFETCH(QByteArray, count);
        QFETCH(QByteArrayList, skins);
        QTemporaryDir home;
        const QString inf = home.filePath("skins/InstalledSkins.inf");
        QDir().mkpath(home.filePath("skins"));
        Ini::WriteIni(inf, "SKINS", "SKIN2", "Two");
        Ini::WriteIni(inf, "SKINS", "SKIN1", "One");
        Ini::WriteIni(inf, "SKINS", "INSTALLEDSKINS", count);
        ClientOptions o;
        // The stale entry must be replaced, not added to.
        o.InstalledSkins = {"stale"};
        Settings::LoadInstalledSkins(o, home.path());
        QCOMPARE(o.InstalledSkins, skins);
    }
};

// Runs the tests with a console application, without a GUI.
QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
