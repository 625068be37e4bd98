#pragma once
// The in-process JVM that runs the Java host (ringshot-host.jar), as the phone's runtime would.
//
// The launcher's main makes one call after the writable folder and window size are known and
// before the engine's launch:
//     std::string error;
//     if (!ringshot::JvmHost::start({.windowWidth = 640, .windowHeight = 960}, error)) {
//         std::fprintf(stderr, "ringshot: %s\n", error.c_str());
//         return 1;
//     }
// which starts the JVM, lets the Java activity stand-in load libgame by name and call the native
// creation step, and hooks the Java host's listener queue into every engine frame.
// Test suites start the JVM themselves with startJvm (one JVM per process, ever).
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ringshot {

struct JvmHostConfig {
    /// The host jar; empty means findHostJar().
    std::string hostJar;
    /// Jars or folders placed ahead of the host jar (test doubles that replace a host class).
    std::vector<std::string> classPathBefore;
    /// Where the Java side writes host-events.log; empty means the engine's writable folder.
    std::string writablePath;
    /// The window in pixels and pixels per dp, for the host's screen-size answers.
    int windowWidth = 640;
    int windowHeight = 960;
    float density = 2.0f;
    /// Extra system properties (name without "-D", value), e.g. {"ringshot.appodeal.rewarded", "skipped"}.
    std::vector<std::pair<std::string, std::string>> properties;
};

class JvmHost {
public:
    /// Starts the JVM, creates the activity and installs the per-frame drain. False with a one-line
    /// error when Java or the host jar is missing or the activity cannot be created.
    /// `meanwhile` runs on the calling thread while the JVM boots on another (the launcher opens
    /// the display and warms the renderer); the activity is then created on the calling thread.
    static bool start(const JvmHostConfig& config, std::string& error,
                      const std::function<void()>& meanwhile = {});

    /// Starts the JVM with the host jar (no activity yet). False with a one-line error.
    static bool startJvm(const JvmHostConfig& config, std::string& error);
    /// Loads libgame into the JVM by name, as the activity does (tests that need the listener
    /// natives without the creation step).
    static bool loadNativeLibrary(std::string& error);
    /// Runs MultiplexerActivity.launch(), which calls the native creation step.
    static bool launchActivity(std::string& error);
    /// Runs the Java host's queued listener calls on this thread; answers how many ran.
    static int drain();

    /// The host jar: $RINGSHOT_HOST_JAR, else next to the executable, else in the build tree next
    /// to libgame.so. Empty when none exists; `searched` lists the places tried.
    static std::string findHostJar(std::string* searched = nullptr);
    /// The folder holding libgame.so (the JVM's java.library.path).
    static std::string nativeLibraryDir();

    /// Milliseconds from process start to the end of the activity's creation step (0 before).
    static double getStartupMilliseconds();
    /// Milliseconds since this process started (10 ms resolution, from the kernel's record).
    static double millisecondsSinceProcessStart();
};

}  // namespace ringshot
