/*
 * Keeps at most one skipped-files note per folder in a map behind a mutex, for one thread to leave
 * and another to take, and words the message, whose caller passes the note in.
 */
#include "catalog/model/FolderIndexedMessage.h"

#include "platform/Wording.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace Kernova {

namespace {

struct SkippedNotes {
    QMutex mutex;
    QHash<QString, QString> byFolder;
};

SkippedNotes& skippedNotes()
{
    static SkippedNotes notes;
    return notes;
}

}  // namespace

void leaveSkippedNote(const QString& folder, const QString& note)
{
    SkippedNotes& notes = skippedNotes();
    QMutexLocker lock(&notes.mutex);
    // An empty note clears the folder's entry, so an earlier run's note is not told of one that
    // skipped nothing.
    if (note.isEmpty())
        notes.byFolder.remove(folder);
    else
        notes.byFolder.insert(folder, note);
}

QString takeSkippedNote(const QString& folder)
{
    SkippedNotes& notes = skippedNotes();
    QMutexLocker lock(&notes.mutex);
    return notes.byFolder.take(folder);
}

QString folderIndexedMessage(int fontCount, const QString& folderName, const QString& skippedNote)
{
    if (fontCount == 0 && !skippedNote.isEmpty())
        return QStringLiteral("No fonts indexed from '%1': %2").arg(folderName, skippedNote);
    // The two-argument arg() substitutes in one pass, so a '%1' inside a folder's name stays as it
    // is.
    QString text = QStringLiteral("Successfully indexed %1 from '%2'").arg(Platform::counted(fontCount, QStringLiteral("font")), folderName);
    if (!skippedNote.isEmpty())
        text += QStringLiteral(" (%1)").arg(skippedNote);
    return text;
}

}  // namespace Kernova
