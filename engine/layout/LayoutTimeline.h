#pragma once
// The data of one named timeline: tracks of keyframes, each track animating one property of one
// node. Values are final (positions in points in the parent's space, angles in clockwise
// degrees, opacity 0-255, colour channels 0-255, visibility 0 or 1).
#include <string>
#include <vector>

#include "engine/core/Node.h"

namespace engine {

enum class LayoutProperty { Position, Scale, Rotation, Opacity, Color, Visible };

/// How a value moves from the previous keyframe into this one.
enum class LayoutEasing {
    Linear,
    Instant,
    EaseIn,
    EaseOut,
    EaseInOut,
    BackIn,
    BackOut,
    BackInOut,
    BounceOut,
    ElasticOut
};

/// Up to four components: position and scale use x, y; colour r, g, b; the rest one value.
struct LayoutValue {
    float v[4] = {0, 0, 0, 0};
};

struct LayoutKeyframe {
    float time = 0;  // seconds from the timeline's start
    LayoutValue value;
    LayoutEasing easing = LayoutEasing::Linear;
    float rate = 2;  // exponent of EaseIn / EaseOut / EaseInOut
};

struct LayoutTrack {
    Node* node = nullptr;  // the manager retains it, unless it is the root that owns the manager
    LayoutProperty property = LayoutProperty::Position;
    std::vector<LayoutKeyframe> keyframes;  // ascending times, at least one
};

struct LayoutTimelineData {
    std::string name;
    float length = 0;  // seconds
    /// Timeline started when this one completes ("" for none; its own name loops it).
    std::string next;
    std::vector<LayoutTrack> tracks;
};

/// Eased fraction of `t` (0..1).
float applyLayoutEasing(LayoutEasing easing, float rate, float t);
/// The property's current value on the node.
LayoutValue readLayoutValue(const Node* node, LayoutProperty property);
void writeLayoutValue(Node* node, LayoutProperty property, const LayoutValue& value);
/// Interpolates between two values; visibility steps at the end.
LayoutValue interpolateLayoutValue(LayoutProperty property, const LayoutValue& from, const LayoutValue& to,
                                   float t);
/// The track's value `time` seconds into its timeline (held before the first and after the last keyframe).
LayoutValue evaluateLayoutTrack(const LayoutTrack& track, float time);

}  // namespace engine
