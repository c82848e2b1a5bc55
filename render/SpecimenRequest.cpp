/*
 * Turns a request id into a SpecimenQuery and derives from a font and its wishes the target
 * height, text, axis values and cache key of a specimen. A key grows in steps: axis map to axis
 * string, then composite path with the variant suffix, then file stamp, final text and height.
 * Since keys are built from plain strings, equal wishes must give equal strings, so order and
 * number format are fixed. prepareDefaultSpecimen runs the whole chain for a font with default
 * options. The functions keep no state of their own, but the coverage choice it calls remembers
 * its answers.
 */
#include "render/SpecimenRequest.h"

#include "render/SpecimenTextChoice.h"

#include "render/FaceFile.h"
#include "render/SpecimenDatabase.h"
#include "fontfile/WeightNames.h"

#include <QFile>
#include <QUrl>
#include <QUrlQuery>

#include <sys/stat.h>

namespace Kernova {

namespace {

// queryItemValue leaves some escapes encoded, control characters among them, so a line break sent
// as %0A only becomes one through this second decoding. A plus sign is not read as a space.
QString decodedText(const QUrlQuery& q, const QString& key)
{
    return QUrl::fromPercentEncoding(q.queryItemValue(key).toUtf8());
}

// A missing key and a value that is no number both give 0, so callers that must tell absence from
// zero ask has() as well.
int intValue(const QUrlQuery& q, const char* key)
{
    return q.queryItemValue(QLatin1String(key)).toInt();
}

bool has(const QUrlQuery& q, const char* key)
{
    return q.hasQueryItem(QLatin1String(key));
}

// An empty or unknown name gives an invalid QColor, which callers read as "not given".
QColor colourValue(const QString& name)
{
    if (name.isEmpty() || !QColor::isValidColorName(name))
        return {};
    return QColor(name);
}

QString fixed6(double v)
{
    return QString::asprintf("%f", v);
}

bool holdsEmoji(const QString& text)
{
    for (char32_t c : text.toUcs4()) {
        if ((c >= 0x1F300 && c <= 0x1F9FF) || (c >= 0x2700 && c <= 0x27BF) || (c >= 0x1F600 && c <= 0x1F64F)
            || c == 0x2764 || c == 0x2728)
            return true;
    }
    return false;
}

QString emojiLine()
{
    static const char32_t emoji[] = {0x1F600, 0x1F601, 0x1F602, 0x1F923, 0x1F603, 0x1F604, 0x1F605,
                                     0x1F606, 0x1F609, 0x1F60A, 0x1F60B, 0x1F60E, 0x1F60D, 0x1F618};
    QString line;
    for (char32_t c : emoji) {
        if (!line.isEmpty())
            line += QLatin1Char(' ');
        line += QString::fromUcs4(&c, 1);
    }
    return line;
}

}  // namespace

SpecimenQuery parseSpecimenQuery(const QString& id)
{
    SpecimenQuery r;
    const qsizetype mark = id.indexOf(QLatin1Char('?'));
    const QString head = mark < 0 ? id : id.left(mark);
    QString queryText = mark < 0 ? QString() : id.mid(mark + 1);
    // Only the part up to a second question mark counts: "5?t=a?x" gives the text "a". A question
    // mark inside a value has to arrive percent-encoded.
    if (const qsizetype second = queryText.indexOf(QLatin1Char('?')); second >= 0)
        queryText.truncate(second);
    const QUrlQuery q(queryText);

    r.row = head.toInt(&r.rowValid);
    // The part before the question mark is normally the row; when it is no number, as in
    // "card?row=7", the `row` key supplies it. If both fail, row is 0 and rowValid stays false.
    if (!r.rowValid) {
        r.row = 0;
        if (has(q, "row"))
            r.row = q.queryItemValue(QStringLiteral("row")).toInt(&r.rowValid);
    }

    const bool hasT = has(q, "t");
    r.namesText = hasT || has(q, "text");
    r.text = hasT ? decodedText(q, QStringLiteral("t")) : QString();
    // An empty `t` falls back to `text`, while namesText stays true even if both are empty.
    if (r.text.isEmpty() && has(q, "text"))
        r.text = decodedText(q, QStringLiteral("text"));
    r.raw = q.queryItemValue(QStringLiteral("raw")) == QLatin1String("1");
    r.context = q.queryItemValue(QStringLiteral("context"));

    r.hasH = has(q, "h");
    r.h = intValue(q, "h");
    r.hasS = has(q, "s");
    r.s = intValue(q, "s");
    r.path = decodedText(q, QStringLiteral("path"));
    r.hasFam = has(q, "fam");
    r.fam = decodedText(q, QStringLiteral("fam"));
    r.style = decodedText(q, QStringLiteral("style"));
    r.axes = decodedText(q, QStringLiteral("axes"));
    // A value that is no number becomes 0 here, which specimenAxisMap treats as no weight at all.
    if (has(q, "wt"))
        r.weight = q.queryItemValue(QStringLiteral("wt")).toDouble();
    else if (has(q, "weight"))
        r.weight = q.queryItemValue(QStringLiteral("weight")).toDouble();
    r.wrapWidth = intValue(q, "w");
    r.align = intValue(q, "align");
    // An unreadable colour keeps the default, whereas an unreadable background below becomes
    // invalid and so means none.
    if (const QColor c = colourValue(decodedText(q, QStringLiteral("color"))); c.isValid())
        r.colour = c;
    r.background = colourValue(decodedText(q, QStringLiteral("bg")));
    if (has(q, "lh"))
        r.lineHeight = q.queryItemValue(QStringLiteral("lh")).toDouble();
    r.tracking = intValue(q, "track");
    const QString ital = q.queryItemValue(QStringLiteral("ital"));
    r.italic = ital == QLatin1String("1") || ital.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (has(q, "feat"))
        r.features = parseFeatureList(decodedText(q, QStringLiteral("feat")));
    r.category = decodedText(q, QStringLiteral("cat"));
    r.cols = intValue(q, "cols");
    r.cellPx = intValue(q, "cellpx");
    return r;
}

int specimenTargetHeight(const SpecimenQuery& query, const QSize& requestedSize)
{
    if (requestedSize.height() >= 1)
        return requestedSize.height();
    // A zero or negative `h` also yields to `s`: h=0 with s=48 gives 48.
    const int v = query.hasH && query.h > 0 ? query.h : query.s;
    return v >= 1 ? v : 72;
}

std::optional<int> inferWeightFromStyle(const QString& lowerStyle)
{
    return weightOfStyleName(lowerStyle.toStdString());
}

QVariantMap specimenAxisMap(const QVariantMap& fontAxes, const QString& axesParam, const QString& style,
                            std::optional<double> weight)
{
    QVariantMap axes = fontAxes;
    for (const QString& piece : axesParam.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        qsizetype sep = piece.indexOf(QLatin1Char(':'));
        if (sep < 0)
            sep = piece.indexOf(QLatin1Char('='));
        // Skips pieces without a separator or with nothing before it. A colon is looked for first,
        // so an equals sign splits only pieces that hold no colon.
        if (sep <= 0)
            continue;
        axes.insert(piece.left(sep).trimmed(), piece.mid(sep + 1).trimmed().toDouble());
    }
    // A `wght` from the font or the axes parameter wins even over an explicit weight. An explicit
    // weight of zero or less counts as absent, and the style name is tried instead.
    if (!axes.contains(QStringLiteral("wght"))) {
        double w = weight.value_or(0.0);
        if (w <= 0)
            w = inferWeightFromStyle(style.toLower()).value_or(0);
        if (w > 0)
            axes.insert(QStringLiteral("wght"), w);
    }
    return axes;
}

// QVariantMap iterates in key order, so the order in which axes were inserted cannot change the
// key: wght 700 and wdth 80 give "wdth=80.000000;wght=700.000000;" either way.
QString specimenAxisString(const QVariantMap& axes)
{
    QString s;
    for (auto it = axes.constBegin(); it != axes.constEnd(); ++it)
        s += it.key() + QLatin1Char('=') + fixed6(it.value().toDouble()) + QLatin1Char(';');
    return s;
}

// Options at their defaults add nothing, so an all-default request gets an empty suffix and meets
// the key of prepareDefaultSpecimen, which passes an empty one. The parts keep a fixed order. A
// line height of 1.5 adds "#lh1.500000"; 1.38 lies within 0.05 of the default and adds nothing.
QString specimenVariantSuffix(const QColor& colour, const QColor& background, double lineHeight, int tracking,
                              bool italic, bool raw, bool glyph, const QStringList& features)
{
    QString s;
    if (!features.isEmpty())
        s += QStringLiteral("#feat") + features.join(QLatin1Char(','));
    if (colour.isValid() && colour.name() != kDefaultSpecimenColour.name())
        s += QStringLiteral("#c") + colour.name();
    if (background.isValid() && background.alpha() > 0)
        s += QStringLiteral("#bg") + background.name();
    if (lineHeight > 0.5 && std::abs(lineHeight - kDefaultLineHeight) > 0.05)
        s += QStringLiteral("#lh") + fixed6(lineHeight);
    if (tracking != 0)
        s += QStringLiteral("#tr") + QString::number(tracking);
    if (italic)
        s += QStringLiteral("#ital");
    if (raw)
        s += QStringLiteral("#raw");
    if (glyph)
        s += QStringLiteral("#glyph");
    return s;
}

QStringList parseFeatureList(const QString& value)
{
    QStringList tags;
    for (const QString& part : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (tags.size() >= 64)
            break;
        // Parts are not trimmed, so " tnum" has five characters and is dropped.
        if (part.size() != 4)
            continue;
        bool plain = true;
        // The 0x80 limit is needed because isLetterOrNumber also accepts letters outside ASCII.
        for (const QChar ch : part)
            plain = plain && ch.unicode() < 0x80 && (ch.isLetterOrNumber() || ch == QLatin1Char(' '));
        if (plain && !tags.contains(part))
            tags << part;
    }
    return tags;
}

bool startsWithCombiningMark(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Decoding to UCS-4 first lets a mark stored as a surrogate pair, such as U+1CF00, be tested
    // whole.
    const char32_t c = text.toUcs4().constFirst();
    if (c == 0x25CC)
        return false;
    if (QChar::isMark(c))
        return true;
    // These ranges also count code points that isMark turns down, such as unassigned ones within
    // the blocks.
    static const std::pair<char32_t, char32_t> ranges[] = {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                                                           {0x20D0, 0x20FF}, {0x2DE0, 0x2DFF}, {0xA66F, 0xA67D},
                                                           {0xFE20, 0xFE2F}, {0x1CF00, 0x1CF4F}};
    for (auto [a, b] : ranges)
        if (c >= a && c <= b)
            return true;
    return false;
}

// The order of the tests is the precedence: glyph mode beats raw, raw beats the emoji line, and
// casing applies only when none of them does. An unknown casing leaves the text alone.
QString adjustSpecimenText(const QString& text, const QString& family, const QString& filePath,
                           const QString& casing, bool raw, bool glyph)
{
    if (glyph)
        return startsWithCombiningMark(text) ? QString(QChar(0x25CC)) + text : text;
    if (raw)
        return text;
    if (isEmojiFont(family, filePath))
        return holdsEmoji(text) ? text : emojiLine();
    if (casing == QLatin1String("uppercase"))
        return text.toUpper();
    if (casing == QLatin1String("lowercase"))
        return text.toLower();
    return text;
}

// The alignment enters the key only together with a wrap width, so unwrapped specimens share one
// key whatever their alignment. Width 400 with alignment 1 adds "#w400a1".
QString specimenCompositePath(const QString& localPath, const QString& axisString, int wrapWidth, int align,
                              const QString& suffix)
{
    QString s = localPath;
    if (!axisString.isEmpty())
        s += QLatin1Char('#') + axisString;
    if (wrapWidth > 0)
        s += QStringLiteral("#w") + QString::number(wrapWidth) + QLatin1Char('a') + QString::number(align);
    return s + suffix;
}

std::optional<FileStamp> specimenFileStamp(const QString& path)
{
    // A collection's face ("<file>#N") is stamped by its file. One stat call,
    // read as QFileInfo reads it (the target of a link, milliseconds).
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(faceKeyFile(path)).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    // The seconds are widened to 64 bits before the multiplication. 5 s and 250000000 ns give
    // 5250.
    return FileStamp{int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, int64_t(st.st_size)};
}

std::string specimenCacheKey(const QString& compositePath, const FileStamp& stamp, const QString& text, int height)
{
    return SpecimenDatabase::makeCacheKey(compositePath.toStdString(), stamp.lastWriteTime, stamp.size,
                                          text.toStdString(), height);
}

std::optional<DefaultSpecimen> prepareDefaultSpecimen(const QString& localPath, const QString& family,
                                                      const QString& style, const QString& casing,
                                                      const QVariantMap& fontAxes, const QString& text, int height)
{
    // Taken first, so a missing file ends the work before the font is opened.
    const auto stamp = specimenFileStamp(localPath);
    if (!stamp)
        return std::nullopt;
    DefaultSpecimen d;
    d.stamp = *stamp;
    d.text = adjustSpecimenText(text.trimmed().isEmpty() ? kDefaultSpecimenText : text, family, localPath, casing,
                                false, false);
    // Coverage is judged after the casing or emoji change, since that is the text to be drawn. The
    // key below must use this final text; a key made from the text passed in would miss whenever
    // the font shows its own sample.
    d.text = coveredSpecimenText(localPath, d.text);
    // With no axes parameter and no explicit weight, `wght` comes from the font's values or else
    // from the style name.
    d.axes = specimenAxisMap(fontAxes, QString(), style, std::nullopt);
    d.key = specimenCacheKey(specimenCompositePath(localPath, specimenAxisString(d.axes), 0, 0, QString()), d.stamp,
                             d.text, height);
    return d;
}

}  // namespace Kernova
