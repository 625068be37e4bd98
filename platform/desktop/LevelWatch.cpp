/*
 * Keeps the level on screen in step with its JSON file. The caller's thread polls the file's
 * stamp; a change leads to a read and a JSON check, then a levelcheck run on a worker thread whose
 * captured output comes back through a future. A later poll takes that output in and either
 * reloads the level, logs its figures or keeps the old scene. One measurement runs at a time, and
 * a change seen during it is only flagged and checked afterwards. start() comes first, then poll()
 * every frame.
 */
#include "platform/desktop/LevelWatch.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <vector>

#include "Classes/GameManager.h"
#include "Classes/GameScene.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/platform/Files.h"
#include "engine/render/Label.h"

extern char** environ;

namespace ringshot {

namespace {

// Resolves against the folder of the running binary, found through Linux's /proc link, not the
// working directory. When the link cannot be read, self is empty and the relative path comes back
// unchanged.
std::string besideThisProgram(const std::string& relative) {
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path() / relative).string();
}

/// Runs the program with these arguments (no shell) and answers what it wrote to stdout and
/// stderr; "" when it could not be started.
std::string runAndRead(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    // The pointers refer to the strings in arguments, which outlive the spawn call.
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const bool started = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own write end, or the read loop below would never see end of
    // file.
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    // Reading to the end comes before waitpid: a child that filled the pipe would block on its
    // write and never exit.
    for (ssize_t n; started && (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        output.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    if (started) waitpid(child, &status, 0);
    return output;
}

}  // namespace

LevelWatch::LevelWatch(int level, LevelWatchDef def) : level_(level), def_(std::move(def)) {
    if (def_.levelcheck.empty()) def_.levelcheck = besideThisProgram("tools/levelcheck");
    path_ = engine::Files::getInstance()->getResourceRoot() + "/Levels/" + std::to_string(level) + ".json";
}

LevelWatch::~LevelWatch() {
    // A running levelcheck is waited for, so destruction can block until it ends.
    if (measurement_.valid()) measurement_.wait();
}

std::string LevelWatch::describeJsonProblem(const std::string& text) {
    rapidjson::Document document;
    // The iterative parser keeps its state on the heap, so deeply nested text does not use up the
    // call stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    if (!document.HasParseError()) return document.IsObject() ? "" : "the top level is not a JSON object";
    const size_t offset = std::min(document.GetErrorOffset(), text.size());
    int line = 1, column = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    // The reader's messages end in a full stop; the watch line goes on after them.
    std::string message = rapidjson::GetParseError_En(document.GetParseError());
    if (!message.empty() && message.back() == '.') message.pop_back();
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

LevelWatch::Verdict LevelWatch::readLevelcheckOutput(const std::string& output, int level) {
    // The colon right after the number keeps level 1 from matching the line of level 12.
    const std::string head = "level\\s+" + std::to_string(level) + ": ";
    std::smatch found;
    static const std::string figures = R"((1 in \S+|never)\s+longest wait\s+([0-9.]+) s \(shot (\d+)\))";
    // The dot does not match a newline, so the search for the figures cannot run on from this
    // level's ok into a later level's line.
    if (std::regex_search(output, found, std::regex(head + "ok .*?" + figures)))
        return {true,
                found[1].str() + ", longest wait " + found[2].str() + " s (shot " + found[3].str() + ")"};
    if (std::regex_search(output, found, std::regex(head + "FAILED rule \"([^\"]*)\": ([^\n]*)"))) {
        // The game plays a level the autoplayer cannot win or that makes a player wait too long;
        // those are figures to tune, the rest make the file unusable.
        const std::string rule = found[1].str();
        return {rule == "autoplay" || rule == "wait", "levelcheck rule \"" + rule + "\": " + found[2].str()};
    }
    return {true, "no figures (levelcheck gave no line for the level)"};
}

LevelWatch::Stamp LevelWatch::stampNow() const {
    Stamp stamp;
    std::error_code error;
    // The error_code overloads do not throw: a file that is missing, perhaps for a moment while an
    // editor replaces it, gives a stamp with exists false.
    stamp.time = std::filesystem::last_write_time(path_, error);
    if (error) return stamp;
    stamp.size = std::filesystem::file_size(path_, error);
    stamp.exists = !error;
    return stamp;
}

void LevelWatch::start() {
    // Stamped before the text is read, so that an edit landing in between still differs from seen_
    // at the next look.
    seen_ = stampNow();
    engine::log("ringshot: watching %s", path_.c_str());
    check(false);
}

void LevelWatch::poll() {
    reportReload();
    // A zero wait only asks whether the worker is done, so the frame is never held up.
    if (measurement_.valid() && measurement_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        finishMeasurement();
    const auto now = std::chrono::steady_clock::now();
    if (now < nextLook_) return;
    nextLook_ = now + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                          std::chrono::duration<double>(POLL_SECONDS));
    const Stamp stamp = stampNow();
    if (stamp == seen_) return;
    // Remembered before the check and whatever its outcome, so a bad version is reported once and
    // not at every look.
    seen_ = stamp;
    if (measurement_.valid()) {
        changedMeanwhile_ = true;
        return;
    }
    check(true);
}

// Starts a measurement for text that passes the JSON check. Callers make sure measurement_ holds
// no running task, since assigning over an unfinished std::async future would block until it
// ended.
void LevelWatch::check(bool reload) {
    const std::string text =
        engine::Files::getInstance()->readText("Levels/" + std::to_string(level_) + ".json");
    std::string problem = text.empty() ? "the file is missing or empty" : describeJsonProblem(text);
    if (!problem.empty()) {
        engine::log("ringshot: watch: %s: %s; the last good level stays", path_.c_str(), problem.c_str());
        return;
    }
    measuringReload_ = reload;
    const std::vector<std::string> arguments = {def_.levelcheck, "--resources",
                                                engine::Files::getInstance()->getResourceRoot(), "--level",
                                                std::to_string(level_)};
    // The arguments are captured by value, so the worker touches no member of this object.
    measurement_ = std::async(std::launch::async, [arguments] { return runAndRead(arguments); });
}

void LevelWatch::finishMeasurement() {
    // get() leaves the future invalid, which is what lets check() start the next measurement
    // below.
    const std::string output = measurement_.get();
    // Without output the level still counts as loadable, so a levelcheck that cannot run costs the
    // figures but not the reload.
    const Verdict verdict = output.empty() ? Verdict{true, "no figures (" + def_.levelcheck + " did not run)"}
                                           : readLevelcheckOutput(output, level_);
    if (!verdict.loadable) {
        engine::log("ringshot: watch: %s: %s; the last good level stays", path_.c_str(),
                    verdict.text.c_str());
    } else if (measuringReload_) {
        reload(verdict.text);
    } else {
        engine::log("ringshot: watch: level %d: %s", level_, verdict.text.c_str());
        placeFigures(engine::App::getInstance().getRunningScene(), verdict.text);
    }
    // Reached after each verdict, a refused one too, so the newest text gets its turn. Several
    // changes during one run lead to a single check.
    if (changedMeanwhile_) {
        changedMeanwhile_ = false;
        check(true);
    }
}

void LevelWatch::reload(const std::string& figures) {
    GameManager::getInstance()->setCurrentLevel(level_);
    engine::Scene* scene = GameScene::createScene(false, level_);
    placeFigures(scene, figures);
    engine::App::getInstance().show(scene);
    // Holding a reference keeps the pointer comparison in reportReload() valid until the scene
    // runs.
    reloading_ = scene;
    reloadFigures_ = figures;
}

void LevelWatch::reportReload() {
    // Said once the new scene runs, with the bullets the running game holds.
    engine::App& app = engine::App::getInstance();
    if (!reloading_ || app.getRunningScene() != reloading_.get()) return;
    reloading_ = nullptr;
    GameScene* game = GameScene::getRunning();
    engine::log("ringshot: watch: level %d reloaded, %zu bullets: %s", level_,
                game ? game->getBullets().size() : 0, reloadFigures_.c_str());
}

void LevelWatch::placeFigures(engine::Scene* scene, const std::string& figures) {
    if (!def_.figuresInCorner || !scene) return;
    // One label exists at a time: the old one leaves whichever scene holds it before the new one
    // is made.
    if (figuresLabel_) figuresLabel_->removeFromParent();
    figuresLabel_ = engine::Label::create("level " + std::to_string(level_) + ": " + figures,
                                          engine::Label::DEFAULT_FONT, 10);
    figuresLabel_->setAnchorPoint(engine::Vec2(0, 0));
    // Just above the statistics line in the bottom-left corner.
    figuresLabel_->setPosition(engine::Vec2(2, 14));
    scene->addChild(figuresLabel_.get(), 1 << 20);
}

}  // namespace ringshot
