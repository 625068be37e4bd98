// The cost of reaching the Java host: JVM start with the activity's creation step, one adapter
// call (one method lookup per call, nothing cached), and the analytics fan-out through both
// providers. Run: build/bench/bench_jni
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Support/analytics/Analytics.h"
#include "Support/jni/AppUtils.h"
#include "engine/platform/Jni.h"
#include "platform/desktop/JvmHost.h"
// The JVM host is compiled into the launcher rather than libgame; this program builds it in too.
#include "platform/desktop/JvmHost.cpp"

namespace {

std::string scratchFolder() {
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ringshot-bench-jni-XXXXXX").string();
        return std::string(mkdtemp(pattern.data()) ? pattern : "");
    }();
    return folder;
}

double jvmMilliseconds = 0, activityMilliseconds = 0;

bool ensureJvm() {
    static const bool started = [] {
        ringshot::JvmHostConfig config;
        config.writablePath = scratchFolder();
        std::string error;
        const auto t0 = std::chrono::steady_clock::now();
        if (!ringshot::JvmHost::startJvm(config, error)) {
            std::fprintf(stderr, "bench_jni: %s\n", error.c_str());
            return false;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (!ringshot::JvmHost::launchActivity(error)) {
            std::fprintf(stderr, "bench_jni: %s\n", error.c_str());
            return false;
        }
        const auto t2 = std::chrono::steady_clock::now();
        jvmMilliseconds = std::chrono::duration<double, std::milli>(t1 - t0).count();
        activityMilliseconds = std::chrono::duration<double, std::milli>(t2 - t1).count();
        return true;
    }();
    return started;
}

void setEventLog(bool enabled) {
    JNIEnv* env = engine::Jni::getEnv();
    jclass system = env->FindClass("java/lang/System");
    jmethodID set = env->GetStaticMethodID(system, "setProperty",
                                           "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
    jstring name = engine::Jni::newString(env, "ringshot.writablePath");
    jstring value = engine::Jni::newString(env, enabled ? scratchFolder() : "");
    env->DeleteLocalRef(env->CallStaticObjectMethod(system, set, name, value));
    env->DeleteLocalRef(value);
    env->DeleteLocalRef(name);
    env->DeleteLocalRef(system);
}

// Runs once: the first thing this process does with Java, as the launcher does it.
void BM_JvmStartAndActivityCreation(benchmark::State& state) {
    for (auto _ : state) {
        if (!ensureJvm()) {
            state.SkipWithError("the JVM did not start");
            return;
        }
        state.SetIterationTime(ringshot::JvmHost::getStartupMilliseconds() / 1000.0);
    }
    state.counters["since_process_start_ms"] = ringshot::JvmHost::getStartupMilliseconds();
    state.counters["jvm_create_ms"] = jvmMilliseconds;
    state.counters["on_create_ms"] = activityMilliseconds;
}
BENCHMARK(BM_JvmStartAndActivityCreation)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One adapter call: class and method lookup, the call, the local references dropped.
void BM_AppUtilsQuery(benchmark::State& state) {
    if (!ensureJvm()) return state.SkipWithError("the JVM did not start");
    for (auto _ : state) benchmark::DoNotOptimize(AppUtils::isTablet());
}
BENCHMARK(BM_AppUtilsQuery)->Unit(benchmark::kMicrosecond);

// Analytics::sendEvent through Google Analytics (instance method: two lookups, one call) and
// Flurry (a HashMap built through JNI, then a static call), 10 000 times. Arg 1 keeps the host's
// event log on (one flushed line per Java call, as in the game); 0 measures the bridge alone.
void BM_AnalyticsSendEvent(benchmark::State& state) {
    if (!ensureJvm()) return state.SkipWithError("the JVM did not start");
    setEventLog(state.range(0) != 0);
    std::shared_ptr<Analytics> analytics = Analytics::getInstance();
    if (analytics->getProviders().size() != 2) return state.SkipWithError("the providers were not installed");
    for (auto _ : state) analytics->sendEvent("Game", "Play Level", "7", 7);
    state.SetItemsProcessed(state.iterations());
    setEventLog(true);
}
BENCHMARK(BM_AnalyticsSendEvent)->Arg(1)->Arg(0)->Iterations(10000)->Unit(benchmark::kMicrosecond);

// An engine frame with nothing queued by the host.
void BM_HostDrainIdleFrame(benchmark::State& state) {
    if (!ensureJvm()) return state.SkipWithError("the JVM did not start");
    for (auto _ : state) benchmark::DoNotOptimize(ringshot::JvmHost::drain());
}
BENCHMARK(BM_HostDrainIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
