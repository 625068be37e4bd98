#pragma once
// Budgets of the bench programs: each bench states the figure it measured against its budget,
// and the program's main (Budgets.cpp) prints a table of them after the benchmarks ran and
// exits 1 when one is missed. `make bench` (bench/run-all) gathers the tables of every program
// into one (RINGSHOT_BENCH_TABLE names the file the rows are added to).
//
// A bench may report the same budget several times (Google Benchmark calls it again while it
// settles the iteration count): the last report counts.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace bench {

/// Passes when figure <= limit.
void atMost(const std::string& name, double figure, double limit, const std::string& unit);
/// A figure shown in the table with no budget (never missed).
void figure(const std::string& name, double value, const std::string& unit);
/// A budget the bench could not measure (no GL, a child failed): reported as missed, with why.
void notMeasured(const std::string& name, double limit, const std::string& unit, const std::string& why);

/// Side by side: `rounds` rounds, each running every contender for `batch` calls in turn (the
/// order rotating from round to round), so that load, clock and heap state reach all alike.
/// Returns each contender's median seconds per call over the rounds.
std::vector<double> interleaved(const std::vector<std::function<void()>>& contenders, int rounds, int batch);

/// Median of the samples (0 when there are none).
double median(std::vector<double> samples);

/// A child process's answer: numbers on one line, "." before fractions whatever the locale.
std::string numbersLine(const std::vector<double>& numbers);
/// The numbers of the last line of `output`; empty unless there are exactly `count`.
std::vector<double> readNumbersLine(const std::string& output, size_t count);

}  // namespace bench
