/*
 * Reads rows for the stub families from the catalogue, then hands each family's files to the
 * engine one by one and gathers the answers for the caller to apply. Stubs and the rows built for
 * them meet through rowFamilyKey, so both sides must use that key. A refused file adds its message
 * and the run goes on.
 */
#include "catalog/activation/FamilyEngineRun.h"

#include "activation/FontActivator.h"
#include "catalog/activation/ActivationDecisions.h"
#include "catalog/activation/ActivationSupport.h"
#include "catalog/filter/CatalogLoader.h"
#include "catalog/model/CatalogFilterSnapshot.h"
#include "catalog/model/CatalogServices.h"
#include "catalog/model/RowKeys.h"
#include "platform/Logger.h"

#include <string>

using Kernova::CatalogActivation::activationKey;
using Kernova::CatalogActivation::utf8;

FamilyEngineRun runFamilyFiles(FontActivator& engine, bool active, const QList<FontItem>& families,
                               const QHash<QString, FontItem>& filled)
{
    FamilyEngineRun run;
    for (const FontItem& f : families) {
        // A stub missing from `filled` gets a default item with no file paths, not an error.
        const FontItem item = ActivationDecisions::isStub(f) ? filled.value(rowFamilyKey(f.family)) : f;
        bool familyOk = false;
        for (const auto& [file, local] : ActivationDecisions::engineFilesOf(item)) {
            if (run.firstFile.isEmpty())
                run.firstFile = local;
            std::string error;
            const bool ok = active ? engine.activateFont(utf8(local), error) : engine.deactivateFont(utf8(local), error);
            if (ok) {
                // Rows may be matched by either path, so both keys are stored; equal keys just
                // overwrite each other.
                run.fileStates.insert(activationKey(file), active);
                run.fileStates.insert(activationKey(local), active);
                familyOk = true;
            } else {
                run.errors << QString::fromStdString(error);
            }
        }
        // One accepted file is enough: with two of three refused, the family is still recorded,
        // beside two errors.
        if (familyOk)
            run.familyStates.insert(rowFamilyKey(f.family), active);
        run.anyOk = run.anyOk || familyOk;
    }
    if (!run.errors.isEmpty())
        logWarn("FontCatalogModel: " + std::to_string(run.errors.size()) + " font files could not be "
                + (active ? "activated" : "deactivated") + ": " + utf8(run.errors.first()));
    return run;
}

FamilyEngineRun runFamiliesReadingStubs(FontActivator& engine, const CatalogServices& services, bool active,
                                        const QList<FontItem>& families, const QString& previewText)
{
    std::vector<std::string> stubNames;
    for (const FontItem& f : families)
        if (ActivationDecisions::isStub(f))
            stubNames.push_back(utf8(f.family));
    QHash<QString, FontItem> built;
    // Without a database `built` stays empty, and families that are not stubs still run.
    if (!stubNames.empty() && services.database) {
        for (const FontItem& row :
             buildFamilyRows(services, stubNames, previewText, -1, false, CatalogFilterSnapshot()))
            built.insert(rowFamilyKey(row.family), row);
    }
    return runFamilyFiles(engine, active, families, built);
}
