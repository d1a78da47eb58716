#include "core/types/decision/content_size.h"

#include <gtest/gtest.h>

#include <string>

#include "core/types/decision/decision_reader.h"

namespace qel::types {
namespace {

std::string table_document(int rules, std::size_t cell_length) {
  std::string text =
      R"({"nodes":[{"id":"t","name":"T","type":"decisionTableNode","content":{"hitPolicy":"first",)"
      R"("inputs":[{"id":"i1","name":"A","field":"a"}],"outputs":[{"id":"o1","name":"G","field":"g"}],"rules":[)";
  for (int rule = 0; rule < rules; ++rule) {
    if (rule > 0) text += ',';
    text += R"({"_id":"r)" + std::to_string(rule) + R"(","i1":")" + std::string(cell_length, 'x') +
            R"(","o1":"1"})";
  }
  text += R"(]}}],"edges":[]})";
  return text;
}

std::size_t bytes_of(const std::string& text) {
  auto content = read_decision_content_json(text);
  EXPECT_TRUE(content.has_value());
  return content ? approximate_native_bytes(**content) : 0;
}

// What a document holds grows with its rules and its texts, and is never below the text itself:
// a smaller figure would let the collector keep more dropped documents than memory allows.
TEST(ApproximateNativeBytes, GrowsWithTheDocumentAndCoversItsText) {
  const std::string empty = R"({"nodes":[],"edges":[]})";
  const std::string small = table_document(10, 4);
  const std::string many_rules = table_document(1000, 4);
  const std::string long_cells = table_document(10, 10000);
  EXPECT_GT(bytes_of(empty), 0u);
  EXPECT_GT(bytes_of(small), bytes_of(empty));
  EXPECT_GT(bytes_of(many_rules), 50 * bytes_of(small) / 2);
  EXPECT_GE(bytes_of(many_rules), many_rules.size());
  EXPECT_GE(bytes_of(long_cells), long_cells.size());
}

}  // namespace
}  // namespace qel::types
