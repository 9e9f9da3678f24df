// The movie control hands typing to the movie's input field: key presses
// with their text, input-method commits (how Chinese arrives), Tab, and the
// questions an input method asks about the caret; the wheel scrolls fields
// and a double click selects a word to copy.
#include "ActionAssembler.h"
#include "SwfWriter.h"
#include "TShockwaveFlash.h"
#include "TextTagWriter.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using namespace florvane::test;

constexpr int twips = 20;

// A 200x100 stage with 'field' named "f" at 10,10 and 'handlers', a
// script run on the first frame, which then stops. The player passes on
// only the commands it acts on, so what the handlers send the window rides
// on "fullscreen", which the bare control only signals.
QByteArray fieldMovie(EditTextDesc field, const char* handlers)
{
    SwfWriter w(6, 200, 100);
    field.boundsTwips = QRect(0, 0, 180 * twips, 30 * twips);
    w.rawTag(37, defineEditText(1, field));
    Placement p;
    p.character = 1;
    p.name = "f";
    p.matrix = QTransform::fromTranslate(10 * twips, 10 * twips);
    w.place(p);
    std::vector<std::uint8_t> code = assembleActions(std::string(handlers) + "\nstop");
    code.pop_back();
    w.doAction(code);
    w.showFrame();
    w.end();
    return w.toBytes();
}

// An input field bound to "v"; every edit sends v to the window.
QByteArray inputMovie()
{
    EditTextDesc field;
    field.readOnly = false;
    field.variable = "v";
    return fieldMovie(field, R"(
        push "f"; getVariable; push "onChanged"
        function () { push "FSCommand:fullscreen"; push "_root"; getVariable; push "v"; getMember; getUrl2 0 }
        setMember)");
}

// A dynamic multiline field of ten one-line paragraphs in a box that shows
// one; its onScroller sends the scroll to the window.
QByteArray scrollingMovie()
{
    EditTextDesc field;
    field.multiline = true;
    field.text = "alpha beta\r2\r3\r4\r5\r6\r7\r8\r9\r10";
    return fieldMovie(field, R"(
        push "f"; getVariable; push "onScroller"
        function (tf) { push "FSCommand:fullscreen"; push "tf"; getVariable; push "scroll"; getMember; getUrl2 0 }
        setMember)");
}

class TextInputControl : public ::testing::Test {
protected:
    virtual QByteArray movie() const { return inputMovie(); }

    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("input.swf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(movie());
        file.close();
        control.resize(400, 200); // show-all doubles the stage
        control.SetMovie(path);
        ASSERT_TRUE(control.notice().isEmpty()) << control.notice().toStdString();
        QObject::connect(&control, &TShockwaveFlash::FSCommand,
                         [this](const QString& command, const QString& args) {
                             if (command == QLatin1String("fullscreen"))
                                 typed = args;
                         });
    }

    void click(QPoint at)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, QPointF(at), control.mapToGlobal(QPointF(at)), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&control, &event);
        }
    }
    void key(int qtKey, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
        QApplication::sendEvent(&control, &press);
        QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
        QApplication::sendEvent(&control, &release);
    }
    QString lastTyped()
    {
        QApplication::processEvents(); // commands arrive queued
        return typed;
    }

    QTemporaryDir dir;
    TShockwaveFlash control;
    QString typed;
};

TEST_F(TextInputControl, KeysAndInputMethodCommitsReachTheFocusedField)
{
    EXPECT_FALSE(control.inputMethodQuery(Qt::ImEnabled).toBool()) << "no field has the focus yet";
    click({200, 50});
    EXPECT_TRUE(control.testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(control.inputMethodQuery(Qt::ImEnabled).toBool());
    key(Qt::Key_A, QStringLiteral("a"));
    key(Qt::Key_Comma, QStringLiteral(","));
    EXPECT_EQ(lastTyped(), QStringLiteral("a,")) << "keys without a script key code still type";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(&control, &commit);
    EXPECT_EQ(lastTyped(), QStringLiteral("a,中文"));
    key(Qt::Key_Backspace);
    key(Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier); // select all, typing nothing
    key(Qt::Key_B, QStringLiteral("b"));
    EXPECT_EQ(lastTyped(), QStringLiteral("b"));

    // The caret stands inside the field, which covers 20..380 x 20..80.
    const QRect caret = control.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_TRUE(QRect(20, 20, 360, 60).contains(caret.center())) << caret.x() << "," << caret.y();
    EXPECT_GT(caret.left(), 20) << "after the typed character";

    click({200, 150});
    EXPECT_FALSE(control.testAttribute(Qt::WA_InputMethodEnabled)) << "a click beside the field ends typing";
}

TEST_F(TextInputControl, CompositionShowsBeforeTheCommit)
{
    click({200, 50});
    const QImage before = control.grab().toImage();
    QInputMethodEvent composing(QStringLiteral("zh"), {});
    QApplication::sendEvent(&control, &composing);
    EXPECT_NE(control.grab().toImage(), before) << "the composed text is drawn";
    EXPECT_EQ(lastTyped(), QString()) << "but not typed";
    const int atEnd = control.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    QInputMethodEvent caretAtStart(QStringLiteral("zh"), {{QInputMethodEvent::Cursor, 0, 1, {}}});
    QApplication::sendEvent(&control, &caretAtStart);
    EXPECT_LT(control.inputMethodQuery(Qt::ImCursorRectangle).toRect().left(), atEnd)
        << "the candidates follow the input method's caret inside the composition";
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(&control, &commit);
    EXPECT_EQ(lastTyped(), QStringLiteral("中"));
}

TEST_F(TextInputControl, TabFocusesTheMoviesField)
{
    EXPECT_TRUE(control.engine().takesTab());
    key(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_TRUE(control.engine().textFocused()) << "Tab went to the movie, not to the next widget";
    key(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(lastTyped(), QStringLiteral("x"));
}

class ScrollingFieldControl : public TextInputControl {
protected:
    QByteArray movie() const override { return scrollingMovie(); }

    void turnWheel(QPoint at, int eighths)
    {
        QWheelEvent event(QPointF(at), control.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, eighths), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&control, &event);
    }
};

TEST_F(ScrollingFieldControl, WheelNotchesScrollTheFieldUnderThePointer)
{
    turnWheel({200, 150}, -120);
    EXPECT_EQ(lastTyped(), QString()) << "beside the field the wheel scrolls nothing";
    turnWheel({200, 50}, -120);
    EXPECT_EQ(lastTyped(), QStringLiteral("4")) << "a notch toward the viewer: three lines down";
    turnWheel({200, 50}, -60);
    EXPECT_EQ(lastTyped(), QStringLiteral("4")) << "half a notch waits for the other half";
    turnWheel({200, 50}, -60);
    EXPECT_EQ(lastTyped(), QStringLiteral("7"));
    turnWheel({200, 50}, 480);
    EXPECT_EQ(lastTyped(), QStringLiteral("1"));
}

TEST_F(ScrollingFieldControl, DoubleClickSelectsAWordToCopy)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // "alpha" starts the first line at the field's left edge (x 20 here).
    const QPoint onAlpha(28, 40);
    click(onAlpha);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(onAlpha), control.mapToGlobal(QPointF(onAlpha)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &twice);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(onAlpha), control.mapToGlobal(QPointF(onAlpha)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &release);
    EXPECT_FALSE(control.engine().textFocused()) << "a dynamic field takes no typing";
    key(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("alpha"));
}

} // namespace
