#include "core/http/http_config_reader.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/http/default_region.h"
#include "core/types/support/expected.h"

namespace qel::http {

using js::JsValue;

namespace {

constexpr std::string_view missing_region_text =
    "AWS_REGION environment variable is missing - region parameter is required";

ConfigReadError invalid_type(std::string_view found, std::string_view expected) {
  return {"invalid type: " + std::string(found) + ", expected " + std::string(expected)};
}

ConfigReadError invalid_length(std::size_t count, std::string_view expected) {
  return {"invalid length " + std::to_string(count) + ", expected " + std::string(expected)};
}

ConfigReadError missing_field(std::string_view name) {
  return {"missing field `" + std::string(name) + "`"};
}

std::string_view shallow_name(const Shallow& level) {
  switch (level.kind) {
    case Shallow::Kind::Sequence:
      return "sequence";
    case Shallow::Kind::Map:
      return "map";
    default:
      return {};
  }
}

std::string found_text(const Shallow& level) {
  const std::string_view container = shallow_name(level);
  return container.empty() ? unexpected_text(level.scalar) : std::string(container);
}

// A map of texts, read entry by entry: the first value that is no text stops the reading.
std::expected<TextMap, ConfigReadError> read_text_map(ContentReader& reader, JSValue value) {
  QEL_ASSIGN_OR_RETURN(Shallow level, reader.shallow(value));
  if (level.kind != Shallow::Kind::Map) return std::unexpected(invalid_type(found_text(level), "a map"));
  QEL_ASSIGN_OR_RETURN(auto entries, reader.entries(level.container.get()));
  TextMap map;
  for (auto& [key, member] : entries) {
    QEL_ASSIGN_OR_RETURN(Shallow text, reader.shallow(member.get()));
    if (text.kind != Shallow::Kind::String) {
      return std::unexpected(invalid_type(found_text(text), "a string"));
    }
    map.insert_or_assign(std::move(key), std::get<std::string>(std::move(text.scalar.value)));
  }
  return map;
}

std::expected<std::optional<types::JsonValue>, ConfigReadError> read_data(ContentReader& reader,
                                                                          JSValue value) {
  if (JS_IsUndefined(value) || JS_IsNull(value)) return std::nullopt;
  QEL_ASSIGN_OR_RETURN(Content content, reader.read(value));
  return content_to_json(std::move(content));
}

std::expected<std::optional<HttpConfigAuth>, ConfigReadError> read_auth(ContentReader& reader,
                                                                        JSValue value) {
  if (JS_IsUndefined(value) || JS_IsNull(value)) return std::nullopt;
  // A tagged record is taken apart as a whole before its tag is looked at.
  QEL_ASSIGN_OR_RETURN(Content content, reader.read(value));
  QEL_ASSIGN_OR_RETURN(HttpConfigAuth auth, read_http_config_auth(std::move(content)));
  return auth;
}

// The fields of the configuration, by position.
enum class Field : std::uint8_t { Headers, Params, Data, Auth };

std::expected<void, ConfigReadError> read_field(ContentReader& reader, HttpConfig& config,
                                                Field field, JSValue value) {
  switch (field) {
    case Field::Headers: {
      QEL_ASSIGN_OR_RETURN(config.headers, read_text_map(reader, value));
      return {};
    }
    case Field::Params: {
      QEL_ASSIGN_OR_RETURN(config.params, read_text_map(reader, value));
      return {};
    }
    case Field::Data: {
      QEL_ASSIGN_OR_RETURN(config.data, read_data(reader, value));
      return {};
    }
    case Field::Auth: {
      QEL_ASSIGN_OR_RETURN(config.auth, read_auth(reader, value));
      return {};
    }
  }
  return {};
}

std::optional<Field> field_named(std::string_view key) {
  if (key == "headers") return Field::Headers;
  if (key == "params") return Field::Params;
  if (key == "data") return Field::Data;
  if (key == "auth") return Field::Auth;
  return std::nullopt;
}

// ---- Tagged records ---------------------------------------------------------------------------

struct TagSet {
  std::string_view tag_key;      // "type" or "provider"
  std::string_view enum_text;    // "internally tagged enum ..."
  std::span<const std::string_view> tags;
};

constexpr std::array<std::string_view, 1> auth_tags{"iam"};
constexpr std::array<std::string_view, 3> provider_tags{"aws", "azure", "gcp"};
constexpr TagSet auth_tag_set{"type", "internally tagged enum HttpConfigAuth", auth_tags};
constexpr TagSet provider_tag_set{"provider", "internally tagged enum IamAuth", provider_tags};

std::string expected_tags_text(std::span<const std::string_view> tags) {
  std::string text = tags.size() == 1 ? "" : "one of ";
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (i > 0) text += ", ";
    text += "`" + std::string(tags[i]) + "`";
  }
  return text;
}

// The chosen alternative's index. A text names it; a whole number held as a floating-point value
// is its index.
std::expected<std::size_t, ConfigReadError> identify_tag(const Content& tag, const TagSet& set) {
  if (const auto* text = std::get_if<std::string>(&tag.value)) {
    for (std::size_t i = 0; i < set.tags.size(); ++i) {
      if (*text == set.tags[i]) return i;
    }
    return std::unexpected(ConfigReadError{"unknown variant `" + *text + "`, expected " +
                                           expected_tags_text(set.tags)});
  }
  if (const auto* number = std::get_if<double>(&tag.value);
      number != nullptr && *number >= 0 && std::floor(*number) == *number && *number < 1e19) {
    const auto index = static_cast<std::uint64_t>(*number);
    if (index < set.tags.size()) return static_cast<std::size_t>(index);
    return std::unexpected(ConfigReadError{"invalid value: integer `" + std::to_string(index) +
                                           "`, expected variant index 0 <= i < " +
                                           std::to_string(set.tags.size())});
  }
  return std::unexpected(invalid_type(unexpected_text(tag), "variant identifier"));
}

struct Untagged {
  std::size_t index;
  Content rest;  // a map without the tag, or the sequence after it
};

std::expected<Untagged, ConfigReadError> take_tag(Content content, const TagSet& set) {
  if (auto* map = std::get_if<ContentMap>(&content.value)) {
    std::optional<Content> tag;
    ContentMap rest;
    for (ContentEntry& entry : *map) {
      if (entry.key == set.tag_key) {
        if (tag) return std::unexpected(ConfigReadError{"duplicate field `" + entry.key + "`"});
        tag = std::move(entry.value);
      } else {
        rest.push_back(std::move(entry));
      }
    }
    if (!tag) return std::unexpected(missing_field(set.tag_key));
    QEL_ASSIGN_OR_RETURN(const std::size_t index, identify_tag(*tag, set));
    return Untagged{index, Content{std::move(rest)}};
  }
  if (auto* sequence = std::get_if<ContentSequence>(&content.value)) {
    if (sequence->empty()) return std::unexpected(invalid_length(0, set.enum_text));
    QEL_ASSIGN_OR_RETURN(const std::size_t index, identify_tag(sequence->front(), set));
    return Untagged{index, Content{ContentSequence(std::make_move_iterator(sequence->begin() + 1),
                                                   std::make_move_iterator(sequence->end()))}};
  }
  return std::unexpected(invalid_type(unexpected_text(content), set.enum_text));
}

std::expected<std::string, ConfigReadError> text_of(Content content) {
  if (auto* text = std::get_if<std::string>(&content.value)) return std::move(*text);
  return std::unexpected(invalid_type(unexpected_text(content), "a string"));
}

bool is_unit(const Content& content) { return std::holds_alternative<Unit>(content.value); }

std::expected<std::string, ConfigReadError> region_or_default(std::optional<Content> region) {
  if (region && !is_unit(*region)) return text_of(std::move(*region));
  if (const auto& fallback = default_region()) return *fallback;
  return std::unexpected(ConfigReadError{std::string(missing_region_text)});
}

std::expected<AwsIamAuth, ConfigReadError> read_aws(Content rest) {
  AwsIamAuth auth;
  if (auto* sequence = std::get_if<ContentSequence>(&rest.value)) {
    constexpr std::string_view expected = "struct AwsIamAuth with 2 elements";
    if (sequence->empty()) return std::unexpected(invalid_length(0, expected));
    QEL_ASSIGN_OR_RETURN(auth.region, region_or_default(std::move((*sequence)[0])));
    if (sequence->size() < 2) return std::unexpected(invalid_length(1, expected));
    QEL_ASSIGN_OR_RETURN(auth.service, text_of(std::move((*sequence)[1])));
    return auth;
  }
  std::optional<Content> region;
  std::optional<std::string> service;
  for (ContentEntry& entry : std::get<ContentMap>(rest.value)) {
    if (entry.key == "region") {
      if (region) return std::unexpected(ConfigReadError{"duplicate field `region`"});
      if (!is_unit(entry.value)) {
        QEL_ASSIGN_OR_RETURN(std::string text, text_of(std::move(entry.value)));
        region = Content{std::move(text)};
      } else {
        region = Content{};
      }
    } else if (entry.key == "service") {
      if (service) return std::unexpected(ConfigReadError{"duplicate field `service`"});
      QEL_ASSIGN_OR_RETURN(service, text_of(std::move(entry.value)));
    }
  }
  QEL_ASSIGN_OR_RETURN(auth.region, region_or_default(std::move(region)));
  if (!service) return std::unexpected(missing_field("service"));
  auth.service = std::move(*service);
  return auth;
}

std::expected<GcpIamAuth, ConfigReadError> read_gcp(Content rest) {
  GcpIamAuth auth;
  if (auto* sequence = std::get_if<ContentSequence>(&rest.value)) {
    if (sequence->empty()) {
      return std::unexpected(invalid_length(0, "struct GcpIamAuth with 1 element"));
    }
    QEL_ASSIGN_OR_RETURN(auth.service, text_of(std::move((*sequence)[0])));
    return auth;
  }
  std::optional<std::string> service;
  for (ContentEntry& entry : std::get<ContentMap>(rest.value)) {
    if (entry.key != "service") continue;
    if (service) return std::unexpected(ConfigReadError{"duplicate field `service`"});
    QEL_ASSIGN_OR_RETURN(service, text_of(std::move(entry.value)));
  }
  if (!service) return std::unexpected(missing_field("service"));
  auth.service = std::move(*service);
  return auth;
}

std::expected<AzureIamAuth, ConfigReadError> read_azure(const Content& rest) {
  const bool empty = std::visit(support::Overloaded{
                                    [](const ContentMap& map) { return map.empty(); },
                                    [](const ContentSequence& elements) { return elements.empty(); },
                                    [](const auto&) { return false; },
                                },
                                rest.value);
  if (!empty) return std::unexpected(invalid_type(unexpected_text(rest), "unit struct AzureIamAuth"));
  return AzureIamAuth{};
}

std::expected<IamAuth, ConfigReadError> read_iam_auth(Content content) {
  QEL_ASSIGN_OR_RETURN(Untagged untagged, take_tag(std::move(content), provider_tag_set));
  switch (untagged.index) {
    case 0: {
      QEL_ASSIGN_OR_RETURN(AwsIamAuth aws, read_aws(std::move(untagged.rest)));
      return aws;
    }
    case 1: {
      QEL_ASSIGN_OR_RETURN(AzureIamAuth azure, read_azure(untagged.rest));
      return azure;
    }
    default: {
      QEL_ASSIGN_OR_RETURN(GcpIamAuth gcp, read_gcp(std::move(untagged.rest)));
      return gcp;
    }
  }
}

}  // namespace

std::expected<HttpConfigAuth, ConfigReadError> read_http_config_auth(Content content) {
  QEL_ASSIGN_OR_RETURN(Untagged untagged, take_tag(std::move(content), auth_tag_set));
  QEL_ASSIGN_OR_RETURN(IamAuth iam, read_iam_auth(std::move(untagged.rest)));
  return HttpConfigAuth{std::move(iam)};
}

std::expected<HttpConfig, ConfigReadError> read_http_config(JSContext* context, JSValue value) {
  ContentReader reader(context);
  QEL_ASSIGN_OR_RETURN(Shallow level, reader.shallow(value));
  HttpConfig config;
  if (level.kind == Shallow::Kind::Map) {
    QEL_ASSIGN_OR_RETURN(auto entries, reader.entries(level.container.get()));
    for (auto& [key, member] : entries) {
      // Keys other than the four fields are ignored, their values left unread.
      if (const auto field = field_named(key)) {
        QEL_TRY(read_field(reader, config, *field, member.get()));
      }
    }
    return config;
  }
  if (level.kind == Shallow::Kind::Sequence) {
    constexpr std::string_view expected = "struct HttpConfig with 4 elements";
    QEL_ASSIGN_OR_RETURN(const std::uint32_t count, reader.length(level.container.get()));
    constexpr std::array fields{Field::Headers, Field::Params, Field::Data, Field::Auth};
    for (std::uint32_t i = 0; i < fields.size(); ++i) {
      if (i >= count) {
        // Headers and params have defaults; data and auth must be there.
        if (fields[i] == Field::Headers || fields[i] == Field::Params) continue;
        return std::unexpected(invalid_length(i, expected));
      }
      QEL_ASSIGN_OR_RETURN(JsValue element, reader.element(level.container.get(), i));
      QEL_TRY(read_field(reader, config, fields[i], element.get()));
    }
    return config;
  }
  return std::unexpected(invalid_type(found_text(level), "struct HttpConfig"));
}

}  // namespace qel::http
