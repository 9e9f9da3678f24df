/*
 * Runs a movie without a window. It wires a script host, video file streams, a render cache and a
 * picture painter together, then builds the movie player last, so the first frame's scripts
 * already find sound, media and drawing attached. Time enters through tick, which follows the
 * clock or a stream sound's lead, or through advance, which runs exactly one frame; both move the
 * video files and the player. Drawing goes through render and renderImage, which take quality and
 * alignment from the script host and zoom from the viewer's state. takeDamage compares what it saw
 * on its last call with the current display list, view and quality to decide what to repaint.
 */
#include "Stage.h"

#include "VideoPicturesSource.h"

#include "render/Damage.h"
#include "render/FieldMeasurer.h"
#include "render/PicturePainter.h"
#include "render/RenderCache.h"
#include "script/VmScriptHost.h"
#include "timeline/DisplayList.h"
#include "timeline/Drawing.h"
#include "timeline/FrameEventSink.h"
#include "timeline/SoundControl.h"
#include "video/FileStreams.h"

#include <QPainter>

#include <chrono>
#include <cmath>

namespace engine {

namespace {

// Trace output nobody reads.
struct DroppedScriptOutput final : script::VmHost {
    void trace(std::string_view) override {}
};

} // namespace

// Called from the constructor's initialiser list before m_options exists, so it works on the
// constructor's parameter; moving the scripts out here leaves options.scripts empty when it later
// moves into m_options.
std::unique_ptr<timeline::ScriptHost> Stage::ownScripts(const model::Movie& movie, StageOptions& options,
                                                        std::unique_ptr<script::VmHost>& output,
                                                        io::Diagnostics& fallbackDiagnostics)
{
    if (options.scripts)
        return std::move(options.scripts);
    output = std::make_unique<DroppedScriptOutput>();
    // With no diagnostics given, the built-in VM reports to the stage's silent sink, which is
    // declared before m_scripts and so is already constructed.
    io::Diagnostics& diagnostics = options.diagnostics ? *options.diagnostics : fallbackDiagnostics;
    return std::make_unique<script::VmScriptHost>(*output, diagnostics, script::limitsOf(movie));
}

// Members initialise in their declaration order in the header, not in this list's order: m_scripts
// is built before m_options and m_files.
Stage::Stage(std::shared_ptr<const model::Movie> movie, StageOptions options)
    : m_fieldMetrics(std::make_unique<render::FieldMeasurer>()),
      m_scripts(ownScripts(*movie, options, m_scriptOutput, m_silentDiagnostics)),
      m_options(std::move(options)),
      m_files(std::make_unique<video::FileStreams>(m_options.mediaSound, m_options.diagnostics)),
      m_cache(std::make_unique<render::RenderCache>())
{
    // The video source reads pictures from m_files, which must already exist.
    m_cache->setVideoSource(std::make_unique<VideoPicturesSource>(m_options.diagnostics, *m_files));
    m_scripts->setFieldMetrics(m_fieldMetrics.get());
    // The first frame's scripts may draw while the player is being made;
    // the movie given here lives at least that long.
    m_pictures = std::make_unique<render::PicturePainter>(
        [this, first = movie.get()]() -> const model::Movie& { return m_player ? this->movie() : *first; },
        [this]() -> render::RenderCache& { return cache(); });
    m_scripts->setObjectPictures(m_pictures.get());
    m_scripts->setQuality(m_options.quality);
    // The frame rate is read here because the movie pointer is moved into the player below.
    m_clock.setFrameRate(movie->frameRate);
    // Before the player exists: its first frame's scripts may already play
    // sound or video.
    if (m_options.events) {
        if (timeline::SoundControl* sounds = m_options.events->soundControl())
            m_scripts->attachSounds(*sounds);
    }
    m_scripts->attachMedia(*m_files);
    // Built last: once m_player is set, the picture painter's lambda switches from the first movie
    // to the player's current one.
    m_player = std::make_unique<timeline::MoviePlayer>(
        std::move(movie), timeline::PlayerHosts{m_scripts.get(), m_options.events, m_options.diagnostics});
}

Stage::~Stage() = default;

const model::Movie& Stage::movie() const
{
    return m_player->movie();
}

void Stage::startClock(Clock::time_point now)
{
    m_clock.start(now);
    m_lastTick = now;
}

bool Stage::playsVideoFiles() const
{
    return m_files->anyRunning();
}

void Stage::advance()
{
    // Advances by one frame's time in seconds, e.g. 1/24 ≈ 0.0417 s at 24 fps; the 0.01 floor
    // keeps a zero or negative rate from dividing by zero (it gives 100 s).
    m_files->advance(1.0 / std::max(m_clock.frameRate(), 0.01));
    m_player->advance();
}

int Stage::tick(Clock::time_point now)
{
    // A lead this large means the sound is not moving (a stalled device):
    // the clock takes over rather than hold the picture.
    constexpr double maxSensibleLead = 16.0;
    std::optional<double> lead;
    if (m_options.events)
        lead = m_options.events->streamLead(m_clock.frameRate());
    // A lead of 20 frames, or NaN (abs(NaN) < 16 is false), falls back to plain clock ticks.
    const int due = lead && std::abs(*lead) < maxSensibleLead ? m_clock.ticksDueFollowing(now, *lead)
                                                              : m_clock.ticksDue(now);
    // Video files keep the wall clock's time, whatever the frames do.
    if (m_lastTick && now > *m_lastTick)
        m_files->advance(std::chrono::duration<double>(now - *m_lastTick).count());
    // Updated on every call, even when no frame is due, so video files never advance twice over
    // the same interval; a time at or before the last one advances them by nothing.
    m_lastTick = now;
    // Several due frames run back to back, while the video files moved once above by wall time.
    for (int i = 0; i < due; ++i)
        m_player->advance();
    return due;
}

namespace {

// The scale modes by the names scripts use, in ScaleMode's order.
constexpr const char* kModeNames[] = {"showAll", "noBorder", "exactFit", "noScale"};

} // namespace

QTransform Stage::viewTransform(const QRectF& area, render::ScaleMode mode) const
{
    // Qt applies transforms left to right: the scale mode's placement first, then the zoom in the
    // area's local pixels, then the shift to the area's position.
    return render::stageTransform(movie().stage, area.size(), mode, viewAlign()) * m_zoom
        * QTransform::fromTranslate(area.x(), area.y());
}

render::StageAlign Stage::viewAlign() const
{
    using Side = render::StageAlign::Side;
    const std::string align = m_scripts->viewAlign();
    auto side = [&align](char start, char end) {
        // Letters count anywhere in the string: "TL" gives Start on both axes, "" gives Centre on
        // both, and "LR" gives Start because the start letter is tested first.
        return align.find(start) != std::string::npos ? Side::Start
            : align.find(end) != std::string::npos    ? Side::End
                                                      : Side::Centre;
    };
    return {side('L', 'R'), side('T', 'B')};
}

std::optional<render::ScaleMode> Stage::takeScaleModeRequest()
{
    const std::string asked = m_scripts->takeScaleModeRequest();
    // The name's index in kModeNames is the ScaleMode value; an unknown or empty request returns
    // nothing.
    for (std::size_t i = 0; i < std::size(kModeNames); ++i)
        if (asked == kModeNames[i])
            return static_cast<render::ScaleMode>(i);
    return std::nullopt;
}

void Stage::zoomAbout(QPointF areaPoint, const QRectF& area, double factor)
{
    // Rejects zero, negative and NaN factors, since NaN > 0 is false.
    if (!(factor > 0))
        return;
    const QPointF local = areaPoint - area.topLeft();
    // Moves the area point to the origin, scales, then moves it back, all after the existing zoom.
    // For factor 2 at local (100,50), that point maps to (0,0), stays (0,0) when scaled, and
    // returns to (100,50).
    const QTransform zoomed = m_zoom * QTransform::fromTranslate(-local.x(), -local.y())
        * QTransform::fromScale(factor, factor) * QTransform::fromTranslate(local.x(), local.y());
    // A little slack keeps rounding from leaving the view a hair off its fit.
    constexpr double kFitSlack = 1e-9;
    // Only m11 is checked: a total scale of 1 or less, e.g. 2 × 0.5, drops the zoom and any pan
    // back to identity.
    m_zoom = zoomed.m11() <= 1.0 + kFitSlack ? QTransform() : zoomed;
}

void Stage::panBy(QPointF delta, const QRectF& area, render::ScaleMode mode)
{
    // The unzoomed view always fits its placement, so there is nothing to pan.
    if (m_zoom.isIdentity())
        return;
    const QRectF local(QPointF(0, 0), area.size());
    const QRectF placed = render::stageTransform(movie().stage, area.size(), mode, viewAlign()).mapRect(movie().stage);
    // covered is the part of the area the unzoomed movie fills, which the zoomed movie must keep
    // filling.
    const QRectF covered = placed.intersected(local);
    QTransform moved = m_zoom * QTransform::fromTranslate(delta.x(), delta.y());
    const QRectF zoomed = moved.mapRect(placed);
    // The zoomed movie is at least as large as what it covered, so at most
    // one side of each axis can come short.
    auto pull = [](double low, double high, double coverLow, double coverHigh) {
        // Returns the shift that brings an edge back over the covered range: a left edge at 10
        // against a covered left of 0 gives -10.
        if (low > coverLow)
            return coverLow - low;
        if (high < coverHigh)
            return coverHigh - high;
        return 0.0;
    };
    // Appended after the delta, so the correction is in the same area pixels as the drag.
    moved *= QTransform::fromTranslate(pull(zoomed.left(), zoomed.right(), covered.left(), covered.right()),
                                       pull(zoomed.top(), zoomed.bottom(), covered.top(), covered.bottom()));
    m_zoom = moved;
}

render::RenderOptions Stage::stageOptions(const render::RenderOptions& options) const
{
    // A copy; the caller's other settings pass through untouched.
    render::RenderOptions own = options;
    own.quality = quality();
    own.align = viewAlign();
    own.zoom = m_zoom;
    return own;
}

std::optional<QPointF> Stage::stagePointAt(QPointF areaPoint, const QRectF& area, render::ScaleMode mode) const
{
    bool invertible = false;
    const QTransform back = viewTransform(area, mode).inverted(&invertible);
    // A zero-sized area gives a zero scale and so no inverse.
    if (!invertible)
        return std::nullopt;
    return back.map(areaPoint);
}

void Stage::render(QPainter& painter, const QRectF& area, render::ScaleMode mode,
                   const render::RenderOptions& options) const
{
    render::RenderOptions blinking = stageOptions(options);
    // The caret shows only when the caller allows it and the blink is in its shown phase.
    blinking.caretShown = options.caretShown && m_caretBlink.shown();
    render::renderFrame(painter, movie(), displayList(), area, mode, cache(), blinking, rootShape());
}

render::RenderCache& Stage::cache() const
{
    // The picture painter can reach here during construction, before the player exists.
    if (!m_player)
        return *m_cache;
    // A changed released-movie count means cached entries may be keyed by addresses of freed
    // objects; m_cacheReleased is mutable because this is a const method.
    if (const std::uint64_t released = m_player->releasedMovieCount(); released != m_cacheReleased) {
        m_cache->clear();
        if (render::VideoFrameSource* video = m_cache->videoSource())
            video->releaseUnused();
        m_cacheReleased = released;
    }
    return *m_cache;
}

void Stage::restartCaret()
{
    // Only a restart that reports a change marks the caret's area for repaint.
    if (m_caretBlink.restart())
        noteCaretDamage();
}

void Stage::noteCaretDamage()
{
    const std::optional<QRectF> caret = textCaret();
    if (!caret)
        return;
    // Caret rectangles collect in stage twips until takeDamage reports them once.
    m_caretDamage = m_caretDamage ? m_caretDamage->united(*caret) : *caret;
}

bool Stage::blinkCaret(Clock::time_point now)
{
    // Without a focused field or a caret, the blink is told nothing is present.
    const bool present = textFocused() && textCaret().has_value();
    if (!m_caretBlink.update(now, present))
        return false;
    noteCaretDamage();
    return true;
}

std::optional<Stage::Clock::time_point> Stage::nextCaretBlink(Clock::time_point now) const
{
    return m_caretBlink.nextChange(now);
}

QRegion Stage::takeDamage(const QRectF& area, render::ScaleMode mode)
{
    const QRect whole = area.toAlignedRect();
    QRegion damage;
    // A video file's new picture changes no display list; the root's
    // drawing lies under everything, so a change to it repaints it all.
    const bool videoChanged = m_files->takePicturesChanged();
    const std::shared_ptr<const model::Shape> drawing = rootShape();
    // Another area, mode, alignment or zoom moves everything; another
    // quality redraws every edge.
    const QTransform view = viewTransform(area, mode);
    // Before the first call m_damageBase is empty, so the whole area is reported; drawing is
    // compared by pointer, not by content.
    if (!m_damageBase || m_damageArea != area || m_damageMode != mode || m_damageView != view || m_damageQuality != quality() || videoChanged
        || drawing != m_damageDrawing)
        damage = whole;
    else
        render::addDamage(*m_damageBase, displayList(), view, cache(), damage);
    if (m_caretDamage) {
        // The caret is a hairline: a pixel either side covers its smoothing.
        constexpr int caretMargin = 2;
        // Mapped into area pixels through the current view, then cleared so it is reported only
        // once.
        damage += view.mapRect(*m_caretDamage).toAlignedRect()
                      .adjusted(-caretMargin, -caretMargin, caretMargin, caretMargin);
        m_caretDamage.reset();
    }
    // Recorded after the comparison so the next call measures change from this frame.
    m_damageBase = displayList();
    m_damageDrawing = drawing;
    m_damageArea = area;
    m_damageMode = mode;
    m_damageView = view;
    m_damageQuality = quality();
    // Caret margins can reach past the area; the result is clipped to it.
    return damage.intersected(whole);
}

std::shared_ptr<const model::Shape> Stage::rootShape() const
{
    const std::shared_ptr<const timeline::Drawing> drawing = m_scripts->rootDrawing();
    return drawing ? drawing->shape() : nullptr;
}

void Stage::setView(QSizeF area, render::ScaleMode mode)
{
    const std::pair view{area.toSize(), mode};
    // toSize rounds, so a resize smaller than a pixel is not reported to scripts.
    if (m_view == view)
        return;
    m_view = view;
    const auto index = static_cast<std::size_t>(mode);
    // A mode outside the name table is reported as "showAll".
    m_scripts->viewChanged(view.first.width(), view.first.height(),
                           index < std::size(kModeNames) ? kModeNames[index] : kModeNames[0]);
}

QSize Stage::stageSize() const
{
    const QRectF& stage = movie().stage;
    // Stage bounds are in twips, 20 per pixel: 11000×8000 gives 550×400, and a tiny stage still
    // gives at least 1×1.
    return {std::max(1, int(std::lround(stage.width() / 20))), std::max(1, int(std::lround(stage.height() / 20)))};
}

QImage Stage::renderImage(QSize size, render::ScaleMode mode, const render::RenderOptions& options) const
{
    if (size.isEmpty())
        size = stageSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent, so parts the frame leaves undrawn stay transparent in the image.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    render(painter, QRectF(QPointF(0, 0), QSizeF(size)), mode, options);
    return image;
}

} // namespace engine
