#pragma once

#include <functional>
#include <string>
#include <vector>

class CloudFolderLocator;
class CollectionStore;
class FontActivator;
class WindowsFontProtection;
namespace Kernova {
class ApplicationFontCache;
class BackgroundJobQueue;
class BuiltInVariableAxes;
class FontDatabase;
class GlyphTableCache;
}  // namespace Kernova

// What the catalogue model uses of the rest of the program. The program
// builds them from its own objects (catalogServicesFor); tests and
// benchmarks pass their own database and, where they need to, their own
// task runner.
struct CatalogServices {
    Kernova::FontDatabase* database = nullptr;
    // The activation engine the model's activation commands drive (GUI
    // thread and the pool). Must outlive the model.
    FontActivator* engine = nullptr;
    // Paths of the active fonts, each as reported and as the activation
    // engine's key. Called on pool threads.
    std::function<std::vector<std::string>()> activeFontPaths;
    // Favourite font paths as stored. Called on pool threads.
    std::function<std::vector<std::string>()> favoritePaths;
    // The collections, tags, favourites and watched folders the organisation
    // members read and change (GUI thread). Must outlive the model.
    CollectionStore* collections = nullptr;
    // The background jobs (classification, fingerprints, the preview cache)
    // that folder changes and the classifier's commands reach; none where no
    // job runs.
    Kernova::BackgroundJobQueue* jobQueue = nullptr;
    // The fonts the operating system protects, which no view lists as
    // activated by us. Read on pool threads; must outlive the model.
    const WindowsFontProtection* protection = nullptr;
    // The cloud drives' folders that import asks about (GUI thread); unset:
    // no cloud drive is found.
    std::function<CloudFolderLocator&()> cloudFolders;
    // The fonts registered with Qt for previews (GUI thread); unset: none is
    // registered and details name the row's own family.
    std::function<Kernova::ApplicationFontCache&()> applicationFonts;
    // The glyph catalogues of the details' glyph lists (any thread); unset:
    // no glyph is listed.
    std::function<Kernova::GlyphTableCache&()> glyphTables;
    // The variable axes listed for families without a local file; unset:
    // none.
    std::function<Kernova::BuiltInVariableAxes&()> builtInAxes;
    // Starts background work (the global thread pool by default).
    std::function<void(std::function<void()>)> runTask;
};

// The services over `database`, the active fonts of `engine`, the
// collections and favourites of `store`, the fonts `protection` protects and
// the global thread pool. All of them must outlive every model given them.
CatalogServices catalogServicesFor(Kernova::FontDatabase* database, FontActivator& engine, CollectionStore& store,
                                   const WindowsFontProtection& protection);
