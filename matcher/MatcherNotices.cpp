/*
 * Fills fixed English templates with numbers and takes plural nouns from the shared wording
 * helpers, so no sentence here decides between singular and plural itself. The functions keep no
 * state and can be called in any order.
 */
#include "matcher/MatcherNotices.h"

#include "platform/Wording.h"

namespace Kernova {

using Platform::counted;
using Platform::nounFor;

namespace {

const QString kFont = QStringLiteral("font");

}  // namespace

QString glyphsExtractedText(int glyphs)
{
    return QStringLiteral("Extracted %1").arg(counted(glyphs, QStringLiteral("character glyph")));
}

QString letterShortfallText(int found, int wanted, const QString& word)
{
    // The typed word goes in last: each arg call replaces the lowest-numbered marker left in the
    // text, so a word containing "%2" would be altered by a later call.
    return QStringLiteral("Found %1 for the %2 of \"%3\": adjust the crop, or pick or remove letters")
        .arg(counted(found, QStringLiteral("letter")))
        .arg(wanted)
        .arg(word);
}

QString shapeMergedText(int letter, int shapes)
{
    return QStringLiteral("Merged shape into Letter #%1 (%2 total)").arg(letter).arg(counted(shapes, QStringLiteral("shape")));
}

QString matchCompleteText(int candidates)
{
    return QStringLiteral("Visual match complete (%1)").arg(counted(candidates, QStringLiteral("candidate")));
}

QString matchesFoundText(int fonts)
{
    return QStringLiteral("Found %1").arg(counted(fonts, QStringLiteral("matching font")));
}

QString indexStatusText(bool alreadyIndexed, int indexed)
{
    return alreadyIndexed
               ? QStringLiteral("All fonts are already indexed! (%1 ready for instant matching)").arg(counted(indexed, kFont))
               : QStringLiteral("Indexing complete! %1 ready for instant matching.").arg(counted(indexed, kFont));
}

QString indexNoticeText(bool alreadyIndexed, int indexed, int added)
{
    // The noun comes without its number in the second text because "new" stands between them, as
    // in "3 new fonts". `indexed` is used only in the first case and `added` only in the second.
    return alreadyIndexed ? QStringLiteral("All fonts are already indexed! (%1 ready)").arg(counted(indexed, kFont))
                          : QStringLiteral("Pre-indexed %1 new %2 for Warp Speed matching").arg(added).arg(nounFor(added, kFont));
}

}  // namespace Kernova
