// Date: a time value in milliseconds since 1970 UTC, read and written in
// UTC or in the machine's time zone (through the C library's zone rules).

#include "Builtins.h"
#include "Vm.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace engine::script {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kMsPerDay = 86400000.0;
// Largest time magnitude a date may hold, 100,000,000 days in milliseconds; clip turns anything
// beyond it into NaN.
constexpr double kMaxTime = 8.64e15;

double nowMs()
{
    using namespace std::chrono;
    return double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

// Days from 1970-01-01 to the first of the given month (civil calendar).
double daysFromCivil(double year, double month)
{
    // Month may fall outside 0..11. Month 13 of 2000 becomes February 2001, and month -1 becomes
    // December of the year before.
    double y = year + std::floor(month / 12);
    double m = std::fmod(month, 12);
    if (m < 0)
        m += 12;
    // Years are counted from March, so January and February belong to the previous year. For month
    // 0 of 1970: y 1969, era 4, yoe 369, mp 10, doy 306, doe 135080, and 4×146097 + 135080 −
    // 719468 gives 0.
    y -= m < 2 ? 1 : 0;
    double era = std::floor(y / 400);
    double yoe = y - era * 400;
    double mp = m < 2 ? m + 10 : m - 2;
    double doy = std::floor((153 * mp + 2) / 5);
    double doe = yoe * 365 + std::floor(yoe / 4) - std::floor(yoe / 100) + doy;
    return era * 146097 + doe - 719468;
}

struct Fields {
    double year, month, day, hours, minutes, seconds, ms, weekday;
};

Fields fieldsOf(double t)
{
    // Flooring keeps negative times on the right day: t = -1 falls on day -1, at 86,399,999 ms
    // into it.
    double days = std::floor(t / kMsPerDay);
    double msInDay = t - days * kMsPerDay;
    double z = days + 719468;
    double era = std::floor(z / 146097);
    double doe = z - era * 146097;
    double yoe = std::floor((doe - std::floor(doe / 1460) + std::floor(doe / 36524) - std::floor(doe / 146096)) / 365);
    double y = yoe + era * 400;
    double doy = doe - (365 * yoe + std::floor(yoe / 4) - std::floor(yoe / 100));
    double mp = std::floor((5 * doy + 2) / 153);
    double d = doy - std::floor((153 * mp + 2) / 5) + 1;
    double m = mp < 10 ? mp + 2 : mp - 10;
    if (m < 2)
        y += 1;
    // Day 0 was a Thursday, so adding 4 makes Sunday 0.
    double wd = std::fmod(days + 4, 7);
    if (wd < 0)
        wd += 7;
    return {y,
            m,
            d,
            std::floor(msInDay / 3600000),
            std::floor(std::fmod(msInDay, 3600000) / 60000),
            std::floor(std::fmod(msInDay, 60000) / 1000),
            std::fmod(msInDay, 1000),
            wd};
}

double timeFromFields(const Fields& f)
{
    // Any non-finite field makes the whole time NaN. The rest are truncated toward zero, so 1.9
    // hours counts as 1.
    for (double v : {f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.ms})
        if (!std::isfinite(v))
            return kNaN;
    // Day is 1-based, and fields add up linearly, so 25 hours rolls into the next day.
    double days = daysFromCivil(std::trunc(f.year), std::trunc(f.month)) + std::trunc(f.day) - 1;
    return days * kMsPerDay + std::trunc(f.hours) * 3600000 + std::trunc(f.minutes) * 60000 +
           std::trunc(f.seconds) * 1000 + std::trunc(f.ms);
}

// Offset of local time from UTC in ms at UTC time 't', summer time included.
double localOffset(double t)
{
    if (!std::isfinite(t))
        return 0;
    auto seconds = static_cast<std::time_t>(std::floor(t / 1000));
    std::tm local{};
    // tm_gmtoff is the offset east of UTC in seconds, with summer time included; a failed lookup
    // counts as UTC.
    if (!localtime_r(&seconds, &local))
        return 0;
    return double(local.tm_gmtoff) * 1000;
}

double clip(double t) { return std::isfinite(t) && std::fabs(t) <= kMaxTime ? std::trunc(t) : kNaN; }

double dateValue(CallContext& c)
{
    Object* o = c.thisObject();
    // Anything that is not a Date holding a number reads as NaN.
    if (!o || o->kind != ObjectKind::Date || !o->primitive.isNumber())
        return kNaN;
    return o->primitive.asNumber();
}

void setDateValue(CallContext& c, double t)
{
    if (Object* o = c.thisObject(); o && o->kind == ObjectKind::Date)
        o->primitive = Value::number(clip(t));
}

double yearArg(CallContext& c, std::size_t i)
{
    double y = c.vm.toNumber(c.arg(i));
    // Years 0 through 99 mean 1900 through 1999, so new Date(95, 0) falls in 1995.
    if (std::isfinite(y) && y >= 0 && y <= 99)
        y += 1900;
    return y;
}

// Fields from constructor / Date.UTC arguments.
Fields fieldsFromArgs(CallContext& c)
{
    // Missing fields default to midnight on the first of the month.
    auto field = [&](std::size_t i, double fallback) { return i < c.args.size() ? c.vm.toNumber(c.args[i]) : fallback; };
    return {yearArg(c, 0), field(1, 0), field(2, 1), field(3, 0), field(4, 0), field(5, 0), field(6, 0), 0};
}

Value dateToStringValue(Vm& vm, double t);

Value dateConstructor(CallContext& c)
{
    // Called as a function, Date ignores its arguments and returns the current time as a string.
    if (!c.constructing)
        return dateToStringValue(c.vm, nowMs());
    Object* o = c.thisObject();
    o->kind = ObjectKind::Date;
    double t;
    if (c.args.empty()) {
        t = nowMs();
    } else if (c.args.size() == 1) {
        // A single argument is taken as milliseconds and is never parsed as a date string.
        t = c.vm.toNumber(c.arg(0));
    } else {
        double local = timeFromFields(fieldsFromArgs(c));
        // The fields are local time. The offset is looked up once at the fields read as UTC, then
        // again at that first guess of the instant, so a time near a summer-time change uses the
        // offset in force at the result.
        t = local - localOffset(local - localOffset(local));
    }
    o->primitive = Value::number(clip(t));
    return c.thisValue;
}

Value dateUtc(CallContext& c) { return Value::number(clip(timeFromFields(fieldsFromArgs(c)))); }

Fields fieldsAt(double t, bool utc) { return fieldsOf(utc ? t : t + localOffset(t)); }

template <int Field, bool Utc>
Value getField(CallContext& c)
{
    double t = dateValue(c);
    if (std::isnan(t))
        return Value::number(kNaN);
    Fields f = fieldsAt(t, Utc);
    // Index 8 serves getYear: the full year less 1900, so year 2000 reads 100.
    double values[] = {f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.ms, f.weekday, f.year - 1900};
    return Value::number(values[Field]);
}

Value getTime(CallContext& c) { return Value::number(dateValue(c)); }

Value getTimezoneOffset(CallContext& c)
{
    double t = dateValue(c);
    if (std::isnan(t))
        return Value::number(kNaN);
    // Gives minutes west of UTC, so a zone one hour ahead of UTC gives -60.
    return Value::number(-localOffset(t) / 60000);
}

Value setTime(CallContext& c)
{
    setDateValue(c, c.vm.toNumber(c.arg(0)));
    return Value::number(dateValue(c));
}

// Setters: 'First' is the first field the arguments replace, in the order
// year, month, day, hours, minutes, seconds, ms; 'Count' how many may follow.
template <int First, int Count, bool Utc>
Value setFields(CallContext& c)
{
    double t = dateValue(c);
    // An invalid date starts from time 0, so setting fields gives it a value again.
    if (std::isnan(t))
        t = 0;
    Fields f = fieldsAt(t, Utc);
    double* slots[] = {&f.year, &f.month, &f.day, &f.hours, &f.minutes, &f.seconds, &f.ms};
    // Uses only the arguments given, up to Count: setHours(5, 30) replaces hours and minutes and
    // keeps seconds and milliseconds.
    for (int i = 0; i < Count && std::size_t(i) < c.args.size(); ++i)
        *slots[First + i] = c.vm.toNumber(c.args[std::size_t(i)]);
    double local = timeFromFields(f);
    // UTC setters store the fields as they are; local ones convert with the same double lookup as
    // the constructor.
    setDateValue(c, Utc ? local : local - localOffset(local - localOffset(local)));
    return Value::number(dateValue(c));
}

Value setYear(CallContext& c)
{
    double t = dateValue(c);
    // setYear works in local time and applies the two-digit year rule to its argument.
    Fields f = fieldsAt(std::isnan(t) ? 0 : t, false);
    f.year = yearArg(c, 0);
    double local = timeFromFields(f);
    setDateValue(c, local - localOffset(local - localOffset(local)));
    return Value::number(dateValue(c));
}

Value dateToStringValue(Vm& vm, double t)
{
    if (std::isnan(t))
        return vm.str("Invalid Date");
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    double offset = localOffset(t);
    Fields f = fieldsOf(t + offset);
    // The offset prints as hours and minutes: -5.5 hours is -330 minutes, shown as GMT-0530.
    int offsetMinutes = int(offset / 60000);
    char sign = offsetMinutes < 0 ? '-' : '+';
    offsetMinutes = std::abs(offsetMinutes);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %d", days[int(f.weekday)],
                  months[int(f.month)], int(f.day), int(f.hours), int(f.minutes), int(f.seconds), sign,
                  offsetMinutes / 60, offsetMinutes % 60, int(f.year));
    return vm.str(buffer);
}

Value dateToString(CallContext& c) { return dateToStringValue(c.vm, dateValue(c)); }

} // namespace

void installDateLibrary(Vm& vm)
{
    Object* p = vm.newObject();
    // UTC goes on the constructor itself and every other method on the prototype; getYear and
    // getUTCYear both use the 1900-based index.
    Object* ctor = defineClass(vm, "Date", p, dateConstructor);
    vm.method(ctor, "UTC", dateUtc);
    const std::pair<const char*, NativeFunction> methods[] = {
        {"getFullYear", getField<0, false>},   {"getUTCFullYear", getField<0, true>},
        {"getMonth", getField<1, false>},      {"getUTCMonth", getField<1, true>},
        {"getDate", getField<2, false>},       {"getUTCDate", getField<2, true>},
        {"getHours", getField<3, false>},      {"getUTCHours", getField<3, true>},
        {"getMinutes", getField<4, false>},    {"getUTCMinutes", getField<4, true>},
        {"getSeconds", getField<5, false>},    {"getUTCSeconds", getField<5, true>},
        {"getMilliseconds", getField<6, false>}, {"getUTCMilliseconds", getField<6, true>},
        {"getDay", getField<7, false>},        {"getUTCDay", getField<7, true>},
        {"getYear", getField<8, false>},       {"getUTCYear", getField<8, true>},
        {"getTime", getTime},                  {"valueOf", getTime},
        {"getTimezoneOffset", getTimezoneOffset}, {"setTime", setTime},
        {"setFullYear", setFields<0, 3, false>}, {"setUTCFullYear", setFields<0, 3, true>},
        {"setMonth", setFields<1, 2, false>},  {"setUTCMonth", setFields<1, 2, true>},
        {"setDate", setFields<2, 1, false>},   {"setUTCDate", setFields<2, 1, true>},
        {"setHours", setFields<3, 4, false>},  {"setUTCHours", setFields<3, 4, true>},
        {"setMinutes", setFields<4, 3, false>}, {"setUTCMinutes", setFields<4, 3, true>},
        {"setSeconds", setFields<5, 2, false>}, {"setUTCSeconds", setFields<5, 2, true>},
        {"setMilliseconds", setFields<6, 1, false>}, {"setUTCMilliseconds", setFields<6, 1, true>},
        {"setYear", setYear},                  {"toString", dateToString},
    };
    for (auto [name, fn] : methods)
        vm.method(p, name, fn);
}

} // namespace engine::script
