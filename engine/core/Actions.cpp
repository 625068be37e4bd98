/*
 * Changes a node's opacity, colour, position, scale, rotation or visibility over time, and chains
 * or repeats such changes. startWithTarget() reads the node's current value as the starting point,
 * step() turns elapsed time into a fraction from 0 to 1, and update() applies that fraction to the
 * node. Sequence and Repeat override step() so that time left over from a finished child flows
 * into the next start within the same frame. Memory for actions comes from per-thread lists of
 * freed blocks, sorted by size, with the heap as fallback.
 */
#include "engine/core/Actions.h"

#include <algorithm>
#include <cmath>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define RINGSHOT_ASAN 1
#else
#define RINGSHOT_ASAN 0
#endif

#include "engine/core/Node.h"

namespace engine {

namespace {
// The caller gets a pointer it does not own: unless something takes a reference, the action goes
// away when the autorelease pool is next drained.
template <typename T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
// The arithmetic runs in float, so a falling channel does not wrap below zero. The clamp comes
// before the cast because t may lie outside 0 to 1. Halves round up: 0 to 255 at t = 0.5 gives
// 127.5, stored as 128.
uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    return static_cast<uint8_t>(std::lround(std::clamp(lerp(a, b, t), 0.0f, 255.0f)));
}
/// Time an interval action ran past its end, carried into whatever follows it.
float overshoot(FiniteAction* action, float dt) {
    if (auto* interval = dynamic_cast<TimedAction*>(action))
        return std::max(0.0f, interval->getElapsed() - interval->getDuration());
    // An instant uses up no time, so the whole dt passes on to its successor.
    return dt;
}
}  // namespace

// ---- Memory ------------------------------------------------------------------------------------

namespace {

constexpr size_t BLOCK_GRAIN = 16;
constexpr size_t BLOCK_SIZES = 24;  // 16 to 384 bytes; larger actions go to the heap as usual

// The link is written into the spare block itself, so the lists need no memory of their own. This
// requires a pointer to fit in the smallest block, BLOCK_GRAIN bytes.
struct FreeBlock {
    FreeBlock* next;
};

/// This thread's free lists. Trivially destructible, so that an action freed while the thread
/// ends (after the lists were emptied) still finds them: `closed` sends it to the heap.
struct ActionBlocks {
    FreeBlock* heads[BLOCK_SIZES];
    size_t counts[BLOCK_SIZES];
    // Sum of `counts` over all sizes; it has to change together with them.
    size_t spare;
    size_t fromHeap;
    bool closed;
};
thread_local ActionBlocks actionBlocks{};

/// Hands the spare blocks back to the heap when the thread ends.
struct ActionBlocksCloser {
    ~ActionBlocksCloser() {
        for (size_t i = 0; i < BLOCK_SIZES; ++i)
            while (FreeBlock* block = actionBlocks.heads[i]) {
                // The link lies inside the poisoned block, so the block is unpoisoned before
                // `next` is read, and `next` is read before the block is deleted.
                unpoison(block, (i + 1) * BLOCK_GRAIN);
                actionBlocks.heads[i] = block->next;
                ::operator delete(block);
            }
        // Assigning an empty value also resets `closed`, so the flag has to be set after it.
        actionBlocks = {};
        actionBlocks.closed = true;
    }
    static void unpoison(void* block, size_t size) {
#if RINGSHOT_ASAN
        ASAN_UNPOISON_MEMORY_REGION(block, size);
#else
        (void)block;
        (void)size;
#endif
    }
    static void poison(void* block, size_t size) {
#if RINGSHOT_ASAN
        // A spare block is freed memory: touching it (an action used after its last release)
        // is reported, as with the heap's.
        ASAN_POISON_MEMORY_REGION(block, size);
#else
        (void)block;
        (void)size;
#endif
    }
};
thread_local ActionBlocksCloser actionBlocksCloser;

// Index of the list for a size, rounding up to the grain: 16 bytes give 0, 17 give 1, 384 give 23.
// 385 gives 24, which is past the last list. Size 0 wraps round to a huge index and so goes to the
// heap too.
size_t sizeClass(size_t size) {
    return (size + BLOCK_GRAIN - 1) / BLOCK_GRAIN - 1;
}

}  // namespace

// Takes the most recently freed block of the same class if there is one. Otherwise it asks the
// heap for the full class size, not the requested one, so that the block can later serve any
// action of that class: 40 bytes become a 48-byte block.
void* Action::operator new(size_t size) {
    const size_t kind = sizeClass(size);
    ActionBlocks& blocks = actionBlocks;
    if (kind >= BLOCK_SIZES || blocks.closed) return ::operator new(size);
    (void)&actionBlocksCloser;  // constructed on the thread's first action, so it runs at its end
    if (FreeBlock* block = blocks.heads[kind]) {
        ActionBlocksCloser::unpoison(block, (kind + 1) * BLOCK_GRAIN);
        blocks.heads[kind] = block->next;
        --blocks.counts[kind];
        --blocks.spare;
        return block;
    }
    ++blocks.fromHeap;
    return ::operator new((kind + 1) * BLOCK_GRAIN);
}

// `size` must be the value operator new received, since it picks the list. When an action is
// deleted through a base pointer, the language supplies the right size only if the destructor is
// virtual.
void Action::operator delete(void* pointer, size_t size) {
    if (!pointer) return;
    const size_t kind = sizeClass(size);
    ActionBlocks& blocks = actionBlocks;
    // The cap per size bounds how much memory a burst of actions can leave on the lists.
    if (kind >= BLOCK_SIZES || blocks.closed || blocks.counts[kind] >= SPARE_BLOCKS_PER_SIZE)
        return ::operator delete(pointer);
    auto* block = static_cast<FreeBlock*>(pointer);
    block->next = blocks.heads[kind];
    blocks.heads[kind] = block;
    ++blocks.counts[kind];
    ++blocks.spare;
    // Poisoning comes last, because the link above is written into the same bytes.
    ActionBlocksCloser::poison(block, (kind + 1) * BLOCK_GRAIN);
}

size_t Action::getSpareBlockCount() {
    return actionBlocks.spare;
}
// Counts heap requests for listed sizes on this thread; actions above 384 bytes bypass the
// counter.
size_t Action::getHeapBlockCount() {
    return actionBlocks.fromHeap;
}

// ---- TimedAction ---------------------------------------------------------------------------

TimedAction::TimedAction(float duration) {
    // A negative duration becomes 0, which step() treats as finished at once.
    duration_ = std::max(0.0f, duration);
}

void TimedAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
    firstTick_ = true;
    started_ = true;
}

// The first step counts its full dt: with a duration of 0.5 and a dt of 0.1, the first update()
// gets 0.2. The fraction is capped at 1, so a long frame lands on the end value, and a zero
// duration goes straight to 1 without dividing.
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

FadeTo* FadeTo::create(float duration, uint8_t opacity) {
    return autoreleased(new FadeTo(duration, opacity));
}
FadeOut* FadeOut::create(float duration) {
    return autoreleased(new FadeOut(duration));
}
FadeIn* FadeIn::create(float duration) {
    return autoreleased(new FadeIn(duration));
}

// The fade begins at whatever opacity the node has now, so a FadeIn on a half-visible node
// continues from there instead of jumping to 0.
void FadeTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    fromOpacity_ = target->getOpacity();
}
void FadeTo::update(float t) {
    if (target_) target_->setOpacity(lerpByte(fromOpacity_, toOpacity_, t));
}

TintTo* TintTo::create(float duration, Rgb8 color) {
    return autoreleased(new TintTo(duration, color));
}
void TintTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getColor();
}
void TintTo::update(float t) {
    if (target_)
        target_->setColor(
            {lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)});
}

Wait* Wait::create(float duration) {
    return autoreleased(new Wait(duration));
}

// ---- Moves, scales, rotations -----------------------------------------------------------------

MoveTo* MoveTo::create(float duration, Vec2 position) {
    return autoreleased(new MoveTo(duration, position));
}
void MoveTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getPosition();
}
void MoveTo::update(float t) {
    if (target_) target_->setPosition(from_ + (to_ - from_) * t);
}

MoveBy* MoveBy::create(float duration, Vec2 delta) {
    return autoreleased(new MoveBy(duration, delta));
}
void MoveBy::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getPosition();
}
// Writes an absolute position based on from_, so a position set by other code during the move is
// overwritten on the next step. from_ is read again at each start, which makes repeated moves add
// up.
void MoveBy::update(float t) {
    if (target_) target_->setPosition(from_ + delta_ * t);
}

ScaleTo* ScaleTo::create(float duration, float scale) {
    return create(duration, scale, scale);
}
ScaleTo* ScaleTo::create(float duration, float sx, float sy) {
    return autoreleased(new ScaleTo(duration, sx, sy));
}
void ScaleTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    fromX_ = target->getScaleX();
    fromY_ = target->getScaleY();
}
void ScaleTo::update(float t) {
    if (target_) target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
}

ScaleBy* ScaleBy::create(float duration, float scale) {
    return create(duration, scale, scale);
}
ScaleBy* ScaleBy::create(float duration, float sx, float sy) {
    return autoreleased(new ScaleBy(duration, sx, sy));
}
// The base class must run first, as it reads the scale that the factors multiply. End values are
// worked out anew at each start, so a doubling repeated twice goes from 1 to 2 to 4.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    toX_ = fromX_ * byX_;
    toY_ = fromY_ * byY_;
}

RotateTo* RotateTo::create(float duration, float degrees) {
    return autoreleased(new RotateTo(duration, degrees));
}
void RotateTo::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    from_ = target->getRotation();
}
// Interpolates the plain numbers and does not look for the shorter way round: from 350 to 10
// degrees it passes through 180.
void RotateTo::update(float t) {
    if (target_) target_->setRotation(lerp(from_, to_, t));
}

RotateBy* RotateBy::create(float duration, float degrees) {
    return autoreleased(new RotateBy(duration, degrees));
}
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
EaseInOut* EaseInOut::create(TimedAction* inner, float rate) {
    return autoreleased(new EaseInOut(inner, rate));
}
void EaseInOut::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    if (inner_) inner_->startWithTarget(target);
}
void EaseInOut::stop() {
    if (inner_) inner_->stop();
    TimedAction::stop();
}
// Mirrors one power curve around the midpoint. With rate 2, t = 0.25 doubles to 0.5 and gives
// 0.125, while t = 0.75 doubles to 1.5 and gives 0.875. The inner action is driven through
// update() alone; its step() is not called here.
void EaseInOut::update(float t) {
    if (!inner_) return;
    t *= 2;
    float eased = t < 1 ? 0.5f * std::pow(t, rate_) : 1.0f - 0.5f * std::pow(2.0f - t, rate_);
    inner_->update(eased);
}

// ---- Sequence and repeat ----------------------------------------------------------------------

Sequence::Sequence(FiniteAction* const* actions, size_t count) : TimedAction(0) {
    float total = 0;
    for (size_t i = 0; i < count; ++i) {
        FiniteAction* action = actions[i];
        // Null entries are dropped, so count_ can end up smaller than `count`.
        if (!action) continue;
        if (count_ < INLINE_ACTIONS) {
            first_[count_] = action;
        } else {
            if (more_.empty()) more_.reserve(count - i);  // one allocation, not one per doubling
            more_.emplace_back(action);
        }
        ++count_;
        total += action->getDuration();
    }
    duration_ = total;
}
Sequence* Sequence::create(std::initializer_list<FiniteAction*> actions) {
    return autoreleased(new Sequence(actions.begin(), actions.size()));
}
Sequence* Sequence::create(const std::vector<FiniteAction*>& actions) {
    return autoreleased(new Sequence(actions.data(), actions.size()));
}

// Starts the first child alone. Later ones start when reached, so they read the values their
// predecessors left on the node.
void Sequence::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    current_ = 0;
    if (count_ > 0) at(0)->startWithTarget(target);
}

// Runs children until one is unfinished. With a 0.5 s wait before a 1 s move, a dt of 0.75 ends
// the wait 0.25 over, and the move starts and steps by 0.25 at once. elapsed_ is kept up to date
// so that an enclosing sequence can work out this one's overshoot. target_ is tested again after
// each child, since running one can end this action too.
void Sequence::step(float dt) {
    elapsed_ += dt;
    float remaining = dt;
    while (current_ < count_ && target_) {
        FiniteAction* action = at(current_);
        action->step(remaining);
        if (!action->isDone()) break;
        remaining = overshoot(action, remaining);
        action->stop();
        if (++current_ < count_ && target_) at(current_)->startWithTarget(target_);
        // Instants right after a finished step run in the same frame; intervals start with
        // the time left over.
    }
}

// Children before current_ were stopped as they finished and later ones have not started, so the
// current one is all that is left to stop.
void Sequence::stop() {
    if (current_ < count_ && at(current_)->getTarget()) at(current_)->stop();
    TimedAction::stop();
}

Repeat::Repeat(TimedAction* inner, unsigned times)
    : TimedAction(inner ? inner->getDuration() * static_cast<float>(times) : 0),
      inner_(inner),
      times_(times) {}
Repeat* Repeat::create(TimedAction* inner, unsigned times) {
    return autoreleased(new Repeat(inner, times));
}

void Repeat::startWithTarget(Node* target) {
    TimedAction::startWithTarget(target);
    count_ = 0;
    if (inner_) inner_->startWithTarget(target);
}

// May finish several passes in one frame. With an inner duration of 0.25 and a dt of 0.6, the
// first pass leaves 0.35, the second leaves 0.1, and the third starts and steps by 0.1.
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
        // A pass that ends exactly on time has been restarted already; its first step waits for
        // the next frame.
        if (remaining <= 0) break;
    }
}

// After the last pass the inner action has already been stopped, hence the check of its target.
void Repeat::stop() {
    if (inner_ && inner_->getTarget()) inner_->stop();
    TimedAction::stop();
}

// ---- Instants ---------------------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(Cleanup cleanup) {
    return autoreleased(new RemoveSelf(cleanup));
}
void RemoveSelf::update(float t) {
    if (target_) target_->removeFromParent(cleanup_);
}

Call* Call::create(std::function<void()> function) {
    return autoreleased(new Call(std::move(function)));
}
// An empty function is skipped, since calling an empty std::function throws.
void Call::update(float t) {
    if (function_) function_();
}

Show* Show::create() {
    return autoreleased(new Show());
}
void Show::update(float t) {
    if (target_) target_->setVisible(true);
}
Hide* Hide::create() {
    return autoreleased(new Hide());
}
void Hide::update(float t) {
    if (target_) target_->setVisible(false);
}

}  // namespace engine
