/*
 * Implements the name helpers and the own-property map of a script object. Properties live in a
 * vector kept in creation order, and 'index_' maps each exact name to its slot in that vector.
 * Lookups try that index first and fall back to a linear case-folded scan. Removal erases from the
 * vector and then rebuilds the whole index, because every later slot shifts down by one.
 */
#include "Object.h"

namespace engine::script {

namespace {
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
} // namespace

bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i]))
            return false;
    return true;
}

long long arrayIndexOf(std::string_view name)
{
    // Leading zeros such as "07" are rejected so each index has one spelling. Ten digits at most
    // keeps n in range, and "4294967295" itself is refused below.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0'))
        return -1;
    long long n = 0;
    for (char c : name) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n < 4294967295LL ? n : -1;
}

Property* Object::findOwn(std::string_view name, bool caseSensitive)
{
    if (auto it = index_.find(name); it != index_.end())
        return &properties_[it->second];
    if (!caseSensitive)
        for (auto& p : properties_)
            if (sameNameIgnoringCase(p.name, name))
                return &p;
    return nullptr;
}

Property& Object::defineOwn(std::string_view name, Value value, std::uint16_t flags)
{
    if (auto it = index_.find(name); it != index_.end()) {
        Property& p = properties_[it->second];
        p.value = value;
        // Replacing a property drops any getter and setter, so a virtual property's accessors must
        // be set after this call.
        p.getter = p.setter = nullptr;
        return p;
    }
    index_.emplace(std::string(name), std::uint32_t(properties_.size()));
    properties_.push_back(Property{std::string(name), value, flags, nullptr, nullptr});
    return properties_.back();
}

bool Object::removeOwn(std::string_view name, bool caseSensitive)
{
    Property* p = findOwn(name, caseSensitive);
    if (!p)
        return false;
    // The pointer difference gives the slot. Erasing moves later properties down, so pointers to
    // them taken before this call no longer point at the same property.
    properties_.erase(properties_.begin() + (p - properties_.data()));
    reindex();
    return true;
}

void Object::reindex()
{
    index_.clear();
    for (std::uint32_t i = 0; i < properties_.size(); ++i)
        index_.emplace(properties_[i].name, i);
}

} // namespace engine::script
