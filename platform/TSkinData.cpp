/*
 * Applies a style sheet file to one window and marks each of its widgets with a boolean "skinned"
 * property, so the sheet's selectors reach only the controls the mask allows. apply walks the
 * window and all its descendants, installs this object as their event filter and recomputes each
 * marker. It then sets the sheet or, when the sheet is unchanged, repolishes only the widgets
 * whose marker flipped. remove takes the markers, filters and sheet off again. Setters that change
 * the result rerun apply only after a pass has been made, and a ChildAdded seen by the filter
 * schedules one queued refresh.
 */
#include "TSkinData.h"

#include "TbsSkinTrackBar.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {
// An invalid, unset marker means the widget has not been visited since the last remove.
constexpr const char* kSkinnedProperty = "skinned";
constexpr const char* kTagProperty = "tag";
}

TSkinData::TSkinData(QObject* parent)
    : QObject(parent)
{
}

TSkinData::~TSkinData() = default;

// An explicit form wins over the parent even after it becomes null because the window was deleted.
// Until setForm is called, the window is the parent, provided the parent is a widget.
QWidget* TSkinData::form() const
{
    if (explicitForm_)
        return form_;
    return qobject_cast<QWidget*>(parent());
}

// Toggling runs a full pass or a full undo; setting the same value again does nothing.
void TSkinData::setActive(bool on)
{
    if (on == active_)
        return;
    active_ = on;
    if (active_)
        apply();
    else
        remove();
}

void TSkinData::setSkinFormtype(SkinFormType type)
{
    formType_ = type;
    // Rerunning apply only once a pass has been made keeps an inactive skin from touching the
    // window.
    if (applied_)
        apply();
}

void TSkinData::setSkinControls(SkinControls controls)
{
    controls_ = controls;
    if (applied_)
        apply();
}

// Kept as the form stores them: the preview and tool-bar background options
// and the menu switches change nothing a style sheet would draw differently,
// and menus added later are always picked up (see eventFilter).
void TSkinData::setOptions(Options options) { options_ = options; }
void TSkinData::setMenuUpdate(bool on) { menuUpdate_ = on; }
void TSkinData::setMenuMerge(bool on) { menuMerge_ = on; }
void TSkinData::setSkinDataName(const QString& name) { skinDataName_ = name; }

void TSkinData::setDisableTag(int tag)
{
    disableTag_ = tag;
    if (applied_)
        apply();
}

void TSkinData::setStyleSheetPath(const QString& path)
{
    styleSheetPath_ = path;
    if (applied_)
        apply();
}

// The old window is cleaned first, so no marker or filter stays on a window this object no longer
// serves; the new window is skinned only while active.
void TSkinData::setForm(QWidget* form)
{
    if (applied_)
        remove();
    form_ = form;
    explicitForm_ = true;
    if (active_)
        apply();
}

void TSkinData::refresh()
{
    if (active_)
        apply();
}

// Opened in text mode. Any failure to open yields an empty sheet, which apply then sets, clearing
// the window's sheet.
QString TSkinData::styleSheet() const
{
    QFile file(styleSheetPath_);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

TSkinData::SkinControls TSkinData::kindOf(const QWidget* w)
{
    // Most specific classes first: many controls are frames underneath.
    if (qobject_cast<const QMenuBar*>(w)) return xcMainMenu;
    if (qobject_cast<const QMenu*>(w)) return xcPopupMenu;
    if (qobject_cast<const QToolBar*>(w)) return xcToolbar;
    if (qobject_cast<const QDockWidget*>(w)) return xcControlbar;
    if (qobject_cast<const QComboBox*>(w)) return xcCombo;
    if (qobject_cast<const QCheckBox*>(w)) return xcCheckBox;
    if (qobject_cast<const QRadioButton*>(w)) return xcRadioButton;
    if (qobject_cast<const QProgressBar*>(w)) return xcProgress;
    if (qobject_cast<const QScrollBar*>(w)) return xcScrollbar;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w)
        || qobject_cast<const QPlainTextEdit*>(w))
        return xcEdit;
    // A push button with an icon counts as xcBitBtn, and one without an icon as xcButton.
    if (auto* button = qobject_cast<const QPushButton*>(w))
        return button->icon().isNull() ? xcButton : xcBitBtn;
    if (qobject_cast<const QToolButton*>(w)) return xcSpeedButton;
    if (qobject_cast<const QAbstractSpinBox*>(w)) return xcSpin;
    if (qobject_cast<const QGroupBox*>(w)) return xcGroupBox;
    if (qobject_cast<const QStatusBar*>(w)) return xcStatusBar;
    if (qobject_cast<const QTabWidget*>(w) || qobject_cast<const QTabBar*>(w)) return xcTab;
    if (qobject_cast<const QSlider*>(w) || qobject_cast<const TbsSkinTrackBar*>(w)) return xcTrackBar;
    // A panel is a bare frame, not one of the many frame-based views.
    if (w->metaObject() == &QFrame::staticMetaObject) return xcPanel;
    // The empty flag set never intersects the mask, so unknown widgets are skinned only when they
    // are the form itself.
    return {};
}

// The tag check comes first, so even the form is left out when tagged, and a "tag" value that does
// not convert to int is ignored. Example: with the default DisableTag of 99, a widget tagged 99 is
// never restyled.
bool TSkinData::wanted(const QWidget* w) const
{
    bool tagged = false;
    const int tag = w->property(kTagProperty).toInt(&tagged);
    if (tagged && tag == disableTag_)
        return false;
    if (w == form())
        return true;
    return (kindOf(w) & controls_) != SkinControls();
}

void TSkinData::apply()
{
    QWidget* w = form();
    if (!w || !active_)
        return;
    QList<QWidget*> widgets = w->findChildren<QWidget*>();
    widgets.prepend(w);
    QList<QWidget*> changed;
    for (QWidget* child : widgets) {
        // The filter is removed before it is installed, so repeated passes never stack duplicate
        // filters on one widget.
        child->removeEventFilter(this);
        child->installEventFilter(this);
        const bool on = wanted(child);
        // An unset marker reads as false, so the isValid test is what makes the first pass record
        // every widget, including those marked false.
        if (child->property(kSkinnedProperty).toBool() != on || !child->property(kSkinnedProperty).isValid()) {
            child->setProperty(kSkinnedProperty, on);
            changed.append(child);
        }
    }
    // A new sheet makes Qt restyle the whole tree, so the per-widget repolish is needed only when
    // the text is unchanged.
    const QString sheet = styleSheet();
    if (w->styleSheet() != sheet) {
        w->setStyleSheet(sheet);
    } else {
        // Same sheet: only the widgets whose marker flipped need a new look.
        for (QWidget* child : changed) {
            child->style()->unpolish(child);
            child->style()->polish(child);
            child->update();
        }
    }
    // watched_ remembers the window that was skinned, so remove cleans that one even after form()
    // has changed.
    watched_ = w;
    applied_ = true;
}

void TSkinData::remove()
{
    QWidget* w = watched_ ? watched_.data() : form();
    // Cleared before cleaning, so setters called from now on no longer rerun apply.
    applied_ = false;
    if (!w)
        return;
    QList<QWidget*> widgets = w->findChildren<QWidget*>();
    widgets.prepend(w);
    for (QWidget* child : widgets) {
        child->removeEventFilter(this);
        child->setProperty(kSkinnedProperty, QVariant());
    }
    w->setStyleSheet(QString());
    watched_ = nullptr;
}

bool TSkinData::eventFilter(QObject* watched, QEvent* event)
{
    // New children (a menu added later, a control created on the fly) get
    // their marker once they are fully built, on the next turn of the loop.
    if (applied_ && event->type() == QEvent::ChildAdded) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        // refreshPending_ collapses a burst of added children into one refresh. The queued call
        // runs after the new widgets' constructors have finished, when qobject_cast sees their
        // final class.
        if (child->isWidgetType() && !refreshPending_) {
            refreshPending_ = true;
            QMetaObject::invokeMethod(this, [this] {
                refreshPending_ = false;
                refresh();
            }, Qt::QueuedConnection);
        }
    }
    // The event is never consumed; it always goes on to the watched object.
    return QObject::eventFilter(watched, event);
}
