// Reading settings, string tables and the player's saved values, against peers building the same
// tree, side by side: the contenders of a row take turns in one process (bench::interleaved:
// rounds of a batch each, the order rotating), and each one's median time per read is compared.
//   BM_JsonToVariant     200 KB settings-like JSON, text to a Variant tree. Figures only: the
//                        cost is building the tree, so the ratio is no budget. Ours (RapidJSON's
//                        SAX reader building the tree as it goes) against RapidJSON's DOM converted
//                        by JsonValueConverter::fromJson, and simdjson's DOM feeding the same tree
//                        when the machine has simdjson.
//   BM_PlistStringTable  100 KB plist string table, text to VariantMap. Figures only, as for JSON:
//                        ours is pugixml's parse (with our reader's options), the walk and the
//                        Variant tree, and the tree is most of it. The parse alone swings with
//                        the heap's state (217 us in a fresh process, where each document's
//                        blocks are mapped anew; 103 us after the JSON row has grown the heap),
//                        so the ratio was 1.7 x run alone and 3.6-4.6 x in the full program.
//   BM_UserDefaultsLoad  a figure: reading a player's UserDefaults.xml of 400 entries.
//   build/bench/bench_serialization
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <unistd.h>
#if RINGSHOT_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/data/JsonValueConverter.h"
#include "Support/data/ValueSerialization.h"
#include "bench/Budgets.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "engine/platform/XmlText.h"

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
    const std::vector<std::string> names = {"ours (to VariantMap)", "pugixml's parse alone (our options)"};
    const std::vector<std::function<void()>> contenders = {
        [&] { benchmark::DoNotOptimize(ValueSerialization::valueMapFromData(text).size()); },
        [&] {
            pugi::xml_document document;
            benchmark::DoNotOptimize(engine::xml::read(document, text));
        },
    };
    std::vector<double> seconds;
    for (auto _ : state) {
        seconds = bench::interleaved(contenders, ROUNDS, 20);
        state.SetIterationTime(seconds[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    for (size_t i = 0; i < names.size(); ++i)
        bench::figure("plist string table: " + names[i], seconds[i] * 1e6, "us");
    bench::figure("plist string table: ours over pugixml's parse alone", seconds[0] / seconds[1], "x");
}
BENCHMARK(BM_PlistStringTable)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

// A player's saved values as the game leaves them: 400 entries of each kind, in a scratch folder.
void BM_UserDefaultsLoad(benchmark::State& state) {
    char pattern[] = "/tmp/bench-serialization-XXXXXX";
    const char* folder = mkdtemp(pattern);
    if (!folder) {
        state.SkipWithError("no scratch folder");
        return;
    }
    engine::Files::getInstance()->setWritableFolder(folder);
    engine::UserDefaults* defaults = engine::UserDefaults::getInstance();
    defaults->reload();
    {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaults>\n";
        for (int i = 0; i < 100; ++i) {
            const std::string n = std::to_string(i);
            text += "<integer key=\"level_" + n + "_stars\" value=\"" + std::to_string(i % 4) + "\"/>\n";
            text += "<bool key=\"level_" + n + "_done\" value=\"" + (i % 2 ? "true" : "false") + "\"/>\n";
            text += "<double key=\"level_" + n + "_best\" value=\"" + n + ".25\"/>\n";
            text += "<string key=\"level_" + n + "_note\" value=\"Уровень " + n + " &amp; &lt;more&gt;\"/>\n";
        }
        text += "</userDefaults>\n";
        std::ofstream(std::string(folder) + "/" + engine::UserDefaults::FILE_NAME, std::ios::binary) << text;
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state) {
            defaults->reload();
            benchmark::DoNotOptimize(defaults->hasKey("level_99_note"));
        }
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        bench::figure("UserDefaults.xml of 400 entries, one load",
                      took.count() / double(std::max<int64_t>(1, state.iterations())), "us");
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    if (!defaults->hasKey("level_99_note")) state.SkipWithError("the file did not read");
    std::remove((std::string(folder) + "/" + engine::UserDefaults::FILE_NAME).c_str());
    ::rmdir(folder);
}
BENCHMARK(BM_UserDefaultsLoad);

}  // namespace
