// The movie's right-click menu on the movie control: which entries show and
// act, zoom about the clicked point (buttons still hit) and dragging the
// zoomed view, quality, playback
// on the root timeline, the movie's own items, and the scale mode a script
// asks for.
#include "ActionAssembler.h"
#include "MovieMenu.h"
#include "RecordingMovieEngine.h"
#include "SwfWriter.h"
#include "TShockwaveFlash.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

using florvane::test::Color;
using florvane::test::ShapeDesc;
using florvane::test::SwfWriter;

// A 200x100 stage of three frames whose first stops and runs 'script'. A
// button over stage pixels 50..90 x 25..65 plays the movie when clicked; a
// blue square turned by 30 degrees sits around stage pixel 150,50.
QByteArray menuMovie(std::string_view script = {})
{
    // The stage is 200 by 100 pixels, and shape coordinates below are in twips, twenty to a pixel:
    // the 800 twip square is 40 pixels wide, and the offset 1000,500 puts it at stage 50,25.
    SwfWriter w(7, 200, 100);
    // A white background lets the Low quality test expect exactly two colours, blue and white,
    // around the turned square.
    w.backgroundColor(Color{255, 255, 255});
    ShapeDesc square;
    square.rectangle(0, 0, 800, 800, square.addSolidFill(Color{0, 128, 0}));
    w.defineShape(1, square);
    w.definePlayButton(2, 1);

    ShapeDesc turned;
    // Centred on its own origin, so the rotation below turns the square about its middle rather
    // than about a corner.
    turned.rectangle(-400, -400, 800, 800, turned.addSolidFill(Color{0, 0, 255}));
    w.defineShape(3, turned);

    florvane::test::Placement p;
    p.character = 2;
    p.depth = 1;
    p.matrix = QTransform::fromTranslate(1000, 500);
    w.place(p);
    florvane::test::Placement q;
    q.character = 3;
    q.depth = 2;
    // Qt applies the left factor first: the square turns about the origin, then moves to 3000,1000
    // twips, which is stage pixel 150,50.
    q.matrix = QTransform().rotate(30) * QTransform::fromTranslate(3000, 1000);
    w.place(q);
    // 'stop' comes before the script, so frame 0 holds still whatever the script does; an empty
    // script leaves only the stop.
    std::vector<std::uint8_t> code = florvane::test::assembleActions(std::string("stop; ") + std::string(script));
    code.pop_back(); // doAction ends the list itself
    w.doAction(code);
    // Three frames, 0 to 2, let Forward, Back and Rewind each be on or off depending on the
    // current frame.
    w.showFrame();
    w.showFrame();
    w.showFrame();
    w.end();
    return w.toBytes();
}

// The entries as one line: "-" a separator, "(off)" disabled, "[x]" and
// "[ ]" checked or not, ">" a submenu.
QString layout(const QMenu* menu)
{
    QStringList entries;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            entries << QStringLiteral("-");
            continue;
        }
        QString entry = action->text();
        // The marks always follow in this order, so a disabled checkable entry reads like "Play[
        // ](off)".
        if (action->menu())
            entry += QLatin1Char('>');
        if (action->isCheckable())
            entry += action->isChecked() ? QStringLiteral("[x]") : QStringLiteral("[ ]");
        if (!action->isEnabled())
            entry += QStringLiteral("(off)");
        entries << entry;
    }
    // Joined with '|' so that tests can pick entries out by position with QString::section.
    return entries.join(QLatin1Char('|'));
}

QAction* entry(const QMenu* menu, const QString& text)
{
    // Depth first, so entries inside submenus such as "Low" under "Quality" are found too; the
    // first match wins, and nullptr means no entry has that text.
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* inner = entry(action->menu(), text))
                return inner;
    }
    return nullptr;
}

// Counts distinct pixel values: antialiased edges add blended shades, while hard edges leave only
// the fill and background colours.
std::size_t colourCount(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

class MovieMenuTest : public ::testing::Test {
protected:
    // Each call rewrites the same file and loads it again, so a test may open the movie twice with
    // different scripts.
    void open(std::string_view script = {})
    {
        const QString path = dir.filePath(QStringLiteral("menu.swf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(menuMovie(script));
        file.close();
        // Twice the stage's size: show-all scales the stage by 2.
        control.resize(400, 200);
        control.SetMovie(path);
        // A non-empty notice fails the test and prints the notice.
        ASSERT_TRUE(control.notice().isEmpty()) << control.notice().toStdString();
    }

    // Right-clicks at 'at' and gives the menu that opened.
    QMenu* rightClick(QPoint at)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, control.mapToGlobal(at));
        QApplication::sendEvent(&control, &event);
        QMenu* menu = control.movieMenu();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; callers get null back and check it themselves.
        EXPECT_NE(menu, nullptr);
        return menu;
    }

    void choose(QPoint at, const QString& text)
    {
        QMenu* menu = rightClick(at);
        QAction* action = menu ? entry(menu, text) : nullptr;
        ASSERT_NE(action, nullptr) << text.toStdString() << " in " << layout(menu).toStdString();
        ASSERT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
        // Triggering an entry leaves the menu open, so it is hidden before the next right click.
        menu->hide();
    }

    bool overButton(QPoint at)
    {
        // A move with no button held; the cursor shape it leaves behind is the probe for whether
        // the point hits a button.
        QMouseEvent event(QEvent::MouseMove, QPointF(at), control.mapToGlobal(QPointF(at)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&control, &event);
        return control.cursor().shape() == Qt::PointingHandCursor;
    }

    // Drags with the left button from 'from' through 'via' to 'to'.
    void drag(QPoint from, QPoint via, QPoint to)
    {
        // The press holds Left, the moves keep it held, and the release reports no buttons held,
        // matching the events Qt itself sends.
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, via, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }

    void send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(at), control.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(&control, &event);
    }

    QTemporaryDir dir;
    TShockwaveFlash control;
};

TEST_F(MovieMenuTest, EntriesShowWhatCanAct)
{
    open();
    // At frame 0 nothing is zoomed, so Zoom Out and Show All are off; Play is unchecked because
    // the first frame stops; Rewind and Back are off at the first frame.
    EXPECT_EQ(layout(rightClick({20, 20})),
              "Zoom In|Zoom Out(off)|Show All(off)|Quality>|-|Play[ ]|Loop[x]|-|Rewind(off)|Forward|Back(off)");
    EXPECT_EQ(layout(entry(control.movieMenu(), QStringLiteral("Quality"))->menu()), "Low[ ]|Medium[ ]|High[x]");
    choose({20, 20}, QStringLiteral("Forward"));
    // CurrentFrame counts from 0, so one step forward from the start is 1.
    EXPECT_EQ(control.CurrentFrame(), 1);
    EXPECT_EQ(layout(rightClick({20, 20})),
              "Zoom In|Zoom Out(off)|Show All(off)|Quality>|-|Play[ ]|Loop[x]|-|Rewind|Forward|Back");
    choose({20, 20}, QStringLiteral("Forward"));
    // Frame 2 is the last of three, so Forward is now off.
    EXPECT_EQ(layout(rightClick({20, 20})),
              "Zoom In|Zoom Out(off)|Show All(off)|Quality>|-|Play[ ]|Loop[x]|-|Rewind|Forward(off)|Back");
}

TEST_F(MovieMenuTest, PlaybackEntriesActOnTheRootTimeline)
{
    open();
    choose({20, 20}, QStringLiteral("Play"));
    EXPECT_TRUE(control.engine().isPlaying());
    choose({20, 20}, QStringLiteral("Loop"));
    EXPECT_FALSE(control.engine().isLooping());
    // Entries 5 and 6 are Play and Loop, after the three zoom entries, Quality and the separator.
    EXPECT_EQ(layout(rightClick({20, 20})).section(QLatin1Char('|'), 5, 6), "Play[x]|Loop[ ]");
    control.SetFrameNum(2);
    // Back from frame 2 goes to frame 1 and also stops the play started above.
    choose({20, 20}, QStringLiteral("Back"));
    EXPECT_EQ(control.CurrentFrame(), 1);
    EXPECT_FALSE(control.engine().isPlaying()) << "stepping holds the movie";
    choose({20, 20}, QStringLiteral("Rewind"));
    EXPECT_EQ(control.CurrentFrame(), 0);
    // Play toggles, so two choices in a row leave the movie stopped.
    choose({20, 20}, QStringLiteral("Play"));
    choose({20, 20}, QStringLiteral("Play"));
    EXPECT_FALSE(control.engine().isPlaying());
}

TEST_F(MovieMenuTest, ZoomInKeepsTheClickedPointAndButtonsStillHit)
{
    open();
    // Widget 140,90 is the button's middle; 200,150 lies beyond its corner.
    ASSERT_TRUE(overButton({140, 90}));
    ASSERT_FALSE(overButton({200, 150}));
    const QImage whole = control.grab().toImage();
    // The scale goes from 2 to 4 about widget 140,90, which is stage 70,45. Widget 200,150 is
    // 60,60 away, or 15,15 stage pixels, so it becomes stage 85,60, inside the button; before the
    // zoom it was stage 100,75.
    choose({140, 90}, QStringLiteral("Zoom In"));
    EXPECT_TRUE(overButton({140, 90})) << "the clicked point stays where it was";
    EXPECT_TRUE(overButton({200, 150})) << "the button now reaches twice as far from it";
    EXPECT_NE(control.grab().toImage(), whole);
    EXPECT_EQ(layout(rightClick({20, 20})).section(QLatin1Char('|'), 0, 2), "Zoom In|Zoom Out|Show All");
    control.movieMenu()->hide();

    choose({140, 90}, QStringLiteral("Show All"));
    EXPECT_FALSE(overButton({200, 150}));
    EXPECT_EQ(control.grab().toImage(), whole);
    EXPECT_EQ(layout(rightClick({20, 20})).section(QLatin1Char('|'), 0, 2), "Zoom In|Zoom Out(off)|Show All(off)");
    control.movieMenu()->hide();

    choose({140, 90}, QStringLiteral("Zoom In"));
    choose({140, 90}, QStringLiteral("Zoom Out"));
    EXPECT_EQ(control.grab().toImage(), whole) << "one step out of one step in is the whole view";
}

TEST_F(MovieMenuTest, DraggingOnNothingPansTheZoomedViewUpToTheMoviesEdge)
{
    open();
    const QImage whole = control.grab().toImage();
    // Widget 200,100 is stage 100,50, off the button; unzoomed, the stage already fills the
    // widget, so there is nothing to pan.
    drag({200, 100}, {250, 120}, {300, 150});
    EXPECT_EQ(control.grab().toImage(), whole) << "the whole view does not move";

    // Twice about the middle: stage 0,0 lands at widget -200,-100 and the
    // button covers widget 0..160 both ways.
    choose({200, 100}, QStringLiteral("Zoom In"));
    ASSERT_FALSE(overButton({210, 110}));
    // Dragging by 1000,1000 would carry the stage far right and down; it stops with the stage's
    // corner at the widget's corner.
    drag({200, 100}, {700, 600}, {1200, 1100});
    // The stage's top left corner stops at the widget's: the button now
    // covers widget 200..360 x 100..260.
    EXPECT_TRUE(overButton({210, 110}));
    EXPECT_FALSE(overButton({190, 110}));

    // A press on the button is the button's: the view stays and the
    // release over it plays the movie.
    drag({300, 150}, {100, 50}, {300, 150});
    EXPECT_TRUE(overButton({210, 110}));
    EXPECT_FALSE(overButton({190, 110}));
    EXPECT_TRUE(control.engine().isPlaying());

    // Zooming out about the far corner would uncover what lies left of the
    // stage; the view comes back to the movie's edge.
    choose({0, 0}, QStringLiteral("Zoom In"));
    // At scale 8, widget 399,199 is about stage 49.9,24.9; halving the scale about that point
    // would put stage 0,0 near widget 200,100. Clamping pulls it back to 0,0, so the button again
    // covers 200..360 x 100..260.
    choose({399, 199}, QStringLiteral("Zoom Out"));
    EXPECT_TRUE(overButton({210, 110}));
    EXPECT_FALSE(overButton({190, 110}));
}

TEST_F(MovieMenuTest, QualityLowDrawsWithoutAntialiasing)
{
    open();
    // Around the turned square: widget 300,100 is stage 150,50.
    const QRect around(250, 50, 100, 100);
    // At scale 2 this rectangle is stage 125..175 x 25..75, around the turned square's centre at
    // 150,50.
    const std::size_t high = colourCount(control.grab(around).toImage());
    EXPECT_GT(high, 2u) << "smooth edges blend blue into white";
    choose({20, 20}, QStringLiteral("Low"));
    EXPECT_EQ(colourCount(control.grab(around).toImage()), 2u) << "only blue and white";
    EXPECT_EQ(control.engine().quality(), engine::timeline::Quality::Low);
    EXPECT_EQ(layout(entry(rightClick({20, 20}), QStringLiteral("Quality"))->menu()), "Low[x]|Medium[ ]|High[ ]");
    control.movieMenu()->hide();
    choose({20, 20}, QStringLiteral("High"));
    // Switching back to High restores the same number of colours as before.
    EXPECT_EQ(colourCount(control.grab(around).toImage()), high);
}

TEST_F(MovieMenuTest, TheControlsQualitySettingIsWhereTheMovieStarts)
{
    const QRect around(250, 50, 100, 100);
    // Set before any movie is loaded; "autolow" makes the movie start at Low.
    control.setQuality(QStringLiteral("autolow"));
    open();
    EXPECT_EQ(control.engine().quality(), engine::timeline::Quality::Low);
    EXPECT_EQ(colourCount(control.grab(around).toImage()), 2u) << "drawn without antialiasing from the start";
    EXPECT_EQ(layout(entry(rightClick({20, 20}), QStringLiteral("Quality"))->menu()), "Low[x]|Medium[ ]|High[ ]");
    control.movieMenu()->hide();

    control.setQuality(QStringLiteral("Ultra"));
    EXPECT_EQ(control.engine().quality(), engine::timeline::Quality::Low) << "an unknown name changes nothing";
    open(R"(push "_quality", "HIGH"; setVariable)");
    EXPECT_EQ(control.engine().quality(), engine::timeline::Quality::High) << "the movie's script has the last word";
    EXPECT_GT(colourCount(control.grab(around).toImage()), 2u);
}

TEST_F(MovieMenuTest, ShowMenuOffLeavesTheMoviesItemsAndThePlayersName)
{
    // "Hello" sends the movie to its second frame.
    open(R"(getUrl "FSCommand:showmenu", "false"
            function hello() { push 2, 1, "_root"; getVariable; push "gotoAndStop"; callMethod; pop }
            push "hello"; getVariable; push "Hello", 2, "ContextMenuItem"; newObject; storeRegister 2; pop
            push 0, "ContextMenu"; newObject; storeRegister 1; pop
            push r2, 1, r1, "customItems"; getMember; push "push"; callMethod; pop
            push "menu", r1; setVariable)");
    // With showmenu off, the built-in entries go, but the movie's own item stays, followed by a
    // separator and the disabled entry for the player's name.
    EXPECT_EQ(layout(rightClick({20, 20})), "Hello|-|Florvane(off)");
    control.movieMenu()->hide();
    choose({20, 20}, QStringLiteral("Hello"));
    EXPECT_EQ(control.CurrentFrame(), 0) << "the handler waits for the next tick";
    // Polls up to 100 times at 10 ms each, about a second, and stops as soon as frame 1 is
    // reached.
    for (int wait = 0; wait < 100 && control.CurrentFrame() != 1; ++wait)
        QTest::qWait(10);
    // gotoAndStop(2) counts frames from 1, while CurrentFrame counts from 0.
    EXPECT_EQ(control.CurrentFrame(), 1);
}

TEST_F(MovieMenuTest, HiddenBuiltInsWithoutItemsStillShowThePlayersName)
{
    // A ContextMenu with no custom items whose built-in items are hidden, assigned to 'menu'.
    open(R"(push 0, "ContextMenu"; newObject; storeRegister 1; pop
            push 0, r1, "hideBuiltInItems"; callMethod; pop; push "menu", r1; setVariable)");
    EXPECT_EQ(layout(rightClick({20, 20})), "Florvane(off)");
}

TEST_F(MovieMenuTest, ScaleModeAScriptAsksForHoldsUntilTheWindowPicksAnother)
{
    open(R"(push "Stage.scaleMode", "noScale"; setVariable)");
    // Actual size, centred: the stage starts at widget 100,50.
    EXPECT_TRUE(overButton({170, 95}));
    EXPECT_FALSE(overButton({140, 90}));
    EXPECT_EQ(control.ScaleMode(), 0) << "the window's own setting is unchanged";
    // Setting the control's mode, even to the value ScaleMode already reports, ends the script's
    // choice, so 140,90 hits again as under scaling by 2.
    control.SetScaleMode(0);
    EXPECT_TRUE(overButton({140, 90}));
}

TEST_F(MovieMenuTest, FsCommandAllowScaleFalseShowsActualSize)
{
    open(R"(getUrl "FSCommand:allowscale", "false")");
    // Same actual-size, centred placement as under noScale.
    EXPECT_TRUE(overButton({170, 95}));
    EXPECT_FALSE(overButton({140, 90}));
}

TEST(MovieMenuOneFrame, PlaybackEntriesAreOffForAStill)
{
    auto record = std::make_shared<florvane::test::EngineRecord>();
    // A single frame, so there is nowhere to step or play to.
    record->frames = 1;
    TShockwaveFlash control;
    control.resize(400, 200);
    control.setEngine(std::make_unique<florvane::test::RecordingMovieEngine>(record));
    control.SetMovie(QStringLiteral("still.swf"));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), control.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&control, &event);
    ASSERT_NE(control.movieMenu(), nullptr);
    // The zoom entries behave as for a longer movie, while every playback entry is disabled; Loop
    // still shows as checked.
    EXPECT_EQ(layout(control.movieMenu()),
              "Zoom In|Zoom Out(off)|Show All(off)|Quality>|-|Play[ ](off)|Loop[x](off)|-|Rewind(off)|Forward(off)|"
              "Back(off)");
}

TEST(MovieMenuNoMovie, NoMenuWithoutAMovie)
{
    TShockwaveFlash control;
    control.resize(400, 200);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), control.mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(&control, &event);
    // Without SetMovie, a right click opens no menu.
    EXPECT_EQ(control.movieMenu(), nullptr);
}

} // namespace
