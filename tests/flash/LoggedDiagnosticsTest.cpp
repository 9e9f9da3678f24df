// The player logs the first engine report of each kind, and no more of it.
#include "LoggedDiagnostics.h"

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(LoggedDiagnosticsTest, FirstReportOfEachKindOnly)
{
    florvane::flash::LoggedDiagnostics log;
    CaptureStderr();
    log.report("script", "action 0x46 skipped");
    log.report("script", "action 0x94 skipped");
    log.report("sound", "no audio device; playing silently");
    log.report("sound", "no audio device; playing silently");
    EXPECT_EQ(GetCapturedStderr(), "florvane: action 0x46 skipped\nflorvane: no audio device; playing silently\n");
}
