// What the player sees while the client waits for a page of the web host:
// the window keeps repainting, the wait ends at the page bound counted from
// the start, however the host dribbles its answer, the player's clicks and
// keys are kept for afterwards, and a close of the window is served at once.
#include "packs/PackCatalog.h"
#include "platform/UrlDownload.h"
#include "tests/fixtures/WebHost.h"
#include "tests/packs/InstallFixture.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <functional>

namespace {

class PaintCounter : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override { ++paints; }
};

// A window with a button and a field, that tells when it is asked to close.
class InputWindow : public QWidget
{
public:
    InputWindow()
    {
        auto *layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("Refresh"), this);
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the field
        field = new QLineEdit(this);
        layout->addWidget(button);
        layout->addWidget(field);
        resize(240, 120);
    }
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    std::function<void()> closing;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (closing)
            closing();
        event->accept();
    }
};

// A click as the window system gives it: to the window, not the widget.
void windowClick(QWidget *w)
{
    QWindow *window = w->window()->windowHandle();
    QTest::mouseClick(window, Qt::LeftButton, {}, w->mapTo(w->window(), w->rect().center()));
}

} // namespace

class tst_PageWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { UrlDownload::setDefaultTimeout(0); }

    void windowRepaintsWhileAPageIsAwaited()
    {
        WebHost web;
        QVERIFY(web.listen());
        web.stall("/qx_mappacks.php");
        PaintCounter window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int before = -1;
        int during = -1;
        QTimer::singleShot(100, &window, [&] {
            before = window.paints;
            window.update();
        });
        QTimer::singleShot(400, &window, [&] { during = window.paints; });
        QByteArray body;
        const UrlDownload::Result r = UrlDownload::fetch(web.url("/qx_mappacks.php"), &body, 800);
        QVERIFY(!r.ok && r.timedOut);
        QVERIFY(before >= 0 && during >= 0);
        QVERIFY2(during > before, "the window must repaint while the page is awaited");
    }

    // The catalogue page sent a byte a time: the list is empty after the
    // page bound, counted from the opener's click, not from the last byte.
    void slowCatalogueEndsAtTheBound_data()
    {
        QTest::addColumn<QByteArray>("route");
        QTest::newRow("a byte a time") << QByteArray("trickle body");
        QTest::newRow("a header line at a time") << QByteArray("trickle head");
        QTest::newRow("nothing") << QByteArray("stall");
    }
    void slowCatalogueEndsAtTheBound()
    {
        QFETCH(QByteArray, route);
        InstallTest::Fixture files;
        WebHost web;
        QVERIFY(web.listen());
        Ini::WriteIni(files.client(QStringLiteral("qx.ini")), "general", "webhost", web.hostAndPort());
        web.serve("/qx_mappacks.php",
                  WebHost::hostile(route, "A<br>a.zip<br>00000001<br>a pack<br>END<br>", 100));
        UrlDownload::setDefaultTimeout(1000);
        PackCatalog catalog(PackCatalog::Kind::Mappacks, files.setup, files.packs);
        QElapsedTimer clock;
        clock.start();
        catalog.Fetch();
        QVERIFY(clock.elapsed() >= 900);
        QVERIFY2(clock.elapsed() < 2500, "the page bound counts from the start");
        QCOMPARE(catalog.Count(), 0);
    }

    // Clicks and keys that come while a page is awaited are handled after
    // the wait, in their order; a close is handled inside it and ends it,
    // as the exit does (every wait cancelled), and then nothing the player
    // did meanwhile runs.
    void inputKeptCloseServed_data()
    {
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("hide");
        QTest::newRow("input only: handed back afterwards") << false << false;
        QTest::newRow("a close after the input: served at once, the input dropped") << true << false;
        QTest::newRow("the window hidden meanwhile: its clicks dropped") << false << true;
    }
    void inputKeptCloseServed()
    {
        QFETCH(bool, close);
        QFETCH(bool, hide);
        WebHost web;
        QVERIFY(web.listen());
        web.stall("/qxserver/list.php");
        InputWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.field->setFocus();
        QTRY_VERIFY(window.field->hasFocus());
        int clicks = 0;
        QObject::connect(window.button, &QPushButton::clicked, [&] { ++clicks; });
        bool waiting = false;
        int clicksInside = -1;
        QString textInside;
        bool closedInside = false;
        window.closing = [&] {
            closedInside = waiting;
            UrlDownload::cancelAll(); // as the client's exit does
        };
        QTimer::singleShot(50, &window, [&] {
            windowClick(window.button);
            QTest::keyClick(window.windowHandle(), 'a');
            QTest::keyClick(window.windowHandle(), 'b');
            windowClick(window.button);
            clicksInside = clicks;
            textInside = window.field->text();
            if (close)
                window.windowHandle()->close();
            if (hide)
                window.hide();
        });
        QElapsedTimer clock;
        clock.start();
        waiting = true;
        const UrlDownload::Result r = UrlDownload::fetch(web.url("/qxserver/list.php"), nullptr, 5000);
        waiting = false;
        QCOMPARE(clicksInside, 0);
        QCOMPARE(textInside, QString());
        if (close) {
            QVERIFY(closedInside);
            QVERIFY(r.cancelled);
            QVERIFY2(clock.elapsed() < 4000, "the close ends the wait at once");
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(clicks, 0);
            QCOMPARE(window.field->text(), QString());
        } else if (hide) {
            QVERIFY(r.timedOut);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(clicks, 0);
        } else {
            QVERIFY(r.timedOut);
            QTRY_COMPARE(clicks, 2);
            QTRY_COMPARE(window.field->text(), QStringLiteral("ab"));
        }
    }
};

QTEST_MAIN(tst_PageWait)
#include "tst_pagewait.moc"
