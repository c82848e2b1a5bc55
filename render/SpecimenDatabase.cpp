#include "render/SpecimenDatabase.h"

#include "platform/Logger.h"

SpecimenDatabase& SpecimenDatabase::instance()
{
    static SpecimenDatabase db;
    return db;
}

bool SpecimenDatabase::initialize()
{
    std::lock_guard lock(m_writeMutex);
    logInfo("SpecimenDatabase: the specimen cache is not part of this build yet; not opened.");
    return false;
}

void SpecimenDatabase::checkpoint(bool)
{
    std::lock_guard lock(m_writeMutex);
}

void SpecimenDatabase::shutdown()
{
    std::lock_guard lock(m_writeMutex);
}
