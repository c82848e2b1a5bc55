#pragma once

#include "catalog/systemfonts/SystemFontUninstaller.h"

#include <QSet>
#include <QString>

#include <memory>

// The hidden system fonts and the services uninstalling uses
// (catalog/systemfonts/FontCatalogModelSystemFonts.cpp).
struct SystemFontsState {
    QSet<QString> hiddenSystemFonts;
    std::shared_ptr<const SystemFontUninstaller::Services> uninstallServices;
};
