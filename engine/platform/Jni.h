#pragma once
// JNI access for the services that live in the Java host: the environment of the calling thread,
// method lookup by class path, name and signature, and string conversion in both directions.
//
//   engine::JniMethod info = engine::Jni::getStaticMethodInfo("com/veltrix/libs/x/Y", "init", "()V");
//   if (!info.found) return;  // the pending Java exception has already been cleared
//   info.env->CallStaticVoidMethod(info.classID, info.methodID);
//   info.env->DeleteLocalRef(info.classID);
//
// Nothing is cached: every lookup asks the JVM again, so a class path that changes between runs
// (a test double ahead of the host jar) is always honoured.
#include <jni.h>

#include <string>
#include <string_view>
#include <utility>

namespace engine {

/// The result of a method lookup. `classID` is a local reference the caller deletes.
struct JniMethod {
    JNIEnv* env = nullptr;
    jclass classID = nullptr;
    jmethodID methodID = nullptr;
    bool found = false;
};

class Jni {
public:
    /// Installs the process's JVM (the launcher after creating it, or JNI_OnLoad).
    static void setJavaVM(JavaVM* vm);
    /// The process's JVM: the one installed, else one already created in this process, else null.
    static JavaVM* getJavaVM();

    /// The environment of the calling thread, attaching the thread on first use (it is detached
    /// again when the thread ends). Null when no JVM runs in this process.
    static JNIEnv* getEnv();

    /// Looks up a static method. When the class or the method is missing, the pending Java
    /// exception is cleared, a debug line is logged and `found` is false.
    static JniMethod getStaticMethodInfo(const char* classPath, const char* methodName, const char* signature);
    /// The same for an instance method of the class.
    static JniMethod getMethodInfo(const char* classPath, const char* methodName, const char* signature);

    /// A Java string as UTF-8 ("" for null). Characters outside the BMP come out as proper
    /// four-byte sequences, not as the JVM's modified UTF-8.
    static std::string jstringToString(JNIEnv* env, jstring string);
    static std::string jstringToString(jstring string);
    /// A new local Java string from UTF-8 text; malformed bytes become U+FFFD. Null without a JVM.
    static jstring newString(JNIEnv* env, std::string_view utf8);

    /// Logs and clears a Java exception left pending by a call; answers whether there was one.
    /// Every call into Java is followed by this, so a throwing host method cannot poison the
    /// next JNI call.
    static bool clearPendingException(JNIEnv* env, const char* context);
};

/// Owns one JNI local reference and deletes it when it goes out of scope.
template <typename T>
class JniLocalRef {
public:
    JniLocalRef() = default;
    JniLocalRef(JNIEnv* env, T ref) : env_(env), ref_(ref) {}
    JniLocalRef(const JniLocalRef&) = delete;
    JniLocalRef& operator=(const JniLocalRef&) = delete;
    JniLocalRef(JniLocalRef&& other) noexcept
        : env_(other.env_), ref_(std::exchange(other.ref_, nullptr)) {}
    JniLocalRef& operator=(JniLocalRef&& other) noexcept {
        if (this != &other) {
            reset();
            env_ = other.env_;
            ref_ = std::exchange(other.ref_, nullptr);
        }
        return *this;
    }
    ~JniLocalRef() { reset(); }

    T get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }
    /// Gives up ownership (the caller now deletes the reference).
    T release() { return std::exchange(ref_, nullptr); }
    void reset() {
        if (ref_ && env_) env_->DeleteLocalRef(ref_);
        ref_ = nullptr;
    }

private:
    JNIEnv* env_ = nullptr;
    T ref_ = nullptr;
};

}  // namespace engine
