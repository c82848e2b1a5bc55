#pragma once

#include <mutex>

// The process-wide specimen database (specimens.db).
//
// Stand-in until specimen caching lands: it opens no database, so
// initialize() reports failure and the checkpoint and shut-down do nothing.
class SpecimenDatabase {
public:
    static SpecimenDatabase& instance();

    bool initialize();
    void checkpoint(bool truncate);
    void shutdown();

private:
    SpecimenDatabase() = default;
    std::mutex m_writeMutex;
};
