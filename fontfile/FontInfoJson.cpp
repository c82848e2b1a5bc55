/*
 * Turns a font record into a JSON object and back. Both directions walk the same list of key and
 * field pairs in visitFields: to_json hands it a visitor that stores each field, from_json one
 * that looks the key up, asks fits whether the value suits the field's type and only then assigns.
 * A field added to that list is therefore both written and read.
 */
#include "fontfile/FontInfoJson.h"

namespace Kernova {
namespace {

// One list of the stored fields, used for writing and reading alike.
template <typename Record, typename Visitor>
void visitFields(Record& r, Visitor&& v)
{
    // The key strings are the stored form: after a key is renamed, from_json no longer finds
    // values saved under the old one and leaves the field as it was.
    v("filePath", r.filePath);
    v("fileName", r.fileName);
    v("familyName", r.familyName);
    v("styleName", r.styleName);
    v("fullName", r.fullName);
    v("postscriptName", r.postscriptName);
    v("version", r.version);
    v("copyright", r.copyright);
    v("trademark", r.trademark);
    v("description", r.description);
    v("designer", r.designer);
    v("designerUrl", r.designerUrl);
    v("foundry", r.foundry);
    v("vendorUrl", r.vendorUrl);
    v("license", r.license);
    v("licenseUrl", r.licenseUrl);
    v("licenseCategory", r.licenseCategory);
    v("fsType", r.fsType);
    v("preferredFamily", r.preferredFamily);
    v("preferredSubfamily", r.preferredSubfamily);
    v("uniqueId", r.uniqueId);
    v("format", r.format);
    v("glyphCount", r.glyphCount);
    v("isVariable", r.isVariable);
    v("isColor", r.isColor);
    v("isMonochromeColr", r.isMonochromeColr);
    v("isSVG", r.isSVG);
    v("isBitmap", r.isBitmap);
    v("colorType", r.colorType);
    v("isSystem", r.isSystem);
    v("isAdobe", r.isAdobe);
    v("isCreativeCloud", r.isCreativeCloud);
    v("source", r.source);
    v("scripts", r.scripts);
    v("primaryScript", r.primaryScript);
    v("nativeSampleText", r.nativeSampleText);
    v("casing", r.casing);
    v("fileSize", r.fileSize);
    v("classification", r.classification);
    v("propWeight", r.propWeight);
    v("propWidth", r.propWidth);
    v("propXHeight", r.propXHeight);
    v("propContrast", r.propContrast);
    v("propCase", r.propCase);
    v("isMonospace", r.isMonospace);
    v("categoryConf", r.categoryConf);
    v("categorySource", r.categorySource);
}

template <typename T>
bool fits(const nlohmann::json& value)
{
    // bool has to be tested first, because the standard library counts it as an unsigned type too.
    // Integers are checked for range as well as type, so get cannot narrow them: for a uint16_t
    // field 65535 passes, while 65536 and -1 are refused.
    if constexpr (std::is_same_v<T, bool>)
        return value.is_boolean();
    else if constexpr (std::is_same_v<T, std::string>)
        return value.is_string();
    else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
        if (!value.is_array())
            return false;
        // One element that is not a string refuses the whole list; an empty array passes and
        // empties the field.
        for (const auto& e : value)
            if (!e.is_string())
                return false;
        return true;
    } else if constexpr (std::is_floating_point_v<T>)
        return value.is_number();
    else if constexpr (std::is_unsigned_v<T>)
        return value.is_number_unsigned()
            && value.template get<uint64_t>() <= std::numeric_limits<T>::max();
    else
        return value.is_number_integer() && value.template get<int64_t>() >= std::numeric_limits<T>::min()
            && value.template get<int64_t>() <= std::numeric_limits<T>::max();
}

}  // namespace

void to_json(nlohmann::json& j, const FontInfo& info)
{
    j = nlohmann::json::object();
    visitFields(info, [&](const char* key, const auto& value) { j[key] = value; });
}

void from_json(const nlohmann::json& j, FontInfo& info)
{
    if (!j.is_object())
        return;
    visitFields(info, [&](const char* key, auto& field) {
        using T = std::decay_t<decltype(field)>;
        const auto it = j.find(key);
        if (it != j.end() && fits<T>(*it))
            field = it->template get<T>();
    });
}

}  // namespace Kernova
