#pragma once

// What the doctor needs of the library around it: the program's vault
// folders and the test for its own storage. The start-up code links the
// organisation store; the doctor never reaches the catalogue itself.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace Kernova {

class DoctorLibraryLink {
public:
    virtual ~DoctorLibraryLink() = default;

    // The vault folders, created when missing; empty when they cannot be.
    // Only a move into a folder (or a report written there) asks for these.
    virtual std::string quarantineDirectory() = 0;
    virtual std::string duplicatesDirectory() = 0;
    virtual std::string reportsDirectory() = 0;
    virtual std::string managedFontsDirectory() = 0;
    // Where the same folders are, created or not: listings, openers and the
    // shown paths use these, so looking never makes a folder.
    virtual std::string quarantineLocation() = 0;
    virtual std::string duplicatesLocation() = 0;
    virtual std::string reportsLocation() = 0;
    virtual void setCustomDuplicatesDirectory(const std::string& path) = 0;
    // True for the program's own vault folders and side files.
    virtual bool isInternalStoragePath(const std::string& path) = 0;
    // The library folders the user added (restores may write below them).
    virtual std::vector<std::string> watchedFolders() { return {}; }
    // Lets the user pick a folder, opened at `initial`; empty when cancelled.
    virtual std::string browseForFolder(const std::string& initial, const std::string& title)
    {
        (void)initial;
        (void)title;
        return {};
    }
};

// The default folders below one data folder ("Quarantine", "Reports",
// "Duplicates_Backup", "ManagedFonts"): what the doctor uses until the
// start-up code links the organisation store, and what tests use.
class DataFolderDoctorLink final : public DoctorLibraryLink {
public:
    explicit DataFolderDoctorLink(std::filesystem::path dataFolder);

    std::string quarantineDirectory() override;
    std::string duplicatesDirectory() override;
    std::string reportsDirectory() override;
    std::string managedFontsDirectory() override;
    std::string quarantineLocation() override;
    std::string duplicatesLocation() override;
    std::string reportsLocation() override;
    void setCustomDuplicatesDirectory(const std::string& path) override;
    bool isInternalStoragePath(const std::string& path) override;

private:
    std::string folder(const char* name);
    std::string location(const char* name) const;

    std::filesystem::path m_dataFolder;
    std::mutex m_mutex;
    std::string m_customDuplicates;
};

}  // namespace Kernova
