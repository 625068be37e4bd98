// Reading settings and string tables, against peers building the same tree, side by side: the
// contenders of a row take turns in one process (bench::interleaved: rounds of a batch each, the
// order rotating), and each one's median time per read is compared.
//   BM_JsonToVariant     200 KB settings-like JSON, text to a Variant tree. Figures only: the
//                        cost is building the tree, so the ratio is no budget. Ours (RapidJSON's
//                        SAX reader building the tree as it goes) against RapidJSON's DOM converted
//                        by JsonValueConverter::fromJson, and simdjson's DOM feeding the same tree
//                        when the machine has simdjson.
//   BM_PlistStringTable  100 KB plist string table, text to VariantMap. Budget: ours at most
//                        1.2 x tinyxml2 building its own DOM from the same text (the parser alone).
//                        Figures: pugixml's DOM alone, and pugixml feeding the same plist tree,
//                        when the machine has pugixml.
//   build/bench/bench_serialization
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>
#if RINGSHOT_BENCH_PUGIXML
#include <pugixml.hpp>
#endif
#if RINGSHOT_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/data/JsonValueConverter.h"
#include "Support/data/ValueSerialization.h"
#include "bench/Budgets.h"

namespace {

constexpr int ROUNDS = 15;

// About 200 KB: the shipped settings' sections, then a catalogue of promoted games.
std::string settingsJson() {
    std::string text =
        "{\n  \"analytics\": {\"google_analytics_id\": \"UA-58311906-4\", \"flurry_key\": "
        "\"R7QK2M9XW4PZC8VNB3TD\"},\n"
        "  \"appodeal\": {\"app_id\": \"5f2c1a9e0d7b4c38a6e1f09b72d45c8e3a61b0d9f4e27c15\", "
        "\"video_chance\": 0.3},\n"
        "  \"ads_settings\": {\"interstitial_min_events_count\": 5, \"min_interval_b_interstitials\": "
        "60.0},\n"
        "  \"ads_on_victory\": false,\n  \"skip_for_video_chance\": 0.1,\n  \"games\": [\n";
    for (int i = 0; text.size() < 200 * 1024; ++i) {
        if (i > 0) text += ",\n";
        std::string n = std::to_string(i);
        text += "    {\"id\": " + n + ", \"package\": \"com.veltrix.game" + n +
                "\", \"title\": \"Game number " + n + "\", \"url\": \"https://api.veltrix-games.com/promo/" +
                n + "/icon.png\", \"weight\": " + std::to_string(i % 17) +
                ".25, \"enabled\": " + (i % 3 ? "true" : "false") +
                ", \"min_version\": " + std::to_string(1000 + i) +
                ", \"languages\": [\"en\", \"ru\", \"de\"], \"texts\": {\"en\": \"Play now!\", \"ru\": "
                "\"Играй сейчас!\"}, \"size\": 3000000000}";
    }
    text += "\n  ]\n}\n";
    return text;
}

// About 100 KB: a localization table, one key and one string per entry.
std::string stringTablePlist() {
    engine::VariantMap table;
    std::string text;
    for (int i = 0; text.size() < 100 * 1024;) {
        for (int batch = 0; batch < 100; ++batch, ++i) {
            std::string n = std::to_string(i);
            table.set("Menu/Item_" + n, engine::Variant("Уровень " + n + " & more <" + n + "> пройден"));
        }
        text = ValueSerialization::dataForValueMap(table);
    }
    return text;
}

const std::string& jsonText() {
    static const std::string text = settingsJson();
    return text;
}

const std::string& plistText() {
    static const std::string text = stringTablePlist();
    return text;
}

#if RINGSHOT_BENCH_SIMDJSON
/// The tree JsonValueConverter makes, from simdjson's DOM: integers within 32 bits as integers,
/// other numbers as doubles, members in document order.
engine::Variant toVariant(simdjson::dom::element element) {
    switch (element.type()) {
        case simdjson::dom::element_type::OBJECT: {
            simdjson::dom::object object = element.get_object().value_unsafe();
            engine::VariantMap map;
            map.reserve(object.size());
            for (auto field : object) map[field.key] = toVariant(field.value);
            return engine::Variant(std::move(map));
        }
        case simdjson::dom::element_type::ARRAY: {
            simdjson::dom::array array = element.get_array().value_unsafe();
            engine::VariantVector vector;
            vector.reserve(array.size());
            for (auto item : array) vector.push_back(toVariant(item));
            return engine::Variant(std::move(vector));
        }
        case simdjson::dom::element_type::STRING:
            return engine::Variant(std::string_view(element.get_string().value_unsafe()));
        case simdjson::dom::element_type::INT64: {
            const int64_t value = element.get_int64().value_unsafe();
            return value >= INT_MIN && value <= INT_MAX ? engine::Variant(int(value))
                                                        : engine::Variant(double(value));
        }
        case simdjson::dom::element_type::UINT64:
            return engine::Variant(double(element.get_uint64().value_unsafe()));
        case simdjson::dom::element_type::DOUBLE:
            return engine::Variant(element.get_double().value_unsafe());
        case simdjson::dom::element_type::BOOL:
            return engine::Variant(element.get_bool().value_unsafe());
        default:
            return engine::Variant();
    }
}
#endif

#if RINGSHOT_BENCH_PUGIXML
engine::Variant plistValue(const pugi::xml_node& node);

/// The plist tree ValueSerialization makes (dict, array, string, integer, real, true, false).
engine::VariantMap plistDict(const pugi::xml_node& dict) {
    engine::VariantMap map;
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        if (!value) break;
        map[key.child_value()] = plistValue(value);
    }
    return map;
}

engine::Variant plistValue(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    if (name == "dict") return engine::Variant(plistDict(node));
    if (name == "array") {
        engine::VariantVector vector;
        for (pugi::xml_node item : node.children()) vector.push_back(plistValue(item));
        return engine::Variant(std::move(vector));
    }
    if (name == "string") return engine::Variant(std::string_view(node.child_value()));
    if (name == "integer") return engine::Variant(int(std::strtol(node.child_value(), nullptr, 10)));
    if (name == "real") return engine::Variant(std::strtod(node.child_value(), nullptr));
    if (name == "true") return engine::Variant(true);
    if (name == "false") return engine::Variant(false);
    return engine::Variant();
}
#endif

void BM_JsonToVariant(benchmark::State& state) {
    const std::string& text = jsonText();
    std::vector<std::string> names = {"ours (SAX, building the tree)", "RapidJSON DOM, then converted"};
    std::vector<std::function<void()>> contenders = {
        [&] { benchmark::DoNotOptimize(JsonValueConverter::fromJsonString(text)); },
        [&] {
            rapidjson::Document document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(JsonValueConverter::fromJson(document));
        },
    };
#if RINGSHOT_BENCH_SIMDJSON
    simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    names.push_back("simdjson DOM feeding the same tree");
    contenders.push_back([&] { benchmark::DoNotOptimize(toVariant(parser.parse(padded).value_unsafe())); });
#endif
    std::vector<double> seconds;
    for (auto _ : state) {
        seconds = bench::interleaved(contenders, ROUNDS, 20);
        state.SetIterationTime(seconds[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        bench::figure("JSON to Variant: " + names[i], seconds[i] * 1e6, "us");
        if (i > 0) bench::figure("JSON to Variant: ours over " + names[i], seconds[0] / seconds[i], "x");
    }
}
BENCHMARK(BM_JsonToVariant)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_PlistStringTable(benchmark::State& state) {
    const std::string& text = plistText();
    std::vector<std::string> names = {"ours (to VariantMap)", "tinyxml2 DOM alone"};
    std::vector<std::function<void()>> contenders = {
        [&] { benchmark::DoNotOptimize(ValueSerialization::valueMapFromData(text).size()); },
        [&] {
            tinyxml2::XMLDocument document;
            document.Parse(text.data(), text.size());
            benchmark::DoNotOptimize(document.Error());
        },
    };
#if RINGSHOT_BENCH_PUGIXML
    names.push_back("pugixml DOM alone");
    contenders.push_back([&] {
        pugi::xml_document document;
        benchmark::DoNotOptimize(bool(document.load_buffer(text.data(), text.size())));
    });
    names.push_back("pugixml feeding the same tree");
    contenders.push_back([&] {
        pugi::xml_document document;
        document.load_buffer(text.data(), text.size());
        benchmark::DoNotOptimize(plistDict(document.child("plist").child("dict")).size());
    });
#endif
    std::vector<double> seconds;
    for (auto _ : state) {
        seconds = bench::interleaved(contenders, ROUNDS, 20);
        state.SetIterationTime(seconds[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        bench::figure("plist string table: " + names[i], seconds[i] * 1e6, "us");
        if (i > 1) bench::figure("plist string table: ours over " + names[i], seconds[0] / seconds[i], "x");
    }
    bench::atMost("plist string table: ours over tinyxml2 DOM alone", seconds[0] / seconds[1], 1.2, "x");
}
BENCHMARK(BM_PlistStringTable)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
