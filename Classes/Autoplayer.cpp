/*
 * Decides whether a tap now would land by stepping one bullet's flight against copies of the
 * level's shapes and speeds. collect() fills shapes_, discs_ and speeds_ from the view; fly() then
 * turns rotations_ and uses up speeds_ while it looks for the first contact. Speeds must therefore
 * be filled again before another flight: forecast() collects anew, while safeFrames() collects
 * once and refreshes rotations and speeds from its own drivers. These scratch vectors are mutable
 * members, so even const calls on one Autoplayer overwrite each other's state and must not
 * overlap.
 */
#include "Classes/Autoplayer.h"

#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>

#include "Classes/ConstantValue.h"
#include "Classes/GamePhysicsHelper.h"
#include "Classes/OrbitNodeHelper.h"
#include "Classes/QueryDependedValue.h"
#include "Classes/TimeDependedValue.h"
#include "engine/core/App.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Node.h"

using engine::Node;
using engine::Vec2;

namespace {

// The same factor the physics world turns node rotations into body angles with.
constexpr float DEGREES_TO_RADIANS = 0.0174533f;

/// Distance from a point to a convex counter-clockwise polygon; negative inside.
double distanceToPolygon(double px, double py, const std::vector<Vec2>& vertices) {
    // Holds the squared distance until the loop ends, so one square root is enough. The polygon
    // needs at least one vertex for the result to mean anything.
    double best = 1e30;
    bool inside = true;
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2& a = vertices[i];
        const Vec2& b = vertices[(i + 1) % n];
        double ex = b.x - a.x, ey = b.y - a.y;
        double wx = px - a.x, wy = py - a.y;
        // The cross product is negative when the point lies right of the edge, which is outside
        // for counter-clockwise order. For the edge (0,0) to (2,0) and the point (1,-1) it is 2 *
        // -1 - 0 * 1 = -2.
        if (ex * wy - ey * wx < 0) inside = false;
        double lengthSquared = ex * ex + ey * ey;
        // Projects the point on the edge and clamps to its ends: for (0,0) to (4,0) and the point
        // (5,1), t is 20 / 16, cut to 1, which leaves a squared distance of 2. A zero-length edge
        // takes t = 0 and avoids the division.
        double t = lengthSquared > 0 ? std::clamp((wx * ex + wy * ey) / lengthSquared, 0.0, 1.0) : 0.0;
        double dx = wx - t * ex, dy = wy - t * ey;
        best = std::min(best, dx * dx + dy * dy);
    }
    double distance = std::sqrt(best);
    return inside ? -distance : distance;
}

/// Nearest distance from the origin to the polygon's outline (0 when it contains the origin).
double innerReachOf(const std::vector<Vec2>& vertices) {
    double d = distanceToPolygon(0, 0, vertices);
    return d < 0 ? 0 : d;
}

/// A value of the same kind in the same state, advanced apart from the original from now on.
std::shared_ptr<DynamicValue> copyOf(const DynamicValue* value) {
    // The concrete type has to be found first, because copying through the base would lose the
    // state that makes the value change. Any other kind is frozen at its present value, and null
    // becomes 0.
    if (const auto* timed = dynamic_cast<const TimeDependedValue*>(value))
        return std::make_shared<TimeDependedValue>(*timed);
    if (const auto* tap = dynamic_cast<const QueryDependedValue*>(value))
        return std::make_shared<QueryDependedValue>(*tap);
    return std::make_shared<ConstantValue>(value ? value->getFloatValue() : 0.0f);
}

// Compares the channels exactly, so tints that differ by one step count as different colours.
bool sameColour(const Node* a, const Node* b) {
    const auto& x = a->getColor();
    const auto& y = b->getColor();
    return x.r == y.r && x.g == y.g && x.b == y.b;
}

}  // namespace

// [SECTION] Speed forecasts: the same arithmetic as the DynamicValue classes, on a copy.

Autoplayer::SpeedForecast Autoplayer::SpeedForecast::of(const DynamicValue* value) {
    SpeedForecast forecast;
    if (const auto* tap = dynamic_cast<const QueryDependedValue*>(value)) {
        forecast.kind = Kind::Tap;
        forecast.values = tap->getValues();
        forecast.index = tap->getIndex();
    } else if (const auto* timed = dynamic_cast<const TimeDependedValue*>(value)) {
        forecast.kind = Kind::Time;
        forecast.values = timed->getValues();
        forecast.switchTimes = timed->getSwitchTimes();
        forecast.index = timed->getIndex();
        forecast.elapsed = timed->getElapsed();
        forecast.nextSwitchTime = timed->getNextSwitchTime();
    } else {
        // A single entry that never advances; a null value stands still at 0.
        forecast.values = {value ? value->getFloatValue() : 0.0f};
    }
    return forecast;
}

void Autoplayer::SpeedForecast::touch() {
    // Wraps around: with three values, index 2 goes back to 0. Other kinds ignore taps.
    if (kind == Kind::Tap && !values.empty()) index = static_cast<uint32_t>((index + 1) % values.size());
}

void Autoplayer::SpeedForecast::update(float dt) {
    if (kind != Kind::Time || values.empty()) return;
    elapsed += dt;
    // Reaching the switch time exactly does not switch yet, and one call moves on by at most one
    // value, however large dt is.
    if (!(elapsed > nextSwitchTime)) return;
    ++index;
    // Switch times count from the start of the cycle, so elapsed restarts only on the wrap. With
    // times {1, 3}, the first value holds until elapsed passes 1, the second until it passes 3,
    // then both index and elapsed return to 0. There must be a switch time for each value.
    if (index >= values.size()) {
        index = 0;
        elapsed = 0;
    }
    nextSwitchTime = switchTimes[index];
}

float Autoplayer::SpeedForecast::get() const {
    if (values.empty()) return 0;
    return kind == Kind::Constant ? values.front() : values[index];
}

// [SECTION] Reading the playfield

void Autoplayer::collect(const View& view) const {
    // speeds_ is filled in the order of view.orbits, so SegmentShape::orbit indexes both.
    shapes_.clear();
    discs_.clear();
    speeds_.clear();
    for (const OrbitNodeHelper& orbit : *view.orbits)
        speeds_.push_back(SpeedForecast::of(orbit.getSpeed().get()));

    // Chipmunk takes a plain function pointer, so the lambda cannot capture and gets what it needs
    // through the data pointer.
    struct Context {
        const View* view;
        std::vector<SegmentShape>* shapes;
        std::vector<Disc>* discs;
    } context{&view, &shapes_, &discs_};
    cpSpaceEachShape(
        view.physics->getSpace(),
        [](cpShape* shape, void* data) {
            auto* context = static_cast<Context*>(data);
            if (cpShapeGetCollisionType(shape) != GamePhysicsHelper::COLLISION_SOLID) return;
            cpBody* body = cpShapeGetBody(shape);
            // A solid shape on a static body is read as a circle; the Chipmunk getters used here
            // assert on any other kind of shape.
            if (cpBodyGetType(body) == CP_BODY_TYPE_STATIC) {
                cpVect offset = cpCircleShapeGetOffset(shape);
                cpVect p = cpBodyLocalToWorld(body, offset);
                context->discs->push_back(
                    {Vec2(float(p.x), float(p.y)), float(cpCircleShapeGetRadius(shape))});
                return;
            }
            Node* node = GamePhysicsHelper::nodeOf(body);
            if (!node || !node->getParent()) return;
            const auto& orbits = *context->view->orbits;
            for (size_t k = 0; k < orbits.size(); ++k) {
                const auto& nodes = orbits[k].getNodes();
                // Finds the orbit by node identity. The first orbit holding the node wins, and a
                // shape whose node is in no orbit is left out. A node with several shapes gets one
                // entry per shape.
                if (std::none_of(nodes.begin(), nodes.end(),
                                 [node](const auto& n) { return n.get() == node; }))
                    continue;
                SegmentShape segment;
                segment.node = node;
                segment.orbit = k;
                segment.centre = node->getPosition();
                segment.rotation = node->getRotation();
                int count = cpPolyShapeGetCount(shape);
                double outer = 0;
                for (int i = 0; i < count; ++i) {
                    cpVect v = cpPolyShapeGetVert(shape, i);
                    segment.vertices.emplace_back(float(v.x), float(v.y));
                    outer = std::max(outer, cpvlength(v));
                }
                segment.cornerRadius = float(cpPolyShapeGetRadius(shape));
                // Turning about the centre does not change these two distances, so touchAt() can
                // rule a shape out before rotating anything. Vertices spanning 80 to 100 from the
                // centre with a corner radius of 1 give 79 and 101.
                segment.innerReach = float(innerReachOf(segment.vertices)) - segment.cornerRadius;
                segment.outerReach = float(outer) + segment.cornerRadius;
                context->shapes->push_back(std::move(segment));
                return;
            }
        },
        &context);
}

// [SECTION] Decisions

bool Autoplayer::isReady(const View& view) const {
    // The pointers are checked first because the lines below dereference them.
    if (!view.playing || !view.physics || !view.orbits || !view.nextBullet) return false;
    if (view.physics->getBulletsInFlight() != 0 || view.physics->isStopped()) return false;
    const Node* bullet = view.nextBullet;
    // fly() starts from the bullet's present position, so a bullet still moving into its slot
    // would be forecast from the wrong place.
    return bullet->getNumberOfRunningActions() == 0 &&
           bullet->getPosition().distance(view.firingPosition) < 0.01f;
}

bool Autoplayer::tapIfSafe(const View& view, Vec2 point) {
    if (!isReady(view) || !isSafeShot(view)) return false;
    auto& dispatcher = engine::App::getInstance().getEventDispatcher();
    // Both phases go out within this call, so the tap is complete before the level advances. The
    // count that follows is of taps sent, not of bullets seen to fire.
    dispatcher.handleTouch(engine::EventTouch::Phase::Began, TOUCH_ID, point);
    dispatcher.handleTouch(engine::EventTouch::Phase::Ended, TOUCH_ID, point);
    ++taps_;
    return true;
}

bool Autoplayer::isSafeShot(const View& view) const {
    // Goes through forecast() for each angle because a flight uses up the speeds collected for it.
    // The first miss ends the check.
    for (float offset : {0.0f, options_.angleMargin, -options_.angleMargin}) {
        if (forecast(view, offset).outcome != Outcome::Hit) return false;
    }
    return true;
}

Autoplayer::Forecast Autoplayer::forecast(const View& view, float angleOffset) const {
    if (!view.physics || !view.orbits || !view.nextBullet) return {};
    collect(view);
    return fly(view, angleOffset);
}

std::vector<bool> Autoplayer::safeFrames(const View& view, int frames) const {
    std::vector<bool> safe;
    if (!view.physics || !view.orbits || !view.nextBullet || frames <= 0) return safe;
    collect(view);
    // The orbits' own drivers on copies: every speed value copied in its present state, every
    // segment shape given a stand-in node at its present rotation.
    engine::RefPtr<Node> stage(Node::create());
    // Runs parallel to shapes_: standIns[i] carries the rotation of shapes_[i], even where several
    // shapes share one segment node.
    std::vector<engine::RefPtr<Node>> standIns;
    std::vector<OrbitNodeHelper> drivers(view.orbits->size());
    for (size_t k = 0; k < drivers.size(); ++k)
        drivers[k].setSpeed(copyOf((*view.orbits)[k].getSpeed().get()));
    for (const SegmentShape& shape : shapes_) {
        Node* standIn = Node::create();
        standIn->setRotation(shape.rotation);
        stage->addChild(standIn);
        standIns.emplace_back(standIn);
        drivers[shape.orbit].addNode(standIn);
    }
    safe.reserve(size_t(frames));
    for (int frame = 0; frame < frames; ++frame) {
        // Puts back what the previous flight consumed. The flight's tap acts on speeds_ alone, so
        // the drivers go on as if nobody had tapped.
        for (size_t i = 0; i < shapes_.size(); ++i) shapes_[i].rotation = standIns[i]->getRotation();
        for (size_t k = 0; k < drivers.size(); ++k)
            speeds_[k] = SpeedForecast::of(drivers[k].getSpeed().get());
        // Judged before the drivers move, which makes entry 0 the present state and entry f the
        // state after f updates. Only the unshifted angle is tried here, without the angleMargin
        // that isSafeShot() adds.
        safe.push_back(fly(view, 0).outcome == Outcome::Hit);
        for (OrbitNodeHelper& driver : drivers) driver.update(view.frameTime);
    }
    return safe;
}

void Autoplayer::turnShapes(float dt) const {
    // Speeds advance before rotations, so a value that switches in this frame already turns its
    // orbit in this frame.
    for (size_t k = 0; k < speeds_.size(); ++k) speeds_[k].update(dt);
    for (size_t i = 0; i < shapes_.size(); ++i) {
        // The orbit driver's arithmetic: speed × dt, then × 360, added to the rotation.
        float delta = speeds_[shapes_[i].orbit].get() * dt;
        // Speeds are in turns per second: 0.5 over 1/60 s makes 3 degrees.
        delta *= 360.0f;
        rotations_[i] = rotations_[i] + delta;
    }
}

bool Autoplayer::reachesCentre(double x, double y, double radius) const {
    for (const Disc& disc : discs_) {
        double dx = x - disc.centre.x, dy = y - disc.centre.y;
        // Counts a near miss as contact: a disc of radius 30 and a bullet of radius 10 with a
        // clearance of 0.75 meet below 40.75.
        if (std::sqrt(dx * dx + dy * dy) < disc.radius + radius + options_.clearance) return true;
    }
    return false;
}

Autoplayer::Touch Autoplayer::touchAt(double x, double y, double radius, const Node* bullet,
                                      float angleOffset) const {
    Touch touch;
    for (size_t i = 0; i < shapes_.size(); ++i) {
        const SegmentShape& shape = shapes_[i];
        double dx = x - shape.centre.x, dy = y - shape.centre.y;
        double reach = std::sqrt(dx * dx + dy * dy);
        double margin = radius + options_.clearance;
        // Skips shapes whose band around the centre is out of reach. With a radius of 9, a
        // clearance of 0.75 and an outer reach of 100, anything beyond 109.75 is dropped.
        if (reach + margin < shape.innerReach || reach - margin > shape.outerReach) continue;
        // Into the body's frame: undo its angle (counter-clockwise radians).
        double angle = -(rotations_[i] + angleOffset) * DEGREES_TO_RADIANS;
        double c = std::cos(angle), s = std::sin(angle);
        // Applies the inverse rotation. At a node rotation of 90 degrees clockwise, the offset
        // (0,-1) becomes (1,0) in the body's frame.
        double lx = c * dx + s * dy, ly = -s * dx + c * dy;
        double distance = distanceToPolygon(lx, ly, shape.vertices) - shape.cornerRadius;
        bool matching = sameColour(bullet, shape.node);
        // Passing by a wrong segment needs the clearance; the hit itself needs contact.
        if (distance < radius + (matching ? 0.0 : options_.clearance)) {
            // First means first in shapes_ order, not nearest. One wrong colour among several
            // touched shapes spoils the shot, so this node may still be a matching one.
            if (!touch.first) touch.first = shape.node;
            touch.touched = true;
            if (!matching) touch.allMatching = false;
        }
    }
    return touch;
}

Autoplayer::Forecast Autoplayer::fly(const View& view, float angleOffset) const {
    Forecast result;
    // The tap moves tap-driven speeds on before the bullet leaves.
    for (SpeedForecast& speed : speeds_) speed.touch();
    // The flight turns this copy, so shapes_ keeps the rotations at the moment of the tap.
    rotations_.clear();
    for (const SegmentShape& shape : shapes_) rotations_.push_back(shape.rotation);

    const Node* bullet = view.nextBullet;
    // A bullet 20 points wide flies with a radius of 9.
    const double radius = bullet->getContentSize().width * 0.5 - 1;
    auto bulletsSpeed = view.physics->getBulletsSpeed();
    const float launch =
        (bulletsSpeed ? bulletsSpeed->getFloatValue() : 1.0f) * GamePhysicsHelper::LAUNCH_IMPULSE;
    // x stays fixed for the whole flight; the bullet moves only vertically.
    const double x = bullet->getPositionX();
    double y = bullet->getPositionY();
    double vy = launch;
    const float dt = view.frameTime;
    // A quarter of a frame, so SUB_STEPS must be 4 for the sub-steps to add up to dt.
    const double h = dt * 0.25f;
    // Rounds up, so a horizon of 2 s at 0.3 s per frame follows 7 frames. dt must be above zero.
    const int frames = static_cast<int>(std::ceil(options_.horizon / dt));

    for (int frame = 0; frame < frames; ++frame) {
        // Segments turn once per frame and then stand still through the sub-steps.
        turnShapes(dt);
        for (int step = 0; step < GamePhysicsHelper::SUB_STEPS; ++step) {
            y += vy * h;  // positions move first, then contacts, then gravity
            // Tested before the segments, so a bullet reaching both in one sub-step ends as
            // Centre.
            if (reachesCentre(x, y, radius)) {
                result.outcome = Outcome::Centre;
                result.frames = frame;
                return result;
            }
            if (const Touch touch = touchAt(x, y, radius, bullet, angleOffset); touch.touched) {
                result.outcome = touch.allMatching ? Outcome::Hit : Outcome::WrongSegment;
                result.segment = touch.first;
                // Counts from zero: a contact during the first frame gives 0.
                result.frames = frame;
                return result;
            }
            vy += GamePhysicsHelper::GRAVITY * h;
        }
        if (vy < 0 && y < view.firingPosition.y) break;  // fell back without touching anything
    }
    return result;
}
