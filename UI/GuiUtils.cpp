/*
 * Turns text into colours, attaches a one-callback touch handler to a node, and offers helpers
 * that measure, walk and dress node trees. The two colour parsers share the same splitting,
 * channel and hexadecimal helpers and differ in where alpha sits and how many comma-separated
 * parts they accept. Touch callbacks convert world points to the space of the node's parent before
 * testing them, and the recursive setters all go through one depth-first walk.
 */
#include "UI/GuiUtils.h"

#include <cstdint>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <vector>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Node.h"
#include "engine/core/Touch.h"
#include "engine/render/FrameAtlas.h"
#include "engine/render/Sprite.h"

namespace GuiUtils {

// [SECTION] Colours

namespace {

// Empty parts are kept, so "1,,2" gives "1", "" and "2", and a trailing comma adds an empty last
// part. The result is never empty.
std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

/// Stream extraction: leading white space skipped, stops at the first character that cannot
/// continue the number, 0 when the text does not start with one; only the low 8 bits count.
uint8_t channelFromDecimal(const std::string& part) {
    std::istringstream stream(part);
    // The classic locale keeps parsing independent of the global locale, whose digit grouping
    // could otherwise change how a number is read.
    stream.imbue(std::locale::classic());
    int number = 0;
    stream >> number;
    // Going through unsigned makes the mask well defined for negative numbers: 300 gives 44 and -1
    // gives 255.
    return static_cast<uint8_t>(static_cast<unsigned>(number) & 0xffu);
}

uint8_t byteAt(uint32_t value, int shift) {
    return static_cast<uint8_t>((value >> shift) & 0xffu);
}

enum class AlphaPosition { First, Last };

// The text's length, not its numeric value, picks the layout, so leading zeros matter: "0000ff" is
// opaque blue, while "ff" alone gives white.
engine::Rgba8 colorFromHexadecimal(const std::string& text, AlphaPosition alpha) {
    const auto value = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
    if (text.size() == 8) {
        // "40ff8000" puts 0x40 in bits 24 to 31, which is alpha here but would be red in the
        // alpha-last order below.
        if (alpha == AlphaPosition::First)
            return {byteAt(value, 16), byteAt(value, 8), byteAt(value, 0), byteAt(value, 24)};
        return {byteAt(value, 24), byteAt(value, 16), byteAt(value, 8), byteAt(value, 0)};
    }
    if (text.size() == 6) return {byteAt(value, 16), byteAt(value, 8), byteAt(value, 0), 255};
    return engine::Rgba8::WHITE;
}

}  // namespace

engine::Rgba8 getColorRGBAFromString(const std::string& text) {
    if (text.find(',') != std::string::npos) {
        std::vector<std::string> parts = splitAtCommas(text);
        // Parts beyond the fourth are ignored. With fewer than three, the text falls through to
        // the hexadecimal parser, where "1,2" gives white because of its length.
        if (parts.size() >= 3) {
            uint8_t alpha = parts.size() >= 4 ? channelFromDecimal(parts[3]) : 255;
            return {channelFromDecimal(parts[0]), channelFromDecimal(parts[1]), channelFromDecimal(parts[2]),
                    alpha};
        }
    }
    return colorFromHexadecimal(text, AlphaPosition::Last);
}

engine::Rgba8 getColorARGBFromString(const std::string& text) {
    if (text.find(',') != std::string::npos) {
        std::vector<std::string> parts = splitAtCommas(text);
        // The part count must match exactly, since it decides whether the first number is alpha or
        // red; "64,255,128,0" has alpha 64, while "255,128,0" starts with red.
        if (parts.size() == 4)
            return {channelFromDecimal(parts[1]), channelFromDecimal(parts[2]), channelFromDecimal(parts[3]),
                    channelFromDecimal(parts[0])};
        if (parts.size() == 3)
            return {channelFromDecimal(parts[0]), channelFromDecimal(parts[1]), channelFromDecimal(parts[2]),
                    255};
    }
    return colorFromHexadecimal(text, AlphaPosition::First);
}

// [SECTION] Touches

namespace {

// A node's bounding box is expressed in its parent's coordinates, so points must be brought there
// to be compared with it. Without a parent, world coordinates are used as they are.
engine::Vec2 toParentSpace(const engine::Node* node, engine::Vec2 world) {
    const engine::Node* parent = node->getParent();
    return parent ? parent->worldToLocal(world) : world;
}

bool hitsNode(const engine::Node* node, engine::Vec2 world) {
    return node->getBoundingBox().containsPoint(toParentSpace(node, world));
}

}  // namespace

engine::TouchListener* setupSimpleTouchHandler(engine::Node* node, SimpleTouchHandler handler) {
    return setupSimpleTouchHandler(node, 0.0f, std::move(handler));
}

engine::TouchListener* setupSimpleTouchHandler(engine::Node* node, float tolerance,
                                                             SimpleTouchHandler handler) {
    ENGINE_ASSERT(node != nullptr, "setupSimpleTouchHandler needs a node");
    if (!node) return nullptr;
    auto* listener = engine::TouchListener::create();
    listener->setSwallowTouches(true);
    // The listener lives no longer than the node (the node's clean-up removes it), so the raw
    // pointer is safe inside the callbacks.
    listener->onPress = [node, handler](engine::Touch* touch, engine::Event*) {
        // Answering false leaves the touch unclaimed, so other listeners can still receive it. The
        // handler may be empty; the touch is then claimed silently.
        if (!node->isVisible() || !hitsNode(node, touch->getLocation())) return false;
        if (handler) handler(TouchState::Began, true);
        return true;
    };
    listener->onDrag = [node, handler](engine::Touch* touch, engine::Event*) {
        if (handler) handler(TouchState::Moved, hitsNode(node, touch->getLocation()));
    };
    listener->onRelease = [node, handler, tolerance](engine::Touch* touch, engine::Event*) {
        if (tolerance > 0) {
            // Both points are converted with the parent's transform at release time, so the
            // distance is in the parent's units, not the screen's. With a tolerance of 10, a move
            // from (0, 0) to (6, 8) measures exactly 10 and is dropped.
            engine::Vec2 start = toParentSpace(node, touch->getStartLocation());
            engine::Vec2 end = toParentSpace(node, touch->getLocation());
            if (start.distance(end) >= tolerance) return;
        }
        if (handler) handler(TouchState::Ended, hitsNode(node, touch->getLocation()));
    };
    // No tolerance check applies here, so a cancelled touch reaches the handler as Ended however
    // far it moved.
    listener->onCancel = [handler](engine::Touch*, engine::Event*) {
        if (handler) handler(TouchState::Ended, false);
    };
    auto& dispatcher = engine::App::getInstance().getEventDispatcher();
    // Must come before the new listener is added, or it would be removed along with the old ones.
    // Calling the setup twice on a node therefore leaves just the latest handler.
    dispatcher.removeEventListenersForTarget(node, false);
    dispatcher.addEventListenerWithSceneGraphPriority(listener, node);
    return listener;
}

// [SECTION] Node trees

void logMissingMember(const std::string& layout, const std::string& member) {
    engine::log("WARNING: %s has no member \"%s\"; it is left out", layout.c_str(), member.c_str());
}

engine::Rect getBoundingBoxInWorldSpace(engine::Node* node) {
    ENGINE_ASSERT(node && node->getParent(), "getBoundingBoxInWorldSpace needs a node with a parent");
    if (!node || !node->getParent()) return engine::Rect::ZERO;
    // The size is the difference of the converted corners, so the parent's scale is included: a
    // box 10 wide under ancestors scaled by 2 in total becomes 20 wide.
    engine::Rect box = node->getBoundingBox();
    engine::Node* parent = node->getParent();
    engine::Vec2 lowerLeft = parent->localToWorld(engine::Vec2(box.getMinX(), box.getMinY()));
    engine::Vec2 upperRight = parent->localToWorld(engine::Vec2(box.getMaxX(), box.getMaxY()));
    return engine::Rect(lowerLeft, engine::Size(upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y));
}

namespace {

// The visitor runs before the children are copied, so children it adds to this node are visited
// too. The copy holds references, which keeps a child alive until its turn even if the visitor
// removes it from the tree. A false result passes up through every level and stops the siblings as
// well.
bool walk(engine::Node* node, const std::function<bool(engine::Node*)>& visitor) {
    if (!visitor(node)) return false;
    // A copy: the visitor may change the child list.
    std::vector<engine::RefPtr<engine::Node>> children(node->getChildren().begin(), node->getChildren().end());
    for (auto& child : children)
        if (!walk(child.get(), visitor)) return false;
    return true;
}

}  // namespace

void iterateRecursively(engine::Node* node, const std::function<bool(engine::Node*)>& visitor) {
    // A null node or an empty visitor makes this a no-op, which the recursive setters below rely
    // on for null.
    if (node && visitor) walk(node, visitor);
}

void setPassesOpacityRecursively(engine::Node* node, bool enabled) {
    iterateRecursively(node, [enabled](engine::Node* each) {
        each->setPassesOpacity(enabled);
        // Answering true keeps the walk going, so the flag reaches the whole subtree, the starting
        // node included.
        return true;
    });
}

void setPassesColorRecursively(engine::Node* node, bool enabled) {
    iterateRecursively(node, [enabled](engine::Node* each) {
        each->setPassesColor(enabled);
        return true;
    });
}

void spriteSetImage(engine::Sprite* sprite, const std::string& name) {
    if (!sprite) return;
    // The atlas is asked first, so a frame wins over an image file of the same name.
    if (engine::FrameAtlas::getInstance().hasSpriteFrame(name)) sprite->setSpriteFrame(name);
    else sprite->setTexture(name);
}

}  // namespace GuiUtils
