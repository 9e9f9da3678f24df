#include "StageView.h"

#include <QString>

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
    controlMode_ = std::string(controlMode);
    return scaleMode() == kNoScale && size() != before;
}

QSize StageView::size() const
{
    return viewKnown_ && scaleMode() == kNoScale ? view_ : movie_;
}

void StageView::setScaleMode(std::string_view mode)
{
    const QString asked = QString::fromUtf8(mode.data(), qsizetype(mode.size()));
    for (const char* known : kScaleModes)
        if (asked.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            scriptMode_ = known;
}

void StageView::setAlign(std::string_view align)
{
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
