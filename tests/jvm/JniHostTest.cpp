// The JNI access layer and the Java bridge against the real host jar: lookups, strings, the
// container conversions, the object keeper and the device facts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/jni/AppUtils.h"
#include "Support/jni/JniSupport.h"
#include "engine/platform/Jni.h"
#include "tests/TestSupport.h"
#include "tests/jvm/JvmEnvironment.h"

namespace {

using engine::Jni;
using engine::JniLocalRef;

// A successful lookup fills in the environment, the class and the method ID. Finding an instance
// method needs just the class, not an object.
TEST(JniLookup, FindsStaticAndInstanceMethods) {
    engine::JniMethod info = Jni::getStaticMethodInfo(AppUtils::JAVA_CLASS, "getPackageName", "()Ljava/lang/String;");
    ASSERT_TRUE(info.found);
    EXPECT_NE(info.env, nullptr);
    EXPECT_NE(info.classID, nullptr);
    EXPECT_NE(info.methodID, nullptr);
    // The class is a local reference that the caller owns. It is released before info is assigned
    // again, since the struct would otherwise lose the last pointer to it.
    info.env->DeleteLocalRef(info.classID);

    info = Jni::getMethodInfo("com/veltrix/libs/ads/AppodealManager", "presentInterstitial", "()V");
    EXPECT_TRUE(info.found);
    info.env->DeleteLocalRef(info.classID);
}

TEST(JniLookup, AFailedLookupClearsTheJavaExceptionAndReportsNotFound) {
    // One lookup that must fail. isStatic picks the static or the instance lookup, and expectedLog
    // is a piece of text that the log must contain.
    struct Case {
        const char* name;
        const char* classPath;
        const char* method;
        const char* signature;
        bool isStatic;
        const char* expectedLog;
    };
    // Three of the rows use a class that exists. getPackageName is real too, but it is static and
    // returns a String, so asking for "()I" or for an instance method must fail.
    const Case cases[] = {
        {"missing class", "com/veltrix/libs/NoSuchClass", "init", "()V", true,
         "Jni: class com/veltrix/libs/NoSuchClass not found"},
        {"missing static method", AppUtils::JAVA_CLASS, "noSuchMethod", "()V", true,
         "Jni: static method com/veltrix/libs/support/AppUtils.noSuchMethod()V not found"},
        {"wrong signature", AppUtils::JAVA_CLASS, "getPackageName", "()I", true,
         "Jni: static method com/veltrix/libs/support/AppUtils.getPackageName()I not found"},
        {"static method looked up as an instance method", AppUtils::JAVA_CLASS, "getPackageName",
         "()Ljava/lang/String;", false, "Jni: method com/veltrix/libs/support/AppUtils.getPackageName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture per case, so that a message from an earlier row cannot satisfy the check.
        testing_support::LogCapture log;
        engine::JniMethod info = c.isStatic ? Jni::getStaticMethodInfo(c.classPath, c.method, c.signature)
                                                : Jni::getMethodInfo(c.classPath, c.method, c.signature);
        EXPECT_FALSE(info.found);
        // The class reference is null even in the rows where the class was found, so a caller has
        // nothing to release after a failed lookup.
        EXPECT_EQ(info.classID, nullptr);
        EXPECT_FALSE(Jni::getEnv()->ExceptionCheck()) << "no exception may stay pending";
        EXPECT_TRUE(log.contains(c.expectedLog));
    }
}

TEST(JniStrings, RoundTripUtf8ThroughJava) {
    JNIEnv* env = Jni::getEnv();
    // javaLength counts UTF-16 units, not bytes: seven Cyrillic letters take 14 bytes but 7 units,
    // and the emoji takes two units plus one for the exclamation mark, 3 in all. JNI's own
    // modified UTF-8 encodes NUL and characters outside the BMP differently, so those rows check
    // that standard UTF-8 is used.
    const struct {
        const char* name;
        std::string text;
        jsize javaLength;
    } cases[] = {
        {"empty", "", 0},
        {"ASCII", "Play Level", 10},
        {"Cyrillic", "\xD0\xA3\xD1\x80\xD0\xBE\xD0\xB2\xD0\xB5\xD0\xBD\xD1\x8C", 7},  // "Уровень"
        {"outside the BMP takes a surrogate pair", "\xF0\x9F\x98\x80!", 3},           // U+1F600 "!"
        {"an embedded NUL survives", std::string("a\0b", 3), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JniLocalRef<jstring> java(env, Jni::newString(env, c.text));
        ASSERT_TRUE(java);
        EXPECT_EQ(env->GetStringLength(java.get()), c.javaLength);
        EXPECT_EQ(Jni::jstringToString(env, java.get()), c.text);
    }
    // The byte C3 announces a second byte but is followed by "(", and F0 9F begins a four-byte
    // sequence that breaks off. That makes one replacement after "a" and two at the end, while
    // "(b" survives.
    JniLocalRef<jstring> malformed(env, Jni::newString(env, "a\xC3(b\xF0\x9F"));
    EXPECT_EQ(Jni::jstringToString(env, malformed.get()), "a\xEF\xBF\xBD(b\xEF\xBF\xBD\xEF\xBF\xBD")
        << "each bad byte becomes U+FFFD";
    EXPECT_EQ(Jni::jstringToString(env, nullptr), "");
}

// Calls the object's own toString, which lets a whole collection be compared as one string, such
// as "[email, public_profile, x]".
std::string javaToString(jobject object) {
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jclass> type(env, env->GetObjectClass(object));
    jmethodID toString = env->GetMethodID(type.get(), "toString", "()Ljava/lang/String;");
    JniLocalRef<jstring> text(env, static_cast<jstring>(env->CallObjectMethod(object, toString)));
    return Jni::jstringToString(env, text.get());
}

std::string className(jobject object) {
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jclass> type(env, env->GetObjectClass(object));
    // A jclass is itself a Java object. Its class is java.lang.Class, where getName is declared,
    // and the call below then runs on the class being named. The result uses dots, as in
    // "java.util.HashMap".
    JniLocalRef<jclass> classClass(env, env->GetObjectClass(type.get()));
    jmethodID getName = env->GetMethodID(classClass.get(), "getName", "()Ljava/lang/String;");
    JniLocalRef<jstring> name(env, static_cast<jstring>(env->CallObjectMethod(type.get(), getName)));
    return Jni::jstringToString(env, name.get());
}

std::string mapGet(jobject map, const char* key) {
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jclass> type(env, env->GetObjectClass(map));
    // Java generics are erased at run time, so get takes and returns Object whatever types the map
    // holds. The result is then cast to a string, so this helper suits maps with string values.
    jmethodID get = env->GetMethodID(type.get(), "get", "(Ljava/lang/Object;)Ljava/lang/Object;");
    JniLocalRef<jstring> javaKey(env, Jni::newString(env, key));
    JniLocalRef<jstring> value(env, static_cast<jstring>(env->CallObjectMethod(map, get, javaKey.get())));
    return Jni::jstringToString(env, value.get());
}

TEST(JniSupportConversions, MapsBecomeHashMapsPutInKeyOrder) {
    JNIEnv* env = Jni::getEnv();
    const std::map<std::string, std::string> map = {{"label", "x"}, {"category", "y"}};
    JniLocalRef<jobject> hashMap(env, JniSupport::StdStringMapToJavaMap(map));
    ASSERT_TRUE(hashMap);
    EXPECT_EQ(className(hashMap.get()), "java.util.HashMap");
    EXPECT_EQ(mapGet(hashMap.get(), "label"), "x");
    EXPECT_EQ(mapGet(hashMap.get(), "category"), "y");
    // HashMap promises no order, so the length is compared and not the text. Either order of the
    // two pairs gives 21 characters, and an extra entry would make it longer.
    EXPECT_EQ(javaToString(hashMap.get()).size(), std::string("{label=x, category=y}").size()) << "two pairs only";

    // A LinkedHashMap remembers the order of the puts.
    JniLocalRef<jobject> linked(env, jvm_test::newObject("java/util/LinkedHashMap"));
    // The initializer lists label first, but std::map iterates in key order, so category is put
    // first.
    JniSupport::putEntries(env, linked.get(), map);
    EXPECT_EQ(javaToString(linked.get()), "{category=y, label=x}");

    JniLocalRef<jobject> empty(env, JniSupport::StdStringMapToJavaMap({}));
    EXPECT_EQ(javaToString(empty.get()), "{}");
}

TEST(JniSupportConversions, ListsBecomeArrayLists) {
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jobject> empty(env, JniSupport::StdStringVectorToJavaStringArrayList({}));
    ASSERT_TRUE(empty) << "an empty list is an empty ArrayList, not null";
    EXPECT_EQ(className(empty.get()), "java.util.ArrayList");
    EXPECT_EQ(javaToString(empty.get()), "[]");
    JniLocalRef<jobject> three(env, JniSupport::StdStringVectorToJavaStringArrayList({"email", "public_profile", "x"}));
    EXPECT_EQ(javaToString(three.get()), "[email, public_profile, x]");
}

TEST(JniSupportConversions, ObjectArraysComeBackInIndexOrder) {
    JNIEnv* env = Jni::getEnv();
    // The third element is three Cyrillic letters in six bytes, which shows that the elements are
    // converted as UTF-8.
    JniLocalRef<jobjectArray> three(env, jvm_test::newStringArray({"one", "two", "\xD1\x82\xD1\x80\xD0\xB8"}));
    EXPECT_EQ(JniSupport::ArrayJavaObjectsToVectorString(three.get()),
              (std::vector<std::string>{"one", "two", "\xD1\x82\xD1\x80\xD0\xB8"}));

    // Elements that are not strings (here a null and an ArrayList) read as "".
    JniLocalRef<jclass> objectClass(env, env->FindClass("java/lang/Object"));
    // The array is of type Object so that it can hold a string and a list together. Its slots
    // start as null, and slot 1 is left that way.
    JniLocalRef<jobjectArray> mixed(env, env->NewObjectArray(3, objectClass.get(), nullptr));
    JniLocalRef<jstring> text(env, Jni::newString(env, "kept"));
    JniLocalRef<jobject> list(env, jvm_test::newObject("java/util/ArrayList"));
    env->SetObjectArrayElement(mixed.get(), 0, text.get());
    env->SetObjectArrayElement(mixed.get(), 2, list.get());
    // Unsuitable elements keep their place as empty strings instead of being dropped, so the
    // indexes still match the Java array.
    EXPECT_EQ(JniSupport::ArrayJavaObjectsToVectorString(mixed.get()), (std::vector<std::string>{"kept", "", ""}));
    EXPECT_TRUE(JniSupport::ArrayJavaObjectsToVectorString(nullptr).empty());
}

TEST(JniSupportConversions, IntArraysComeBackInIndexOrder) {
    JNIEnv* env = Jni::getEnv();
    // The -1 checks that the sign survives the conversion.
    const jint values[] = {360, 640, -1};
    JniLocalRef<jintArray> array(env, env->NewIntArray(3));
    env->SetIntArrayRegion(array.get(), 0, 3, values);
    EXPECT_EQ(JniSupport::JavaIntArrayToVectorInt(array.get()), (std::vector<int32_t>{360, 640, -1}));
    JniLocalRef<jintArray> empty(env, env->NewIntArray(0));
    EXPECT_TRUE(JniSupport::JavaIntArrayToVectorInt(empty.get()).empty());
}

TEST(ObjectKeeper, HandlesStayUniqueAndAReleasedHandleGivesNull) {
    JNIEnv* env = Jni::getEnv();
    JniLocalRef<jstring> first(env, Jni::newString(env, "first"));
    JniLocalRef<jstring> second(env, Jni::newString(env, "second"));
    // From here on the objects are reached through plain integers, which can be stored or passed
    // where a JNI reference cannot.
    const int64_t a = JniSupport::keepObject(first.get());
    const int64_t b = JniSupport::keepObject(second.get());
    EXPECT_NE(a, b);
    JniLocalRef<jobject> back(env, JniSupport::getObject(a));
    // Two references to one object may differ in value, so identity has to be checked with
    // IsSameObject and not with ==.
    EXPECT_TRUE(env->IsSameObject(back.get(), first.get()));
    JniSupport::releaseObject(a);
    EXPECT_EQ(JniSupport::getObject(a), nullptr);
    JniLocalRef<jobject> still(env, JniSupport::getObject(b));
    EXPECT_TRUE(env->IsSameObject(still.get(), second.get())) << "releasing one handle leaves the others";
    // The object is the same as the one first kept under a, yet it gets a new number. An old copy
    // of a therefore cannot reach it.
    const int64_t c = JniSupport::keepObject(first.get());
    EXPECT_NE(c, a) << "a released handle is never issued again";
    // The handle a was released earlier, so just these two are left to give back.
    JniSupport::releaseObject(b);
    JniSupport::releaseObject(c);
}

TEST(AppUtils, AnswersFromTheDesktop) {
    jvm_test::setProperty("ringshot.language", "ru");
    // The names are separated by a comma and a space. Both must be found below, so the space may
    // not become part of the second name.
    jvm_test::setProperty("ringshot.installedPackages", "com.veltrix.other, org.example.game");
    EXPECT_EQ(AppUtils::getBundleIdentifier(), "com.veltrix.ringshot");
    EXPECT_EQ(AppUtils::getPreferredLanguage(), "ru");
    EXPECT_TRUE(AppUtils::isInstalledAppWithScheme("org.example.game"));
    EXPECT_TRUE(AppUtils::isInstalledAppWithScheme("com.veltrix.other"));
    // A prefix of an installed name is no match: the full package name is needed.
    EXPECT_FALSE(AppUtils::isInstalledAppWithScheme("com.veltrix"));
    EXPECT_FALSE(AppUtils::isInstalledAppWithScheme(""));
    // The suite's JVM was started for a 720 x 1280 window at 2 pixels per dp.
    EXPECT_EQ(AppUtils::getScreenSizeInDpi(), engine::Size(360, 640));
    EXPECT_FALSE(AppUtils::isTablet());
    EXPECT_FALSE(AppUtils::isSlowDevice());
    // At 2 pixels per dp, 1600 x 2560 pixels become 800 x 1280 dp, which counts as a tablet, while
    // the 360 x 640 above does not.
    jvm_test::setProperty("ringshot.screen.width", "1600");
    jvm_test::setProperty("ringshot.screen.height", "2560");
    EXPECT_EQ(AppUtils::getScreenSizeInDpi(), engine::Size(800, 1280));
    EXPECT_TRUE(AppUtils::isTablet());
    // The JVM is shared by the suite, so the window size it was started with is put back for later
    // tests.
    jvm_test::setProperty("ringshot.screen.width", "720");
    jvm_test::setProperty("ringshot.screen.height", "1280");
    jvm_test::setProperty("ringshot.language", "");
    jvm_test::setProperty("ringshot.installedPackages", "");
}

}  // namespace
