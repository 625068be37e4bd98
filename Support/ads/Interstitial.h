#pragma once
// A full-screen advertising provider that the interstitial scheduler loads and presents.
#include <functional>

namespace Advertise {

class Interstitial {
public:
    enum class Status : int {
        NotLoaded = 0,  ///< nothing loaded and no load in progress
        Loading = 1,
        Ready = 2,  ///< can be presented now
    };
    /// Run once when the interstitial has been closed.
    using Callback = std::function<void()>;

    virtual ~Interstitial() = default;
    virtual void load() = 0;
    virtual void present(Callback closed) = 0;
    virtual Status getCurrentStatus() const = 0;
};

}  // namespace Advertise
