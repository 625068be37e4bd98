/*
 * Starts the one Java VM of the test process and gives tests their way of driving and observing
 * it. A gtest global environment launches the activity before the first test and keeps the log
 * lines written by then. After that, `currentFolder` is the shared state: freshEventFolder() moves
 * it and the Java property together, so events() and eventsOf() read the log in the folder the
 * Java side was last told to use. The JNI helpers need the VM running, so they belong in test
 * bodies and fixtures, not in static initialisers.
 */
#include "tests/jvm/JvmEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "engine/platform/Jni.h"
#include "platform/desktop/JvmHost.h"
#include "tests/TestSupport.h"

namespace jvm_test {

namespace {

std::vector<std::string> startupLines;
std::unique_ptr<testing_support::ScratchDir> startupFolder;
std::vector<std::unique_ptr<testing_support::ScratchDir>> caseFolders;
std::string currentFolder;

std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    // A log that was never written cannot be opened and reads as no lines, so "nothing happened"
    // and "no file" look the same to a test.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class JvmEnvironment : public testing::Environment {
public:
    void SetUp() override {
        startupFolder = std::make_unique<testing_support::ScratchDir>("ringshot-jvm-startup");
        currentFolder = startupFolder->path();
        ringshot::JvmHostConfig config;
        config.writablePath = currentFolder;
        config.windowWidth = 720;
        config.windowHeight = 1280;
        config.density = 2.0f;
#ifdef RINGSHOT_TEST_DOUBLES_JAR
        config.classPathBefore.push_back(RINGSHOT_TEST_DOUBLES_JAR);
#endif
        std::string error;
        // ASSERT_TRUE returns from SetUp on failure, so the activity is not launched without a VM,
        // and gtest runs no tests after a fatal failure here.
        ASSERT_TRUE(ringshot::JvmHost::startJvm(config, error)) << error;
        ASSERT_TRUE(ringshot::JvmHost::launchActivity(error)) << error;
        // Copied now, because freshEventFolder() later points `currentFolder` elsewhere.
        startupLines = readLines(currentFolder + "/host-events.log");
    }
};

// Initialising this variable registers the environment before main runs the tests. gtest takes
// ownership of the object, so it must not be deleted here.
[[maybe_unused]] const auto* const environment = testing::AddGlobalTestEnvironment(new JvmEnvironment);

}  // namespace

const std::vector<std::string>& startupEvents() { return startupLines; }

void setProperty(const std::string& name, const std::string& value) {
    JNIEnv* env = engine::Jni::getEnv();
    jclass system = env->FindClass("java/lang/System");
    jstring javaName = engine::Jni::newString(env, name);
    if (value.empty()) {
        jmethodID clear = env->GetStaticMethodID(system, "clearProperty", "(Ljava/lang/String;)Ljava/lang/String;");
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, clear, javaName));
    } else {
        jmethodID set =
            env->GetStaticMethodID(system, "setProperty", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
        jstring javaValue = engine::Jni::newString(env, value);
        env->DeleteLocalRef(env->CallStaticObjectMethod(system, set, javaName, javaValue));
        env->DeleteLocalRef(javaValue);
    }
    env->DeleteLocalRef(javaName);
    env->DeleteLocalRef(system);
}

std::string freshEventFolder() {
    caseFolders.push_back(std::make_unique<testing_support::ScratchDir>("ringshot-jvm-case"));
    currentFolder = caseFolders.back()->path();
    setProperty("ringshot.writablePath", currentFolder);
    return currentFolder;
}

std::vector<std::string> events() { return readLines(currentFolder + "/host-events.log"); }

std::vector<std::string> eventsOf(const std::vector<std::string>& classNames) {
    std::vector<std::string> selected;
    for (const std::string& line : events()) {
        for (const std::string& name : classNames) {
            // rfind from position 0 is a prefix test. The closing quote is part of the prefix, so
            // "AdMob" does not select lines of "AdMobBanner".
            if (line.rfind("{\"class\":\"" + name + "\"", 0) == 0) {
                selected.push_back(line);
                break;
            }
        }
    }
    return selected;
}

int drainHost() { return ringshot::JvmHost::drain(); }

jobject newObject(const char* classPath) {
    JNIEnv* env = engine::Jni::getEnv();
    jclass type = env->FindClass(classPath);
    if (!type) {
        // A failed FindClass leaves a Java exception pending, and further JNI calls are not
        // allowed until it is cleared.
        env->ExceptionClear();
        return nullptr;
    }
    jmethodID constructor = env->GetMethodID(type, "<init>", "()V");
    jobject object = constructor ? env->NewObject(type, constructor) : nullptr;
    // Covers both a missing no-argument constructor and one that throws, so the caller gets no
    // pending exception.
    env->ExceptionClear();
    env->DeleteLocalRef(type);
    return object;
}

jobjectArray newStringArray(const std::vector<std::string>& texts) {
    JNIEnv* env = engine::Jni::getEnv();
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(texts.size()), stringClass, nullptr);
    for (size_t i = 0; i < texts.size(); ++i) {
        jstring text = engine::Jni::newString(env, texts[i]);
        env->SetObjectArrayElement(array, static_cast<jsize>(i), text);
        // The array keeps the string reachable, so dropping the local reference each round stops
        // them piling up with long lists.
        env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(stringClass);
    return array;
}

}  // namespace jvm_test
