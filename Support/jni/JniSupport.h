#pragma once
// The Java bridge every service adapter goes through.
//
// Containers: string maps become java.util.HashMap, string lists java.util.ArrayList, and Java
// arrays come back element by element. Long-lived Java objects are kept by ObjectKeeper behind a
// 64-bit handle.
//
// Calls: each helper looks its method up on every call (by class path, name and JNI signature),
// fetches the Java singleton through the class's static getInstance() where the method is an
// instance method, turns native arguments into Java ones, deletes every local reference it made
// and clears any exception the Java side threw. A missing class or method makes the call do
// nothing and answer false, "" or null.
//     JniSupport::callVoidMethod(kClass, "setScreen", "(Ljava/lang/String;)V", screenName);
//     bool in = JniSupport::callBooleanMethod(kClass, "isLoggedIn", "()Z");
// Arguments: std::string and const char* become new Java strings; float is promoted to double as
// the variable-argument call requires; bool, int, int64_t and jobject pass as jboolean, jint,
// jlong and the object.
#include <jni.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Support/social/SocialLoginResult.h"
#include "engine/base/Log.h"
#include "engine/platform/Jni.h"

namespace JniSupport {

constexpr const char* HASH_MAP_CLASS = "java/util/HashMap";
constexpr const char* ARRAY_LIST_CLASS = "java/util/ArrayList";
constexpr const char* OBJECT_KEEPER_CLASS = "com/veltrix/libs/support/ObjectKeeper";

// [SECTION] Containers

/// A new java.util.HashMap with every entry, put in ascending key order; a local reference the
/// caller deletes (null without a JVM).
jobject StdStringMapToJavaMap(const std::map<std::string, std::string>& map);
/// Puts every entry into an existing Java map, in ascending key order (the conversion above).
void putEntries(JNIEnv* env, jobject javaMap, const std::map<std::string, std::string>& map);
/// A new java.util.ArrayList of the strings in order (empty, not null, for an empty list).
jobject StdStringVectorToJavaStringArrayList(const std::vector<std::string>& list);
/// The strings of a Java object array in index order; an element that is not a string gives "".
std::vector<std::string> ArrayJavaObjectsToVectorString(jobjectArray array);
/// The elements of a Java int array in index order.
std::vector<int32_t> JavaIntArrayToVectorInt(jintArray array);
/// A social network's login answers, as both networks' listener natives receive them.
Social::LoginResult loginGranted(jobjectArray permissions);
Social::LoginResult loginFailed(JNIEnv* env, jstring error);

// [SECTION] Object keeper

/// Registers the object with the Java side's keeper and answers its handle.
int64_t keepObject(jobject object);
void releaseObject(int64_t handle);
/// A new local reference to the kept object, or null when the handle was released.
jobject getObject(int64_t handle);

// [SECTION] Calls

/// The Java singleton of the class (its static getInstance()), as a local reference; null when
/// the class or the method is missing.
jobject getJavaInstance(JNIEnv* env, const char* classPath);

namespace detail {

/// Turns native arguments into JNI ones and deletes the local references it made.
class Arguments {
public:
    explicit Arguments(JNIEnv* env) : env_(env) {}
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments() {
        for (int i = 0; i < count_; ++i) env_->DeleteLocalRef(refs_[i]);
    }
    jstring operator()(const std::string& text) { return keep(engine::Jni::newString(env_, text)); }
    jstring operator()(const char* text) { return keep(engine::Jni::newString(env_, text ? text : "")); }
    jdouble operator()(float value) { return value; }
    jint operator()(bool value) { return value ? JNI_TRUE : JNI_FALSE; }
    jint operator()(int32_t value) { return value; }
    jlong operator()(int64_t value) { return value; }
    jobject operator()(jobject object) { return object; }

private:
    jstring keep(jstring ref) {
        if (count_ < kCapacity) {
            refs_[count_++] = ref;
        } else {
            ENGINE_ASSERT(false, "JniSupport calls take at most 8 string arguments; raise kCapacity");
        }
        return ref;
    }
    static constexpr int kCapacity = 8;
    JNIEnv* env_;
    jobject refs_[kCapacity] = {};
    int count_ = 0;
};

/// Clears a pending exception and deletes the lookup's class reference; answers whether the
/// call threw.
bool finishCall(const engine::JniMethod& info, const char* method);

}  // namespace detail

template <typename... Args>
void callStaticVoidMethod(const char* classPath, const char* method, const char* signature, const Args&... args) {
    engine::JniMethod info = engine::Jni::getStaticMethodInfo(classPath, method, signature);
    if (!info.found) return;
    {
        detail::Arguments convert(info.env);
        info.env->CallStaticVoidMethod(info.classID, info.methodID, convert(args)...);
    }
    detail::finishCall(info, method);
}

template <typename... Args>
bool callStaticBooleanMethod(const char* classPath, const char* method, const char* signature, const Args&... args) {
    engine::JniMethod info = engine::Jni::getStaticMethodInfo(classPath, method, signature);
    if (!info.found) return false;
    jboolean result = JNI_FALSE;
    {
        detail::Arguments convert(info.env);
        result = info.env->CallStaticBooleanMethod(info.classID, info.methodID, convert(args)...);
    }
    return !detail::finishCall(info, method) && result == JNI_TRUE;
}

/// A local reference the caller owns, or null.
template <typename... Args>
jobject callStaticObjectMethod(const char* classPath, const char* method, const char* signature, const Args&... args) {
    engine::JniMethod info = engine::Jni::getStaticMethodInfo(classPath, method, signature);
    if (!info.found) return nullptr;
    jobject result = nullptr;
    {
        detail::Arguments convert(info.env);
        result = info.env->CallStaticObjectMethod(info.classID, info.methodID, convert(args)...);
    }
    if (detail::finishCall(info, method) && result) {
        info.env->DeleteLocalRef(result);
        result = nullptr;
    }
    return result;
}

template <typename... Args>
std::string callStaticStringMethod(const char* classPath, const char* method, const char* signature, const Args&... args) {
    JNIEnv* env = engine::Jni::getEnv();
    engine::JniLocalRef<jobject> result(env, callStaticObjectMethod(classPath, method, signature, args...));
    return engine::Jni::jstringToString(env, static_cast<jstring>(result.get()));
}

/// Calls an instance method on the given object (a kept object, a fresh share request).
template <typename... Args>
void callVoidMethodOn(jobject object, const char* classPath, const char* method, const char* signature,
                      const Args&... args) {
    if (!object) return;
    engine::JniMethod info = engine::Jni::getMethodInfo(classPath, method, signature);
    if (!info.found) return;
    {
        detail::Arguments convert(info.env);
        info.env->CallVoidMethod(object, info.methodID, convert(args)...);
    }
    detail::finishCall(info, method);
}

template <typename... Args>
bool callBooleanMethodOn(jobject object, const char* classPath, const char* method, const char* signature,
                         const Args&... args) {
    if (!object) return false;
    engine::JniMethod info = engine::Jni::getMethodInfo(classPath, method, signature);
    if (!info.found) return false;
    jboolean result = JNI_FALSE;
    {
        detail::Arguments convert(info.env);
        result = info.env->CallBooleanMethod(object, info.methodID, convert(args)...);
    }
    return !detail::finishCall(info, method) && result == JNI_TRUE;
}

template <typename... Args>
jobject callObjectMethodOn(jobject object, const char* classPath, const char* method, const char* signature,
                           const Args&... args) {
    if (!object) return nullptr;
    engine::JniMethod info = engine::Jni::getMethodInfo(classPath, method, signature);
    if (!info.found) return nullptr;
    jobject result = nullptr;
    {
        detail::Arguments convert(info.env);
        result = info.env->CallObjectMethod(object, info.methodID, convert(args)...);
    }
    if (detail::finishCall(info, method) && result) {
        info.env->DeleteLocalRef(result);
        result = nullptr;
    }
    return result;
}

/// Calls an instance method on the class's Java singleton: the method is looked up first, then
/// the singleton is fetched through getInstance().
template <typename... Args>
void callVoidMethod(const char* classPath, const char* method, const char* signature, const Args&... args) {
    engine::JniMethod info = engine::Jni::getMethodInfo(classPath, method, signature);
    if (!info.found) return;
    engine::JniLocalRef<jobject> instance(info.env, getJavaInstance(info.env, classPath));
    if (instance) {
        detail::Arguments convert(info.env);
        info.env->CallVoidMethod(instance.get(), info.methodID, convert(args)...);
    }
    detail::finishCall(info, method);
}

template <typename... Args>
bool callBooleanMethod(const char* classPath, const char* method, const char* signature, const Args&... args) {
    engine::JniMethod info = engine::Jni::getMethodInfo(classPath, method, signature);
    if (!info.found) return false;
    engine::JniLocalRef<jobject> instance(info.env, getJavaInstance(info.env, classPath));
    jboolean result = JNI_FALSE;
    if (instance) {
        detail::Arguments convert(info.env);
        result = info.env->CallBooleanMethod(instance.get(), info.methodID, convert(args)...);
    }
    return !detail::finishCall(info, method) && result == JNI_TRUE;
}

/// A local reference the caller owns, or null.
template <typename... Args>
jobject callObjectMethod(const char* classPath, const char* method, const char* signature, const Args&... args) {
    engine::JniMethod info = engine::Jni::getMethodInfo(classPath, method, signature);
    if (!info.found) return nullptr;
    engine::JniLocalRef<jobject> instance(info.env, getJavaInstance(info.env, classPath));
    jobject result = nullptr;
    if (instance) {
        detail::Arguments convert(info.env);
        result = info.env->CallObjectMethod(instance.get(), info.methodID, convert(args)...);
    }
    if (detail::finishCall(info, method) && result) {
        info.env->DeleteLocalRef(result);
        result = nullptr;
    }
    return result;
}

}  // namespace JniSupport
