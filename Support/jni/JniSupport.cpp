/*
 * Implements the non-template half of the Java bridge: container conversion, the object keeper
 * calls and the singleton lookup. Conversions copy element by element, releasing each element's
 * local reference within its loop pass and clearing Java exceptions before returning to the
 * caller. The keeper functions and the singleton lookup go through the static call path, which
 * ends in finishCall like the header's templates.
 */
#include "Support/jni/JniSupport.h"

namespace JniSupport {

using engine::Jni;
using engine::JniLocalRef;
using engine::JniMethod;

namespace detail {

// Every successful lookup must end here exactly once, since this frees the class reference. The
// exception is cleared first because most JNI functions must not be called while one is pending. A
// true answer means the call's result must not be used.
bool finishCall(const JniMethod& info, const char* method) {
    const bool threw = Jni::clearPendingException(info.env, method);
    info.env->DeleteLocalRef(info.classID);
    return threw;
}

}  // namespace detail

namespace {

// A new object of the class through its no-argument constructor; null when it cannot be made.
jobject newObject(const char* classPath) {
    JniMethod constructor = Jni::getMethodInfo(classPath, "<init>", "()V");
    if (!constructor.found) return nullptr;
    jobject object = constructor.env->NewObject(constructor.classID, constructor.methodID);
    // finishCall stands first in the condition so that its cleanup runs even when the object is
    // null.
    if (detail::finishCall(constructor, "<init>") && object) {
        constructor.env->DeleteLocalRef(object);
        object = nullptr;
    }
    return object;
}

}  // namespace

jobject StdStringMapToJavaMap(const std::map<std::string, std::string>& map) {
    jobject javaMap = newObject(HASH_MAP_CLASS);
    if (!javaMap) return nullptr;
    // If an entry fails, the map is still returned with the entries put before it.
    putEntries(Jni::getEnv(), javaMap, map);
    return javaMap;
}

void putEntries(JNIEnv* env, jobject javaMap, const std::map<std::string, std::string>& map) {
    if (!env || !javaMap) return;
    // The class of the object itself, so any java.util.Map accepts the entries.
    JniLocalRef<jclass> mapClass(env, env->GetObjectClass(javaMap));
    // Generics are erased at run time, so put is found by its Object signature even for string
    // maps.
    jmethodID put = env->GetMethodID(mapClass.get(), "put", "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;");
    if (!put) {
        Jni::clearPendingException(env, "Map.put lookup");
        return;
    }
    for (const auto& [key, value] : map) {  // std::map iterates in ascending key order
        JniLocalRef<jstring> javaKey(env, Jni::newString(env, key));
        JniLocalRef<jstring> javaValue(env, Jni::newString(env, value));
        // Map.put returns the value it replaced, or null. Holding that result releases its
        // reference on each pass; otherwise a large map could fill the local reference table.
        JniLocalRef<jobject> previous(env, env->CallObjectMethod(javaMap, put, javaKey.get(), javaValue.get()));
        if (Jni::clearPendingException(env, "Map.put")) return;
    }
}

jobject StdStringVectorToJavaStringArrayList(const std::vector<std::string>& list) {
    jobject javaList = newObject(ARRAY_LIST_CLASS);
    if (!javaList) return nullptr;
    JniMethod add = Jni::getMethodInfo(ARRAY_LIST_CLASS, "add", "(Ljava/lang/Object;)Z");
    // Without the add method the caller gets the empty list, not null.
    if (!add.found) return javaList;
    for (const std::string& element : list) {
        JniLocalRef<jstring> javaElement(add.env, Jni::newString(add.env, element));
        add.env->CallBooleanMethod(javaList, add.methodID, javaElement.get());
        // Stops at the first failure, so the list keeps the elements added so far.
        if (Jni::clearPendingException(add.env, "ArrayList.add")) break;
    }
    add.env->DeleteLocalRef(add.classID);
    return javaList;
}

std::vector<std::string> ArrayJavaObjectsToVectorString(jobjectArray array) {
    std::vector<std::string> result;
    JNIEnv* env = Jni::getEnv();
    if (!env || !array) return result;
    JniLocalRef<jclass> stringClass(env, env->FindClass("java/lang/String"));
    const jsize length = env->GetArrayLength(array);
    result.reserve(static_cast<size_t>(length));
    for (jsize i = 0; i < length; ++i) {
        JniLocalRef<jobject> element(env, env->GetObjectArrayElement(array, i));
        // Only a real string may be read as one; anything else would be undefined behaviour in JNI.
        const bool isString = element && stringClass && env->IsInstanceOf(element.get(), stringClass.get());
        // Pushing "" for a non-string keeps positions aligned: {"a", null, "b"} becomes "a", "",
        // "b".
        result.push_back(isString ? Jni::jstringToString(env, static_cast<jstring>(element.get())) : std::string());
    }
    Jni::clearPendingException(env, "reading an object array");
    return result;
}

Social::LoginResult loginGranted(jobjectArray permissions) {
    return Social::LoginResult::granted(ArrayJavaObjectsToVectorString(permissions));
}

Social::LoginResult loginFailed(JNIEnv* env, jstring error) {
    return Social::LoginResult::failed(engine::Jni::jstringToString(env, error));
}

std::vector<int32_t> JavaIntArrayToVectorInt(jintArray array) {
    std::vector<int32_t> result;
    JNIEnv* env = Jni::getEnv();
    if (!env || !array) return result;
    const jsize length = env->GetArrayLength(array);
    // Sized in advance because each read below writes straight into its slot.
    result.resize(static_cast<size_t>(length));
    for (jsize i = 0; i < length; ++i) env->GetIntArrayRegion(array, i, 1, &result[static_cast<size_t>(i)]);
    Jni::clearPendingException(env, "reading an int array");
    return result;
}

// Answers 0 when the lookup fails or Java throws, so callers can take 0 as no handle.
int64_t keepObject(jobject object) {
    JniMethod info = Jni::getStaticMethodInfo(OBJECT_KEEPER_CLASS, "keepObject", "(Ljava/lang/Object;)J");
    if (!info.found) return 0;
    const jlong handle = info.env->CallStaticLongMethod(info.classID, info.methodID, object);
    return detail::finishCall(info, "keepObject") ? 0 : handle;
}

void releaseObject(int64_t handle) {
    callStaticVoidMethod(OBJECT_KEEPER_CLASS, "releaseObject", "(J)V", handle);
}

// Each successful call makes a fresh local reference that the caller must delete.
jobject getObject(int64_t handle) {
    return callStaticObjectMethod(OBJECT_KEEPER_CLASS, "getObject", "(J)Ljava/lang/Object;", handle);
}

jobject getJavaInstance(JNIEnv* env, const char* classPath) {
    if (!env || !classPath) return nullptr;
    // The return type is the class itself, so "a/B" gives "()La/B;". A getInstance() declared to
    // return a supertype or interface would not be found.
    const std::string signature = std::string("()L") + classPath + ";";
    return callStaticObjectMethod(classPath, "getInstance", signature.c_str());
}

}  // namespace JniSupport
