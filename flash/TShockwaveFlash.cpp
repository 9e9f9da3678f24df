/*
 * Hosts a MovieEngine inside a Qt widget, turning Qt's key, input-method, mouse, wheel and
 * context-menu events into engine calls and repainting only the region the engine reports as
 * damaged. The flag loaded_ gates almost every engine call. SetMovie sets it only after a load
 * succeeds, and setEngine clears it, so a new engine shows nothing until SetMovie runs again. The
 * engine reports back through two listeners: each frame refreshes the repaint, the cursor and the
 * input-method state, and each movie command is queued into the FSCommand signal. The scale mode
 * is kept here and applied again after every load, while the quality is applied whenever the
 * engine or the quality setting changes.
 */
#include "TShockwaveFlash.h"

#include "DefaultEngine.h"
#include "MovieMenu.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <exception>
#include <stdexcept>

TShockwaveFlash::TShockwaveFlash(QWidget* parent)
    : QWidget(parent)
{
    // The window hands the keyboard focus to the movie after every resize.
    setFocusPolicy(Qt::StrongFocus);
    // The engine paints every pixel, the background colour included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Buttons in the movie light up under the pointer without a press.
    setMouseTracking(true);
    // From here on engine_ is set, and the methods below dereference it without checking.
    setEngine(florvane::flash::createDefaultEngine());
}

TShockwaveFlash::~TShockwaveFlash() = default;

namespace {

// The key codes movies see, for the keys a viewer may press over them.
int scriptKeyCode(int qtKey)
{
    // Qt's codes for letters, digits and space already equal the codes movies expect, so they pass
    // through; pressing A gives Qt::Key_A, 65, which the movie also receives as 65.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        || qtKey == Qt::Key_Space)
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Escape: return 27;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // Zero means the key has no code for the movie; keyPressEvent may still deliver its text to a
    // focused field.
    default: return 0;
    }
}

int modifiersOf(const QKeyEvent* event)
{
    using Engine = florvane::flash::MovieEngine;
    int modifiers = 0;
    // Shift+Tab reaches the widget as Key_Backtab, so Shift is added here and the movie sees Shift
    // with code 9.
    if (event->modifiers() & Qt::ShiftModifier || event->key() == Qt::Key_Backtab)
        modifiers |= Engine::KeyShift;
    if (event->modifiers() & Qt::ControlModifier)
        modifiers |= Engine::KeyControl;
    return modifiers;
}

// What a key press types: printable text without Control or Alt held.
QString typedText(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    const QString text = event->text();
    for (QChar c : text) {
        // Each half of a surrogate pair fails isPrint, so surrogates are let through, or
        // characters outside the basic plane would never be typed.
        if (!c.isPrint() && !c.isSurrogate())
            return {};
    }
    return text;
}

} // namespace

void TShockwaveFlash::keyPressEvent(QKeyEvent* event)
{
    // Without a movie, keys get QWidget's default handling, which ignores them so they reach the
    // parent.
    if (!loaded_) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int code = scriptKeyCode(event->key());
    // A field being typed into hears held keys repeat; scripts hear a key once.
    const bool typing = engine_->textFocused();
    bool taken = false;
    // The engine's return value only decides whether to repaint; the key counts as taken either
    // way.
    if (code != 0 && (!event->isAutoRepeat() || typing)) {
        if (engine_->key(code, true, modifiersOf(event)))
            updateChanged();
        taken = true;
    }
    // Text goes to the engine only while one of its fields has focus.
    const QString text = typing ? typedText(event) : QString();
    if (!text.isEmpty()) {
        if (engine_->text(text))
            updateChanged();
        taken = true;
    }
    // Keys that neither a script nor a field took get QWidget's default, which ignores them.
    if (!taken)
        QWidget::keyPressEvent(event);
    // The key may have moved focus into or out of a field, so the cursor and the input-method
    // state are read again.
    updateCursor();
    updateTextInput();
}

bool TShockwaveFlash::focusNextPrevChild(bool next)
{
    // Tab belongs to the movie while it has fields to move through.
    if (loaded_ && engine_->takesTab())
        return false;
    return QWidget::focusNextPrevChild(next);
}

void TShockwaveFlash::inputMethodEvent(QInputMethodEvent* event)
{
    // Committed text goes in as typed text before the new preedit replaces the old one.
    if (loaded_ && !event->commitString().isEmpty() && engine_->text(event->commitString()))
        updateChanged();
    // Every event carries the whole composition; a commit ends it. The
    // input method's caret inside it, when it says, is where its candidate
    // window goes; otherwise the caret follows the composition.
    int caret = int(event->preeditString().size());
    // With no Cursor attribute the caret sits after the preedit; preedit "nihao" gives a caret of
    // 5.
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            caret = attribute.start;
    }
    if (loaded_ && engine_->compose(event->preeditString(), caret))
        updateChanged();
    // Accepted even without a movie, so the event does not travel further.
    event->accept();
    updateTextInput();
}

QVariant TShockwaveFlash::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled: return loaded_ && engine_->textFocused();
    case Qt::ImCursorRectangle: {
        // The caret rectangle is in widget coordinates; an empty QRect tells the input method
        // there is none.
        const std::optional<QRectF> caret = loaded_ ? engine_->textCaret(QRectF(rect())) : std::nullopt;
        return caret ? caret->toAlignedRect() : QRect();
    }
    case Qt::ImHints: return int(Qt::ImhNone);
    default: return QWidget::inputMethodQuery(query);
    }
}

void TShockwaveFlash::updateTextInput()
{
    const bool typing = loaded_ && engine_->textFocused();
    // The input method is notified only when typing switches on or off, so it opens or closes its
    // window once.
    if (testAttribute(Qt::WA_InputMethodEnabled) != typing) {
        setAttribute(Qt::WA_InputMethodEnabled, typing);
        if (hasFocus())
            QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
    // The cursor rectangle is sent on every call while typing, so the candidate window follows the
    // caret.
    if (typing && hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TShockwaveFlash::keyReleaseEvent(QKeyEvent* event)
{
    const int code = scriptKeyCode(event->key());
    // Auto-repeat releases are never forwarded, so the movie hears one release for each physical
    // release.
    if (!loaded_ || code == 0 || event->isAutoRepeat()) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    if (engine_->key(code, false, modifiersOf(event)))
        updateChanged();
}

void TShockwaveFlash::setEngine(std::unique_ptr<florvane::flash::MovieEngine> engine)
{
    // The menu's entries act on the engine they were built for.
    if (menu_)
        menu_->clear();
    engine_ = std::move(engine);
    // The quality setting is handed to the new engine, which starts without it.
    applyQuality();
    // The old movie is not loaded into the new engine; SetMovie has to run again.
    loaded_ = false;
    panFrom_.reset();
    notice_.clear();
    // The listeners capture this; the engine is owned through engine_ and destroyed with the
    // control.
    engine_->setFrameListener([this] {
        updateChanged();
        updateCursor();
        updateTextInput();
    });
    engine_->setCommandListener([this](const QString& command, const QString& args) {
        // The queued call runs from the event loop after the engine returns, not inside its work;
        // because this is the context object, the call is dropped if the control is destroyed
        // first.
        QMetaObject::invokeMethod(this, [this, command, args] { Q_EMIT FSCommand(command, args); },
                                  Qt::QueuedConnection);
    });
    update();
}

void TShockwaveFlash::SetMovie(const QString& path)
{
    movie_ = path;
    // Cleared before loading, so a failed load leaves the notice showing, never the previous
    // movie.
    loaded_ = false;
    panFrom_.reset();
    notice_.clear();
    try {
        engine_->load(path);
        loaded_ = true;
        // SetScaleMode skips the engine while no movie is loaded, so the stored mode is applied
        // here.
        engine_->setScaleMode(scaleMode_);
    } catch (const std::exception& e) {
        // Only std::exception is turned into a notice; other exceptions reach the caller.
        showNotice(path, QString::fromUtf8(e.what()));
    }
    update();
}

void TShockwaveFlash::Play()
{
    if (loaded_)
        engine_->play();
}

int TShockwaveFlash::TotalFrames() const
{
    // Zero when no movie is loaded, including after a failed load.
    return loaded_ ? engine_->totalFrames() : 0;
}

void TShockwaveFlash::Stop()
{
    if (loaded_)
        engine_->stop();
}

void TShockwaveFlash::StopPlay()
{
    if (loaded_)
        engine_->stopPlay();
}

void TShockwaveFlash::SetFrameNum(int frame)
{
    if (!loaded_)
        return;
    engine_->gotoFrame(frame);
    // A jump can change the whole picture, so everything is repainted.
    update();
}

int TShockwaveFlash::CurrentFrame() const
{
    return loaded_ ? engine_->currentFrame() : 0;
}

void TShockwaveFlash::SetScaleMode(int mode)
{
    // The range matches the four names in setScale: SetScaleMode(4) throws and leaves the mode
    // unchanged.
    if (mode < 0 || mode > 3)
        throw std::out_of_range("Scale mode " + std::to_string(mode) + " is not one of 0 to 3");
    if (loaded_)
        engine_->setScaleMode(mode);
    // Stored even without a movie; SetMovie applies it after the next load.
    scaleMode_ = mode;
    update();
}

void TShockwaveFlash::setScale(const QString& scale)
{
    scale_ = scale;
    // The array index is the mode number: "noborder" matches index 1 in any case; an unknown name
    // keeps scale_ but changes no mode.
    static constexpr const char* names[] = {"ShowAll", "NoBorder", "ExactFit", "NoScale"};
    for (int mode = 0; mode < 4; ++mode) {
        if (scale.compare(QLatin1String(names[mode]), Qt::CaseInsensitive) == 0) {
            SetScaleMode(mode);
            return;
        }
    }
}

void TShockwaveFlash::setQuality(const QString& quality)
{
    quality_ = quality;
    applyQuality();
    update();
}

void TShockwaveFlash::applyQuality()
{
    using engine::timeline::Quality;
    // The Auto names start at their fixed level; an empty or unknown quality_ leaves the engine's
    // quality untouched, as happens when setEngine runs before any quality is set.
    static constexpr std::pair<const char*, Quality> names[] = {
        {"Low", Quality::Low},   {"AutoLow", Quality::Low},   {"Medium", Quality::Medium},
        {"High", Quality::High}, {"AutoHigh", Quality::High}, {"Best", Quality::Best}};
    for (const auto& [name, level] : names) {
        if (quality_.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            engine_->setQuality(level);
            return;
        }
    }
}

QSize TShockwaveFlash::sizeHint() const
{
    return {550, 400};
}

void TShockwaveFlash::showNotice(const QString& path, const QString& reason)
{
    // fileName is empty for an empty path or one ending in a separator, and then the whole path is
    // shown.
    const QString name = QFileInfo(path).fileName();
    notice_ = tr("Cannot play %1\n%2").arg(name.isEmpty() ? path : name, reason);
}

void TShockwaveFlash::updateChanged()
{
    // A still movie asks for nothing; a moving one for what moved.
    const QRegion changed = loaded_ ? engine_->takeDamage(QRectF(rect())) : QRegion(rect());
    if (!changed.isEmpty())
        update(changed);
}

void TShockwaveFlash::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (loaded_) {
        engine_->paint(painter, QRectF(rect()));
        return;
    }
    // The widget is marked opaque, so it must fill itself when no movie paints it.
    painter.fillRect(rect(), QColor(0x20, 0x23, 0x29));
    if (notice_.isEmpty())
        return;
    painter.setPen(QColor(0xe6, 0xe9, 0xee));
    // The notice is word-wrapped inside a 12-pixel margin.
    painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, notice_);
}

void TShockwaveFlash::forwardPointer(florvane::flash::MovieEngine::Pointer kind, QMouseEvent* event)
{
    if (!loaded_)
        return;
    // The engine receives widget coordinates and the widget's rectangle, and maps them to the
    // movie itself.
    if (engine_->pointer(kind, event->position(), QRectF(rect())))
        updateChanged();
    updateCursor();
    updateTextInput();
}

// Order of precedence: a hidden pointer wins over a drag, and a drag wins over a button under the
// pointer.
void TShockwaveFlash::updateCursor()
{
    // Buttons come and go with the frames under a pointer that stays put.
    if (loaded_ && engine_->pointerHidden())
        setCursor(Qt::BlankCursor);
    else if (loaded_ && panFrom_)
        setCursor(Qt::ClosedHandCursor);
    else if (loaded_ && engine_->pointerOverButton())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TShockwaveFlash::mouseMoveEvent(QMouseEvent* event)
{
    if (panFrom_ && loaded_) {
        // Each move pans by the distance since the last one: a drag from (100,100) to (110,95)
        // pans by (10,-5), and the next move measures from (110,95).
        engine_->panBy(event->position() - *panFrom_, QRectF(rect()));
        panFrom_ = event->position();
        updateChanged();
    }
    forwardPointer(florvane::flash::MovieEngine::Pointer::Move, event);
    QWidget::mouseMoveEvent(event);
}

void TShockwaveFlash::mousePressEvent(QMouseEvent* event)
{
    // Only the left button reaches the movie; other buttons get QWidget's default only.
    if (event->button() == Qt::LeftButton) {
        // A press on nothing of the movie's drags a zoomed view; the movie
        // hears the press all the same (its mouse listeners do).
        if (loaded_ && engine_->zoomed() && !engine_->takesPressAt(event->position(), QRectF(rect())))
            panFrom_ = event->position();
        forwardPointer(florvane::flash::MovieEngine::Pointer::Press, event);
    }
    QWidget::mousePressEvent(event);
}

void TShockwaveFlash::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Any left release ends a drag, even one that began outside a pan.
        panFrom_.reset();
        forwardPointer(florvane::flash::MovieEngine::Pointer::Release, event);
    }
    QWidget::mouseReleaseEvent(event);
}

void TShockwaveFlash::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press to the movie too.
    mousePressEvent(event);
    // The engine receives a Press and then a DoubleClick for the second click.
    if (event->button() == Qt::LeftButton)
        forwardPointer(florvane::flash::MovieEngine::Pointer::DoubleClick, event);
}

void TShockwaveFlash::wheelEvent(QWheelEvent* event)
{
    if (!loaded_) {
        QWidget::wheelEvent(event);
        return;
    }
    constexpr int eighthsPerNotch = 120;
    // The remainder carries over between events: three events of 40 give notches 0, 0 and 1; a
    // single -200 gives -1 notch, because division truncates toward zero, and leaves -80.
    wheelRest_ += event->angleDelta().y();
    const int notches = wheelRest_ / eighthsPerNotch;
    wheelRest_ -= notches * eighthsPerNotch;
    if (notches != 0 && engine_->wheel(event->position(), notches, QRectF(rect())))
        updateChanged();
    // Accepted even when no whole notch was reached, so partial turns do not go to the parent.
    event->accept();
}

void TShockwaveFlash::leaveEvent(QEvent* event)
{
    // The pointer leaving may change the movie anywhere, so the whole widget is repainted.
    if (loaded_ && engine_->pointer(florvane::flash::MovieEngine::Pointer::Leave, {}, QRectF(rect())))
        update();
    updateCursor();
    QWidget::leaveEvent(event);
}

void TShockwaveFlash::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a movie the default handling applies, and no movie menu is shown.
    if (!loaded_) {
        QWidget::contextMenuEvent(event);
        return;
    }
    // Created once, as a child of the control, and refilled each time it opens.
    if (!menu_)
        menu_ = new florvane::flash::MovieMenu(this);
    // Rebuilt for the click point; the callback refreshes the picture and the cursor after an
    // entry acts on the movie.
    menu_->rebuild(*engine_, QPointF(event->pos()), QRectF(rect()), [this] {
        updateChanged();
        updateCursor();
    });
    // The movie's scripts may have changed the picture as the menu opened.
    updateChanged();
    // popup returns at once; the menu's entries run later from the event loop.
    menu_->popup(event->globalPos());
    event->accept();
}
