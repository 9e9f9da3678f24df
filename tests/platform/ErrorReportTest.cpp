// The general error report and the application-wide key hook, under the
// program's own application object (this test has its own main).

#include "ErrorReport.h"
#include "ErrorReportingApplication.h"
#include "TApplicationEvents.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace florvane::platform;

namespace {

// failure is the raw text handed to errorReportText; shown is what the report must display.
struct TextCase {
    const char* failure;
    const char* shown;
};

class ReportText : public ::testing::TestWithParam<TextCase> {};

// A full stop is added only when the last character sorts after '.'. For example, "slash /" ends
// in '/' (0x2F > 0x2E) and gains one, while "dash -" ends in '-' (0x2D) and is left alone. Empty
// text stays empty.
TEST_P(ReportText, FullStopAfterCharactersSortingAfterIt)
{
    EXPECT_EQ(errorReportText(QString::fromUtf8(GetParam().failure)), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Texts, ReportText,
                         ::testing::Values(TextCase{"'$zz' is not a valid integer value", "'$zz' is not a valid integer value."},
                                           TextCase{"ends already.", "ends already."},
                                           TextCase{"ends with !", "ends with !"},
                                           TextCase{"dash -", "dash -"},
                                           TextCase{"slash /", "slash /."},
                                           TextCase{"digit 0", "digit 0."},
                                           TextCase{"无法播放", "无法播放."},
                                           TextCase{"", ""}));

// Throws from its event handler whatever it is told to.
class ThrowingObject : public QObject {
public:
    // Counted before throwing, so it shows how many events reached the handler even though each
    // one fails.
    int handled = 0;
    // When set, the handler throws an int, which is not a std::exception, to reach the "Unknown
    // failure." path.
    bool throwOther = false;

protected:
    bool event(QEvent* event) override
    {
        // Every event other than QEvent::User gets normal QObject handling, so only the test's own
        // events throw.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        if (throwOther)
            throw 42;
        throw std::runtime_error("Handler failed");
    }
};

// Both posted events are delivered although the first one throws. Each failure is reported once,
// with its message and an added full stop.
TEST(ErrorReport, FailureEscapingAnEventIsReportedAndTheLoopGoesOn)
{
    // Collects report texts while it is alive, so the tests can compare them instead of seeing a
    // box.
    ErrorReportInterceptor reports;
    ThrowingObject object;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(object.handled, 2);
    EXPECT_EQ(reports.texts(), QStringList({"Handler failed.", "Handler failed."}));

    object.throwOther = true;
    QCoreApplication::postEvent(&object, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.texts().last(), QStringLiteral("Unknown failure."));
}

TEST(ErrorReport, FailingTimerKeepsTicking)
{
    ErrorReportInterceptor reports;
    QTimer timer;
    timer.setInterval(5);
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        throw std::runtime_error("tick failed");
    });
    timer.start();
    // Waits up to 5000 ms for three ticks; every tick throws, so reaching three proves the timer
    // survives failures.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 3; }, 5000)) << "three timer ticks, got " << ticks;
    timer.stop();
    // Exactly one report per tick, counted over the same span because the timer is stopped first.
    EXPECT_EQ(reports.texts().size(), ticks);
}

TEST(ErrorReport, RunReportedCatchesOutsideEvents)
{
    ErrorReportInterceptor reports;
    // Runs outside any event handler; the failure is still caught and reported with the same
    // full-stop rule.
    runReported([] { throw std::runtime_error("'4x0' is not a valid integer value"); });
    EXPECT_EQ(reports.texts(), QStringList({"'4x0' is not a valid integer value."}));
}

// A hook like the main window's: it takes every Esc press it sees.
struct EscTaker {
    // The application-wide hook whose message callback sees key messages before widgets do.
    TApplicationEvents events;
    // Every message the hook was offered, in order, handled or not.
    QList<TMsg> seen;

    EscTaker()
    {
        // Records each message but marks only an Esc key-down as handled. Key-ups and other keys
        // go on to the widget.
        events.setOnMessage([this](TMsg& msg, bool& handled) {
            seen.append(msg);
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE)
                handled = true;
        });
    }
};

TEST(ErrorReport, BoxIsCaptionedPlayWithStopIconAndEscClosesIt)
{
    EscTaker hook;
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool stillOpenAfterEsc = true;
    // showErrorReport blocks in the box's modal loop; a zero-delay timer fires inside that loop,
    // when the box is the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        ASSERT_TRUE(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
        // If Esc failed to close the box, done(0) closes it so showErrorReport returns and the
        // expectation below fails instead of hanging.
        stillOpenAfterEsc = box->isVisible();
        if (stillOpenAfterEsc)
            box->done(0);
    });
    showErrorReport(QStringLiteral("Something failed."));
    EXPECT_EQ(caption, QStringLiteral("Play"));
    EXPECT_EQ(text, QStringLiteral("Something failed."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_FALSE(stillOpenAfterEsc);
    // The hook must see none of the box's keys, or an Esc-taking hook like this one could keep Esc
    // from closing the report.
    EXPECT_TRUE(hook.seen.isEmpty()) << "the hook saw keys of the error report";
}

// The hook is declared before edit, so it is in place before the line edit is shown and activated
// in SetUp.
class KeyHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
    }

    EscTaker hook;
    QLineEdit edit;
};

TEST_F(KeyHook, EachKeyIsReportedOnceAtTheNativeWindow)
{
    // One click must give exactly one key-down and one key-up. wParam holds the key code 'A' while
    // the typed text is lowercase "a", and hwnd is the QWindow the key was sent to.
    QTest::keyClick(edit.windowHandle(), Qt::Key_A);
    ASSERT_EQ(hook.seen.size(), 2);
    EXPECT_EQ(hook.seen[0].message, WM_KEYDOWN);
    EXPECT_EQ(hook.seen[0].wParam, 'A');
    EXPECT_EQ(hook.seen[0].hwnd, edit.windowHandle());
    EXPECT_EQ(hook.seen[1].message, WM_KEYUP);
    // Not handled: the widget got it.
    EXPECT_EQ(edit.text(), QStringLiteral("a"));
}

TEST_F(KeyHook, HandledKeysStopAndAltMakesSystemKeys)
{
    edit.setText(QStringLiteral("x"));
    edit.setModified(false);
    int escSeenByWidget = 0;
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
                ++*count;
            // Returning false lets the event go on to the line edit, so the counter only observes.
            return false;
        }
    } counter(&escSeenByWidget);
    edit.installEventFilter(&counter);

    // Plain Esc is taken by the hook, so the widget's filter never counts it.
    QTest::keyClick(edit.windowHandle(), Qt::Key_Escape);
    EXPECT_EQ(escSeenByWidget, 0);
    // With Alt the messages become system keys, which the hook does not mark handled, so the
    // widget gets this Esc.
    QTest::keyClick(edit.windowHandle(), Qt::Key_Escape, Qt::AltModifier);
    EXPECT_EQ(escSeenByWidget, 1);

    QStringList messages;
    for (const TMsg& msg : hook.seen) {
        if (msg.wParam == VK_ESCAPE)
            messages << QString::number(msg.message, 16);
    }
    // 0x100 and 0x101 are WM_KEYDOWN and WM_KEYUP for the plain Esc; 0x104 and 0x105 are the
    // system-key pair from Alt+Esc.
    EXPECT_EQ(messages, QStringList({"100", "101", "104", "105"}));
}

TEST_F(KeyHook, AutoRepeatIsAKeyDownToo)
{
    // A press with autoRepeat set and no release, sent straight to the window: the hook must
    // report one key-down carrying the repeat flag.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(edit.windowHandle(), &repeat);
    ASSERT_EQ(hook.seen.size(), 1);
    EXPECT_EQ(hook.seen[0].message, WM_KEYDOWN);
    EXPECT_TRUE(hook.seen[0].autoRepeat);
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so the suite runs without a
    // display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's own application object is created before any test, so failures escaping event
    // handlers go through its reporting.
    ErrorReportingApplication app(argc, argv);
    // The expected "Play" captions in these tests match this application name.
    QCoreApplication::setApplicationName(QStringLiteral("Play"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
