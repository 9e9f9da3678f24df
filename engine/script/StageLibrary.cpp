// Stage: the size of the view scripts lay the movie out in, the scale mode
// and alignment they ask for, and onResize for their listeners; and the
// drawing quality every clip reads and sets (_quality, _highquality).

#include "Builtins.h"
#include "DisplayBinding.h"
#include "StageView.h"
#include "Vm.h"

#include <QString>

#include <array>
#include <cmath>

namespace engine::script {

namespace {

using timeline::Quality;

// Pairs each quality level with the name _quality reads and writes; the same table serves both
// directions.
struct QualityName {
    Quality quality;
    const char* name;
};
// Each level and name appears once, so a read finds at most one name and a write matches at most
// one level.
constexpr std::array kQualityNames{QualityName{Quality::Low, "LOW"}, QualityName{Quality::Medium, "MEDIUM"},
                                   QualityName{Quality::High, "HIGH"}, QualityName{Quality::Best, "BEST"}};
// _highquality's numbers; Medium has none of its own and reads as high.
constexpr int kHighQualityLow = 0;
// For _highquality writes, any number from 1 up to but not including 2 picks High, 2 or more picks
// Best and anything lower picks Low; for example, 1.5 gives High and -3 gives Low.
constexpr int kHighQualityHigh = 1;
constexpr int kHighQualityBest = 2;

// Without a stage there is no view: reads give undefined, writes nothing.
StageView* viewOf(CallContext& c)
{
    // Null when there is no display or it is not attached to a stage.
    DisplayBinding* display = c.vm.display();
    return display && display->attached() ? &display->stageView() : nullptr;
}

Value width(CallContext& c)
{
    StageView* view = viewOf(c);
    // The size comes from StageView::size, which is the control's view only under noScale once the
    // control has reported one, and the movie's size otherwise.
    return view ? Value::number(view->size().width()) : Value();
}

Value height(CallContext& c)
{
    StageView* view = viewOf(c);
    return view ? Value::number(view->size().height()) : Value();
}

Value scaleMode(CallContext& c)
{
    StageView* view = viewOf(c);
    // The scripts' mode when set, else the control's.
    return view ? c.vm.str(view->scaleMode()) : Value();
}

Value setScaleMode(CallContext& c)
{
    // StageView ignores names it does not know, and a known one also becomes a request the control
    // later takes.
    if (StageView* view = viewOf(c))
        view->setScaleMode(c.vm.toString(c.arg(0)));
    return {};
}

Value align(CallContext& c)
{
    StageView* view = viewOf(c);
    return view ? c.vm.str(view->align()) : Value();
}

Value setAlign(CallContext& c)
{
    // Only one vertical and one horizontal letter are kept, vertical first; for example, "rbx"
    // reads back as "BR".
    if (StageView* view = viewOf(c))
        view->setAlign(c.vm.toString(c.arg(0)));
    return {};
}

Value showMenu(CallContext& c)
{
    StageView* view = viewOf(c);
    return view ? Value::boolean(view->showMenu()) : Value();
}

Value setShowMenu(CallContext& c)
{
    if (StageView* view = viewOf(c))
        view->setShowMenu(c.vm.toBoolean(c.arg(0)));
    return {};
}

Value quality(CallContext& c)
{
    StageView* view = viewOf(c);
    if (!view)
        return {};
    // A quality missing from the table reads as undefined.
    for (const QualityName& known : kQualityNames)
        if (known.quality == view->quality())
            return c.vm.str(known.name);
    return {};
}

Value setQuality(CallContext& c)
{
    StageView* view = viewOf(c);
    if (!view)
        return {};
    const QString asked = QString::fromStdString(c.vm.toString(c.arg(0)));
    // The comparison ignores case, so "high" and "HIGH" both set High, and a string matching no
    // name leaves the quality as it was.
    for (const QualityName& known : kQualityNames)
        if (asked.compare(QLatin1String(known.name), Qt::CaseInsensitive) == 0)
            view->setQuality(known.quality);
    return {};
}

Value highQuality(CallContext& c)
{
    StageView* view = viewOf(c);
    if (!view)
        return {};
    // Medium has no number of its own and falls through to the High value, 1.
    switch (view->quality()) {
    case Quality::Low: return Value::number(kHighQualityLow);
    case Quality::Best: return Value::number(kHighQualityBest);
    case Quality::Medium:
    case Quality::High: break;
    }
    return Value::number(kHighQualityHigh);
}

Value setHighQuality(CallContext& c)
{
    StageView* view = viewOf(c);
    const double asked = c.vm.toNumber(c.arg(0));
    // NaN or infinite input, or no stage, leaves the quality unchanged.
    if (!view || !std::isfinite(asked))
        return {};
    view->setQuality(asked >= kHighQualityBest       ? Quality::Best
                         : asked >= kHighQualityHigh ? Quality::High
                                                     : Quality::Low);
    return {};
}

} // namespace

void toggleQuality(Vm& vm)
{
    DisplayBinding* display = vm.display();
    if (!display || !display->attached())
        return;
    StageView& view = display->stageView();
    // Low becomes High, and every other level, including Medium and Best, becomes Low.
    view.setQuality(view.quality() == Quality::Low ? Quality::High : Quality::Low);
}

void heedPlayerCommand(Vm& vm, std::string_view url, std::string_view args)
{
    DisplayBinding* display = vm.display();
    if (!display || !display->attached())
        return;
    const QString address = QString::fromUtf8(url.data(), qsizetype(url.size()));
    const QLatin1String prefix("fscommand:");
    // Only URLs starting with fscommand:, in any case, are player commands; everything else is
    // ignored here.
    if (!address.startsWith(prefix, Qt::CaseInsensitive))
        return;
    const QString command = address.mid(prefix.size());
    const QString value = QString::fromUtf8(args.data(), qsizetype(args.size())).trimmed();
    // The switch is on unless the trimmed value is "false" in any case or exactly "0"; for
    // example, "FALSE " turns it off, while "no" and an empty value turn it on.
    const bool on = value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0 && value != QLatin1String("0");
    // Command names other than showmenu and allowscale are ignored.
    if (command.compare(QLatin1String("showmenu"), Qt::CaseInsensitive) == 0)
        display->stageView().setShowMenu(on);
    else if (command.compare(QLatin1String("allowscale"), Qt::CaseInsensitive) == 0)
        display->stageView().allowScale(on);
}

void installStageLibrary(Vm& vm)
{
    Object* stage = vm.newObject();
    vm.global()->defineOwn("Stage", Value::object(stage), DontEnum);
    // Width and height get no setter, only a getter.
    accessor(vm, stage, "width", width, nullptr, DontEnum | DontDelete);
    accessor(vm, stage, "height", height, nullptr, DontEnum | DontDelete);
    accessor(vm, stage, "scaleMode", scaleMode, setScaleMode, DontEnum | DontDelete);
    accessor(vm, stage, "align", align, setAlign, DontEnum | DontDelete);
    accessor(vm, stage, "showMenu", showMenu, setShowMenu, DontEnum | DontDelete);
    // Makes Stage a broadcaster so its listeners can hear onResize.
    makeBroadcaster(vm, stage);

    // Every clip reads the one stage-wide quality.
    Object* clip = vm.clipPrototype();
    // These go on the clip prototype, so every clip reads and writes the single quality held by
    // the stage view.
    const std::pair<const char*, std::pair<NativeFunction, NativeFunction>> qualityAccessors[] = {
        {"_quality", {quality, setQuality}},
        {"_highquality", {highQuality, setHighQuality}},
    };
    for (const auto& [name, functions] : qualityAccessors)
        accessor(vm, clip, name, functions.first, functions.second);
}

} // namespace engine::script
