#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace florvane::platform {

// Shows a fixed text to the user and waits until it is dismissed: a modal
// box captioned with the application title, no icon, one OK button, centred
// on the screen. While a MessageInterceptor lives, the text goes to it
// instead and nothing is shown.
void showMessage(const QString& text);

// Takes over showMessage for its lifetime and records every text; the
// previous interceptor (or the real box) is back when it is destroyed.
// Meant for tests and for callers that must not block, on the UI thread.
class MessageInterceptor {
public:
    using Handler = std::function<void(const QString&)>;

    explicit MessageInterceptor(Handler onMessage = {});
    ~MessageInterceptor();
    MessageInterceptor(const MessageInterceptor&) = delete;
    MessageInterceptor& operator=(const MessageInterceptor&) = delete;

    const QStringList& texts() const { return texts_; }

private:
    friend void showMessage(const QString& text);
    void take(const QString& text);

    Handler onMessage_;
    QStringList texts_;
    MessageInterceptor* previous_;
};

} // namespace florvane::platform
