#pragma once

// Shared by the decision tests: documents around one node, the two readers side by side, and
// the write → read → write check every document that reads must pass.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "core/types/decision/decision_reader.h"
#include "core/types/decision/decision_writer.h"
#include "core/types/json/json_reader.h"

namespace qel::types::decision_test {

// A document of one node with the id "n" and the name "N"; `members` are its other members.
inline std::string node_document(std::string_view members) {
  std::string text = R"({"nodes":[{"id":"n","name":"N",)";
  text += members;
  text += R"(}],"edges":[]})";
  return text;
}

inline std::string describe(const DecisionContentRead& read) {
  return read ? write_decision_content_json(**read) : "error: " + read.error().display();
}

// The document held as a JSON value, read by the value reader.
inline DecisionContentRead read_as_value(std::string_view text) {
  auto value = read_json_document(text);
  if (!value) {
    ADD_FAILURE() << "not JSON: " << text << ": " << value.error().display();
    return std::unexpected(value.error());
  }
  return read_decision_content_value(std::move(*value));
}

// Writing gives canonical text; reading that text gives an equal document that writes the same
// bytes again, and so does reading it as a held value.
inline void expect_round_trip(const DecisionContent& content) {
  const std::string written = write_decision_content_json(content);
  auto again = read_decision_content_json(written);
  ASSERT_TRUE(again.has_value()) << written << ": " << again.error().display();
  EXPECT_TRUE(**again == content) << written;
  EXPECT_EQ(write_decision_content_json(**again), written);
  auto as_value = read_as_value(written);
  ASSERT_TRUE(as_value.has_value()) << written << ": " << as_value.error().display();
  EXPECT_TRUE(**as_value == content) << written;
}

// Which readers a row applies to. Repeated keys exist only in text: a held value keeps one.
enum class Paths { Both, TextOnly };

// One case of a table: a document and what reading it must give, either the written text of the
// document or the message of its error.
struct DocumentCase {
  std::string title;
  std::string document;
  bool reads = true;
  std::string expected;
  Paths paths = Paths::Both;
  // When the value reader reports another error than the text reader (empty: the same one).
  std::string value_message = {};
};

inline DocumentCase reads_as(std::string title, std::string document, std::string written,
                             Paths paths = Paths::Both) {
  return DocumentCase{std::move(title), std::move(document), true, std::move(written), paths};
}

inline DocumentCase fails_with(std::string title, std::string document, std::string message,
                               Paths paths = Paths::Both, std::string value_message = {}) {
  return DocumentCase{
      std::move(title),        std::move(document), false, std::move(message), paths,
      std::move(value_message)};
}

inline void check_case(const DocumentCase& row) {
  SCOPED_TRACE(row.title + ": " + row.document);
  auto read = read_decision_content_json(row.document);
  if (row.reads) {
    ASSERT_TRUE(read.has_value()) << read.error().display();
    EXPECT_EQ(write_decision_content_json(**read), row.expected);
    expect_round_trip(**read);
  } else {
    ASSERT_FALSE(read.has_value()) << write_decision_content_json(**read);
    EXPECT_EQ(read.error().message, row.expected);
    EXPECT_TRUE(read.error().has_position());
  }
  if (row.paths != Paths::Both) {
    return;
  }
  auto as_value = read_as_value(row.document);
  if (row.reads) {
    ASSERT_TRUE(as_value.has_value()) << as_value.error().display();
    EXPECT_TRUE(**as_value == **read);
  } else {
    ASSERT_FALSE(as_value.has_value()) << write_decision_content_json(**as_value);
    EXPECT_EQ(as_value.error().message,
              row.value_message.empty() ? row.expected : row.value_message);
    EXPECT_FALSE(as_value.error().has_position());
  }
}

// A node's case: `members` stand beside "id" and "name"; `written` is what the writer puts there.
inline DocumentCase node_reads(std::string title, std::string_view members,
                               std::string_view written, Paths paths = Paths::Both) {
  return reads_as(std::move(title), node_document(members), node_document(written), paths);
}

inline DocumentCase node_fails(std::string title, std::string_view members, std::string message,
                               Paths paths = Paths::Both) {
  return fails_with(std::move(title), node_document(members), std::move(message), paths);
}

inline constexpr std::string_view unknown_kind_tail =
    ", expected one of `inputNode`, `outputNode`, `functionNode`, `decisionNode`, "
    "`decisionTableNode`, `expressionNode`, `switchNode`, `customNode`";

inline constexpr std::string_view no_transform =
    R"("inputField":null,"outputPath":null,"executionMode":"single","passThrough":false)";

}  // namespace qel::types::decision_test
