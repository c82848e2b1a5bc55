/*
 * Turns counts of fonts and files into notice sentences; nothing is kept between calls. Each text
 * is a template filled through arg(), and counted() or nounFor() fits the noun to its number, so
 * the branches here choose only between differently worded sentences.
 */
#include "catalog/model/CatalogNotices.h"

#include "platform/Wording.h"

namespace Kernova {

using Platform::counted;
using Platform::nounFor;

namespace {

const QString kFont = QStringLiteral("font");

}  // namespace

QString syncedFontsText(int fonts)
{
    return QStringLiteral("Synced %1 successfully!").arg(counted(fonts, kFont));
}

QString folderChangeText(int added, int removed, const QString& firstName)
{
    // A name is used only when exactly one font changed in one direction. One added and one
    // removed falls through to the counts: "Synced: 1 font added, 1 removed".
    if (added == 0)
        return removed == 1 ? QStringLiteral("Removed font: %1").arg(firstName)
                            : QStringLiteral("Removed %1 from Folders TROVE").arg(counted(removed, kFont));
    if (removed > 0)
        return QStringLiteral("Synced: %1 added, %2 removed").arg(counted(added, kFont)).arg(removed);
    if (added == 1)
        return QStringLiteral("Added font: %1").arg(firstName);
    return QStringLiteral("Synced %1 new %2 to Folders TROVE").arg(added).arg(nounFor(added, kFont));
}

QString trashedFontsText(int trashed, int failed, int collectionFiles, const QString& collectionFile,
                         int collectionFonts)
{
    // Later parts are appended with their own leading punctuation, so either may be absent. One
    // collection file with a single font adds nothing.
    QString text = QStringLiteral("Moved %1 to the Trash").arg(counted(trashed, QStringLiteral("font file")));
    if (failed > 0)
        text += QStringLiteral("; %1 could not be moved and %2 in the library")
                    .arg(failed)
                    .arg(failed == 1 ? QStringLiteral("stays") : QStringLiteral("stay"));
    // A collection is one file holding several fonts: all of them went.
    if (collectionFiles == 1 && collectionFonts > 1)
        text += QStringLiteral(". '%1' is a collection: all %2 in it were removed")
                    .arg(collectionFile, counted(collectionFonts, kFont));
    else if (collectionFiles > 1)
        text += QStringLiteral(". %1 went with all the fonts in them")
                    .arg(counted(collectionFiles, QStringLiteral("collection file")));
    return text;
}

QString extractedFontsText(int fonts, const QString& folder)
{
    // Both values go into one arg() call, so a "%1" inside the folder's name is not taken for a
    // place to fill.
    return QStringLiteral("Extracted %1 into '%2'").arg(counted(fonts, kFont), folder);
}

QString importedFontsText(int fonts, const QString& folder)
{
    return QStringLiteral("Imported %1 into '%2'").arg(counted(fonts, kFont), folder);
}

QString classificationStartedText(int total)
{
    return QStringLiteral("Visual AI: Analyzing 0 / %1 %2...").arg(total).arg(nounFor(total, kFont));
}

QString classificationProgressText(int current, int total)
{
    // Widened before the multiplication: as an int, current * 100 would overflow above 21,474,836.
    const qint64 percent = total <= 0 ? 0 : qint64(current) * 100 / total;
    return QStringLiteral("Visual AI: Analyzed %1 / %2 %3 (%4%)...")
        .arg(QString::number(current), QString::number(total), nounFor(total, kFont), QString::number(percent));
}

QString classificationFinishedText(int analysed)
{
    return QStringLiteral("Visual AI: Complete (%1 analyzed).").arg(counted(analysed, kFont));
}

}  // namespace Kernova
