#include <utility>
#include <vector>

#include "core/types/decision/decision_reader.h"
#include "core/types/decision/node_content_reader.h"
#include "core/types/decision/untyped_value.h"
#include "core/types/json/json_cursor.h"
#include "core/types/json/json_data_errors.h"

namespace qel::types {

namespace {

template <class T>
using Read = std::expected<T, JsonReadError>;

class DocumentTextReader {
 public:
  explicit DocumentTextReader(std::string_view text) : cursor_(text) {}

  Read<DecisionContent> read_document() {
    auto kind = cursor_.peek_kind();
    if (!kind) {
      return std::unexpected(std::move(kind.error()));
    }
    DecisionContent content;
    if (*kind == JsonKind::Object) {
      if (auto read = read_document_object(content); !read) {
        return std::unexpected(std::move(read.error()));
      }
    } else if (*kind == JsonKind::Array) {
      if (auto read = read_document_array(content); !read) {
        return std::unexpected(std::move(read.error()));
      }
    } else {
      return fail(cursor_.refuse_value("struct DecisionContent"));
    }
    if (auto end = cursor_.finish(); !end) {
      return std::unexpected(std::move(end.error()));
    }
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
    if (auto entered = cursor_.enter_object(); !entered) {
      return entered;
    }
    bool seen_nodes = false;
    bool seen_edges = false;
    for (;;) {
      auto key = cursor_.next_key();
      if (!key) {
        return std::unexpected(std::move(key.error()));
      }
      if (!*key) {
        break;
      }
      if (**key == "nodes") {
        if (seen_nodes) {
          return duplicate("nodes");
        }
        seen_nodes = true;
        if (auto nodes = read_nodes(content); !nodes) {
          return nodes;
        }
      } else if (**key == "edges") {
        if (seen_edges) {
          return duplicate("edges");
        }
        seen_edges = true;
        if (auto edges = read_edges(content); !edges) {
          return edges;
        }
      } else if (auto skipped = cursor_.skip_value(); !skipped) {
        return skipped;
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
    if (auto entered = cursor_.enter_array(); !entered) {
      return entered;
    }
    for (std::size_t index = 0; index < 2; ++index) {
      auto more = cursor_.next_element();
      if (!more) {
        return std::unexpected(std::move(more.error()));
      }
      if (!*more) {
        return too_short(index, expectation);
      }
      auto read = index == 0 ? read_nodes(content) : read_edges(content);
      if (!read) {
        return read;
      }
    }
    return cursor_.leave_array();
  }

  // Enters the array of a list; refuses anything else with "a sequence".
  Read<void> enter_list() {
    auto kind = cursor_.peek_kind();
    if (!kind) {
      return std::unexpected(std::move(kind.error()));
    }
    if (*kind != JsonKind::Array) {
      return fail(cursor_.refuse_value("a sequence"));
    }
    return cursor_.enter_array();
  }

  // A JSON array read element by element with `read_one`, each result shared into `items`.
  template <class Item, class ReadOne>
  Read<void> read_list(std::vector<std::shared_ptr<const Item>>& items, ReadOne read_one) {
    if (auto entered = enter_list(); !entered) {
      return entered;
    }
    for (;;) {
      auto more = cursor_.next_element();
      if (!more) {
        return std::unexpected(std::move(more.error()));
      }
      if (!*more) {
        return {};
      }
      auto item = (this->*read_one)();
      if (!item) {
        return std::unexpected(std::move(item.error()));
      }
      items.push_back(std::make_shared<const Item>(std::move(*item)));
    }
  }

  Read<void> read_nodes(DecisionContent& content) {
    return read_list(content.nodes, &DocumentTextReader::read_node);
  }

  Read<SharedString> read_text() {
    auto text = cursor_.read_string();
    if (!text) {
      return std::unexpected(std::move(text.error()));
    }
    return SharedString(std::move(*text));
  }

  Read<DecisionNode> read_node() {
    auto kind = cursor_.peek_kind();
    if (!kind) {
      return std::unexpected(std::move(kind.error()));
    }
    if (*kind != JsonKind::Object) {
      return fail(cursor_.refuse_value("struct DecisionNode"));
    }
    if (auto entered = cursor_.enter_object(); !entered) {
      return std::unexpected(std::move(entered.error()));
    }
    DecisionNode node;
    bool seen_id = false;
    bool seen_name = false;
    std::vector<UntypedMember> kept;
    for (;;) {
      auto key = cursor_.next_key();
      if (!key) {
        return std::unexpected(std::move(key.error()));
      }
      if (!*key) {
        break;
      }
      if (**key == "id" || **key == "name") {
        const bool id = **key == "id";
        bool& seen = id ? seen_id : seen_name;
        if (seen) {
          return duplicate(id ? "id" : "name");
        }
        seen = true;
        auto text = read_text();
        if (!text) {
          return std::unexpected(std::move(text.error()));
        }
        (id ? node.id : node.name) = std::move(*text);
        continue;
      }
      std::string member_key(**key);
      auto value = read_untyped_value(cursor_);
      if (!value) {
        return std::unexpected(std::move(value.error()));
      }
      kept.push_back(UntypedMember{std::move(member_key), std::move(*value)});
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
    auto kind = cursor_.peek_kind();
    if (!kind) {
      return std::unexpected(std::move(kind.error()));
    }
    if (*kind == JsonKind::Null) {
      if (auto skipped = cursor_.skip_value(); !skipped) {
        return std::unexpected(std::move(skipped.error()));
      }
      return std::optional<SharedString>();
    }
    auto text = read_text();
    if (!text) {
      return std::unexpected(std::move(text.error()));
    }
    return std::optional<SharedString>(std::move(*text));
  }

  // Field `which` of an edge, in declaration order: id, sourceId, targetId, sourceHandle.
  std::expected<void, JsonReadError> read_edge_field(DecisionEdge& edge, std::size_t which) {
    if (which == 3) {
      auto handle = read_source_handle();
      if (!handle) {
        return std::unexpected(std::move(handle.error()));
      }
      edge.source_handle = std::move(*handle);
      return {};
    }
    auto text = read_text();
    if (!text) {
      return std::unexpected(std::move(text.error()));
    }
    SharedString* const texts[] = {&edge.id, &edge.source_id, &edge.target_id};
    *texts[which] = std::move(*text);
    return {};
  }

  Read<DecisionEdge> read_edge() {
    auto kind = cursor_.peek_kind();
    if (!kind) {
      return std::unexpected(std::move(kind.error()));
    }
    DecisionEdge edge;
    constexpr std::string_view names[] = {"id", "sourceId", "targetId"};
    if (*kind == JsonKind::Object) {
      if (auto entered = cursor_.enter_object(); !entered) {
        return std::unexpected(std::move(entered.error()));
      }
      bool seen[4] = {false, false, false, false};
      for (;;) {
        auto key = cursor_.next_key();
        if (!key) {
          return std::unexpected(std::move(key.error()));
        }
        if (!*key) {
          break;
        }
        std::size_t which = 0;
        while (which < 3 && names[which] != **key) {
          ++which;
        }
        if (which == 3 && **key != "sourceHandle") {
          if (auto skipped = cursor_.skip_value(); !skipped) {
            return std::unexpected(std::move(skipped.error()));
          }
          continue;
        }
        if (seen[which]) {
          return duplicate(which == 3 ? std::string_view("sourceHandle") : names[which]);
        }
        seen[which] = true;
        if (auto field = read_edge_field(edge, which); !field) {
          return std::unexpected(std::move(field.error()));
        }
      }
      for (std::size_t which = 0; which < 3; ++which) {
        if (!seen[which]) {
          return missing(names[which]);
        }
      }
      return edge;
    }
    if (*kind == JsonKind::Array) {
      constexpr std::string_view expectation = "struct DecisionEdge with 4 elements";
      if (auto entered = cursor_.enter_array(); !entered) {
        return std::unexpected(std::move(entered.error()));
      }
      for (std::size_t index = 0; index < 4; ++index) {
        auto more = cursor_.next_element();
        if (!more) {
          return std::unexpected(std::move(more.error()));
        }
        if (!*more) {
          return too_short(index, expectation);
        }
        if (auto field = read_edge_field(edge, index); !field) {
          return std::unexpected(std::move(field.error()));
        }
      }
      if (auto left = cursor_.leave_array(); !left) {
        return std::unexpected(std::move(left.error()));
      }
      return edge;
    }
    return fail(cursor_.refuse_value("struct DecisionEdge"));
  }

  JsonCursor cursor_;
};

}  // namespace

DecisionContentRead read_decision_content_json(std::string_view text) {
  DocumentTextReader reader(text);
  auto content = reader.read_document();
  if (!content) {
    return std::unexpected(std::move(content.error()));
  }
  return std::make_shared<const DecisionContent>(std::move(*content));
}

DecisionContentRead read_decision_content_json(std::span<const std::byte> bytes) {
  return read_decision_content_json(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace qel::types
