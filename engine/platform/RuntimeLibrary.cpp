/*
 * Opens a shared library with dlopen and resolves its functions by name, gathering failures into
 * one readable reason.
 */
#include "engine/platform/RuntimeLibrary.h"

#include <dlfcn.h>

namespace engine {

RuntimeLibrary::RuntimeLibrary(const char* name) : name_(name) {
    handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        problem_ = "cannot open " + name_ + ": " + (why ? why : "unknown error");
    }
}

void* RuntimeLibrary::lookUp(const char* symbol) {
    void* found = handle_ ? dlsym(handle_, symbol) : nullptr;
    if (handle_ && !found) {
        // Misses add up, as in "NAME lacks a, b"; after a failed open the first reason stands.
        missing_ += (missing_.empty() ? "" : ", ") + std::string(symbol);
        problem_ = name_ + " lacks " + missing_;
    }
    return found;
}

}  // namespace engine
