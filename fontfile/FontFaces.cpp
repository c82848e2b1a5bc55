/*
 * Reads what activating a font needs: the kind of file, where the faces of a collection start, and
 * the names of one face, from which a registry name is built. An offset from readTtcFaceOffsets
 * can be passed to readFaceNames, whose result feeds makeRegistryFontName. Each of the three
 * readers opens the file itself, so none depends on an earlier call. They catch exceptions and
 * report failure through their result: SfntOther, an empty header, or names left empty.
 */
#include "fontfile/FontFaces.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileStream.h"
#include "fontfile/SfntTables.h"
#include "platform/Logger.h"

#include <exception>
#include <map>

namespace Kernova {
namespace {

// Separate from the constant of the same name in FaceKey.h, which is 256. A header claiming 129
// faces is refused as a whole here, not cut to 128.
constexpr uint32_t kMaxCollectionFaces = 128;

// A Macintosh Roman record taken byte by byte, each byte one character.
std::u16string macBytesToWide(std::span<const uint8_t> bytes)
{
    std::u16string out;
    for (uint8_t b : bytes) {
        if (b == 0)
            break;
        out.push_back(char16_t(b));
    }
    return out;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A text of blanks only ends with begin == end and gives an empty string, which
// makeRegistryFontName needs to choose its placeholder.
std::u16string trimBlanks(const std::u16string& s)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

struct ScoredName {
    std::u16string text;
    int score = 0;
};

// Keeps, per name ID, the best-scored text of the name table: Windows
// US-English first, other Windows languages, Unicode, then Macintosh.
std::map<uint16_t, ScoredName> bestNames(const ByteReader& table)
{
    std::map<uint16_t, ScoredName> best;
    forEachNameRecord(table, [&best](const NameRecordView& r) {
        std::u16string text;
        int score = 0;
        if (r.platformId == PlatformId::Windows
            && (r.encodingId == WindowsEncoding::Symbol || r.encodingId == WindowsEncoding::UnicodeBmp
                || r.encodingId == WindowsEncoding::UnicodeFull)) {
            text = utf16BeToWide(r.bytes.data(), r.bytes.size());
            // Only the order of the scores matters: a Windows text in another language (80) still
            // beats a Unicode one (50).
            score = r.languageId == kWindowsEnglishUs ? 100 : 80;
        } else if (r.platformId == PlatformId::Unicode) {
            text = utf16BeToWide(r.bytes.data(), r.bytes.size());
            score = 50;
        } else if (r.platformId == PlatformId::Macintosh && r.encodingId == kMacRomanEncoding) {
            text = macBytesToWide(r.bytes);
            score = r.languageId == 0 ? 30 : 20;
        } else {
            return;
        }
        // An empty text must not be stored: it could shut out a lower-scored usable one, and
        // readFaceNames would find the ID present and not try its fallback.
        if (text.empty())
            return;
        // On equal scores the earlier text stays.
        auto it = best.find(r.nameId);
        // With a Macintosh text (30) stored, a Windows US-English one (100) replaces it; a second
        // one scoring 100 does not.
        if (it == best.end() || it->second.score < score)
            best[r.nameId] = ScoredName{std::move(text), score};
    });
    return best;
}

}  // namespace

int detectSfntFlavor(const std::string& path)
{
    try {
        const auto font = openFontFile(path, 4);
        if (!font)
            return SfntOther;
        const auto head = font->file.readExact(0, 4);
        if (!head)
            return SfntOther;
        const uint32_t v = ByteReader(*head).u32(0).value_or(0);
        if (v == kSfntVersionTrueType || v == makeTag("true"))
            return SfntTrueType;
        if (v == makeTag("OTTO"))
            return SfntCff;
        if (v == makeTag("ttcf"))
            return SfntCollection;
        return SfntOther;
    } catch (...) {
        return SfntOther;
    }
}

TtcHeader readTtcFaceOffsets(const std::string& path)
{
    try {
        const auto font = openFontFile(path, 12);
        if (!font)
            return {};
        const auto header = font->file.readExact(0, CollectionHeader::kHeaderSize);
        if (!header)
            return {};
        const ByteReader h(*header);
        if (h.u32(0) != makeTag("ttcf"))
            return {};

        // The face count is checked before the offsets are read.
        const uint32_t numFonts = h.u32(8).value_or(0);
        // A count that could not be read arrives as 0 and is refused here too.
        if (numFonts == 0 || numFonts > kMaxCollectionFaces) {
            Logger::getInstance().log("WARN", "TTC header numFonts out of range: " + std::to_string(numFonts));
            return {};
        }
        // Two faces, for example, need 12 + 4 * 2 = 20 bytes.
        if (font->size < 12 + 4 * uint64_t(numFonts)) {
            Logger::getInstance().log("ERROR", "TTC file truncated: file size " + std::to_string(font->size)
                                                   + " cannot contain " + std::to_string(numFonts) + " offsets");
            return {};
        }
        const auto bytes = font->file.readExact(0, CollectionHeader::kHeaderSize + 4 * uint64_t(numFonts));
        if (!bytes)
            return {};
        const auto collection = CollectionHeader::from(ByteReader(*bytes));
        if (!collection)
            return {};
        TtcHeader result;
        result.numFonts = numFonts;
        for (uint32_t i = 0; i < numFonts; ++i) {
            const uint32_t offset = collection->faceOffset(i);
            if (offset >= font->size) {
                Logger::getInstance().log("ERROR", "TTC face offset " + std::to_string(offset) + " exceeds file size "
                                                       + std::to_string(font->size));
                // One bad offset drops the whole result, so numFonts equals offsets.size() in
                // whatever is returned.
                return {};
            }
            result.offsets.push_back(offset);
        }
        return result;
    } catch (const std::exception& e) {
        Logger::getInstance().log("ERROR", std::string("Exception in parseTTCHeader: ") + e.what());
        return {};
    } catch (...) {
        return {};
    }
}

FontFaceNames readFaceNames(const std::string& path, uint32_t faceOffset)
{
    FontFaceNames names;
    try {
        // Widened before the addition, because a faceOffset close to 4 GiB would wrap to a small
        // number in 32 bits.
        const auto font = openFontFile(path, uint64_t(faceOffset) + 12);
        if (!font)
            return names;
        const auto face = openSfntFaceAt(font->file, font->size, faceOffset);
        if (!face)
            return names;
        // Set before the name table is looked for, so a face without names still reports its
        // outline kind.
        names.isCff = face->isCff() || face->has(makeTag("CFF ")) || face->has(makeTag("CFF2"));
        const SfntTableRecord* name = face->find(makeTag("name"));
        // The header of a name table alone takes six bytes, so a shorter one holds no records.
        if (!name || name->length <= 5)
            return names;
        const auto tableBytes = font->file.readExact(name->offset, name->length);
        if (!tableBytes)
            return names;
        auto best = bestNames(ByteReader(*tableBytes));
        auto pick = [&best](uint16_t id, uint16_t fallbackId) {
            auto it = best.find(id);
            // A fallbackId of 0 means no fallback. The second ID counts only when the first has no
            // stored text, whatever their scores.
            if (it == best.end() && fallbackId)
                it = best.find(fallbackId);
            return it == best.end() ? std::u16string() : it->second.text;
        };
        names.familyName = pick(NameId::Family, NameId::TypographicFamily);
        names.styleName = pick(NameId::Subfamily, NameId::TypographicSubfamily);
        names.fullName = pick(NameId::FullName, 0);
        // Family "Foo" with style "Bold" gives "Foo Bold", and with "Regular" just "Foo". Without
        // a family the full name stays empty.
        if (names.fullName.empty() && !names.familyName.empty()) {
            if (names.styleName.empty() || names.styleName == u"Regular")
                names.fullName = names.familyName;
            else
                names.fullName = names.familyName + u" " + names.styleName;
        }
        return names;
    } catch (const std::exception& e) {
        Logger::getInstance().log("ERROR", std::string("Exception in readFaceMetadata: ") + e.what());
        // Fields filled before the exception are kept, so the result may be partial.
        return names;
    } catch (...) {
        Logger::getInstance().log("ERROR", "Unknown exception in readFaceMetadata");
        return names;
    }
}

std::u16string makeRegistryFontName(const FontFaceNames& names)
{
    std::u16string base = names.fullName;
    // After a normal readFaceNames an empty full name means an empty family too, so only the style
    // can add text here: "Bold" gives " Bold", and the trim below removes the leading space.
    if (base.empty()) {
        base = names.familyName;
        if (!names.styleName.empty() && names.styleName != u"Regular")
            base += u" " + names.styleName;
    }
    base = trimBlanks(base);
    if (base.empty())
        base = u"Unnamed Font";
    // Added after the trim and the placeholder, so a nameless face carries it as well: "Unnamed
    // Font (TrueType)".
    base += names.isCff ? u" (OpenType)" : u" (TrueType)";
    return base;
}

}  // namespace Kernova
