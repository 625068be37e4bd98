#pragma once
// GuiUtils: free helpers for screens and widgets.
//
// [SECTION] Colours — colour parsing from text (palette files, layout properties)
// [SECTION] Touches — a simple touch handler for any node
// [SECTION] Node trees — world bounding box, recursive walk, recursive cascading, sprite images,
//                        a screen in the running scene
#include <functional>
#include <string>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"

namespace engine {
class TouchListener;
class Node;
class Sprite;
}  // namespace engine

namespace GuiUtils {

// [SECTION] Colours

/// "r,g,b" or "r,g,b,a" (decimal, only the low 8 bits of each count; alpha 255 when absent), or
/// hexadecimal "rrggbb" / "rrggbbaa". Anything else gives opaque white; a leading "#" is not
/// accepted. Example: "255,128,0" and "ff8000" both give (255, 128, 0, 255).
engine::Rgba8 getColorRGBAFromString(const std::string& text);

/// Like getColorRGBAFromString with alpha first: "a,r,g,b" (exactly four parts) or "r,g,b"
/// (exactly three), or hexadecimal "aarrggbb" / "rrggbb". Example: "40ff8000" and "64,255,128,0"
/// both give (255, 128, 0, 64).
engine::Rgba8 getColorARGBFromString(const std::string& text);

// [SECTION] Touches

/// The phase a simple touch handler hears. Ended also closes a cancelled touch (then `inside`
/// is false, so a cancelled touch never reads as a tap).
enum class TouchState { Began = 0, Moved = 1, Ended = 2 };
using SimpleTouchHandler = std::function<void(TouchState state, bool inside)>;

/// Replaces the node's own touch listeners with one that swallows the touches it claims: a touch
/// that begins on the visible node (hit-tested against its bounding box in the parent's space)
/// is claimed and reported as Began, then Moved and Ended with whether it is inside. Answers the
/// listener (registered with the node's scene-graph priority).
engine::TouchListener* setupSimpleTouchHandler(engine::Node* node, SimpleTouchHandler handler);
/// As above; a touch that ends `tolerance` points or more from where it began (in the parent's
/// space) is not reported at its end at all. A tolerance of 0 disables the check.
engine::TouchListener* setupSimpleTouchHandler(engine::Node* node, float tolerance,
                                                             SimpleTouchHandler handler);

// [SECTION] Node trees

/// The node's bounding box (in its parent's space) carried to world space by its two corners.
/// The node must have a parent.
engine::Rect getBoundingBoxInWorldSpace(engine::Node* node);

/// The one warning for a member a screen or dialog expects and its layout lacks: what it would
/// have shown or done is left out, and the screen carries on.
void logMissingMember(const std::string& layout, const std::string& member);
/// Depth first, parent before children in child-list order; a visitor answering false ends the
/// whole walk at once.
void iterateRecursively(engine::Node* node, const std::function<bool(engine::Node*)>& visitor);
void setPassesOpacityRecursively(engine::Node* node, bool enabled);
void setPassesColorRecursively(engine::Node* node, bool enabled);
/// Shows the sprite frame of that name if the frame cache has one, else loads the image file.
void spriteSetImage(engine::Sprite* sprite, const std::string& name);
/// The first child of the running scene that is a T (a screen is a scene's child), or nullptr.
template <class T>
T* findInRunningScene() {
    engine::Scene* scene = engine::App::getInstance().getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* found = dynamic_cast<T*>(child)) return found;
    return nullptr;
}

}  // namespace GuiUtils
