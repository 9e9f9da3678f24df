/*
 * Installs itself as an application-wide event filter and turns each key press or release that
 * reaches a native window into a TMsg for the handler set with setOnMessage. The handler's Handled
 * answer decides whether Qt delivers the key any further. virtualKey translates Qt key codes into
 * the player's key codes, and keys aimed at the error report's box pass through untouched.
 */
#include "TApplicationEvents.h"

#include "ErrorReport.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace florvane::platform {

TApplicationEvents::TApplicationEvents(QObject* parent)
    : QObject(parent)
{
    // Without an application instance, the filter is never installed and no key is ever reported.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

int TApplicationEvents::virtualKey(int qtKey)
{
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey; // Qt's codes are the upper-case characters
    switch (qtKey) {
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_Backspace:
        return 0x08;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 0x0D;
    case Qt::Key_Space:
        return 0x20;
    case Qt::Key_Left:
        return 0x25;
    case Qt::Key_Up:
        return 0x26;
    case Qt::Key_Right:
        return 0x27;
    case Qt::Key_Down:
        return 0x28;
    default:
        return 0;
    }
}

bool TApplicationEvents::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A key travels from the native window to the focus widget and up its
    // parents, passing this filter at each stop: only the first one counts.
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !watched->isWindowType() || !onMessage_)
        return false;
    if (belongsToErrorReport(watched))
        return false;

    const auto* key = static_cast<QKeyEvent*>(event);
    const bool alt = key->modifiers().testFlag(Qt::AltModifier);
    TMsg msg;
    msg.hwnd = watched;
    // Holding Alt selects the system variants; for example, pressing Alt+Left gives WM_SYSKEYDOWN
    // with wParam 0x25.
    if (type == QEvent::KeyPress)
        msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    else
        msg.message = alt ? WM_SYSKEYUP : WM_KEYUP;
    msg.wParam = virtualKey(key->key());
    msg.autoRepeat = key->isAutoRepeat();

    bool handled = false;
    onMessage_(msg, handled);
    // Returning true ends the event here, so no widget receives it.
    return handled;
}

} // namespace florvane::platform
