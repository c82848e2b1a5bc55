#pragma once

#include <QString>

namespace Kernova {

// The doctor's notices that count fonts, issues and files, each count with
// its noun through the one plural rule (platform/Wording.h).

// A finished scan: `audited` fonts, `issues` damaged ones, `duplicates`
// duplicate clusters.
QString scanCompleteText(int audited, int issues, int duplicates);

// Fonts added to the repair queue.
QString healQueuedText(int fonts);

// One family deduplicated: `archived` redundant files moved to the vault.
QString familyDeduplicatedText(const QString& family, int archived);

}  // namespace Kernova
