#pragma once
// The game's one button class. Its look is a layout file: the timelines "Normal", "Pressed" and
// "Disabled" are its states, an optional Label member "Title" and Sprite member "Icon" carry text
// and image, and the string custom property "sound" replaces the click sound ("" silences it).
//
//     // in a screen's member assigner
//     if (auto* button = engine::layoutMemberCast<LayoutButton>(node, name, "LayoutButton"))
//         button->onClick = [this] { play(); };
// A press shows "Pressed" while the finger is on the button; a release on it plays the sound and
// runs onClick. A disabled button ignores new touches (they reach the nodes below).
#include <functional>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/core/EventListener.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutNodeLoadedListener.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

namespace engine {
class TouchListener;
class Label;
class LayoutAnimationManager;
class Sprite;
class Touch;
}  // namespace engine

class LayoutButton : public engine::Node,
                     public engine::LayoutMemberAssigner,
                     public engine::LayoutNodeLoadedListener {
public:
    static constexpr const char* STATE_NORMAL_NAME = "Normal";
    static constexpr const char* STATE_PRESSED_NAME = "Pressed";
    static constexpr const char* STATE_DISABLED_NAME = "Disabled";
    /// Seconds of the tween of every state change that touches and setEnabled cause.
    static constexpr float DEFAULT_TWEEN_DURATION = 0.05f;
    /// The click sound of buttons built from now on (the application sets it once at start-up).
    static inline std::string DEFAULT_SOUND;

    /// Plays a click sound; the default plays it once through the audio engine. Tests replace it.
    using SoundPlayer = std::function<void(const std::string& file)>;
    static void setSoundPlayer(SoundPlayer player);

    static LayoutButton* create();
    ~LayoutButton() override;

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }

    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                              engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override {}
    bool onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                      const engine::Variant& value) override;
    /// Stores the object; a disabled button then shows "Disabled" at once.
    void setUserObject(engine::Ref* object) override;

    /// Sets the bound title's text (nothing without a title).
    void setTitle(const std::string& text);
    /// Shows the bound icon with this image (nothing without an icon).
    void setIcon(const std::string& imageName);
    /// Plays the state timeline, tweening from the current values over `duration` seconds.
    void animateToState(const std::string& stateName, float duration);

    engine::Label* getTitle() const { return title_.get(); }
    engine::Sprite* getIcon() const { return icon_.get(); }
    const std::string& getSound() const { return sound_; }
    void setSound(const std::string& sound) { sound_ = sound; }
    engine::TouchListener* getTouchListener() const { return listener_.get(); }

    /// Run after a completed click.
    std::function<void()> onClick;

protected:
    LayoutButton();
    bool init() override;
    void setupTouchHandler();

private:
    bool hitTest(engine::Vec2 worldPoint) const;
    void touchEnded(engine::Touch* touch, bool cancelled);

    bool enabled_ = true;
    engine::RefPtr<engine::Sprite> icon_;
    engine::RefPtr<engine::Label> title_;
    engine::RefPtr<engine::LayoutAnimationManager> animationManager_;
    std::string sound_;
    engine::RefPtr<engine::TouchListener> listener_;
};
