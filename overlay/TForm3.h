#pragma once

#include <QColor>
#include <QWidget>

#include <memory>

namespace Ui {
class TForm3;
}
class TStaticText;

// The caption overlay (unit "Unit3"): a borderless 433x37 strip that stays on
// top, has no taskbar entry and belongs to no other window. Its maroon fill
// is a colour key: the window's shape is cut from the pixels that are not
// maroon, so only the red text shows and clicks elsewhere reach the window
// beneath. (Without a compositor a translucent background would show black.)
// Like every window of the program it goes out of sight while the program's
// windows are all minimised, and comes back with them.
class TForm3 : public QWidget {
    Q_OBJECT

public:
    static QColor transparentColor() { return QColor(128, 0, 0); }

    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    TStaticText* StaticText1 = nullptr;

    // The region that stays on screen: every pixel that is not maroon.
    QRegion visibleRegion() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void updateColourKey();
    void followApplicationState();

    std::unique_ptr<Ui::TForm3> ui_;
    bool updatingKey_ = false;
    bool hiddenWithApplication_ = false;
};
