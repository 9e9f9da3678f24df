// What a movie's getURL and fscommand may do to the desktop and the window.
#include "MovieScripts.h"

#include "io/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using florvane::flash::MovieScripts;

namespace {

// Keeps each report as "kind: message" so that tests can count refusals and search their text.
struct Recorded final : engine::io::Diagnostics {
    std::vector<std::string> reports;
    void report(std::string_view kind, std::string_view message) override
    {
        reports.push_back(std::string(kind) + ": " + std::string(message));
    }
};

struct Fixture {
    // Members are initialised in declaration order, so diagnostics, opened and commands exist
    // before scripts is built with them.
    Recorded diagnostics;
    std::vector<QString> opened;
    std::vector<QString> commands;
    MovieScripts scripts{diagnostics, QStringLiteral("/tmp/movie.swf"),
                         [this](const QUrl& address) { opened.push_back(address.toString()); }};
    Fixture()
    {
        scripts.setCommandListener(
            [this](const QString& command, const QString& args) { commands.push_back(command + "=" + args); });
    }
};

TEST(MovieScripts, AddressesOpenOncePerGestureAndOnlyWebAndMail)
{
    Fixture f;
    // No allowOneOpening has been called yet, so this request has no gesture behind it.
    f.scripts.getUrl("http://example.org/", "_blank", 0);
    EXPECT_TRUE(f.opened.empty()) << "no viewer gesture, nothing opens";
    f.scripts.allowOneOpening();
    f.scripts.getUrl("https://example.org/a", "", 0);
    // A second opening within the same gesture is refused.
    f.scripts.getUrl("https://example.org/b", "", 0);
    f.scripts.endOfGesture();
    f.scripts.allowOneOpening();
    // A fresh gesture, but only web and mail schemes may open; javascript and file are refused.
    f.scripts.getUrl("javascript:alert(1)", "", 0);
    f.scripts.getUrl("file:///etc/passwd", "", 0);
    f.scripts.getUrl("mailto:someone@example.org", "", 0);
    EXPECT_EQ(f.opened, (std::vector<QString>{"https://example.org/a", "mailto:someone@example.org"}));
    // The four refusals: no gesture, the second address in one gesture, javascript and file.
    EXPECT_EQ(f.diagnostics.reports.size(), 4u) << "each refusal is reported";
}

TEST(MovieScripts, FsCommandsReachTheWindowButExecNeverRuns)
{
    Fixture f;
    f.scripts.getUrl("FSCommand:fullscreen", "true", 0);
    // The FSCommand prefix matches regardless of case, and the command reaches the listener in
    // lower case.
    f.scripts.getUrl("fscommand:Quit", "", 0);
    f.scripts.getUrl("FSCommand:exec", "rm -rf /", 0);
    f.scripts.getUrl("FSCommand:showmenu", "false", 0);
    // exec is refused and reported, and showmenu reaches neither the listener nor the reports.
    EXPECT_EQ(f.commands, (std::vector<QString>{"fullscreen=true", "quit="}));
    ASSERT_EQ(f.diagnostics.reports.size(), 1u);
    EXPECT_NE(f.diagnostics.reports[0].find("exec never runs"), std::string::npos);
    EXPECT_TRUE(f.opened.empty());
}

} // namespace
