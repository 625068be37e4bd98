#pragma once
// A shared library opened while the game runs instead of linked, for libraries whose load at
// start-up costs more than they are needed then (libcurl, SDL_mixer):
//
//     RuntimeLibrary library("libcurl.so.4");
//     library.bind(curl.easy_init, "curl_easy_init");   // each function into its pointer
//     if (!library.problem().empty()) ...              // why not, e.g. "libcurl.so.4 lacks curl_easy_init"
// The library stays loaded for the rest of the process (pointers into it outlive this object).
#include <string>

namespace engine {

class RuntimeLibrary {
public:
    explicit RuntimeLibrary(const char* name);

    /// Looks `symbol` up into `function` (null, and noted in problem(), when it is missing).
    template <typename Function>
    void bind(Function& function, const char* symbol) {
        function = reinterpret_cast<Function>(lookUp(symbol));
    }
    /// Empty when the library opened and every bound function was found; else why not.
    const std::string& problem() const { return problem_; }

private:
    void* lookUp(const char* symbol);

    std::string name_, problem_, missing_;
    void* handle_ = nullptr;
};

}  // namespace engine
