#pragma once

// The player's main window (unit "fileplay"): start-up, loading the movie,
// scale modes and full screen. The seek-bar handlers live in
// TForm1SeekBar.cpp and the caption-overlay handlers in TForm1Overlay.cpp.

#include "ui_TForm1.h"

#include <QByteArray>
#include <QMainWindow>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

class QTimer;
class TSkinData;

namespace florvane::platform {
class TApplicationEvents;
struct TMsg;
} // namespace florvane::platform

// Process-wide state of the unit, as the handlers use it.
extern QByteArray StartupDone; // "yes" from the first run of FormShow on; never cleared
extern int SeekDragging;       // 1 from a press on the seek bar until its release
// Both back to their values at program start. For tests.
void ResetPlayerState();

class TForm1 : public QMainWindow, public Ui::TForm1 {
    Q_OBJECT

public:
    enum TFormBorderStyle { bsNone, bsSizeable };
    enum TWindowState { wsNormal, wsMaximized };

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Components the layout file cannot hold. The layout's own components
    // (Panel1, ShockwaveFlash1, TrackBar1, MainMenu1, N1 ... N6, N1001) come
    // from Ui::TForm1.
    QTimer* Timer1 = nullptr;
    QAction* N5 = nullptr; // the separator line of N1
    florvane::platform::TApplicationEvents* ApplicationEvents1 = nullptr;
    TSkinData* SkinData1 = nullptr;

    // The folder holding florvane.ini and the movie, ending in "/": the
    // program's own folder unless set otherwise before the window is shown.
    QString programFolder() const { return programFolder_; }
    void setProgramFolder(const QString& folder) { programFolder_ = folder; }

    // True when start-up closed the window because the settings failed.
    bool closedAtStartup() const { return closedAtStartup_; }

    // Start-up and closing.
    void FormShow();
    void FormCloseQuery(bool& CanClose);
    void LoadAndPlayMovie();

    // Scale modes and full screen.
    void ApplicationEvents1Message(florvane::platform::TMsg& Msg, bool& Handled);
    void LeaveFullScreen();
    void Panel1Resize();
    void ReshowFlashControl();

    // The window and control properties the handlers set. Setting a value
    // the window already has changes nothing.
    TFormBorderStyle BorderStyle() const;
    void SetBorderStyle(TFormBorderStyle style);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    bool MenuAttached() const { return !detachedMenu_; }
    void SetMenuAttached(bool attached);
    void SetTrackBarHeight(int height);
    void SetTimer1Enabled(bool enabled);
    // The window's outer size, frame included. Before the frame is known
    // the layout's own frame allowance is assumed and corrected once shown.
    void SetOuterWidth(int width);
    void SetOuterHeight(int height);

    // The step of LoadAndPlayMovie that brings up the caption overlay, and
    // the overlay's reactions to the window moving or changing size
    // (TForm1Overlay.cpp).
    void ShowCaptionOverlay();
    // A window in the full-screen state lies above every top-most window;
    // the caption overlay joins it there while it is full screen.
    void KeepCaptionOverlayOverFullScreen(bool fullScreen);
    void FormResize();
    void WMMove();

    // Fires the show handler just before the window first comes on screen,
    // so that a failed start-up can close it before it is ever mapped.
    void setVisible(bool visible) override;

public slots:
    void N2Click();
    void N3Click();
    void N4Click();
    void N7Click();
    void N1001Click();
    void N6Click();
    // Commands the movie sends its player.
    void ShockwaveFlash1FSCommand(const QString& command, const QString& args);

    // The seek bar (TForm1SeekBar.cpp).
    void TrackBar1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint pos);
    void TrackBar1MouseMove(Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, QPoint pos);
    void TrackBar1MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint pos);
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFrameOnceExposed();

    QString programFolder_;
    bool closedAtStartup_ = false;
    // Held here while the menu is off the window: detached, it has no parent.
    std::unique_ptr<QMenuBar> detachedMenu_;
    // The outer size last asked for, applied again once the real frame is known.
    QSize requestedOuter_;
    QSize frameAllowance_; // outer size minus client size
    bool frameKnown_ = false;
};
