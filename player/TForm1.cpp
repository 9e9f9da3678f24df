/*
 * The player's main window. On the first show it loads the settings, sets the title and the seek
 * bar, starts the movie and sizes the window from the stored outer size. Menu items set the Flash
 * control's scale mode or switch to a borderless full-screen view, which Esc or the movie's
 * fullscreen command leaves again. Outer sizes are turned into client sizes by subtracting
 * frameAllowance_. That allowance is first guessed from DesignOuterSize and then measured when the
 * native window is first exposed, after which the requested outer size is applied again.
 */
#include "TForm1.h"

#include "CodePageText.h"
#include "ErrorReport.h"
#include "ExecutableFolder.h"
#include "FormsResources.h"
#include "SettingsLoader.h"
#include "SettingsRecord.h"
#include "SettingsText.h"
#include "StrToInt.h"
#include "TApplicationEvents.h"
#include "TSkinData.h"
#include "WindowLayout.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QTimer>
#include <QWindow>

using florvane::platform::TMsg;
using florvane::player::SeekBarEnabled;
using florvane::player::SettingsRecord;

// The first FormShow sets this to "yes", so the settings are loaded only once even if the window
// is shown again.
QByteArray StartupDone;
int SeekDragging = 0;

// Returns the file-level state to how it is at process start, so the next FormShow loads the
// settings again.
void ResetPlayerState()
{
    StartupDone.clear();
    SeekDragging = 0;
}

namespace {

// The layout file holds the client size that the designed outer size
// (WindowLayout.h) leaves under a typical frame.
using florvane::player::DesignOuterSize;
// The top-left corner of the frame, because move() on a top-level widget places the frame and not
// the client area.
constexpr QPoint DesignPosition{342, 10};

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent)
    , programFolder_(florvane::platform::executableFolder())
{
    // Registered before setupUi and before the icons below, which are read from the :/forms/icons
    // resource path.
    florvane::forms::initResources();
    setupUi(this);
    // A first guess of the frame size: the designed outer size minus the client size that setupUi
    // produced. applyFrameOnceExposed replaces it with the measured frame.
    frameAllowance_ = DesignOuterSize - size();
    requestedOuter_ = DesignOuterSize;
    // The window opens where it was designed, not where the system likes.
    move(DesignPosition);

    // Keeps the last separator action of menu N1 as N5; if N1 has no separator, N5 is left
    // unchanged.
    for (QAction* action : N1->actions()) {
        if (action->isSeparator())
            N5 = action;
    }
    if (N5)
        N5->setObjectName(QStringLiteral("N5"));

    QFont barFont(QStringLiteral("Arial"));
    barFont.setPixelSize(14);
    TrackBar1->setDefaultFont(barFont);

    // Ticks once a second while running, and SetTimer1Enabled is the only place here that starts
    // or stops it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    ApplicationEvents1 = new florvane::platform::TApplicationEvents(this);
    ApplicationEvents1->setObjectName(QStringLiteral("ApplicationEvents1"));
    ApplicationEvents1->setOnMessage([this](TMsg& Msg, bool& Handled) { ApplicationEvents1Message(Msg, Handled); });

    // Panel1's resize events come through eventFilter, which re-shows the Flash control.
    Panel1->installEventFilter(this);
    connect(ShockwaveFlash1, &TShockwaveFlash::FSCommand, this, &TForm1::ShockwaveFlash1FSCommand);

    QIcon icon;
    for (int size : {16, 24, 32, 48})
        icon.addFile(QStringLiteral(":/forms/icons/florvane-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    SkinData1 = new TSkinData(this);
    SkinData1->setObjectName(QStringLiteral("SkinData1"));
    SkinData1->setSkinFormtype(TSkinData::sfMainform);
    SkinData1->setSkinControls(TSkinData::allControls());
    SkinData1->setOptions(TSkinData::xoPreview | TSkinData::xoToolbarBK);
    SkinData1->setDisableTag(99);
    SkinData1->setMenuUpdate(true);
    SkinData1->setMenuMerge(false);
    SkinData1->setActive(true);

    connect(TrackBar1, &TbsSkinTrackBar::OnMouseDown, this, &TForm1::TrackBar1MouseDown);
    connect(TrackBar1, &TbsSkinTrackBar::OnMouseMove, this, &TForm1::TrackBar1MouseMove);
    connect(TrackBar1, &TbsSkinTrackBar::OnMouseUp, this, &TForm1::TrackBar1MouseUp);

    connect(N2, &QAction::triggered, this, &TForm1::N2Click);
    connect(N3, &QAction::triggered, this, &TForm1::N3Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(N7, &QAction::triggered, this, &TForm1::N7Click);
    connect(N1001, &QAction::triggered, this, &TForm1::N1001Click);
    connect(N6, &QAction::triggered, this, &TForm1::N6Click);
}

TForm1::~TForm1() = default;

void TForm1::setVisible(bool visible)
{
    // showing is true only on a change from hidden to visible. A later re-show after hiding calls
    // FormShow again, where StartupDone makes it return at once.
    const bool showing = visible && !isVisible();
    if (showing) {
        // FormShow runs before the window appears. When the settings fail it closes the window,
        // and the return below keeps the window from ever being shown.
        florvane::platform::runReported([this] { FormShow(); });
        if (closedAtStartup_)
            return;
    }
    QMainWindow::setVisible(visible);
    // The native window exists from here on (creating it any earlier would
    // lose the frame-inclusive position); its first exposure tells the frame.
    if (showing && !frameKnown_ && windowHandle())
        windowHandle()->installEventFilter(this);
}

void TForm1::FormShow()
{
    if (StartupDone == "yes")
        return;
    StartupDone = "yes";

    if (!florvane::player::LoadSettings(programFolder_, SettingsRecord::instance())) {
        closedAtStartup_ = true;
        close();
        return;
    }
    const SettingsRecord& settings = SettingsRecord::instance();
    // The title field is scrambled hexadecimal in its own right, decoded with the same routine as
    // the whole line and then turned into a QString by codePageText.
    if (!settings.EncodedTitle().isEmpty())
        setWindowTitle(florvane::platform::codePageText(florvane::player::DecodeSettingsText(settings.EncodedTitle())));
    if (SeekBarEnabled())
        SetTrackBarHeight(florvane::player::SeekBarOnHeight);
    LoadAndPlayMovie();
}

void TForm1::FormCloseQuery(bool& CanClose)
{
    SetTimer1Enabled(false);
    CanClose = true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    bool canClose = true;
    FormCloseQuery(canClose);
    event->setAccepted(canClose);
}

void TForm1::LoadAndPlayMovie()
{
    const SettingsRecord& settings = SettingsRecord::instance();
    // The file name is appended directly to the program folder, with no separator added here.
    const QString moviePath = programFolder_ + florvane::platform::codePageText(settings.MovieFileName());
    ShockwaveFlash1->SetMovie(moviePath);
    ShockwaveFlash1->Play();

    if (SeekBarEnabled()) {
        // The bar's maximum becomes the movie's total frame count, and the timer runs only when
        // the seek bar is enabled.
        TrackBar1->setMaxValue(ShockwaveFlash1->TotalFrames());
        SetTimer1Enabled(true);
    }

    // The stored size is applied only when both fields are non-empty, and it is an outer size that
    // includes the frame.
    if (!settings.WindowHeight().isEmpty() && !settings.WindowWidth().isEmpty()) {
        SetOuterWidth(florvane::platform::strToInt(settings.WindowWidth()));
        SetOuterHeight(florvane::platform::strToInt(settings.WindowHeight()));
    }

    ShowCaptionOverlay();
}

void TForm1::N2Click()
{
    ShockwaveFlash1->SetScaleMode(0);
}

void TForm1::N3Click()
{
    ShockwaveFlash1->SetScaleMode(1);
}

void TForm1::N4Click()
{
    ShockwaveFlash1->SetScaleMode(2);
}

void TForm1::N7Click()
{
    ShockwaveFlash1->SetScaleMode(3);
}

void TForm1::N1001Click()
{
    ShockwaveFlash1->SetScaleMode(3);
}

void TForm1::N6Click()
{
    // The order matters here. The border is dropped before SetWindowState so that it chooses full
    // screen instead of maximised, and the menu and seek bar are removed first so that the control
    // gets the whole screen.
    ShockwaveFlash1->SetScaleMode(3);
    SetMenuAttached(false);
    SetBorderStyle(bsNone);
    SetTrackBarHeight(0);
    SetWindowState(wsMaximized);
    ReshowFlashControl();
}

void TForm1::ApplicationEvents1Message(TMsg& Msg, bool& Handled)
{
    // Only the Escape key-down is consumed; every other message passes on unhandled.
    if (Msg.message != florvane::platform::WM_KEYDOWN || Msg.wParam != florvane::platform::VK_ESCAPE)
        return;
    LeaveFullScreen();
    Handled = true;
}

void TForm1::LeaveFullScreen()
{
    // This reverses N6Click except for the scale mode, which stays as N6Click set it; the seek bar
    // returns only when the settings enable it.
    SetBorderStyle(bsSizeable);
    if (SeekBarEnabled())
        SetTrackBarHeight(florvane::player::SeekBarOnHeight);
    SetMenuAttached(true);
    SetWindowState(wsNormal);
    ReshowFlashControl();
}

// Commands other than quit, and fullscreen with "true" or "false" in any letter case, are ignored.
void TForm1::ShockwaveFlash1FSCommand(const QString& command, const QString& args)
{
    // As the close box, the full-screen menu item and Esc do.
    if (command == QLatin1String("quit"))
        close();
    else if (command == QLatin1String("fullscreen") && args.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        N6Click();
    else if (command == QLatin1String("fullscreen") && args.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        LeaveFullScreen();
}

void TForm1::Panel1Resize()
{
    ReshowFlashControl();
}

void TForm1::ReshowFlashControl()
{
    ShockwaveFlash1->hide();
    ShockwaveFlash1->show();
    ShockwaveFlash1->setFocus(Qt::OtherFocusReason);
    // Taking the focus makes the window the active one, as a click would.
    if (isVisible() && !isActiveWindow())
        activateWindow();
}

TForm1::TFormBorderStyle TForm1::BorderStyle() const
{
    // Only the frameless hint is checked, so bsNone and bsSizeable are the only two styles this
    // reports.
    return windowFlags().testFlag(Qt::FramelessWindowHint) ? bsNone : bsSizeable;
}

void TForm1::SetBorderStyle(TFormBorderStyle style)
{
    if (style == BorderStyle())
        return;
    // Changing the flags of the live native window keeps it shown and active;
    // setWindowFlags() would hide it and lose the activation.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::FramelessWindowHint, style == bsNone);
    overrideWindowFlags(flags);
    if (QWindow* window = windowHandle())
        window->setFlags(flags);
}

TForm1::TWindowState TForm1::WindowState() const
{
    // Full screen also counts as maximised, so the full-screen view reads back as wsMaximized,
    // while a minimised window reads as wsNormal.
    return windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen) ? wsMaximized : wsNormal;
}

void TForm1::SetWindowState(TWindowState state)
{
    // When the state is unchanged nothing is shown again, and the caption overlay setting is left
    // as it is.
    if (state == WindowState())
        return;
    // Keeps the other state bits, such as Qt::WindowActive, while the size states are replaced.
    const Qt::WindowStates others = windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen);
    // Borderless and maximised is the full-screen view: the window manager
    // puts a full-screen window above desktop panels, which a maximised one
    // leaves room for.
    const Qt::WindowState large = BorderStyle() == bsNone ? Qt::WindowFullScreen : Qt::WindowMaximized;
    if (!isVisible()) {
        // Only recorded: the window takes it when it is shown.
        setWindowState(state == wsMaximized ? others | large : others);
    } else if (state == wsNormal) {
        showNormal();
        // The caption overlay is kept over the window only in the full-screen view; plain
        // maximising leaves this setting untouched.
        KeepCaptionOverlayOverFullScreen(false);
    } else if (large == Qt::WindowFullScreen) {
        showFullScreen();
        KeepCaptionOverlayOverFullScreen(true);
    } else {
        showMaximized();
    }
}

void TForm1::SetMenuAttached(bool attached)
{
    // Repeating the current state does nothing, so detachedMenu_ is never overwritten by a second
    // detach.
    if (attached == MenuAttached())
        return;
    if (attached) {
        // setMenuWidget() takes the bar back without deleting anything: the
        // layout forgot the bar when it was detached.
        setMenuWidget(detachedMenu_.release());
        // Shown again because detaching hid it.
        MainMenu1->show();
    } else {
        // setMenuBar(nullptr) would delete the bar with its menus and
        // actions; take it out of the layout instead and keep it.
        layout()->setMenuBar(nullptr);
        MainMenu1->hide();
        // Without a parent, the bar is owned only by detachedMenu_ until it is attached again.
        MainMenu1->setParent(nullptr);
        detachedMenu_.reset(MainMenu1);
    }
}

void TForm1::SetTrackBarHeight(int height)
{
    // A fixed height of 0 makes the bar take no room, as in the full-screen view; SeekBarOnHeight
    // brings it back.
    TrackBar1->setFixedHeight(height);
}

void TForm1::SetTimer1Enabled(bool enabled)
{
    // Enabling a running timer must not restart its interval.
    if (enabled == Timer1->isActive())
        return;
    if (enabled)
        Timer1->start();
    else
        Timer1->stop();
}

void TForm1::SetOuterWidth(int width)
{
    // Remembers the outer size asked for and gives the client that size minus the frame: a
    // requested width of 800 with a 10-pixel allowance gives a client 790 wide.
    requestedOuter_.setWidth(width);
    resize(width - frameAllowance_.width(), height());
}

void TForm1::SetOuterHeight(int height)
{
    requestedOuter_.setHeight(height);
    resize(width(), height - frameAllowance_.height());
}

void TForm1::applyFrameOnceExposed()
{
    frameKnown_ = true;
    // Now the real frame is measured. A request that came out wrong under the first guess, say 800
    // asked and 806 shown, is set again with the measured allowance.
    frameAllowance_ = frameGeometry().size() - size();
    if (frameGeometry().width() != requestedOuter_.width())
        SetOuterWidth(requestedOuter_.width());
    if (frameGeometry().height() != requestedOuter_.height())
        SetOuterHeight(requestedOuter_.height());
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TForm1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    WMMove();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // These are Panel1's resize events, from the filter installed in the constructor.
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        Panel1Resize();
    } else if (!frameKnown_ && watched == windowHandle() && event->type() == QEvent::Expose
               && windowHandle()->isExposed()) {
        // The filter is removed at the first exposure, so the frame is measured only once.
        windowHandle()->removeEventFilter(this);
        applyFrameOnceExposed();
    }
    // No event is stopped here; the base class decides.
    return QMainWindow::eventFilter(watched, event);
}
