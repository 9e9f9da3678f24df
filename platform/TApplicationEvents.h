#pragma once

#include <QObject>

#include <functional>

namespace florvane::platform {

// Message numbers and key codes the application-wide hook reports, as the
// player's handlers compare them.
inline constexpr unsigned WM_KEYDOWN = 0x0100;
inline constexpr unsigned WM_KEYUP = 0x0101;
inline constexpr unsigned WM_SYSKEYDOWN = 0x0104; // a key pressed with Alt held
inline constexpr unsigned WM_SYSKEYUP = 0x0105;
inline constexpr int VK_ESCAPE = 27;

// One message the application's loop takes: a key going down or up, for the
// native window it is addressed to.
struct TMsg {
    QObject* hwnd = nullptr;
    unsigned message = 0;
    int wParam = 0; // the key code
    bool autoRepeat = false;
};

// The application-wide message hook. Every key press and release that the
// program receives is reported once, at its first stop (the native window),
// before any widget sees it; a handler that sets Handled ends it there.
// Keys of the general error report's box are not reported: that box runs as
// if nobody listened.
class TApplicationEvents : public QObject {
    Q_OBJECT

public:
    using MessageHandler = std::function<void(TMsg& Msg, bool& Handled)>;

    explicit TApplicationEvents(QObject* parent = nullptr);

    void setOnMessage(MessageHandler handler) { onMessage_ = std::move(handler); }

    // The key code a Qt key reports as: letters and digits as their
    // upper-case character, a few named keys, and 0 for the rest.
    static int virtualKey(int qtKey);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MessageHandler onMessage_;
};

} // namespace florvane::platform
