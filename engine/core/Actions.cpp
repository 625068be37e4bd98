#include "engine/core/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"

namespace engine {

namespace {
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
float lerp(float a, float b, float t) { return a + (b - a) * t; }
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(std::clamp(lerp(a, b, t), 0.0f, 255.0f)));
}
/// Time an interval action ran past its end, carried into whatever follows it.
float overshoot(FiniteAction* action, float dt) {
    if (auto* interval = dynamic_cast<TimedAction*>(action)) return std::max(0.0f, interval->getElapsed() - interval->getDuration());
    return dt;
}
}  // namespace

// ---- TimedAction ---------------------------------------------------------------------------

TimedAction::TimedAction(float duration) { duration_ = std::max(0.0f, duration); }

void TimedAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
    started_ = true;
}

void TimedAction::step(float dt) {
    if (firstTick_) {
        firstTick_ = false;
        elapsed_ = dt;
    } else {
        elapsed_ += dt;
    }
    update(duration_ > 0 ? std::min(1.0f, elapsed_ / duration_) : 1.0f);
}

// ---- Fades and tints --------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return autoreleased(new FadeTo(duration, opacity)); }
FadeOut* FadeOut::create(float duration) { return autoreleased(new FadeOut(duration)); }
FadeIn* FadeIn::create(float duration) { return autoreleased(new FadeIn(duration)); }

void FadeTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    fromOpacity_ = target->getOpacity();
}
void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(fromOpacity_, toOpacity_, t));
}

TintTo* TintTo::create(float duration, Rgb8 color) { return autoreleased(new TintTo(duration, color)); }
void TintTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getColor();
}
void TintTo::update(float t) {
    if (target_) target_->setColor({lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

Wait* Wait::create(float duration) { return autoreleased(new Wait(duration)); }

// ---- Moves, scales, rotations -----------------------------------------------------------------

MoveTo* MoveTo::create(float duration, Vec2 position) { return autoreleased(new MoveTo(duration, position)); }
void MoveTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getPosition();
}
void MoveTo::update(float t) {
    if (target_) target_->setPosition(from_ + (to_ - from_) * t);
}

MoveBy* MoveBy::create(float duration, Vec2 delta) { return autoreleased(new MoveBy(duration, delta)); }
void MoveBy::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getPosition();
}
void MoveBy::update(float t) {
    if (target_) target_->setPosition(from_ + delta_ * t);
}

ScaleTo* ScaleTo::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleTo* ScaleTo::create(float duration, float sx, float sy) { return autoreleased(new ScaleTo(duration, sx, sy)); }
void ScaleTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

ScaleBy* ScaleBy::create(float duration, float scale) { return create(duration, scale, scale); }
ScaleBy* ScaleBy::create(float duration, float sx, float sy) { return autoreleased(new ScaleBy(duration, sx, sy)); }
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    toX_ = fromX_ * byX_;
    toY_ = fromY_ * byY_;
}

RotateTo* RotateTo::create(float duration, float degrees) { return autoreleased(new RotateTo(duration, degrees)); }
void RotateTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getRotation();
}
void RotateTo::update(float t) {
    if (target_) target_->setRotation(lerp(from_, to_, t));
}

RotateBy* RotateBy::create(float duration, float degrees) { return autoreleased(new RotateBy(duration, degrees)); }
void RotateBy::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getRotation();
}
void RotateBy::update(float t) {
    if (target_) target_->setRotation(from_ + by_ * t);
}

// ---- Easing -----------------------------------------------------------------------------------

EaseInOut::EaseInOut(TimedAction* inner, float rate)
    : TimedAction(inner ? inner->getDuration() : 0), inner_(inner), rate_(rate) {}
EaseInOut* EaseInOut::create(TimedAction* inner, float rate) { return autoreleased(new EaseInOut(inner, rate)); }
void EaseInOut::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}
void EaseInOut::stop() {
    if (inner_) inner_->stop();
    TimedAction::stop();
}
void EaseInOut::update(float t) {
    if (!inner_) return;
    t *= 2;
    float eased = t < 1 ? 0.5f * std::pow(t, rate_) : 1.0f - 0.5f * std::pow(2.0f - t, rate_);
    inner_->update(eased);
}

// ---- Sequence and repeat ----------------------------------------------------------------------

Sequence::Sequence(const std::vector<FiniteAction*>& actions) : TimedAction(0) {
    actions_.reserve(actions.size());  // one allocation, not one per doubling
    float total = 0;
    for (FiniteAction* action : actions) {
        if (!action) continue;
        actions_.emplace_back(action);
        total += action->getDuration();
    }
    duration_ = total;
}
Sequence* Sequence::create(std::initializer_list<FiniteAction*> actions) {
    return create(std::vector<FiniteAction*>(actions));
}
Sequence* Sequence::create(const std::vector<FiniteAction*>& actions) {
    return autoreleased(new Sequence(actions));
}

void Sequence::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    current_ = 0;
    if (!actions_.empty()) actions_[0]->startWithTarget(target);
}

void Sequence::step(float dt) {
    elapsed_ += dt;
    float remaining = dt;
    while (current_ < actions_.size() && target_) {
        FiniteAction* action = actions_[current_].get();
        action->step(remaining);
        if (!action->isDone()) break;
        remaining = overshoot(action, remaining);
        action->stop();
        if (++current_ < actions_.size() && target_) actions_[current_]->startWithTarget(target_);
        // Instants right after a finished step run in the same frame; intervals start with
        // the time left over.
    }
}

void Sequence::stop() {
    if (current_ < actions_.size() && actions_[current_]->getTarget()) actions_[current_]->stop();
    TimedAction::stop();
}

Repeat::Repeat(TimedAction* inner, unsigned times)
    : TimedAction(inner ? inner->getDuration() * static_cast<float>(times) : 0), inner_(inner), times_(times) {}
Repeat* Repeat::create(TimedAction* inner, unsigned times) { return autoreleased(new Repeat(inner, times)); }

void Repeat::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    count_ = 0;
    if (inner_) inner_->startWithTarget(target);
}

void Repeat::step(float dt) {
    if (!inner_ || inner_->getDuration() <= 0) {
        count_ = times_;  // an empty repeat would spin forever within one frame
        return;
    }
    float remaining = dt;
    while (!isDone() && target_) {
        inner_->step(remaining);
        if (!inner_->isDone()) break;
        remaining = overshoot(inner_.get(), remaining);
        ++count_;
        inner_->stop();
        if (!isDone() && target_) inner_->startWithTarget(target_);
        if (remaining <= 0) break;
    }
}

void Repeat::stop() {
    if (inner_ && inner_->getTarget()) inner_->stop();
    TimedAction::stop();
}

// ---- Instants ---------------------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(Cleanup cleanup) { return autoreleased(new RemoveSelf(cleanup)); }
void RemoveSelf::update(float t) {
    if (target_) target_->removeFromParent(cleanup_);
}

Call* Call::create(std::function<void()> function) { return autoreleased(new Call(std::move(function))); }
void Call::update(float t) {
    if (function_) function_();
}

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float t) {
    if (target_) target_->setVisible(true);
}
Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float t) {
    if (target_) target_->setVisible(false);
}

}  // namespace engine
