#pragma once

#include "catalog/model/FontItem.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class CatalogRowStore;
namespace Kernova {
class ApplicationFontCache;
class BuiltInVariableAxes;
class GlyphTableCache;
}  // namespace Kernova
struct HeldRows;

// Where a family is among the shown rows, the rows looked up before (by
// their address) and the held ones: the first exact match (any case), else
// the first row whose name contains it.
struct FamilyMatch {
    int visible = -1;
    int visibleSub = -1;
    int lookedUp = -1;
    int lookedUpSub = -1;
    int heldExact = -1;
    int heldSub = -1;
    FontItem heldCopy;  // the held row a lookup would keep
};
FamilyMatch matchFamily(const HeldRows& lists, const QString& wanted);

// The readers of the details views over one shown row of the catalogue:
// its details, glyph lists, features, axes, inspector report and the
// documents beside its file. Each works on a copy of the row taken under
// the row store's read lock; the model's invokables forward here. Plain
// C++; the glyph calls may run on any thread, the others on the model's.
class RowDetails {
public:
    struct Hooks {
        // Completes stub row `row` (only called on the model's thread).
        std::function<void(int row)> hydrateRow;
        // Whether the caller runs on the model's thread.
        std::function<bool()> onModelThread;
        // Runs work on the model's pool; inline-queued when empty.
        std::function<void(std::function<void()>)> runTask;
        // The caches and lists the details read; see CatalogServices.
        std::function<Kernova::ApplicationFontCache&()> applicationFonts;
        std::function<Kernova::GlyphTableCache&()> glyphTables;
        std::function<Kernova::BuiltInVariableAxes&()> builtInAxes;
    };
    // How the catalogue previews text, which the details repeat.
    struct PreviewInputs {
        bool systemView = false;
        bool nativeScriptPreview = false;
        QString customPreviewText;
        QString defaultPreviewText;
    };

    RowDetails(CatalogRowStore& rows, Hooks hooks);

    // False for a missing path, an address or anything but a file; a
    // collection face's key names its file.
    static bool fileExists(const QString& path);

    // Writes the local file it finds back to the row when the row still
    // holds the same family.
    QVariantMap fontDetails(int row, const PreviewInputs& preview);
    int firstVariableRow() const;
    bool isColorRow(int row) const;

    // `customPath` is a font file, a "file:" URL or empty; the row's own
    // files stand in. glyphs() may be called from any thread (a stub row is
    // then used as it stands); the others belong to the GUI thread.
    QVariantList glyphs(int row, const QString& categoryFilter, const QString& customPath);
    QVariantList glyphCategories(int row, const QString& customPath);
    QStringList glyphCategoryNames(int row, const QString& customPath);
    // Builds the font's glyph catalogue on a pool thread; `ready` then runs
    // queued on the application's thread.
    void prepareGlyphs(int row, const QString& customPath, std::function<void()> ready);
    QVariantList searchGlyphs(int row, const QString& query, const QString& customPath);
    QVariantList openTypeFeatures(int row, const QString& customPath);
    QStringList openTypeTags(int row);
    QVariantList variableAxes(int row);
    QVariantMap inspectorReport(int row);
    QVariantList companionDocuments(int row, const QString& customPath);
    QVariantMap comprehensiveDetails(int row, const QString& customPath);

private:
    // Copies a row; with `hydrate`, a stub is completed first on the model's
    // thread. False for a bad row.
    bool rowCopy(int row, bool hydrate, FontItem& out);
    QString glyphFileFor(int row, const QString& customPath, bool& emoji);

    CatalogRowStore& m_rows;
    Hooks m_hooks;
};
