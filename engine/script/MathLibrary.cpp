// Math: a plain object of functions and read-only constants.

#include "Builtins.h"
#include "Vm.h"

#include <cmath>
#include <limits>

namespace engine::script {

namespace {

// Argument i through the VM's number conversion; every function below reads its arguments this
// way.
double arg(CallContext& c, std::size_t i) { return c.vm.toNumber(c.arg(i)); }

// Turns any double(double) function into a native function of the first argument. It needs one
// function of exactly that type, which is why the wrappers further down exist.
template <double (*F)(double)>
Value unary(CallContext& c)
{
    return Value::number(F(arg(c, 0)));
}

Value atan2(CallContext& c) { return Value::number(std::atan2(arg(c, 0), arg(c, 1))); }

Value pow(CallContext& c)
{
    double x = arg(c, 0), y = arg(c, 1);
    // std::pow gives 1 for pow(1, NaN) and for pow(±1, ±infinity); these cases are forced to NaN
    // here instead.
    if (std::isnan(y) || (std::fabs(x) == 1 && std::isinf(y)))
        return Value::number(std::numeric_limits<double>::quiet_NaN());
    return Value::number(std::pow(x, y));
}

// Halves round up: 2.5 gives 3 and -2.5 gives -2.
Value round(CallContext& c) { return Value::number(std::floor(arg(c, 0) + 0.5)); }

Value minMax(CallContext& c, bool max)
{
    // With no arguments, version 7 and later give NaN. Older versions give -infinity for max and
    // +infinity for min.
    if (c.args.empty())
        return Value::number(c.vm.version() >= 7 ? std::numeric_limits<double>::quiet_NaN()
                                                 : (max ? -INFINITY : INFINITY));
    double a = arg(c, 0);
    // Only the first two arguments count; a third one is ignored.
    if (c.args.size() < 2)
        return Value::number(a);
    double b = arg(c, 1);
    // Checked explicitly because std::max and std::min pick an operand by comparisons that are
    // false for NaN.
    if (std::isnan(a) || std::isnan(b))
        return Value::number(std::numeric_limits<double>::quiet_NaN());
    return Value::number(max ? std::max(a, b) : std::min(a, b));
}

Value max(CallContext& c) { return minMax(c, true); }
Value min(CallContext& c) { return minMax(c, false); }
Value random(CallContext& c) { return Value::number(c.vm.random()); }

// Each wrapper gives one std function a single exact signature that the unary template can take.
double abs(double x) { return std::fabs(x); }
double acos(double x) { return std::acos(x); }
double asin(double x) { return std::asin(x); }
double atan(double x) { return std::atan(x); }
double ceil(double x) { return std::ceil(x); }
double cos(double x) { return std::cos(x); }
double exp(double x) { return std::exp(x); }
double floor(double x) { return std::floor(x); }
double log(double x) { return std::log(x); }
double sin(double x) { return std::sin(x); }
double sqrt(double x) { return std::sqrt(x); }
double tan(double x) { return std::tan(x); }

} // namespace

void installMathLibrary(Vm& vm)
{
    Object* math = vm.newObject();
    // DontEnum keeps Math out of enumeration of the global object.
    vm.global()->defineOwn("Math", Value::object(math), DontEnum);
    const std::pair<const char*, NativeFunction> functions[] = {
        {"abs", unary<abs>},   {"acos", unary<acos>}, {"asin", unary<asin>}, {"atan", unary<atan>},
        {"ceil", unary<ceil>}, {"cos", unary<cos>},   {"exp", unary<exp>},   {"floor", unary<floor>},
        {"log", unary<log>},   {"sin", unary<sin>},   {"sqrt", unary<sqrt>}, {"tan", unary<tan>},
        {"atan2", atan2},      {"pow", pow},          {"round", round},      {"max", max},
        {"min", min},          {"random", random},
    };
    for (auto [name, fn] : functions)
        vm.method(math, name, fn);
    const std::pair<const char*, double> constants[] = {
        {"E", M_E},         {"LN10", M_LN10},   {"LN2", M_LN2},           {"LOG10E", M_LOG10E},
        {"LOG2E", M_LOG2E}, {"PI", M_PI},       {"SQRT1_2", M_SQRT1_2},   {"SQRT2", M_SQRT2},
    };
    // The constants can't be deleted, changed or enumerated.
    for (auto [name, value] : constants)
        math->defineOwn(name, Value::number(value), DontEnum | DontDelete | ReadOnly);
}

} // namespace engine::script
