#include "core/engine/schema/validator_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/schema/schema_test_support.h"

namespace qel::engine {
namespace {

using testing::parse_json;

types::SharedJson schema_of(const char* text) { return types::SharedJson(parse_json(text)); }

const types::SharedJson string_schema = schema_of(R"({"type":"string"})");
const types::SharedJson number_schema = schema_of(R"({"type":"number"})");

bool accepts(const std::shared_ptr<const JsonSchema>& validator, const char* instance) {
  return validator->validate(parse_json(instance)).has_value();
}

TEST(ValidatorCache, CompilesOnceAndSharesTheValidator) {
  ValidatorCache cache;
  auto first = cache.get_validator("node", "Request", string_schema);
  ASSERT_TRUE(first.has_value());
  // An equal schema read again (another value, same content) finds the same entry.
  auto again = cache.get_validator("node", "Request", schema_of(R"({"type":"string"})"));
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(first->get(), again->get());
  EXPECT_EQ(cache.size(), 1u);
}

// The id and name are kept apart, and the schema is part of the key: a nested decision's node
// with the same id and name but another schema is checked against its own schema.
TEST(ValidatorCache, EachValidatorServesOnlyItsOwnSchema) {
  struct Row {
    const char* id;
    const char* name;
    const types::SharedJson* schema;
    const char* accepted;
    const char* refused;
  };
  const Row rows[] = {
      {"ab", "c", &string_schema, R"("text")", "1"},
      {"a", "bc", &number_schema, "1", R"("text")"},
      {"node", "Request", &string_schema, R"("text")", "1"},
      {"node", "Request", &number_schema, "1", R"("text")"},
      {"", "", &string_schema, R"("text")", "1"},
  };
  ValidatorCache cache;
  for (int round = 0; round < 2; ++round) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.id) + "/" + row.name);
      auto validator = cache.get_validator(row.id, row.name, *row.schema);
      ASSERT_TRUE(validator.has_value());
      EXPECT_TRUE(accepts(*validator, row.accepted));
      EXPECT_FALSE(accepts(*validator, row.refused));
    }
  }
  EXPECT_EQ(cache.size(), std::size(rows));
}

// A compile failure is returned each time and stored nowhere; the cache keeps working.
TEST(ValidatorCache, CompileFailuresAreValuesAndLeaveTheCacheUsable) {
  ValidatorCache cache;
  const types::SharedJson invalid = schema_of(R"({"type":5})");
  for (int i = 0; i < 3; ++i) {
    auto failed = cache.get_validator("bad", "Bad", invalid);
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().display().find("Invalid JSON Schema"), std::string::npos);
    auto good = cache.get_validator("good", "Good", string_schema);
    ASSERT_TRUE(good.has_value());
    EXPECT_TRUE(accepts(*good, R"("x")"));
  }
  EXPECT_EQ(cache.size(), 1u);
}

// Many threads on one cache, each with its own schema values for keys they share: every
// validator handed out validates with the right schema, and equal schemas end in one entry.
TEST(ValidatorCache, ThreadsShareOneCache) {
  ValidatorCache cache;
  constexpr int thread_count = 8;
  constexpr int rounds = 300;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    threads.emplace_back([&cache, &wrong, t] {
      // Values of each thread's own, equal in content to the other threads' ones.
      const types::SharedJson strings = schema_of(R"({"type":"string"})");
      const types::SharedJson numbers = schema_of(R"({"type":"number"})");
      const types::SharedJson invalid = schema_of(R"({"minLength":-1})");
      for (int round = 0; round < rounds; ++round) {
        const std::string id = "node" + std::to_string((round + t) % 5);
        const bool as_string = (round + t) % 2 == 0;
        auto validator = cache.get_validator(id, "Name", as_string ? strings : numbers);
        if (!validator || accepts(*validator, R"("x")") != as_string ||
            accepts(*validator, "1") == as_string) {
          ++wrong;
        }
        if (round % 50 == 0 && cache.get_validator(id, "Name", invalid).has_value()) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(cache.size(), 10u);  // five ids, two schemas each
}

}  // namespace
}  // namespace qel::engine
