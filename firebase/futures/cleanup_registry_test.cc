/*
 * Tests CleanupRegistry's run order, single run, unregistering, cleanup at destruction, and owner
 * lookup. TrackedObject records each cleanup in a shared vector. It can also unregister itself, so
 * both ways an entry leaves objects_ get exercised.
 */
#include "firebase/futures/cleanup_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace firebase {
namespace {

struct TrackedObject {
  std::vector<TrackedObject*>* cleaned;
  CleanupRegistry* registry;
  bool unregister_itself;
};

// Logs the object, then unregisters it only when asked. Otherwise CleanupAll has to erase the
// entry after the call, or its loop would never end.
void CleanUp(void* object) {
  auto* tracked = static_cast<TrackedObject*>(object);
  tracked->cleaned->push_back(tracked);
  if (tracked->unregister_itself) tracked->registry->UnregisterObject(object);
}

// Does nothing. It is registered only so that a later registration can be seen replacing it.
void Other(void* object) {}

TEST(CleanupRegistryTest, RunsEveryObjectOnceByAddressOrder) {
  CleanupRegistry registry;
  std::vector<TrackedObject*> cleaned;
  // Elements of one array, so their addresses rise with the index. Registering index 2 first shows
  // that the run order follows address, not registration order.
  TrackedObject objects[3] = {{&cleaned, &registry, true},
                              {&cleaned, &registry, false},
                              {&cleaned, &registry, true}};
  registry.RegisterObject(&objects[2], CleanUp);
  registry.RegisterObject(&objects[0], Other);
  registry.RegisterObject(&objects[0], CleanUp);  // Replaces Other.
  registry.RegisterObject(&objects[1], CleanUp);
  EXPECT_FALSE(registry.cleaned_up());
  registry.CleanupAll();
  // objects[1] does not unregister itself, yet it appears exactly once. objects[0] appears, so
  // CleanUp did replace Other.
  EXPECT_EQ(cleaned, (std::vector<TrackedObject*>{&objects[0], &objects[1],
                                                  &objects[2]}));
  EXPECT_TRUE(registry.cleaned_up());

  // A second run does nothing, even for objects registered since.
  registry.RegisterObject(&objects[0], CleanUp);
  // cleaned_up_ is already set, so the newly registered objects[0] stays in the list but is never
  // run.
  registry.CleanupAll();
  EXPECT_EQ(cleaned.size(), 3u);
}

TEST(CleanupRegistryTest, UnregisteredObjectsAreNotCleaned) {
  std::vector<TrackedObject*> cleaned;
  {
    CleanupRegistry registry;
    TrackedObject object{&cleaned, &registry, true};
    registry.RegisterObject(&object, CleanUp);
    // The registry's destructor then runs CleanupAll over an empty list.
    registry.UnregisterObject(&object);
  }
  EXPECT_TRUE(cleaned.empty());
}

TEST(CleanupRegistryTest, DestructionRunsWhatIsLeft) {
  std::vector<TrackedObject*> cleaned;
  // registry starts null and is set once the registry exists inside the inner scope.
  TrackedObject object{&cleaned, nullptr, false};
  {
    CleanupRegistry registry;
    object.registry = &registry;
    registry.RegisterObject(&object, CleanUp);
  }
  // Nothing called CleanupAll, so the destructor ran CleanUp.
  EXPECT_EQ(cleaned, std::vector<TrackedObject*>{&object});
}

TEST(CleanupRegistryTest, OwnerLookup) {
  int owner = 0;
  int other_owner = 0;
  EXPECT_EQ(CleanupRegistry::FindByOwner(&owner), nullptr);
  {
    CleanupRegistry first;
    first.RegisterOwner(&owner);
    // other_owner is published too, to show that the destructor withdraws every key it still owns.
    first.RegisterOwner(&other_owner);
    EXPECT_EQ(CleanupRegistry::FindByOwner(&owner), &first);
    {
      // A later registry published under the same owner replaces the first.
      CleanupRegistry second;
      second.RegisterOwner(&owner);
      EXPECT_EQ(CleanupRegistry::FindByOwner(&owner), &second);
      // The first no longer withdraws a key that names another registry.
      first.UnregisterOwner(&owner);
      EXPECT_EQ(CleanupRegistry::FindByOwner(&owner), &second);
    }
    // second's destructor withdrew owner, which still named it. first had already dropped owner
    // from its own list.
    EXPECT_EQ(CleanupRegistry::FindByOwner(&owner), nullptr);
    EXPECT_EQ(CleanupRegistry::FindByOwner(&other_owner), &first);
  }
  // first's destructor withdrew other_owner.
  EXPECT_EQ(CleanupRegistry::FindByOwner(&other_owner), nullptr);
}

}  // namespace
}  // namespace firebase
