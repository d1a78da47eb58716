/*
 * Checks shared ownership through counted handles, and the text objects held by them. The handle
 * cases give each object a pointer to a local counter that its destructor increments, so the test
 * can read after a copy, move, assignment or reset whether the object died, and how often. Those
 * counters are declared before the handles because locals are destroyed in reverse order and the
 * last handle still writes to them. The text cases compare bytes and handle identity instead.
 */
#include "core/types/support/rc.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "core/types/support/shared_text.h"

namespace qel::types {
namespace {

// Takes make and destroy_shared from RcHeapObject: adopting the new object raises its count from 0
// to 1, and the last handle deletes it.
class Tracked final : public RcHeapObject<Tracked> {
 public:
  Tracked(int payload, int* destroyed) : payload(payload), destroyed_(destroyed) {}
  ~Tracked() { ++*destroyed_; }
  int payload;

 private:
  int* destroyed_;
};

TEST(Rc, CountsHoldersAndDestroysWithTheLast) {
  int destroyed = 0;
  Rc<Tracked> first = Tracked::make(5, &destroyed);
  EXPECT_EQ(first->reference_count(), 1u);
  EXPECT_TRUE(first.is_unique());
  {
    Rc<Tracked> second = first;
    EXPECT_EQ(first->reference_count(), 2u);
    EXPECT_FALSE(first.is_unique());
    EXPECT_FALSE(second.is_unique());
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->payload, 5);
  }
  EXPECT_TRUE(first.is_unique());
  EXPECT_EQ(destroyed, 0);
  first.reset();
  EXPECT_FALSE(first);
  EXPECT_EQ(destroyed, 1);
  first.reset();  // resetting an empty handle does nothing
  EXPECT_EQ(destroyed, 1);
}

TEST(Rc, MovesTransferWithoutCounting) {
  int destroyed = 0;
  Rc<Tracked> source = Tracked::make(1, &destroyed);
  Tracked* object = source.get();
  Rc<Tracked> target = std::move(source);
  EXPECT_FALSE(source);  // NOLINT: moved-from handles are empty by contract
  // An empty handle is not unique, so callers can ask without a null check first.
  EXPECT_FALSE(source.is_unique());
  EXPECT_EQ(target.get(), object);
  EXPECT_TRUE(target.is_unique());

  Rc<Tracked> other = Tracked::make(2, &destroyed);
  other = std::move(target);  // releases the object `other` held
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(other.get(), object);
  EXPECT_TRUE(other.is_unique());
}

TEST(Rc, AssignmentReleasesTheOldObjectAndSurvivesSelfAssignment) {
  int destroyed = 0;
  Rc<Tracked> a = Tracked::make(1, &destroyed);
  Rc<Tracked> b = Tracked::make(2, &destroyed);
  a = b;
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(b->reference_count(), 2u);
  // Refers to a itself. Assignment first builds a temporary handle, raising the count from 2 to 3,
  // then swaps and drops it, so the object is never freed midway and the count returns to 2.
  const Rc<Tracked>& alias = a;
  a = alias;
  EXPECT_EQ(a->payload, 2);
  EXPECT_EQ(a->reference_count(), 2u);
  a.swap(b);
  EXPECT_EQ(a, b);
  Rc<Tracked> empty;
  a = empty;
  EXPECT_FALSE(a);
  EXPECT_TRUE(b.is_unique());
  EXPECT_FALSE(empty.is_unique());
}

// Supplies its own destroy_shared, which deletes through Base; only the virtual destructor makes
// the derived part run as well.
class Base : public RcCounted {
 public:
  explicit Base(int* destroyed) : destroyed_(destroyed) {}
  virtual ~Base() { ++*destroyed_; }
  void destroy_shared() const noexcept { delete this; }

 private:
  int* destroyed_;
};

class Derived final : public Base {
 public:
  Derived(int* destroyed, int* derived_destroyed)
      : Base(destroyed), derived_destroyed_(derived_destroyed) {}
  ~Derived() override { ++*derived_destroyed_; }

 private:
  int* derived_destroyed_;
};

TEST(Rc, UpcastKeepsTheCountAndDestroysThroughTheVirtualDestructor) {
  int destroyed = 0;
  int derived_destroyed = 0;
  Rc<Derived> derived = Rc<Derived>::adopt(new Derived(&destroyed, &derived_destroyed));
  Rc<Derived> kept = derived;
  // The converting constructor releases the pointer without lowering the count, so kept and base
  // account for the 2 checked below.
  Rc<Base> base = std::move(derived);
  EXPECT_FALSE(derived);  // NOLINT: the conversion takes over the moved handle's reference
  EXPECT_EQ(base->reference_count(), 2u);
  kept.reset();
  EXPECT_TRUE(base.is_unique());
  base.reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(derived_destroyed, 1);
}

TEST(SharedText, HoldsItsOwnCopyOfTheBytes) {
  // The NUL case needs its length spelled out, 3 + 1 + 6 = 10 bytes, or the text would end at the
  // NUL.
  struct Case {
    std::string text;
  } cases[] = {{""},
               {"a"},
               {"key"},
               {std::string("nul\0inside", 10)},
               {std::string(100'000, 'z')},
               {"\xc3\x9f und \xce\xa3"}};
  for (const Case& c : cases) {
    std::string source = c.text;
    const SharedTextPtr text = shared_text(source);
    // Overwrites the source at the same length, so a text that merely pointed into it would now
    // show '#' characters.
    source.assign(source.size(), '#');
    EXPECT_EQ(text->view(), c.text);
    EXPECT_EQ(text->size(), c.text.size());
    EXPECT_EQ(std::string_view(text->data(), text->size()), c.text);
    EXPECT_TRUE(text.is_unique());
  }
}

TEST(SharedText, CopiesShareOneAllocation) {
  const SharedTextPtr text = shared_text("shared");
  SharedTextPtr copy = text;
  EXPECT_EQ(copy.get(), text.get());
  EXPECT_EQ(text->reference_count(), 2u);
  copy.reset();
  EXPECT_TRUE(text.is_unique());
  const SharedTextPtr equal_but_new = shared_text("shared");
  // Equal bytes do not make handles equal: a second call allocates a new object, and handles
  // compare by address.
  EXPECT_NE(equal_but_new, text);
  EXPECT_EQ(equal_but_new->view(), text->view());
}

}  // namespace
}  // namespace qel::types
