#pragma once

// What a movie's scripts reach when a command runs it: trace lines go to
// standard output, files are read beside the movie, and SharedObject keeps
// its data in 'store' (in memory when empty).

#include "script/Vm.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace florvane::tools {

class PrintedTrace final : public engine::script::VmHost {
public:
    PrintedTrace(std::string folder, std::string store, std::string url = {})
        : folder_(std::move(folder)), store_(std::move(store)), url_(std::move(url))
    {
    }
    std::string movieFolder() const override { return folder_; }
    std::string movieUrl() const override { return url_; }
    std::string sharedObjectFolder() const override { return store_; }
    void trace(std::string_view line) override
    {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }

private:
    std::string folder_;
    std::string store_;
    std::string url_;
};

} // namespace florvane::tools
