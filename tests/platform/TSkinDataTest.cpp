// The skin restyles the listed kinds of control on its window and leaves
// tagged and unknown widgets alone.
#include "TSkinData.h"
#include "TbsSkinTrackBar.h"
#include "TestPaths.h"

#include <QApplication>
#include <QFrame>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads the "skinned" dynamic property; a widget that never had it set gives false.
bool skinned(const QWidget* w) { return w->property("skinned").toBool(); }

class SkinDataTest : public ::testing::Test {
protected:
    // Builds a main window with a menu and a raised panel. The panel holds a plain widget, a track
    // bar named for the skin, and a frame tagged 99. The skin is then attached to that window with
    // the source tree's skin.qss.
    void SetUp() override
    {
        form = std::make_unique<QMainWindow>();
        form->resize(400, 300);
        menu = form->menuBar()->addMenu(QStringLiteral("显示比例"));
        menu->addAction(QStringLiteral("全部显示"));
        panel = new QFrame;
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Raised);
        auto* layout = new QVBoxLayout(panel);
        // A plain QWidget is no kind of control the skin lists, so it must never be marked.
        movie = new QWidget(panel);
        bar = new TbsSkinTrackBar(panel);
        bar->setSkinDataName(QStringLiteral("htrackbar"));
        bar->setFixedHeight(23);
        layout->addWidget(movie, 1);
        layout->addWidget(bar);
        tagged = new QFrame(panel);
        // With the skin's default settings this frame stays unskinned.
        // DisableTagCanBeChangedAfterActivation moves the disable tag away from 99 and so brings
        // it back in.
        tagged->setProperty("tag", 99);
        tagged->setMinimumHeight(20);
        layout->addWidget(tagged);
        form->setCentralWidget(panel);

        skin = new TSkinData(form.get());
        skin->setStyleSheetPath(florvane::test::sourceDir() + QStringLiteral("/forms/skin.qss"));
        // Stops the test when the sheet did not load, since every check here depends on its
        // contents.
        ASSERT_FALSE(skin->styleSheet().isEmpty()) << "skin.qss not found under FLORVANE_SOURCE_DIR";
    }

    std::unique_ptr<QMainWindow> form;
    QMenu* menu = nullptr;
    QFrame* panel = nullptr;
    QWidget* movie = nullptr;
    TbsSkinTrackBar* bar = nullptr;
    QFrame* tagged = nullptr;
    TSkinData* skin = nullptr;
};

TEST_F(SkinDataTest, ActiveSkinMarksListedControlsAndSkipsTaggedAndUnknownOnes)
{
    skin->setActive(true);
    EXPECT_TRUE(skinned(form.get()));
    EXPECT_TRUE(skinned(form->menuBar()));
    EXPECT_TRUE(skinned(menu));
    EXPECT_TRUE(skinned(panel));
    EXPECT_TRUE(skinned(bar));
    EXPECT_FALSE(skinned(tagged));
    EXPECT_FALSE(skinned(movie));
    // The whole sheet is set on the window itself, not on each control.
    EXPECT_EQ(form->styleSheet(), skin->styleSheet());
}

TEST_F(SkinDataTest, TheSheetReallyReachesTheSeekBarAndThePanel)
{
    skin->setActive(true);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Showing the window makes the sheet apply, so the track bar's colour properties now hold the
    // skin's values.
    EXPECT_EQ(bar->progressColor(), QColor(0x3f, 0x9b, 0xe0));
    EXPECT_EQ(bar->grooveColor(), QColor(0x11, 0x14, 0x18));

    // The panel takes the skin's colour; the tagged frame beside it does not.
    const QImage panelShot = panel->grab().toImage();
    // The pixel is sampled three rows into the panel, at its horizontal middle.
    EXPECT_EQ(panelShot.pixelColor(panelShot.width() / 2, 3), QColor(0x26, 0x2b, 0x32));
    const QImage taggedShot = tagged->grab().toImage();
    ASSERT_FALSE(taggedShot.isNull());
    EXPECT_NE(taggedShot.pixelColor(taggedShot.width() / 2, taggedShot.height() / 2), QColor(0x26, 0x2b, 0x32));
}

TEST_F(SkinDataTest, OnlyTheKindsInSkinControlsAreRestyled)
{
    // The mask limits restyling to the menu bar and track bar, so the menu and the panel stay
    // unmarked.
    skin->setSkinControls(TSkinData::xcMainMenu | TSkinData::xcTrackBar);
    skin->setActive(true);
    EXPECT_TRUE(skinned(form->menuBar()));
    EXPECT_TRUE(skinned(bar));
    EXPECT_FALSE(skinned(menu));
    EXPECT_FALSE(skinned(panel));

    // Widening the mask after activation marks the newly listed kind at once.
    skin->setSkinControls(skin->skinControls() | TSkinData::xcPanel);
    EXPECT_TRUE(skinned(panel));
}

TEST_F(SkinDataTest, DisableTagCanBeChangedAfterActivation)
{
    skin->setActive(true);
    panel->setProperty("tag", 7);
    // Changing the disable tag takes effect immediately: the panel, now tagged 7, is unmarked and
    // the frame tagged 99 is marked.
    skin->setDisableTag(7);
    EXPECT_FALSE(skinned(panel));
    EXPECT_TRUE(skinned(tagged));
}

TEST_F(SkinDataTest, InactiveSkinLeavesTheWindowAsItWas)
{
    EXPECT_TRUE(form->styleSheet().isEmpty());
    EXPECT_FALSE(skinned(panel));
    skin->setActive(true);
    // Deactivating must remove both the window's sheet and every marker.
    skin->setActive(false);
    EXPECT_TRUE(form->styleSheet().isEmpty());
    EXPECT_FALSE(skinned(panel));
    EXPECT_FALSE(skinned(form->menuBar()));
}

TEST_F(SkinDataTest, ControlsAddedLaterAreSkinnedToo)
{
    skin->setActive(true);
    QMenu* later = form->menuBar()->addMenu(QStringLiteral("later"));
    auto* button = new QPushButton(QStringLiteral("OK"), panel);
    // The checks run after pending events are processed, so new children can be handled through
    // queued events.
    QCoreApplication::processEvents();
    EXPECT_TRUE(skinned(later));
    EXPECT_TRUE(skinned(button));
}

TEST(SkinDataStandalone, KindsOfControls)
{
    QFrame frame;
    QPushButton plain;
    QPushButton withIcon;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    withIcon.setIcon(QIcon(pixmap));
    QWidget custom;
    // A frame is a panel and a button is a plain button, but a button with an icon counts as a
    // bitmap button. Unknown widgets get an empty set.
    EXPECT_EQ(TSkinData::kindOf(&frame), TSkinData::xcPanel);
    EXPECT_EQ(TSkinData::kindOf(&plain), TSkinData::xcButton);
    EXPECT_EQ(TSkinData::kindOf(&withIcon), TSkinData::xcBitBtn);
    EXPECT_EQ(TSkinData::kindOf(&custom), TSkinData::SkinControls());
}

TEST(SkinDataStandalone, AMissingSheetOrFormIsHarmless)
{
    TSkinData orphan;
    // Activating with no window must not fail.
    orphan.setActive(true);  // no window to skin yet
    QWidget form;
    orphan.setStyleSheetPath(QStringLiteral(":/no/such/skin.qss"));
    orphan.setForm(&form);
    EXPECT_TRUE(orphan.styleSheet().isEmpty());
    EXPECT_TRUE(form.styleSheet().isEmpty());
    // The window is still marked when it is set later, although the missing sheet leaves it with
    // an empty style sheet.
    EXPECT_TRUE(skinned(&form));
}

} // namespace
