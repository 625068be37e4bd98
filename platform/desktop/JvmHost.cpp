/*
 * Boots a Java VM inside the game's process and keeps the Java side served from the engine's
 * frames. start calls startJvm, which finds the jar, builds the options, creates the VM, registers
 * it with engine::Jni and resolves the drain method; launchActivity then runs the Java creation
 * step, and a frame hook calls drain from then on. The calls must come in that order, because
 * launchActivity and loadNativeLibrary reach Java through the VM that startJvm registered. The
 * drain method and the startup time live in file-level variables, one set per process.
 */
#include "platform/desktop/JvmHost.h"

#include <dlfcn.h>
#include <jni.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/base/Log.h"
#include "engine/base/NumberText.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/platform/Jni.h"

namespace ringshot {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHostJarName = "ringshot-host.jar";
constexpr const char* kActivityClass = "com/veltrix/libs/MultiplexerActivity";
constexpr const char* kEngineThreadClass = "com/veltrix/libs/desktop/EngineThread";
constexpr const char* kNativeLibraryClass = "com/veltrix/libs/desktop/NativeLibrary";

double startupMilliseconds = 0;
// The drain runs every frame, so its class and method are resolved once (the adapters' rule of
// one lookup per call is about the services, not the engine's own plumbing).
jclass engineThreadClass = nullptr;
// Set after engineThreadClass, so a non-null method means the class is there too; drain tests this
// one alone.
jmethodID drainMethod = nullptr;

std::string executableDir() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Calls a static no-argument Java method; false (exception cleared and described) on failure.
bool callStatic(const char* classPath, const char* method, const char* signature, std::string& error) {
    engine::JniMethod info = engine::Jni::getStaticMethodInfo(classPath, method, signature);
    if (!info.found) {
        error = std::string("the Java host has no ") + classPath + "." + method + signature +
                " (is the host jar up to date?)";
        return false;
    }
    // The end of a JNI signature tells the return type: "()V" is void, while one ending in ';'
    // returns an object. Other types, such as the int of "()I", have no branch here, so callers
    // must pass void or object signatures.
    if (signature[std::char_traits<char>::length(signature) - 1] == 'V') {
        info.env->CallStaticVoidMethod(info.classID, info.methodID);
    } else {
        jobject result = info.env->CallStaticObjectMethod(info.classID, info.methodID);
        if (result) info.env->DeleteLocalRef(result);
    }
    // DeleteLocalRef is among the few JNI calls allowed while an exception is pending, so the
    // references can go before the check below.
    info.env->DeleteLocalRef(info.classID);
    if (engine::Jni::clearPendingException(info.env, method)) {
        error = std::string(classPath) + "." + method + " threw (see the log above)";
        return false;
    }
    return true;
}

}  // namespace

std::string JvmHost::nativeLibraryDir() {
    Dl_info info{};
    // dladdr tells which loaded binary holds the code of Jni::setJavaVM, and that binary's folder
    // is the answer. Links are resolved; when that fails the path is used as the loader gave it.
    if (dladdr(reinterpret_cast<void*>(&engine::Jni::setJavaVM), &info) == 0 || !info.dli_fname) return {};
    std::error_code error;
    fs::path library = fs::canonical(info.dli_fname, error);
    return error ? fs::path(info.dli_fname).parent_path().string() : library.parent_path().string();
}

std::string JvmHost::findHostJar(std::string* searched) {
    std::vector<fs::path> candidates;
    if (const char* fromEnvironment = std::getenv("RINGSHOT_HOST_JAR"); fromEnvironment && *fromEnvironment)
        candidates.emplace_back(fromEnvironment);
    std::vector<std::string> dirs{executableDir()};
    if (const std::string libraryDir = nativeLibraryDir(); libraryDir != dirs.front()) dirs.push_back(libraryDir);
    for (const std::string& dir : dirs) {
        if (dir.empty()) continue;
        candidates.push_back(fs::path(dir) / kHostJarName);
        candidates.push_back(fs::path(dir) / "java" / kHostJarName);
    }
    std::string tried;
    for (const fs::path& candidate : candidates) {
        if (isFile(candidate)) return candidate.string();
        tried += (tried.empty() ? "" : ", ") + candidate.string();
    }
    if (searched) *searched = tried;
    return {};
}

double JvmHost::millisecondsSinceProcessStart() {
    // Field 22 of /proc/self/stat is the start time in clock ticks since boot; the part after the
    // command name (which may hold spaces) starts after the last ')'.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    // In "42 (my app) S 1 ..." close + 2 steps over ") " to S, which is field 3, so the count
    // starts at 3.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long startTicks = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 22) {
            startTicks = std::strtoull(field.c_str(), nullptr, 10);
            break;
        }
    }
    timespec now{};
    // CLOCK_BOOTTIME includes time asleep, as the kernel's start time does, so the two can be
    // subtracted. With 100 ticks a second, a start at tick 5000 is 50000 ms; at 50350 ms since
    // boot the answer is 350.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    const double startMs = startTicks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return nowMs - startMs;
}

double JvmHost::getStartupMilliseconds() { return startupMilliseconds; }

bool JvmHost::startJvm(const JvmHostConfig& config, std::string& error) {
    // A VM registered by an earlier call stays registered even if that call then failed at the
    // drain lookup, so a retry ends here.
    if (engine::Jni::getJavaVM()) {
        error = "a JVM already runs in this process (there can be only one)";
        return false;
    }
    std::string searched;
    const std::string jar = config.hostJar.empty() ? findHostJar(&searched) : config.hostJar;
    if (jar.empty() || !isFile(jar)) {
        error = "the Java host jar " + std::string(kHostJarName) + " is missing (looked in: " +
                (jar.empty() ? searched : jar) + "); build it with cmake --build";
        return false;
    }

    std::string classPath;
    // Java takes a class from the first entry that has it, so entries placed ahead replace the
    // jar's own: {"doubles.jar"} gives "doubles.jar:" followed by the jar.
    for (const std::string& entry : config.classPathBefore) classPath += entry + ":";
    classPath += jar;
    std::string writable = config.writablePath.empty() ? engine::Files::getInstance()->writableFolder()
                                                        : config.writablePath;

    std::vector<std::string> options = {
        "-Djava.class.path=" + classPath,
        "-Djava.library.path=" + nativeLibraryDir(),
        "-Dringshot.writablePath=" + writable,
        "-Dringshot.screen.width=" + std::to_string(config.windowWidth),
        "-Dringshot.screen.height=" + std::to_string(config.windowHeight),
        "-Dringshot.screen.density=" + engine::formatNumber(config.density),
        // The game owns SIGINT/SIGTERM; the JVM keeps only the signals it needs internally.
        "-Xrs",
        // A small host: the serial collector and the client compiler start fastest.
        "-XX:+UseSerialGC",
        "-XX:TieredStopAtLevel=1",
        "-XX:-UsePerfData",
        "-Xss1m",
        "-Xmx128m",
    };
    for (const auto& [name, value] : config.properties) options.push_back("-D" + name + "=" + value);
    // Demos and scripts set outcomes (-Dringshot.appodeal.rewarded=skipped) through the environment.
    if (const char* extra = std::getenv("RINGSHOT_JVM_OPTIONS"); extra && *extra) {
        // Split at white space with no quoting, so one option cannot hold a space. These words
        // come last, and HotSpot lets the last of a repeated -D or -Xmx win.
        std::istringstream words(extra);
        for (std::string word; words >> word;) options.push_back(word);
    }

    std::vector<JavaVMOption> jvmOptions(options.size());
    // The VM options point into the strings of options, so the pointers are taken only once that
    // vector has stopped growing.
    for (size_t i = 0; i < options.size(); ++i) jvmOptions[i].optionString = options[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(jvmOptions.size());
    args.options = jvmOptions.data();
    // An option the VM does not know makes creation fail rather than pass unnoticed, which is why
    // the message below mentions RINGSHOT_JVM_OPTIONS.
    args.ignoreUnrecognized = JNI_FALSE;

    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint status = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
    if (status != JNI_OK) {
        error = "cannot start the Java VM (JNI_CreateJavaVM returned " + std::to_string(status) +
                "); is openjdk-17-jre-headless installed and RINGSHOT_JVM_OPTIONS valid?";
        return false;
    }
    engine::Jni::setJavaVM(vm);

    jclass localClass = env->FindClass(kEngineThreadClass);
    if (localClass) {
        // The local reference belongs to this thread; the global one lets drain use the class
        // later and from another thread.
        engineThreadClass = static_cast<jclass>(env->NewGlobalRef(localClass));
        drainMethod = env->GetStaticMethodID(engineThreadClass, "drain", "()I");
        env->DeleteLocalRef(localClass);
    }
    if (!engineThreadClass || !drainMethod) {
        env->ExceptionClear();
        error = "the Java host jar " + jar + " has no " + kEngineThreadClass + ".drain()";
        return false;
    }
    return true;
}

bool JvmHost::loadNativeLibrary(std::string& error) {
    return callStatic(kNativeLibraryClass, "ensureLoaded", "()V", error);
}

bool JvmHost::launchActivity(std::string& error) {
    if (!callStatic(kActivityClass, "launch", "()Lcom/veltrix/libs/MultiplexerActivity;", error)) return false;
    startupMilliseconds = millisecondsSinceProcessStart();
    return true;
}

int JvmHost::drain() {
    if (!drainMethod) return 0;
    JNIEnv* env = engine::Jni::getEnv();
    if (!env) return 0;
    const jint ran = env->CallStaticIntMethod(engineThreadClass, drainMethod);
    // An exception from a listener must not stay pending, or the next JNI call on this thread
    // would be made with it set.
    engine::Jni::clearPendingException(env, "EngineThread.drain");
    return ran;
}

bool JvmHost::start(const JvmHostConfig& config, std::string& error, const std::function<void()>& meanwhile) {
    bool started = false;
    if (meanwhile) {
        // The boot thread writes started and error by reference; this thread reads them only after
        // join, so meanwhile must not touch error.
        std::thread boot([&] {
            started = startJvm(config, error);
            // The JVM stays; its creating thread leaves it, and the calling thread attaches.
            if (JavaVM* vm = engine::Jni::getJavaVM()) vm->DetachCurrentThread();
        });
        meanwhile();
        boot.join();
    } else {
        started = startJvm(config, error);
    }
    if (!started || !launchActivity(error)) return false;
    engine::log("JvmHost: JVM started and the activity created %.0f ms after process start", startupMilliseconds);
    engine::App::getInstance().addFrameHook([] { drain(); });
    return true;
}

}  // namespace ringshot
