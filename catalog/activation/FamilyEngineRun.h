#pragma once
// The engine calls of a run of families (a batch step, or one family held
// but not shown): every local file of each family activated or deactivated,
// and what the engine answered, for the rows to follow on the GUI thread.
// Plain code for the pool; the catalogue model reads the files of stub rows
// first and applies the answers afterwards.
#include "catalog/model/FontItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class FontActivator;
struct CatalogServices;

struct FamilyEngineRun {
    QHash<QString, bool> fileStates;    // activation key -> state, of the files the engine changed
    QHash<QString, bool> familyStates;  // family key -> state, of the families with a file changed
    QStringList errors;                 // the engine's messages, one per refused file
    QString firstFile;                  // the first local file handed to the engine
    bool anyOk = false;
};

// Runs `families` on `engine`; a stub family takes its files from `filled`
// (family key -> the row read for it) and is skipped when it is not there.
FamilyEngineRun runFamilyFiles(FontActivator& engine, bool active, const QList<FontItem>& families,
                               const QHash<QString, FontItem>& filled);

// The same run for the pool, reading first the families of the stub rows
// among `families` from the catalogue (stub rows carry no files, so no empty
// path reaches the engine); `previewText` is the text their rows are built
// with.
FamilyEngineRun runFamiliesReadingStubs(FontActivator& engine, const CatalogServices& services, bool active,
                                        const QList<FontItem>& families, const QString& previewText);
