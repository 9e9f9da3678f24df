#include "DeviceFont.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>

namespace engine::render {
namespace {

struct Alias {
    const char* name;   // UTF-8, compared without case
    const char* family; // a stand-in family, or one of the Latin groups below
};

// Faces with the widths of Arial, Times New Roman and Courier New come first,
// so that text fits where its author measured it; DejaVu is the sure last.
constexpr const char* sansFaces[] = {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"};
constexpr const char* serifFaces[] = {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"};
constexpr const char* monoFaces[] = {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"};

// Noto CJK has no brush (Kai) or imitation-Song (FangSong) face; the serif
// Song face is the nearest in weight and shape.
constexpr std::array aliases{
    Alias{"_sans", "sans"},
    Alias{"_serif", "serif"},
    Alias{"_typewriter", "mono"},
    Alias{"宋体", "Noto Serif CJK SC"},
    Alias{"新宋体", "Noto Serif CJK SC"},
    Alias{"SimSun", "Noto Serif CJK SC"},
    Alias{"NSimSun", "Noto Serif CJK SC"},
    Alias{"楷体", "Noto Serif CJK SC"},
    Alias{"楷体_GB2312", "Noto Serif CJK SC"},
    Alias{"KaiTi", "Noto Serif CJK SC"},
    Alias{"KaiTi_GB2312", "Noto Serif CJK SC"},
    Alias{"仿宋", "Noto Serif CJK SC"},
    Alias{"仿宋_GB2312", "Noto Serif CJK SC"},
    Alias{"FangSong", "Noto Serif CJK SC"},
    Alias{"黑体", "Noto Sans CJK SC"},
    Alias{"SimHei", "Noto Sans CJK SC"},
    Alias{"微软雅黑", "Noto Sans CJK SC"},
    Alias{"Microsoft YaHei", "Noto Sans CJK SC"},
    Alias{"幼圆", "Noto Sans CJK SC"},
    Alias{"YouYuan", "Noto Sans CJK SC"},
    Alias{"隶书", "Noto Serif CJK SC"},
    Alias{"LiSu", "Noto Serif CJK SC"},
    Alias{"华文细黑", "Noto Sans CJK SC"},
    Alias{"STXihei", "Noto Sans CJK SC"},
    Alias{"华文宋体", "Noto Serif CJK SC"},
    Alias{"STSong", "Noto Serif CJK SC"},
    Alias{"Arial", "sans"},
    Alias{"Helvetica", "sans"},
    Alias{"Verdana", "sans"},
    Alias{"Tahoma", "sans"},
    Alias{"Times New Roman", "serif"},
    Alias{"Times", "serif"},
    Alias{"Georgia", "serif"},
    Alias{"Courier New", "mono"},
    Alias{"Courier", "mono"},
};

template <std::size_t N>
QString firstInstalled(const char* const (&faces)[N])
{
    for (const char* face : faces) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(face)))
            return QString::fromLatin1(face);
    }
    return QString::fromLatin1(faces[N - 1]);
}

QString resolve(const char* family)
{
    const QLatin1String name(family);
    if (name == QLatin1String("sans"))
        return firstInstalled(sansFaces);
    if (name == QLatin1String("serif"))
        return firstInstalled(serifFaces);
    if (name == QLatin1String("mono"))
        return firstInstalled(monoFaces);
    return QString::fromLatin1(family);
}

bool isSerifFamily(const QString& family)
{
    return family.contains(QLatin1String("Serif")) || family.contains(QLatin1String("Roman"));
}

QFont fontOfFamily(const QString& family, int pixelSize, bool bold, bool italic)
{
    QFont font;
    // Chinese text in a Latin face falls back to the CJK face of the same kind.
    const QString cjk = isSerifFamily(family) ? QStringLiteral("Noto Serif CJK SC") : QStringLiteral("Noto Sans CJK SC");
    font.setFamilies({family, cjk});
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(true);
    // Outlines, not hinted bitmaps: the text is drawn through the stage's
    // scaling like everything else.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferAntialias));
    return font;
}

} // namespace

QString deviceFamily(const QString& name)
{
    const QString trimmed = name.trimmed();
    for (const Alias& alias : aliases) {
        if (trimmed.compare(QString::fromUtf8(alias.name), Qt::CaseInsensitive) == 0)
            return resolve(alias.family);
    }
    if (!trimmed.isEmpty() && QFontDatabase::hasFamily(trimmed))
        return trimmed;
    // Movies name fonts the viewer is expected to have; a name that is not
    // installed gets the plain sans face.
    return firstInstalled(sansFaces);
}

QFont deviceFont(const QString& name, int pixelSize, bool bold, bool italic)
{
    return fontOfFamily(deviceFamily(name), pixelSize, bold, italic);
}

QString DeviceFamilies::family(const QString& name)
{
    auto at = m_families.find(name);
    if (at == m_families.end())
        at = m_families.insert(name, deviceFamily(name));
    return *at;
}

QFont DeviceFamilies::font(const QString& name, int pixelSize, bool bold, bool italic)
{
    return fontOfFamily(family(name), pixelSize, bold, italic);
}

} // namespace engine::render
