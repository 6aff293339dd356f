// What the player sees while the client waits for a page of the web host:
// the window keeps repainting, the wait ends at the page bound counted from
// the start, however the host dribbles its answer, the pointer shows the
// busy cursor, the player's clicks and keys are dropped (never handed back
// afterwards), and a close of the window is served at once.
#include "packs/PackCatalog.h"
#include "platform/UrlDownload.h"
#include "platform/ui/PageWaitGate.h"
#include "tests/fixtures/WebHost.h"
#include "tests/packs/InstallFixture.h"

#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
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

    // Clicks and keys that come while a page is awaited are dropped: they
    // would act on a screen the page is about to change. A close is handled
    // inside the wait and ends it, as the exit does (every wait cancelled).
    // Once the wait is over the same input acts again.
    void inputDroppedCloseServed_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("clicks and keys: dropped, not handed back") << "input";
        QTest::newRow("a close after the input: served at once") << "input close";
        QTest::newRow("a press during the wait, its release after it: no click") << "press";
    }
    void inputDroppedCloseServed()
    {
        QFETCH(QString, during);
        const bool close = during.contains(QLatin1String("close"));
        PageWaitGate gate;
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
        bool busy = false;
        bool closedInside = false;
        window.closing = [&] {
            closedInside = waiting;
            UrlDownload::cancelAll(); // as the client's exit does
        };
        const QPoint buttonAt = window.button->geometry().center();
        QTimer::singleShot(50, &window, [&] {
            busy = gate.waiting() && QGuiApplication::overrideCursor()
                && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            if (during == QLatin1String("press")) {
                QTest::mousePress(window.windowHandle(), Qt::LeftButton, {}, buttonAt);
                return;
            }
            windowClick(window.button);
            QTest::keyClick(window.windowHandle(), 'a');
            QTest::keyClick(window.windowHandle(), 'b');
            windowClick(window.button);
            if (close)
                window.windowHandle()->close();
        });
        QElapsedTimer clock;
        clock.start();
        waiting = true;
        const UrlDownload::Result r = UrlDownload::fetch(web.url("/qxserver/list.php"), nullptr, close ? 5000 : 800);
        waiting = false;
        if (close) {
            QVERIFY(closedInside);
            QVERIFY(r.cancelled);
            QVERIFY2(clock.elapsed() < 4000, "the close ends the wait at once");
        } else {
            QVERIFY(r.timedOut);
        }
        if (during == QLatin1String("press"))
            QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, buttonAt);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(clicks, 0);
        QCOMPARE(window.field->text(), QString());
        QVERIFY(busy);
        QVERIFY(!gate.waiting());
        QVERIFY(!QGuiApplication::overrideCursor());
        if (close)
            return;
        // Given now, the same input acts.
        windowClick(window.button);
        QTest::keyClick(window.windowHandle(), 'c');
        QCOMPARE(clicks, 1);
        QCOMPARE(window.field->text(), QStringLiteral("c"));
    }
};

QTEST_MAIN(tst_PageWait)
#include "tst_pagewait.moc"
