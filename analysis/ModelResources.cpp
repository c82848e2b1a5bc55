#include "analysis/ModelResources.h"

#include <QtGlobal>

#include <mutex>

// The resource initialiser lives outside any namespace.
static void initModelsResource()
{
    Q_INIT_RESOURCE(models);
}

namespace Kernova {

void initModelResources()
{
    static std::once_flag once;
    std::call_once(once, initModelsResource);
}

}  // namespace Kernova
