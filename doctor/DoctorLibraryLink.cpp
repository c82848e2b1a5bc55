/*
 * Hands out the doctor's folders below one data folder in two forms: location() only puts the path
 * together, while folder() also creates it. A custom duplicates folder, guarded by the mutex,
 * replaces the default in both forms and therefore in the internal storage test too.
 */
#include "doctor/DoctorLibraryLink.h"

#include "platform/PathKey.h"

#include <system_error>

namespace Kernova {

DataFolderDoctorLink::DataFolderDoctorLink(std::filesystem::path dataFolder) : m_dataFolder(std::move(dataFolder)) {}

// The creation error is not looked at, because the directory test afterwards decides: an existing
// folder passes, while a plain file of that name gives an empty string.
std::string DataFolderDoctorLink::folder(const char* name)
{
    if (m_dataFolder.empty())
        return {};
    const std::filesystem::path path = m_dataFolder / name;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    return std::filesystem::is_directory(path, ec) ? path.string() : std::string();
}

std::string DataFolderDoctorLink::location(const char* name) const
{
    return m_dataFolder.empty() ? std::string() : (m_dataFolder / name).string();
}

std::string DataFolderDoctorLink::quarantineLocation()
{
    return location("Quarantine");
}

std::string DataFolderDoctorLink::reportsLocation()
{
    return location("Reports");
}

std::string DataFolderDoctorLink::duplicatesLocation()
{
    {
        // The lock covers the test and the copy together, so a concurrent change of the folder
        // cannot come between them.
        std::lock_guard lock(m_mutex);
        if (!m_customDuplicates.empty())
            return m_customDuplicates;
    }
    return location("Duplicates_Backup");
}

std::string DataFolderDoctorLink::quarantineDirectory()
{
    return folder("Quarantine");
}

std::string DataFolderDoctorLink::duplicatesDirectory()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_customDuplicates.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(m_customDuplicates, ec);
            return m_customDuplicates;
        }
    }
    return folder("Duplicates_Backup");
}

std::string DataFolderDoctorLink::reportsDirectory()
{
    return folder("Reports");
}

std::string DataFolderDoctorLink::managedFontsDirectory()
{
    return folder("ManagedFonts");
}

// An empty path brings back the default Duplicates_Backup folder.
void DataFolderDoctorLink::setCustomDuplicatesDirectory(const std::string& path)
{
    std::lock_guard lock(m_mutex);
    m_customDuplicates = path;
}

// Asks for locations, so testing a path creates nothing. duplicatesLocation() takes the mutex,
// which is not recursive, so this must not be called with it held.
bool DataFolderDoctorLink::isInternalStoragePath(const std::string& path)
{
    for (const std::string& f : {quarantineLocation(), reportsLocation(), duplicatesLocation()})
        if (!f.empty() && Platform::isSameOrInside(path, f))
            return true;
    return false;
}

}  // namespace Kernova
