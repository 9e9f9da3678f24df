#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

// The skin of a window: a style sheet kept in the resources, applied to the
// window it belongs to (its parent, or the one given with setForm) while
// Active. Only the kinds of control listed in SkinControls are restyled, and
// a widget whose dynamic property "tag" equals DisableTag is left as it is.
//
// The style sheet selects widgets by the property "skinned", which this
// object sets on every widget it restyles; that keeps tagged and unlisted
// widgets out of the sheet's reach although it is set on the whole window.
class TSkinData : public QObject {
    Q_OBJECT
public:
    enum SkinFormType { sfMainform, sfDialog };
    Q_ENUM(SkinFormType)

    enum SkinControl {
        xcMainMenu = 1 << 0,
        xcPopupMenu = 1 << 1,
        xcToolbar = 1 << 2,
        xcControlbar = 1 << 3,
        xcCombo = 1 << 4,
        xcCheckBox = 1 << 5,
        xcRadioButton = 1 << 6,
        xcProgress = 1 << 7,
        xcScrollbar = 1 << 8,
        xcEdit = 1 << 9,
        xcButton = 1 << 10,
        xcBitBtn = 1 << 11,
        xcSpeedButton = 1 << 12,
        xcSpin = 1 << 13,
        xcPanel = 1 << 14,
        xcGroupBox = 1 << 15,
        xcStatusBar = 1 << 16,
        xcTab = 1 << 17,
        xcTrackBar = 1 << 18,
        xcSystemMenu = 1 << 19,
    };
    Q_DECLARE_FLAGS(SkinControls, SkinControl)
    Q_FLAG(SkinControls)

    enum Option {
        xoPreview = 1 << 0,
        xoToolbarBK = 1 << 1,
    };
    Q_DECLARE_FLAGS(Options, Option)
    Q_FLAG(Options)

    Q_PROPERTY(bool Active READ active WRITE setActive)
    Q_PROPERTY(SkinFormType SkinFormtype READ skinFormtype WRITE setSkinFormtype)
    Q_PROPERTY(SkinControls SkinControls READ skinControls WRITE setSkinControls)
    Q_PROPERTY(Options Options READ options WRITE setOptions)
    Q_PROPERTY(int DisableTag READ disableTag WRITE setDisableTag)
    Q_PROPERTY(bool MenuUpdate READ menuUpdate WRITE setMenuUpdate)
    Q_PROPERTY(bool MenuMerge READ menuMerge WRITE setMenuMerge)
    Q_PROPERTY(QString SkinDataName READ skinDataName WRITE setSkinDataName)
    Q_PROPERTY(QString styleSheetPath READ styleSheetPath WRITE setStyleSheetPath)

    // Every kind of control the skin knows; what the main window uses.
    static constexpr SkinControls allControls() { return SkinControls(0xFFFFF); }
    static constexpr const char* defaultStyleSheetPath = ":/forms/skin.qss";

    explicit TSkinData(QObject* parent = nullptr);
    ~TSkinData() override;

    bool active() const { return active_; }
    SkinFormType skinFormtype() const { return formType_; }
    SkinControls skinControls() const { return controls_; }
    Options options() const { return options_; }
    int disableTag() const { return disableTag_; }
    bool menuUpdate() const { return menuUpdate_; }
    bool menuMerge() const { return menuMerge_; }
    QString skinDataName() const { return skinDataName_; }
    QString styleSheetPath() const { return styleSheetPath_; }
    QWidget* form() const;

    void setActive(bool on);
    void setSkinFormtype(SkinFormType type);
    void setSkinControls(SkinControls controls);
    void setOptions(Options options);
    void setDisableTag(int tag);
    void setMenuUpdate(bool on);
    void setMenuMerge(bool on);
    void setSkinDataName(const QString& name);
    void setStyleSheetPath(const QString& path);
    // The window to skin; by default the parent widget.
    void setForm(QWidget* form);

    // Restyles the window again, for widgets that came after the last pass.
    void refresh();

    // Which kind of control a widget counts as, or no flag for widgets the
    // skin does not know (the movie itself, custom views).
    static SkinControls kindOf(const QWidget* widget);
    // The style sheet text, empty when the resource is missing.
    QString styleSheet() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void remove();
    bool wanted(const QWidget* widget) const;

    bool active_ = false;
    SkinFormType formType_ = sfMainform;
    SkinControls controls_ = allControls();
    Options options_;
    int disableTag_ = 99;
    bool menuUpdate_ = true;
    bool menuMerge_ = false;
    QString skinDataName_;
    QString styleSheetPath_ = QString::fromLatin1(defaultStyleSheetPath);
    QPointer<QWidget> form_;
    QPointer<QWidget> watched_;
    bool explicitForm_ = false;
    bool applied_ = false;
    bool refreshPending_ = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSkinData::SkinControls)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSkinData::Options)
