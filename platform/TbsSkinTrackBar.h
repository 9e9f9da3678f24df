#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QWidget>

// The skinned seek bar. A plain QWidget rather than a QSlider: the player's
// seek logic depends on exactly when presses, moves and releases are reported
// relative to the bar's own thumb drag, and on a bar that ignores the wheel,
// the keys and clicks on the bare track, none of which QSlider can promise.
//
// Reporting order the player relies on:
//   press   - OnMouseDown is emitted before a drag of the thumb starts;
//   move    - the thumb and Value follow the pointer first, then OnMouseMove;
//   release - OnMouseUp is emitted before the drag ends.
// Every button keeps the mouse until its own release (Qt's implicit grab), so
// a release is reported even when it happens far away from the bar.
//
// Colours come from the skin: the style sheet sets the colour properties
// below (qproperty-...) for bars whose SkinDataName it names.
class TbsSkinTrackBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int Value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool Vertical READ vertical WRITE setVertical)
    Q_PROPERTY(bool JumpWhenClick READ jumpWhenClick WRITE setJumpWhenClick)
    Q_PROPERTY(bool CanFocused READ canFocused WRITE setCanFocused)
    Q_PROPERTY(bool MouseSupport READ mouseSupport WRITE setMouseSupport)
    Q_PROPERTY(bool UseSkinFont READ useSkinFont WRITE setUseSkinFont)
    Q_PROPERTY(QFont DefaultFont READ defaultFont WRITE setDefaultFont)
    Q_PROPERTY(int DefaultWidth READ defaultWidth WRITE setDefaultWidth)
    Q_PROPERTY(int DefaultHeight READ defaultHeight WRITE setDefaultHeight)
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)

    Q_PROPERTY(QColor grooveColor READ grooveColor WRITE setGrooveColor)
    Q_PROPERTY(QColor grooveBorderColor READ grooveBorderColor WRITE setGrooveBorderColor)
    Q_PROPERTY(QColor progressColor READ progressColor WRITE setProgressColor)
    Q_PROPERTY(QColor thumbColor READ thumbColor WRITE setThumbColor)
    Q_PROPERTY(QColor thumbBorderColor READ thumbBorderColor WRITE setThumbBorderColor)
    Q_PROPERTY(QColor thumbActiveColor READ thumbActiveColor WRITE setThumbActiveColor)

public:
    explicit TbsSkinTrackBar(QWidget* parent = nullptr);

    int minValue() const { return min_; }
    int maxValue() const { return max_; }
    int value() const { return value_; }
    bool vertical() const { return vertical_; }
    bool jumpWhenClick() const { return jumpWhenClick_; }
    bool canFocused() const { return canFocused_; }
    bool mouseSupport() const { return mouseSupport_; }
    bool useSkinFont() const { return useSkinFont_; }
    QFont defaultFont() const { return defaultFont_; }
    int defaultWidth() const { return defaultWidth_; }
    int defaultHeight() const { return defaultHeight_; }
    QString skinDataName() const { return skinDataName_; }

    // Setters may come in any order; MinValue and MaxValue pull Value into
    // their range, and a Value outside the range is clamped.
    void setMinValue(int v);
    void setMaxValue(int v);
    void setValue(int v);
    void setVertical(bool on);
    void setJumpWhenClick(bool on);
    void setCanFocused(bool on);
    void setMouseSupport(bool on);
    void setUseSkinFont(bool on);
    void setDefaultFont(const QFont& font);
    void setDefaultWidth(int w);
    void setDefaultHeight(int h);
    void setSkinDataName(const QString& name);

    QColor grooveColor() const { return grooveColor_; }
    QColor grooveBorderColor() const { return grooveBorderColor_; }
    QColor progressColor() const { return progressColor_; }
    QColor thumbColor() const { return thumbColor_; }
    QColor thumbBorderColor() const { return thumbBorderColor_; }
    QColor thumbActiveColor() const { return thumbActiveColor_; }
    void setGrooveColor(const QColor& c);
    void setGrooveBorderColor(const QColor& c);
    void setProgressColor(const QColor& c);
    void setThumbColor(const QColor& c);
    void setThumbBorderColor(const QColor& c);
    void setThumbActiveColor(const QColor& c);

    // The thumb's rectangle in widget coordinates, for the current size and Value.
    QRect thumbRect() const;
    bool isDragging() const { return dragging_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pos);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    int thumbLength() const;
    int thumbThickness() const;
    int trackLength() const;                  // pixels the thumb's leading edge can travel
    int along(QPoint p) const;                // coordinate along the bar's axis
    int pixelForValue(int v) const;           // leading edge of the thumb
    int valueForPixel(int px) const;
    void updateFocusPolicy();
    void updateFont();

    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    bool vertical_ = false;
    bool jumpWhenClick_ = false;
    bool canFocused_ = false;
    bool mouseSupport_ = true;
    bool useSkinFont_ = true;
    QFont defaultFont_;
    int defaultWidth_ = 0;
    int defaultHeight_ = 0;
    QString skinDataName_;

    bool dragging_ = false;
    int grabOffset_ = 0;   // pointer position inside the thumb when the drag began

    QColor grooveColor_{0x14, 0x17, 0x1c};
    QColor grooveBorderColor_{0x3a, 0x41, 0x4c};
    QColor progressColor_{0x3f, 0x9b, 0xe0};
    QColor thumbColor_{0xd9, 0xdf, 0xe8};
    QColor thumbBorderColor_{0x0f, 0x12, 0x16};
    QColor thumbActiveColor_{0xff, 0xff, 0xff};
};
