#pragma once

#include <QString>

namespace Kernova {

// What Compare Studio asks of the font catalogue: activating or deactivating
// one file the way the library does (in the background; the catalogue then
// reports the real state through its activation signal).
class CompareCatalog {
public:
    virtual ~CompareCatalog() = default;
    virtual void setPathActivationAsync(const QString& filePath, bool activate, const QString& family) = 0;
};

}  // namespace Kernova
