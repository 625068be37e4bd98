#pragma once
// A short status message in a box at the centre of the screen (or at its top or bottom edge, or in the best
// of given rooms): a loading state that stays until dismissed, or a success, failure or info state that goes
// away after 1.8 s plus 0.05 s per byte of the message.
//
//     ProgressHUD::setDefaultLayout(R::UI::Support::PROGRESS_HUD);   // once, at start-up
//     ProgressHUD::create()->showInfoWithStatus(hint);
// The box is the layout's root, a ProgressHUD::ContentNode, with the timelines "Loading",
// "Success", "Failure" and "Info" and the members "Label", "Icon", "Background" and
// "LoadingIndicator" (which plays its own "Loading" timeline while loading).
#include <functional>
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/EventListener.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutNodeLoadedListener.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"

namespace engine {
class ColorLayer;
class TouchListener;
class Label;
class NineSliceSprite;
class Sprite;
}  // namespace engine

class ProgressHUD : public engine::Node {
public:
    static constexpr const char* STATE_LOADING = "Loading";
    static constexpr const char* STATE_SUCCESS = "Success";
    static constexpr const char* STATE_FAILURE = "Failure";
    static constexpr const char* STATE_INFO = "Info";
    static constexpr const char* CONTENT_CLASS_NAME = "ProgressHUD";
    /// Seconds of the appear and disappear animations, and how much larger the box is when it
    /// starts appearing and ends disappearing (smaller, by as much, in a room: see setRooms).
    static constexpr float ANIMATION_DURATION = 0.15f;
    static constexpr float POP_SCALE = 1.15f;

    enum class PositionGravity { Center, Top, Bottom };

    /// The box: the root of the HUD layout.
    class ContentNode : public engine::Node,
                        public engine::LayoutMemberAssigner,
                        public engine::LayoutNodeLoadedListener {
    public:
        static ContentNode* create();

        virtual engine::Label* getInfoLabel() const { return infoLabel_.get(); }
        virtual void setInfoLabel(engine::Label* label) { infoLabel_ = label; }
        virtual engine::Sprite* getStatusIcon() const { return statusIcon_.get(); }
        virtual void setStatusIcon(engine::Sprite* icon) { statusIcon_ = icon; }
        virtual engine::NineSliceSprite* getBackgroundNode() const { return background_.get(); }
        virtual void setBackgroundNode(engine::NineSliceSprite* background) { background_ = background; }
        virtual engine::Node* getLoadingIndicator() const { return loadingIndicator_.get(); }
        virtual void setLoadingIndicator(engine::Node* indicator) { loadingIndicator_ = indicator; }
        bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName,
                                  engine::Node* node) override;
        bool onAssignLayoutCustomProperty(engine::Ref* target, const std::string& name,
                                          const engine::Variant& value) override;
        void onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) override;

        /// Every position set on the box is raised by the vertical offset, which keeps a grown
        /// box centred.
        using Node::setPosition;
        void setPosition(const engine::Vec2& position) override;

        /// Runs the state's timeline (then fits the background to the message).
        void setState(const std::string& state);
        void setMessage(const std::string& text);
        /// Grows or shrinks the background to end `bottom margin` points below the message (and,
        /// with the icon beside it, below the icon).
        void resizeToFitContent();
        /// How the icon and the message share the box: as the layout has them, the icon smaller
        /// and beside the message, or smaller and above it with less room around.
        enum class Form { Layout, IconBeside, SmallIconAbove };
        /// What a fit may do, in points at the box's own scale: the smallest type, the widest box
        /// (0: the layout's width) and the most lines (0: any).
        struct FitRules {
            float minFontSize = MIN_FONT_SIZE;
            float maxWidth = 0;
            int maxLines = 0;
        };
        /// Lays the box out to fit `room` (points at the box's own scale): the layout's form, as
        /// wide as the room allows up to the widest box; where that is too tall, the type shrinks
        /// a point at a time from the layout's size (or the smallest allowed, when larger) down to
        /// the smallest, each size tried in every form. A form that breaks a word, takes too many
        /// lines or leaves a lone word on a line before the last does not fit. Returns 1 when the
        /// box fits, else the scale (below 1) that fits the smallest form it made.
        float fitInto(const engine::Size& room, const FitRules& rules);
        float fitInto(const engine::Size& room) { return fitInto(room, FitRules{}); }
        /// Back to the form the layout gives (after fitInto).
        void restoreLayoutForm();
        Form getForm() const { return form_; }
        /// Height of the box's background (its visible rectangle), points.
        float getBoxHeight() const;
        /// The background is never shorter than this (points at the box's own scale; 0 by
        /// default): a shorter message sits in the middle of it. Applied at the next resize.
        void setMinimumBoxHeight(float height) { minimumBoxHeight_ = height; }

        /// The smallest type fitInto shrinks a message to, and the narrowest box it makes.
        static constexpr float MIN_FONT_SIZE = 11;
        static constexpr float MIN_BOX_WIDTH = 120;
        /// The icon's side in the compact forms, points.
        static constexpr float SMALL_ICON_SIZE = 20;
        float getVerticalOffset() const { return verticalOffset_; }
        float getBottomMargin() const { return bottomMargin_; }

    protected:
        ContentNode() = default;

    private:
        struct LayoutForm {
            bool remembered = false;
            engine::Size size;
            engine::Vec2 iconPosition, indicatorPosition, labelPosition, labelAnchor;
            float fontSize = 0;
            engine::TextHAlignment alignment = engine::TextHAlignment::Center;
        };
        void rememberLayoutForm();
        void applyForm(Form form, float width, float fontSize);
        /// The icon's side as its images give it (unscaled).
        float iconSize() const;

        LayoutForm layoutForm_;
        Form form_ = Form::Layout;
        float verticalOffset_ = 0;
        float bottomMargin_ = 5;
        float minimumBoxHeight_ = 0;
        engine::RefPtr<engine::Label> infoLabel_;
        engine::RefPtr<engine::Sprite> statusIcon_;
        engine::RefPtr<engine::NineSliceSprite> background_;
        engine::RefPtr<engine::Node> loadingIndicator_;
    };

    static void setDefaultLayout(const std::string& path);
    static const std::string& getDefaultLayout();
    /// Reads the default layout; null (logged) when it is unset or malformed.
    static ProgressHUD* create();
    static ProgressHUD* createWithContent(ContentNode* content);

    void showLoadingWithStatus(const std::string& message);
    void showSuccessWithStatus(const std::string& message);
    void showFailureWithStatus(const std::string& message);
    void showInfoWithStatus(const std::string& message);
    /// Runs the disappear animations and removes the HUD.
    void dismiss();
    void dismissAfter(float seconds);
    /// dismissAfter(1.8 + 0.05 × bytes of the message).
    void scheduleDismiss();
    /// Whether touches the HUD claims are hidden from what lies below (default: not).
    void setSwallowTouches(bool swallow);
    /// A touch anywhere dismisses the HUD (and is swallowed).
    void setDissmissOnTouch(bool dismissOnTouch);
    /// Darkens the screen behind the box while shown.
    void setBlackout();
    /// Where the box sits: Center (the default) in the middle of the window; Top with its upper
    /// edge `exact position` points below the window's top; Bottom with its lower edge that far
    /// above the window's bottom. Applied when a message is shown, and at once while shown.
    void setPositionGravity(PositionGravity gravity);
    PositionGravity getPositionGravity() const { return gravity_; }
    /// Points from the gravity's edge to the box (0 by default; unused by Center).
    void setExactPosition(float position);
    float getExactPosition() const { return exactPosition_; }
    /// Rectangles (world points) the box may take instead of the gravity's place, in order of
    /// preference. When a message is shown the box goes, centred, into the first room whose
    /// type on screen is within ROOM_TYPE_SLACK points of the largest any room allows, laid out
    /// to fit it (ContentNode::fitInto; scaled down only when even the smallest form is too big).
    /// Empty (the default) means the gravity places the box.
    void setRooms(std::vector<engine::Rect> rooms);
    /// The room the box took (an empty rectangle when none).
    const engine::Rect& getChosenRoom() const { return chosenRoom_; }
    /// The scale of the box on screen (getContentScale, times the fit in a room).
    float getBoxScale() const { return boxScale_; }
    static constexpr float ROOM_TYPE_SLACK = 2;
    /// How a message fills a room: its smallest type on screen (points), the most lines it may
    /// take (0: any), whether the box may grow to the room's width or keeps the layout's, and
    /// whether it is as tall as its message or as the room (the message in its middle).
    enum class BoxWidth { Layout, Room };
    enum class BoxHeight { Message, Room };
    struct RoomFit {
        float minTypeSize = ContentNode::MIN_FONT_SIZE;
        int maxLines = 0;
        BoxWidth width = BoxWidth::Layout;
        BoxHeight height = BoxHeight::Message;
    };
    void setRoomFit(const RoomFit& fit) { roomFit_ = fit; }

    /// Node to present in; null means the running scene. Cleared on presentation.
    engine::Node* presentationParent = nullptr;

    ContentNode* getContent() const { return content_.get(); }
    engine::Node* getHolder() const { return holder_; }
    engine::ColorLayer* getBackdrop() const { return backdrop_.get(); }
    engine::TouchListener* getTouchListener() const { return listener_.get(); }

    /// The screen's width in density-independent points. The default asks the Java host
    /// (AppUtils) and, when it has no answer, the display (window pixels over a density of 2).
    static void setScreenWidthInDpSource(std::function<float()> source);
    static float getScreenWidthInDp();
    /// Design width over the screen's dp width, clamped to [0.5, 1].
    static float getContentScale();

protected:
    ProgressHUD() = default;
    bool init(ContentNode* content);

private:
    void show(const char* state, const std::string& message, bool dismissLater);
    void presentAndRunAppearAnimations();
    float popScale() const;
    /// Lays the box out for the best of the rooms (see setRooms) and sets boxScale_.
    void fitIntoRooms();
    /// Moves the holder so the box (at the presented scale) obeys the gravity.
    void placeHolder();
    void runDisappearAnimationsAndRemove();

    engine::RefPtr<engine::TouchListener> listener_;
    engine::RefPtr<engine::ColorLayer> backdrop_;
    engine::Node* holder_ = nullptr;  // a child of the backdrop
    engine::RefPtr<ContentNode> content_;
    bool dismissOnTouch_ = false;
    bool blackout_ = false;
    PositionGravity gravity_ = PositionGravity::Center;
    float exactPosition_ = 0;
    /// The fit rules for `room` (world points) at the presented scale.
    ContentNode::FitRules fitRulesFor(const engine::Rect& room) const;

    std::vector<engine::Rect> rooms_;
    RoomFit roomFit_;
    engine::Rect chosenRoom_;
    float boxScale_ = 1;
};
