/*
 * Finds the process's JVM, gives the calling thread its JNI environment and, on top of that, looks
 * up methods, converts strings and clears Java exceptions. The JVM pointer is one atomic shared by
 * all threads, filled by setJavaVM or on first need. A thread the JVM does not know is attached on
 * demand, and a thread-local object detaches it when it ends. Text crosses the border as UTF-16
 * units, converted to and from UTF-8 one code point at a time.
 */
#include "engine/platform/Jni.h"

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/base/Log.h"

namespace engine {

namespace {

std::atomic<JavaVM*> installedVm{nullptr};

// Threads we attached are detached when they end; the thread that created the JVM (or any thread
// Java itself started) is never in here.
struct ThreadAttachment {
    // Stays null until getEnv attaches the thread, so the destructor leaves threads that were
    // already attached alone.
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm) vm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment attachment;

// Picks the shortest form by size and spreads the bits six to a byte, highest first: 0x20AC
// becomes E2 82 AC. Callers pass no surrogates and nothing above 0x10FFFF; both are replaced
// before they get here.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence starting at text[i]; advances i. Overlong forms, surrogates and
// truncated sequences decode as U+FFFD and consume one byte, so no input can derail the rest.
uint32_t decodeUtf8(std::string_view text, size_t& i) {
    // Goes through unsigned char because plain char may be signed, and a lead byte such as 0xE2
    // would then compare as negative.
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    uint32_t code = 0, minimum = 0;
    // The lead byte gives the length, its payload bits and the smallest code that needs that
    // length. A lone continuation byte (0x80 to 0xBF) matches no pattern and is replaced.
    if ((lead & 0xE0) == 0xC0) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // Must come before the loop, which reads up to text[i + length - 1].
    if (i + length > text.size()) {
        ++i;
        return kReplacement;
    }
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = byte(i + k);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        code = (code << 6) | (next & 0x3F);
    }
    // The minimum catches overlong forms: C0 AF decodes to 0x2F, below 0x80, so C0 is replaced,
    // and AF is then replaced on the next call as a stray continuation byte.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return code;
}

// Serves both public lookups. On success the class reference passes to the caller; on each failure
// path it is deleted here if it was obtained, and `found` stays false.
JniMethod lookup(const char* classPath, const char* methodName, const char* signature, bool isStatic) {
    JniMethod info;
    if (!classPath || !methodName || !signature) {
        ENGINE_ASSERT(false, "Jni lookup needs a class path, a method name and a signature");
        return info;
    }
    JNIEnv* env = Jni::getEnv();
    if (!env) {
        log("Jni: no JVM in this process for %s.%s", classPath, methodName);
        return info;
    }
    jclass classID = env->FindClass(classPath);
    if (!classID || env->ExceptionCheck()) {
        // FindClass leaves a Java exception pending when it fails, and most JNI calls are not
        // allowed until that is cleared.
        env->ExceptionClear();
        if (classID) env->DeleteLocalRef(classID);
        log("Jni: class %s not found", classPath);
        return info;
    }
    // Static and instance methods have separate lookups; asking the wrong one fails even when name
    // and signature match. Either call may initialise the class, so its static initialiser can
    // throw here too.
    jmethodID methodID = isStatic ? env->GetStaticMethodID(classID, methodName, signature)
                                  : env->GetMethodID(classID, methodName, signature);
    if (!methodID || env->ExceptionCheck()) {
        env->ExceptionClear();
        env->DeleteLocalRef(classID);
        log("Jni: %smethod %s.%s%s not found", isStatic ? "static " : "", classPath, methodName, signature);
        return info;
    }
    info.env = env;
    info.classID = classID;
    info.methodID = methodID;
    info.found = true;
    return info;
}

}  // namespace

void Jni::setJavaVM(JavaVM* vm) { installedVm.store(vm); }

JavaVM* Jni::getJavaVM() {
    // Threads that get past this check together at worst store the same pointer twice.
    if (JavaVM* vm = installedVm.load()) return vm;
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) == JNI_OK && count > 0) {
        installedVm.store(vm);
        return vm;
    }
    return nullptr;
}

JNIEnv* Jni::getEnv() {
    JavaVM* vm = getJavaVM();
    if (!vm) return nullptr;
    JNIEnv* env = nullptr;
    // GetEnv only reports on the current thread. JNI_EDETACHED is the one failure that attaching
    // can cure; others, such as an unsupported version, end in null.
    const jint status = vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (status == JNI_OK) return env;
    if (status != JNI_EDETACHED) {
        log("Jni: GetEnv failed with %d", static_cast<int>(status));
        return nullptr;
    }
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr) != JNI_OK) {
        log("Jni: could not attach this thread to the JVM");
        return nullptr;
    }
    // Set only after a successful attach, which arms the detach at thread end. Later calls on this
    // thread return earlier, through JNI_OK.
    attachment.vm = vm;
    return env;
}

JniMethod Jni::getStaticMethodInfo(const char* classPath, const char* methodName, const char* signature) {
    return lookup(classPath, methodName, signature, true);
}

JniMethod Jni::getMethodInfo(const char* classPath, const char* methodName, const char* signature) {
    return lookup(classPath, methodName, signature, false);
}

// Reads the UTF-16 units and joins each surrogate pair into one code point before encoding it.
std::string Jni::jstringToString(JNIEnv* env, jstring string) {
    if (!env || !string) return {};
    const jsize length = env->GetStringLength(string);
    // Until the matching release this thread may make no other JNI call and must not block on
    // another Java thread, so the loop below does nothing but string work.
    const jchar* chars = env->GetStringCritical(string, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return {};
    }
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        uint32_t code = chars[i];
        // The bound on i + 1 keeps a high surrogate at the very end from reading past the string.
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the
        // second half.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacement;  // an unpaired surrogate has no UTF-8 form
        }
        appendUtf8(out, code);
    }
    env->ReleaseStringCritical(string, chars);
    return out;
}

std::string Jni::jstringToString(jstring string) { return jstringToString(getEnv(), string); }

// Decodes the UTF-8 and hands the JVM UTF-16 units, the reverse of jstringToString. The result is
// a local reference the caller must let go of.
jstring Jni::newString(JNIEnv* env, std::string_view utf8) {
    if (!env) return nullptr;
    std::vector<jchar> units;
    // Enough for any input: a unit never needs more room than one byte of text, as four bytes make
    // two units and a malformed byte makes one.
    units.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t code = decodeUtf8(utf8, i);
        if (code >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 less 0x10000 is 0xF600, whose top bits
            // 0x3D give D83D and whose low ten bits 0x200 give DE00.
            units.push_back(static_cast<jchar>(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(static_cast<jchar>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<jchar>(code));
        }
    }
    jstring result = env->NewString(units.data(), static_cast<jsize>(units.size()));
    if (!result) clearPendingException(env, "NewString");
    return result;
}

bool Jni::clearPendingException(JNIEnv* env, const char* context) {
    if (!env || !env->ExceptionCheck()) return false;
    // The throwable is fetched before clearing, as it cannot be asked for afterwards, and cleared
    // before the calls below, which must not run with an exception pending.
    jthrowable thrown = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "(unknown)";
    if (thrown) {
        jclass throwableClass = env->GetObjectClass(thrown);
        jmethodID toString = env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
        if (toString) {
            auto description = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
            // toString may throw as well; the text then stays "(unknown)" and the second exception
            // is cleared without being logged.
            if (!env->ExceptionCheck()) text = jstringToString(env, description);
            env->ExceptionClear();
            if (description) env->DeleteLocalRef(description);
        }
        env->ExceptionClear();
        // Deleted by hand because a native thread attached by getEnv has no Java frame whose
        // return would free its local references.
        env->DeleteLocalRef(throwableClass);
        env->DeleteLocalRef(thrown);
    }
    log("Jni: Java exception in %s: %s", context ? context : "a call", text.c_str());
    return true;
}

}  // namespace engine

// The JVM calls this when System.loadLibrary loads libgame, which is how a JVM that the game did
// not create itself becomes known.
extern "C" JNIEXPORT jint JNI_OnLoad(JavaVM* vm, void*) {
    engine::Jni::setJavaVM(vm);
    // The load fails if the JVM does not support the version returned here; getEnv asks for the
    // same one.
    return JNI_VERSION_1_6;
}
