/*
 * Shows a status box over a scene: an icon or loading indicator, a message and a backdrop that
 * takes touches. ContentNode lays the box out in its own points; ProgressHUD scales, places,
 * animates and removes it. show works in a fixed order: state and message first, then fitting,
 * which sets boxScale_ and chosenRoom_, then attaching and animating, which read them, and last
 * placing, which needs the HUD in the scene tree. With rooms, fitInto tries type sizes and forms
 * by really laying each one out and measuring the result.
 */
#include "UI/ProgressHUD.h"

#include <algorithm>

#include "Support/jni/AppUtils.h"
#include "UI/GuiUtils.h"
#include "UI/LayoutAnimationRunner.h"
#include "engine/base/Log.h"
#include "engine/core/Actions.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/EventListener.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutAnimationManager.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"
#include "engine/platform/Display.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

std::string& defaultLayout() {
    static std::string path;
    return path;
}

std::function<float()>& screenWidthSource() {
    static std::function<float()> source;
    return source;
}

/// Pixels per dp the desktop assumes when the Java host cannot say (the host's own default).
constexpr float DESKTOP_DENSITY = 2.0f;
// The end of a line also ends a word, so a word broken across lines counts twice: {"Saving"} gives
// 1, {"Sav", "ing"} gives 2. fitInto compares this count with that of the unbroken text to notice
// such breaks.
size_t wordCount(const std::vector<std::string>& lines) {
    size_t count = 0;
    for (const std::string& line : lines) {
        bool inWord = false;
        for (char c : line) {
            const bool space = c == ' ' || c == '\n' || c == '\t';
            if (!space && !inWord) ++count;
            inWord = !space;
        }
    }
    return count;
}

/// Whether a line before the last holds a single word: a column of lone words reads badly.
bool hasLoneWord(const std::vector<std::string>& lines) {
    // A message of one word has no better arrangement, so it passes. With more words, {"Please",
    // "wait now"} is rejected and {"Please wait", "now"} passes, since the last line is not looked
    // at.
    if (wordCount(lines) < 2) return false;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (wordCount({lines[i]}) == 1) return true;
    return false;
}

/// Points around the icon and the message in the compact forms (above, beside and below them),
/// and between icon and message.
constexpr float COMPACT_PADDING = 7.0f;
constexpr float COMPACT_GAP = 6.0f;
/// The icon's side when its images give none.
constexpr float DEFAULT_ICON_SIZE = 32.0f;

}  // namespace

// ---- ContentNode ------------------------------------------------------------------------------

ProgressHUD::ContentNode* ProgressHUD::ContentNode::create() {
    return createAndInit<ContentNode>();
}

// A known name is answered with true even when its node has the wrong class. Should the program go
// on past the assertion, the member is null, and the methods below check for that before they use
// it.
bool ProgressHUD::ContentNode::onAssignLayoutMember(Ref* target, const std::string& memberName, Node* node) {
    if (memberName == "Label") {
        setInfoLabel(layoutMemberCast<Label>(node, memberName, "Label"));
        ENGINE_ASSERT(infoLabel_, "the HUD's \"Label\" member must be a Label");
        return true;
    }
    if (memberName == "Icon") {
        setStatusIcon(layoutMemberCast<Sprite>(node, memberName, "Sprite"));
        ENGINE_ASSERT(statusIcon_, "the HUD's \"Icon\" member must be a Sprite");
        return true;
    }
    if (memberName == "Background") {
        setBackgroundNode(layoutMemberCast<NineSliceSprite>(node, memberName, "NineSlice"));
        ENGINE_ASSERT(background_, "the HUD's \"Background\" member must be a NineSlice");
        return true;
    }
    if (memberName == "LoadingIndicator") {
        setLoadingIndicator(node);
        ENGINE_ASSERT(loadingIndicator_, "the HUD's \"LoadingIndicator\" member has no node");
        return true;
    }
    return false;
}

bool ProgressHUD::ContentNode::onAssignLayoutCustomProperty(Ref* target, const std::string& name,
                                                            const Variant& value) {
    if (name != "BottomMargin") return false;
    bottomMargin_ = value.asFloat();
    return true;
}

void ProgressHUD::ContentNode::onNodeLoaded(Node* node, NodeLoader* loader) {
    // applyForm sets the same limit, width minus 20, for the forms other than IconBeside; a
    // content 200 wide wraps its message at 180.
    if (infoLabel_) infoLabel_->setMaxLineWidth(getContentSize().width - 20);
}

// Callers give the place for the middle of the visible box, and the offset makes up for a
// background whose height differs from the content's. A position read back already includes the
// offset and must not be passed in again.
void ProgressHUD::ContentNode::setPosition(const Vec2& position) {
    Node::setPosition(Vec2(position.x, position.y + verticalOffset_));
}

void ProgressHUD::ContentNode::setState(const std::string& state) {
    // The manager that reports the end lives and dies with this node, so `this` is safe.
    LayoutAnimationRunner::run(this, state, [this] { resizeToFitContent(); });
    // The null completion keeps this runner from becoming the delegate of the indicator's manager.
    if (loadingIndicator_ && state == STATE_LOADING)
        LayoutAnimationRunner::run(loadingIndicator_.get(), "Loading", nullptr);
}

void ProgressHUD::ContentNode::setMessage(const std::string& text) {
    if (infoLabel_) infoLabel_->setString(text);
    resizeToFitContent();
}

// Makes the background's lower edge follow the message. With a content height of 100, a background
// 100 high, a message ending at y0 = 30 and a bottomMargin_ of 10, the height becomes 100 + 10 -
// 30 = 80. The box then spans 20 to 100 with its middle at 60, and verticalOffset_ = (80 - 100) *
// 0.5 = -10 brings that middle back to 50, the content's own.
void ProgressHUD::ContentNode::resizeToFitContent() {
    if (!infoLabel_ || !background_ || !infoLabel_->getParent()) return;
    // Measured from the background's own place: its top at the box's top.
    background_->setPositionY(getContentSize().height);
    Size size = background_->getBoundingBox().size;
    if (form_ == Form::IconBeside && statusIcon_) {
        // The icon and the message share a row, centred on each other, under the top padding.
        const float top = getContentSize().height - COMPACT_PADDING;
        const float row = std::max(SMALL_ICON_SIZE, infoLabel_->getContentSize().height);
        statusIcon_->setPositionY(top - row / 2);
        if (loadingIndicator_) loadingIndicator_->setPositionY(top - row / 2);
        // The label is anchored at its top in this form: in a row of 30, a message 20 high starts
        // 5 below the padding.
        infoLabel_->setPositionY(top - (row - infoLabel_->getContentSize().height) / 2);
    }
    // The message's lower edge, from the label's parent through world space into the background.
    Rect labelBox = infoLabel_->getBoundingBox();
    Vec2 world = infoLabel_->getParent()->localToWorld(Vec2(0, labelBox.getMinY()));
    float y0 = background_->worldToLocal(world).y;
    // The compact forms keep as little below the message as above it.
    size.height += (form_ == Form::Layout ? bottomMargin_ : COMPACT_PADDING) - y0;
    // Any height the box has beyond its message goes half above and half below it; the box's
    // middle stays where the message's would be.
    const float messageHeight = size.height;
    // With a message height of 80 and a minimum of 120, extra is 40: the top rises by 20 and the
    // bottom drops by 20. verticalOffset_ is therefore taken from messageHeight, not from the
    // enlarged height.
    const float extra = std::max(0.0f, minimumBoxHeight_ - messageHeight);
    size.height += extra;
    background_->setPositionY(getContentSize().height + extra / 2);
    background_->setPreferredSize(size);
    verticalOffset_ = (messageHeight - getContentSize().height) * 0.5f;
    float parentHeight = getParent() ? getParent()->getContentSize().height : 0;
    setPositionY(parentHeight * 0.5f);
}

float ProgressHUD::ContentNode::getBoxHeight() const {
    return background_ ? background_->getContentSize().height : getContentSize().height;
}

// Measures the images by content size, which leaves out the scale applyForm gives them, so
// repeated calls do not compound. An image twice SMALL_ICON_SIZE gets a scale of 0.5 in the
// compact forms.
float ProgressHUD::ContentNode::iconSize() const {
    float size = 0;
    if (statusIcon_)
        for (Node* image : statusIcon_->getChildren())
            size = std::max({size, image->getContentSize().width, image->getContentSize().height});
    return size > 0 ? size : DEFAULT_ICON_SIZE;
}

// Records the layout's own measures once, before applyForm overwrites them. A later snapshot could
// take a compact form for the original, and restoreLayoutForm would have nothing to go back to.
void ProgressHUD::ContentNode::rememberLayoutForm() {
    if (layoutForm_.remembered) return;
    layoutForm_.remembered = true;
    layoutForm_.size = getContentSize();
    if (statusIcon_) layoutForm_.iconPosition = statusIcon_->getPosition();
    if (loadingIndicator_) layoutForm_.indicatorPosition = loadingIndicator_->getPosition();
    if (infoLabel_) {
        layoutForm_.labelPosition = infoLabel_->getPosition();
        layoutForm_.labelAnchor = infoLabel_->getAnchorPoint();
        layoutForm_.fontSize = infoLabel_->getFontSize();
        layoutForm_.alignment = infoLabel_->getHorizontalAlignment();
    }
}

// Works from the remembered layout, not from current positions, so forms can be applied in any
// order and repeatedly without drifting.
void ProgressHUD::ContentNode::applyForm(Form form, float width, float fontSize) {
    rememberLayoutForm();
    form_ = form;
    const LayoutForm& layout = layoutForm_;
    // What the layout centres stays centred in the new width.
    const float shift = (width - layout.size.width) / 2;
    const float top = layout.size.height - COMPACT_PADDING;
    setContentSize(Size(width, layout.size.height));
    if (background_) {
        background_->setPositionX(width / 2);
        background_->setPreferredSize(Size(width, layout.size.height));
    }
    const float imageScale = form == Form::Layout ? 1 : SMALL_ICON_SIZE / iconSize();
    Vec2 iconAt(layout.iconPosition.x + shift, layout.iconPosition.y);
    if (form == Form::IconBeside) iconAt = Vec2(COMPACT_PADDING + SMALL_ICON_SIZE / 2, layout.iconPosition.y);
    if (form == Form::SmallIconAbove) iconAt = Vec2(width / 2, top - SMALL_ICON_SIZE / 2);
    if (statusIcon_) {
        statusIcon_->setPosition(iconAt);
        for (Node* image : statusIcon_->getChildren()) image->setScale(imageScale);
    }
    if (loadingIndicator_) {
        loadingIndicator_->setPosition(form == Form::Layout ? layout.indicatorPosition + Vec2(shift, 0)
                                                            : iconAt);
        loadingIndicator_->setScale(imageScale);
    }
    if (!infoLabel_) return;
    infoLabel_->setFontSize(fontSize);
    if (form == Form::IconBeside) {
        // The row reads padding, icon, padding, message, padding. With the anchor at the top left,
        // (left, top) is the corner where the text begins.
        const float left = 2 * COMPACT_PADDING + SMALL_ICON_SIZE;
        infoLabel_->setAnchorPoint(Vec2(0, 1));
        infoLabel_->setHorizontalAlignment(TextHAlignment::Left);
        infoLabel_->setMaxLineWidth(width - left - COMPACT_PADDING);
        infoLabel_->setPosition(Vec2(left, top));
    } else {
        // Anchor and alignment are put back because an earlier IconBeside pass may have changed
        // them.
        infoLabel_->setAnchorPoint(layout.labelAnchor);
        infoLabel_->setHorizontalAlignment(layout.alignment);
        infoLabel_->setMaxLineWidth(width - 20);
        infoLabel_->setPosition(form == Form::Layout ? layout.labelPosition + Vec2(shift, 0)
                                                     : Vec2(width / 2, top - SMALL_ICON_SIZE - COMPACT_GAP));
    }
    resizeToFitContent();
}

void ProgressHUD::ContentNode::restoreLayoutForm() {
    if (!layoutForm_.remembered) return;
    applyForm(Form::Layout, layoutForm_.size.width, layoutForm_.fontSize);
}

// Looks for the largest type, then the first form, that fits the room at full size, and failing
// that for the form that needs the least shrinking. Answers the scale, at most 1, that the caller
// still has to apply, or 0 without a label or a usable room. The room is in the box's own points.
// The minimum box height must be 0 beforehand, or it would count in every measurement.
float ProgressHUD::ContentNode::fitInto(const Size& room, const FitRules& rules) {
    rememberLayoutForm();
    // The negated comparisons refuse NaN as well as zero and negative sizes.
    if (!infoLabel_ || !(room.width > 0) || !(room.height > 0)) return 0;
    const float widest = rules.maxWidth > 0 ? rules.maxWidth : layoutForm_.size.width;
    // A room narrower than MIN_BOX_WIDTH still gets a box of that width, unless widest is smaller,
    // and widthScale makes up the difference: a room half as wide as the box gives 0.5.
    const float width = std::min(widest, std::max(room.width, MIN_BOX_WIDTH));
    const float widthScale = std::min(1.0f, room.width / width);
    const size_t words = wordCount({infoLabel_->getString()});
    float bestScale = 0;
    Form bestForm = Form::Layout;
    const float smallest = rules.minFontSize;
    const float largest = std::max(layoutForm_.fontSize, smallest);
    // Type size is given up last: all three forms are tried at one size before the font drops by
    // 1.
    for (float font = largest; font >= smallest; font -= 1) {
        for (Form form : {Form::Layout, Form::IconBeside, Form::SmallIconAbove}) {
            applyForm(form, width, font);
            const std::vector<std::string>& lines = infoLabel_->getLines();
            // A form too narrow for a word breaks it between letters: not a fit.
            if (wordCount(lines) != words) continue;
            if (rules.maxLines > 0 && int(lines.size()) > rules.maxLines) continue;
            if (hasLoneWord(lines)) continue;
            // The tighter direction decides: a widthScale of 1 and a box 120 high in a room 90
            // high give 0.75.
            const float scale = std::min(widthScale, room.height / getBoxHeight());
            if (scale >= 1) return 1;
            if (scale > bestScale) {
                bestScale = scale;
                bestForm = form;
            }
        }
    }
    // The loop leaves the last form it tried in place, so the chosen one has to be laid out again.
    applyForm(bestForm, width, smallest);
    // Only when every form breaks a word does the layout's form take the room broken.
    return bestScale > 0 ? bestScale : std::min(widthScale, room.height / getBoxHeight());
}

// ---- ProgressHUD ------------------------------------------------------------------------------

void ProgressHUD::setDefaultLayout(const std::string& path) {
    defaultLayout() = path;
}
const std::string& ProgressHUD::getDefaultLayout() {
    return defaultLayout();
}

// Answers null for an empty default path, a layout that yields no root or a root of another class.
// ContentNode is registered before the read so that the reader can build it from its class name.
ProgressHUD* ProgressHUD::create() {
    ENGINE_ASSERT(!defaultLayout().empty(), "call ProgressHUD::setDefaultLayout during start-up");
    if (defaultLayout().empty()) return nullptr;
    LoaderRegistry::getShared().registerClass<ContentNode>(CONTENT_CLASS_NAME);
    LayoutReader reader;
    Node* root = reader.readFile(defaultLayout());
    auto* content = dynamic_cast<ContentNode*>(root);
    ENGINE_ASSERT(!root || content, "the HUD layout's root must be of class ProgressHUD");
    return content ? createWithContent(content) : nullptr;
}

ProgressHUD* ProgressHUD::createWithContent(ContentNode* content) {
    ENGINE_ASSERT(content != nullptr, "a HUD needs a content node");
    if (!content) return nullptr;
    return createAndInit<ProgressHUD>(content);
}

bool ProgressHUD::init(ContentNode* content) {
    if (!Node::init()) return false;
    const Size window = App::getInstance().designSize();
    backdrop_ = ColorLayer::create(Rgba8(0, 0, 0, 1), window.width, window.height);
    backdrop_->setPosition(Vec2::ZERO);
    backdrop_->setAnchorPoint(Vec2::ZERO);
    // The backdrop's black and its alpha (1, or 100 with blackout) must not tint or fade the box.
    backdrop_->setPassesOpacity(false);
    backdrop_->setPassesColor(false);
    setContentSize(window);
    addChild(backdrop_.get());

    content_ = content;
    content_->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The holder carries the scale and fade while the content node keeps its own offset. Both are
    // anchored in the middle, so the box scales about its centre.
    holder_ = Node::create();
    holder_->setAnchorPoint(Vec2(0.5f, 0.5f));
    holder_->setPosition(Vec2(window.width / 2, window.height / 2));
    holder_->addChild(content_.get());
    // Done once the content is attached, so that its nodes are reached too; the fades run on the
    // holder and have to carry through to them.
    GuiUtils::setPassesOpacityRecursively(holder_, true);
    backdrop_->addChild(holder_);

    listener_ = TouchListener::create();
    listener_->onPress = [this](Touch*, Event*) {
        if (dismissOnTouch_) dismiss();
        // Each press is claimed while the listener is enabled; whether it also reaches other
        // listeners depends on the swallow setting.
        return true;
    };
    // Stays off until the HUD is attached, and goes off again as soon as dismissal begins.
    listener_->setEnabled(false);
    App::getInstance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener_.get(),
                                                                                   backdrop_.get());
    return true;
}

void ProgressHUD::show(const char* state, const std::string& message, bool dismissLater) {
    content_->setState(state);
    content_->setMessage(message);
    fitIntoRooms();
    presentAndRunAppearAnimations();
    placeHolder();
    if (dismissLater) scheduleDismiss();
}

void ProgressHUD::showLoadingWithStatus(const std::string& message) {
    show(STATE_LOADING, message, false);
}
void ProgressHUD::showSuccessWithStatus(const std::string& message) {
    show(STATE_SUCCESS, message, true);
}
void ProgressHUD::showFailureWithStatus(const std::string& message) {
    show(STATE_FAILURE, message, true);
}
void ProgressHUD::showInfoWithStatus(const std::string& message) {
    show(STATE_INFO, message, true);
}

void ProgressHUD::dismiss() {
    runDisappearAnimationsAndRemove();
}

void ProgressHUD::dismissAfter(float seconds) {
    scheduleOnce([this](float) { dismiss(); }, seconds, "Dismiss");
}

// Longer messages stay longer: "Saved" has 5 bytes and gets 1.8 + 0.25 = 2.05 seconds. size()
// counts bytes, so a character stored in three bytes adds 0.15.
void ProgressHUD::scheduleDismiss() {
    size_t bytes = content_->getInfoLabel() ? content_->getInfoLabel()->getString().size() : 0;
    dismissAfter(1.8f + 0.05f * static_cast<float>(bytes));
}

void ProgressHUD::setSwallowTouches(bool swallow) {
    listener_->setSwallowTouches(swallow);
}

void ProgressHUD::setDissmissOnTouch(bool dismissOnTouch) {
    dismissOnTouch_ = dismissOnTouch;
    listener_->setSwallowTouches(true);
}

// The flag is read only while the HUD is being attached, so set it before show.
void ProgressHUD::setBlackout() {
    blackout_ = true;
}

void ProgressHUD::setPositionGravity(PositionGravity gravity) {
    gravity_ = gravity;
    // Before the HUD is attached the value is only stored, and show places the holder later.
    if (getParent()) placeHolder();
}

void ProgressHUD::setExactPosition(float position) {
    exactPosition_ = position;
    if (getParent()) placeHolder();
}

float ProgressHUD::popScale() const {
    // A box in a room pops from within it, so not even the animations reach past the room.
    return chosenRoom_.size != Size::ZERO ? 1 / POP_SCALE : POP_SCALE;
}

// Rooms are in world coordinates and in order of preference: among rooms that allow nearly the
// same type size, the earliest wins. They take effect at the next show.
void ProgressHUD::setRooms(std::vector<Rect> rooms) {
    rooms_ = std::move(rooms);
}

void ProgressHUD::fitIntoRooms() {
    boxScale_ = getContentScale();
    chosenRoom_ = Rect();
    if (rooms_.empty()) return;
    // Each room is tried once for the type it allows; the chosen one is laid out again last.
    const float contentScale = getContentScale();
    std::vector<float> typeSizes;
    float largest = 0;
    content_->setMinimumBoxHeight(0);  // each room is measured by its message alone
    for (const Rect& room : rooms_) {
        const float fit = content_->fitInto(
            Size(room.size.width / contentScale, room.size.height / contentScale), fitRulesFor(room));
        const Label* label = content_->getInfoLabel();
        // Scores the room by the type size seen on screen. fitInto leaves its chosen font on the
        // label, so the font is read after the call: a fit of 1, a content scale of 0.8 and a font
        // of 15 score 12.
        typeSizes.push_back(fit * contentScale * (label ? label->getFontSize() : 1));
        largest = std::max(largest, typeSizes.back());
    }
    for (size_t i = 0; i < rooms_.size(); ++i) {
        // Scores of 10, 14 and 14 with a slack between 0 and 4 choose the second room. A score of
        // 0 marks a room that cannot be used.
        if (typeSizes[i] <= 0 || typeSizes[i] < largest - ROOM_TYPE_SLACK) continue;
        chosenRoom_ = rooms_[i];
        const Rect& room = rooms_[i];
        boxScale_ = contentScale *
                    content_->fitInto(Size(room.size.width / contentScale, room.size.height / contentScale),
                                      fitRulesFor(room));
        if (roomFit_.height == BoxHeight::Room) {
            // The minimum is in the box's own points: a room 150 high at a boxScale_ of 0.75 needs
            // 200.
            content_->setMinimumBoxHeight(room.size.height / boxScale_);
            content_->resizeToFitContent();
        }
        return;
    }
    // No room was usable, and a compact form from an earlier show may still be in place.
    content_->restoreLayoutForm();
}

ProgressHUD::ContentNode::FitRules ProgressHUD::fitRulesFor(const Rect& room) const {
    // The box is laid out in its own points and shown at the content scale.
    const float contentScale = getContentScale();
    ContentNode::FitRules rules;
    // A smallest type of 12 on screen at a content scale of 0.8 means a font of 15 in the box.
    rules.minFontSize = roomFit_.minTypeSize / contentScale;
    rules.maxLines = roomFit_.maxLines;
    if (roomFit_.width == BoxWidth::Room) rules.maxWidth = room.size.width / contentScale;
    return rules;
}

// The chosen room wins over gravity and exact position. Otherwise, in a window 600 high with an
// exactPosition_ of 40, a box 100 high at scale 0.8 has a half of 40: Top puts the centre at 520,
// Bottom at 80, and either way 40 points stay free at the edge.
void ProgressHUD::placeHolder() {
    const Size window = App::getInstance().designSize();
    if (chosenRoom_.size != Size::ZERO) {
        const Vec2 centre(chosenRoom_.getMidX(), chosenRoom_.getMidY());
        holder_->setPosition(backdrop_->worldToLocal(centre));
        return;
    }
    // The box is centred on the holder (the content node keeps a grown background centred), so
    // half its height on screen separates the holder from the chosen edge.
    const float half = content_->getBoxHeight() * boxScale_ / 2;
    float y = window.height / 2;
    if (gravity_ == PositionGravity::Top) y = window.height - exactPosition_ - half;
    if (gravity_ == PositionGravity::Bottom) y = exactPosition_ + half;
    holder_->setPosition(Vec2(window.width / 2, y));
}

void ProgressHUD::setScreenWidthInDpSource(std::function<float()> source) {
    screenWidthSource() = std::move(source);
}

// Asks the injected source first, then the Java host, and last halves the frame width, so 1280
// pixels count as 640 dp. A host answer of 0 or less means it has none.
float ProgressHUD::getScreenWidthInDp() {
    if (screenWidthSource()) return screenWidthSource()();
    float width = AppUtils::getScreenSizeInDpi().width;
    if (width > 0) return width;
    return Display::getInstance().getFrameSize().width / DESKTOP_DENSITY;
}

// A design 320 wide on a screen of 400 dp gives 0.8; at 800 dp the ratio 0.4 is raised to 0.5. The
// box is never enlarged, and a width that is zero, negative or NaN gives 1.
float ProgressHUD::getContentScale() {
    float dp = getScreenWidthInDp();
    if (!(dp > 0)) return 1;
    return std::clamp(App::getInstance().designSize().width / dp, 0.5f, 1.0f);
}

void ProgressHUD::presentAndRunAppearAnimations() {
    // A HUD that is already attached gets its new content without playing the appearance again.
    if (getParent()) return;
    Node* parent = presentationParent ? presentationParent : App::getInstance().getRunningScene();
    ENGINE_ASSERT(parent != nullptr, "present a HUD in a running scene or set presentationParent");
    if (!parent) return;
    parent->addChild(this);
    // The chosen parent serves one presentation; the next uses the running scene unless it is set
    // again.
    presentationParent = nullptr;
    if (blackout_) backdrop_->runAction(FadeTo::create(ANIMATION_DURATION, 100));
    const float scale = boxScale_;
    holder_->setScale(scale * popScale());
    holder_->setOpacity(0);
    holder_->runAction(ScaleTo::create(ANIMATION_DURATION, scale));
    holder_->runAction(FadeTo::create(ANIMATION_DURATION, 255));
    listener_->setEnabled(true);
}

void ProgressHUD::runDisappearAnimationsAndRemove() {
    // Comes before the parent check and the fades, so touches during the disappearance do not call
    // dismiss again.
    listener_->setEnabled(false);
    if (!getParent()) return;
    backdrop_->stopAllActions();
    backdrop_->runAction(FadeTo::create(ANIMATION_DURATION, 0));
    // Runs on the HUD itself, whose actions are not stopped here, and waits as long as the fades
    // last before removing it.
    runAction(Sequence::create({Wait::create(ANIMATION_DURATION), RemoveSelf::create()}));
    holder_->stopAllActions();
    // ScaleBy multiplies the current scale, so an appearance cut short shrinks or grows on from
    // where it stands.
    holder_->runAction(ScaleBy::create(ANIMATION_DURATION, popScale()));
    holder_->runAction(FadeTo::create(ANIMATION_DURATION, 0));
}
