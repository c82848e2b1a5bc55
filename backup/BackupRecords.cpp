/*
 * Turns a parsed backup document into plain records, one section after another, inside a single
 * try block. Each record starts from its struct's defaults, and read() overwrites only the members
 * the document holds. The helpers report a wrong type or an unwanted NUL by throwing, and
 * readBackupRecords turns the exception into an error text and empty records. A caller therefore
 * gets either the whole document or nothing of it.
 */
#include "backup/BackupRecords.h"

#include "backup/BackupText.h"

namespace Kernova::Backup {

namespace {

// Copies one member into a field, with the check chosen by the field's declared type. An absent
// key leaves the field as it was, which is how the struct defaults survive. The explicit checks
// are needed because nlohmann's get converts between numbers and booleans: without them 2.7 would
// become 2 and true would become 1. Here even 2.0 is refused for an integer field, since it is
// parsed as a floating-point number.
template <typename T>
void read(const nlohmann::json& object, const char* key, T& field)
{
    const auto it = object.find(key);
    if (it == object.end())
        return;
    if constexpr (std::is_same_v<T, std::string>) {
        // The exceptions carry 302, the id nlohmann uses for its own wrong-type errors, so these
        // faults read like the library's, but also name the key.
        if (!it->is_string())
            throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be a string, not " +
                                                              it->type_name(), nullptr);
        field = it->template get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!it->is_boolean())
            throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be a boolean, not " +
                                                              it->type_name(), nullptr);
        field = it->template get<bool>();
    } else {
        if (!it->is_number_integer())
            throw nlohmann::json::type_error::create(302, std::string("\"") + key + "\" must be an integer, not " +
                                                              it->type_name(), nullptr);
        field = it->template get<T>();
    }
}

// Keeps "absent" apart from "present with a default-like value": a missing key leaves the optional
// unset, while false or 0 sets it. The key is looked up here because read() returns silently for a
// missing one, and the empty value would then be stored as if the document had held it.
template <typename T>
void readOptional(const nlohmann::json& object, const char* key, std::optional<T>& field)
{
    if (object.find(key) == object.end())
        return;
    T value{};
    read(object, key, value);
    field = value;
}

// Names and ids are C strings to much of the system (file names, SQL text
// in logs, Qt's text engine): one with a NUL would be stored cut short or
// shown with a hidden part.
void refuseNul(const std::string& value, const char* what)
{
    if (value.find('\0') != std::string::npos)
        throw nlohmann::json::type_error::create(302, std::string(what) + " holds a NUL character", nullptr);
}

// Hands back its argument, so the check can sit in the caller's declaration. Without it an element
// such as 5 would pass unnoticed: find() on a value that is not an object returns end(), and every
// read() would keep its default.
const nlohmann::json& requireObject(const nlohmann::json& element, const char* what)
{
    if (!element.is_object())
        throw nlohmann::json::type_error::create(302, std::string(what) + " must be an object, not " +
                                                          element.type_name(), nullptr);
    return element;
}

// Reads the "fonts" list of a collection, a tag or the favourites, keeping order and duplicates. A
// missing list, or a member of another type, counts as empty rather than as a fault. The catalogue
// pointer is passed on unchanged to readFontReference.
std::vector<ReadReference> readFonts(const nlohmann::json& object, const GoogleCatalogIndex* google)
{
    std::vector<ReadReference> fonts;
    const auto it = object.find("fonts");
    if (it == object.end() || !it->is_array())
        return fonts;
    fonts.reserve(it->size());
    for (const auto& value : *it)
        fonts.push_back(readFontReference(value, google));
    return fonts;
}

}  // namespace

bool readBackupRecords(const nlohmann::json& doc, const GoogleCatalogIndex* google, BackupRecords& out,
                       std::string& error)
{
    // Cleared first, so that a reused object keeps no section from an earlier document, even on
    // the early return below.
    out = BackupRecords{};
    if (!doc.is_object())
        return true;
    try {
        // The has flag is set for an empty list too. "collections": [] gives true with no records,
        // while a missing or mistyped section gives false, and the caller can tell the two apart.
        if (auto it = doc.find("collections"); it != doc.end() && it->is_array()) {
            out.hasCollections = true;
            out.collections.reserve(it->size());
            for (const auto& e : *it) {
                const auto& o = requireObject(e, "a collection");
                BackupCollection c;
                read(o, "id", c.id);
                read(o, "name", c.name);
                read(o, "color", c.color);
                read(o, "icon", c.icon);
                read(o, "parentId", c.parentId);
                read(o, "isProjectSet", c.isProjectSet);
                read(o, "clientName", c.clientName);
                // The texts are checked once the reads are done. A fault here ends the whole
                // document, not just this collection, because the exception leaves the loop.
                refuseNul(c.id, "a collection id");
                refuseNul(c.name, "a collection name");
                refuseNul(c.parentId, "a collection's parent id");
                refuseNul(c.clientName, "a collection's client name");
                c.fonts = readFonts(o, google);
                out.collections.push_back(std::move(c));
            }
        }
        if (auto it = doc.find("tags"); it != doc.end() && it->is_array()) {
            out.hasTags = true;
            for (const auto& e : *it) {
                const auto& o = requireObject(e, "a tag");
                BackupTag t;
                read(o, "id", t.id);
                read(o, "name", t.name);
                read(o, "parentId", t.parentId);
                read(o, "color", t.color);
                read(o, "icon", t.icon);
                read(o, "isSmart", t.isSmart);
                read(o, "rulesJson", t.rulesJson);
                read(o, "createdAt", t.createdAt);
                refuseNul(t.id, "a tag id");
                refuseNul(t.name, "a tag name");
                refuseNul(t.parentId, "a tag's parent id");
                // The default follows from the id, so the id has to be read first. "tag-serif"
                // without an "isCustom" member gives false and an unknown id gives true; a member
                // that is present then overrides either.
                t.isCustom = !isSystemTagId(t.id);
                read(o, "isCustom", t.isCustom);
                t.fonts = readFonts(o, google);
                out.tags.push_back(std::move(t));
            }
        }
        // Unlike the other lists, favourites are an object with two lists inside, "fonts" and
        // "families". A "families" member that is not an array is passed over, but one element in
        // it that is not a string stops the whole read.
        if (auto it = doc.find("favorites"); it != doc.end() && it->is_object()) {
            out.hasFavorites = true;
            out.favoriteFonts = readFonts(*it, google);
            if (auto fam = it->find("families"); fam != it->end() && fam->is_array()) {
                for (const auto& f : *fam) {
                    if (!f.is_string())
                        throw nlohmann::json::type_error::create(
                            302, std::string("a favourite family must be a string, not ") + f.type_name(), nullptr);
                    out.favoriteFamilies.push_back(f.get<std::string>());
                    // Checking after the append is fine, since a throw discards everything
                    // gathered in out.
                    refuseNul(out.favoriteFamilies.back(), "a favourite family");
                }
            }
        }
        if (auto it = doc.find("fontNotes"); it != doc.end() && it->is_array()) {
            out.hasNotes = true;
            for (const auto& e : *it) {
                const auto& o = requireObject(e, "a font note");
                BackupNote n;
                read(o, "fontKey", n.fontKey);
                read(o, "notes", n.notes);
                read(o, "tier", n.tier);
                // The tier stands in for a missing custom licence, so this line must stay between
                // the two reads. With tier "pro" and no "customLicense" both fields become "pro";
                // a "customLicense" that is present wins, even when it is empty.
                n.customLicense = n.tier;
                read(o, "customLicense", n.customLicense);
                read(o, "customBadge", n.customBadge);
                read(o, "vendor", n.vendor);
                read(o, "invoiceNo", n.invoiceNo);
                read(o, "licenseUrl", n.licenseUrl);
                read(o, "clientName", n.clientName);
                read(o, "licenseCategory", n.licenseCategory);
                read(o, "updatedAt", n.updatedAt);
                read(o, "familyName", n.familyName);
                read(o, "postscriptName", n.postscriptName);
                read(o, "fileName", n.fileName);
                out.notes.push_back(std::move(n));
            }
        }
        if (auto it = doc.find("styleOverrides"); it != doc.end() && it->is_array()) {
            out.hasStyleOverrides = true;
            for (const auto& e : *it) {
                const auto& o = requireObject(e, "a style override");
                BackupStyleOverride s;
                read(o, "postscriptName", s.postscriptName);
                read(o, "familyName", s.familyName);
                read(o, "styleName", s.styleName);
                read(o, "classification", s.classification);
                // These fields come from the StyleClassification base, and the JSON type each one
                // accepts follows from its declaration there. Changing a field's type changes
                // which documents are refused.
                read(o, "propWeight", s.propWeight);
                read(o, "propWidth", s.propWidth);
                read(o, "propXHeight", s.propXHeight);
                read(o, "propContrast", s.propContrast);
                read(o, "propCase", s.propCase);
                read(o, "isMonospace", s.isMonospace);
                out.styleOverrides.push_back(std::move(s));
            }
        }
        if (auto it = doc.find("preferences"); it != doc.end() && it->is_object()) {
            out.hasPreferences = true;
            const auto& o = *it;
            // Written straight into out, without a local record as in the lists above. A fault
            // halfway leaves some values set until the handler below clears them.
            auto& p = out.preferences;
            readOptional(o, "appTheme", p.appTheme);
            readOptional(o, "defaultPreviewText", p.defaultPreviewText);
            readOptional(o, "defaultPreviewSize", p.defaultPreviewSize);
            readOptional(o, "fontPreviewRenderMode", p.fontPreviewRenderMode);
            readOptional(o, "enablePreviewGradient", p.enablePreviewGradient);
            readOptional(o, "enableCardVirtualization", p.enableCardVirtualization);
            readOptional(o, "formatAlternativeHandling", p.formatAlternativeHandling);
            readOptional(o, "autoFlagExactDuplicates", p.autoFlagExactDuplicates);
            readOptional(o, "alwaysTreatVersionsDistinct", p.alwaysTreatVersionsDistinct);
            readOptional(o, "autoBackupBeforeRepair", p.autoBackupBeforeRepair);
            readOptional(o, "autoQuarantineFatal", p.autoQuarantineFatal);
            readOptional(o, "scanSubfolders", p.scanSubfolders);
            readOptional(o, "autoSyncAdobe", p.autoSyncAdobe);
        }
    } catch (const std::exception& e) {
        // Catches std::exception, not only nlohmann's errors, so a failed allocation is reported
        // the same way. The text is taken before the half-filled records are dropped; on success
        // error is left untouched.
        error = e.what();
        out = BackupRecords{};
        return false;
    }
    return true;
}

}  // namespace Kernova::Backup
