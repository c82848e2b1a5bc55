#pragma once

// The organisation store lives with the rest of library organisation.
#include "catalog/organisation/CollectionStore.h"
