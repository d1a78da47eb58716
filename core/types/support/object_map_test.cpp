/*
 * Exercises a map from shared text keys to values that iterates in insertion order, comparing it
 * with expected key lists built independently as plain string vectors. Most cases fill a map with
 * key0..key{n-1}, apply one operation, then check both the iteration order and the lookup of
 * single keys, so the entry sequence and the key search are verified apart. The parameterized
 * cases repeat this for sizes from 0 to 1000, while the rest set up their own contents. Each test
 * builds its own maps, so nothing carries over between them.
 */
#include "core/types/support/object_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/types/support/shared_text.h"

namespace qel::types {
namespace {

using Map = ObjectMap<int>;

// Copies the key bytes into owned strings, so the list stays valid after the map is changed or
// destroyed.
std::vector<std::string> keys_in_order(const Map& map) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : map) {
    keys.emplace_back(key->view());
  }
  return keys;
}

std::string key_of(int i) { return "key" + std::to_string(i); }

// Keys key0..key{n-1} holding 0..n-1, inserted in that order.
Map counting_map(int n) {
  Map map;
  for (int i = 0; i < n; ++i) {
    map.insert(shared_text(key_of(i)), i);
  }
  return map;
}

std::vector<std::string> counting_keys(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    keys.push_back(key_of(i));
  }
  return keys;
}

// Sizes on both sides of the point where a map stops scanning and starts indexing its keys: up
// to 16 entries it scans, the 17th builds the index.
class ObjectMapSizes : public ::testing::TestWithParam<int> {};

// Size 0 skips the per-key loops, so what follows them must also hold for a map that never had an
// entry.
INSTANTIATE_TEST_SUITE_P(AroundTheSmallMapSize, ObjectMapSizes,
                         ::testing::Values(0, 1, 8, 15, 16, 17, 18, 33, 100, 1000));

TEST_P(ObjectMapSizes, KeepsInsertionOrderAndFindsEveryKey) {
  const int n = GetParam();
  const Map map = counting_map(n);
  EXPECT_EQ(map.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(map.empty(), n == 0);
  EXPECT_EQ(keys_in_order(map), counting_keys(n));
  for (int i = 0; i < n; ++i) {
    const int* found = map.find(key_of(i));
    ASSERT_NE(found, nullptr) << key_of(i);
    EXPECT_EQ(*found, i);
  }
  EXPECT_EQ(map.find("absent"), nullptr);
  // key_of(n) is the first key not inserted: with n = 16 the map holds key0 to key15, and key16
  // must be absent.
  EXPECT_FALSE(map.contains(key_of(n)));
  EXPECT_FALSE(map.contains(""));
}

TEST_P(ObjectMapSizes, ReplacingGivesBackTheOldValueAndKeepsThePosition) {
  const int n = GetParam();
  Map map = counting_map(n);
  for (int i = 0; i < n; ++i) {
    // insert hands back the value it displaced. Old values stay below 1000 and new ones start
    // there, so even at n = 1000 the two ranges (0..999 and 1000..1999) cannot be confused.
    EXPECT_EQ(map.insert(shared_text(key_of(i)), 1000 + i), std::optional<int>(i));
  }
  EXPECT_EQ(map.size(), static_cast<std::size_t>(n));
  EXPECT_EQ(keys_in_order(map), counting_keys(n));
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(*map.find(key_of(i)), 1000 + i);
  }
}

// A run of pairs inserted at once ends as inserting them one by one does, into an empty map
// and into one that already holds keys: a repeated key keeps its first place and its last value.
TEST_P(ObjectMapSizes, InsertingARunEqualsInsertingEachPair) {
  const int n = GetParam();
  // The starting map is empty, small enough to scan, or already indexed. With 20 held and n = 18,
  // each pair of the run replaces an existing key.
  for (const int held : {0, 3, 20}) {
    std::vector<std::pair<SharedTextPtr, int>> run;
    for (int i = 0; i < n; ++i) {
      run.emplace_back(shared_text(key_of(i)), i);
      // Every fifth step repeats a key already in the run, since i / 2 is never above i: i = 10
      // adds key5 again with 1010, so key5 must stay in its first place and end with 1010.
      if (i % 5 == 0) {
        run.emplace_back(shared_text(key_of(i / 2)), 1000 + i);
      }
    }
    Map one_by_one = counting_map(held);
    // This loop must come first: it only reads the run and leaves it whole, while insert_moved
    // below is free to move from the pairs.
    for (const auto& [key, value] : run) {
      one_by_one.insert(key, value);
    }
    Map at_once = counting_map(held);
    at_once.insert_moved(run.begin(), run.end());
    EXPECT_EQ(keys_in_order(at_once), keys_in_order(one_by_one)) << "held " << held;
    // Stops the test on a size mismatch, because the loop below dereferences find without a null
    // check.
    ASSERT_EQ(at_once.size(), one_by_one.size());
    for (const auto& [key, value] : one_by_one) {
      EXPECT_EQ(*at_once.find(key->view()), value) << key->view();
    }
  }
}

TEST_P(ObjectMapSizes, RemovingEveryOtherKeyKeepsTheOrderOfTheRest) {
  const int n = GetParam();
  Map map = counting_map(n);
  std::vector<std::string> kept;
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      EXPECT_EQ(map.remove(key_of(i)), std::optional<int>(i));
    } else {
      kept.push_back(key_of(i));
    }
  }
  EXPECT_EQ(map.size(), kept.size());
  EXPECT_EQ(keys_in_order(map), kept);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(map.contains(key_of(i)), i % 2 == 1) << key_of(i);
  }
  // key0 went in the first step above, or never existed when n = 0; either way remove reports
  // nothing.
  EXPECT_EQ(map.remove(key_of(0)), std::nullopt);
}

TEST_P(ObjectMapSizes, RemovingMostKeysSqueezesTheHolesAndStaysUsable) {
  const int n = GetParam();
  Map map = counting_map(n);
  // Remove from the front, so the holes outnumber the entries and get squeezed out on the way.
  const int keep_from = n - n / 4;
  // Integer division leaves a tail of n / 4 keys: for n = 18 key14 to key17 stay, for n = 0 or 1
  // none do.
  for (int i = 0; i < keep_from; ++i) {
    ASSERT_EQ(map.remove(key_of(i)), std::optional<int>(i));
  }
  std::vector<std::string> expected;
  for (int i = keep_from; i < n; ++i) {
    expected.push_back(key_of(i));
    EXPECT_EQ(*map.find(key_of(i)), i);
  }
  EXPECT_EQ(keys_in_order(map), expected);
  // A removed key comes back at the end; new keys follow it.
  map.insert(shared_text(key_of(0)), -1);
  map.insert(shared_text("new"), -2);
  expected.push_back(key_of(0));
  expected.push_back("new");
  EXPECT_EQ(keys_in_order(map), expected);
  // The value -1 shows that lookup reaches the re-inserted entry and not the removed one, which
  // held 0.
  EXPECT_EQ(*map.find(key_of(0)), -1);
  EXPECT_EQ(map.size(), expected.size());
}

TEST_P(ObjectMapSizes, RemovingEverythingLeavesAnEmptyUsableMap) {
  const int n = GetParam();
  Map map = counting_map(n);
  for (int i = n - 1; i >= 0; --i) {
    ASSERT_TRUE(map.remove(key_of(i)).has_value());
  }
  EXPECT_TRUE(map.empty());
  // A size of zero would not show that iteration passes over removed entries, so the iterators are
  // compared too.
  EXPECT_EQ(map.begin(), map.end());
  map.insert(shared_text("again"), 1);
  EXPECT_EQ(keys_in_order(map), std::vector<std::string>{"again"});
}

TEST_P(ObjectMapSizes, CopiesHoldEqualContentsAndChangeIndependently) {
  const int n = GetParam();
  Map original = counting_map(n);
  original.remove(key_of(0));  // a copy starts without the original's holes
  Map copy = original;
  EXPECT_EQ(keys_in_order(copy), keys_in_order(original));
  for (const auto& [key, value] : original) {
    ASSERT_NE(copy.find(key->view()), nullptr);
    EXPECT_EQ(*copy.find(key->view()), value);
  }
  copy.insert(shared_text("only in the copy"), 1);
  // key1 exists only from two entries on. Writing -1 through the copy must leave the original's 1,
  // as values are separate even though the key texts are shared.
  if (n > 1) {
    *copy.find(key_of(1)) = -1;
    EXPECT_EQ(*original.find(key_of(1)), 1);
  }
  EXPECT_FALSE(original.contains("only in the copy"));

  // The target's three entries must vanish, so with n = 0 it ends up empty.
  Map assigned = counting_map(3);
  assigned = original;
  EXPECT_EQ(keys_in_order(assigned), keys_in_order(original));
}

TEST_P(ObjectMapSizes, MovedFromMapsAreEmptyAndUsable) {
  const int n = GetParam();
  Map source = counting_map(n);
  Map target = std::move(source);
  EXPECT_EQ(keys_in_order(target), counting_keys(n));
  EXPECT_EQ(source.size(), 0u);  // NOLINT: checking the moved-from state on purpose
  EXPECT_EQ(source.begin(), source.end());
  // From n = 17 on the source had an index, so this insert and the remove below also check that no
  // stale index survives the move.
  source.insert(shared_text("fresh"), 1);
  EXPECT_EQ(source.size(), 1u);
  EXPECT_EQ(source.remove("fresh"), std::optional<int>(1));
  EXPECT_TRUE(source.empty());

  // Twenty entries make the target indexed before it takes over contents that may be small or
  // empty.
  Map assigned = counting_map(20);
  assigned = std::move(target);
  EXPECT_EQ(keys_in_order(assigned), counting_keys(n));
  EXPECT_TRUE(target.empty());  // NOLINT
}

TEST_P(ObjectMapSizes, ReserveNeverLosesEntries) {
  const int n = GetParam();
  // 0 and 9 can ask for less than the map holds, such as 9 at n = 100, and must not drop entries.
  // 20 is past the scanning limit even when few entries exist, and 5000 exceeds every tested size.
  for (const std::size_t reserved :
       {std::size_t{0}, std::size_t{9}, std::size_t{20}, std::size_t{5000}}) {
    Map map = counting_map(n);
    map.reserve(reserved);
    map.insert(shared_text("after"), -1);
    std::vector<std::string> expected = counting_keys(n);
    expected.push_back("after");
    EXPECT_EQ(keys_in_order(map), expected) << "reserve " << reserved;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(*map.find(key_of(i)), i);
    }
  }
}

TEST(ObjectMap, CopiesShareTheKeyTexts) {
  const SharedTextPtr key = shared_text("k");
  Map original;
  original.insert(key, 1);
  const Map copy = original;
  // The three holders are the local handle, the original's entry and the copy's entry.
  EXPECT_EQ(key->reference_count(), 3u);
  // Handles compare by object address, so this proves the same allocation and not merely equal
  // text.
  EXPECT_EQ((*copy.begin()).first, key);
}

// Small maps and those past the scanned size (indexed): the kept entries in order, each found.
TEST(ObjectMap, CopyIfKeepsTheAcceptedEntriesInOrder) {
  for (const int size : {5, 40}) {
    Map original = counting_map(size);
    // The value 3 is odd and would pass the predicate, so its absence shows that removed entries
    // are skipped. Size 5 leaves just key1; size 40 leaves 19 keys, enough for the result to be
    // indexed too.
    original.remove(key_of(3));
    const Map odd = Map::copy_if(original, [](int value) { return value % 2 == 1; });
    std::vector<std::string> expected;
    for (int i = 1; i < size; i += 2) {
      if (i != 3) expected.push_back(key_of(i));
    }
    EXPECT_EQ(keys_in_order(odd), expected) << size;
    EXPECT_EQ(odd.size(), expected.size());
    for (int i = 0; i < size; ++i) {
      const int* found = odd.find(key_of(i));
      EXPECT_EQ(found != nullptr, i % 2 == 1 && i != 3) << i;
      if (found != nullptr) {
        EXPECT_EQ(*found, i);
      }
    }
  }
}

TEST(ObjectMap, EntryCreatesOnlyWhenVacant) {
  for (const int n : {0, 8, 16, 50}) {  // at 16 the vacant entry is the one that builds the index
    Map map = counting_map(n);
    int made = 0;
    // Counts its calls, so the test can tell a created entry from one that was found.
    auto make_vacant = [&made] {
      ++made;
      return 77;
    };
    // The returned reference must point at the stored value even when this insertion builds the
    // index; the write of 78 below is checked through find.
    int& created = map.entry("vacant", make_vacant);
    EXPECT_EQ(created, 77);
    EXPECT_EQ(made, 1);
    created = 78;
    EXPECT_EQ(*map.find("vacant"), 78);
    EXPECT_EQ(keys_in_order(map).back(), "vacant");
    if (n > 0) {
      int& existing = map.entry(key_of(0), make_vacant);
      EXPECT_EQ(existing, 0);
      EXPECT_EQ(&existing, map.find(key_of(0)));
    }
    // Getting 78 and not 77 shows that the existing value was returned without calling the
    // factory.
    EXPECT_EQ(map.entry("vacant", make_vacant), 78);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(map.size(), static_cast<std::size_t>(n) + 1);
  }
}

TEST(ObjectMap, KeysAreComparedByBytes) {
  Map map;
  // The explicit length keeps the bytes after the NUL; without it the string would end there and
  // equal the key "a" inserted next.
  const std::string with_nul("a\0b", 3);
  map.insert(shared_text(with_nul), 1);
  map.insert(shared_text("a"), 2);
  map.insert(shared_text(""), 3);
  map.insert(shared_text("A"), 4);
  EXPECT_EQ(map.size(), 4u);
  EXPECT_EQ(*map.find(with_nul), 1);
  EXPECT_EQ(*map.find("a"), 2);
  EXPECT_EQ(*map.find(""), 3);
  EXPECT_EQ(*map.find("A"), 4);
  // Differs from the stored key only after the NUL, so a comparison that stopped there would
  // wrongly match.
  EXPECT_EQ(map.find(std::string("a\0c", 3)), nullptr);
}

TEST(ObjectMap, HundredThousandKeys) {
  constexpr int n = 100'000;
  Map map;
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(map.insert(shared_text(key_of(i)), i), std::nullopt);
  }
  ASSERT_EQ(map.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int* found = map.find(key_of(i));
    ASSERT_NE(found, nullptr) << key_of(i);
    ASSERT_EQ(*found, i);
    ASSERT_FALSE(map.contains("other" + std::to_string(i)));
  }
  // Removes 0, 3, ... 99999, which is 33334 keys, and leaves 66666.
  for (int i = 0; i < n; i += 3) {
    ASSERT_EQ(map.remove(key_of(i)), std::optional<int>(i));
  }
  int expected_next = 1;
  std::size_t seen = 0;
  for (const auto& [key, value] : map) {
    // Survivors run 1, 2, 4, 5, 7 and so on. One step past a multiple of three is enough, since
    // the next number is never another.
    if (expected_next % 3 == 0) {
      ++expected_next;
    }
    ASSERT_EQ(value, expected_next);
    ASSERT_EQ(key->view(), key_of(expected_next));
    ++expected_next;
    ++seen;
  }
  // Catches entries missing at the end, which the loop above would not notice.
  EXPECT_EQ(seen, map.size());
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(map.contains(key_of(i)), i % 3 != 0) << key_of(i);
  }
}

TEST(ObjectMap, IterationGivesMutableValues) {
  Map map = counting_map(12);
  // The binding copies what the iterator yields, so the multiplication reaches the map only
  // because the value part is a reference.
  for (auto [key, value] : map) {
    value *= 10;
  }
  int i = 0;
  for (const auto& [key, value] : map) {
    // The macro evaluates its arguments once, so the increment inside it is sound.
    EXPECT_EQ(value, 10 * i++);
  }
}

}  // namespace
}  // namespace qel::types
