// libFuzzer target for theme files, which come from anywhere (imports, the
// theme folders): a document is either refused or has the colours the
// library relies on, and its name always gives a safe file base.

#include "settings/ThemeLibrary.h"

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Kernova::Settings;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QJsonObject> doc = parseThemeDocument(bytes);
    if (!doc)
        return 0;
    const QJsonObject colors = doc->value(QLatin1String("colors")).toObject();
    for (const char* key : {"canvas", "surface", "text", "accent"})
        if (!QColor(colors.value(QLatin1String(key)).toString()).isValid())
            std::abort();
    const QString base = themeFileBase(doc->value(QLatin1String("name")).toString(), QStringLiteral("Fallback"));
    if (base.isEmpty() || base.size() > kThemeFileBaseLimit || base.trimmed() != base)
        std::abort();
    for (const QChar ch : base) {
        const char16_t u = ch.unicode();
        const bool safe = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
            || u == '-' || u == ' ';
        if (!safe)
            std::abort();
    }
    (void)isDarkCanvas(colors.value(QLatin1String("canvas")).toString());
    return 0;
}
