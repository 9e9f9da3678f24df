#include "MessageBox.h"

#include "ApplicationTitle.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace florvane::platform {

namespace {

// The innermost live interceptor. Only the UI thread shows messages, so a
// plain pointer is enough.
MessageInterceptor* activeInterceptor = nullptr;

// Centres its outer rectangle on the primary screen, where the player's
// window starts. The window manager's frame is known only some time after
// the box is shown and its arrival sends no event, so the box looks for it
// for a short while and centres again once it is there.
class CentredMessageBox : public QMessageBox {
public:
    explicit CentredMessageBox(const QString& text)
        : QMessageBox(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok)
    {
        setWindowModality(Qt::ApplicationModal);
        frameWatch_.setInterval(10);
        QObject::connect(&frameWatch_, &QTimer::timeout, this, [this] {
            if (frameGeometry() != geometry() || sinceShown_.elapsed() > frameWaitMs) {
                frameWatch_.stop();
                centre();
            }
        });
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        QMessageBox::showEvent(e);
        centre();
        sinceShown_.start();
        frameWatch_.start();
    }

private:
    static constexpr qint64 frameWaitMs = 500;

    void centre()
    {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        if (frame.topLeft() != pos())
            move(frame.topLeft());
    }

    QTimer frameWatch_;
    QElapsedTimer sinceShown_;
};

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

    CentredMessageBox box(text);
    box.exec();
}

} // namespace florvane::platform
