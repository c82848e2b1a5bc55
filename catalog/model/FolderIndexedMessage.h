#pragma once

#include <QString>

namespace Kernova {

// What a folder's first indexing tells the user: "Successfully indexed N
// fonts from 'name'", with the skipped files' note ("2 files skipped: 2
// damaged or not a font") when some were; when every file was skipped,
// "No fonts indexed from 'name': " and the note.
QString folderIndexedMessage(int fontCount, const QString& folderName, const QString& skippedNote);

// The skipped-files note of a folder's indexing, left by the scan (on its
// worker) for the message that ends it (on the GUI thread). Taking it
// removes it; empty when none was left.
void leaveSkippedNote(const QString& folder, const QString& note);
QString takeSkippedNote(const QString& folder);

}  // namespace Kernova
