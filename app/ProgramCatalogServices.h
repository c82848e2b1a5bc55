#pragma once

#include "catalog/model/CatalogServices.h"

// The catalogue model's services of this program: the process's database,
// activation engine, collection store and background jobs, and the global
// thread pool. The
// composition root builds the model with them; the view tests and the
// screenshot tool build theirs the same way.
CatalogServices programCatalogServices();
