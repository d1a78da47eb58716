// JSON text read into JsonValues and into Variables, against RapidJSON's DOM parse of the same
// documents in the same run: a small context object, a decision document with a 200-rule table,
// a large array of numbers, a document of many strings and a ~1 MB list of customer records.
// Each read includes releasing what it built, as a caller pays for both; reading Variables is
// also timed alone, releasing outside the clock. Contexts of 10^3 to 10^5 keys are read into
// Variables to show the cost per key staying flat. Also the cost of sharing a large Variable.
// Reports heap allocations per read; reading the same text again finds its short texts in the
// reader's per-thread cache, as the contexts of one decision do with their keys. On a shared
// machine run it with --benchmark_repetitions=5: the ratios compare the fastest repetitions.

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "bench/ratio_reporter.h"
#include "core/types/json/json_reader.h"
#include "core/types/variable/variable.h"
#include "core/types/variable/variable_json_reader.h"

namespace {

std::string small_object() {
  return R"({"customer":{"id":"c-1042","name":"Ada Lovelace","tier":"gold","age":42,)"
         R"("country":"DE"},"order":{"amount":125.50,"currency":"EUR","items":[)"
         R"({"sku":"A-1","qty":2,"price":19.99},{"sku":"B-7","qty":1,"price":85.52}]},)"
         R"("flags":{"express":true,"gift":false},"note":null})";
}

// The shape of the decision-table benchmark's document: 200 rules of three input cells and one
// output cell, with the input, table and output nodes and their edges.
std::string decision_document() {
  const char* const tiers[] = {"gold", "silver", "bronze"};
  std::string rules;
  for (int i = 0; i < 199; ++i) {
    rules += "{\"_id\":\"r" + std::to_string(i) + "\",\"a\":\"[" + std::to_string(50 * i) + ".." +
             std::to_string(50 * i + 49) + "]\",\"t\":\"'" + tiers[i % 3] + "'\",\"s\":\">= " +
             std::to_string((i % 7) * 10) + "\",\"o\":\"" + std::to_string(i) + "\"},";
  }
  rules += R"({"_id":"rest","a":"","t":"","s":"","o":"-1"})";
  return R"({"nodes":[{"id":"in","name":"In","type":"inputNode","content":{}},)"
         R"({"id":"t","name":"Table","type":"decisionTableNode","content":{"hitPolicy":"first",)"
         R"("inputs":[{"id":"a","name":"Amount","field":"amount"},)"
         R"({"id":"t","name":"Tier","field":"tier"},{"id":"s","name":"Score","field":"score"}],)"
         R"("outputs":[{"id":"o","name":"Result","field":"result"}],"rules":[)" +
         rules +
         R"(]}},{"id":"out","name":"Out","type":"outputNode","content":{}}],)"
         R"("edges":[{"id":"e1","sourceId":"in","targetId":"t"},)"
         R"({"id":"e2","sourceId":"t","targetId":"out"}]})";
}

// 100,000 numbers: integers, amounts with two decimals, negatives and a few exponents.
std::string number_array() {
  std::string text = "[";
  for (int i = 0; i < 100000; ++i) {
    if (i != 0) {
      text += ',';
    }
    switch (i % 4) {
      case 0:
        text += std::to_string(i * 7919 % 1000003);
        break;
      case 1:
        text += std::to_string(i % 10000) + "." + std::to_string(10 + i % 90);
        break;
      case 2:
        text += "-" + std::to_string(i % 977) + ".5";
        break;
      default:
        text += std::to_string(i % 100) + "e" + std::to_string(i % 5);
        break;
    }
  }
  return text + "]";
}

// 50,000 strings of 3 to 60 bytes, every tenth with an escape and every seventh with UTF-8.
std::string string_array() {
  const std::string letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789";
  std::string text = "[";
  for (int i = 0; i < 50000; ++i) {
    if (i != 0) {
      text += ',';
    }
    text += '"';
    const int length = 3 + i * 31 % 58;
    for (int c = 0; c < length; ++c) {
      text += letters[static_cast<std::size_t>(i + c * 7) % letters.size()];
    }
    if (i % 10 == 0) {
      text += "\\n\\\"";
    }
    if (i % 7 == 0) {
      text += "\xc3\xa9t\xc3\xa9";
    }
    text += '"';
  }
  return text + "]";
}

// A list of customer records of about 1 MB: texts, integers, decimals, flags, nested objects
// and short arrays.
std::string customer_records() {
  std::string text = "[";
  for (std::size_t i = 0; text.size() < (1 << 20); ++i) {
    if (i != 0) {
      text += ',';
    }
    const std::string n = std::to_string(i);
    text += R"({"id":)" + n + R"(,"name":"customer number )" + n + R"(","email":"user)" + n +
            R"(@example.com","active":)" + (i % 3 == 0 ? "true" : "false") +
            R"(,"balance":)" + std::to_string(i * 37 % 10000) + "." +
            std::to_string(10 + i % 90) + R"(,"tags":["retail","tier-)" + std::to_string(i % 5) +
            R"("],"address":{"city":"City )" + std::to_string(i % 100) + R"(","zip":")" +
            std::to_string(10000 + i % 89999) + R"(","geo":{"lat":)" + std::to_string(i % 90) +
            ".12345,\"lng\":-" + std::to_string(i % 180) + R"(.54321}},"score":)" +
            std::to_string(i % 1000) + R"(,"note":null})";
  }
  return text + "]";
}

// A flat context of `keys` members, as a caller hands the engine its input.
std::string context_object(std::size_t keys) {
  std::string text = "{";
  for (std::size_t i = 0; i < keys; ++i) {
    if (i != 0) {
      text += ',';
    }
    const std::string n = std::to_string(i);
    switch (i % 3) {
      case 0:
        text += "\"field_" + n + "\":" + n;
        break;
      case 1:
        text += "\"field_" + n + "\":\"value " + n + "\"";
        break;
      default:
        text += "\"field_" + n + "\":" + std::to_string(i % 1000) + ".25";
        break;
    }
  }
  return text + "}";
}

struct Document {
  const char* name;
  std::string (*make)();
};

const Document documents[] = {
    {"small", small_object},         {"decision", decision_document},
    {"numbers", number_array},       {"strings", string_array},
    {"records", customer_records},
};

const std::string& text_of(const Document& document) {
  static std::vector<std::pair<const Document*, std::string>> made;
  for (const auto& [which, text] : made) {
    if (which == &document) {
      return text;
    }
  }
  return made.emplace_back(&document, document.make()).second;
}

template <class Read>
void read_repeatedly(benchmark::State& state, const std::string& text, Read read) {
  if (!read(text)) {
    state.SkipWithError("the document does not read");
    return;
  }
  const std::uint64_t before = qel::bench::allocation_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(read(text));
  }
  qel::bench::report_allocations(state, before);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

bool rapidjson_read(const std::string& text) {
  rapidjson::Document parsed;
  parsed.Parse(text.data(), text.size());
  return !parsed.HasParseError();
}

bool json_value_read(const std::string& text) {
  return qel::types::read_json_document(text).has_value();
}

bool variable_read(const std::string& text) {
  return qel::types::variable_from_json_document(text).has_value();
}

// Reading alone: what each read built is released after the clock has stopped, which shows what
// releasing costs the full reading above.
void read_variables_kept(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto read = qel::types::variable_from_json_document(text);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(read);
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
  }
}

// A context of range(0) keys, with the time per key as the counter "per_key".
void read_context(benchmark::State& state, bool (*read)(const std::string&)) {
  const auto keys = static_cast<std::size_t>(state.range(0));
  read_repeatedly(state, context_object(keys), read);
  state.counters["per_key"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(keys),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VariableContext(benchmark::State& state) { read_context(state, variable_read); }
void BM_RapidJsonContext(benchmark::State& state) { read_context(state, rapidjson_read); }

constexpr std::int64_t context_sizes[] = {1000, 10000, 100000};

BENCHMARK(BM_VariableContext)->Arg(context_sizes[0])->Arg(context_sizes[1])->Arg(context_sizes[2]);
BENCHMARK(BM_RapidJsonContext)->Arg(context_sizes[0])->Arg(context_sizes[1])->Arg(context_sizes[2]);

void BM_CloneLargeVariable(benchmark::State& state) {
  const qel::types::Variable value =
      *qel::types::variable_from_json_document(text_of(documents[4]));
  for (auto _ : state) {
    qel::types::Variable copy = qel::types::variable_shallow_clone(value);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CloneLargeVariable);

void BM_CloneSmallVariable(benchmark::State& state) {
  const qel::types::Variable value = *qel::types::variable_from_json_document(R"({"a":1})");
  for (auto _ : state) {
    qel::types::Variable copy = qel::types::variable_shallow_clone(value);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CloneSmallVariable);

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Document& document : documents) {
    const std::string name = document.name;
    const auto register_reader = [&](const std::string& reader, bool (*read)(const std::string&)) {
      benchmark::RegisterBenchmark(("BM_" + reader + "/" + name).c_str(),
                                   [&document, read](benchmark::State& state) {
                                     read_repeatedly(state, text_of(document), read);
                                   });
    };
    register_reader("RapidJson", rapidjson_read);
    register_reader("JsonValue", json_value_read);
    register_reader("Variable", variable_read);
    benchmark::RegisterBenchmark(("BM_VariableKept/" + name).c_str(),
                                 [&document](benchmark::State& state) {
                                   read_variables_kept(state, text_of(document));
                                 })
        ->UseManualTime();
    pairs.emplace_back("BM_JsonValue/" + name, "BM_RapidJson/" + name);
    pairs.emplace_back("BM_Variable/" + name, "BM_RapidJson/" + name);
    pairs.emplace_back("BM_VariableKept/" + name + "/manual_time", "BM_RapidJson/" + name);
  }
  for (const std::int64_t keys : context_sizes) {
    const std::string size = std::to_string(keys);
    pairs.emplace_back("BM_VariableContext/" + size, "BM_RapidJsonContext/" + size);
  }
  pairs.emplace_back("BM_CloneLargeVariable", "BM_CloneSmallVariable");
  return qel::bench::run_with_ratios(argc, argv, std::move(pairs));
}
