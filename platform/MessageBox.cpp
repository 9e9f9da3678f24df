#include "MessageBox.h"

#include "ApplicationTitle.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace florvane::platform {

namespace {

// The innermost live interceptor. Only the UI thread shows messages, so a
// plain pointer is enough.
MessageInterceptor* activeInterceptor = nullptr;

} // namespace

MessageInterceptor::MessageInterceptor(Handler onMessage)
    : onMessage_(std::move(onMessage))
    , previous_(activeInterceptor)
{
    activeInterceptor = this;
}

MessageInterceptor::~MessageInterceptor()
{
    activeInterceptor = previous_;
}

void MessageInterceptor::take(const QString& text)
{
    texts_.append(text);
    if (onMessage_)
        onMessage_(text);
}

void showMessage(const QString& text)
{
    if (activeInterceptor) {
        activeInterceptor->take(text);
        return;
    }

    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    // Without a parent Qt centres on the screen under the pointer; the player
    // wants the primary screen, where its window starts.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        box.adjustSize();
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

} // namespace florvane::platform
