#pragma once
#include "engine/core/Node.h"

namespace engine {

/// The root of a running tree; its content size is the window size in design points.
class Scene : public Node {
public:
    static Scene* create();

protected:
    Scene() = default;
    bool init() override;
};

}  // namespace engine
