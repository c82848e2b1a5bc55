#pragma once

class FontCatalogModel;
class QQuickWindow;

// Notes in the log what the first card of the font grid shows, each time it
// changes from one frame to the next: "Main: first card shows FAMILY with
// its specimen." once the card's front picture is the one it asked for and
// has loaded, "... without its specimen." before, and "Main: first card:
// none." while the grid has no first card. The line is written when the
// frame is swapped, after a synchronisation that read the card. Also notes
// each new search query of `model` ("Main: search query set."), when the
// model takes it, and writes the first card's line again for the first
// frame after each load of the model's rows is applied, changed or not (a
// word whose first family a shorter word already showed). Benchmarks of
// typing read these lines.
void watchFirstCard(QQuickWindow* window, FontCatalogModel* model);
