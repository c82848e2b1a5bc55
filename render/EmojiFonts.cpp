/*
 * Classifies fonts by case-insensitive text matches, trying the family first, then the file name,
 * then the script and category, and stopping at the first match.
 */
#include "render/EmojiFonts.h"

#include <QFileInfo>

namespace Kernova {

bool isEmojiFont(const QString& family, const QString& filePath, const QString& scriptId, const QString& category)
{
    for (const char* word : {"emoji", "openmoji", "joypixels", "noto color", "apple color"})
        if (family.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    if (!filePath.isEmpty()) {
        // Segoe's emoji font file is "seguiemj.ttf".
        const QString file = QFileInfo(filePath).fileName();
        for (const char* word : {"emoj", "seguiemj"})
            if (file.contains(QLatin1String(word), Qt::CaseInsensitive))
                return true;
    }
    // The script id must equal "emoji" as a whole, while the category need only contain it: "Emoji
    // Symbols" passes as a category but not as a script id.
    return scriptId.compare(QLatin1String("emoji"), Qt::CaseInsensitive) == 0
           || category.contains(QLatin1String("emoji"), Qt::CaseInsensitive);
}

bool isNotoEmojiFamily(const QString& family)
{
    return family.contains(QLatin1String("noto color emoji"), Qt::CaseInsensitive)
           || family.contains(QLatin1String("noto emoji"), Qt::CaseInsensitive);
}

}  // namespace Kernova
