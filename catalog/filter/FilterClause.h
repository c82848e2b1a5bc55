#pragma once

#include "db/SqlCondition.h"

#include <QString>
#include <QStringList>

// What the SQL condition of a catalogue view is built from: the view mode
// and every filter the database applies, copied from the model.
struct FilterClauseInputs {
    int filterMode = 0;
    bool googleFontsEnabled = true;
    QString activeFolderPath;
    int classification = -1;
    QString categoryFilter;
    int weight = -1;
    int width = -1;
    int xHeight = -1;
    int contrast = -1;
    int caseFilter = -1;
    int monospace = -1;
    QString designer;
    QString foundry;
    QString license;
    QString script;
    int minGlyphs = 0;
    bool isVariable = false;
    bool isColor = false;
    bool isOtf = false;
    bool isTtf = false;
    bool facetVariable = false;
    bool facetColor = false;
    bool facetOpenType = false;
    bool facetMonospace = false;
    QStringList tags;
    // The watched folders; in every view but the folder view, the fonts of
    // those that cannot be reached are left out.
    QStringList watchedFolders;
};

// One boolean expression over `fonts` (and `font_tags`) selecting the rows
// of the view, each condition in parentheses and joined by AND; empty when
// nothing restricts the view. Every text from the user or from stored state
// travels as a bound value, and every LIKE on such text matches it literally.
// Volumes are judged against `mountPoints` (see FolderAvailability.h).
Kernova::SqlCondition buildFilterCondition(const FilterClauseInputs& in, const QStringList& mountPoints);

// The condition "file_path is `folder` or lies below it", by whole path
// components and with the case kept; `folder` may end in a slash.
Kernova::SqlCondition filePathInFolder(const QString& folder);
