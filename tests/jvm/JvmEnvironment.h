#pragma once
// The one JVM of a JVM test process, started before the first test with the host jar (and, in
// the "missing" suite, the test doubles ahead of it), the activity created, and helpers to drive
// the Java side from a test.
#include <jni.h>

#include <string>
#include <vector>

namespace jvm_test {

/// The lines host-events.log held right after the activity's creation step.
const std::vector<std::string>& startupEvents();

/// Sets (or, with an empty value, clears) a Java system property.
void setProperty(const std::string& name, const std::string& value);

/// Gives the Java event log a fresh folder for the current test and answers it.
std::string freshEventFolder();
/// The lines of host-events.log in the current event folder.
std::vector<std::string> events();
/// Only the lines whose "class" is one of the given classes (e.g. "AppodealManager").
std::vector<std::string> eventsOf(const std::vector<std::string>& classNames);

/// Runs the Java host's queued listener calls, as one engine frame does.
int drainHost();

/// A new object of the class through its no-argument constructor (a local reference).
jobject newObject(const char* classPath);
/// A Java String[] of the texts (a local reference).
jobjectArray newStringArray(const std::vector<std::string>& texts);

}  // namespace jvm_test
