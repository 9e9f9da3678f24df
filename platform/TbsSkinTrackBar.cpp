/*
 * Draws and drives a custom slider. A value clamped to [min_, max_] is mapped linearly onto the
 * thumb's travel, and the mouse, the keyboard and the setters all change it through setValue,
 * which emits valueChanged only on a real change. The thumb length, thickness and track length are
 * derived from the current size and orientation, and both pixel mappings use them, so painting and
 * hit tests agree. The mouse handlers emit their own press, move and release signals around the
 * dragging logic and stop when a slot has deleted the bar. Colours, fonts and focus are plain
 * settings that trigger a repaint, a font change or a policy update.
 */
#include "TbsSkinTrackBar.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMargin = 2;        // space between the bar's edge and the thumb's travel
constexpr int kThumbLength = 11;  // along the bar
constexpr int kGrooveThickness = 6;
}

TbsSkinTrackBar::TbsSkinTrackBar(QWidget* parent)
    : QWidget(parent)
{
    // Moves without a button are reported too; the player ignores them unless
    // a press is pending, but the contract is "every move over the bar".
    setMouseTracking(true);
    // WA_Hover repaints the bar on entering and leaving, so paintEvent can light the thumb while
    // it is under the mouse.
    setAttribute(Qt::WA_Hover);
    // Horizontal by default: stretches along its length and keeps its hinted height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    updateFocusPolicy();
}

// Raising min_ past max_ drags max_ along, and setValue re-clamps the current value. For example,
// with 0..100 and value 10, setMinValue(50) makes the value 50 and emits valueChanged.
void TbsSkinTrackBar::setMinValue(int v)
{
    if (v == min_)
        return;
    min_ = v;
    if (max_ < min_)
        max_ = min_;
    setValue(value_);
    update();
}

// For example, with min 150, setMaxValue(120) lowers min_ to 120 as well.
void TbsSkinTrackBar::setMaxValue(int v)
{
    if (v == max_)
        return;
    max_ = v;
    if (min_ > max_)
        min_ = max_;
    setValue(value_);
    update();
}

void TbsSkinTrackBar::setValue(int v)
{
    // std::clamp requires min_ <= max_, which both range setters keep.
    const int clamped = std::clamp(v, min_, max_);
    // For example, setValue(500) while already at a max of 100 emits nothing.
    if (clamped == value_)
        return;
    value_ = clamped;
    update();
    emit valueChanged(value_);
}

void TbsSkinTrackBar::setVertical(bool on)
{
    if (on == vertical_)
        return;
    vertical_ = on;
    // The fixed direction is always the thickness: a vertical bar gets a fixed width and an
    // expanding height.
    setSizePolicy(on ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  on ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    updateGeometry();
    update();
}

void TbsSkinTrackBar::setJumpWhenClick(bool on) { jumpWhenClick_ = on; }

void TbsSkinTrackBar::setCanFocused(bool on)
{
    canFocused_ = on;
    updateFocusPolicy();
}

void TbsSkinTrackBar::setMouseSupport(bool on)
{
    mouseSupport_ = on;
    // Ends a drag in progress, so later moves no longer seek.
    if (!on)
        dragging_ = false;
    update();
}

void TbsSkinTrackBar::setUseSkinFont(bool on)
{
    useSkinFont_ = on;
    updateFont();
}

void TbsSkinTrackBar::setDefaultFont(const QFont& font)
{
    defaultFont_ = font;
    updateFont();
}

void TbsSkinTrackBar::setDefaultWidth(int w)
{
    // A value of 0 or less makes sizeHint fall back to its built-in length.
    defaultWidth_ = w;
    updateGeometry();
}

void TbsSkinTrackBar::setDefaultHeight(int h)
{
    defaultHeight_ = h;
    updateGeometry();
}

void TbsSkinTrackBar::setSkinDataName(const QString& name)
{
    if (name == skinDataName_)
        return;
    skinDataName_ = name;
    // The style sheet selects bars by this name; let it apply again.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void TbsSkinTrackBar::setGrooveColor(const QColor& c) { grooveColor_ = c; update(); }
void TbsSkinTrackBar::setGrooveBorderColor(const QColor& c) { grooveBorderColor_ = c; update(); }
void TbsSkinTrackBar::setProgressColor(const QColor& c) { progressColor_ = c; update(); }
void TbsSkinTrackBar::setThumbColor(const QColor& c) { thumbColor_ = c; update(); }
void TbsSkinTrackBar::setThumbBorderColor(const QColor& c) { thumbBorderColor_ = c; update(); }
void TbsSkinTrackBar::setThumbActiveColor(const QColor& c) { thumbActiveColor_ = c; update(); }

// A focused bar that loses focusability gives up the focus at once and stops receiving keys.
void TbsSkinTrackBar::updateFocusPolicy()
{
    setFocusPolicy(canFocused_ ? Qt::StrongFocus : Qt::NoFocus);
    if (!canFocused_ && hasFocus())
        clearFocus();
}

void TbsSkinTrackBar::updateFont()
{
    // The bar draws no text of its own; the font matters only to children
    // and to style sheets, so it follows the skin unless told otherwise.
    if (useSkinFont_)
        setFont(QFont());
    else
        setFont(defaultFont_);
}

// 11 px, shrinking with the bar: a 10 px long bar leaves 10 - 4 = 6 px, and anything under 4 px
// gives 0.
int TbsSkinTrackBar::thumbLength() const
{
    const int extent = vertical_ ? height() : width();
    return std::min(kThumbLength, std::max(0, extent - 2 * kMargin));
}

// Fills the cross direction inside both margins; for example, a height of 20 gives 16.
int TbsSkinTrackBar::thumbThickness() const
{
    const int extent = vertical_ ? width() : height();
    return std::max(0, extent - 2 * kMargin);
}

// The travel of the thumb's leading edge; for example, a width of 200 gives 200 - 4 - 11 = 185.
int TbsSkinTrackBar::trackLength() const
{
    const int extent = vertical_ ? height() : width();
    return std::max(0, extent - 2 * kMargin - thumbLength());
}

int TbsSkinTrackBar::along(QPoint p) const { return vertical_ ? p.y() : p.x(); }

// Uses 64-bit arithmetic, so max_ - min_ cannot overflow on wide ranges. Example: range 0..1000,
// value 500 and track 185 give 2 + llround(92.5) = 95. An empty range pins the thumb to the start
// margin.
int TbsSkinTrackBar::pixelForValue(int v) const
{
    const qint64 range = qint64(max_) - min_;
    if (range <= 0)
        return kMargin;
    const qint64 offset = qint64(v) - min_;
    return kMargin + int(std::llround(double(offset) * trackLength() / double(range)));
}

// The inverse of pixelForValue. With the same numbers, px 95 gives 93 * 1000 / 185 = 502.7,
// rounded to 503. Pixels outside the track clamp to the ends of the range.
int TbsSkinTrackBar::valueForPixel(int px) const
{
    const int track = trackLength();
    const qint64 range = qint64(max_) - min_;
    if (track <= 0 || range <= 0)
        return min_;
    const double v = double(min_) + double(px - kMargin) * double(range) / track;
    return int(std::clamp(std::llround(v), qint64(min_), qint64(max_)));
}

QRect TbsSkinTrackBar::thumbRect() const
{
    const int lead = pixelForValue(value_);
    if (vertical_)
        return QRect(kMargin, lead, thumbThickness(), thumbLength());
    return QRect(lead, kMargin, thumbLength(), thumbThickness());
}

// defaultWidth_ is the length and defaultHeight_ the thickness whichever way the bar lies; the
// defaults are 200 and 20.
QSize TbsSkinTrackBar::sizeHint() const
{
    const int length = defaultWidth_ > 0 ? defaultWidth_ : 200;
    const int thickness = defaultHeight_ > 0 ? defaultHeight_ : 20;
    return vertical_ ? QSize(thickness, length) : QSize(length, thickness);
}

QSize TbsSkinTrackBar::minimumSizeHint() const
{
    // Just enough length for both margins and one full thumb, 15 px, with no minimum across.
    return vertical_ ? QSize(0, 2 * kMargin + kThumbLength) : QSize(2 * kMargin + kThumbLength, 0);
}

void TbsSkinTrackBar::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    // A handler may hide or even delete the bar; keep going only if it lives.
    QPointer<TbsSkinTrackBar> self(this);
    // Emitted for every button before any seeking, even when mouse support is off.
    emit OnMouseDown(event->button(), event->modifiers(), pos);
    // A second press during a drag is ignored, so the first grab offset stays.
    if (!self || !mouseSupport_ || dragging_)
        return;
    if (thumbRect().contains(pos)) {
        dragging_ = true;
        // Keeps the cursor on the same spot of the thumb while dragging: a press 3 px into the
        // thumb keeps its edge 3 px behind the cursor.
        grabOffset_ = along(pos) - pixelForValue(value_);
    } else if (jumpWhenClick_) {
        dragging_ = true;
        // A click off the thumb centres the thumb under the cursor and starts dragging from there;
        // without jumpWhenClick_, such a click seeks nothing.
        grabOffset_ = thumbLength() / 2;
        setValue(valueForPixel(along(pos) - grabOffset_));
    }
    update();
}

void TbsSkinTrackBar::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const QPoint pos = event->position().toPoint();
    // The value moves first, so valueChanged for a move comes before OnMouseMove.
    if (dragging_)
        setValue(valueForPixel(along(pos) - grabOffset_));
    // Because mouse tracking is on, this is emitted for moves with or without a button held.
    emit OnMouseMove(event->buttons(), event->modifiers(), pos);
}

void TbsSkinTrackBar::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    QPointer<TbsSkinTrackBar> self(this);
    emit OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
    if (!self)
        return;
    // A release of any button ends the drag, but only after OnMouseUp and only if the bar survived
    // its slots.
    dragging_ = false;
    update();
}

void TbsSkinTrackBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second click of a double click is just another press here.
    mousePressEvent(event);
}

void TbsSkinTrackBar::wheelEvent(QWheelEvent* event)
{
    // An ignored wheel event goes on to the parent, so scrolling never seeks.
    event->ignore();
}

void TbsSkinTrackBar::keyPressEvent(QKeyEvent* event)
{
    if (!canFocused_) {
        // A bar that cannot take focus passes keys on to its parent.
        event->ignore();
        return;
    }
    // A page is a tenth of the range and at least 1: 0..1000 gives 100, and 0..5 gives 1.
    const int page = std::max(1, int((qint64(max_) - min_) / 10));
    switch (event->key()) {
    case Qt::Key_Left:
    // Left and Up both step down; the comparison keeps value_ - 1 from leaving the range.
    case Qt::Key_Up: setValue(value_ > min_ ? value_ - 1 : min_); break;
    case Qt::Key_Right:
    case Qt::Key_Down: setValue(value_ < max_ ? value_ + 1 : max_); break;
    // The 64-bit sum keeps value_ - page from overflowing near the int limits.
    case Qt::Key_PageUp: setValue(int(std::max<qint64>(min_, qint64(value_) - page))); break;
    case Qt::Key_PageDown: setValue(int(std::min<qint64>(max_, qint64(value_) + page))); break;
    case Qt::Key_Home: setValue(min_); break;
    case Qt::Key_End: setValue(max_); break;
    // Unknown keys are ignored and propagate to the parent.
    default: event->ignore(); return;
    }
    event->accept();
}

void TbsSkinTrackBar::contextMenuEvent(QContextMenuEvent* event)
{
    // A right press is a seek press like any other; no menu may pop up
    // from the window underneath.
    event->accept();
}

void TbsSkinTrackBar::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);

    // Background from the style sheet (panel colour of the skin).
    QStyleOption opt;
    opt.initFrom(this);
    // PE_Widget draws the style sheet's background, which a plain QWidget subclass otherwise
    // skips.
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);

    p.setRenderHint(QPainter::Antialiasing);
    // A disabled bar is painted at 45% opacity.
    const qreal alpha = isEnabled() ? 1.0 : 0.45;
    p.setOpacity(alpha);

    const QRectF thumb = QRectF(thumbRect());
    const qreal half = thumbLength() / 2.0;
    // The groove is at most 6 px thick and never thicker than the thumb.
    const qreal grooveThick = std::min<qreal>(kGrooveThickness, thumbThickness());

    // Groove across the whole travel of the thumb's centre, and the part
    // already played in the accent colour.
    QRectF groove;
    QRectF played;
    if (vertical_) {
        const qreal cx = width() / 2.0;
        groove = QRectF(cx - grooveThick / 2, kMargin + half - 1,
                        grooveThick, trackLength() + 2);
        played = QRectF(groove.left(), groove.top(), groove.width(),
                        thumb.center().y() - groove.top());
    } else {
        const qreal cy = height() / 2.0;
        // The groove covers the thumb centre's whole travel plus 1 px at each end: with a width of
        // 200, it starts at 2 + 5.5 - 1 = 6.5 and is 187 px long.
        groove = QRectF(kMargin + half - 1, cy - grooveThick / 2,
                        trackLength() + 2, grooveThick);
        // The played part runs from the groove's start to the thumb's centre.
        played = QRectF(groove.left(), groove.top(),
                        thumb.center().x() - groove.left(), groove.height());
    }
    const qreal radius = grooveThick / 2;
    p.setPen(QPen(grooveBorderColor_, 1));
    p.setBrush(grooveColor_);
    // The half-pixel inset puts the 1 px border on pixel centres, so the antialiased line stays
    // sharp.
    p.drawRoundedRect(groove.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    if (played.width() > 0 && played.height() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(progressColor_);
        p.drawRoundedRect(played.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    // With no room for a thumb, only the groove is shown.
    if (thumb.isEmpty())
        return;
    // The thumb lights up while dragged, or while hovered if mouse input is accepted.
    const bool hot = dragging_ || (underMouse() && mouseSupport_);
    const QColor face = hot ? thumbActiveColor_ : thumbColor_;
    // The gradient runs across the thumb's thickness, lighter at the top, or at the left when
    // vertical.
    QLinearGradient shade(thumb.topLeft(), vertical_ ? thumb.topRight() : thumb.bottomLeft());
    shade.setColorAt(0.0, face.lighter(112));
    shade.setColorAt(1.0, face.darker(125));
    p.setPen(QPen(thumbBorderColor_, 1));
    p.setBrush(shade);
    p.drawRoundedRect(thumb.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);

    // A short grip line in the accent colour marks the exact position.
    p.setPen(QPen(progressColor_, 1.5));
    const QPointF c = thumb.center();
    // The grip's half-length is half the thumb's thickness minus 4 px: a thickness of 16 gives an
    // 8 px line, and anything under 8 gives zero length.
    const qreal grip = std::max<qreal>(0, (vertical_ ? thumb.width() : thumb.height()) / 2 - 4);
    if (vertical_)
        p.drawLine(QPointF(c.x() - grip, c.y()), QPointF(c.x() + grip, c.y()));
    else
        p.drawLine(QPointF(c.x(), c.y() - grip), QPointF(c.x(), c.y() + grip));
}
