#include "library/DirectoryWatcher.h"
#include "tests/library/LibraryTestSupport.h"
TEST(Placeholder, Build) {}
