#include "catalog/views/DesktopActions.h"

#include "platform/FileManagerReveal.h"
#include "platform/FileTrash.h"

DesktopActions::DesktopActions() = default;
DesktopActions::~DesktopActions() = default;

DesktopActions::FileTrashFunction DesktopActions::fileTrash() const
{
    return m_fileTrash ? m_fileTrash : FileTrashFunction(&Kernova::Platform::moveFileToTrash);
}

void DesktopActions::setFileManagerReveal(std::shared_ptr<const Kernova::Platform::FileManagerReveal> reveal)
{
    m_fileManager = std::move(reveal);
}

const Kernova::Platform::FileManagerReveal& DesktopActions::fileManager()
{
    if (!m_fileManager)
        m_fileManager =
            std::make_shared<const Kernova::Platform::FileManagerReveal>(Kernova::Platform::FileManagerReveal::desktop());
    return *m_fileManager;
}
