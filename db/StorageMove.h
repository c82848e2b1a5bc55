#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Moving the data folder's databases to another folder, with byte progress,
// and the clean-up after a move that was killed. FontDatabase's
// migrateStorageLocation is the same move without progress.
namespace Kernova {

// Called from the moving thread between copied blocks: bytes copied so far
// and bytes to copy in all.
using StorageMoveProgress = std::function<void(std::uint64_t copied, std::uint64_t total)>;

class FontDatabase;

// Copies the database files of the current data folder to `targetFolder`
// under temporary names, gives them their names only when every copy
// succeeded, records the folder (last, atomically) and reopens `db`, the
// program's catalogue, there. On any failure the copies are removed and the
// program stays on the old folder; `error` says why.
bool moveStorageLocation(FontDatabase& db, const std::string& targetFolder, std::string& error,
                         const StorageMoveProgress& progress = {});

// The temporary name of a database file while a move copies it.
inline constexpr const char* kStorageMoveSuffix = ".kernova-move";
// The note in the default data folder naming the target of a move in
// progress; a start that finds it removes the partial copies there.
inline constexpr const char* kStorageMoveNote = "storage_move.pending";

// Removes what a killed move left: the temporary copies (regular files with
// the database names and the move suffix, never followed links) in the
// folder the note names, then the note. Returns the number of files removed.
int removeInterruptedMoveCopies();

}  // namespace Kernova
