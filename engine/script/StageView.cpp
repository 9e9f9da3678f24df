/*
 * Holds what the Stage object reports: the control's view size and mode, the movie's size, the
 * script's chosen mode, alignment, menu setting and quality. The control feeds setControlView and
 * scripts feed the setters, while scaleMode() prefers the script's choice and size() depends on
 * that mode being noScale. setScaleMode also leaves a request that takeScaleRequest hands to the
 * control once and then clears.
 */
#include "StageView.h"

#include <QString>

#include <utility>

namespace engine::script {

namespace {

constexpr const char* kNoScale = "noScale";
constexpr const char* kScaleModes[] = {"showAll", "exactFit", "noBorder", kNoScale};

} // namespace

bool StageView::setControlView(QSize pixels, std::string_view controlMode)
{
    const QSize before = size();
    view_ = pixels;
    viewKnown_ = true;
    // The window picked another mode after the script did: the last choice
    // wins, and scripts read it.
    if (controlMode != controlMode_ && controlMode != scriptMode_)
        scriptMode_.clear();
    controlMode_ = std::string(controlMode);
    // True only under noScale when the size read changed; for example, going from 550x400 to
    // 800x600 under showAll returns false, because size() still reads the movie's size.
    return scaleMode() == kNoScale && size() != before;
}

QSize StageView::size() const
{
    return viewKnown_ && scaleMode() == kNoScale ? view_ : movie_;
}

void StageView::setScaleMode(std::string_view mode)
{
    const QString asked = QString::fromUtf8(mode.data(), qsizetype(mode.size()));
    // A match stores the canonical spelling, so "NOSCALE" is stored as "noScale" and compares
    // equal to kNoScale in size().
    for (const char* known : kScaleModes)
        if (asked.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            scriptMode_ = request_ = known;
}

void StageView::allowScale(bool allow)
{
    // A non-empty modeBeforeNoScale_ means fscommand holds noScale, so a second false does not
    // overwrite the saved mode with noScale.
    if (!allow && modeBeforeNoScale_.empty()) {
        modeBeforeNoScale_ = scaleMode();
        setScaleMode(kNoScale);
    } else if (allow && !modeBeforeNoScale_.empty()) {
        setScaleMode(modeBeforeNoScale_);
        modeBeforeNoScale_.clear();
    }
}

std::string StageView::takeScaleRequest()
{
    return std::exchange(request_, {});
}

void StageView::setAlign(std::string_view align)
{
    // Matches the letter in upper or lower case.
    auto has = [align](char letter) {
        return align.find(letter) != std::string_view::npos
            || align.find(char(letter - 'A' + 'a')) != std::string_view::npos;
    };
    align_.clear();
    if (has('T'))
        align_ += 'T';
    else if (has('B'))
        align_ += 'B';
    if (has('L'))
        align_ += 'L';
    else if (has('R'))
        align_ += 'R';
}

} // namespace engine::script
