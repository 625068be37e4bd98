#pragma once
// Debug log. Every line goes to stderr and to an optional sink, which tests use to assert on the
// fixed texts the game logs.
#include <functional>
#include <string>

namespace engine {

/// printf-style formatted line (a trailing newline is not needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logString(const std::string& line);

using LogSink = std::function<void(const std::string& line)>;
/// Installs a sink that receives every line; returns the previous one.
LogSink setLogSink(LogSink sink);
/// Whether lines also go to stderr (on by default).
void setLogToStderr(bool enabled);

/// Lines for developers and tests, not players ("MainMenuScene: the play button opens level 4"):
/// logged like log() while verbose logging is on, dropped otherwise. It starts on when the
/// environment has RINGSHOT_VERBOSE=1.
void logVerbose(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setVerboseLog(bool enabled);
bool isVerboseLog();

void assertionFailed(const char* condition, const char* message, const char* file, const char* function,
                     int line);

}  // namespace engine

/// Programmer error: logs "Assertion failed" with the message that names the fix, file, function
/// and line, and carries on (the caller then takes its safe early return).
#define ENGINE_ASSERT(condition, message)                                                         \
    do {                                                                                          \
        if (!(condition)) ::engine::assertionFailed(#condition, message, __FILE__, __func__, __LINE__); \
    } while (0)
