// A collection's faces over one activation of their file.
#include "activation/RemovedFileDeactivation.h"
#include "tests/activation/ActivationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Kernova::Test;

namespace {

// Checks that faces of one collection file share a single load of that file. The tests activate
// faces by key, the bare path for face 0 and the path plus "#n" for a later one, then set the
// engine's answer per face against the session table's load count per file. That count has to stay
// at 1 while some face is active and drop to 0 with the last one. The last test goes by file path
// through deactivateRemovedFiles instead of by key.
bool listed(FontActivator& engine, const std::string& key)
{
    const auto active = engine.getActiveFonts();
    return std::find(active.begin(), active.end(), key) != active.end();
}

}  // namespace

TEST(CollectionFacesActivation, OneLinkForAnyFacesAndGoneWithTheLast)
{
    FakeEngine f;
    const std::string path =
        f.font("Set.ttc", {{u"One", u"One", false}, {u"Two", u"Two", false}, {u"Three", u"Three", false}});
    // The number is zero-based, so "#1" is the second face in the list above, Two, and "#2" is
    // Three.
    const std::string second = path + "#1";
    const std::string third = path + "#2";
    std::string error;

    // Face 1 goes first on purpose: it must be possible to activate it without face 0, while the
    // load is still counted under the bare path.
    ASSERT_TRUE(f.engine->activateFont(second, error)) << error;
    EXPECT_EQ(f.table->loadCount(path), 1) << "the file itself is loaded";
    EXPECT_TRUE(f.engine->isFontActive(second));
    EXPECT_FALSE(f.engine->isFontActive(path)) << "face 0 was not asked for";
    EXPECT_FALSE(f.engine->isFontActive(third));
    EXPECT_TRUE(listed(*f.engine, second));
    EXPECT_FALSE(listed(*f.engine, path));

    ASSERT_TRUE(f.engine->activateFont(third, error)) << error;
    EXPECT_EQ(f.table->loadCount(path), 1) << "a second face links nothing more";
    EXPECT_TRUE(f.engine->isFontActive(third));

    ASSERT_TRUE(f.engine->deactivateFont(second, error)) << error;
    EXPECT_FALSE(f.engine->isFontActive(second));
    EXPECT_TRUE(f.engine->isFontActive(third));
    EXPECT_EQ(f.table->loadCount(path), 1) << "another face is still active";

    ASSERT_TRUE(f.engine->deactivateFont(third, error)) << error;
    EXPECT_FALSE(f.engine->isFontActive(third));
    EXPECT_EQ(f.table->loadCount(path), 0) << "the last active face unloads the file";
    EXPECT_TRUE(f.engine->getActiveFonts().empty());
}

TEST(CollectionFacesActivation, TheFirstFaceIsKeyedByThePathAlone)
{
    // Face 0 keeps the plain path (catalogues and state of older builds name
    // it so); deactivating it keeps the other faces.
    FakeEngine f;
    const std::string path = f.font("Pair.ttc", {{u"A", u"A", false}, {u"B", u"B", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(path, error));
    ASSERT_TRUE(f.engine->activateFont(path + "#1", error));
    EXPECT_TRUE(f.engine->isFontActive(path));
    EXPECT_TRUE(f.engine->isFontActive(path + "#1"));

    ASSERT_TRUE(f.engine->deactivateFont(path, error));
    EXPECT_FALSE(f.engine->isFontActive(path));
    EXPECT_TRUE(f.engine->isFontActive(path + "#1"));
    // The key just deactivated is the same string the table counts by, so this shows that only
    // face 0 was dropped and that face 1 still holds the load.
    EXPECT_EQ(f.table->loadCount(path), 1);
    EXPECT_EQ(f.engine->getActiveFonts(), std::vector<std::string>{path + "#1"});
}

TEST(CollectionFacesActivation, ARemovedCollectionFileLosesEveryActiveFace)
{
    // The watcher, the Trash and uninstalling name the file: every active
    // face of it goes, and the file's one link with them.
    FakeEngine f;
    const std::string path =
        f.font("Trio.ttc", {{u"One", u"One", false}, {u"Two", u"Two", false}, {u"Three", u"Three", false}});
    const std::string plain = f.font("Plain.ttf");
    const std::string idle = f.font("Idle.ttc", {{u"A", u"A", false}, {u"B", u"B", false}});
    std::string error;
    ASSERT_TRUE(f.engine->activateFont(path + "#1", error)) << error;
    ASSERT_TRUE(f.engine->activateFont(path + "#2", error)) << error;
    ASSERT_TRUE(f.engine->activateFont(plain, error)) << error;

    // The result is 1 although two faces go, because both belong to one file. The idle collection
    // has no active face and adds nothing.
    EXPECT_EQ(Kernova::deactivateRemovedFiles(*f.engine, {path, idle}), 1);
    EXPECT_FALSE(f.engine->isFontActive(path + "#1"));
    EXPECT_FALSE(f.engine->isFontActive(path + "#2"));
    EXPECT_EQ(f.table->loadCount(path), 0);
    EXPECT_EQ(f.engine->getActiveFonts(), std::vector<std::string>{plain}) << "other files stay active";
}
