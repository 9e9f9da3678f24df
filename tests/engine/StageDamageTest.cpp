// Repainting only what changed gives the picture a full repaint gives.
#include "CorpusFrame.h"
#include "ScriptTestSupport.h"
#include "PixelChecks.h"
#include "TimelineFixture.h"
#include "model/EditText.h"
#include "model/MovieLoader.h"
#include "script/VmScriptHost.h"
#include "stage/Stage.h"

#include <QDir>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

using namespace florvane::test;
using engine::render::ScaleMode;

namespace {

constexpr std::uint16_t Still = 1;
constexpr std::uint16_t Moving = 2;

// A 20-pixel green box fixed at (150, 60) and a 10-pixel red box that starts at the origin and
// moves 40 pixels right in frame 1; frame 2 changes nothing. Sizes are in twips, 20 to the pixel.
std::shared_ptr<const model::Movie> slidingBox()
{
    MovieBuilder b;
    b.addRect(Still, QRectF(0, 0, 20 * 20, 20 * 20), {0, 128, 0, 255});
    b.addRect(Moving, QRectF(0, 0, 10 * 20, 10 * 20), {200, 0, 0, 255});
    b.setRoot({{placeAt(1, Still, QTransform::fromTranslate(150 * 20, 60 * 20)), placeAt(2, Moving)},
               {moveAt(2, QTransform::fromTranslate(40 * 20, 0))},
               {}});
    return b.build();
}

// Plays 'frames' steps (ticks unless 'step' says otherwise), repainting into
// one image only where the stage says the picture changed, and compares
// each result with a full drawing.
testing::AssertionResult damageRepaintsMatch(engine::Stage& stage, QSize size, ScaleMode mode, int frames,
                                             const std::function<void(int)>& step = {})
{
    const QRectF area(QPointF(0, 0), QSizeF(size));
    // Only ever repainted inside reported damage, so its pixels carry over from frame to frame and
    // any missed change stays visible.
    QImage kept(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&kept);
        stage.render(painter, area, mode);
    }
    // Discards the first damage, which covers the whole area, since kept already holds a complete
    // picture.
    stage.takeDamage(area, mode);
    for (int frame = 1; frame <= frames; ++frame) {
        if (step)
            step(frame);
        else
            stage.advance();
        // Taken after the step, so it must cover everything that step changed.
        const QRegion damage = stage.takeDamage(area, mode);
        {
            QPainter painter(&kept);
            painter.setClipRegion(damage);
            stage.render(painter, area, mode);
        }
        // Drawn fresh each frame as the reference.
        const QImage full = stage.renderImage(size, mode);
        // Drawing clipped to a region may round an edge pixel one level
        // differently; anything more is a change the damage missed.
        int differing = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x)
                differing += !pixelNear(kept, x, y, full.pixelColor(x, y), 1);
        }
        // Stops at the first frame that differs and names it; later frames go unchecked.
        if (differing > 0)
            return testing::AssertionFailure() << "tick " << frame << ": " << differing
                                               << " pixels differ from a full repaint";
    }
    return testing::AssertionSuccess();
}

// A glowing box sliding past a still one, and a blurred sprite whose inside
// changes: the glow and the blur reach past the objects' own bounds.
std::shared_ptr<const model::Movie> filteredMotion()
{
    MovieBuilder b;
    b.addRect(Still, QRectF(0, 0, 20 * 20, 20 * 20), {0, 128, 0, 255});
    b.addRect(Moving, QRectF(0, 0, 10 * 20, 10 * 20), {200, 0, 0, 255});
    // Sprite 3 moves its own box 10 pixels in its frame 1, so its inside changes while its
    // placement stays put.
    b.addSprite(3, {{placeAt(1, Moving)}, {moveAt(1, QTransform::fromTranslate(10 * 20, 0))}});
    model::PlaceObject glowing = placeAt(2, Moving, QTransform::fromTranslate(20 * 20, 20 * 20));
    glowing.filters = std::make_shared<const model::FilterList>(
        model::FilterList{model::GlowFilter{{255, 255, 0, 255}, 12, 12, 2, false, false, true, 2}});
    model::PlaceObject blurred = placeAt(3, 3, QTransform::fromTranslate(100 * 20, 50 * 20));
    blurred.filters = std::make_shared<const model::FilterList>(model::FilterList{model::BlurFilter{10, 10, 2}});
    // Only the glowing box moves on the root, in frame 1; frame 2 is empty.
    b.setRoot({{placeAt(1, Still, QTransform::fromTranslate(150 * 20, 60 * 20)), glowing, blurred},
               {moveAt(2, QTransform::fromTranslate(60 * 20, 30 * 20))},
               {}});
    return b.build();
}

// An input field over a clip that a script shows once "ok" is typed.
std::shared_ptr<const model::Movie> typingShowsClip()
{
    MovieBuilder b;
    b.addRect(Still, QRectF(0, 0, 200 * 20, 50 * 20), {200, 0, 0, 255});
    b.addSprite(3, {{placeAt(1, Still)}});
    // A bordered field with background, 150 by 30 pixels, bound to the variable v.
    auto field = std::make_shared<model::EditText>(Moving);
    field->bounds = QRectF(0, 0, 150 * 20, 30 * 20);
    field->border = field->background = true;
    field->variableName = QStringLiteral("v");
    b.movie().characters[Moving] = field;
    // Placed 50 pixels down, under the field, and named so the script can reach it.
    model::PlaceObject mark = placeAt(2, 3, QTransform::fromTranslate(0, 50 * 20));
    mark.name = "mark";
    model::PlaceObject input = placeAt(1, Moving, QTransform::fromTranslate(10 * 20, 10 * 20));
    input.name = "f";
    // Hides mark at once, then gives f an onChanged handler that sets mark's _visible to whether
    // _root.v equals "ok", so typing "ok" shows the clip and other text hides it.
    auto code = assembleActions(R"(
        push "mark"; getVariable; push "_visible", false; setMember
        push "f"; getVariable; push "onChanged"
        function () { push "_root"; getVariable; push "mark"; getMember; push "_visible"
                      push "_root"; getVariable; push "v"; getMember; push "ok"; equals2; setMember }
        setMember)");
    b.setRoot({{input, mark, model::DoAction{model::shareActions(std::move(code))}}});
    return b.build();
}

} // namespace

TEST(StageDamageTest, TypingAndScriptedVisibilityRepaint)
{
    TraceLog log;
    DiagnosticLog diagnostics;
    engine::StageOptions options;
    options.scripts = std::make_unique<engine::script::VmScriptHost>(log, diagnostics);
    engine::Stage stage(typingShowsClip(), std::move(options));
    // Click into the field, type, and watch the band come and go.
    EXPECT_TRUE(damageRepaintsMatch(stage, {300, 150}, ScaleMode::ShowAll, 4, [&stage](int step) {
        switch (step) {
        // (20, 20) pixels lies inside the field, placed at (10, 10) and 150 by 30 in size, so the
        // click gives it focus before typing.
        case 1: stage.pointerPress({20 * 20, 20 * 20}); stage.pointerRelease({20 * 20, 20 * 20}); break;
        // Typing "ok" makes the handler show the clip, a change outside the field that the damage
        // must cover.
        case 2: stage.typeText("ok"); break;
        case 3: stage.keyPress(8); break;
        default: stage.keyPress(37); break;
        }
    }));
}

TEST(StageDamageTest, FiltersRepaintWithTheirReach)
{
    engine::Stage stage(filteredMotion());
    EXPECT_TRUE(damageRepaintsMatch(stage, {300, 160}, ScaleMode::ShowAll, 4));
}

TEST(StageDamageTest, OnlyWhatMovedIsDamaged)
{
    engine::Stage stage(slidingBox());
    const QRectF area(0, 0, 200, 100);
    // Nothing has been drawn yet, so the first take covers the whole area.
    EXPECT_EQ(stage.takeDamage(area, ScaleMode::ShowAll), QRegion(0, 0, 200, 100)) << "the first call";

    stage.advance();
    const QRegion moved = stage.takeDamage(area, ScaleMode::ShowAll);
    EXPECT_TRUE(moved.contains(QPoint(5, 5))) << "where the box was";
    EXPECT_TRUE(moved.contains(QPoint(45, 5))) << "where the box is";
    EXPECT_FALSE(moved.contains(QPoint(160, 70))) << "the still box";
    // A point near neither box.
    EXPECT_FALSE(moved.contains(QPoint(100, 90)));

    stage.advance(); // a frame that changes nothing
    EXPECT_TRUE(stage.takeDamage(area, ScaleMode::ShowAll).isEmpty());

    // Damage belongs to one view: after a change of scale mode everything is new.
    EXPECT_EQ(stage.takeDamage(area, ScaleMode::ExactFit), QRegion(0, 0, 200, 100)) << "a new view is all new";
}

TEST(StageDamageTest, RepaintingTheDamageMatchesAFullRepaint)
{
    engine::Stage stage(slidingBox());
    EXPECT_TRUE(damageRepaintsMatch(stage, {300, 160}, ScaleMode::ShowAll, 6));
}

TEST(StageDamageTest, CorpusMoviesRepaintedByDamageMatchFullRepaints)
{
    const QString dir = corpusDir();
    // Without a corpus folder there is nothing to load, so the test is skipped rather than failed.
    if (dir.isEmpty())
        GTEST_SKIP() << "corpus folder not found (set FLORVANE_CORPUS_DIR); damage check skipped";
    for (const char* file :
         {"nm_banner234.swf", "tf_morph.swf", "gm_fountain_v3.swf", "oic_06_sun.swf", "bf_r_stream.swf"}) {
        SCOPED_TRACE(file);
        engine::Stage stage(engine::model::loadMovieFile(QDir(dir).filePath(QString::fromUtf8(file))));
        EXPECT_TRUE(damageRepaintsMatch(stage, {320, 240}, ScaleMode::ShowAll, 24));
    }
}
