/*
 * Owns every object and string cell in vectors of unique pointers and frees them by mark and
 * sweep. Each allocation bumps a counter that only sweep resets. Marking a string just sets its
 * flag, while marking an object also queues it on the grey list. sweep first drains that list,
 * tracing each object's references until no new objects get marked. It then erases the unmarked
 * cells and clears the flags, so the caller must mark every root before calling it.
 */
#include "Heap.h"

#include "FunctionCode.h"

#include <algorithm>

namespace engine::script {

Object* Heap::allocate(ObjectKind kind, Object* proto)
{
    ++allocatedSinceSweep_;
    objects_.push_back(std::make_unique<Object>(kind, proto));
    return objects_.back().get();
}

const StringCell* Heap::string(std::string text)
{
    ++allocatedSinceSweep_;
    strings_.push_back(std::make_unique<StringCell>(StringCell{std::move(text), false}));
    return strings_.back().get();
}

void Heap::mark(const StringCell* s)
{
    // Strings hold no references, so they are never queued for tracing.
    if (s)
        const_cast<StringCell*>(s)->marked = true;
}

void Heap::mark(Object* o)
{
    // Testing the flag first means each object is queued once, so reference cycles do not loop
    // forever.
    if (o && !o->marked) {
        o->marked = true;
        grey_.push_back(o);
    }
}

void Heap::mark(Value v)
{
    if (v.isString())
        mark(v.stringCell());
    else if (v.isObject())
        mark(v.asObject());
}

void Heap::traceChildren(Object* o)
{
    mark(o->proto);
    for (const auto& p : o->properties()) {
        mark(p.value);
        mark(p.getter);
        mark(p.setter);
    }
    for (const auto& v : o->elements)
        mark(v);
    mark(o->primitive);
    for (Object* s : o->scope)
        mark(s);
    mark(o->definingTimeline);
    if (o->code && o->code->constants)
        for (const auto& v : *o->code->constants)
            mark(v);
    for (Object* i : o->interfaces)
        mark(i);
    for (const auto& [name, w] : o->watches) {
        mark(w.callback);
        mark(w.data);
    }
    for (Object* c : o->children)
        mark(c);
    mark(o->parentNode);
    mark(o->home);
    mark(o->boundThis);
}

void Heap::sweep()
{
    // traceChildren can push more objects, so this runs until every reachable object has been
    // traced.
    while (!grey_.empty()) {
        Object* o = grey_.back();
        grey_.pop_back();
        traceChildren(o);
    }
    auto deadObject = [](const std::unique_ptr<Object>& o) { return !o->marked; };
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), deadObject), objects_.end());
    // Survivors are unmarked again so the next collection starts from a clean state.
    for (auto& o : objects_)
        o->marked = false;
    auto deadString = [](const std::unique_ptr<StringCell>& s) { return !s->marked; };
    strings_.erase(std::remove_if(strings_.begin(), strings_.end(), deadString), strings_.end());
    for (auto& s : strings_)
        s->marked = false;
    allocatedSinceSweep_ = 0;
}

} // namespace engine::script
