#pragma once

// A movie running headless: its player, clock, input and script and sound
// hosts, drawn on request into any painter or an image. The movie control,
// florvane-tool, the benchmarks, the fuzz targets and the tests all run
// movies through a stage.

#include "io/Diagnostics.h"
#include "render/StageRenderer.h"
#include "timeline/ContextMenuContent.h"
#include "timeline/CaretBlink.h"
#include "timeline/DisplayList.h"
#include "timeline/FrameClock.h"
#include "timeline/MoviePlayer.h"
#include "timeline/Quality.h"
#include "timeline/ScriptHost.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <QSize>
#include <QTransform>

#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace engine::timeline {
class FrameEventSink;
}
namespace engine::render {
class RenderCache;
class FieldMeasurer;
class PicturePainter;
}
namespace engine::script {
class VmHost;
}
namespace engine::timeline {
class MediaSoundSink;
}
namespace engine::video {
class FileStreams;
}

namespace engine {

struct StageOptions {
    // Runs the movie's scripts; null runs them on a script VM of the stage's
    // own, whose trace output is dropped.
    std::unique_ptr<timeline::ScriptHost> scripts;
    // Follows frames shown while playing (sound); may be null. Not owned.
    timeline::FrameEventSink* events = nullptr;
    // Hears what the engine passed over; null discards it. Not owned.
    io::Diagnostics* diagnostics = nullptr;
    // Plays the sound of video files that scripts play, and is their clock
    // while it is heard; may be null (silent, timed by the ticks). Not owned.
    timeline::MediaSoundSink* mediaSound = nullptr;
    // The drawing quality the movie starts at, before its first frame's
    // scripts read or change it.
    timeline::Quality quality = timeline::Quality::High;
};

class Stage {
public:
    using Clock = timeline::FrameClock::Clock;

    explicit Stage(std::shared_ptr<const model::Movie> movie, StageOptions options = {});
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    const model::Movie& movie() const;
    timeline::MoviePlayer& player() { return *m_player; }
    const timeline::MoviePlayer& player() const { return *m_player; }

    // The playhead (0-based frames), as the player has it.
    int frameCount() const { return m_player->frameCount(); }
    int currentFrame() const { return m_player->currentFrame(); }
    bool isPlaying() const { return m_player->isPlaying(); }
    void play() { m_player->play(); }
    void stop() { m_player->stop(); }
    void gotoFrame(int frame) { m_player->gotoFrame(frame); }
    // On by default: off, the root stops on its last frame.
    void setLooping(bool looping) { m_player->setLooping(looping); }
    bool isLooping() const { return m_player->isLooping(); }
    // One frame tick, whatever the clock says: video files that scripts
    // play move on by one frame's time.
    void advance();
    const timeline::DisplayList& displayList() const { return m_player->displayList(); }

    // The clock: ticks at the movie's frame rate from 'now'.
    void startClock(Clock::time_point now);
    // Runs the ticks due at 'now' and returns how many ran: 0 or 1 by the
    // clock (lateness is dropped), or, while a stream sound is heard, as many
    // as keep the picture with it (none while ahead, a few played and drawn
    // once while behind).
    int tick(Clock::time_point now);
    Clock::time_point nextTick() const { return m_clock.nextTick(); }

    // The video files the movie's scripts play.
    video::FileStreams& videoFiles() { return *m_files; }
    // While one plays, its pictures change between ticks: a window should
    // call tick() and repaint more often than the frame rate asks.
    bool playsVideoFiles() const;

    // Pointer input in stage twips; each returns whether the picture may have
    // changed.
    bool pointerMove(QPointF stagePoint) { return m_player->pointerMove(stagePoint); }
    bool pointerPress(QPointF stagePoint)
    {
        restartCaret();
        return m_player->pointerPress(stagePoint);
    }
    bool pointerRelease(QPointF stagePoint) { return m_player->pointerRelease(stagePoint); }
    bool pointerLeave() { return m_player->pointerLeave(); }
    // A second press in quick succession (after its pointerPress) selects a
    // word of a text field; the wheel, in whole notches away from the viewer,
    // scrolls the field under the pointer and reaches Mouse listeners.
    bool pointerDoubleClick(QPointF stagePoint) { return m_player->pointerDoubleClick(stagePoint); }
    bool pointerWheel(QPointF stagePoint, int notches) { return m_player->pointerWheel(stagePoint, notches); }
    bool pointerOverButton() const { return m_player->pointerOverButton(); }
    // Whether a press at 'stagePoint' would land on a button, a clip acting
    // as one or a text field the viewer can click into.
    bool takesPressAt(QPointF stagePoint) { return m_player->takesPressAt(stagePoint); }
    // Whether the movie's scripts hid the pointer over it.
    bool pointerHidden() const { return m_scripts->pointerHidden(); }

    // The view the movie is shown in, for scripts that lay themselves out:
    // the area's size in pixels and the scale mode. Scripts hear changes only.
    void setView(QSizeF area, render::ScaleMode mode);
    // A scale mode the movie's scripts asked for since the last call
    // (Stage.scaleMode, fscommand allowscale); a window shows the movie in
    // it until the viewer picks another.
    std::optional<render::ScaleMode> takeScaleModeRequest();
    // Where the movie sits in its area when it is not scaled (Stage.align).
    render::StageAlign viewAlign() const;

    // The viewer's zoom over the scale mode's placement: 1 shows the
    // placement; zoomAbout multiplies it by 'factor' keeping the point of
    // 'area' under 'areaPoint' where it is, and back at 1 or below the
    // placement returns. Drawing and pointer input both follow it.
    void zoomAbout(QPointF areaPoint, const QRectF& area, double factor);
    void resetZoom() { m_zoom = QTransform(); }
    double zoom() const { return m_zoom.m11(); }
    // Moves the zoomed view by 'delta' pixels of 'area', as far as it goes
    // while the movie still covers all of the area it covers at the whole
    // view: the view never leaves the movie's edges. A delta of nothing
    // pulls back a view that a zoom out left past them.
    void panBy(QPointF delta, const QRectF& area, render::ScaleMode mode);

    // The drawing quality: the viewer's or the scripts' choice, whichever
    // came last (scripts read it as _quality).
    timeline::Quality quality() const { return m_scripts->quality(); }
    void setQuality(timeline::Quality quality) { m_scripts->setQuality(quality); }

    // The movie's right-click menu at a stage point (twips); its scripts
    // hear it is about to show. A custom item chosen by its id runs its
    // handler when the next tick starts.
    timeline::ContextMenuContent contextMenuAt(QPointF stagePoint) { return m_scripts->contextMenuAt(stagePoint); }
    void contextMenuChosen(int id) { m_scripts->contextMenuChosen(id); }

    // Keys held down, by the key codes scripts see (see keyCodeOf), with the
    // timeline::KeyModifier bits held. A focused text field edits with them
    // (arrows, Backspace, Delete, Home, End, Enter, Tab, Ctrl+A/C/X/V).
    void keyPress(int keyCode, int modifiers = 0)
    {
        restartCaret();
        m_keysDown.insert(keyCode);
        m_player->keyEvent(keyCode, true, modifiers);
    }
    void keyRelease(int keyCode, int modifiers = 0)
    {
        m_keysDown.erase(keyCode);
        m_player->keyEvent(keyCode, false, modifiers);
    }
    bool isKeyDown(int keyCode) const { return m_keysDown.count(keyCode) > 0; }

    // Text the viewer typed, or an input method committed, for the focused
    // text field (UTF-8).
    void typeText(const std::string& text)
    {
        restartCaret();
        m_player->textInput(text);
    }
    // What an input method is composing for the focused field, shown
    // underlined at its caret until typeText commits it (empty: nothing).
    // 'caret': where the input method's caret stands in 'text', UTF-16
    // units; past its end (the default) it follows the text.
    void composeText(const std::string& text, int caret = std::numeric_limits<int>::max())
    {
        restartCaret();
        m_player->textPreedit(text, caret);
    }
    // Whether a text field has the focus, and where its caret stands (stage
    // twips) for an input method's candidate window.
    bool textFocused() const { return m_scripts->textFocused(); }
    std::optional<QRectF> textCaret() const { return m_scripts->textCaret(); }
    // The caret blinks by the time given here (see timeline::CaretBlink);
    // returns whether it showed or hid, which takeDamage then reports. Call
    // it again at nextCaretBlink, which is empty while no caret shows.
    bool blinkCaret(Clock::time_point now);
    std::optional<Clock::time_point> nextCaretBlink(Clock::time_point now) const;
    // Whether Tab belongs to the movie: it has a field the focus can move to.
    bool takesTab() const { return m_scripts->takesTab(); }

    // Where stage twips land in an area of the given size under 'mode' (with
    // the alignment and zoom), and the way back from a point of that area;
    // empty when the view has no area.
    QTransform viewTransform(const QRectF& area, render::ScaleMode mode) const;
    std::optional<QPointF> stagePointAt(QPointF areaPoint, const QRectF& area, render::ScaleMode mode) const;

    // Draws the current frame over 'area' of the painter's device: the
    // background, then the display list. The one way a frame is drawn; the
    // stage's quality, alignment and zoom replace those of 'options'.
    void render(QPainter& painter, const QRectF& area, render::ScaleMode mode,
                const render::RenderOptions& options = {}) const;
    // Where the picture of 'area' under 'mode' may have changed since the
    // last call (the whole area on the first call, or when area or mode
    // changed): what a window needs to repaint.
    QRegion takeDamage(const QRectF& area, render::ScaleMode mode);
    // The current frame as an image of 'size' (the stage size when empty).
    QImage renderImage(QSize size = {}, render::ScaleMode mode = render::ScaleMode::ShowAll,
                       const render::RenderOptions& options = {}) const;
    // The stage size in whole pixels, at least 1x1.
    QSize stageSize() const;

private:
    render::RenderOptions stageOptions(const render::RenderOptions& options) const;

    std::unique_ptr<render::FieldMeasurer> m_fieldMetrics;
    std::shared_ptr<const model::Shape> rootShape() const;
    void restartCaret();
    void noteCaretDamage();
    static std::unique_ptr<timeline::ScriptHost> ownScripts(const model::Movie& movie, StageOptions& options,
                                                            std::unique_ptr<script::VmHost>& output,
                                                            io::Diagnostics& fallbackDiagnostics);

    // What the stage's own script VM writes to, when no host was given.
    io::SilentDiagnostics m_silentDiagnostics;
    std::unique_ptr<script::VmHost> m_scriptOutput;
    std::unique_ptr<timeline::ScriptHost> m_scripts;
    StageOptions m_options;
    std::unique_ptr<video::FileStreams> m_files;
    std::unique_ptr<render::RenderCache> m_cache;
    // The drawing cache keys what it keeps by the addresses of a movie's
    // objects: once the player lets go of a movie it starts afresh.
    render::RenderCache& cache() const;
    mutable std::uint64_t m_cacheReleased = 0;
    std::unique_ptr<render::PicturePainter> m_pictures; // draws for BitmapData.draw
    std::unique_ptr<timeline::MoviePlayer> m_player;
    timeline::FrameClock m_clock;
    std::optional<Clock::time_point> m_lastTick; // video files follow the wall clock from here
    std::set<int> m_keysDown;
    timeline::CaretBlink m_caretBlink;
    std::optional<QRectF> m_caretDamage; // stage twips: where the caret showed or hid
    std::optional<std::pair<QSize, render::ScaleMode>> m_view;
    QTransform m_zoom; // in the area's own pixels
    // What the last takeDamage call saw.
    std::optional<timeline::DisplayList> m_damageBase;
    std::shared_ptr<const model::Shape> m_damageDrawing;
    QRectF m_damageArea;
    render::ScaleMode m_damageMode = render::ScaleMode::ShowAll;
    QTransform m_damageView;
    timeline::Quality m_damageQuality = timeline::Quality::High;
};

} // namespace engine
