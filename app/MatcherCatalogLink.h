#pragma once

class FontCatalogModel;
class FontMatcherController;

// Gives the font matcher the program's library: activation through the
// catalogue model, favourites through the collection store, the catalogue's
// files of a family and the licence class stored for a file; and forwards the model's activation
// and download notices to the matcher's slots, and tells it when the
// catalogue changed.
void linkMatcherToCatalog(FontMatcherController& matcher, FontCatalogModel& model);
