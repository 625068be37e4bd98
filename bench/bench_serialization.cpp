// Reading settings and string tables. Budgets, measured side by side in one run (the counter
// "vs_reference" of each row is its time over the reference row's, which runs just before it):
//   BM_JsonToVariant      <= 1.2 x BM_JsonRapidJsonDom   (200 KB settings-like JSON, text to Variant)
//   BM_PlistStringTable   <= 2 x BM_PlistPugixmlDom      (100 KB plist string table, text to VariantMap)
// The reference rows are the third-party parsers alone building their own DOM from the same text
// (pugixml with our reader's options: the plist row is that parse, the walk and the Variant tree).
// BM_UserDefaultsLoad is a figure: reading a player's UserDefaults.xml of 400 entries.
//   build/bench/bench_serialization
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "Support/data/JsonValueConverter.h"
#include "Support/data/ValueSerialization.h"
#include "engine/platform/Files.h"
#include "engine/platform/UserDefaults.h"
#include "engine/platform/XmlText.h"

namespace {

/// Mean seconds per iteration of the last reference row.
double referenceSeconds = 0;

double secondsPerIteration(const std::chrono::steady_clock::time_point& start, benchmark::State& state) {
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return total / double(std::max<int64_t>(1, state.iterations()));
}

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

void BM_JsonRapidJsonDom(benchmark::State& state) {
    const std::string& text = jsonText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(document.HasParseError());
    }
    referenceSeconds = secondsPerIteration(start, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonRapidJsonDom);

void BM_JsonToVariant(benchmark::State& state) {
    const std::string& text = jsonText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine::Variant value = JsonValueConverter::fromJsonString(text);
        benchmark::DoNotOptimize(value.isMap());
    }
    if (referenceSeconds > 0)
        state.counters["vs_reference"] = secondsPerIteration(start, state) / referenceSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonToVariant);

void BM_PlistPugixmlDom(benchmark::State& state) {
    const std::string& text = plistText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(engine::xml::read(document, text));  // our reader's options
    }
    referenceSeconds = secondsPerIteration(start, state);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlistPugixmlDom);

void BM_PlistStringTable(benchmark::State& state) {
    const std::string& text = plistText();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        engine::VariantMap table = ValueSerialization::valueMapFromData(text);
        benchmark::DoNotOptimize(table.size());
    }
    if (referenceSeconds > 0)
        state.counters["vs_reference"] = secondsPerIteration(start, state) / referenceSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PlistStringTable);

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
        for (auto _ : state) {
            defaults->reload();
            benchmark::DoNotOptimize(defaults->hasKey("level_99_note"));
        }
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    }
    if (!defaults->hasKey("level_99_note")) state.SkipWithError("the file did not read");
    std::remove((std::string(folder) + "/" + engine::UserDefaults::FILE_NAME).c_str());
    ::rmdir(folder);
}
BENCHMARK(BM_UserDefaultsLoad);

}  // namespace
