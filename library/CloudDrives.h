#pragma once

// Where the cloud-drive services keep their local folders on this machine,
// which service a path belongs to, and the folder metadata file a shared
// font folder may carry. Roots are detected anew on every call; nothing is
// cached.

#include <QList>
#include <QString>
#include <QStringList>

enum class CloudProviderKind { None = 0, Dropbox = 1, GoogleDrive = 2, OneDrive = 3 };

struct CloudProviderInfo {
    int kind = 0;
    QString id;           // "dropbox", "googledrive", "onedrive"
    QString displayName;  // "Dropbox", "Google Drive", "OneDrive"
    QString rootPath;     // cleaned; empty when not found
    bool detected = false;
};

// What a folder metadata file asks for: collections to create and the
// folder's fonts to organise. Font paths are absolute and inside the folder;
// entries that would leave it are listed in `rejected` and nothing else.
struct FolderMetadata {
    struct Collection {
        QString name;
        QString color;
    };
    struct Font {
        QString path;
        QStringList collections;
        bool favorite = false;
    };
    QString file;  // the metadata file read
    QList<Collection> collections;
    QList<Font> fonts;
    QStringList rejected;  // relPath values refused
};

class CloudFolderLocator {
public:
    // Where the locator looks. Empty members take the process's own: $HOME,
    // $XDG_CONFIG_HOME (~/.config), $XDG_RUNTIME_DIR and /proc/self/mounts.
    struct Places {
        QString home;
        QString configHome;
        QString runtimeDir;
        QString mountsFile;
    };

    static CloudFolderLocator& instance();
    CloudFolderLocator() = default;
    explicit CloudFolderLocator(Places places) : m_places(std::move(places)) {}

    // Dropbox: the client's ~/.dropbox/info.json ("personal", then
    // "business"), then ~/Dropbox, then an rclone mount of a Dropbox remote.
    QString dropboxRoot() const;
    // Google Drive: a GNOME online-accounts (gvfs) mount, a mounted volume
    // labelled "Google Drive", an rclone mount of a Drive remote, then
    // ~/Google Drive or ~/GoogleDrive. "My Drive" inside is preferred.
    QString googleDriveRoot() const;
    // OneDrive: the Linux client's sync_dir (~/.config/onedrive/config),
    // ~/OneDrive, then an rclone or gvfs mount of a OneDrive remote.
    QString oneDriveRoot() const;

    // The provider whose root holds `path` (whole components), else the one
    // its words name ("/dropbox/", "google drive", "/onedrive"); 0 for none.
    int providerForPath(const QString& path, QString* id = nullptr, QString* displayName = nullptr) const;
    QList<CloudProviderInfo> listProviders() const;
    // "dropbox", "googledrive"/"gdrive", "onedrive" (any case) -> root.
    QString rootForProviderName(const QString& provider) const;

    // Reads ".kernova_meta.json" (else "kernova_meta.json") of `folder`;
    // false when there is none or it is not a JSON object. Any thread.
    static bool readFolderMetadata(const QString& folder, FolderMetadata& out);

private:
    QString homeDir() const;
    QString configDir() const;
    QString runtimeDir() const;
    // Mount points of FUSE mounts whose source or folder name holds one of
    // `words` (lower-case).
    QStringList mountPointsNaming(const QStringList& words) const;

    Places m_places;
};
