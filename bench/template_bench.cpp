// render_template on a typical message template, against the evaluations it cannot avoid: the
// same three placeholder expressions run on one warm isolate and joined by hand.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/expression/isolate/isolate.h"
#include "core/template/render_template.h"
#include "core/types/variable/variable.h"
#include "core/types/variable/variable_json_reader.h"
#include "bench/ratio_reporter.h"

namespace {

constexpr std::string_view kTemplate = "Dear {{name}}, order {{order.id}} totals {{order.total}}.";

qel::types::Variable make_context() {
  return *qel::types::variable_from_json_document(
      R"({"name":"Ada Lovelace","order":{"id":"A-1042","total":129.95,"lines":[1,2,3]}})");
}

void BM_RenderTemplate(benchmark::State& state) {
  const qel::types::Variable context = make_context();
  for (auto _ : state) {
    auto rendered = qel::templating::render_template(kTemplate, context);
    benchmark::DoNotOptimize(rendered);
  }
}
BENCHMARK(BM_RenderTemplate);

// The renderer's fixed cost: trimming, lexing, parsing and a fresh isolate, with nothing to run.
void BM_RenderPlainText(benchmark::State& state) {
  const qel::types::Variable context = make_context();
  for (auto _ : state) {
    auto rendered = qel::templating::render_template("Dear customer, your order is on its way.",
                                                     context);
    benchmark::DoNotOptimize(rendered);
  }
}
BENCHMARK(BM_RenderPlainText);

// Baseline: the three expressions on an isolate kept warm across iterations, joined by hand.
void BM_ThreeExpressionsWarmIsolate(benchmark::State& state) {
  qel::expression::Isolate isolate;
  isolate.set_environment(make_context());
  const std::string_view sources[] = {"name", "order.id", "order.total"};
  const std::string_view texts[] = {"Dear ", ", order ", " totals "};
  for (auto _ : state) {
    std::string out;
    for (std::size_t i = 0; i < 3; ++i) {
      out += texts[i];
      auto value = isolate.run_standard(sources[i]);
      if (!value) {
        state.SkipWithError("a placeholder expression failed");
        return;
      }
      if (const auto text = value->string_view()) {
        out += *text;
      } else {
        qel::types::variable_to_json_text(*value, out);
      }
    }
    out += '.';
    auto rendered = qel::types::variable_from_str(out);
    benchmark::DoNotOptimize(rendered);
  }
}
BENCHMARK(BM_ThreeExpressionsWarmIsolate);

}  // namespace

int main(int argc, char** argv) {
  return qel::bench::run_with_ratios(
      argc, argv,
      {{"BM_RenderTemplate", "BM_ThreeExpressionsWarmIsolate"},
       {"BM_RenderPlainText", "BM_ThreeExpressionsWarmIsolate"}});
}
