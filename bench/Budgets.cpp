// The bench programs' main: Google Benchmark's run, then the table of budgets (see Budgets.h).
#include "bench/Budgets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "engine/base/NumberText.h"

namespace bench {

namespace {

// The reporting functions below fill a row by position, so the order of these fields must match
// their brace lists.
struct Row {
    std::string name;
    double figure = 0;
    double limit = 0;
    std::string unit;
    bool hasBudget = false;
    bool ok = true;
    std::string note;
};

// Built on the first call and then shared by the reporting functions and report(), for the life of
// the process.
std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

// Rows are matched by name alone. A repeated report overwrites the old row where it stands, so the
// table keeps the order of first reports.
void put(Row row) {
    for (Row& existing : rows())
        if (existing.name == row.name) {
            existing = std::move(row);
            return;
        }
    rows().push_back(std::move(row));
}

// Precision follows size: 0.00123 gives "0.0012", 12.345 gives "12.3" and 1234.6 gives "1235".
// Zero skips the first branch and prints as "0".
std::string number(double value) {
    char text[32];
    if (value != 0 && std::fabs(value) < 0.01)
        std::snprintf(text, sizeof text, "%.4f", value);
    else if (std::fabs(value) < 100)
        std::snprintf(text, sizeof text, "%.3g", value);
    else
        std::snprintf(text, sizeof text, "%.0f", value);
    return text;
}

}  // namespace

void atMost(const std::string& name, double figure, double limit, const std::string& unit) {
    // A figure equal to the limit passes. The finite test also fails minus infinity, which the
    // comparison alone would let through.
    put({name, figure, limit, unit, true, std::isfinite(figure) && figure <= limit, ""});
}

void figure(const std::string& name, double value, const std::string& unit) {
    put({name, value, 0, unit, false, true, ""});
}

void notMeasured(const std::string& name, double limit, const std::string& unit, const std::string& why) {
    // The NAN figure makes report() print "-", and ok = false makes the program exit with 1.
    put({name, NAN, limit, unit, true, false, why});
}

std::vector<double> interleaved(const std::vector<std::function<void()>>& contenders, int rounds, int batch) {
    std::vector<std::vector<double>> samples(contenders.size());
    for (int round = 0; round < rounds; ++round)
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            // With three contenders, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0, so none keeps
            // the first place.
            const size_t which = (turn + size_t(round)) % contenders.size();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < batch; ++i) contenders[which]();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            // Stored per call, so batch must be above zero.
            samples[which].push_back(took.count() / batch);
        }
    std::vector<double> medians;
    for (auto& each : samples) medians.push_back(median(each));
    return medians;
}

// Takes a copy, so sorting leaves the caller's samples in their order. An even count averages the
// middle two: 4, 1, 3, 2 gives 2.5.
double median(std::vector<double> samples) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

std::string numbersLine(const std::vector<double>& numbers) {
    std::string line;
    for (double number : numbers) line += (line.empty() ? "" : " ") + engine::formatSignificant(number, 9);
    return line + "\n";
}

std::vector<double> readNumbersLine(const std::string& output, size_t count) {
    // The last line is the child's (the engine logs before it).
    const size_t lastLine = output.find_last_of('\n', output.size() >= 2 ? output.size() - 2 : 0);
    std::string_view rest(output);
    // The search began before the final character, so a closing newline is not taken for the
    // line's start: "log\n1 2\n" leaves "1 2\n". Output with no earlier newline is read whole.
    if (lastLine != std::string::npos && lastLine + 1 < output.size()) rest.remove_prefix(lastLine + 1);
    std::vector<double> numbers;
    for (double value = 0;;) {
        const size_t length = engine::readNumberPrefix(rest, value).length;
        if (length == 0) break;
        numbers.push_back(value);
        rest.remove_prefix(length);
    }
    // A short or overlong answer becomes empty, so callers need only check for that.
    if (numbers.size() != count) numbers.clear();
    return numbers;
}

/// Prints the table; true when every budget was met.
bool report(const std::string& program) {
    if (rows().empty()) return true;
    bool allMet = true;
    std::printf("\n%-66s %12s %14s  %s\n", ("budgets of " + program).c_str(), "figure", "budget", "result");
    std::ofstream table;
    // Opened for appending, so programs run one after another add to the same file.
    if (const char* path = std::getenv("RINGSHOT_BENCH_TABLE")) table.open(path, std::ios::app);
    for (const Row& row : rows()) {
        const std::string figure = std::isfinite(row.figure) ? number(row.figure) + " " + row.unit : "-";
        const std::string budget = row.hasBudget ? "<= " + number(row.limit) + " " + row.unit : "(figure)";
        const std::string result = !row.hasBudget ? "" : row.ok ? "ok" : "MISSED";
        // Rows without a budget carry ok = true and cannot fail the run.
        allMet = allMet && row.ok;
        std::printf("%-66s %12s %14s  %s%s%s\n", row.name.c_str(), figure.c_str(), budget.c_str(),
                    result.c_str(), row.note.empty() ? "" : "  ", row.note.c_str());
        if (table)
            table << program << '\t' << row.name << '\t' << figure << '\t' << budget << '\t' << result << '\t'
                  << row.note << '\n';
    }
    std::fflush(stdout);
    return allMet;
}

}  // namespace bench

int main(int argc, char** argv) {
    const std::string program = std::filesystem::path(argv[0]).filename().string();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; exit code 2 keeps a bad argument apart from a
    // missed budget.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The rows are filled while the benchmarks run, so the report has to come after them.
    return bench::report(program) ? 0 : 1;
}
