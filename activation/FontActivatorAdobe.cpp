// Adobe font folder integration. The folders hang off one root
// (ActivationServices::adobeRoot); while it cannot be determined every
// operation here is inert.
//
// Files in the Adobe folders are touched in two ways only: an Adobe font the
// user switches on or off is moved between "Fonts" and "DisabledFonts"
// (a file already in the way goes to the Trash, it is never deleted), and a
// temporary copy is deleted only when temp_fonts.json records it, by its
// exact path, under the name this engine gives its copies.
#include "activation/FontActivator.h"

#include "activation/FontBroadcaster.h"
#include "platform/AsciiText.h"
#include "platform/Logger.h"
#include "platform/PathKey.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Reported when adobeFolder returned an empty string, which happens only while adobeRoot is empty.
// A folder that could not be created does not lead here.
const char* const kNoAdobeFolder = "Could not locate Adobe Fonts directory.";
const char* const kLockedMessage =
    "Adobe Illustrator or another application has locked this font file. Close Illustrator or the "
    "active document to disable it.";

using Kernova::Text::lowerAscii;

// Case-sensitive. The size test has to come first: for a text shorter than the tail the unsigned
// subtraction would wrap round and compare would throw std::out_of_range.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Looks at the entry itself without following links, so a dangling symbolic link still counts as
// present and its name as taken.
bool entryExists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Asking for a folder also creates it, so callers can move or copy files into it straight away.
// The result of the creation is dropped and the path returned either way; a failure shows in the
// file operation that follows. An empty result means only that there is no root.
std::string adobeFolder(const fs::path& root, const char* name)
{
    if (root.empty())
        return {};
    const fs::path dir = root / "Adobe" / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    return dir.string();
}

// Moves the file at `target` to the Trash when it is another file than
// `source`; true when the way is clear.
bool clearDestination(const fs::path& source, const fs::path& target, std::string& why)
{
    std::error_code ec;
    // A target that is the source itself, as when an enabled font is enabled again, must not go to
    // the Trash: that would throw away the very file being moved.
    if (!entryExists(target) || fs::equivalent(source, target, ec))
        return true;
    QFile displaced(QString::fromStdString(target.string()));
    if (displaced.moveToTrash()) {
        logInfo("FontActivator: moved " + target.string() + " to the Trash to make way for "
                + source.string());
        return true;
    }
    why = "a different file is in the way and could not be moved to the Trash: " + target.string();
    return false;
}

// Renames, or copies and deletes the source when a rename is impossible
// (another file system). Never replaces an existing file.
bool moveFile(const fs::path& source, const fs::path& target, std::string& why)
{
    if (!clearDestination(source, target, why))
        return false;
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec)
        return true;
    // Reached when the rename failed, for example across file systems. The source is removed only
    // after the copy succeeded, so a failed copy never costs the user the font. The same ec
    // carries the error of whichever step failed into `why`.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::remove(source, ec);
    if (ec) {
        why = ec.message();
        return false;
    }
    return true;
}

}  // namespace

// The exclusive-or comes before the multiplication, which wraps modulo 2^64; the cast then keeps
// the low half. Bytes are read as unsigned char because a signed char would sign-extend non-ASCII
// bytes and change the result. The value is part of file names on disk, so it has to stay the same
// from one run to the next.
uint32_t FontActivator::copyNameHash(const std::string& bytes)
{
    uint64_t hash = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return static_cast<uint32_t>(hash);
}

// The same original must give the same name on every call: isOurTemporaryCopy derives it again
// before a copy may be deleted. A change to the stem, hash or extension rule would make copies
// already recorded look foreign, and they would be left on disk.
std::string FontActivator::temporaryCopyName(const std::string& path) const
{
    const fs::path p(path);
    std::string extension = lowerAscii(p.extension().string());
    // The font data decides before the file name does: CFF outlines get ".otf" whatever the
    // original was called. Otherwise ".ttf" and ".otf" are kept in lower case and everything else
    // becomes ".ttf", so "Foo.TTC" without CFF outlines is copied with the extension ".ttf".
    if (services.faces && services.faces->flavor(path) == Kernova::SfntCff)
        extension = ".otf";
    else if (extension != ".ttf" && extension != ".otf")
        extension = ".ttf";
    return composeCopyName(p.stem().string(), normalizePathKey(path), extension);
}

std::string FontActivator::composeCopyName(const std::string& stem, const std::string& key,
                                           const std::string& extension)
{
    char digits[16];
    // Zero-padded to eight digits, so the suffix has a fixed length: a hash of 0x1a2b gives
    // "_00001a2b", and stem "Foo" with ".otf" becomes "kn_temp_Foo_00001a2b.otf". Underscore,
    // digits and terminator take 10 of the 16 bytes. The hash keeps apart originals that share a
    // stem but lie in different folders.
    std::snprintf(digits, sizeof digits, "_%08x", copyNameHash(key));
    return "kn_temp_" + stem + digits + extension;
}

std::string FontActivator::getAdobeFontsDir() const
{
    return adobeFolder(services.adobeRoot, "Fonts");
}

std::string FontActivator::getAdobeDisabledFontsDir() const
{
    return adobeFolder(services.adobeRoot, "DisabledFonts");
}

// Compares the parent folder only, so a file directly in Fonts passes and one in a subfolder such
// as Fonts/_disabled does not.
bool FontActivator::isInsideAdobeFonts(const std::string& path) const
{
    const std::string fonts = getAdobeFontsDir();
    return !fonts.empty() && fs::path(path).parent_path() == fs::path(fonts);
}

bool FontActivator::isOurTemporaryCopy(const TemporaryFontRecord& record) const
{
    // Our copies sit directly in the Adobe font folder under the name this
    // engine derives from the original's path.
    return record.wasCopied && isInsideAdobeFonts(record.activePath)
           && fs::path(record.activePath).filename().string() == temporaryCopyName(record.originalPath);
}

bool FontActivator::isAdobeStudioFontPath(const std::string& path) const
{
    if (path.empty() || services.adobeRoot.empty())
        return false;
    const std::string lower = lowerAscii(path);
    // Tested before the folders, so a path containing either word is refused even when it lies
    // inside one of them.
    if (lower.find("coresync") != std::string::npos || lower.find("livetype") != std::string::npos)
        return false;
    const std::string fonts = getAdobeFontsDir();
    const std::string disabled = getAdobeDisabledFontsDir();
    if ((!fonts.empty() && Kernova::Platform::isSameOrInside(path, fonts))
        || (!disabled.empty() && Kernova::Platform::isSameOrInside(path, disabled)))
        return true;
    // A ".disabled" anywhere in the path is enough, in any letter case, so a switched-off font
    // kept outside both folders is accepted too.
    return lower.find(".disabled") != std::string::npos;
}

// The folder and the ".disabled" suffix together express the state: enabled files sit in Fonts
// without it, disabled ones in DisabledFonts with it. `newPath` is set only on success, and
// callers must use it from then on because the old path no longer exists after a real move.
bool FontActivator::toggleAdobeStudioFont(const std::string& path, bool enable, std::string& newPath,
                                          std::string& error)
{
    const std::string fonts = getAdobeFontsDir();
    const std::string disabled = getAdobeDisabledFontsDir();
    if (fonts.empty() || disabled.empty()) {
        error = kNoAdobeFolder;
        return false;
    }
    if (!entryExists(path)) {
        error = "Font file does not exist: " + path;
        return false;
    }
    std::string name = fs::path(path).filename().string();
    fs::path target;
    std::string why;
    if (enable) {
        // The suffix has 9 characters, so a length of at least 10 leaves a name behind:
        // "Foo.otf.disabled" (16) becomes "Foo.otf" (7), while a file called just ".disabled"
        // keeps its name.
        if (name.size() >= 10 && endsWith(name, ".disabled"))
            name.erase(name.size() - 9);
        target = fs::path(fonts) / name;
        if (!moveFile(path, target, why)) {
            error = "Failed to restore font to Adobe Fonts folder: " + why;
            return false;
        }
    } else {
        // Disabling a file that already carries the suffix must not add a second one, since
        // enabling strips only one.
        if (!endsWith(name, ".disabled"))
            name += ".disabled";
        target = fs::path(disabled) / name;
        if (!moveFile(path, target, why)) {
            error = kLockedMessage;
            return false;
        }
    }
    newPath = target.string();
    // The hook runs after the move succeeded and gets both paths with the new state, so the
    // catalogue can follow the file.
    if (services.catalogFileMoved)
        services.catalogFileMoved(path, newPath, enable);
    logInfo(std::string(enable ? "Adobe Studio Font activated into Illustrator search path: "
                               : "Adobe Studio Font disabled & quarantined outside Illustrator search path: ")
            + path + " -> " + newPath);
    requestBroadcast();
    return true;
}

// Ends in one of three ways: an existing record is reused, a font already in an Adobe folder is
// used in place or switched on, or a new copy is made and recorded. `activePath` starts as the
// original path and changes only once another file stands in for it. The lock is held throughout,
// so two threads cannot make the same copy at once.
bool FontActivator::activateIllustratorSessionCopy(const std::string& path, std::string& activePath,
                                                   std::string& error, bool broadcast)
{
    std::lock_guard lock(stateMutex);
    activePath = path;
    if (path.empty() || !entryExists(path)) {
        error = "Font file does not exist on disk: " + path;
        return false;
    }
    const std::string key = normalizePathKey(path);
    for (const auto& [copyPath, record] : temporaryFonts) {
        const bool belongs = path == record.originalPath || path == record.activePath
                             || key == normalizePathKey(record.originalPath);
        // A record whose file has vanished is passed over. The copy is then made afresh under the
        // same derived name, and the new record replaces the old one in the map.
        if (belongs && entryExists(record.activePath)) {
            activePath = record.activePath;
            return true;
        }
    }
    const std::string fonts = getAdobeFontsDir();
    if (fonts.empty()) {
        error = kNoAdobeFolder;
        return false;
    }
    // Adobe fonts are not copied. One that is switched off is moved into Fonts; any other is
    // reported active where it is and gets no record, so no later purge touches it.
    if (isAdobeStudioFontPath(path)) {
        const std::string lower = lowerAscii(path);
        if (lower.find(".disabled") == std::string::npos && lower.find("disabledfonts") == std::string::npos)
            return true;  // already where Adobe applications look
        std::string newPath;
        if (!toggleAdobeStudioFont(path, true, newPath, error))
            return false;
        activePath = newPath;
        TemporaryFontRecord record;
        record.activePath = newPath;
        record.originalPath = path;
        record.regName = fontRegistryName(newPath);
        // Marks the file as the user's own font, only moved: removing this record sends it back to
        // DisabledFonts instead of deleting it. The original path is the place it came from, so a
        // later call with that old path still finds the record.
        record.wasFromDisabled = true;
        temporaryFonts[newPath] = record;
        saveTempFonts();
        return true;
    }

    const fs::path copy = fs::path(fonts) / temporaryCopyName(path);
    if (entryExists(copy)) {
        // Not in our records (those were handled above): leave it alone.
        error = "Failed to create temporary session font in Adobe Fonts: " + copy.string()
                + " exists and was not made by this program";
        logWarn(error);
        return false;
    }
    std::error_code ec;
    // With copy_options::none the copy fails if a file appeared at that name after the check
    // above, instead of overwriting it.
    fs::copy_file(path, copy, fs::copy_options::none, ec);
    if (ec) {
        error = "Failed to create temporary session font in Adobe Fonts: " + ec.message();
        logWarn(error);
        return false;
    }
    activePath = copy.string();
    // Taken from the copy, not the original, and kept in the record so that the purges can delete
    // the registry value under the name it was written with.
    const std::u16string regName = fontRegistryName(activePath);
    if (services.registry && services.registry->isAvailable())
        services.registry->writeOwnValue(wideToUtf8(regName), activePath);
    if (services.sessionTable)
        services.sessionTable->load(activePath);

    TemporaryFontRecord record;
    record.activePath = activePath;
    record.originalPath = path;
    record.regName = regName;
    record.wasCopied = true;
    temporaryFonts[activePath] = record;
    saveTempFonts();
    logInfo("Activated temporary font for Illustrator: " + path + " -> " + activePath + " (reg: "
            + wideToUtf8(regName) + ")");
    if (broadcast)
        requestBroadcast();
    return true;
}

// Undoes one record according to its kind: a copy is deleted, a switched-on font is moved back to
// DisabledFonts, and a record with neither flag changes nothing. The counter, when given, rises
// only if the file really was deleted or moved. The record itself and its registry value are left
// to the caller.
void FontActivator::removeTemporaryRecordFiles(const TemporaryFontRecord& record, int* removedCount)
{
    if (record.wasCopied) {
        if (!isOurTemporaryCopy(record)) {
            logWarn("FontActivator: temporary record " + record.activePath
                    + " does not name one of our copies; the file is left alone");
            return;
        }
        if (!entryExists(record.activePath))
            return;
        unloadAllLoads(record.activePath);
        std::error_code ec;
        if (fs::remove(record.activePath, ec)) {
            logInfo("Purged temporary session font file from Adobe Fonts: " + record.activePath);
            if (removedCount)
                ++*removedCount;
        }
    } else if (record.wasFromDisabled && isInsideAdobeFonts(record.activePath)) {
        std::string newPath, error;
        if (toggleAdobeStudioFont(record.activePath, false, newPath, error) && removedCount)
            ++*removedCount;
    }
}

// Accepts the original's path or the copy's. Returns true even when no record matched, so the
// result does not tell whether anything was removed.
bool FontActivator::purgeTemporarySessionCopy(const std::string& path)
{
    std::lock_guard lock(stateMutex);
    const std::string key = normalizePathKey(path);
    bool erased = false;
    for (auto it = temporaryFonts.begin(); it != temporaryFonts.end();) {
        const TemporaryFontRecord& record = it->second;
        const bool belongs = normalizePathKey(record.originalPath) == key
                             || normalizePathKey(record.activePath) == key || record.originalPath == path
                             || record.activePath == path;
        if (!belongs) {
            ++it;
            continue;
        }
        removeTemporaryRecordFiles(record, nullptr);
        if (!record.regName.empty() && services.registry)
            services.registry->deleteOwnValue(wideToUtf8(record.regName), record.activePath);
        // `record` refers into the map, so this erase has to stay after its last use; the returned
        // iterator continues the walk.
        it = temporaryFonts.erase(it);
        erased = true;
    }
    if (erased)
        saveTempFonts();
    return true;
}

bool FontActivator::cleanupTemporarySessionFonts(int& removedCount)
{
    removedCount = 0;
    std::unordered_map<std::string, TemporaryFontRecord> taken;
    {
        // The lock covers only the swap. Registry and file work then runs on the private map,
        // while other threads already see an empty list.
        std::lock_guard lock(stateMutex);
        taken.swap(temporaryFonts);
    }
    for (const auto& [copyPath, record] : taken) {
        if (services.registry && services.registry->isAvailable()) {
            if (!record.regName.empty())
                services.registry->deleteOwnValue(wideToUtf8(record.regName), record.activePath);
            // The name is worked out again from the copy, in case it differs from the recorded
            // one. This comes before the file is deleted below.
            services.registry->deleteOwnValue(wideToUtf8(fontRegistryName(record.activePath)),
                                              record.activePath);
        }
        removeTemporaryRecordFiles(record, &removedCount);
    }
    // Our own registry values that still name a temporary copy.
    if (services.registry && services.registry->isAvailable()) {
        // Matches are collected first and deleted afterwards, so nothing is removed while values
        // are still being read by index.
        std::vector<Kernova::Platform::RegistryValue> stale;
        Kernova::Platform::RegistryValue value;
        for (std::size_t i = 0; services.registry->enumValue(i, value); ++i)
            if (value.ours && (value.name.find("kn_temp_") != std::string::npos
                               || value.name.find("vl_temp_") != std::string::npos))
                stale.push_back(value);
        for (const auto& v : stale)
            services.registry->deleteOwnValue(v.name, v.data);
    }
    std::error_code ec;
    fs::remove(getTempFontsPath(), ec);
    requestBroadcast();
    logInfo("Cleaned up " + std::to_string(removedCount) + " temporary session font(s) for Illustrator.");
    return true;
}

// Narrower than cleanupTemporarySessionFonts: it takes only records that pass isOurTemporaryCopy.
// Fonts switched on from DisabledFonts stay active and keep their records.
bool FontActivator::purgeAdobeTemporaryFiles(int& removedCount, std::string& error)
{
    removedCount = 0;
    if (getAdobeFontsDir().empty()) {
        error = kNoAdobeFolder;
        return false;
    }
    std::vector<TemporaryFontRecord> copies;
    {
        std::lock_guard lock(stateMutex);
        for (auto it = temporaryFonts.begin(); it != temporaryFonts.end();) {
            if (isOurTemporaryCopy(it->second)) {
                copies.push_back(it->second);
                it = temporaryFonts.erase(it);
            } else {
                ++it;
            }
        }
        saveTempFonts();
    }
    for (const auto& record : copies) {
        if (!record.regName.empty() && services.registry)
            services.registry->deleteOwnValue(wideToUtf8(record.regName), record.activePath);
        // The count is compared before and after because removeTemporaryRecordFiles returns
        // nothing; the catalogue hears only of copies that were really deleted.
        const int before = removedCount;
        removeTemporaryRecordFiles(record, &removedCount);
        if (removedCount > before && services.catalogFileRemoved)
            services.catalogFileRemoved(record.activePath);
    }
    logInfo("Purged " + std::to_string(removedCount) + " temporary files from Adobe Fonts Studio.");
    requestBroadcast();
    return true;
}

// Can be run again at each start: files already moved are no longer found, and those left behind
// by a name clash are simply tried again.
void FontActivator::migrateLegacyDisabledFonts()
{
    const std::string fonts = getAdobeFontsDir();
    const std::string disabled = getAdobeDisabledFontsDir();
    if (fonts.empty() || disabled.empty())
        return;
    std::error_code ec;
    const fs::path legacy = fs::path(fonts) / "_disabled";
    // Files are moved, never replaced or deleted; a file whose name is taken
    // in the disabled folder stays where it is.
    auto moveInto = [&](const fs::path& file, std::string name) {
        const fs::path target = fs::path(disabled) / name;
        if (entryExists(target))
            return;
        std::error_code moveError;
        fs::rename(file, target, moveError);
        if (moveError) {
            fs::copy_file(file, target, fs::copy_options::none, moveError);
            if (!moveError)
                fs::remove(file, moveError);
        }
    };
    if (fs::is_directory(legacy, ec)) {
        logInfo("Migrating legacy _disabled fonts from " + legacy.string() + " to " + disabled);
        for (const auto& entry : fs::directory_iterator(legacy, ec)) {
            if (!entry.is_regular_file(ec))
                continue;
            std::string name = entry.path().filename().string();
            if (!endsWith(name, ".disabled"))
                name += ".disabled";
            moveInto(entry.path(), name);
        }
        fs::remove(legacy, ec);  // only when it is empty now
    }
    // Second source of old files: disabled fonts lying directly in Fonts. They already carry the
    // suffix, so their names stay unchanged.
    for (const auto& entry : fs::directory_iterator(fonts, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(ec) && name.size() >= 10 && endsWith(name, ".disabled"))
            moveInto(entry.path(), name);
    }
}
