#pragma once

#include "script/Vm.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <string>

namespace engine::io {
class Diagnostics;
}

namespace florvane::flash {

// What a playing movie's scripts reach outside the engine: fscommand goes
// to the control's listener, web and mail addresses open in the desktop's
// handler at most once per viewer click or key press, and nothing else
// leaves the player.
class MovieScripts final : public engine::script::VmHost {
public:
    using CommandListener = std::function<void(const QString& command, const QString& args)>;
    using Opener = std::function<void(const QUrl& address)>;

    // 'open' hands an address to the desktop (tests record it instead).
    MovieScripts(engine::io::Diagnostics& diagnostics, const QString& moviePath, Opener open = {});

    void setCommandListener(CommandListener listener) { listener_ = std::move(listener); }
    // The viewer clicked or pressed a key: one address may open now.
    void allowOneOpening() { openingAllowed_ = true; }
    void endOfGesture() { openingAllowed_ = false; }

    void trace(std::string_view) override {}
    void getUrl(std::string_view url, std::string_view target, int flags) override;
    std::string movieFolder() const override { return folder_; }
    std::string movieUrl() const override { return url_; }
    std::string sharedObjectFolder() const override { return store_; }
    // The desktop's clipboard, for copy and paste in text fields.
    std::string clipboardText() const override;
    void setClipboardText(const std::string& text) override;

private:
    void fsCommand(const QString& command, const QString& args);

    engine::io::Diagnostics& diagnostics_;
    std::string folder_;
    std::string url_;
    std::string store_;
    CommandListener listener_;
    Opener open_;
    bool openingAllowed_ = false;
};

} // namespace florvane::flash
