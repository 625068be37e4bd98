/*
 * Formats log lines and delivers them to stderr and the installed sink. log, logVerbose and
 * assertionFailed all end in logString, the one place that writes. One mutex guards the sink and
 * the stderr switch; the verbose flag is atomic instead, so dropped lines take no lock.
 */
#include "engine/base/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/base/NumberText.h"

namespace engine {
namespace {
// Built on first use, so logging also works from initialisers of other static objects.
std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSink& sink() {
    static LogSink value;
    return value;
}
bool toStderr = true;

std::atomic<bool>& verbose() {
    // The environment is read once, at the first use; setVerboseLog overrides it afterwards.
    static std::atomic<bool> value = [] {
        const char* setting = std::getenv("RINGSHOT_VERBOSE");
        return setting != nullptr && std::strcmp(setting, "1") == 0;
    }();
    return value;
}

std::string formatLine(const char* format, va_list args) {
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and the second pass the
    // original.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string line;
    if (length > 0) {
        line.resize(static_cast<size_t>(length));
        // The extra 1 is room for the terminator, which lands on the string's own.
        std::vsnprintf(line.data(), line.size() + 1, format, args);
    }
    return line;
}
}  // namespace

void logString(const std::string& line) {
    LogSink current;
    {
        std::lock_guard lock(logMutex());
        if (toStderr) {
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
        }
        // Copied under the lock but called after it is released, so a sink may itself log or
        // replace the sink without deadlock.
        current = sink();
    }
    if (current) current(line);
}

void log(const char* format, ...) {
    // Log lines are fixed texts that tests and people match, on every desktop alike.
    const CLocaleNumbers cNumbers;
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    logString(line);
}

void logVerbose(const char* format, ...) {
    if (!verbose()) return;
    va_list args;
    va_start(args, format);
    std::string line = formatLine(format, args);
    va_end(args);
    logString(line);
}

void setVerboseLog(bool enabled) {
    verbose() = enabled;
}

bool isVerboseLog() {
    return verbose();
}

LogSink setLogSink(LogSink newSink) {
    std::lock_guard lock(logMutex());
    LogSink old = std::move(sink());
    sink() = std::move(newSink);
    return old;
}

void setLogToStderr(bool enabled) {
    std::lock_guard lock(logMutex());
    toStderr = enabled;
}

void assertionFailed(const char* condition, const char* message, const char* file, const char* function,
                     int line) {
    log("Assertion failed: %s (%s) at %s:%d in %s", message, condition, file, line, function);
}

}  // namespace engine
