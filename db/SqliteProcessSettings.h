#pragma once

// Settings SQLite takes once per process, before its first connection.

namespace Kernova {

// SQLite stops counting the memory it allocates. The count is kept under
// one lock for the whole process, taken on every allocation of every
// connection, so readers on several threads (a window's parts, the search
// names, a watcher batch) queue behind each other for it; nothing here reads
// the count. Called once at start, before any database is opened; false
// (and logged) when SQLite refuses, as it does once a connection has been
// opened.
bool stopCountingSqliteMemory();

}  // namespace Kernova
