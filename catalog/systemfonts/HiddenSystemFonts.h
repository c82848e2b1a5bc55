#pragma once

// The system fonts the user hid, as one process-wide set of names (family
// names or file paths, trimmed and lower-cased) that the row builder reads
// without a model at hand. The catalogue model keeps its own copy and
// writes both together.

#include <QSet>
#include <QString>

#include <mutex>
#include <optional>

namespace HiddenSystemFonts {

// Guards the shared set and every model's own copy.
std::mutex& mutex();
// The shared set; absent until first filled. Only with mutex() held.
std::optional<QSet<QString>>& sharedLocked();
// A copy of the shared set (empty while absent), taken under the lock.
QSet<QString> snapshot();
// The form names are stored in: trimmed, then lower-cased.
QString normalize(const QString& name);

}  // namespace HiddenSystemFonts
