#pragma once

// A main window for widget tests: settings written into a temporary program
// folder, a recording stand-in for the movie engine, and message boxes and
// error reports recorded instead of shown.

#include "ErrorReport.h"
#include "MessageBox.h"
#include "RecordingMovieEngine.h"
#include "SettingsFixture.h"
#include "SettingsRecord.h"
#include "TApplicationEvents.h"
#include "TForm1.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>

// Readable failure output for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace florvane::test {

// The settings fields by number; the rest are empty.
using FieldValues = std::map<int, QByteArray>;

inline QByteArray settingsLine(const FieldValues& values)
{
    QByteArrayList fields;
    for (int i = 0; i < 26; ++i) {
        auto it = values.find(i);
        fields.append(it == values.end() ? QByteArray() : it->second);
    }
    return scramble(fields.join('`'));
}

inline QByteArray encodedTitle(const QByteArray& utf8Title)
{
    return scramble(utf8Title).toUpper();
}

class TForm1Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetPlayerState();
        florvane::player::SettingsRecord::instance().reset();
    }

    void TearDown() override
    {
        form.reset();
        ResetPlayerState();
        florvane::player::SettingsRecord::instance().reset();
    }

    // Writes the settings (unless 'line' is empty: then no file at all) and
    // makes the window, not yet shown.
    void makeForm(const std::optional<QByteArray>& line)
    {
        if (line)
            folder.writeIni(*line);
        form = std::make_unique<TForm1>();
        form->setProgramFolder(folder.path() + QLatin1Char('/'));
        form->ShockwaveFlash1->setEngine(std::make_unique<RecordingMovieEngine>(engine));
    }

    void makeForm(const FieldValues& values) { makeForm(std::optional<QByteArray>(settingsLine(values))); }

    // Shows the window and waits until it is on the (offscreen) screen and
    // active, as after a real start.
    void showForm()
    {
        form->show();
        if (form->closedAtStartup())
            return;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QString moviePath(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }

    SettingsFolder folder;
    std::shared_ptr<EngineRecord> engine = std::make_shared<EngineRecord>();
    florvane::platform::MessageInterceptor messages;
    florvane::platform::ErrorReportInterceptor reports;
    std::unique_ptr<TForm1> form;
};

} // namespace florvane::test
