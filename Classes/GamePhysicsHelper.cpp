/*
 * Runs one level's Chipmunk space and keeps its bodies and the scene nodes in step. On each update
 * the nodes place the kinematic bodies (segments and waiting bullets), the space is stepped, and
 * the dynamic bodies (fired bullets) then place their nodes. A contact reported during a step
 * spends the bullet and calls the listener. Bodies cannot leave a locked space, so removals asked
 * for then wait in removalQueue_ until the end of update. Bullet bodies move between bullets_ and
 * spareBullets_ instead of being freed, while other bodies are freed on removal.
 */
#include "Classes/GamePhysicsHelper.h"

#include <chipmunk/chipmunk_unsafe.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/App.h"
#include "engine/core/Node.h"

namespace {

// Filters: (group, categories, mask). Shapes of one non-zero group never collide.
constexpr cpGroup BULLET_GROUP = 2;
// Two shapes touch only if each one's category is in the other's mask. A flying bullet (category
// 2, mask 1) meets solids (category 1, mask 2) but not waiting bullets (mask 4). Once spent its
// category is 4, so it passes through solids and touches waiting bullets instead. Changing one
// number here means checking the filters in GameObjectCreationHelper.cpp too.
const cpShapeFilter SPENT_FILTER = {BULLET_GROUP, 4, 1};
const cpShapeFilter FLYING_FILTER = {BULLET_GROUP, 2, 1};

// Counts bullet bodies over all worlds, spares included: it rises when addBulletBody allocates and
// falls in freeBulletBody, so retiring a bullet leaves it unchanged.
size_t liveBulletBodies = 0;

// 2^-31: maps the generator's 31-bit output into [0, 1).
constexpr float RANDOM_SCALE = 4.656612873077393e-10f;

float nextRandom() {
    return static_cast<float>(lrand48()) * RANDOM_SCALE;
}

void freeShapesOf(cpSpace* space, cpBody* body) {
    // Collected first (removing changes the body's list); a body has one or two shapes, so they
    // fit on the stack and freeing a bullet takes nothing from the heap.
    struct Shapes {
        cpShape* few[8];
        size_t count = 0;
        std::vector<cpShape*> more;
    } shapes;
    cpBodyEachShape(
        body,
        [](cpBody*, cpShape* shape, void* data) {
            auto* collected = static_cast<Shapes*>(data);
            // Shapes beyond the eighth go to the vector, as can happen for a segment built from
            // many polygons.
            if (collected->count < std::size(collected->few))
                collected->few[collected->count++] = shape;
            else
                collected->more.push_back(shape);
        },
        &shapes);
    auto release = [space](cpShape* shape) {
        // Chipmunk refuses to remove a shape the space does not hold, hence the test before it.
        if (cpShapeGetSpace(shape)) cpSpaceRemoveShape(space, shape);
        cpShapeFree(shape);
    };
    std::for_each(shapes.few, shapes.few + shapes.count, release);
    std::for_each(shapes.more.begin(), shapes.more.end(), release);
}

// Serves both lists: a bullet in use is still in the space, a spare has already been taken out and
// only needs freeing.
void freeBulletBody(cpSpace* space, const GamePhysicsHelper::BulletBody& bullet) {
    if (cpShapeGetSpace(bullet.circle)) cpSpaceRemoveShape(space, bullet.circle);
    if (cpBodyGetSpace(bullet.body)) cpSpaceRemoveBody(space, bullet.body);
    cpShapeFree(bullet.circle);
    cpBodyFree(bullet.body);
    --liveBulletBodies;
}

// Shapes go first, while the body can still list them; cpBodyFree does not free them.
void freeBody(cpSpace* space, cpBody* body) {
    freeShapesOf(space, body);
    if (cpBodyGetSpace(body)) cpSpaceRemoveBody(space, body);
    cpBodyFree(body);
}

}  // namespace

// The world comes back autoreleased, so a caller that needs it for longer must hold a reference,
// as GameObjectCreationHelper does with its RefPtr.
GamePhysicsHelper* GamePhysicsHelper::create() {
    auto* world = new GamePhysicsHelper();
    if (!world->init()) {
        delete world;
        return nullptr;
    }
    world->autorelease();
    return world;
}

GamePhysicsHelper::GamePhysicsHelper() : windowSize_(engine::App::getInstance().designSize()) {
    space_ = cpSpaceNew();
    cpSpaceSetGravity(space_, cpv(0, GRAVITY));
    cpSpaceSetDamping(space_, 1.0);
    // Only a solid meeting a shape of type COLLISION_BULLET is reported, so retyping a bullet as
    // spent ends its reports. The callback runs after the solver, so the velocity it reads already
    // includes the bounce.
    cpCollisionHandler* handler = cpSpaceAddCollisionHandler(space_, COLLISION_SOLID, COLLISION_BULLET);
    handler->postSolveFunc = &GamePhysicsHelper::postSolve;
    handler->userData = this;
    scratchBodies_.reserve(64);
    removalQueue_.reserve(16);
    bullets_.reserve(32);
    spareBullets_.reserve(32);
    warmUpContacts();
}

void GamePhysicsHelper::warmUpContacts() {
    // Chipmunk grows its contact storage (arbiters, their hash set's bins, contact buffers) on
    // the first contacts and keeps it afterwards; a few contacts made and dropped now, while the
    // level is built, spare the level's first hits that growth. Nothing of them stays.
    constexpr int CONTACTS = 8;
    cpBody* ground = cpSpaceGetStaticBody(space_);
    cpBody* bodies[CONTACTS];
    cpShape* shapes[2 * CONTACTS];
    for (int i = 0; i < CONTACTS; ++i) {
        // The pairs stand 100 apart with radius 10, so each body touches just its own partner.
        // Their collision type stays 0, so the bullet handler is not called.
        const cpVect at = cpv(-1000.0 - 100.0 * i, -1000.0);
        bodies[i] = cpSpaceAddBody(space_, cpBodyNew(1, 1));
        cpBodySetPosition(bodies[i], at);
        shapes[2 * i] = cpSpaceAddShape(space_, cpCircleShapeNew(bodies[i], 10, cpvzero));
        shapes[2 * i + 1] = cpSpaceAddShape(space_, cpCircleShapeNew(ground, 10, at));
    }
    cpSpaceStep(space_, 1.0 / 240);
    for (cpShape* shape : shapes) {
        cpSpaceRemoveShape(space_, shape);
        cpShapeFree(shape);
    }
    for (cpBody* body : bodies) {
        cpSpaceRemoveBody(space_, body);
        cpBodyFree(body);
    }
}

GamePhysicsHelper::~GamePhysicsHelper() {
    // Bodies and shapes go with the space; the nodes may already be gone, so they are not touched.
    for (const BulletBody& bullet : bullets_) freeBulletBody(space_, bullet);
    for (const BulletBody& spare : spareBullets_) freeBulletBody(space_, spare);
    // With the bullets gone, this finds the remaining bodies, such as segments and the disc. They
    // are gathered first because the space is locked while it is iterated and would refuse
    // removals.
    std::vector<cpBody*> bodies;
    cpSpaceEachBody(
        space_, [](cpBody* body, void* data) { static_cast<std::vector<cpBody*>*>(data)->push_back(body); },
        &bodies);
    for (cpBody* body : bodies) freeBody(space_, body);
    cpSpaceFree(space_);
}

size_t GamePhysicsHelper::getLiveBulletBodyCount() {
    return liveBulletBodies;
}

// The returned pair is already in the space and in bullets_, at the origin, colliding with
// everything and with collision type 0. The caller must set its position, filter and type before
// the next step, as createBullet and sendBullet do. The space must not be locked.
GamePhysicsHelper::BulletBody GamePhysicsHelper::addBulletBody(cpBodyType type, double radius) {
    BulletBody bullet;
    if (spareBullets_.empty()) {
        bullet.body = cpBodyNew(0, 0);
        bullet.circle = cpCircleShapeNew(bullet.body, radius, cpvzero);
        ++liveBulletBodies;
    } else {
        bullet = spareBullets_.back();
        spareBullets_.pop_back();
        // Everything a shot or a contact changes, back to what the constructors set.
        cpBodySetType(bullet.body, CP_BODY_TYPE_DYNAMIC);
        cpShapeSetMass(bullet.circle, 0);
        cpCircleShapeSetOffset(bullet.circle, cpvzero);
        cpCircleShapeSetRadius(bullet.circle, radius);
        cpBodySetPosition(bullet.body, cpvzero);
        cpBodySetAngle(bullet.body, 0);
        cpBodySetVelocity(bullet.body, cpvzero);
        cpBodySetAngularVelocity(bullet.body, 0);
        cpBodySetForce(bullet.body, cpvzero);
        cpBodySetTorque(bullet.body, 0);
        // Without this, nodeOf would lead from a reused body to the node of its previous bullet.
        cpBodySetUserData(bullet.body, nullptr);
        cpShapeSetElasticity(bullet.circle, 0);
        cpShapeSetFriction(bullet.circle, 0);
        cpShapeSetSurfaceVelocity(bullet.circle, cpvzero);
        cpShapeSetSensor(bullet.circle, false);
        cpShapeSetFilter(bullet.circle, CP_SHAPE_FILTER_ALL);
        cpShapeSetCollisionType(bullet.circle, 0);
        cpShapeSetUserData(bullet.circle, nullptr);
    }
    if (type != CP_BODY_TYPE_DYNAMIC) cpBodySetType(bullet.body, type);
    cpSpaceAddBody(space_, bullet.body);
    cpSpaceAddShape(space_, bullet.circle);
    bullets_.push_back(bullet);
    return bullet;
}

// A retired bullet body stays allocated and may soon serve another bullet, so a pointer kept to it
// can come to mean a different one. Any other body is freed here. Call it only outside a step.
void GamePhysicsHelper::retireBody(cpBody* body) {
    auto it = std::find_if(bullets_.begin(), bullets_.end(),
                           [body](const BulletBody& b) { return b.body == body; });
    if (it == bullets_.end()) return freeBody(space_, body);
    const BulletBody bullet = *it;
    bullets_.erase(it);
    if (cpShapeGetSpace(bullet.circle)) cpSpaceRemoveShape(space_, bullet.circle);
    if (cpBodyGetSpace(bullet.body)) cpSpaceRemoveBody(space_, bullet.body);
    spareBullets_.push_back(bullet);
}

cpBody* GamePhysicsHelper::bodyOf(const engine::Node* node) {
    return node ? static_cast<cpBody*>(node->getUserData()) : nullptr;
}

engine::Node* GamePhysicsHelper::nodeOf(const cpBody* body) {
    return body ? static_cast<engine::Node*>(cpBodyGetUserData(body)) : nullptr;
}

// Both pointers are raw and keep nothing alive, so whoever removes one side must clear the other,
// as removeBody does. A null node clears the body's side only.
void GamePhysicsHelper::link(cpBody* body, engine::Node* node) {
    cpBodySetUserData(body, node);
    if (node) node->setUserData(body);
}

void GamePhysicsHelper::sendBullet(engine::Node* node) {
    ENGINE_ASSERT(node != nullptr,
                  "sendBullet needs a waiting bullet made by GameObjectCreationHelper::createBullet");
    ENGINE_ASSERT(!cpSpaceIsLocked(space_),
                  "sendBullet inside the physics step: fire bullets from input, not from a contact");
    if (!node || cpSpaceIsLocked(space_)) return;
    node->stopAllActions();
    if (cpBody* waiting = bodyOf(node)) retireBody(waiting);  // its body comes back as the flying one

    // Taken from the unscaled content size, unlike the waiting circle, which createBullet scales:
    // a width of 22 gives a radius of 10.
    const double radius = node->getContentSize().width * 0.5 - 1;
    const BulletBody flying = addBulletBody(CP_BODY_TYPE_DYNAMIC, radius);
    cpBody* body = flying.body;
    cpShape* shape = flying.circle;
    // The body has no mass until this line, and the impulse below needs one. With a mass of 1 the
    // impulse equals the change in speed.
    cpShapeSetMass(shape, 1.0);
    cpShapeSetElasticity(shape, 1.0);
    cpShapeSetFriction(shape, 0);
    cpBodySetPosition(body, cpv(node->getPositionX(), node->getPositionY()));
    link(body, node);
    cpShapeSetFilter(shape, FLYING_FILTER);
    cpShapeSetCollisionType(shape, COLLISION_BULLET);

    float speed = bulletsSpeed_ ? bulletsSpeed_->getFloatValue() : 1.0f;
    cpBodyApplyImpulseAtLocalPoint(body, cpv(0, speed * LAUNCH_IMPULSE), cpvzero);
    if (bulletsSpeed_) bulletsSpeed_->touch();
    ++bulletsInFlight_;
}

// Outside a step the body is gone on return; inside one it stays in the space, and can still be
// hit, until update drains the queue.
void GamePhysicsHelper::markForRemove(cpBody* body) {
    if (!body) return;
    if (cpSpaceIsLocked(space_)) {
        // Two contacts with one segment in the same step would otherwise free it twice.
        if (std::find(removalQueue_.begin(), removalQueue_.end(), body) == removalQueue_.end())
            removalQueue_.push_back(body);
        return;
    }
    removeBody(body);
}

void GamePhysicsHelper::removeBody(cpBody* body) {
    if (!body) return;
    ENGINE_ASSERT(!cpSpaceIsLocked(space_), "removeBody inside the physics step: use markForRemove");
    if (cpSpaceIsLocked(space_)) return markForRemove(body);
    if (engine::Node* node = nodeOf(body)) {
        // Cleared before leaving the parent, since that may release the last reference and destroy
        // the node.
        node->setUserData(nullptr);
        node->removeFromParent();
    }
    retireBody(body);
}

void GamePhysicsHelper::removeNode(engine::Node* node, bool keepNode) {
    cpBody* body = bodyOf(node);
    if (!body) return;  // never linked, or already removed
    if (keepNode) {
        // Cutting both links keeps the node on stage: when the body is removed later, removeBody
        // finds no node to take away.
        cpBodySetUserData(body, nullptr);
        node->setUserData(nullptr);
    }
    markForRemove(body);
}

void GamePhysicsHelper::update(float dt) {
    if (stopped_) return;
    // A listener called from the step may drop the last other reference to this world.
    engine::RefPtr<GamePhysicsHelper> keepAlive(this);

    syncKinematicBodies();
    if (bulletsInFlight_ == 0) {
        cpSpaceStep(space_, dt);
    } else {
        // Shorter steps keep a fast bullet from jumping over a thin segment: at 800 points a
        // second and a dt of 1/60 it moves about 3.3 points a step instead of 13.3. A listener may
        // stop the world from a contact; the remaining steps are skipped, but the sync and the
        // drain below still run.
        for (int i = 0; i < SUB_STEPS && !stopped_; ++i) cpSpaceStep(space_, dt * 0.25f);
    }
    syncDynamicBodiesAndCull();
    drainRemovalQueue();
}

void GamePhysicsHelper::syncKinematicBodies() {
    cpSpaceEachBody(
        space_,
        [](cpBody* body, void*) {
            if (cpBodyGetType(body) != CP_BODY_TYPE_KINEMATIC) return;
            engine::Node* node = nodeOf(body);
            if (!node) return;
            cpBodySetPosition(body, cpv(node->getPositionX(), node->getPositionY()));
            // Nodes turn clockwise in degrees and Chipmunk counter-clockwise in radians, so a node
            // at 90 gives about -1.571.
            cpBodySetAngle(body, -node->getRotation() * 0.0174533f);
        },
        nullptr);
}

// A bullet is dropped once its centre passes the left, right or bottom edge: with a design width
// of 320, x = 320 stays and x = 321 goes. Spent bullets are dynamic too, so they fall out this
// way.
void GamePhysicsHelper::syncDynamicBodiesAndCull() {
    // The space stays locked while it is iterated, so culled bodies are only queued.
    cpSpaceEachBody(
        space_,
        [](cpBody* body, void* data) {
            if (cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
            auto* world = static_cast<GamePhysicsHelper*>(data);
            engine::Node* node = nodeOf(body);
            if (!node) return;
            cpVect p = cpBodyGetPosition(body);
            node->setPosition(static_cast<float>(p.x), static_cast<float>(p.y));
            // Bullets above the top come back down under gravity, so they are kept.
            if (node->getPositionX() < 0 || node->getPositionY() < 0 ||
                node->getPositionX() > world->windowSize_.width)
                world->markForRemove(body);
        },
        this);
}

void GamePhysicsHelper::drainRemovalQueue() {
    if (removalQueue_.empty()) return;
    // Swapping leaves removalQueue_ empty before any node is touched, and both vectors keep their
    // storage for later frames.
    scratchBodies_.swap(removalQueue_);
    for (cpBody* body : scratchBodies_) removeBody(body);
    scratchBodies_.clear();
}

void GamePhysicsHelper::postSolve(cpArbiter* arbiter, cpSpace*, cpDataPointer data) {
    static_cast<GamePhysicsHelper*>(data)->onBulletContact(arbiter);
}

void GamePhysicsHelper::onBulletContact(cpArbiter* arbiter) {
    cpShape* first = nullptr;
    cpShape* second = nullptr;
    cpArbiterGetShapes(arbiter, &first, &second);
    // If an earlier contact has already spent the bullet, neither shape has the bullet type;
    // second is then picked whatever it is, and the check below returns.
    cpShape* bullet = cpShapeGetCollisionType(first) == COLLISION_BULLET ? first : second;
    cpShape* obstacle = bullet == first ? second : first;
    // One bullet touching two solids in one step: the first contact has already spent it.
    if (cpShapeGetCollisionType(bullet) != COLLISION_BULLET) return;

    cpBody* bulletBody = cpShapeGetBody(bullet);
    cpBody* obstacleBody = cpShapeGetBody(obstacle);
    cpVect v = cpBodyGetVelocity(bulletBody);
    // Deflects a bullet that is nearly vertical or still rising: (150, -400) and (300, 80) are
    // redirected, while (300, -200) keeps its bounce.
    if (std::fabs(static_cast<float>(v.x)) < 200 || v.y > 50) {
        // A head-on bounce would send the bullet back through the queue: deflect it downwards,
        // sideways by chance, at the speed it had after the bounce.
        float x = nextRandom() * 0.5f;
        // Lies between -0.1 and -1, so the direction points down and is never zero, which the
        // normalising below relies on.
        float y = static_cast<float>(-0.1 - static_cast<double>(nextRandom()) * 0.9);
        if (v.x < 0) x = -x;
        if (x < 0.1f) x += 0.25f;
        // Carries the speed over to the new direction: (50, 300) has length about 304, and with x
        // = 0.4 and y = -0.55 the new velocity is about (179, -246).
        float length = std::sqrt(static_cast<float>(v.x * v.x + v.y * v.y));
        cpVect direction = cpvnormalize(cpv(x, y));
        cpBodySetVelocity(bulletBody, cpvmult(direction, length));
    }

    // Done before the listener is called and even when there is none, so a second contact in the
    // same step cannot report this bullet again.
    cpShapeSetFilter(bullet, SPENT_FILTER);
    cpShapeSetCollisionType(bullet, COLLISION_SPENT);
    --bulletsInFlight_;

    // Either node can be null: a segment unlinked by removeNode with keepNode stays solid until
    // the queue is drained, and another bullet may strike it before then.
    engine::Node* bulletNode = nodeOf(bulletBody);
    engine::Node* obstacleNode = nodeOf(obstacleBody);
    if (!contactListener_) return;
    // The body type tells the targets apart, so the disc must stay static and segments kinematic.
    if (cpBodyGetType(obstacleBody) == CP_BODY_TYPE_STATIC)
        contactListener_->onBulletCollideWithCentre(bulletNode, obstacleNode);
    else
        contactListener_->onBulletCollideWithSegment(bulletNode, obstacleNode);
}
