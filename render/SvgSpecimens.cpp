/*
 * Builds one SVG text that shows a sample string in a given font. buildSvgGlyphSpecimen() reads
 * the font's own SVG glyph documents and places one group per character; a font without such a
 * table goes to buildOutlineSvgSpecimen(). That one loads glyphs through FreeType and writes their
 * outlines as paths, with coloured layers where the font has them. Both lay the glyphs along one
 * line by adding advances and derive the viewBox from the sum and the font's vertical metrics.
 * Both return false when they have nothing to give, and the text is assigned only on success.
 */
#include "render/SvgSpecimens.h"
#include "render/SpecimenRequest.h"

#include "fontfile/FaceKey.h"
#include "render/SvgGlyphDocuments.h"
#include "render/SvgTableIndex.h"

#include "fontfile/ByteReader.h"
#include "fontfile/FontFileLoader.h"
#include "fontfile/FontFileParser.h"
#include "fontfile/FreeTypeFaceFile.h"
#include "fontfile/SfntFace.h"
#include "fontfile/SfntViews.h"

#include <QFile>
#include <QFileInfo>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_COLOR_H
#include FT_MULTIPLE_MASTERS_H
#include FT_OUTLINE_H

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Kernova {

std::string svgNumber(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string s = buffer;
    // Rounding can leave a negative zero: -0.04 is written as "-0.0". The sign is put back should
    // the formatting have dropped it, so the output has one form.
    if (std::signbit(value) && s[0] != '-')
        s.insert(s.begin(), '-');
    return s;
}

namespace {

// UTF-8 decoding as the SVG route reads it: at most `limit` code points,
// continuation bytes not validated, a broken lead byte skipped on its own.
std::vector<uint32_t> decodeSample(const std::string& text, size_t limit)
{
    std::vector<uint32_t> out;
    const size_t n = text.size();
    for (size_t i = 0; i < n && out.size() < limit;) {
        const uint8_t b = uint8_t(text[i]);
        int extra = -1;
        uint32_t cp = 0;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
        // Covers stray continuation bytes, invalid lead bytes and a sequence cut off by the end of
        // the text. One byte is skipped, and any continuation bytes left behind are skipped the
        // same way in later rounds.
        if (extra < 0 || i + size_t(extra) >= n) {
            ++i;
            continue;
        }
        // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        for (int k = 1; k <= extra; ++k)
            cp = (cp << 6) | (uint8_t(text[i + size_t(k)]) & 0x3F);
        out.push_back(cp);
        i += size_t(extra) + 1;
    }
    return out;
}

// cmap look-ups for a few code points, answered straight from the
// subtables (3/1 and 0/x format 4, 3/10 format 12); later subtables win.
std::unordered_map<uint32_t, uint16_t> mapCharacters(const ByteReader& cmap, const std::vector<uint32_t>& wanted)
{
    std::unordered_map<uint32_t, uint16_t> map;
    const auto header = CmapTable::from(cmap);
    if (!header)
        return map;
    for (uint32_t r = 0; r < header->numTables(); ++r) {
        const auto record = header->encodingRecord(r);
        if (!record)
            break;
        const uint16_t platform = record->platformId, encoding = record->encodingId;
        const uint32_t offset = record->subtableOffset;
        const uint16_t format = header->subtableFormat(*record).value_or(0);
        if (((platform == 3 && encoding == 1) || platform == 0) && format == 4) {
            const uint16_t segX2 = cmap.u16(offset + 6).value_or(0);
            const uint32_t segCount = segX2 / 2;
            // With segX2 = 8 there are 4 segments and 16 + 32 = 48 bytes: ends at 14, starts at 24
            // after two bytes of padding, deltas at 32, ranges at 40.
            if (!cmap.contains(offset, 16 + 8ull * segCount))
                continue;
            const uint64_t ends = offset + 14, starts = ends + segX2 + 2, deltas = starts + segX2,
                           ranges = deltas + segX2;
            for (uint32_t c : wanted) {
                // Format 4 holds 16-bit codes, and 0xFFFF belongs to its closing segment.
                if (c >= 0xFFFF)
                    continue;
                for (uint32_t s = 0; s < segCount; ++s) {
                    const uint16_t end = *cmap.u16(ends + 2 * s), start = *cmap.u16(starts + 2 * s);
                    if (c < start || c > end)
                        continue;
                    const uint16_t delta = *cmap.u16(deltas + 2 * s), range = *cmap.u16(ranges + 2 * s);
                    uint16_t glyph = 0;
                    if (range == 0) {
                        // The sum wraps at 16 bits on purpose: 0x41 with delta 0xFFE3 gives
                        // 0x10024, which is glyph 0x24.
                        glyph = uint16_t(c + delta);
                    } else {
                        // The range offset counts bytes from its own place in the array, hence the
                        // address of that entry is part of the sum. A zero in the slot means no
                        // glyph, and the delta is not applied to it.
                        const uint64_t slot = ranges + 2 * s + range + 2ull * (c - start);
                        const uint16_t g = cmap.u16(slot).value_or(0);
                        if (g == 0)
                            break;
                        glyph = uint16_t(g + delta);
                    }
                    if (glyph != 0)
                        map[c] = glyph;
                    // The first segment that holds the character decides, even when it yields no
                    // glyph.
                    break;
                }
            }
        } else if (platform == 3 && encoding == 10 && format == 12) {
            if (!cmap.contains(offset, 16))
                continue;
            const uint32_t groups = *cmap.u32(offset + 12);
            for (uint32_t gIndex = 0; gIndex < groups; ++gIndex) {
                const uint64_t at = offset + 16 + 12ull * gIndex;
                // The group count comes from the file, so the loop ends at the first group that
                // does not fit in the table.
                if (!cmap.contains(at, 12))
                    break;
                const uint32_t start = *cmap.u32(at), end = *cmap.u32(at + 4), glyph = *cmap.u32(at + 8);
                // A group maps a run of codes to a run of glyphs. If it starts at 0x1F600 with
                // glyph 100, then 0x1F603 gets glyph 103.
                for (uint32_t c : wanted)
                    if (c >= start && c <= end)
                        map[c] = uint16_t(glyph + (c - start));
            }
        }
    }
    return map;
}

struct LoadedFile {
    LoadedFontFile file;
    std::span<const uint8_t> bytes;
};

// The whole file in memory: read, not mapped, so a file that shrinks while a
// specimen is drawn gives a failed parse, never a fault.
std::unique_ptr<LoadedFile> loadFile(const std::string& path)
{
    auto m = std::make_unique<LoadedFile>();
    if (m->file.load(path, 12, kMaxFontFileBytes, UINT64_MAX) != FileLoad::Ok)
        return nullptr;
    // A view into the buffer owned by `file`. The table readers made from it need this object to
    // stay alive.
    m->bytes = m->file.bytes();
    return m;
}

}  // namespace

bool buildSvgGlyphSpecimen(const std::string& fontPath, const std::string& sampleText, std::string& svgOut,
                           const QMap<QString, float>& axisValues)
{
    svgOut.clear();
    // Held until the function returns, because the table readers below look into its bytes.
    const auto mapped = loadFile(fontPath);
    if (!mapped)
        return false;
    const ByteReader file(mapped->bytes);
    const auto face = openSfntFace(mapped->bytes);
    std::optional<ByteReader> svgTable;
    if (face) {
        svgTable = face->table(file, makeTag("SVG "));
        // The tag is also tried in a second spelling before the table is taken as missing.
        if (!svgTable)
            svgTable = face->table(file, kSvgTagWithNul);
    }
    // This is the sole way to the outline route. Once a table with content is found, later
    // failures return false without trying outlines. The axis values are used by the outline route
    // only.
    if (!svgTable || svgTable->size() == 0)
        return buildOutlineSvgSpecimen(fontPath, sampleText, svgOut, axisValues);

    // Values for fonts that lack the tables. A unitsPerEm of 0 is replaced too, since the width of
    // spaces and the fallback advance are fractions of it.
    int unitsPerEm = 1000, ascender = 800, descender = -200, metricsCount = 0;
    if (const auto t = face->table(file, makeTag("head")))
        if (const auto head = HeadTable::from(*t))
            unitsPerEm = head->unitsPerEm() ? head->unitsPerEm() : 1000;
    if (const auto t = face->table(file, makeTag("hhea")))
        if (const auto hhea = HheaTable::from(*t)) {
            ascender = hhea->ascender();
            descender = hhea->descender();
            metricsCount = hhea->numberOfHMetrics();
        }
    const ByteReader hmtx = face->table(file, makeTag("hmtx")).value_or(ByteReader());

    std::vector<uint32_t> sample = decodeSample(sampleText.empty() ? std::string("HAMBURGEVONS") : sampleText, 80);
    std::vector<uint32_t> wanted = sample;
    // mapCharacters() answers just what it is asked, so the other case of each ASCII letter is
    // requested here for the fallback further down.
    for (uint32_t c : sample) {
        if (c >= 'a' && c <= 'z')
            wanted.push_back(c - 32);
        else if (c >= 'A' && c <= 'Z')
            wanted.push_back(c + 32);
    }
    std::unordered_map<uint32_t, uint16_t> cmap;
    if (const auto t = face->table(file, makeTag("cmap")); t && t->size() > 4)
        cmap = mapCharacters(*t, wanted);

    const auto header = SvgHeader::from(*svgTable);
    if (!header || !svgTableIndexIsSound(svgTable->bytes()))
        return false;
    const uint32_t listOffset = header->documentListOffset();
    const uint16_t entryCount = header->documentCount().value_or(0);
    if (entryCount == 0)
        return false;
    std::vector<SvgDocumentEntry> entries;
    for (uint32_t i = 0; i < entryCount; ++i) {
        // A 2-byte count comes first, then records of 12 bytes: record 3 lies 2 + 36 = 38 bytes
        // after the list's start.
        const uint64_t at = uint64_t(listOffset) + 2 + 12ull * i;
        if (!svgTable->contains(at, 12))
            break;
        SvgDocumentEntry e{*svgTable->u16(at), *svgTable->u16(at + 2), *svgTable->u32(at + 4), *svgTable->u32(at + 8), i};
        // Empty documents and those reaching past the table are left out. The rest keep their
        // index from the table, so the id prefixes remain distinct.
        if (e.documentLength != 0 && uint64_t(listOffset) + e.documentOffset + e.documentLength <= svgTable->size())
            entries.push_back(e);
    }
    if (entries.empty())
        return false;

    SvgGlyphDocumentSet documents(SvgDocumentList{svgTable->bytes(), listOffset});
    const int fallbackAdvance = int(unitsPerEm * 0.6);
    long long x = 0;
    std::string body;
    int groups = 0;
    for (uint32_t c : sample) {
        if (c == 0x09 || c == 0x20) {
            // Spaces and tabs move the pen by a fifth of the em without a glyph look-up: 200 units
            // at 1000 per em.
            x += unitsPerEm / 5;
            continue;
        }
        // Joiners, variation selectors and tag characters have no picture of their own, so they
        // add neither a group nor width.
        if (c == 0x200D || c == 0xFE0E || c == 0xFE0F || (c >= 0xE0020 && c <= 0xE007F))
            continue;
        auto it = cmap.find(c);
        // A font with letters of one case shows those for the other. A character missing in both
        // is skipped and takes no width.
        if (it == cmap.end() && c >= 'a' && c <= 'z')
            it = cmap.find(c - 32);
        else if (it == cmap.end() && c >= 'A' && c <= 'Z')
            it = cmap.find(c + 32);
        if (it == cmap.end())
            continue;
        const uint16_t g = it->second;
        int advance = fallbackAdvance;
        if (hmtx.size() && metricsCount > 0) {
            // Each full record has 4 bytes, and glyphs beyond the last one share its advance. With
            // 3 records, glyph 7 reads at offset 8.
            const uint64_t at = g < metricsCount ? 4ull * g : 4ull * (metricsCount - 1);
            advance = hmtx.u16(at).value_or(uint16_t(fallbackAdvance));
            // An advance of 0 would draw the next glyph on top of this one.
            if (advance == 0)
                advance = fallbackAdvance;
        }
        for (const SvgDocumentEntry& e : entries) {
            if (g < e.firstGlyph || g > e.lastGlyph)
                continue;
            const QString& document = documents.preparedDocument(e);
            if (!document.isEmpty()) {
                const QString content = extractGlyphGroup(document, e.entryIndex, g);
                if (!content.isEmpty()) {
                    // Only x is moved. Glyph documents have their baseline at y = 0 already, with
                    // y growing downwards.
                    body += "<g transform=\"translate(" + std::to_string(x) + ", 0)\">" + content.toStdString() + "</g>";
                    ++groups;
                }
            }
            // The first record that covers the glyph decides, even if its document gave nothing.
            // The advance is still added, which leaves a gap.
            break;
        }
        x += advance;
    }
    if (groups == 0)
        return false;
    // The box leaves 50 units above and below. Ascender 800 and descender -200 give minY -850 and
    // height 1100, so it ends at 250. A line height below 200 is replaced by 300.
    const long long minY = -ascender - 50;
    const long long width = std::max<long long>(x, 300);
    const long long height = (ascender - descender < 200) ? 300 : ascender - descender + 100;
    svgOut = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" viewBox=\"0 "
           + std::to_string(minY) + " " + std::to_string(width) + " " + std::to_string(height) + "\">\n";
    // Read after the loop, since each newly prepared document adds its definitions during it.
    if (!documents.definitions().isEmpty())
        svgOut += "<defs>\n" + documents.definitions().toStdString() + "</defs>\n";
    svgOut += body + "\n</svg>";
    return true;
}

namespace {

// Outline decomposition into SVG path data, at `scale` with y flipped and
// moved right by `dx`; conic segments are raised to cubic ones.
struct PathWriter {
    std::string d;
    double scale = 1, dx = 0;
    // The current point in font units, before scaling. conic_to needs it because FreeType passes
    // only the control point and the end point.
    double lastX = 0, lastY = 0;
    bool open = false;

    // With scale 0.5 and dx 100, the point (200, 300) becomes "200.0 -150.0 ". The space at the
    // end separates it from what follows.
    std::string pt(double x, double y) const { return svgNumber(x * scale + dx) + " " + svgNumber(-y * scale) + " "; }
};

void appendOutline(PathWriter& w, FT_Outline& outline)
{
    // Zeroed, so FreeType's shift and delta leave the coordinates as they are.
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* w = static_cast<PathWriter*>(user);
        // FreeType reports the start of a contour but not its end, so the previous one is closed
        // here and the last one after the decomposition.
        if (w->open)
            w->d += "Z ";
        w->d += "M " + w->pt(to->x, to->y);
        w->lastX = to->x;
        w->lastY = to->y;
        w->open = true;
        // Zero tells FreeType to go on; another value would abort the outline.
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        auto* w = static_cast<PathWriter*>(user);
        w->d += "L " + w->pt(to->x, to->y);
        w->lastX = to->x;
        w->lastY = to->y;
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* w = static_cast<PathWriter*>(user);
        // Each cubic control point lies two thirds of the way from an end to the conic one. From 0
        // to 6 with control 3 they are 2 and 4, which draws the same curve.
        const double c1x = w->lastX + 2.0 / 3.0 * (c->x - w->lastX), c1y = w->lastY + 2.0 / 3.0 * (c->y - w->lastY);
        const double c2x = to->x + 2.0 / 3.0 * (c->x - to->x), c2y = to->y + 2.0 / 3.0 * (c->y - to->y);
        w->d += "C " + w->pt(c1x, c1y) + w->pt(c2x, c2y) + w->pt(to->x, to->y);
        w->lastX = to->x;
        w->lastY = to->y;
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* w = static_cast<PathWriter*>(user);
        w->d += "C " + w->pt(c1->x, c1->y) + w->pt(c2->x, c2->y) + w->pt(to->x, to->y);
        w->lastX = to->x;
        w->lastY = to->y;
        return 0;
    };
    FT_Outline_Decompose(&outline, &funcs, &w);
    if (w.open)
        w.d += "Z ";
    // Reset so that the same writer can take the next glyph without closing a contour twice.
    w.open = false;
}

struct FaceHolder {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FaceHolder()
    {
        // The face goes first, because FT_Done_FreeType also destroys the faces of its library.
        // Early returns are covered by this too.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

const char32_t kEmojiSample[] = {0x1F970, 0x20, 0x1F480, 0x20, 0x270C, 0xFE0F, 0x20, 0x1F334, 0x20, 0x1F422, 0x20,
                                 0x1F344, 0x20, 0x26BD, 0x20, 0x1F37B, 0x20, 0x1F451, 0x20, 0x1F4F8, 0x20, 0x1F6A8,
                                 0x20, 0x1F3A8, 0x20, 0x1F35C, 0x20, 0x1F680, 0x20, 0x2728, 0x20, 0x2764, 0xFE0F,
                                 0x20, 0x1F355};

std::vector<uint32_t> utf16CodePoints(const QString& text)
{
    std::vector<uint32_t> out;
    // toUcs4() joins surrogate pairs, so an emoji is one entry and one glyph look-up.
    for (const uint c : text.toUcs4())
        out.push_back(c);
    return out;
}

}  // namespace

bool buildOutlineSvgSpecimen(const std::string& fontPath, const std::string& sampleText, std::string& svgOut,
                             const QMap<QString, float>& axisValues)
{
    if (fontPath.empty())
        return false;
    FaceHolder h;
    if (FT_Init_FreeType(&h.library) != 0) {
        // Makes the destructor skip a library that was never created.
        h.library = nullptr;
        return false;
    }
    const FaceKeyParts key = splitFaceKey(fontPath);
    h.face = openFreeTypeFace(h.library, key.path, long(key.faceIndex));
    if (!h.face)
        return false;
    FT_Face face = h.face;
    // FreeType selects a Unicode character map by itself. When it found none, the map of symbol
    // fonts is tried.
    if (!face->charmap)
        FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL);
    FT_MM_Var* mm = nullptr;
    if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &mm) == 0) {
        std::vector<FT_Fixed> coords(mm->num_axis);
        for (FT_UInt i = 0; i < mm->num_axis; ++i) {
            // An axis the caller does not name keeps the font's default. Named values become 16.16
            // fixed point, so 650 is 650 * 65536, and are held within the axis limits.
            coords[i] = mm->axis[i].def;
            const FT_ULong t = mm->axis[i].tag;
            const char tag[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
            const auto it = axisValues.constFind(QString::fromLatin1(tag, 4));
            if (it != axisValues.constEnd())
                coords[i] = std::clamp<FT_Fixed>(FT_Fixed(double(*it) * 65536.0), mm->axis[i].minimum, mm->axis[i].maximum);
        }
        // Comes before any glyph is loaded, because outlines and advances both depend on the
        // chosen instance.
        FT_Set_Var_Design_Coordinates(face, mm->num_axis, coords.data());
        FT_Done_MM_Var(h.library, mm);
    }

    const bool emoji = Kernova::isEmojiFont(QString(), QString::fromStdString(fontPath));
    const QString emojiSample = QString::fromUcs4(kEmojiSample, sizeof kEmojiSample / sizeof kEmojiSample[0]);
    QString text = sampleText.empty() ? Kernova::kDefaultSpecimenText : QString::fromStdString(sampleText);
    if (emoji && text.contains(QLatin1String("Sphinx")))
        text = emojiSample;
    if (text.isEmpty())
        text = emoji ? emojiSample : Kernova::kDefaultSpecimenText;

    std::vector<uint32_t> cps;
    std::vector<FT_UInt> glyphs;
    // Keeps cps and glyphs parallel, so one index means the same character in both. It has to run
    // again after each change of text.
    const auto mapAll = [&] {
        cps = utf16CodePoints(text);
        glyphs.clear();
        for (uint32_t c : cps)
            glyphs.push_back(FT_Get_Char_Index(face, c));
    };
    mapAll();
    bool lowerMissing = false, upperPresent = false;
    for (char c = 'a'; c <= 'z'; ++c)
        lowerMissing = lowerMissing || (text.contains(QLatin1Char(c)) && FT_Get_Char_Index(face, FT_ULong(c)) == 0);
    for (size_t i = 0; i < cps.size(); ++i)
        upperPresent = upperPresent || (cps[i] >= 'A' && cps[i] <= 'Z' && glyphs[i] != 0);
    // A font with capitals only shows the text in capitals: "Abc" becomes "ABC". Text without a
    // capital that has a glyph stays as it is.
    if (lowerMissing && upperPresent) {
        text = text.toUpper();
        mapAll();
    }
    if (!emoji) {
        size_t missing = 0;
        for (size_t i = 0; i < cps.size(); ++i)
            missing += (cps[i] > 0x20 && glyphs[i] == 0) ? 1 : 0;
        // The font's file name replaces a text it mostly cannot show. Of 9 characters at least 5
        // must be missing; texts under 5 characters are left alone. Spaces count in the length but
        // not as missing.
        if (missing > glyphs.size() / 2 && cps.size() >= 5) {
            const QString name = QFileInfo(QString::fromStdString(fontPath)).completeBaseName();
            if (!name.isEmpty() && name != text) {
                text = name;
                mapAll();
            }
        }
    }

    const double upm = face->units_per_EM ? face->units_per_EM : 1000;
    // Brings fonts to 1000 units per em. At 2048 per em the factor is about 0.488, so the fixed
    // margins look alike for all of them.
    const double s = 1000.0 / upm;
    std::vector<double> advances;
    double total = 0;
    for (FT_UInt g : glyphs) {
        double adv = 0;
        if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0)
            adv = face->glyph->advance.x * s;
        // Pushed even when loading failed, then as 0, so that advances keep the same index as
        // glyphs.
        advances.push_back(adv);
        total += adv;
    }
    if (total < 10)
        total = 1000;
    // FreeType gives the descender as a negative number, so its sign is turned to add both parts
    // to a height.
    const double ascent = face->ascender, descent = -face->descender;
    const double minY = -(ascent * s) - 50;
    const double width = total + 40;
    double height = (ascent + descent) * s;
    if (height < 10)
        height = 1000;
    height += 100;

    // COLR version 0 layers, palette 0; layers in the text colour use currentColor.
    std::string layers;
    bool colourSeen = false;
    // Stays null when the font has no usable palette, and the layers then take the text colour.
    FT_Color* palette = nullptr;
    FT_Palette_Data paletteData{};
    if (FT_HAS_COLOR(face) && FT_Palette_Data_Get(face, &paletteData) == 0 && paletteData.num_palettes > 0)
        FT_Palette_Select(face, 0, &palette);
    double pen = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // A zeroed iterator makes FreeType begin with the glyph's first layer.
        FT_LayerIterator it{};
        FT_UInt layerGlyph = 0, colourIndex = 0;
        bool any = false;
        while (FT_Get_Color_Glyph_Layer(face, glyphs[i], &layerGlyph, &colourIndex, &it)) {
            // Set even if the layer then fails to load, so that a glyph with layers is not drawn a
            // second time as a plain outline.
            any = colourSeen = true;
            if (FT_Load_Glyph(face, layerGlyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
                || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
                continue;
            PathWriter w;
            w.scale = s;
            appendOutline(w, face->glyph->outline);
            std::string fill = "currentColor";
            if (colourIndex != 0xFFFF && palette && colourIndex < paletteData.num_palette_entries) {
                const FT_Color& c = palette[colourIndex];
                fill = "rgba(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue)
                     + "," + svgNumber(c.alpha / 255.0) + ")";
            }
            layers += "<g transform=\"translate(" + svgNumber(pen) + ",0.0)\"><path d=\"" + w.d + "\" fill=\"" + fill
                    + "\" /></g>";
        }
        // A glyph without layers is drawn in the text colour among the coloured ones. Glyph 0, the
        // sign for a missing character, is left out here but drawn by the plain route below.
        if (!any && glyphs[i] != 0 && FT_Load_Glyph(face, glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0
            && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            PathWriter w;
            w.scale = s;
            appendOutline(w, face->glyph->outline);
            if (!w.d.empty())
                layers += "<g transform=\"translate(" + svgNumber(pen) + ",0.0)\"><path d=\"" + w.d
                        + "\" fill=\"currentColor\" /></g>";
        }
        pen += advances[i];
    }

    std::string body;
    // One glyph with layers is enough to choose the grouped form. Otherwise the whole line becomes
    // a single path.
    if (colourSeen && !layers.empty()) {
        body = layers;
    } else {
        PathWriter w;
        w.scale = s;
        for (size_t i = 0; i < glyphs.size(); ++i) {
            if (FT_Load_Glyph(face, glyphs[i], FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0
                && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
                appendOutline(w, face->glyph->outline);
            // Moves the writer instead of wrapping glyphs in groups. It happens for glyphs without
            // an outline too, which keeps the space they take.
            w.dx += advances[i];
        }
        body = "<path d=\"" + w.d + "\" fill=\"currentColor\" />";
    }
    // The colour in the root's style is what currentColor in the paths refers to.
    svgOut = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 " + svgNumber(minY) + " " + svgNumber(width) + " "
           + svgNumber(height)
           + "\" preserveAspectRatio=\"xMinYMid meet\" style=\"color:#0f172a; width:100%; height:100%; "
             "overflow:visible;\">"
           + body + "</svg>";
    return true;
}

}  // namespace Kernova
