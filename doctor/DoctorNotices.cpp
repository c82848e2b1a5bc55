/*
 * Builds the doctor's notice texts, leaving the plural of each counted noun to counted().
 */
#include "doctor/DoctorNotices.h"

#include "platform/Wording.h"

namespace Kernova {

using Platform::counted;

QString scanCompleteText(int audited, int issues, int duplicates)
{
    return QStringLiteral("Scan complete: %1 audited (%2, %3)")
        .arg(counted(audited, QStringLiteral("font")), counted(issues, QStringLiteral("issue")),
             counted(duplicates, QStringLiteral("duplicate")));
}

QString healQueuedText(int fonts)
{
    return QStringLiteral("Queued %1 for automated repair...").arg(counted(fonts, QStringLiteral("font")));
}

QString familyDeduplicatedText(const QString& family, int archived)
{
    // Both values go in through one arg() call, so a family name that itself contains "%2" is not
    // mistaken for a placeholder.
    return QStringLiteral("Deduplicated '%1'. %2 archived to Duplicates Vault.")
        .arg(family, counted(archived, QStringLiteral("redundant file")));
}

}  // namespace Kernova
