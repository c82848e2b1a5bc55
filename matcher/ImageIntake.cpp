/*
 * Turns a path, a drop, pasted text or MIME data into an image to load, and reports refusals as
 * plain values. The path helpers only choose a path: they decode nothing, and apart from the
 * pasted text check they do not promise that the file can be read. readImageFile repeats the
 * checks on whatever path it gets and does the decoding, while imageFromMime decodes pasted bytes
 * directly. Nothing is shared between calls, so they may come in any order.
 */
#include "matcher/ImageIntake.h"

#include "matcher/MatcherImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace ImageIntake {

bool isSupportedImageSuffix(const QString& suffix)
{
    const QString s = suffix.trimmed().toLower();
    return s == QLatin1String("jpg") || s == QLatin1String("jpeg") || s == QLatin1String("png") ||
           s == QLatin1String("webp");
}

namespace {

// The text after the last dot of the file name; empty without one.
QString suffixOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "scan.PNG" gives "PNG"; "scan." gives an empty suffix, just like a name without a dot.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

}  // namespace

FileResult readImageFile(const QString& path)
{
    FileResult result;
    if (path.isEmpty())
        return result;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists()) {
        // Existence is tested before the suffix, so a missing "scan.gif" is reported as missing,
        // not as unsupported.
        result.message = QStringLiteral("File does not exist: ") + name;
        return result;
    }
    const QString suffix = suffixOf(path).trimmed().toLower();
    if (!isSupportedImageSuffix(suffix)) {
        result.message = QStringLiteral("Unsupported format (.%1). Only JPG, PNG, and WebP files are supported.")
                             .arg(suffix.isEmpty() ? QStringLiteral("unknown") : suffix);
        return result;
    }
    // A pipe or device named like an image would block the reader.
    QFile file(path);
    // A directory, a pipe or a file that cannot be opened leaves the image null and so ends in the
    // decode message below.
    if (info.isFile() && file.open(QIODevice::ReadOnly))
        result.image = MatcherImage::decodeImage(&file);
    if (result.image.isNull()) {
        result.message = QStringLiteral("Failed to decode image file: ") + name;
        return result;
    }
    result.message =
        QStringLiteral("Loaded %1 (%2x%3)").arg(name).arg(result.image.width()).arg(result.image.height());
    return result;
}

namespace {

// A file URL's local path, else the text itself.
QString localPathOf(const QString& text)
{
    if (text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return QUrl(text).toLocalFile();
    return text;
}

}  // namespace

QString pathFromDrop(const QString& fileUrlOrPath)
{
    // A file's name may end in a space: white space around the text is
    // dropped only when the text as given names no file.
    const QString asGiven = localPathOf(fileUrlOrPath);
    if (!asGiven.isEmpty() && QFileInfo::exists(asGiven))
        return asGiven;
    // The path may still name no file; readImageFile then gives the message.
    return localPathOf(fileUrlOrPath.trimmed());
}

QString pathFromClipboardText(const QString& rawText)
{
    QString text = rawText.trimmed();
    // The length test keeps a single quote mark from counting as both the opening and the closing
    // one.
    if (text.size() >= 2 && ((text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) ||
                             (text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))))
        text = text.mid(1, text.size() - 2).trimmed();
    if (text.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive))
        text = QUrl(text).toLocalFile();
    const QFileInfo info(text);
    // The empty text is refused here too, so callers can take an empty result as "no image path".
    if (text.isEmpty() || !info.isFile() || !isSupportedImageSuffix(suffixOf(text)))
        return {};
    return text;
}

QString pathFromClipboardUrls(const QMimeData& mime)
{
    for (const QUrl& url : mime.urls()) {
        const QString local = url.toLocalFile();
        // Remote URLs have no local path and are passed over. Existence is not tested here.
        if (!local.isEmpty() && isSupportedImageSuffix(suffixOf(local)))
            return local;
    }
    return {};
}

QImage imageFromMime(const QMimeData& mime)
{
    // A null image variant is not final: the encoded formats are still tried.
    if (mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull())
            return image;
    }
    static const struct {
        const char* type;
        const char* format;
    } kFormats[] = {{"image/png", "PNG"}, {"image/jpeg", "JPG"}, {"image/webp", "WEBP"}, {"image/bmp", "BMP"}};
    // The table's order is the preference. The first format present decides the result, even when
    // its decoding fails and later formats are present.
    for (const auto& entry : kFormats) {
        const QString type = QString::fromLatin1(entry.type);
        if (!mime.hasFormat(type))
            continue;
        // The buffer reads from this array without owning it, so the array has to outlive the
        // buffer.
        QByteArray bytes = mime.data(type);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return MatcherImage::decodeImage(&buffer, entry.format);
    }
    return {};
}

}  // namespace ImageIntake
