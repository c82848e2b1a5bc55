#include "catalog/model/FolderIndexedMessage.h"

namespace Kernova {

QString folderIndexedMessage(int fontCount, const QString& folderName, const QString& skippedNote)
{
    if (fontCount == 0 && !skippedNote.isEmpty())
        return QStringLiteral("No fonts indexed from '%1': %2").arg(folderName, skippedNote);
    QString text = QStringLiteral("Successfully indexed %1 fonts from '%2'").arg(fontCount).arg(folderName);
    if (!skippedNote.isEmpty())
        text += QStringLiteral(" (%1)").arg(skippedNote);
    return text;
}

}  // namespace Kernova
