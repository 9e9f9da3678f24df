#pragma once

// Assembler text for method calls, so fixture scripts with many calls stay
// readable: each argument is code that pushes one value.

#include <initializer_list>
#include <string>
#include <vector>

namespace florvane::test {

// Code pushing a number, string literal or other single value.
inline std::string pushed(const std::string& literal)
{
    return "push " + literal;
}

// target.method(args...) with the result dropped; 'target' is a path.
inline std::string callOn(const std::string& target, const std::string& method,
                          std::initializer_list<std::string> args = {})
{
    const std::vector<std::string> list(args);
    std::string code;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        code += *it + "; ";
    return code + "push " + std::to_string(list.size()) + ", \"" + target + "\"; getVariable; push \"" + method
        + "\"; callMethod; pop; ";
}

// An array of the pushed values.
inline std::string arrayOf(std::initializer_list<std::string> elements)
{
    const std::vector<std::string> list(elements);
    std::string code;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        code += *it + "; ";
    return code + "push " + std::to_string(list.size()) + "; initArray";
}

// An object from (name, pushed value) pairs.
inline std::string objectOf(std::initializer_list<std::pair<std::string, std::string>> members)
{
    std::string code;
    for (const auto& [name, value] : members)
        code += "push \"" + name + "\"; " + value + "; ";
    return code + "push " + std::to_string(members.size()) + "; initObject";
}

} // namespace florvane::test
