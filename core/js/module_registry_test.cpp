#include "core/js/module_registry.h"

#include <gtest/gtest.h>

#include <string>

#include "core/js/quickjs_test_support.h"
#include "core/js/value_conversion.h"

namespace qel::js {
namespace {

using testing::JsFixture;

TEST(ModuleRegistryNames, LaterRunsOfANodeGetTheSourceHashSuffix) {
  ModuleRegistry registry = build_function_module_registry();
  EXPECT_EQ(registry.register_node_module_name("A", "abc"), "node:A");
  // Nothing is recorded by naming: only a successful declaration records.
  EXPECT_EQ(registry.register_node_module_name("A", "abc"), "node:A");
  registry.record_module_name("node:A");
  EXPECT_EQ(registry.register_node_module_name("A", "abc"), "node:A.ef09e0f4895a251d");
  registry.record_module_name("node:A.ef09e0f4895a251d");
  EXPECT_EQ(registry.register_node_module_name("A", "abc"), "node:A.ef09e0f4895a251d");
  EXPECT_NE(registry.register_node_module_name("A", "abd"), "node:A.ef09e0f4895a251d");
  // Registries are per evaluation: a new one starts afresh.
  EXPECT_EQ(build_function_module_registry().register_node_module_name("A", "abc"), "node:A");
}

struct ResolveCase {
  const char* base;
  const char* requested;
  const char* resolved;  // null: the resolving error
};

class ModuleResolution : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ModuleResolution, ResolvesOrRefuses) {
  const ResolveCase& row = GetParam();
  ModuleRegistry registry = build_function_module_registry();
  registry.record_module_name("node:B");
  std::expected<std::string, JsError> resolved =
      registry.resolve_function_module(row.base, row.requested);
  if (row.resolved != nullptr) {
    ASSERT_TRUE(resolved.has_value()) << resolved.error().display_text();
    EXPECT_EQ(*resolved, row.resolved);
  } else {
    ASSERT_FALSE(resolved.has_value()) << *resolved;
    EXPECT_EQ(resolved.error().display_text(), std::string("Error resolving module '") +
                                                   row.requested + "' from '" + row.base + "'");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleResolution, ::testing::Values(
    ResolveCase{"", "dayjs", "dayjs"},
    ResolveCase{"node:A", "big.js", "big.js"},
    ResolveCase{"node:A", "zod", "zod"},
    ResolveCase{"node:A", "qel", "qel"},
    ResolveCase{"node:A", "http", "http"},
    ResolveCase{"node:A", "node:B", "node:B"},
    ResolveCase{"node:A", "./dayjs", "dayjs"},
    ResolveCase{"node:A", "./././zod", "zod"},
    ResolveCase{"node:A", "../dayjs", nullptr},
    ResolveCase{"node:A", "./qel", nullptr},
    ResolveCase{"node:A", "./node:B", nullptr},
    ResolveCase{"node:A", "node:C", nullptr},
    ResolveCase{"node:A", "lodash", nullptr},
    ResolveCase{"node:A", "Dayjs", nullptr},
    ResolveCase{"", "./dayjs", nullptr},
    // A node id holding "/" resolves relative imports against the part before the last "/".
    ResolveCase{"node:lib/a", "../dayjs", "dayjs"},
    ResolveCase{"node:lib/a", "./dayjs", nullptr},
    ResolveCase{"x/y/z", "../../big.js", "big.js"}));

TEST(ModuleRegistryLoading, UnknownAndUnprovidedNamesFailToLoad) {
  ModuleRegistry registry = build_function_module_registry();
  auto runtime = JsRuntime::create().value();
  auto context = JsContext::create(runtime).value();
  for (const char* name : {"http", "node:unknown"}) {
    std::expected<JSModuleDef*, JsError> loaded = registry.load_function_module(context->get(), name);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error().display_text(), std::string("Error loading module '") + name + "'");
  }
}

class ModuleImportTest : public JsFixture {
 protected:
  ModuleImportTest() { install_module_registry(runtime(), registry_); }

  // Declares the source as a module (when given) and imports it: its namespace as a Variable,
  // or the message of what was thrown.
  std::expected<types::Variable, std::string> import_module(const std::string& name,
                                                            const std::string& source = "") {
    const auto entry = JsRuntime::enter(context());
    if (!source.empty()) {
      JSValue declared = JS_Eval(context(), source.c_str(), source.size(), name.c_str(),
                                 JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_STRICT | JS_EVAL_FLAG_COMPILE_ONLY);
      if (JS_IsException(declared)) return std::unexpected(pending_message());
      JS_FreeValue(context(), declared);
      registry_->record_module_name(name);
    }
    const JsValue promise = JsValue::adopt(context(), JS_LoadModule(context(), "", name.c_str()));
    if (promise.is_exception()) return std::unexpected(pending_message());
    std::expected<types::Variable, JsError> ns = js_to_variable(context(), promise.get());
    if (!ns) return std::unexpected(pending_message());
    return *ns;
  }

  std::string display(const std::expected<types::Variable, std::string>& result) {
    return result ? types::variable_display_text(*result) : "failed: " + result.error();
  }

  ModuleRegistryPtr registry_ = new_module_registry({NativeModule{
      "qel", [this](JSContext* context, std::string name) {
        ++native_creations_;
        std::vector<NativeExport> exports;
        exports.push_back({"answer", JsValue::adopt(context, JS_NewInt32(context, 42))});
        return JsContext::of(context)->new_native_module(name, std::move(exports));
      }}});
  int native_creations_ = 0;
};

TEST_F(ModuleImportTest, BundledLibrariesWork) {
  EXPECT_EQ(display(import_module("node:dates",
                                  "import dayjs from 'dayjs';\n"
                                  "export const year = dayjs('2020-03-04').add(1, 'year').year();")),
            "{\"year\":2021}");
  EXPECT_EQ(display(import_module("node:big",
                                  "import Big from 'big.js';\n"
                                  "export const sum = new Big('0.1').plus('0.2').toString();")),
            "{\"sum\":\"0.3\"}");
  EXPECT_EQ(display(import_module("node:zod",
                                  "import { z } from 'zod';\n"
                                  "const schema = z.object({ a: z.number() });\n"
                                  "export const good = schema.safeParse({ a: 1 }).success;\n"
                                  "export const bad = schema.safeParse({ a: 'x' }).success;")),
            "{\"bad\":false,\"good\":true}");
  EXPECT_EQ(display(import_module("node:relative",
                                  "import dayjs from './dayjs';\n"
                                  "export const ok = typeof dayjs === 'function';")),
            "{\"ok\":true}");
}

TEST_F(ModuleImportTest, NativeModulesAreMadeOnceAtTheirFirstImport) {
  EXPECT_EQ(display(import_module("node:one", "import { answer } from 'qel'; export const a = answer;")),
            "{\"a\":42}");
  EXPECT_EQ(display(import_module("node:two", "import { answer } from 'qel'; export const b = answer;")),
            "{\"b\":42}");
  EXPECT_EQ(native_creations_, 1);
}

TEST_F(ModuleImportTest, NodeModulesImportEarlierNodeModulesByName) {
  ASSERT_TRUE(import_module("node:counter",
                            "globalThis.evaluations = (globalThis.evaluations ?? 0) + 1;\n"
                            "export const value = 'first';"));
  EXPECT_EQ(display(import_module("node:user",
                                  "import { value } from 'node:counter';\n"
                                  "export const seen = value, evaluations = globalThis.evaluations;")),
            "{\"evaluations\":1,\"seen\":\"first\"}");
}

TEST_F(ModuleImportTest, RefusedImportsThrowTheRegistryTexts) {
  EXPECT_EQ(import_module("node:A", "import x from 'lodash'; export const y = x;").error(),
            "Error resolving module 'lodash' from 'node:A'");
  EXPECT_EQ(import_module("node:B", "import x from '../dayjs'; export const y = x;").error(),
            "Error resolving module '../dayjs' from 'node:B'");
  EXPECT_EQ(import_module("node:C", "import { answer } from './qel'; export const y = answer;").error(),
            "Error resolving module './qel' from 'node:C'");
  EXPECT_EQ(import_module("node:D", "import * as h from 'http'; export const y = h;").error(),
            "Error loading module 'http'");
  EXPECT_EQ(import_module("node:never-declared").error(),
            "Error resolving module 'node:never-declared' from ''");
}

}  // namespace
}  // namespace qel::js
