/*
 * Computes animated property values from keyframe tracks and moves them to and from nodes.
 * evaluateLayoutTrack picks the two keyframes around a time, bends the elapsed fraction with
 * applyLayoutEasing and blends the two values with interpolateLayoutValue; writeLayoutValue can
 * then put the result on a node. readLayoutValue and writeLayoutValue agree on which component
 * holds what, so a value read from a node can serve as a blend's starting point. No state is kept
 * between calls.
 */
#include "engine/layout/LayoutTimeline.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Four parabolas that meet at 1, where the value touches its target. 7.5625 is 2.75 squared, so
// the first reaches 1 at t = 1 / 2.75; the next ones dip to 0.75, 0.9375 and 0.984375 before the
// last ends at 1.
float bounceOut(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Rounds, then clamps before the cast: an overshooting curve can give -12 or 270, which become 0
// and 255 instead of wrapping around.
uint8_t toByte(float value) {
    return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

float applyLayoutEasing(LayoutEasing easing, float rate, float t) {
    // Keeps the bases of pow below from going negative, which would give NaN for a fractional
    // rate.
    t = std::clamp(t, 0.0f, 1.0f);
    constexpr float overshoot = 1.70158f;
    switch (easing) {
        case LayoutEasing::Linear:
            return t;
        case LayoutEasing::Instant:
            return t < 1 ? 0.0f : 1.0f;
        case LayoutEasing::EaseIn:
            return std::pow(t, rate);
        case LayoutEasing::EaseOut:
            return 1 - std::pow(1 - t, rate);
        case LayoutEasing::EaseInOut:
            return t < 0.5f ? 0.5f * std::pow(2 * t, rate) : 1 - 0.5f * std::pow(2 * (1 - t), rate);
        case LayoutEasing::BackIn:
            // Dips to about -0.1 near t = 0.42, so results of the Back curves can leave 0..1 and
            // carry the value past a keyframe.
            return t * t * ((overshoot + 1) * t - overshoot);
        case LayoutEasing::BackOut: {
            float u = t - 1;
            // BackIn mirrored, 1 - BackIn(1 - t): it overshoots 1 before settling.
            return u * u * ((overshoot + 1) * u + overshoot) + 1;
        }
        case LayoutEasing::BackInOut: {
            // Each half is scaled by 0.5; the larger constant keeps the dip at about 0.1 all the
            // same.
            constexpr float s = overshoot * 1.525f;
            float u = t * 2;
            if (u < 1) return 0.5f * u * u * ((s + 1) * u - s);
            u -= 2;
            return 0.5f * (u * u * ((s + 1) * u + s) + 2);
        }
        case LayoutEasing::BounceOut:
            return bounceOut(t);
        case LayoutEasing::ElasticOut: {
            // The ends are answered exactly, because at t = 1 the formula gives about 1.0005 and
            // the value would stop just off its keyframe.
            if (t == 0 || t == 1) return t;
            constexpr float period = 0.3f;
            return std::pow(2.0f, -10 * t) * std::sin((t - period / 4) * 2 * kPi / period) + 1;
        }
    }
    return t;
}

LayoutValue readLayoutValue(const Node* node, LayoutProperty property) {
    LayoutValue value;
    switch (property) {
        case LayoutProperty::Position:
            value.v[0] = node->getPositionX();
            value.v[1] = node->getPositionY();
            break;
        case LayoutProperty::Scale:
            value.v[0] = node->getScaleX();
            value.v[1] = node->getScaleY();
            break;
        case LayoutProperty::Rotation:
            value.v[0] = node->getRotation();
            break;
        case LayoutProperty::Opacity:
            value.v[0] = node->getOpacity();
            break;
        case LayoutProperty::Color: {
            Rgb8 color = node->getColor();
            value.v[0] = color.r;
            value.v[1] = color.g;
            value.v[2] = color.b;
            break;
        }
        case LayoutProperty::Visible:
            value.v[0] = node->isVisible() ? 1.0f : 0.0f;
            break;
    }
    return value;
}

void writeLayoutValue(Node* node, LayoutProperty property, const LayoutValue& value) {
    switch (property) {
        case LayoutProperty::Position:
            node->setPosition(Vec2(value.v[0], value.v[1]));
            break;
        case LayoutProperty::Scale:
            node->setScale(value.v[0], value.v[1]);
            break;
        case LayoutProperty::Rotation:
            node->setRotation(value.v[0]);
            break;
        case LayoutProperty::Opacity:
            // Compared as rounded bytes, so small steps within one byte do not reach the setter.
            if (toByte(value.v[0]) != node->getOpacity()) node->setOpacity(toByte(value.v[0]));
            break;
        case LayoutProperty::Color: {
            Rgb8 color(toByte(value.v[0]), toByte(value.v[1]), toByte(value.v[2]));
            if (color != node->getColor()) node->setColor(color);
            break;
        }
        case LayoutProperty::Visible:
            node->setVisible(value.v[0] > 0.5f);
            break;
    }
}

LayoutValue interpolateLayoutValue(LayoutProperty property, const LayoutValue& from, const LayoutValue& to,
                                   float t) {
    // Blending 0 and 1 would flip the node halfway, at the 0.5 threshold of writeLayoutValue; the
    // old state must hold until the keyframe is reached.
    if (property == LayoutProperty::Visible) return t < 1 ? from : to;
    LayoutValue value;
    for (int i = 0; i < 4; ++i) value.v[i] = from.v[i] + (to.v[i] - from.v[i]) * t;
    return value;
}

LayoutValue evaluateLayoutTrack(const LayoutTrack& track, float time) {
    const auto& keys = track.keyframes;
    if (keys.empty()) return {};
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Keyframes per track are few; a linear scan beats a search here.
    size_t next = 1;
    while (next < keys.size() && keys[next].time <= time) ++next;
    // The time lies strictly between the first and last keys here, so `next` is in range. With key
    // times 0, 1, 1, 2 and time 1, the scan passes both equal keys and starts from the second.
    const LayoutKeyframe& a = keys[next - 1];
    const LayoutKeyframe& b = keys[next];
    float span = b.time - a.time;
    float fraction = span > 0 ? (time - a.time) / span : 1;
    // The easing is that of the key being approached. Linear keys of 10 at 0 s and 30 at 2 s give
    // 15 at 0.5 s.
    return interpolateLayoutValue(track.property, a.value, b.value,
                                  applyLayoutEasing(b.easing, b.rate, fraction));
}

}  // namespace engine
