#pragma once

// Records read and written from one list of their fields. A record's description is a
// specialisation of RecordFields (content_fields.h holds those of every content record):
//
//   name                the record's expectation text ("struct FunctionContent")
//   has_array_form      whether the record may also be given as an array of its fields in order
//   flattens_transform  whether the record's other members are its transform attributes
//                       (content_fields.h names the three combinations in use)
//   fields              a tuple of Field<member, codec>{"key"} (DefaultedField for one that may
//                       be left out), in declaration order
//
// A codec reads one field's value from the members its node reader kept and writes it as JSON:
//   static ContentRead<T> read(UntypedValue& value);
//   static void write(std::string& out, const T& value);
//
// Read as an object, members are met in the order given: a known key given twice is refused, the
// others are skipped (or, for a record that flattens the transform attributes, read as those
// once its own members are complete), and the first missing required field in declaration order
// is reported. Read as an array, the elements are the fields in order; running out before a
// required field reports its index, and surplus elements are refused once all are read. Written,
// a record is an object of all its fields in declaration order, the transform attributes last.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/types/decision/content_reading.h"
#include "core/types/decision/node_content.h"
#include "core/types/decision/untyped_value.h"
#include "core/types/json/json_writer.h"

namespace qel::types {

template <class Record>
struct RecordFields;

// Whether a field may be left out: a defaulted one keeps the record's default value.
enum class Presence : std::uint8_t { Required, Defaulted };

template <auto Member, class Codec, Presence P = Presence::Required>
struct Field {
  using codec = Codec;
  static constexpr auto member = Member;
  static constexpr Presence presence = P;

  std::string_view name;
};

template <auto Member, class Codec>
using DefaultedField = Field<Member, Codec, Presence::Defaulted>;

namespace record_detail {

template <class Record>
inline constexpr std::size_t field_count =
    std::tuple_size_v<decltype(RecordFields<Record>::fields)>;

// Calls visit(field, index) for each field in declaration order while it returns true.
template <class Record, class Visit>
bool for_each_field(Visit&& visit) {
  return std::apply(
      [&](const auto&... field) {
        std::size_t index = 0;
        return (visit(field, index++) && ...);
      },
      RecordFields<Record>::fields);
}

template <class Record, class F>
ContentRead<void> read_field(const F& field, Record& record, UntypedValue& value) {
  (void)field;
  auto read = F::codec::read(value);
  if (!read) {
    return std::unexpected(std::move(read.error()));
  }
  record.*F::member = std::move(*read);
  return {};
}

}  // namespace record_detail

// `"key":` with the separating comma in front of every member but an object's first.
inline void write_member_key(std::string& out, std::string_view key, bool first = false) {
  if (!first) {
    out.push_back(',');
  }
  append_json_string(out, key);
  out.push_back(':');
}

template <class Record>
ContentRead<Record> read_record_members(UntypedValue::Members& members) {
  using Description = RecordFields<Record>;
  Record record;
  std::array<bool, record_detail::field_count<Record>> seen{};
  std::vector<UntypedMember> set_aside;
  for (UntypedMember& member : members) {
    bool known = false;
    ContentRead<void> read;
    record_detail::for_each_field<Record>([&](const auto& field, std::size_t index) {
      if (member.key != field.name) {
        return true;
      }
      known = true;
      if (seen[index]) {
        read = duplicate_field(field.name);
      } else {
        seen[index] = true;
        read = record_detail::read_field(field, record, member.value);
      }
      return false;
    });
    if (!read) {
      return std::unexpected(std::move(read.error()));
    }
    if (!known && Description::flattens_transform) {
      set_aside.push_back(std::move(member));
    }
  }
  ContentRead<void> complete;
  record_detail::for_each_field<Record>([&](const auto& field, std::size_t index) {
    if (field.presence == Presence::Required && !seen[index]) {
      complete = missing_field(field.name);
      return false;
    }
    return true;
  });
  if (!complete) {
    return std::unexpected(std::move(complete.error()));
  }
  if constexpr (Description::flattens_transform) {
    auto attributes = read_record_members<TransformAttributes>(set_aside);
    if (!attributes) {
      return std::unexpected(std::move(attributes.error()));
    }
    record.transform_attributes = std::move(*attributes);
  }
  return record;
}

template <class Record>
ContentRead<Record> read_record_elements(UntypedValue::Elements& elements) {
  using Description = RecordFields<Record>;
  constexpr std::size_t count = record_detail::field_count<Record>;
  Record record;
  ContentRead<void> read;
  record_detail::for_each_field<Record>([&](const auto& field, std::size_t index) {
    if (index < elements.size()) {
      read = record_detail::read_field(field, record, elements[index]);
    } else if (field.presence == Presence::Required) {
      std::string expectation(Description::name);
      expectation += " with ";
      expectation += std::to_string(count);
      expectation += " elements";
      read = content_error(json_invalid_length_message(index, expectation));
    }
    return read.has_value();
  });
  if (!read) {
    return std::unexpected(std::move(read.error()));
  }
  if (elements.size() > count) {
    return too_many_elements(elements.size(), count);
  }
  return record;
}

// An object, or an array where the record has that form; anything else is refused with the
// record's name.
template <class Record>
ContentRead<Record> read_record(UntypedValue& value) {
  if (UntypedValue::Members* members = value.as_members()) {
    return read_record_members<Record>(*members);
  }
  if constexpr (RecordFields<Record>::has_array_form) {
    if (UntypedValue::Elements* elements = value.as_elements()) {
      return read_record_elements<Record>(*elements);
    }
  }
  return invalid_type(value, RecordFields<Record>::name);
}

// The members without the braces around them, the first without a comma in front.
template <class Record>
void write_record_members(std::string& out, const Record& record) {
  record_detail::for_each_field<Record>([&](const auto& field, std::size_t index) {
    write_member_key(out, field.name, index == 0);
    std::decay_t<decltype(field)>::codec::write(out, record.*field.member);
    return true;
  });
  if constexpr (RecordFields<Record>::flattens_transform) {
    out.push_back(',');
    write_record_members(out, record.transform_attributes);
  }
}

template <class Record>
void write_record(std::string& out, const Record& record) {
  out.push_back('{');
  write_record_members(out, record);
  out.push_back('}');
}

}  // namespace qel::types
