/*
 * Builds a fontconfig pattern, completes it with the configured substitutions and defaults, then
 * reads the file path from the best match.
 */
#include "render/FallbackFont.h"

#include <fontconfig/fontconfig.h>

namespace Kernova {

QString fallbackFontFile()
{
    // Initialised once even when threads call together; an empty result is kept too.
    static const QString path = [] {
        QString file;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        if (!pattern)
            return file;
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* value = nullptr;
            // The string belongs to match, so it is copied before match is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch && value)
                file = QString::fromUtf8(reinterpret_cast<const char*>(value));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return file;
    }();
    return path;
}

}  // namespace Kernova
