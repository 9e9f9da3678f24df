// Start-up of the main window: FormShow, LoadAndPlayMovie and closing.

#include "TForm1Fixture.h"
#include "WindowLayout.h"

#include <QTimer>

namespace florvane::test {
namespace {

// The caption the window keeps when no title is applied.
const QString designCaption = QString::fromUtf8("Play - Ctrl+F 全屏 / ESC退出全屏");

// Height goes in field 8 and width in field 9, with the movie, seek bar on and an encoded title.
FieldValues typicalValues()
{
    return {{8, "500"}, {9, "700"}, {11, "demo.swf"}, {18, "1"}, {23, encodedTitle("Florvane \xE6\xBC\x94\xE7\xA4\xBA")}};
}

using Startup = TForm1Test;

// With the seek bar on, its height is 23 instead of the design 20. The design value of 50 stays
// because 120 frames is above it. Timer1 then ticks every 1000 ms.
TEST_F(Startup, TypicalSettingsGiveTitleSeekBarSizeAndPlayingMovie)
{
    engine->frames = 120;
    makeForm(typicalValues());
    showForm();

    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Florvane 演示"));
    EXPECT_EQ(form->TrackBar1->height(), 23);
    // Load and play first, then the frame count once for the seek bar.
    EXPECT_EQ(engine->calls, QStringList({"load " + moviePath("demo.swf"), "scale 0", "play", "totalFrames"}));
    EXPECT_TRUE(engine->playing);
    EXPECT_EQ(form->TrackBar1->maxValue(), 120);
    EXPECT_EQ(form->TrackBar1->value(), 50);
    EXPECT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    EXPECT_EQ(form->frameGeometry().size(), QSize(700, 500));
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(342, 10));
    // StartupDone is the process-wide mark that start-up has run.
    EXPECT_EQ(StartupDone, QByteArray("yes"));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(reports.texts().isEmpty());
}

// Every value stays at its design setting: caption, seek-bar height and range 0 to 100, value 50,
// timer off and the outer size of 800 by 619.
TEST_F(Startup, DesignValuesStayWithEmptyFields)
{
    makeForm(FieldValues{});
    showForm();

    EXPECT_EQ(form->windowTitle(), designCaption);
    EXPECT_EQ(form->TrackBar1->height(), 20);
    EXPECT_EQ(form->TrackBar1->minValue(), 0);
    EXPECT_EQ(form->TrackBar1->maxValue(), 100);
    EXPECT_EQ(form->TrackBar1->value(), 50);
    EXPECT_FALSE(form->Timer1->isActive());
    // The movie is the program's folder itself; the frame count is not read.
    EXPECT_EQ(engine->calls, QStringList({"load " + folder.path() + "/", "scale 0", "play"}));
    EXPECT_EQ(form->frameGeometry(), QRect(342, 10, 800, 619));
}

TEST_F(Startup, FewFramesPullTheSeekBarValueDown)
{
    // The value of 50 is clamped to the maximum of 12.
    engine->frames = 12;
    makeForm(FieldValues{{18, "1"}});
    showForm();
    EXPECT_EQ(form->TrackBar1->maxValue(), 12);
    EXPECT_EQ(form->TrackBar1->value(), 12);
}

// The movie height is measured with the seek bar off, then the window is rebuilt with it on; the
// reset between makes start-up run again.
TEST_F(Startup, SeekBarTakesItsThreeExtraPixelsFromTheMovie)
{
    makeForm(FieldValues{});
    showForm();
    const int movieHeightOff = form->ShockwaveFlash1->height();
    form.reset();
    ResetPlayerState();
    florvane::player::SettingsRecord::instance().reset();

    makeForm(FieldValues{{18, "1"}});
    showForm();
    EXPECT_EQ(form->ShockwaveFlash1->height(), movieHeightOff - 3);
}

struct SeekBarSwitch {
    const char* field;
    bool on;
};

// Runs the same field-18 values as the record test, seen through the window.
class SeekBarOption : public TForm1Test, public ::testing::WithParamInterface<SeekBarSwitch> {};

TEST_P(SeekBarOption, OnlyExactlyOneTurnsItOn)
{
    makeForm(FieldValues{{18, GetParam().field}});
    showForm();
    EXPECT_EQ(form->TrackBar1->height(), GetParam().on ? 23 : 20);
    EXPECT_EQ(form->Timer1->isActive(), GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(Values, SeekBarOption,
                         ::testing::Values(SeekBarSwitch{"1", true}, SeekBarSwitch{"01", false},
                                           SeekBarSwitch{" 1", false}, SeekBarSwitch{"1 ", false},
                                           SeekBarSwitch{"true", false}));

// A single character has no pair to decode, so the caption becomes empty and no error is reported.
TEST_F(Startup, SingleCharacterTitleGivesEmptyCaption)
{
    makeForm(FieldValues{{23, "A"}});
    showForm();
    EXPECT_EQ(form->windowTitle(), QString());
    EXPECT_TRUE(reports.texts().isEmpty());
}

// The report is the conversion text followed by a full stop, with the digits' case kept. After the
// failure nothing else runs: no engine call, no seek bar and no resize, although field 18 and the
// size fields are set.
TEST_F(Startup, InvalidTitleIsReportedAndNothingElseRuns)
{
    makeForm(FieldValues{{18, "1"}, {23, "4Fzz"}, {8, "500"}, {9, "700"}});
    showForm();

    EXPECT_EQ(reports.texts(), QStringList({"'$zz' is not a valid integer value."}));
    EXPECT_EQ(form->windowTitle(), designCaption);
    EXPECT_EQ(form->TrackBar1->height(), 20);
    EXPECT_TRUE(engine->calls.isEmpty());
    EXPECT_FALSE(form->Timer1->isActive());
    // The window opens all the same, at its design size.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->frameGeometry().size(), QSize(800, 619));
}

// width and height map to fields 9 and 8.
struct SizeCase {
    const char* name;
    const char* width;  // nullptr: field empty
    const char* height;
    QSize outer;        // expected outer size
    const char* report; // expected error report, or nullptr
};

class WindowSize : public TForm1Test, public ::testing::WithParamInterface<SizeCase> {};

// Size is applied only when both fields are set, width before height. A leading blank and "$"
// hexadecimal are accepted, but a trailing blank is not. With a good width and a bad height, the
// width of 640 is kept and the height stays at 619.
TEST_P(WindowSize, AppliedOnlyFromBothFieldsWidthFirst)
{
    const SizeCase& c = GetParam();
    FieldValues values{{11, "m.swf"}};
    if (c.width)
        values[9] = c.width;
    if (c.height)
        values[8] = c.height;
    makeForm(values);
    showForm();

    EXPECT_EQ(form->frameGeometry().size(), c.outer);
    if (c.report)
        EXPECT_EQ(reports.texts(), QStringList({QString::fromUtf8(c.report)}));
    else
        EXPECT_TRUE(reports.texts().isEmpty()) << reports.texts().join('|').toStdString();
    // A failing size still leaves the movie playing.
    EXPECT_TRUE(engine->playing);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, WindowSize,
    ::testing::Values(SizeCase{"Both", "640", "480", {640, 480}, nullptr},
                      SizeCase{"LeadingBlank", " 640", "480", {640, 480}, nullptr},
                      SizeCase{"Hexadecimal", "$280", "$1E0", {640, 480}, nullptr},
                      SizeCase{"OnlyWidth", "640", nullptr, {800, 619}, nullptr},
                      SizeCase{"OnlyHeight", nullptr, "480", {800, 619}, nullptr},
                      SizeCase{"BadWidth", "640 ", "480", {800, 619}, "'640 ' is not a valid integer value."},
                      SizeCase{"GoodWidthBadHeight", "640", "4x0", {640, 619}, "'4x0' is not a valid integer value."}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The outer size the distributor's tool writes for a stage size leaves the
// movie control exactly that size, seek bar on or off. The test screen has
// no frame, so the frame the layout assumes (the designed outer size less
// the layout's client size) stays in the client area here.
class OuterSizeForMovie : public TForm1Test, public ::testing::WithParamInterface<bool> {};

// assumedFrame is taken before the window is shown. The size check waits up to 2 s for the size to
// settle.
TEST_P(OuterSizeForMovie, LeavesTheMovieItsStageSize)
{
    const bool seekBarOn = GetParam();
    const QSize stage(550, 400);
    const QSize outer = florvane::player::outerSizeForMovie(stage, seekBarOn);
    FieldValues values{{8, QByteArray::number(outer.height())}, {9, QByteArray::number(outer.width())}};
    if (seekBarOn)
        values[18] = "1";
    makeForm(values);
    const QSize assumedFrame = florvane::player::DesignOuterSize - form->size();
    showForm();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().size() == outer; }, 2000));
    EXPECT_EQ(form->ShockwaveFlash1->size(), stage + assumedFrame);
}

INSTANTIATE_TEST_SUITE_P(SeekBar, OuterSizeForMovie, ::testing::Bool());

// The stored name is appended after the folder's slash unchanged: no path clean-up, so a leading
// slash gives a double slash.
TEST_F(Startup, MovieNameIsAppendedAsStored)
{
    makeForm(FieldValues{{11, "/sub/../x y.swf"}});
    showForm();
    ASSERT_FALSE(engine->calls.isEmpty());
    EXPECT_EQ(engine->calls.first(), "load " + folder.path() + "//sub/../x y.swf");
}

// The engine fails on play. Loading ends there with a report, no timer and no resize, although the
// values ask for 700 by 500; the window is still shown.
TEST_F(Startup, EngineFailureEndsLoadingAndIsReported)
{
    engine->failOn = QStringLiteral("play");
    engine->failText = QStringLiteral("Movie could not start");
    makeForm(typicalValues());
    showForm();
    EXPECT_EQ(reports.texts(), QStringList({"Movie could not start."}));
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_EQ(form->frameGeometry().size(), QSize(800, 619));
    EXPECT_TRUE(form->isVisible());
}

struct SettingsFailureCase {
    const char* name;
    std::optional<QByteArray> line; // nullopt: no file
    const char* message;
};

class SettingsFailure : public TForm1Test, public ::testing::WithParamInterface<SettingsFailureCase> {};

// A settings failure shows one message box and closes the window before it is ever exposed, with
// no engine call and the caption unchanged.
TEST_P(SettingsFailure, ShowsItsMessageAndClosesBeforeShowing)
{
    makeForm(GetParam().line);
    showForm();
    EXPECT_EQ(messages.texts(), QStringList({QString::fromUtf8(GetParam().message)}));
    EXPECT_TRUE(form->closedAtStartup());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->windowHandle() && form->windowHandle()->isExposed());
    EXPECT_TRUE(engine->calls.isEmpty());
    EXPECT_EQ(form->windowTitle(), designCaption);
}

// An unreadable file and hex digits that do not decode share one message. An empty file and a line
// with too few fields share the other.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFailure,
    ::testing::Values(SettingsFailureCase{"Missing", std::nullopt, "配置信息无法读取"},
                      SettingsFailureCase{"Empty", QByteArray(), "文件已经被破坏，无法播放"},
                      SettingsFailureCase{"NotHex", QByteArray("zz"), "配置信息无法读取"},
                      SettingsFailureCase{"TwentyFiveFields", scramble(QByteArray(23, '`')), "文件已经被破坏，无法播放"}),
    [](const ::testing::TestParamInfo<SettingsFailureCase>& info) { return std::string(info.param.name); });

// Showing again, the Ctrl+F menu item and Esc must not rerun start-up. The changed caption stays,
// and load and play each appear once.
TEST_F(Startup, ShowingAgainRunsNothingTwice)
{
    makeForm(typicalValues());
    showForm();
    const QStringList callsAfterStart = engine->calls;
    form->setWindowTitle(QStringLiteral("changed"));

    form->hide();
    form->show();
    form->N6Click();
    bool handled = false;
    florvane::platform::TMsg esc{form->windowHandle(), florvane::platform::WM_KEYDOWN, florvane::platform::VK_ESCAPE};
    form->ApplicationEvents1Message(esc, handled);

    EXPECT_EQ(form->windowTitle(), QStringLiteral("changed"));
    EXPECT_EQ(engine->calls.filter(QStringLiteral("load")).size(), 1);
    EXPECT_EQ(engine->calls.filter(QStringLiteral("play")).size(), 1);
    EXPECT_EQ(messages.texts().size(), 0);
}

// The fixture does not reset player state here, so the second window finds start-up marked done
// even though the first one failed. It loads nothing and shows no second message.
TEST_F(Startup, StartupRunsOncePerProcessEvenAfterFailure)
{
    makeForm(std::nullopt);
    showForm();
    ASSERT_TRUE(form->closedAtStartup());
    // A second window in the same process finds start-up done.
    folder.writeIni(settingsLine(typicalValues()));
    form = std::make_unique<TForm1>();
    form->setProgramFolder(folder.path() + QLatin1Char('/'));
    form->ShockwaveFlash1->setEngine(std::make_unique<RecordingMovieEngine>(engine));
    showForm();
    EXPECT_TRUE(engine->calls.isEmpty());
    EXPECT_EQ(messages.texts().size(), 1);
}

// close must return true and stop Timer1.
TEST_F(Startup, ClosingStopsTimer1AndIsNeverRefused)
{
    makeForm(typicalValues());
    showForm();
    ASSERT_TRUE(form->Timer1->isActive());
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->Timer1->isActive());
    EXPECT_FALSE(form->isVisible());
}

// The seek bar sits at the bottom of the panel, inside its 1-pixel frame. The movie lies directly
// above it and fills the panel's inner width.
TEST_F(Startup, DesignLayoutAndMenu)
{
    makeForm(FieldValues{});
    showForm();
    ASSERT_EQ(form->N1->title(), QString::fromUtf8("显示比例"));
    QStringList items;
    for (QAction* action : form->N1->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, QString::fromUtf8("全部显示|无边框|拉伸|实际尺寸|100%|-|全屏幕").split('|'));
    EXPECT_EQ(form->N6->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(form->N5->objectName(), QStringLiteral("N5"));
    // The seek bar along the bottom of the panel, the movie above it.
    EXPECT_EQ(form->TrackBar1->geometry().bottom() + 1 + form->Panel1->frameWidth(), form->Panel1->height());
    EXPECT_EQ(form->ShockwaveFlash1->geometry().bottom() + 1, form->TrackBar1->y());
    EXPECT_EQ(form->ShockwaveFlash1->width(), form->Panel1->width() - 2 * form->Panel1->frameWidth());
    EXPECT_EQ(form->Panel1->frameWidth(), 1);
    EXPECT_EQ(form->ShockwaveFlash1->quality(), QStringLiteral("High"));
    EXPECT_EQ(form->ShockwaveFlash1->windowMode(), QStringLiteral("Window"));
    EXPECT_FALSE(form->Timer1->isSingleShot());
    EXPECT_EQ(form->Timer1->timerType(), Qt::PreciseTimer);
}

} // namespace
} // namespace florvane::test
