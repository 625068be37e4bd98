#pragma once
#include <string>

namespace engine {

class LayoutAnimationManager;

/// Told when a timeline of a layout has played to its end (a timeline interrupted by another is
/// not reported). If the delegate is also a Ref, the manager holds a reference on it.
class LayoutAnimationDelegate {
public:
    virtual ~LayoutAnimationDelegate() = default;
    virtual void onTimelineCompleted(LayoutAnimationManager* manager, const std::string& timelineName) = 0;
};

}  // namespace engine
