/*
 * Tests the widget dialog layer and the window-look helpers: colour from BGR integers, window
 * opacity, tree backgrounds, and how WidgetDialogs and ClosingDialogs show, answer and close
 * message and input boxes. A test of a waiting call arms whenModal before that call, because the
 * call blocks in its own event loop and only a timer firing inside that loop can reach the box.
 * Boxes opened without waiting are reached through openBoxes() instead, and their answers arrive
 * through callbacks. ClosingDialogs wraps a WidgetDialogs; once closed, the tests expect every
 * question to be answered at once with its buttons' "no" and nothing shown.
 */
#include "platform/ClosingDialogs.h"
#include "platform/ui/WidgetDialogs.h"
#include "platform/ui/WindowLooks.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Acts on the next modal box once it is up; gives up after a few seconds.
void whenModal(std::function<void(QWidget *)> act)
{
    // The timer has no parent and removes itself with deleteLater once it acts or gives up;
    // polling every 10 ms, 300 tries give up after about 3 s.
    auto *timer = new QTimer;
    // The lambda is copied into the connection and is not mutable, so the try count lives behind a
    // shared pointer that it can still increment.
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        // Whatever modal widget is on top is passed on, so each caller checks its type with
        // qobject_cast itself.
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->deleteLater();
            act(w);
        } else if (++*tries > 300) {
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace

// Registered so that Buttons and Answer can be typed Qt Test data columns, as
// oneOpenBoxCloses_data uses them; the other tables pass them as int.
Q_DECLARE_METATYPE(Dialogs::Buttons)
Q_DECLARE_METATYPE(Dialogs::Answer)

class TstPlatformUi : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void colourFromBgr();
    void windowAlpha_data();
    void windowAlpha();
    void treeBackColor();
    void messageAnswers_data();
    void messageAnswers();
    void messageTextIsPlain();
    void inputAnswers();
    void messageIcons_data();
    void messageIcons();
    void openDoesNotWait();
    void oneOpenBoxCloses_data();
    void oneOpenBoxCloses();
    void closedWhileBoxesShow_data();
    void closedWhileBoxesShow();
    void waitingBoxBlocksWindowsThatTakeInput_data();
    void waitingBoxBlocksWindowsThatTakeInput();
};

void TstPlatformUi::colourFromBgr()
{
    // The integer is read as 0xBBGGRR: 0x2D2200 has red 0x00, green 0x22 = 34 and blue 0x2D = 45.
    QCOMPARE(ColourFromBgr(0x2D2200), QColor(0, 34, 45));
    QCOMPARE(ColourFromBgr(16777215), QColor(255, 255, 255));
    // -1 is expected to come out white, the same as 16777215 (0xFFFFFF).
    QCOMPARE(ColourFromBgr(-1), QColor(255, 255, 255));
}

void TstPlatformUi::windowAlpha_data()
{
    QTest::addColumn<int>("opacity");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("expected");
    QTest::newRow("solid") << 255 << true << 1.0;
    QTest::newRow("clear") << 0 << true << 0.0;
    // 128 / 255.0 is about 0.502; the check allows 0.01 either way.
    QTest::newRow("half") << 128 << true << 128 / 255.0;
    // Out-of-range values are refused and leave the widget at a new widget's opacity of 1.0.
    QTest::newRow("too high") << 256 << false << 1.0;
    QTest::newRow("negative") << -1 << false << 1.0;
}

void TstPlatformUi::windowAlpha()
{
    QFETCH(int, opacity);
    QFETCH(bool, ok);
    QFETCH(double, expected);
    QWidget w;
    // Narrowing to qint16 keeps 256 and -1 as they are, so they reach SetWindowAlpha outside 0 to
    // 255.
    QCOMPARE(SetWindowAlpha(&w, qint16(opacity)), ok);
    QVERIFY(qAbs(w.windowOpacity() - expected) < 0.01);
    QVERIFY(!SetWindowAlpha(nullptr, 10));
}

void TstPlatformUi::treeBackColor()
{
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, {QStringLiteral("hut")});
    // A child item is added so the test sees that the colour reaches items below the top level.
    new QTreeWidgetItem(root, {QStringLiteral("player")});
    SetTreeViewBackColor(&tree, 0x2D2200);
    // Both the view's Base palette role and each item's column-0 background are expected to carry
    // the converted colour.
    QCOMPARE(tree.palette().color(QPalette::Base), QColor(0, 34, 45));
    QCOMPARE(root->child(0)->background(0).color(), QColor(0, 34, 45));
}

void TstPlatformUi::messageAnswers_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("press");  // QMessageBox::StandardButton, 0: Escape
    QTest::addColumn<int>("answer");
    using B = Dialogs::Buttons;
    using A = Dialogs::Answer;
    QTest::newRow("ok") << int(B::Ok) << int(QMessageBox::Ok) << int(A::Ok);
    QTest::newRow("yes") << int(B::YesNo) << int(QMessageBox::Yes) << int(A::Yes);
    QTest::newRow("no") << int(B::YesNo) << int(QMessageBox::No) << int(A::No);
    QTest::newRow("retry") << int(B::RetryCancel) << int(QMessageBox::Retry) << int(A::Retry);
    QTest::newRow("cancel") << int(B::OkCancel) << int(QMessageBox::Cancel) << int(A::Cancel);
    // Escape gives the box's cancelling answer: Cancel where there is one, No on a Yes/No box.
    QTest::newRow("escape on ok/cancel") << int(B::OkCancel) << 0 << int(A::Cancel);
    QTest::newRow("escape on yes/no") << int(B::YesNo) << 0 << int(A::No);
    QTest::newRow("yes/no/cancel: cancel") << int(B::YesNoCancel) << int(QMessageBox::Cancel) << int(A::Cancel);
}

void TstPlatformUi::messageAnswers()
{
    QFETCH(int, buttons);
    QFETCH(int, press);
    QFETCH(int, answer);
    WidgetDialogs dialogs;
    // Armed before message() because that call blocks until the box is answered; the timer fires
    // inside its event loop.
    whenModal([press](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        if (press == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else if (QAbstractButton *b = box->button(QMessageBox::StandardButton(press)))
            b->click();
    });
    // The answer is compared as an int, to match the int column.
    QCOMPARE(int(dialogs.message(QStringLiteral("Question?"), QStringLiteral("Zorbel"), Dialogs::Buttons(buttons))),
             answer);
}

void TstPlatformUi::messageTextIsPlain()
{
    WidgetDialogs dialogs;
    // Starts as RichText so that the check fails if the box was never seen.
    Qt::TextFormat format = Qt::RichText;
    QString shown;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        format = box->textFormat();
        shown = box->text();
        box->button(QMessageBox::Ok)->click();
    });
    // Markup in the text must be shown as written, not rendered.
    dialogs.message(QStringLiteral("<b>not bold</b>"));
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(shown, QStringLiteral("<b>not bold</b>"));
}

void TstPlatformUi::inputAnswers()
{
    WidgetDialogs dialogs;
    whenModal([](QWidget *w) {
        auto *d = qobject_cast<QInputDialog *>(w);
        if (!d)
            return;
        // The default "dflt" is replaced before accepting, so the returned text must come from the
        // dialog and not from the default.
        d->setTextValue(QStringLiteral("typed"));
        d->accept();
    });
    QCOMPARE(dialogs.input(QStringLiteral("Name?"), QString(), QStringLiteral("dflt")),
             std::optional<QString>(QStringLiteral("typed")));
    // A second waiter for the second call; the first removed itself after acting.
    whenModal([](QWidget *w) {
        if (auto *d = qobject_cast<QInputDialog *>(w))
            d->reject();
    });
    // A rejected input gives an empty optional, not an empty string.
    QCOMPARE(dialogs.input(QStringLiteral("Name?")), std::optional<QString>());
}

void TstPlatformUi::messageIcons_data()
{
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("shown");
    using B = Dialogs::Buttons;
    using I = Dialogs::Icon;
    // With Icon::Default the icon follows the buttons: Information for Ok alone, Question for
    // Yes/No.
    QTest::newRow("ok, default") << int(B::Ok) << int(I::Default) << int(QMessageBox::Information);
    QTest::newRow("yes/no, default") << int(B::YesNo) << int(I::Default) << int(QMessageBox::Question);
    QTest::newRow("retry/cancel, none") << int(B::RetryCancel) << int(I::None) << int(QMessageBox::NoIcon);
    QTest::newRow("yes/no/cancel, warning") << int(B::YesNoCancel) << int(I::Warning) << int(QMessageBox::Warning);
}

void TstPlatformUi::messageIcons()
{
    QFETCH(int, buttons);
    QFETCH(int, icon);
    QFETCH(int, shown);
    WidgetDialogs dialogs;
    // -1 matches no QMessageBox icon, so a box never seen fails the compare.
    int seen = -1;
    whenModal([&seen](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box)
            return;
        seen = int(box->icon());
        box->reject();
    });
    dialogs.message(QStringLiteral("Which icon?"), QString(), Dialogs::Buttons(buttons), Dialogs::Icon(icon));
    QCOMPARE(seen, shown);
}

// A box opened without waiting: the call returns with the box on screen, not
// modal; the answer arrives when the user clicks.
void TstPlatformUi::openDoesNotWait()
{
    WidgetDialogs dialogs;
    QList<Dialogs::Answer> answers;
    dialogs.open(QStringLiteral("<b>broken</b>"), QString(), Dialogs::Buttons::Ok, Dialogs::Icon::Default,
                 [&answers](Dialogs::Answer a) { answers.append(a); });
    // open() returns with its box already listed.
    QCOMPARE(dialogs.openBoxes().size(), 1);
    QMessageBox *box = dialogs.openBoxes().first();
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QCOMPARE(box->textFormat(), Qt::PlainText);
    // No answer before a click: the callback fires only on the choice made in the box.
    QVERIFY(answers.isEmpty());
    box->button(QMessageBox::Ok)->click();
    QCOMPARE(answers, QList<Dialogs::Answer>{Dialogs::Answer::Ok});
    // The answer came at once on the click, but the box leaves the list only later, through the
    // event loop, hence the retrying check.
    QTRY_VERIFY(dialogs.openBoxes().isEmpty());

    // Escape on an open Retry/Cancel box is its Cancel; a box still open when
    // the dialogs go is closed with them.
    dialogs.open(QStringLiteral("again?"), QString(), Dialogs::Buttons::RetryCancel, Dialogs::Icon::None,
                 [&answers](Dialogs::Answer a) { answers.append(a); });
    // The box is not modal, so the key goes to it directly instead of through whenModal.
    QTest::keyClick(dialogs.openBoxes().first(), Qt::Key_Escape);
    QCOMPARE(answers.last(), Dialogs::Answer::Cancel);
    dialogs.open(QStringLiteral("left open"));
    QCOMPARE(dialogs.openBoxes().size(), 1);
}

// One box opened without waiting is closed by its id, as its title bar
// would: its answer is the "no" of its buttons, the other box stays.
void TstPlatformUi::oneOpenBoxCloses_data()
{
    QTest::addColumn<Dialogs::Buttons>("buttons");
    QTest::addColumn<Dialogs::Answer>("no");
    QTest::newRow("ok") << Dialogs::Buttons::Ok << Dialogs::Answer::Ok;
    QTest::newRow("yes or no") << Dialogs::Buttons::YesNo << Dialogs::Answer::No;
    QTest::newRow("retry or cancel") << Dialogs::Buttons::RetryCancel << Dialogs::Answer::Cancel;
}

void TstPlatformUi::oneOpenBoxCloses()
{
    QFETCH(Dialogs::Buttons, buttons);
    QFETCH(Dialogs::Answer, no);
    WidgetDialogs boxes;
    // ClosingDialogs works through boxes, whose openBoxes() list is what this test inspects.
    ClosingDialogs dialogs(boxes);
    QList<Dialogs::Answer> answers;
    const Dialogs::BoxId first = dialogs.open(QStringLiteral("first"), QString(), buttons, Dialogs::Icon::Default,
                                              [&answers](Dialogs::Answer a) { answers.append(a); });
    const Dialogs::BoxId second = dialogs.open(QStringLiteral("second"));
    // Ids are non-zero and distinct; 0 is used below as an id that names no box.
    QVERIFY(first != 0 && second != 0 && first != second);
    QCOMPARE(boxes.openBoxes().size(), 2);

    dialogs.close(first);
    // The callback gets the buttons' "no": Ok for an Ok box, No for Yes/No, Cancel for
    // Retry/Cancel.
    QCOMPARE(answers, QList<Dialogs::Answer>{no});
    QCOMPARE(boxes.openBoxes().size(), 1);
    QCOMPARE(boxes.openBoxes().first()->text(), QStringLiteral("second"));
    // Gone already: nothing more happens.
    dialogs.close(first);
    dialogs.close(0);
    QCOMPARE(answers.size(), 1);
    QCOMPARE(boxes.openBoxes().size(), 1);
    // A box the user closed is gone for its id too.
    boxes.openBoxes().first()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(boxes.openBoxes().isEmpty());
    dialogs.close(second);
}

// The program ends while a box waits for its answer (a message or an input)
// and another is open: both go at once, the waiting call returns the "no" of
// its buttons (or no text), the open box's answer is dropped, and no box
// shows after that.
void TstPlatformUi::closedWhileBoxesShow_data()
{
    QTest::addColumn<bool>("input");
    QTest::newRow("a message waits") << false;
    QTest::newRow("an input waits") << true;
}

void TstPlatformUi::closedWhileBoxesShow()
{
    QFETCH(bool, input);
    WidgetDialogs boxes;
    ClosingDialogs dialogs(boxes);
    QList<Dialogs::Answer> answers;
    dialogs.open(QStringLiteral("broken"), QString(), Dialogs::Buttons::YesNo, Dialogs::Icon::Default,
                 [&answers](Dialogs::Answer a) { answers.append(a); });
    // Kept so that, after close(), the test can see this box was hidden and not left up.
    QMessageBox *open = boxes.openBoxes().first();
    QWidget *waiting = nullptr;
    // Fires inside the waiting call's event loop: close() from there must end that call and take
    // down the non-waiting box too.
    whenModal([&](QWidget *w) {
        waiting = w;
        dialogs.close();
    });
    if (input) {
        // Although a default text is given, the closed input returns nullopt.
        QCOMPARE(dialogs.input(QStringLiteral("Name?"), QString(), QStringLiteral("typed")), std::nullopt);
    } else {
        QCOMPARE(dialogs.message(QStringLiteral("Download?"), QString(), Dialogs::Buttons::YesNo),
                 Dialogs::Answer::No);
    }
    // The waiting box did show, so the call returned through close() and not before showing.
    QVERIFY(waiting);
    QVERIFY(dialogs.closed());
    QVERIFY(!open->isVisible());
    QVERIFY(boxes.openBoxes().isEmpty());
    // Lets any queued event of the dropped box run before checking that its callback never fired.
    QCoreApplication::processEvents();
    QVERIFY(answers.isEmpty());

    // Asked after the end: answered at once (a box shown would wait for
    // good), nothing on screen.
    QCOMPARE(dialogs.message(QStringLiteral("Server file not found!")), Dialogs::Answer::Ok);
    QCOMPARE(dialogs.message(QStringLiteral("Retry?"), QString(), Dialogs::Buttons::RetryCancel),
             Dialogs::Answer::Cancel);
    QCOMPARE(dialogs.input(QStringLiteral("Name?")), std::nullopt);
    dialogs.open(QStringLiteral("later"));
    QVERIFY(boxes.openBoxes().isEmpty());
    // Any visible top-level dialog would be a box shown after the end.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!w->isVisible() || !qobject_cast<QDialog *>(w));
}

// The last two test functions are defined after this, but they are declared in the class, so the
// runner still finds them.
QTEST_MAIN(TstPlatformUi)
#include "tst_platformui.moc"

void TstPlatformUi::waitingBoxBlocksWindowsThatTakeInput_data()
{
    QTest::addColumn<bool>("takesNoInput");
    QTest::addColumn<int>("clicks");
    QTest::newRow("a window that takes input: blocked") << false << 0;
    QTest::newRow("only windows that take none (the start-up window): none blocked") << true << 1;
}

// A window on screen while a box waits: a click given to it the way the
// window system gives it (and so a close from its title bar) reaches it
// only when no window on screen takes input.
void TstPlatformUi::waitingBoxBlocksWindowsThatTakeInput()
{
    QFETCH(bool, takesNoInput);
    QFETCH(int, clicks);
    QWidget window;
    // In the second row this is the only window on screen and it is marked as taking no input, so
    // the click is expected to go through.
    window.setProperty(WidgetDialogs::TakesNoInput, takesNoInput);
    auto *button = new QPushButton(QStringLiteral("probe"), &window);
    window.resize(200, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
    WidgetDialogs dialogs;
    int clickedMeanwhile = -1;
    whenModal([&](QWidget *box) {
        // Sent to the QWindow rather than the widget, so it meets the same modal blocking as a
        // click from the window system; the button's centre is in window coordinates because the
        // button is a direct child.
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        // Read before Escape closes the box, so it counts only clicks given while the box was
        // modal.
        clickedMeanwhile = clicked;
        QTest::keyClick(box, Qt::Key_Escape);
    });
    dialogs.message(QStringLiteral("Wait"));
    // 0 when the click was blocked, 1 when it got through.
    QCOMPARE(clickedMeanwhile, clicks);
}
