#include <utility>
#include <vector>

#include "core/types/decision/decision_reader.h"
#include "core/types/decision/node_content_reader.h"
#include "core/types/decision/untyped_value.h"
#include "core/types/json/json_cursor.h"
#include "core/types/json/json_data_errors.h"
#include "core/types/support/expected.h"

namespace qel::types {

namespace {

template <class T>
using Read = std::expected<T, JsonReadError>;

class DocumentTextReader {
 public:
  explicit DocumentTextReader(std::string_view text) : cursor_(text) {}

  Read<DecisionContent> read_document() {
    QEL_ASSIGN_OR_RETURN(auto kind, cursor_.peek_kind());
    DecisionContent content;
    if (kind == JsonKind::Object) {
      QEL_TRY(read_document_object(content));
    } else if (kind == JsonKind::Array) {
      QEL_TRY(read_document_array(content));
    } else {
      return fail(cursor_.refuse_value("struct DecisionContent"));
    }
    QEL_TRY(cursor_.finish());
    return content;
  }

 private:
  static std::unexpected<JsonReadError> fail(JsonReadError error) {
    return std::unexpected(std::move(error));
  }
  std::unexpected<JsonReadError> fail_at(std::size_t offset, std::string_view message) const {
    return std::unexpected(cursor_.error_at(offset, message));
  }
  std::unexpected<JsonReadError> duplicate(std::string_view field) const {
    return fail_at(cursor_.key_offset(), json_duplicate_field_message(field));
  }
  std::unexpected<JsonReadError> missing(std::string_view field) const {
    return fail_at(cursor_.closing_offset(), json_missing_field_message(field));
  }
  std::unexpected<JsonReadError> too_short(std::size_t count, std::string_view expectation) const {
    return fail_at(cursor_.closing_offset(), json_invalid_length_message(count, expectation));
  }

  Read<void> read_document_object(DecisionContent& content) {
    QEL_TRY(cursor_.enter_object());
    bool seen_nodes = false;
    bool seen_edges = false;
    for (;;) {
      QEL_ASSIGN_OR_RETURN(auto key, cursor_.next_key());
      if (!key) {
        break;
      }
      if (*key == "nodes") {
        if (seen_nodes) {
          return duplicate("nodes");
        }
        seen_nodes = true;
        QEL_TRY(read_nodes(content));
      } else if (*key == "edges") {
        if (seen_edges) {
          return duplicate("edges");
        }
        seen_edges = true;
        QEL_TRY(read_edges(content));
      } else {
        QEL_TRY(cursor_.skip_value());
      }
    }
    if (!seen_nodes) {
      return missing("nodes");
    }
    if (!seen_edges) {
      return missing("edges");
    }
    return {};
  }

  Read<void> read_document_array(DecisionContent& content) {
    constexpr std::string_view expectation = "struct DecisionContent with 2 elements";
    QEL_TRY(cursor_.enter_array());
    for (std::size_t index = 0; index < 2; ++index) {
      QEL_ASSIGN_OR_RETURN(auto more, cursor_.next_element());
      if (!more) {
        return too_short(index, expectation);
      }
      QEL_TRY(index == 0 ? read_nodes(content) : read_edges(content));
    }
    return cursor_.leave_array();
  }

  // Enters the array of a list; refuses anything else with "a sequence".
  Read<void> enter_list() {
    QEL_ASSIGN_OR_RETURN(auto kind, cursor_.peek_kind());
    if (kind != JsonKind::Array) {
      return fail(cursor_.refuse_value("a sequence"));
    }
    return cursor_.enter_array();
  }

  // A JSON array read element by element with `read_one`, each result shared into `items`.
  template <class Item, class ReadOne>
  Read<void> read_list(std::vector<std::shared_ptr<const Item>>& items, ReadOne read_one) {
    QEL_TRY(enter_list());
    for (;;) {
      QEL_ASSIGN_OR_RETURN(auto more, cursor_.next_element());
      if (!more) {
        return {};
      }
      QEL_ASSIGN_OR_RETURN(auto item, (this->*read_one)());
      items.push_back(std::make_shared<const Item>(std::move(item)));
    }
  }

  Read<void> read_nodes(DecisionContent& content) {
    return read_list(content.nodes, &DocumentTextReader::read_node);
  }

  Read<SharedString> read_text() {
    QEL_ASSIGN_OR_RETURN(auto text, cursor_.read_string());
    return SharedString(std::move(text));
  }

  Read<DecisionNode> read_node() {
    QEL_ASSIGN_OR_RETURN(auto kind, cursor_.peek_kind());
    if (kind != JsonKind::Object) {
      return fail(cursor_.refuse_value("struct DecisionNode"));
    }
    QEL_TRY(cursor_.enter_object());
    DecisionNode node;
    bool seen_id = false;
    bool seen_name = false;
    std::vector<UntypedMember> kept;
    for (;;) {
      QEL_ASSIGN_OR_RETURN(auto key, cursor_.next_key());
      if (!key) {
        break;
      }
      if (*key == "id" || *key == "name") {
        const bool id = *key == "id";
        bool& seen = id ? seen_id : seen_name;
        if (seen) {
          return duplicate(id ? "id" : "name");
        }
        seen = true;
        QEL_ASSIGN_OR_RETURN(auto text, read_text());
        (id ? node.id : node.name) = std::move(text);
        continue;
      }
      std::string member_key(*key);
      QEL_ASSIGN_OR_RETURN(auto value, read_untyped_value(cursor_));
      kept.push_back(UntypedMember{std::move(member_key), std::move(value)});
    }
    if (!seen_id) {
      return missing("id");
    }
    if (!seen_name) {
      return missing("name");
    }
    auto node_kind = read_decision_node_kind(std::move(kept));
    if (!node_kind) {
      return fail_at(cursor_.closing_offset(), node_kind.error());
    }
    node.kind = std::move(*node_kind);
    return node;
  }

  Read<void> read_edges(DecisionContent& content) {
    return read_list(content.edges, &DocumentTextReader::read_edge);
  }

  Read<std::optional<SharedString>> read_source_handle() {
    QEL_ASSIGN_OR_RETURN(auto kind, cursor_.peek_kind());
    if (kind == JsonKind::Null) {
      QEL_TRY(cursor_.skip_value());
      return std::optional<SharedString>();
    }
    QEL_ASSIGN_OR_RETURN(auto text, read_text());
    return std::optional<SharedString>(std::move(text));
  }

  // Field `which` of an edge, in declaration order: id, sourceId, targetId, sourceHandle.
  std::expected<void, JsonReadError> read_edge_field(DecisionEdge& edge, std::size_t which) {
    if (which == 3) {
      QEL_ASSIGN_OR_RETURN(auto handle, read_source_handle());
      edge.source_handle = std::move(handle);
      return {};
    }
    QEL_ASSIGN_OR_RETURN(auto text, read_text());
    SharedString* const texts[] = {&edge.id, &edge.source_id, &edge.target_id};
    *texts[which] = std::move(text);
    return {};
  }

  Read<DecisionEdge> read_edge() {
    QEL_ASSIGN_OR_RETURN(auto kind, cursor_.peek_kind());
    DecisionEdge edge;
    constexpr std::string_view names[] = {"id", "sourceId", "targetId"};
    if (kind == JsonKind::Object) {
      QEL_TRY(cursor_.enter_object());
      bool seen[4] = {false, false, false, false};
      for (;;) {
        QEL_ASSIGN_OR_RETURN(auto key, cursor_.next_key());
        if (!key) {
          break;
        }
        std::size_t which = 0;
        while (which < 3 && names[which] != *key) {
          ++which;
        }
        if (which == 3 && *key != "sourceHandle") {
          QEL_TRY(cursor_.skip_value());
          continue;
        }
        if (seen[which]) {
          return duplicate(which == 3 ? std::string_view("sourceHandle") : names[which]);
        }
        seen[which] = true;
        QEL_TRY(read_edge_field(edge, which));
      }
      for (std::size_t which = 0; which < 3; ++which) {
        if (!seen[which]) {
          return missing(names[which]);
        }
      }
      return edge;
    }
    if (kind == JsonKind::Array) {
      constexpr std::string_view expectation = "struct DecisionEdge with 4 elements";
      QEL_TRY(cursor_.enter_array());
      for (std::size_t index = 0; index < 4; ++index) {
        QEL_ASSIGN_OR_RETURN(auto more, cursor_.next_element());
        if (!more) {
          return too_short(index, expectation);
        }
        QEL_TRY(read_edge_field(edge, index));
      }
      QEL_TRY(cursor_.leave_array());
      return edge;
    }
    return fail(cursor_.refuse_value("struct DecisionEdge"));
  }

  JsonCursor cursor_;
};

}  // namespace

DecisionContentRead read_decision_content_json(std::string_view text) {
  DocumentTextReader reader(text);
  QEL_ASSIGN_OR_RETURN(auto content, reader.read_document());
  return std::make_shared<const DecisionContent>(std::move(content));
}

DecisionContentRead read_decision_content_json(std::span<const std::byte> bytes) {
  return read_decision_content_json(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace qel::types
