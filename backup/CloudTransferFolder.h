#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Kernova::Backup {

// The program's private folder for cloud transfers (downloaded snapshots),
// reached through one handle of the checked folder: it must be a real folder
// (not a link), owned by this user, and is kept at mode 0700. Files are
// named relative to that handle, so a link planted at the folder's path or at
// a file's name is never followed: a file is written under a fresh name
// (O_CREAT|O_EXCL|O_NOFOLLOW, 0600), synced and renamed over its name, and
// read only when the name is a regular file.
class CloudTransferFolder {
public:
    // Opens `folder`, creating it (0700) and its parents when missing.
    explicit CloudTransferFolder(const std::filesystem::path& folder);
    ~CloudTransferFolder();
    CloudTransferFolder(const CloudTransferFolder&) = delete;
    CloudTransferFolder& operator=(const CloudTransferFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the folder or the last file operation was refused.
    const std::string& error() const { return m_error; }
    const std::filesystem::path& path() const { return m_path; }

    // `name` is a plain file name (no '/', not "." or "..").
    bool write(const std::string& name, std::string_view bytes);
    std::optional<std::string> read(const std::string& name, std::size_t maxBytes);
    // A regular file of that name is there (a link is not).
    bool holds(const std::string& name) const;
    void remove(const std::string& name);

private:
    std::filesystem::path m_path;
    int m_fd = -1;
    std::string m_error;
};

}  // namespace Kernova::Backup
