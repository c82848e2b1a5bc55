/*
 * Converts a cached font entry to the JSON text stored in a catalogue row and back.
 * serializeFontDocument first writes the text directly through DocumentWriter; when a string fails
 * the strict UTF-8 check, it builds the object with fontEntryToJson and lets the library write it.
 * Both routes must give the same keys, defaults and number forms, so a new field belongs in both
 * and in fontEntryFromJson. Reading fills absent fields with defaults, then derives an empty
 * licence category or sample text from other fields.
 */
#include "db/FontDocument.h"

#include "fontfile/LicenseClassifier.h"
#include "fontfile/SampleTexts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Kernova {

namespace {

// Continuation bytes have the top bits 10, which is the range 0x80 to 0xBF.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Reads a number field like value() does, except that a floating-point value
// outside the field's range saturates at its limits instead of being cast
// (that cast is undefined behaviour). A document from a restored backup may
// hold any number.
template <typename T>
T readNumber(const nlohmann::json& d, const char* key, T fallback)
{
    if (d.is_object()) {
        const auto it = d.find(key);
        if (it != d.end() && it->is_number_float()) {
            const double v = it->get<double>();
            // NaN compares false with both limits below and would reach the cast, so it is handled
            // first.
            if (std::isnan(v))
                return T(0);
            // For uint16_t, -3.5 gives 0 and 70000.5 gives 65535.
            if (v <= static_cast<double>(std::numeric_limits<T>::lowest()))
                return std::numeric_limits<T>::lowest();
            // The largest int64_t rounds up to 2^63 as a double, so the test must include
            // equality: 2^63 itself does not fit the type.
            if (v >= static_cast<double>(std::numeric_limits<T>::max()))
                return std::numeric_limits<T>::max();
            // The value now lies strictly between the limits, and the cast cuts the fraction: 12.9
            // becomes 12.
            return static_cast<T>(v);
        }
    }
    // Integers, booleans and absent keys end up here, and so do non-object documents, for which
    // value() throws.
    return d.value(key, fallback);
}

}  // namespace

std::string sanitizeUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Zero bytes vanish without a space in their place, so "A", 0, "B" becomes "AB".
        if (c == 0) {
            ++i;
            continue;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // The lead byte gives the sequence length. It stays 0 for a stray continuation byte and
        // for 0xF8 and above, which makes the byte invalid.
        std::size_t length = 0;
        if ((c & 0xE0) == 0xC0)
            length = 2;
        else if ((c & 0xF0) == 0xE0)
            length = 3;
        else if ((c & 0xF8) == 0xF0)
            length = 4;
        // The length test comes before the loop so that a sequence cut off at the end of the input
        // is not read past it.
        bool valid = length != 0 && i + length <= n;
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = isContinuation(static_cast<unsigned char>(bytes[i + k]));
        if (valid) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // Only the one byte is replaced and the scan resumes at the next, so a good character
            // after a broken sequence survives: E2 82 41 becomes two spaces and "A".
            out.push_back(' ');
            ++i;
        }
    }
    return out;
}

// Builds the document as a library object, whose default map keeps the keys sorted. isActive and
// isProtected are not written, and fontEntryFromJson sets both to false.
nlohmann::json fontEntryToJson(const CachedFontEntry& entry)
{
    const FontInfo& f = entry.info;
    auto clean = [](const std::string& s) { return sanitizeUtf8(s); };
    nlohmann::json j = nlohmann::json::object();
    j["filePath"] = clean(f.filePath);
    j["fileName"] = clean(f.fileName);
    j["familyName"] = clean(f.familyName);
    j["styleName"] = clean(f.styleName);
    j["fullName"] = clean(f.fullName);
    j["postscriptName"] = clean(f.postscriptName);
    j["version"] = clean(f.version);
    j["copyright"] = clean(f.copyright);
    j["designer"] = clean(f.designer);
    j["designerUrl"] = clean(f.designerUrl);
    j["foundry"] = clean(f.foundry);
    j["vendorUrl"] = clean(f.vendorUrl);
    j["license"] = clean(f.license);
    j["licenseUrl"] = clean(f.licenseUrl);
    j["licenseCategory"] = clean(f.licenseCategory);
    j["fsType"] = static_cast<uint64_t>(f.fsType);
    j["trademark"] = clean(f.trademark);
    j["description"] = clean(f.description);
    j["preferredFamily"] = clean(f.preferredFamily);
    j["preferredSubfamily"] = clean(f.preferredSubfamily);
    j["uniqueId"] = clean(f.uniqueId);
    j["source"] = clean(f.source);
    nlohmann::json scripts = nlohmann::json::array();
    for (const auto& s : f.scripts)
        scripts.push_back(clean(s));
    j["scripts"] = std::move(scripts);
    // An empty script is stored as "latin". serializeFontDocument applies the same default, and
    // the one for casing, so both routes must change together.
    j["primaryScript"] = clean(f.primaryScript.empty() ? std::string("latin") : f.primaryScript);
    j["nativeSampleText"] = clean(f.nativeSampleText);
    j["format"] = clean(f.format);
    j["glyphCount"] = static_cast<uint64_t>(f.glyphCount);
    j["isVariable"] = f.isVariable;
    j["isColor"] = f.isColor;
    j["isMonochromeColr"] = f.isMonochromeColr;
    j["colorType"] = clean(f.colorType);
    j["isSVG"] = f.isSVG;
    j["isBitmap"] = f.isBitmap;
    j["isSystem"] = f.isSystem;
    j["isAdobe"] = f.isAdobe;
    j["isCreativeCloud"] = f.isCreativeCloud;
    j["casing"] = clean(f.casing.empty() ? std::string("mixed") : f.casing);
    j["classification"] = f.classification;
    j["propWeight"] = f.propWeight;
    j["propWidth"] = f.propWidth;
    j["propXHeight"] = f.propXHeight;
    j["propContrast"] = f.propContrast;
    j["propCase"] = f.propCase;
    j["isMonospace"] = f.isMonospace;
    j["categoryConf"] = static_cast<double>(f.categoryConf);
    j["categorySource"] = f.categorySource;
    // Sizes and times are never negative in practice; a negative time (a file
    // dated before 1970) is kept as a signed number so that it reads back.
    j["fileSize"] = f.fileSize >= 0 ? nlohmann::json(static_cast<uint64_t>(f.fileSize)) : nlohmann::json(f.fileSize);
    j["lastWriteTime"] = entry.lastWriteTime >= 0 ? nlohmann::json(static_cast<uint64_t>(entry.lastWriteTime))
                                                  : nlohmann::json(entry.lastWriteTime);
    return j;
}

namespace {

// True when `text` is well-formed UTF-8 in the strict sense the JSON writer
// checks (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isStrictUtf8(std::string_view text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        // These bounds apply to the second byte only. After E0 it must be at least A0 and after F0
        // at least 90, which rules out overlong forms; after ED it may reach 9F, which rules out
        // surrogates, and after F4 only 8F, which ends the range at U+10FFFF. So ED A0 80 passes
        // sanitizeUtf8 but fails here.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            // Stray continuation bytes, the overlong leads C0 and C1, and bytes above F4 end up
            // here.
            return false;
        }
        // This must precede the read of the second byte, which a truncated sequence may lack.
        if (i + length > n)
            return false;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < low || second > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!isContinuation(static_cast<unsigned char>(text[i + k])))
                return false;
        }
        i += length;
    }
    return true;
}

// Writes the document of a row straight into text, byte for byte as the JSON
// library writes fontEntryToJson() (keys in ascending order, compact, the
// same escapes), without building the object first: a batch of a hundred
// thousand rows spends most of its preparation there. Returns false when a
// text is not strict UTF-8; the library's writer then handles the document.
class DocumentWriter {
public:
    // Each returns the value as a reader of the document gets it back.
    std::string text(const char* key, std::string_view value)
    {
        // The reference points into m_members and holds only until the next open() grows the
        // vector, so the value is finished before another member is started.
        std::string& out = open(key);
        std::string clean = sanitizeUtf8(value);
        // One bad string marks the whole document. Later calls still collect members, but finish()
        // then refuses to produce the text.
        if (!isStrictUtf8(clean))
            m_valid = false;
        quote(out, clean);
        // This is the unescaped value, while the member holds the quoted and escaped one.
        return clean;
    }
    void number(const char* key, int64_t value) { open(key) = std::to_string(value); }
    void unsignedNumber(const char* key, uint64_t value) { open(key) = std::to_string(value); }
    void boolean(const char* key, bool value) { open(key) = value ? "true" : "false"; }
    // The library formats the number, so its digits match those of the fallback route;
    // std::to_string would give a fixed six decimals.
    void real(const char* key, double value) { open(key) = nlohmann::json(value).dump(); }
    // The array's text.
    std::string texts(const char* key, const std::vector<std::string>& values)
    {
        // The array is written without spaces, as in ["latin","greek"], and an empty list gives
        // []. The returned copy is the JSON text, not a plain list.
        std::string& out = open(key);
        out = "[";
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (i > 0)
                out += ',';
            const std::string clean = sanitizeUtf8(values[i]);
            if (!isStrictUtf8(clean))
                m_valid = false;
            quote(out, clean);
        }
        out += ']';
        return out;
    }
    bool finish(std::string& document)
    {
        // The document argument is left untouched on failure, so the caller can fill it by the
        // other route.
        if (!m_valid)
            return false;
        // Members arrive in call order and are sorted by bytes to match the library's map.
        // Capitals come first, so "isSVG" precedes "isSystem". Nothing here merges duplicates, so
        // each key may be written only once.
        std::sort(m_members.begin(), m_members.end(),
                  [](const Member& a, const Member& b) { return std::string_view(a.key) < std::string_view(b.key); });
        // Two bytes cover the braces, and four per member cover the two key quotes, the colon and
        // a comma. The key format with the value "TTF" in quotes counts 6 + 5 + 4 = 15. The last
        // member has no comma, so the sum is enough to avoid regrowth.
        std::size_t size = 2;
        for (const Member& m : m_members)
            size += std::char_traits<char>::length(m.key) + m.value.size() + 4;
        document.clear();
        document.reserve(size);
        document += '{';
        for (std::size_t i = 0; i < m_members.size(); ++i) {
            if (i > 0)
                document += ',';
            document += '"';
            document += m_members[i].key;
            document += "\":";
            document += m_members[i].value;
        }
        document += '}';
        return true;
    }

private:
    struct Member {
        // Only the pointer is kept, so a key must outlive the writer; the callers here pass string
        // literals.
        const char* key;
        std::string value;
    };
    // Appends a member with an empty value and hands out that value for the caller to fill.
    std::string& open(const char* key)
    {
        m_members.push_back({key, {}});
        return m_members.back().value;
    }
    // Escapes only what the library escapes when non-ASCII output is allowed: the quote, the
    // backslash and control characters below 0x20. Bytes from 0x7F up are copied as they are, so
    // the text must already have passed the strict check for the document to be used.
    static void quote(std::string& out, std::string_view text)
    {
        out += '"';
        for (const char ch : text) {
            const auto c = static_cast<unsigned char>(ch);
            switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    // The escape takes six characters and a terminator, which fits the eight
                    // bytes. Byte 0x1F becomes a backslash, u and 001f.
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
                    out += escape;
                } else {
                    out += ch;
                }
            }
        }
        out += '"';
    }

    std::vector<Member> m_members;
    // Set to false by text() and texts() and never set back, so a writer serves one document.
    bool m_valid = true;
};

}  // namespace

// Collects the queried values while writing, so that the usual case needs no parse of the finished
// text. Only the fallback route reads them back from the document.
std::string serializeFontDocument(const CachedFontEntry& entry, QueriedValues* queried)
{
    const FontInfo& f = entry.info;
    QueriedValues values;
    DocumentWriter w;
    w.text("filePath", f.filePath);
    w.text("fileName", f.fileName);
    w.text("familyName", f.familyName);
    values.styleName = w.text("styleName", f.styleName);
    values.fullName = w.text("fullName", f.fullName);
    w.text("postscriptName", f.postscriptName);
    values.version = w.text("version", f.version);
    w.text("copyright", f.copyright);
    values.designer = w.text("designer", f.designer);
    w.text("designerUrl", f.designerUrl);
    values.foundry = w.text("foundry", f.foundry);
    w.text("vendorUrl", f.vendorUrl);
    values.license = w.text("license", f.license);
    w.text("licenseUrl", f.licenseUrl);
    values.licenseCategory = w.text("licenseCategory", f.licenseCategory);
    w.unsignedNumber("fsType", f.fsType);
    w.text("trademark", f.trademark);
    w.text("description", f.description);
    w.text("preferredFamily", f.preferredFamily);
    w.text("preferredSubfamily", f.preferredSubfamily);
    w.text("uniqueId", f.uniqueId);
    values.source = w.text("source", f.source);
    // This column value is the JSON text of the array, unlike the plain strings around it.
    values.scripts = w.texts("scripts", f.scripts);
    values.primaryScript = w.text("primaryScript", f.primaryScript.empty() ? std::string("latin") : f.primaryScript);
    w.text("nativeSampleText", f.nativeSampleText);
    w.text("format", f.format);
    w.unsignedNumber("glyphCount", f.glyphCount);
    // The number does not depend on the text encoding, so the fallback route below leaves this
    // value as it is.
    values.glyphCount = f.glyphCount;
    w.boolean("isVariable", f.isVariable);
    w.boolean("isColor", f.isColor);
    w.boolean("isMonochromeColr", f.isMonochromeColr);
    w.text("colorType", f.colorType);
    w.boolean("isSVG", f.isSVG);
    w.boolean("isBitmap", f.isBitmap);
    w.boolean("isSystem", f.isSystem);
    w.boolean("isAdobe", f.isAdobe);
    w.boolean("isCreativeCloud", f.isCreativeCloud);
    w.text("casing", f.casing.empty() ? std::string("mixed") : f.casing);
    w.number("classification", f.classification);
    w.number("propWeight", f.propWeight);
    w.number("propWidth", f.propWidth);
    w.number("propXHeight", f.propXHeight);
    w.number("propContrast", f.propContrast);
    w.number("propCase", f.propCase);
    w.boolean("isMonospace", f.isMonospace);
    w.real("categoryConf", static_cast<double>(f.categoryConf));
    w.number("categorySource", f.categorySource);
    w.number("fileSize", f.fileSize);
    w.number("lastWriteTime", entry.lastWriteTime);
    std::string document;
    // finish() fails only for a string that is not strict UTF-8; until then the collected values
    // are provisional.
    if (w.finish(document)) {
        if (queried)
            *queried = std::move(values);
        return document;
    }
    // An indent of -1 gives the compact form, false leaves non-ASCII characters unescaped, and the
    // replace handler writes U+FFFD where the default handler would throw.
    document = fontEntryToJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (queried) {
        // The library's writer replaced what is not UTF-8: the values are
        // those of the text it wrote, read back.
        const nlohmann::json written = nlohmann::json::parse(document);
        // at() throws for a missing key, so each name read here must be one that fontEntryToJson
        // writes.
        const auto member = [&](const char* key) { return written.at(key).get<std::string>(); };
        values.styleName = member("styleName");
        values.fullName = member("fullName");
        values.version = member("version");
        values.designer = member("designer");
        values.foundry = member("foundry");
        values.license = member("license");
        values.licenseCategory = member("licenseCategory");
        values.source = member("source");
        // Dumping the parsed array gives the same compact form that texts() returns on the direct
        // route.
        values.scripts = written.at("scripts").dump();
        values.primaryScript = member("primaryScript");
        *queried = std::move(values);
    }
    return document;
}

// Fills the entry field by field, with later defaults resting on earlier fields: source on the
// flags, the SVG and bitmap flags on colorType, the licence category on source and fsType, and the
// sample text on the script. Keep that order when adding fields.
CachedFontEntry fontEntryFromJson(const nlohmann::json& d)
{
    CachedFontEntry entry;
    FontInfo& f = entry.info;
    // value() raises the library's type error for a non-object document and
    // for a present key of the wrong kind, null included.
    auto str = [&](const char* key, const char* fallback = "") { return d.value(key, std::string(fallback)); };
    f.filePath = str("filePath");
    f.fileName = str("fileName");
    f.familyName = str("familyName");
    f.styleName = str("styleName");
    f.fullName = str("fullName");
    f.postscriptName = str("postscriptName");
    f.version = str("version");
    f.copyright = str("copyright");
    f.designer = str("designer");
    f.designerUrl = str("designerUrl");
    f.foundry = str("foundry");
    f.vendorUrl = str("vendorUrl");
    f.license = str("license");
    f.licenseUrl = str("licenseUrl");
    f.licenseCategory = str("licenseCategory");
    f.fsType = readNumber<uint16_t>(d, "fsType", 0);
    f.trademark = str("trademark");
    f.description = str("description");
    f.preferredFamily = str("preferredFamily");
    f.preferredSubfamily = str("preferredSubfamily");
    f.uniqueId = str("uniqueId");
    f.isSystem = d.value("isSystem", false);
    f.isAdobe = d.value("isAdobe", false);
    f.isCreativeCloud = d.value("isCreativeCloud", false);
    // The flags are read above because they choose the default: adobe wins over system, and
    // neither gives local. A source present in the document is kept even when it disagrees with
    // them.
    f.source = str("source", f.isAdobe ? "adobe" : (f.isSystem ? "system" : "local"));
    f.scripts.clear();
    // Unlike the other fields, a scripts value of the wrong kind does not throw: a non-array
    // leaves the list empty, and elements that are not strings are skipped.
    if (auto it = d.find("scripts"); it != d.end() && it->is_array()) {
        for (const auto& s : *it)
            if (s.is_string())
                f.scripts.push_back(s.get<std::string>());
    }
    // The fallback covers an absent key only; a key present with an empty string stays empty.
    f.primaryScript = str("primaryScript", "latin");
    f.nativeSampleText = str("nativeSampleText");
    f.format = str("format", "TTF");
    f.glyphCount = readNumber<uint32_t>(d, "glyphCount", 0);
    f.isVariable = d.value("isVariable", false);
    f.isColor = d.value("isColor", false);
    f.isMonochromeColr = d.value("isMonochromeColr", false);
    f.colorType = str("colorType");
    // Documents without isSVG or isBitmap get them from the table names in colorType: one
    // containing "CBDT" gives isBitmap true and isSVG false. Stored flags win over these defaults.
    // The search is case-sensitive.
    const bool svgDefault = f.colorType.find("SVG") != std::string::npos;
    bool bitmapDefault = false;
    for (const char* t : {"CBDT", "CBLC", "SBIX", "EBDT", "BHED"})
        bitmapDefault = bitmapDefault || f.colorType.find(t) != std::string::npos;
    f.isSVG = d.value("isSVG", svgDefault);
    f.isBitmap = d.value("isBitmap", bitmapDefault);
    f.casing = str("casing", "mixed");
    // The default of -1 differs from the 0 and 1 of the fields below, so an absent classification
    // stays distinct from a stored 0.
    f.classification = readNumber<int32_t>(d, "classification", -1);
    f.propWeight = readNumber<int32_t>(d, "propWeight", 1);
    f.propWidth = readNumber<int32_t>(d, "propWidth", 1);
    f.propXHeight = readNumber<int32_t>(d, "propXHeight", 1);
    f.propContrast = readNumber<int32_t>(d, "propContrast", 1);
    f.propCase = readNumber<int32_t>(d, "propCase", 0);
    f.isMonospace = d.value("isMonospace", false);
    // A value beyond the float range would become infinity, which the writer
    // can only store as null and the reader then refuses: keep it finite.
    const double conf = d.value("categoryConf", 0.0);
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    // NaN gets its own branch because clamp would pass it through. A value such as 1e39 becomes
    // the largest float.
    f.categoryConf = std::isnan(conf) ? 0.0f : static_cast<float>(std::clamp(conf, -kFloatMax, kFloatMax));
    f.categorySource = readNumber<int32_t>(d, "categorySource", 0);
    f.fileSize = readNumber<int64_t>(d, "fileSize", 0);
    // The size is held twice, in the entry and in its info. The document stores only the info's
    // copy, so both are set from that one.
    entry.fileSize = f.fileSize;
    entry.lastWriteTime = readNumber<int64_t>(d, "lastWriteTime", 0);
    // Neither flag is part of the document, so a loaded entry starts with both off.
    f.isActive = false;
    f.isProtected = false;

    // Runs after source and fsType are final, as both feed the classifier. A category already
    // stored is kept and not classified again.
    if (f.licenseCategory.empty())
        f.licenseCategory = classifyLicenseCategory(f.license, f.licenseUrl, f.copyright, f.source == "google",
                                                    f.source == "adobe", f.fsType);
    // Depends on primaryScript, so an absent script gets the sample text for "latin".
    if (f.nativeSampleText.empty())
        f.nativeSampleText = sampleTextForScript(f.primaryScript);
    return entry;
}

}  // namespace Kernova
