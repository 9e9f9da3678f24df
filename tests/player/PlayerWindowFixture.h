#pragma once

// A main window over a recording engine, with the settings put straight into
// the process-wide record and start-up marked done, so a test runs
// LoadAndPlayMovie itself and then drives the real window.

#include "RecordingMovieEngine.h"
#include "SettingsRecord.h"
#include "TForm1.h"
#include "TestCaption.h"
#include "Unit3.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace florvane::test {

class PlayerWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPlayerState();
        player::SettingsRecord::instance().reset();
        setTestOverlayCaption({});
        StartupDone = "yes";
        fields[player::SettingsRecord::MovieFileNameField] = "movie.swf";
        form = std::make_unique<TForm1>();
        form->ShockwaveFlash1->setEngine(std::make_unique<RecordingMovieEngine>(record));
    }

    void TearDown() override
    {
        overlay.reset();
        form.reset();
        player::SettingsRecord::instance().reset();
        setTestOverlayCaption({});
        ResetPlayerState();
    }

    void createOverlay()
    {
        overlay = std::make_unique<TForm3>();
        Form3 = overlay.get();
    }

    // What FormShow would have done, then the window on screen.
    void start(bool seekBar)
    {
        fields[player::SettingsRecord::SeekBarEnabledField] = seekBar ? "1" : "0";
        player::SettingsRecord::instance().assign(fields);
        if (seekBar)
            form->SetTrackBarHeight(23);
        form->LoadAndPlayMovie();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        record->calls.clear();
    }

    std::shared_ptr<EngineRecord> record = std::make_shared<EngineRecord>();
    player::SettingsRecord::Fields fields{};
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TForm3> overlay;
};

} // namespace florvane::test
