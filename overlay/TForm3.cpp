#include "TForm3.h"

#include "TStaticText.h"
#include "ui_TForm3.h"

#include <QApplication>
#include <QBitmap>
#include <QPixmap>

TForm3::TForm3(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<Ui::TForm3>())
{
    // Tool: no taskbar entry of its own. It must never take the keyboard
    // from the main window, neither when shown nor when clicked. (Set before
    // the layout: changing the flags later would forget its position.)
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowDoesNotAcceptFocus);
    ui_->setupUi(this);
    StaticText1 = ui_->StaticText1;
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing the main window ends the program even while the overlay shows.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(433, 37);
    // The layout's position; uic applies only the size of a top-level form.
    move(192, 168);

    QPalette fill = palette();
    fill.setColor(QPalette::Window, transparentColor());
    setPalette(fill);
    setAutoFillBackground(true);

    QPalette text = StaticText1->palette();
    text.setColor(QPalette::Window, transparentColor());
    text.setColor(QPalette::WindowText, QColor::fromRgb(255, 0, 0));
    StaticText1->setPalette(text);
    StaticText1->setAutoFillBackground(true);

    // Verdana where it is installed, else the closest sans (DejaVu Sans
    // shares its wide, open design). Not antialiased: a blended edge would
    // be neither red nor maroon and show as a dark fringe around the text.
    QFont font = StaticText1->font();
    font.setFamilies({QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(20);
    font.setStyleStrategy(QFont::NoAntialias);
    StaticText1->setFont(font);

    connect(StaticText1, &TStaticText::captionChanged, this, &TForm3::updateColourKey);
    updateColourKey();

    // The overlay belongs to the application, not to one window: it watches
    // the state changes of all of the program's windows.
    qApp->installEventFilter(this);
}

TForm3::~TForm3() = default;

QRegion TForm3::visibleRegion() const
{
    const QPixmap shot = StaticText1->grab();
    const QBitmap keyed = shot.createMaskFromColor(transparentColor(), Qt::MaskInColor);
    return QRegion(keyed).translated(StaticText1->pos());
}

void TForm3::updateColourKey()
{
    // Grabbing the label delivers pending resizes, which land here again.
    if (!StaticText1 || updatingKey_)
        return;  // still being built from the layout, or already at it
    updatingKey_ = true;
    const QRegion visible = visibleRegion();
    // An empty region would mean "no shape at all", which shows the whole
    // maroon strip; a caption of blanks must show nothing instead.
    setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : visible);
    updatingKey_ = false;
}

bool TForm3::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange && watched != this && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isWindow())
        followApplicationState();
    return QWidget::eventFilter(watched, event);
}

void TForm3::followApplicationState()
{
    // Minimised is the state of the program as a whole: all of its visible
    // ordinary windows minimised, at least one of them there.
    bool any = false;
    bool allMinimized = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window == this || !window->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        any = true;
        allMinimized = allMinimized && window->isMinimized();
    }
    const bool minimized = any && allMinimized;
    if (minimized && isVisible()) {
        hiddenWithApplication_ = true;
        hide();
    } else if (!minimized && hiddenWithApplication_) {
        hiddenWithApplication_ = false;
        show();
    }
}

void TForm3::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateColourKey();
}

void TForm3::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateColourKey();
}
