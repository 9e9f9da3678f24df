/*
 * Checks showMessage in both of its modes. While a MessageInterceptor exists, texts go to the
 * innermost one, and optionally to its callback, and no window is created. Without one,
 * showMessage opens a real modal box. A polling timer inspects that box while showMessage is
 * blocked and then presses its only button to let it return.
 */
#include "MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using florvane::platform::MessageInterceptor;
using florvane::platform::showMessage;

// Recording must stop the box from being shown, so no top-level widget exists afterwards.
TEST(MessageInterceptor, RecordsTextsInsteadOfShowing)
{
    MessageInterceptor messages;
    showMessage(QStringLiteral("配置信息无法读取"));
    showMessage(QStringLiteral("second"));
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("配置信息无法读取"), QStringLiteral("second")}));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), 0);
}

// The inner interceptor takes texts only while it lives. After it is destroyed, the outer one
// records again and also passes each text to its callback.
TEST(MessageInterceptor, InnermostTakesTheTextAndOuterComesBack)
{
    QStringList seenByCallback;
    MessageInterceptor outer([&](const QString& text) { seenByCallback.append(text); });
    {
        MessageInterceptor inner;
        showMessage(QStringLiteral("inner"));
        EXPECT_EQ(inner.texts(), QStringList{QStringLiteral("inner")});
    }
    showMessage(QStringLiteral("outer"));
    EXPECT_EQ(outer.texts(), QStringList{QStringLiteral("outer")});
    EXPECT_EQ(seenByCallback, QStringList{QStringLiteral("outer")});
}

// The real box: inspected while it is up, then dismissed with its OK button.
TEST(MessageBox, IsModalCaptionedPlayWithoutIconAndOneOkButtonCentred)
{
    // The defaults differ from the expected values (Information icon, NonModal), so a box that was
    // never inspected fails every check.
    struct Seen {
        bool found = false;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::Information;
        int buttons = 0;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        Qt::WindowModality modality = Qt::NonModal;
        QPoint centre;
    } seen;

    // showMessage blocks in the box's loop, so a 10 ms timer polls from inside it until the box is
    // visible.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll.stop();
        seen.found = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = static_cast<int>(box->buttons().size());
        seen.button = box->buttons().isEmpty() ? QMessageBox::NoButton : box->standardButton(box->buttons().first());
        seen.modality = box->windowModality();
        seen.centre = box->frameGeometry().center();
        // Clicking the single OK button closes the box and lets showMessage return.
        box->buttons().first()->click();
    });
    poll.start();
    // Never hang the run if the box does not appear or does not close.
    QTimer::singleShot(5000, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });

    showMessage(QStringLiteral("文件已经被破坏，无法播放"));

    ASSERT_TRUE(seen.found) << "no message box appeared";
    EXPECT_EQ(seen.title, QStringLiteral("Play"));
    EXPECT_EQ(seen.text, QStringLiteral("文件已经被破坏，无法播放"));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.button, QMessageBox::Ok);
    EXPECT_EQ(seen.modality, Qt::ApplicationModal);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The box centre must lie within 4 pixels (Manhattan) of the primary screen's available-area
    // centre.
    EXPECT_LE((seen.centre - screenCentre).manhattanLength(), 4)
        << "box centre " << seen.centre.x() << "," << seen.centre.y();
}

} // namespace
