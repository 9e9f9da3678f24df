// Stage: the size of the view scripts lay the movie out in, the scale mode
// and alignment they ask for, and onResize for their listeners.

#include "Builtins.h"
#include "DisplayBinding.h"
#include "StageView.h"
#include "Vm.h"

namespace engine::script {

namespace {

// Without a stage there is no view: reads give undefined, writes nothing.
StageView* viewOf(CallContext& c)
{
    DisplayBinding* display = c.vm.display();
    return display && display->attached() ? &display->stageView() : nullptr;
}

Value width(CallContext& c)
{
    StageView* view = viewOf(c);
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
    return view ? c.vm.str(view->scaleMode()) : Value();
}

Value setScaleMode(CallContext& c)
{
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

} // namespace

void installStageLibrary(Vm& vm)
{
    Object* stage = vm.newObject();
    vm.global()->defineOwn("Stage", Value::object(stage), DontEnum);
    auto accessor = [&](const char* name, NativeFunction get, NativeFunction set) {
        Property& prop = stage->defineOwn(name, Value(), DontEnum | DontDelete);
        prop.getter = vm.newFunction(get);
        if (set)
            prop.setter = vm.newFunction(set);
    };
    accessor("width", width, nullptr);
    accessor("height", height, nullptr);
    accessor("scaleMode", scaleMode, setScaleMode);
    accessor("align", align, setAlign);
    accessor("showMenu", showMenu, setShowMenu);
    makeBroadcaster(vm, stage);
}

} // namespace engine::script
