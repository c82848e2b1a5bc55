#pragma once

#include <QString>

#include <atomic>
#include <cstddef>

namespace Kernova::Google {

enum class MetadataCheck {
    Synced,          // a metadata document arrived; the catalogue may be reloaded
    Busy,            // another check is running
    DownloadFailed,  // no reply, or one of 50,000 bytes or less
    NotMetadata,     // the reply is not a metadata document
};

struct MetadataCheckResult {
    MetadataCheck outcome = MetadataCheck::DownloadFailed;
    std::size_t familyCount = 0;
    bool catalogueWritten = false;  // the stored catalogue now holds the new list
};

// Downloads the public metadata into the data folder's temporary file,
// counts its families and, when it lists any, writes a new stored catalogue
// from it (families already known keep their entries) so that the reload
// that follows shows the new list. The temporary file is always removed.
// One check at a time; a second concurrent call answers Busy. Blocking.
MetadataCheckResult checkGoogleMetadataOnline(const std::atomic<bool>* cancel = nullptr);

// A reply counts only when it is larger than this.
inline constexpr qint64 kMinimumMetadataBytes = 50000;

}  // namespace Kernova::Google
