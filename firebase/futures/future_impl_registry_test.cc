/*
 * Tests that the process-wide registry keys APIs by owner address and honours the result count
 * only when it creates an API. Deleting an owner's API leaves its futures reading as invalid,
 * deleting twice does nothing, and the next request under that owner builds a fresh API.
 */
#include "firebase/futures/future_impl_registry.h"

#include <gtest/gtest.h>

namespace firebase {
namespace {

TEST(FutureImplRegistryTest, OneApiPerOwnerUntilDeleted) {
  // The registry compares addresses, not text, so two static arrays give two stable, distinct
  // keys.
  static const char kOwner[] = "owner";
  static const char kOtherOwner[] = "other owner";
  ReferenceCountedFutureImpl* impl =
      FutureImplRegistry::GetOrCreateFutureImpl(kOwner, 1);
  ASSERT_NE(impl, nullptr);
  EXPECT_EQ(impl->last_result_count(), 1u);
  // The count only matters when the API is created.
  EXPECT_EQ(FutureImplRegistry::GetInstance()->GetOrCreateFutureImpl(kOwner, 3),
            impl);
  ReferenceCountedFutureImpl* other =
      FutureImplRegistry::GetOrCreateFutureImpl(kOtherOwner, 2);
  EXPECT_NE(other, impl);
  EXPECT_EQ(other->last_result_count(), 2u);

  Future<int> future(impl, impl->AllocFuture<int>(0));
  EXPECT_EQ(future.status(), kFutureStatusPending);
  // Destroying the API detaches the Future's handle, so the status reads invalid instead of
  // reaching freed state.
  FutureImplRegistry::DeleteFutureImpl(kOwner);
  EXPECT_EQ(future.status(), kFutureStatusInvalid);
  FutureImplRegistry::DeleteFutureImpl(kOwner);  // Nothing left to delete.

  // Same owner address, new API: it is built with 4, while the other owner's API stays as it was
  // and again ignores the count passed.
  ReferenceCountedFutureImpl* fresh =
      FutureImplRegistry::GetOrCreateFutureImpl(kOwner, 4);
  EXPECT_EQ(fresh->last_result_count(), 4u);
  EXPECT_EQ(FutureImplRegistry::GetOrCreateFutureImpl(kOtherOwner, 1), other);
  // The registry is never destroyed, so entries left here would carry over into later tests.
  FutureImplRegistry::DeleteFutureImpl(kOwner);
  FutureImplRegistry::DeleteFutureImpl(kOtherOwner);
}

}  // namespace
}  // namespace firebase
