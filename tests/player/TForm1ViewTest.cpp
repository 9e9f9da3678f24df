// Scale modes, full screen and back, the Esc hook and the panel's resize.

#include "TForm1Fixture.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QWindow>

namespace florvane::test {
namespace {

// Records, in order, every property change the view handlers make, each with
// a snapshot of the border at that moment (flag changes send no event).
class ViewRecorder : public QObject {
public:
    // Installs itself as an event filter on the form, menu, seek bar and movie, so it sees their
    // events before those widgets handle them.
    ViewRecorder(TForm1& form, EngineRecord& engine) : form_(form), engine_(engine)
    {
        form.installEventFilter(this);
        form.MainMenu1->installEventFilter(this);
        form.TrackBar1->installEventFilter(this);
        form.ShockwaveFlash1->installEventFilter(this);
    }

    // Each entry reads "<what> [<border>]", with the border style sampled when the entry was
    // written.
    QStringList log;
    // Counts Hide events on the movie; the tests treat each one as a reshow of the movie.
    int reshows = 0;
    int movieEscPresses = 0; // Esc key events that reached the movie
    int movieEscReleases = 0;

    // Scale calls seen by the engine since the recorder started.
    QStringList scaleCalls() const { return engine_.calls.mid(engineStart_).filter(QStringLiteral("scale")); }

protected:
    // Engine scale calls send no event, so each filtered event compares the engine's scale-call
    // count with the last one seen. A new count logs only the latest call, tagged with the border
    // at that moment. Two calls between events therefore give one entry.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QString border = form_.BorderStyle() == TForm1::bsNone ? QStringLiteral("none") : QStringLiteral("sizeable");
        const int scaleCount = scaleCalls().size();
        // lastScaleCount_ starts at 0 while scaleCalls counts only from engineStart_, so the first
        // scale after construction is always logged.
        if (scaleCount != lastScaleCount_) {
            lastScaleCount_ = scaleCount;
            log << QStringLiteral("%1 [%2]").arg(scaleCalls().last(), border);
        }
        // A parent change on the menu logs "on" or "off" depending on whether the menu still has a
        // parent widget.
        if (watched == form_.MainMenu1 && event->type() == QEvent::ParentChange)
            log << QStringLiteral("menu %1 [%2]").arg(form_.MainMenu1->parentWidget() ? "on" : "off", border);
        else if (watched == form_.TrackBar1 && event->type() == QEvent::Resize)
            log << QStringLiteral("bar %1 [%2]").arg(form_.TrackBar1->height()).arg(border);
        else if (watched == &form_ && event->type() == QEvent::WindowStateChange)
            log << QStringLiteral("%1 [%2]").arg(form_.WindowState() == TForm1::wsMaximized ? "maximized" : "normal", border);
        else if (watched == form_.ShockwaveFlash1 && event->type() == QEvent::Hide)
            ++reshows;
        else if (watched == form_.ShockwaveFlash1 && isEsc(event, QEvent::KeyPress))
            ++movieEscPresses;
        else if (watched == form_.ShockwaveFlash1 && isEsc(event, QEvent::KeyRelease))
            ++movieEscReleases;
        // Nothing is consumed, so the watched widgets still receive every event; the Alt+Esc test
        // relies on the movie getting its keys.
        return false;
    }

private:
    // Checks the type before the cast, so only real key events are read as QKeyEvent.
    static bool isEsc(QEvent* event, QEvent::Type type)
    {
        // Returns true only for Esc events of the given type.
        return event->type() == type && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    }

    TForm1& form_;
    EngineRecord& engine_;
    // Initialised after engine_ because of declaration order, so it records how many engine calls
    // came before the recorder.
    int engineStart_ = static_cast<int>(engine_.calls.size());
    int lastScaleCount_ = 0;
};

class View : public TForm1Test {
protected:
    // The recorder is built after the form is shown, so the events of the first show and the
    // engine calls made during it stay out of the log.
    void start(bool seekBar)
    {
        // The second field carries the seekBar flag as "1" or "0".
        makeForm(FieldValues{{11, "m.swf"}, {18, seekBar ? "1" : "0"}});
        showForm();
        recorder = std::make_unique<ViewRecorder>(*form, *engine);
    }

    // Real key input reaches the native window first, then the widgets.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWindow* window = QGuiApplication::focusWindow();
        ASSERT_NE(window, nullptr);
        // The key goes through the focused native window, so the form's key hook sees it as it
        // would see real input.
        QTest::keyClick(window, static_cast<Qt::Key>(key), modifiers);
    }

    // The frame-by-frame log without the scale calls, for the order checks.
    QStringList propertyLog() const
    {
        // Drops the "scale ..." entries but keeps the menu, bar and window-state entries in their
        // order.
        QStringList out;
        for (const QString& entry : recorder->log) {
            if (!entry.startsWith(QStringLiteral("scale")))
                out << entry;
        }
        return out;
    }

    std::unique_ptr<ViewRecorder> recorder;
};

// N6Click must first scale with the border still sizeable, then detach the menu, then (with the
// border now none) shrink the bar to 0, then maximise. The border therefore changes between
// detaching the menu and resizing the bar.
TEST_F(View, FullScreenChangesPropertiesInItsOrder)
{
    start(true);
    form->N6Click();
    QApplication::processEvents();

    // On failure the whole log is printed, so a wrong order can be read off directly.
    ASSERT_GE(recorder->log.size(), 4) << recorder->log.join('\n').toStdString();
    EXPECT_EQ(recorder->log.mid(0, 4),
              QStringList({"scale 3 [sizeable]", "menu off [sizeable]", "bar 0 [none]", "maximized [none]"}));
    EXPECT_FALSE(form->MenuAttached());
    EXPECT_FALSE(form->MainMenu1->isVisible());
    EXPECT_EQ(form->BorderStyle(), TForm1::bsNone);
    EXPECT_EQ(form->TrackBar1->height(), 0);
    EXPECT_EQ(form->WindowState(), TForm1::wsMaximized);
    // Full-screen state, so that window managers cover desktop panels too.
    EXPECT_TRUE(form->isFullScreen());
    EXPECT_EQ(form->frameGeometry(), QRect(0, 0, 1920, 1080));
    // The movie is shown afresh with the focus, and the window stays active.
    EXPECT_GE(recorder->reshows, 1);
    EXPECT_TRUE(form->ShockwaveFlash1->hasFocus());
    EXPECT_TRUE(form->isActiveWindow());
    // The seek bar stays there, only without height, and Timer1 keeps going.
    EXPECT_FALSE(form->TrackBar1->isHidden());
    EXPECT_TRUE(form->Timer1->isActive());
}

// Leaving full screen must undo the steps in reverse order, with the border already sizeable at
// every step. The scale mode entered on the way in must be kept.
TEST_F(View, EscFromFullScreenChangesPropertiesInItsOrderAndKeepsScaleMode)
{
    start(true);
    // Taken before full screen so the restore can be compared with the original frame.
    const QRect normal = form->frameGeometry();
    form->N6Click();
    QApplication::processEvents();
    // Cleared so that only the exit's entries are checked.
    recorder->log.clear();

    press(Qt::Key_Escape);
    QApplication::processEvents();

    const QStringList log = propertyLog();
    ASSERT_GE(log.size(), 3) << log.join('\n').toStdString();
    EXPECT_EQ(log.mid(0, 3), QStringList({"bar 23 [sizeable]", "menu on [sizeable]", "normal [sizeable]"}));
    EXPECT_TRUE(form->MenuAttached());
    EXPECT_TRUE(form->MainMenu1->isVisible());
    EXPECT_EQ(form->BorderStyle(), TForm1::bsSizeable);
    EXPECT_EQ(form->TrackBar1->height(), 23);
    EXPECT_EQ(form->WindowState(), TForm1::wsNormal);
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_EQ(form->frameGeometry(), normal);
    EXPECT_EQ(engine->scaleMode, 3);
    EXPECT_TRUE(form->ShockwaveFlash1->hasFocus());
    // Zero presses at the movie means the hook consumed Esc before any widget saw it.
    EXPECT_EQ(recorder->movieEscPresses, 0);
}

// With the option off the bar starts at 20, and Esc leaves it at 0. These checks run without
// processing events, so each change must happen synchronously.
TEST_F(View, SeekBarHeightWithOptionOff)
{
    start(false);
    EXPECT_EQ(form->TrackBar1->height(), 20);
    form->N6Click();
    EXPECT_EQ(form->TrackBar1->height(), 0);
    press(Qt::Key_Escape);
    EXPECT_EQ(form->TrackBar1->height(), 0);
}

// Esc in normal view must only give the focus back to the movie and reshow it once, with no
// property entry and no geometry change.
TEST_F(View, EscInNormalViewOnlyReshowsTheMovie)
{
    start(true);
    const QRect before = form->frameGeometry();
    // The bar needs a focus policy, otherwise setFocus would leave the focus where it was.
    form->TrackBar1->setFocusPolicy(Qt::StrongFocus);
    form->TrackBar1->setFocus(); // somewhere else than the movie
    recorder->reshows = 0;

    press(Qt::Key_Escape);
    QApplication::processEvents();

    EXPECT_TRUE(propertyLog().isEmpty()) << propertyLog().join('\n').toStdString();
    EXPECT_EQ(recorder->reshows, 1);
    EXPECT_TRUE(form->ShockwaveFlash1->hasFocus());
    EXPECT_EQ(form->frameGeometry(), before);
    EXPECT_EQ(recorder->movieEscPresses, 0);
}

// The window is maximised without N6Click, and Esc must still return it to the normal frame with
// the menu, border and 23-pixel bar.
TEST_F(View, EscRestoresWindowMaximisedByItsOwnButton)
{
    start(true);
    const QRect normal = form->frameGeometry();
    form->showMaximized(); // as the title bar's button does
    QApplication::processEvents();
    ASSERT_TRUE(form->isMaximized());

    press(Qt::Key_Escape);
    QApplication::processEvents();

    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->frameGeometry(), normal);
    EXPECT_TRUE(form->MenuAttached());
    EXPECT_EQ(form->BorderStyle(), TForm1::bsSizeable);
    EXPECT_EQ(form->TrackBar1->height(), 23);
    EXPECT_TRUE(form->ShockwaveFlash1->hasFocus());
}

// The last QKeyEvent argument marks every press after the first as an autorepeat. Each one must
// still be accepted and give its own reshow.
TEST_F(View, HeldEscRunsAgainForEveryRepeat)
{
    start(true);
    recorder->reshows = 0;
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), i > 0);
        EXPECT_TRUE(QCoreApplication::sendEvent(window, &repeat));
        EXPECT_TRUE(repeat.isAccepted());
    }
    EXPECT_EQ(recorder->reshows, 3);
    EXPECT_EQ(recorder->movieEscPresses, 0);
}

// Esc with Alt is not taken by the hook, so full screen stays. keyClick sends a press and a
// release, and the extra keyRelease adds a second release, which gives the expected 1 and 2.
TEST_F(View, AltEscAndKeyReleasesPassOn)
{
    start(true);
    form->N6Click();
    QApplication::processEvents();
    recorder->reshows = 0;

    press(Qt::Key_Escape, Qt::AltModifier);
    QWindow* window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr);
    QTest::keyRelease(window, Qt::Key_Escape);

    // Still in full screen, and the movie got the key.
    EXPECT_EQ(form->BorderStyle(), TForm1::bsNone);
    EXPECT_FALSE(form->MenuAttached());
    EXPECT_EQ(recorder->reshows, 0);
    EXPECT_EQ(recorder->movieEscPresses, 1);
    EXPECT_EQ(recorder->movieEscReleases, 2);
}

// The first Ctrl+F enters full screen with one "scale 3". A second Ctrl+F while the menu is
// detached adds no scale call. After Esc brings the menu back, Ctrl+F works again, and scaleCalls,
// which counts from the recorder's start, ends with two entries.
TEST_F(View, CtrlFWorksOnlyWhileTheMenuIsOn)
{
    start(true);
    press(Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(form->BorderStyle(), TForm1::bsNone) << "Ctrl+F did not enter full screen";
    const QStringList scalesInFullScreen = recorder->scaleCalls();

    press(Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(recorder->scaleCalls(), scalesInFullScreen);
    EXPECT_EQ(recorder->scaleCalls(), QStringList({"scale 3"}));

    press(Qt::Key_Escape);
    QApplication::processEvents();
    press(Qt::Key_F, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(form->BorderStyle(), TForm1::bsNone);
    EXPECT_EQ(recorder->scaleCalls(), QStringList({"scale 3", "scale 3"}));
}

// Pairs a menu action's object name with the mode the engine must receive.
struct ScaleCommand {
    const char* item;
    int mode;
};

class ScaleCommands : public View, public ::testing::WithParamInterface<ScaleCommand> {};

// Triggering an item must cause exactly one scale call with its mode, no reshow, no focus move off
// the seek bar, no property entry and no geometry change.
TEST_P(ScaleCommands, SetTheModeAndNothingElse)
{
    start(true);
    form->TrackBar1->setFocusPolicy(Qt::StrongFocus);
    form->TrackBar1->setFocus();
    recorder->reshows = 0;
    const QRect before = form->frameGeometry();

    QAction* item = form->findChild<QAction*>(QString::fromLatin1(GetParam().item));
    ASSERT_NE(item, nullptr);
    item->trigger();

    EXPECT_EQ(recorder->scaleCalls(), QStringList({QStringLiteral("scale %1").arg(GetParam().mode)}));
    EXPECT_EQ(form->ShockwaveFlash1->ScaleMode(), GetParam().mode);
    EXPECT_EQ(recorder->reshows, 0);
    EXPECT_TRUE(form->TrackBar1->hasFocus());
    EXPECT_TRUE(propertyLog().isEmpty());
    EXPECT_EQ(form->frameGeometry(), before);
}

// The item name becomes the test name suffix; N7 and N1001 both expect mode 3.
INSTANTIATE_TEST_SUITE_P(Items, ScaleCommands,
                         ::testing::Values(ScaleCommand{"N2", 0}, ScaleCommand{"N3", 1}, ScaleCommand{"N4", 2},
                                           ScaleCommand{"N7", 3}, ScaleCommand{"N1001", 3}),
                         [](const ::testing::TestParamInfo<ScaleCommand>& info) { return std::string(info.param.item); });

// The engine throws on its first scale call. Because scaling is the first step of full screen, the
// exception must leave the menu, border and window state as they were.
TEST_F(View, ScaleFailureStopsFullScreenAtItsFirstStep)
{
    start(true);
    engine->failOn = QStringLiteral("scale");
    engine->failText = QStringLiteral("Scale refused");
    EXPECT_THROW(form->N6Click(), std::runtime_error);
    EXPECT_TRUE(form->MenuAttached());
    EXPECT_EQ(form->BorderStyle(), TForm1::bsSizeable);
    EXPECT_FALSE(form->isMaximized());
}

// Each width change of 10 pixels must add exactly one reshow, counted right after resize without
// processing events.
TEST_F(View, EveryPanelSizeChangeReshowsTheMovieOnce)
{
    start(true);
    recorder->reshows = 0;
    for (int i = 1; i <= 3; ++i) {
        form->resize(form->width() + 10, form->height());
        EXPECT_EQ(recorder->reshows, i);
    }
    // Resizing to the current size must send no Resize event, so the count stays at 3.
    form->resize(form->size()); // no change, no resize
    EXPECT_EQ(recorder->reshows, 3);
    EXPECT_TRUE(form->ShockwaveFlash1->hasFocus());
}

// While a plain message box is active, Esc must not close it. The hook still consumes Esc and
// reshows the movie once.
TEST_F(View, EscIsUsedUpWhileAStartupMessageIsUp)
{
    start(true);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Play"), QStringLiteral("message"), QMessageBox::Ok);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    recorder->reshows = 0;

    press(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(recorder->reshows, 1);
}

// A box marked with ErrorReportProperty must get the Esc key and close, and the hook must not run
// (no reshow).
TEST_F(View, EscClosesTheErrorReportAndIsNotSeenByTheHook)
{
    start(true);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Play"), QStringLiteral("failure."), QMessageBox::Ok);
    box.setProperty(florvane::platform::ErrorReportProperty, true);
    box.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
    recorder->reshows = 0;

    press(Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(recorder->reshows, 0);
}

} // namespace
} // namespace florvane::test
