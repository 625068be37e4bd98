// The physics world on a real Chipmunk space: launches, the deflection rule, sub-steps, culling
// and removal while the space is locked. Obstacles are built here by hand with the same filters
// and collision types as the game's factory, so these cases need no images or layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Classes/ConstantValue.h"
#include "Classes/GamePhysicsHelper.h"
#include "Classes/QueryDependedValue.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/core/App.h"
#include "engine/core/Node.h"

using engine::Node;
using engine::RefPtr;
using engine::Vec2;

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr float BULLET_SIZE = 18;  // content width: the flying circle has radius 8

// Keeps each reported contact in order and then runs the optional hook. The hook is called from
// inside the physics step, so whatever a test does there happens while the space is locked.
struct RecordingListener : GameContactListener {
    struct Contact {
        Node* bullet;
        Node* obstacle;
        bool centre;
    };
    std::vector<Contact> contacts;
    std::function<void(const Contact&)> onContact;

    void onBulletCollideWithSegment(Node* bullet, Node* segment) override {
        record({bullet, segment, false});
    }
    void onBulletCollideWithCentre(Node* bullet, Node* centre) override { record({bullet, centre, true}); }
    void record(const Contact& contact) {
        // Stored before the hook runs, so runUntilContact still sees the contact whatever the hook
        // does to the world.
        contacts.push_back(contact);
        if (onContact) onContact(contact);
    }
};

class PhysicsWorldTest : public ::testing::Test {
protected:
    // Table tests call this again for each case to get a new world and stage. The listener is a
    // plain member and is not renewed here, so its contacts carry over unless the test clears
    // them.
    void SetUp() override {
        engine::App::getInstance().reset();
        world = GamePhysicsHelper::create();
        world->setDesignSize(engine::Size(320, 480));
        world->setContactListener(&listener);
        // A speed of 1 launches at 1100 units per second, straight up.
        world->setBulletsSpeed(std::make_shared<ConstantValue>(1.0f));
        stage = Node::create();
    }
    // Running this twice is harmless, which the table tests rely on: they call it after each case
    // and the framework calls it once more at the end.
    void TearDown() override {
        world = nullptr;
        stage = nullptr;
        engine::App::getInstance().reset();
    }

    /// A waiting bullet on stage (no body yet: sendBullet makes the flying one).
    Node* addBullet(Vec2 position) {
        Node* node = Node::create();
        node->setContentSize(engine::Size(BULLET_SIZE, BULLET_SIZE));
        // With the anchor in the middle, the node's position is the centre of the bullet and can
        // be compared directly with the position of its body.
        node->setAnchorPoint(Vec2(0.5f, 0.5f));
        node->setPosition(position);
        stage->addChild(node);
        return node;
    }

    /// A kinematic solid: a box of the given size centred on the node, like a segment.
    Node* addSegment(Vec2 position, float width, float height, float rotation = 0) {
        Node* node = Node::create();
        node->setPosition(position);
        node->setRotation(rotation);
        stage->addChild(node);
        cpSpace* space = world->getSpace();
        // The body is left at the origin. The next world update copies the node's position and
        // rotation into it, so the segment is in place only after an update.
        cpBody* body = cpSpaceAddBody(space, cpBodyNewKinematic());
        // The last argument rounds the box by 1 on every side, so a segment of height 20 at y =
        // 250 has its underside at 239.
        cpShape* shape = cpSpaceAddShape(space, cpBoxShapeNew(body, width, height, 1.0));
        cpShapeSetElasticity(shape, 1.0);
        cpShapeSetFriction(shape, 0);
        // Group 1, category 1, mask 2. Chipmunk lets two shapes meet only if each one's category
        // is in the other's mask: a flying bullet (category 2, mask 1) qualifies, a spent one
        // (category 4) does not.
        cpShapeSetFilter(shape, cpShapeFilterNew(1, 1, 2));
        cpShapeSetCollisionType(shape, GamePhysicsHelper::COLLISION_SOLID);
        GamePhysicsHelper::link(body, node);
        return node;
    }

    Node* addCentre(Vec2 position, float radius) {
        Node* node = Node::create();
        node->setPosition(position);
        stage->addChild(node);
        cpSpace* space = world->getSpace();
        cpBody* body = cpSpaceAddBody(space, cpBodyNewStatic());
        // The position is set before the shape is added, because Chipmunk computes a static
        // shape's bounds when it joins the space and does not refresh them by itself later.
        cpBodySetPosition(body, cpv(position.x, position.y));
        cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, radius, cpvzero));
        cpShapeSetElasticity(shape, 1.0);
        cpShapeSetFilter(shape, cpShapeFilterNew(1, 1, 2));
        // The same collision type as a segment, so the type alone cannot tell the two apart. What
        // differs here is the static body and the circle.
        cpShapeSetCollisionType(shape, GamePhysicsHelper::COLLISION_SOLID);
        GamePhysicsHelper::link(body, node);
        return node;
    }

    // Returns the frame of the first contact, counted from 1, or -1 if none came in time. The list
    // must be empty at the start: an old contact would end the run after one update.
    int runUntilContact(int maxFrames = 120) {
        for (int frame = 1; frame <= maxFrames; ++frame) {
            world->update(DT);
            if (!listener.contacts.empty()) return frame;
        }
        return -1;
    }

    // Counts dynamic, kinematic and static bodies added to the space; Chipmunk's built-in static
    // body is not among them, so an empty world gives 0. The iteration takes a nested lock, which
    // is why this also works inside a contact callback.
    int bodyCount() const {
        int count = 0;
        cpSpaceEachBody(
            world->getSpace(), [](cpBody*, void* n) { ++*static_cast<int*>(n); }, &count);
        return count;
    }

    // The callback overwrites its result for each shape, which is enough because the bodies here
    // carry a single shape. The node must have a body linked to it.
    static cpShape* shapeOf(Node* node) {
        cpShape* found = nullptr;
        cpBodyEachShape(
            GamePhysicsHelper::bodyOf(node),
            [](cpBody*, cpShape* s, void* f) { *static_cast<cpShape**>(f) = s; }, &found);
        return found;
    }

    RefPtr<GamePhysicsHelper> world;
    RefPtr<Node> stage;
    RecordingListener listener;
};

TEST_F(PhysicsWorldTest, LaunchMakesAFlyingBulletAndTouchesTheSpeed) {
    auto speed = std::make_shared<QueryDependedValue>(std::vector<float>{0.5f, 1.0f});
    world->setBulletsSpeed(speed);
    Node* bullet = addBullet({160, 100});
    world->sendBullet(bullet);

    cpBody* body = GamePhysicsHelper::bodyOf(bullet);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(cpBodyGetType(body), CP_BODY_TYPE_DYNAMIC);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(body), 1.0);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(body).y, 550.0);  // the first entry, 0.5 × 1100
    EXPECT_EQ(GamePhysicsHelper::nodeOf(body), bullet);
    cpShape* shape = shapeOf(bullet);
    EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(shape), BULLET_SIZE * 0.5 - 1);
    EXPECT_EQ(cpShapeGetCollisionType(shape), GamePhysicsHelper::COLLISION_BULLET);
    // Bullets share group 2, and Chipmunk never collides shapes of the same non-zero group, so
    // they pass through each other.
    EXPECT_EQ(cpShapeGetFilter(shape).group, 2u);
    EXPECT_EQ(cpShapeGetFilter(shape).categories, 2u);
    EXPECT_EQ(cpShapeGetFilter(shape).mask, 1u);
    EXPECT_EQ(speed->getIndex(), 1u);  // read first, then touched for the next shot
    EXPECT_EQ(world->getBulletsInFlight(), 1);
}

// The bullet starts 150 below the segment and meets it after about 0.12 s, when gravity has taken
// some 18 off its 1100. Flat hits must come back down within a cone, while the tilted face must
// leave the natural sideways bounce alone.
TEST_F(PhysicsWorldTest, ContactsSpendTheBulletAndFollowTheDeflectionRule) {
    struct Case {
        const char* name;
        float rotation;  // of the obstacle, clockwise degrees
        bool centre;
        bool expectDeflected;
    };
    const Case cases[] = {
        {"head-on under a segment", 0, false, true},
        {"head-on into the disc", 0, true, true},
        {"glancing off a 45 degree face keeps its bounce", 45, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Node* obstacle = c.centre ? addCentre({160, 300}, 60) : addSegment({160, 250}, 60, 20, c.rotation);
        Node* bullet = addBullet({160, 100});
        world->sendBullet(bullet);
        // The assertion also guards the lines below, which index the first contact.
        ASSERT_GT(runUntilContact(), 0);

        ASSERT_EQ(listener.contacts.size(), 1u);
        EXPECT_EQ(listener.contacts[0].bullet, bullet);
        EXPECT_EQ(listener.contacts[0].obstacle, obstacle);
        EXPECT_EQ(listener.contacts[0].centre, c.centre);
        EXPECT_EQ(world->getBulletsInFlight(), 0);
        cpShape* shape = shapeOf(bullet);
        EXPECT_EQ(cpShapeGetCollisionType(shape), GamePhysicsHelper::COLLISION_SPENT);
        EXPECT_EQ(cpShapeGetFilter(shape).categories, 4u);
        EXPECT_EQ(cpShapeGetFilter(shape).mask, 1u);

        cpVect v = cpBodyGetVelocity(GamePhysicsHelper::bodyOf(bullet));
        if (c.expectDeflected) {
            // Downwards, between straight down and shallow sideways, at the bounce speed.
            EXPECT_LT(v.y, 0);
            double speed = cpvlength(v);
            EXPECT_GT(speed, 900);
            EXPECT_LT(speed, 1101);
            // The shallowest allowed direction is 0.75 across to 0.1 down, about 7.6 degrees below
            // horizontal. That limits the sideways share of the speed to 0.991 and, in the next
            // check, keeps the downward share at 0.132 or more.
            EXPECT_LE(std::fabs(v.x) / speed, std::sin(std::atan2(0.75, 0.1)) + 1e-6);
            EXPECT_GE(-v.y / speed, std::sin(std::atan2(0.1, 0.75)) - 1e-6);
        } else {
            // A 45 degree face turns upward flight into sideways flight, so a large x speed shows
            // that the bounce was kept.
            EXPECT_GT(std::fabs(v.x), 200);
        }
        // Spent: it no longer meets the solids and nothing more is reported.
        for (int i = 0; i < 30; ++i) world->update(DT);
        EXPECT_EQ(listener.contacts.size(), 1u);
        TearDown();
        // The listener outlives the case, and a leftover contact would make the next
        // runUntilContact stop on its first frame.
        listener.contacts.clear();
    }
}

TEST_F(PhysicsWorldTest, ZeroSpeedBulletFallsAndIsCulledBelowTheScreen) {
    world->setBulletsSpeed(std::make_shared<ConstantValue>(0.0f));
    Node* bullet = addBullet({160, 20});
    // Culling takes the bullet off the stage, so the test holds its own reference to look at the
    // node afterwards.
    RefPtr<Node> keep = bullet;
    world->sendBullet(bullet);
    world->update(DT);
    EXPECT_LT(bullet->getPositionY(), 20);  // no impulse, gravity only
    int frames = 1;
    // The frame limit ends the loop even if the bullet is never culled; the parent check below
    // then fails.
    while (bullet->getParent() && frames < 120) {
        world->update(DT);
        ++frames;
    }
    EXPECT_EQ(bullet->getParent(), nullptr);
    // The node's link to its body is cut as well, so nothing can reach the body through a culled
    // bullet.
    EXPECT_EQ(bullet->getUserData(), nullptr);
    EXPECT_EQ(bodyCount(), 0);
    // y = 20 - 75 t^2 crosses 0 after about 0.52 s.
    EXPECT_NEAR(frames, 32, 2);
}

TEST_F(PhysicsWorldTest, BulletsInFlightRunFourSubStepsPerFrame) {
    // With the position integrated before the velocity, one step of dt moves y by v0·dt and
    // four quarter steps by v0·dt + 6·g·(dt/4)^2.
    struct Case {
        const char* name;
        int bullets;
        int frames;
    };
    const Case cases[] = {
        {"one bullet", 1, 1}, {"two bullets, first frame", 2, 1}, {"two bullets, later frame", 2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<Node*> bullets;
        for (int i = 0; i < c.bullets; ++i) {
            bullets.push_back(addBullet({100.0f + 40 * i, 100}));
            world->sendBullet(bullets.back());
        }
        EXPECT_EQ(world->getBulletsInFlight(), c.bullets);
        // The loop repeats Chipmunk's order by hand. With gravity at -150, the first frame gives
        // 100 + 18.3333 - 0.0156 = 118.3177, while a single step would give 118.3333. The gap is
        // well above the tolerance of 2e-3, so the test can tell four steps from one.
        double h = DT / 4.0, y = 100, v = 1100;
        for (int frame = 0; frame < c.frames; ++frame) {
            world->update(DT);
            for (int step = 0; step < 4; ++step) {
                y += v * h;
                v += GamePhysicsHelper::GRAVITY * h;
            }
        }
        for (Node* bullet : bullets) EXPECT_NEAR(bullet->getPositionY(), y, 2e-3);
        TearDown();
    }
    // Once every bullet is spent the world is back to one step per frame.
    SetUp();
    addSegment({160, 140}, 100, 10);
    Node* bullet = addBullet({160, 100});
    world->sendBullet(bullet);
    ASSERT_GT(runUntilContact(), 0);
    EXPECT_EQ(world->getBulletsInFlight(), 0);
    cpBody* body = GamePhysicsHelper::bodyOf(bullet);
    cpVect p = cpBodyGetPosition(body), v = cpBodyGetVelocity(body);
    world->update(DT);
    // One step moves the body by exactly v · DT, because gravity changes the velocity only
    // afterwards. Four quarter steps would add about -0.0156, far outside 1e-6.
    EXPECT_NEAR(cpBodyGetPosition(body).y, p.y + v.y * DT, 1e-6);
}

// Chipmunk does not allow bodies or shapes to be removed while its space is locked, so a removal
// asked for in a contact callback has to be queued until the step is over.
TEST_F(PhysicsWorldTest, RemovalFromInsideTheStepWaitsForTheStepToEnd) {
    Node* segment = addSegment({160, 250}, 60, 20);
    RefPtr<Node> keep = segment;
    Node* bullet = addBullet({160, 100});
    int callsWhileLocked = 0;
    listener.onContact = [&](const RecordingListener::Contact& contact) {
        EXPECT_TRUE(cpSpaceIsLocked(world->getSpace()));
        ++callsWhileLocked;
        world->removeNode(contact.obstacle, true);
        world->removeNode(contact.obstacle, true);  // a second report of the same segment is harmless
        EXPECT_EQ(bodyCount(), 2);                  // still there until the step is over
    };
    world->sendBullet(bullet);
    // Returns only after the whole update, so the queued removal has already been carried out when
    // the counts are checked.
    ASSERT_GT(runUntilContact(), 0);
    EXPECT_EQ(callsWhileLocked, 1);
    EXPECT_EQ(bodyCount(), 1);                     // only the bullet is left
    EXPECT_EQ(segment->getParent(), stage.get());  // the node stays on stage
    EXPECT_EQ(segment->getUserData(), nullptr);

    // Outside the step removal is immediate, and removeNode without keepNode takes the node.
    world->removeNode(bullet, false);
    // The raw bullet pointer can still be read after the node has left the stage because the
    // autorelease pool also holds it.
    EXPECT_EQ(bodyCount(), 0);
    EXPECT_EQ(bullet->getParent(), nullptr);
}

TEST_F(PhysicsWorldTest, StoppingInsideASubStepSkipsTheRestButStillSyncsAndRemoves) {
    // The segment spans x = 129 to 191, so the bullet at x = 160 hits it and the one at x = 60
    // flies past.
    Node* segment = addSegment({160, 250}, 60, 20);
    RefPtr<Node> keepSegment = segment;
    Node* other = addBullet({60, 100});  // keeps flying while the world is stopped
    Node* bullet = addBullet({160, 100});
    world->sendBullet(other);
    world->sendBullet(bullet);
    listener.onContact = [&](const RecordingListener::Contact& contact) {
        world->removeNode(contact.obstacle, true);
        world->setStopped(true);
    };
    ASSERT_GT(runUntilContact(), 0);
    EXPECT_TRUE(world->isStopped());
    // The node follows its body as of the sub-step that stopped the world.
    cpVect p = cpBodyGetPosition(GamePhysicsHelper::bodyOf(bullet));
    // The node stores floats and the body doubles, hence the cast before comparing.
    EXPECT_FLOAT_EQ(bullet->getPositionY(), static_cast<float>(p.y));
    EXPECT_EQ(segment->getUserData(), nullptr);  // the removal queue ran
    // Both bullets are left; only the segment's body is gone.
    EXPECT_EQ(bodyCount(), 2);

    float before = other->getPositionY();
    // A world that kept running would lift this bullet by about 180 in ten frames.
    for (int i = 0; i < 10; ++i) world->update(DT);
    EXPECT_FLOAT_EQ(other->getPositionY(), before);  // frozen
    EXPECT_FLOAT_EQ(bullet->getPositionY(), static_cast<float>(p.y));
}

TEST_F(PhysicsWorldTest, BulletsLeavingAtTheSidesOrBottomAreCulledButNotAtTheTop) {
    struct Case {
        const char* name;
        Vec2 start;
        cpVect velocity;
        bool culled;
    };
    const Case cases[] = {
        {"left edge", {5, 200}, cpv(-600, 0), true},   {"right edge", {315, 200}, cpv(600, 0), true},
        {"bottom edge", {160, 5}, cpv(0, -600), true}, {"top edge", {160, 475}, cpv(0, 600), false},
        {"inside", {160, 240}, cpv(0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Node* bullet = addBullet(c.start);
        RefPtr<Node> keep = bullet;
        world->sendBullet(bullet);
        // This has to follow sendBullet, which sets the launch velocity itself. At 600 per second
        // a bullet moves 10 a frame, so after three frames the left case is at x = -25 and the
        // right one at 345, outside the 320 wide screen. The top case reaches about 505, above
        // 480, and must stay.
        cpBodySetVelocity(GamePhysicsHelper::bodyOf(bullet), c.velocity);
        for (int i = 0; i < 3; ++i) world->update(DT);
        EXPECT_EQ(bullet->getParent() == nullptr, c.culled);
        EXPECT_EQ(bodyCount(), c.culled ? 0 : 1);
        TearDown();
    }
}

TEST_F(PhysicsWorldTest, KinematicBodiesFollowTheirNodes) {
    Node* segment = addSegment({100, 100}, 40, 10);
    // The node is moved after its body was made, so the values read below can come only from the
    // update copying them across.
    segment->setPosition(Vec2(120, 130));
    segment->setRotation(90);  // clockwise on screen: -π/2 for the body
    world->update(DT);
    cpBody* body = GamePhysicsHelper::bodyOf(segment);
    EXPECT_DOUBLE_EQ(cpBodyGetPosition(body).x, 120);
    EXPECT_DOUBLE_EQ(cpBodyGetPosition(body).y, 130);
    // Degrees are turned into radians from a float, so the angle is compared with a tolerance,
    // while 120 and 130 are exact.
    EXPECT_NEAR(cpBodyGetAngle(body), -M_PI / 2, 1e-5);

    world->setStopped(true);
    segment->setRotation(0);
    world->update(DT);
    EXPECT_NEAR(cpBodyGetAngle(body), -M_PI / 2, 1e-5);  // a stopped world no longer follows
}

TEST_F(PhysicsWorldTest, AListenerMayDropTheLastReferenceDuringTheStep) {
    addSegment({160, 250}, 60, 20);
    Node* bullet = addBullet({160, 100});
    world->sendBullet(bullet);
    engine::AutoreleasePool::getInstance().clear();  // the fixture's reference is now the only one
    ASSERT_EQ(world->getReferenceCount(), 1u);
    // The fixture's pointer becomes null halfway through the update, so the loop and the hook use
    // a raw one.
    GamePhysicsHelper* raw = world.get();
    bool contacted = false;
    listener.onContact = [&](const RecordingListener::Contact&) {
        contacted = true;
        world = nullptr;  // the world lives on until its update returns (ASan checks the rest)
        // The fixture has already let go, so the one remaining reference is held by the running
        // update itself.
        EXPECT_EQ(raw->getReferenceCount(), 1u);
    };
    // The flag is tested before each call, so the raw pointer is not used again once the update
    // that dropped the world has returned.
    for (int frame = 0; frame < 120 && !contacted; ++frame) raw->update(DT);
    EXPECT_TRUE(contacted);
    EXPECT_EQ(world.get(), nullptr);
}

}  // namespace

// [SECTION] The bullet bodies' free list

TEST_F(PhysicsWorldTest, ASpentBulletsBodyComesBackAsIfNew) {
    // A bullet that flew, hit a segment, spun and was culled: everything it went through is on
    // its body and circle when they wait on the free list.
    addSegment({160, 250}, 60, 20);
    Node* bullet = addBullet({160, 100});
    RefPtr<Node> keep = bullet;
    world->sendBullet(bullet);
    ASSERT_GT(runUntilContact(), 0);
    // Both addresses are kept to prove later that the same pair is handed out again, not an equal
    // new one.
    cpBody* used = GamePhysicsHelper::bodyOf(bullet);
    cpShape* usedCircle = shapeOf(bullet);
    // From here on the pair is given values that differ from Chipmunk's defaults, so a field that
    // is not restored on reuse shows up as a mismatch. The user data only needs to be some
    // non-null pointer.
    cpBodySetAngularVelocity(used, 3);
    cpBodySetTorque(used, 2);
    cpBodySetForce(used, cpv(5, 6));
    cpShapeSetSurfaceVelocity(usedCircle, cpv(1, 1));
    cpShapeSetSensor(usedCircle, true);
    cpShapeSetUserData(usedCircle, this);
    for (int i = 0; i < 120 && bullet->getParent(); ++i) world->update(DT);
    ASSERT_EQ(bullet->getParent(), nullptr) << "culled";
    ASSERT_EQ(world->getSpareBulletBodyCount(), 1u);

    // The reference: what Chipmunk's constructors make.
    cpBody* fresh = cpBodyNew(0, 0);
    // The radius 6 is the one requested below. The bullet flew with radius 8, so the comparison
    // also proves that the old circle is resized.
    cpShape* freshCircle = cpCircleShapeNew(fresh, 6, cpvzero);
    // One property read as text, so that numbers, vectors and filters can share a table and a
    // failure names the field.
    struct Field {
        const char* name;
        std::function<std::string(cpBody*, cpShape*)> read;
    };
    // Six decimals are compared, and a negative zero would read differently from zero. The readers
    // capture this lambda by reference, so it must live as long as the table.
    auto vec = [](cpVect v) { return std::to_string(v.x) + "," + std::to_string(v.y); };
    const Field fields[] = {
        {"type", [](cpBody* b, cpShape*) { return std::to_string(cpBodyGetType(b)); }},
        {"mass", [](cpBody* b, cpShape*) { return std::to_string(cpBodyGetMass(b)); }},
        {"moment", [](cpBody* b, cpShape*) { return std::to_string(cpBodyGetMoment(b)); }},
        {"position", [&](cpBody* b, cpShape*) { return vec(cpBodyGetPosition(b)); }},
        {"angle", [](cpBody* b, cpShape*) { return std::to_string(cpBodyGetAngle(b)); }},
        {"velocity", [&](cpBody* b, cpShape*) { return vec(cpBodyGetVelocity(b)); }},
        {"angular velocity", [](cpBody* b, cpShape*) { return std::to_string(cpBodyGetAngularVelocity(b)); }},
        {"force", [&](cpBody* b, cpShape*) { return vec(cpBodyGetForce(b)); }},
        {"torque", [](cpBody* b, cpShape*) { return std::to_string(cpBodyGetTorque(b)); }},
        {"body user data",
         [](cpBody* b, cpShape*) { return std::to_string(cpBodyGetUserData(b) != nullptr); }},
        {"radius", [](cpBody*, cpShape* s) { return std::to_string(cpCircleShapeGetRadius(s)); }},
        {"offset", [&](cpBody*, cpShape* s) { return vec(cpCircleShapeGetOffset(s)); }},
        {"circle mass", [](cpBody*, cpShape* s) { return std::to_string(cpShapeGetMass(s)); }},
        {"elasticity", [](cpBody*, cpShape* s) { return std::to_string(cpShapeGetElasticity(s)); }},
        {"friction", [](cpBody*, cpShape* s) { return std::to_string(cpShapeGetFriction(s)); }},
        {"surface velocity", [&](cpBody*, cpShape* s) { return vec(cpShapeGetSurfaceVelocity(s)); }},
        {"sensor", [](cpBody*, cpShape* s) { return std::to_string(cpShapeGetSensor(s)); }},
        {"collision type", [](cpBody*, cpShape* s) { return std::to_string(cpShapeGetCollisionType(s)); }},
        {"filter",
         [](cpBody*, cpShape* s) {
             const cpShapeFilter f = cpShapeGetFilter(s);
             return std::to_string(f.group) + "/" + std::to_string(f.categories) + "/" +
                    std::to_string(f.mask);
         }},
        {"circle user data",
         [](cpBody*, cpShape* s) { return std::to_string(cpShapeGetUserData(s) != nullptr); }},
    };

    // Taking the pair from the free list must empty the list and put body and circle back into the
    // space, as the checks below confirm.
    const GamePhysicsHelper::BulletBody again = world->addBulletBody(CP_BODY_TYPE_DYNAMIC, 6);
    EXPECT_EQ(again.body, used);
    EXPECT_EQ(again.circle, usedCircle);
    EXPECT_EQ(world->getSpareBulletBodyCount(), 0u);
    EXPECT_EQ(cpBodyGetSpace(again.body), world->getSpace());
    EXPECT_EQ(cpShapeGetSpace(again.circle), world->getSpace());
    for (const Field& field : fields)
        EXPECT_EQ(field.read(again.body, again.circle), field.read(fresh, freshCircle)) << field.name;
    // This pair was never added to a space, so no world owns it and the test frees it, the shape
    // before its body.
    cpShapeFree(freshCircle);
    cpBodyFree(fresh);
}

// A bullet that already has a kinematic body is launched by converting that body: same body and
// circle, now dynamic, with mass 1 and the radius grown from 4 to the flying 8.
TEST_F(PhysicsWorldTest, AWaitingBulletFliesOnItsOwnBody) {
    Node* bullet = addBullet({160, 100});
    const GamePhysicsHelper::BulletBody waiting = world->addBulletBody(CP_BODY_TYPE_KINEMATIC, 4);
    GamePhysicsHelper::link(waiting.body, bullet);
    EXPECT_EQ(cpBodyGetType(waiting.body), CP_BODY_TYPE_KINEMATIC);
    // Read after the waiting body exists, so an equal count later means that the launch made no
    // second one.
    const size_t live = GamePhysicsHelper::getLiveBulletBodyCount();

    world->sendBullet(bullet);
    EXPECT_EQ(GamePhysicsHelper::bodyOf(bullet), waiting.body);
    EXPECT_EQ(shapeOf(bullet), waiting.circle);
    EXPECT_EQ(GamePhysicsHelper::getLiveBulletBodyCount(), live) << "no body made for the shot";
    EXPECT_EQ(world->getSpareBulletBodyCount(), 0u);
    EXPECT_EQ(bodyCount(), 1);
    EXPECT_EQ(cpBodyGetType(waiting.body), CP_BODY_TYPE_DYNAMIC);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(waiting.body), 1.0);
    EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(waiting.circle), BULLET_SIZE * 0.5 - 1);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(waiting.body).y, 1100.0);
    EXPECT_EQ(cpShapeGetCollisionType(waiting.circle), GamePhysicsHelper::COLLISION_BULLET);
}

TEST_F(PhysicsWorldTest, TheWorldFreesItsBulletBodiesWhenTheLevelEnds) {
    // The count is shared by all worlds, so the test compares against a starting value and not
    // against zero.
    const size_t before = GamePhysicsHelper::getLiveBulletBodyCount();
    {
        RefPtr<GamePhysicsHelper> level = GamePhysicsHelper::create();
        level->setDesignSize(engine::Size(320, 480));
        // These nodes are never put on a stage. The vector's references keep them alive when the
        // pool is cleared below.
        std::vector<RefPtr<Node>> bullets;
        for (int i = 0; i < 3; ++i) {
            bullets.emplace_back(Node::create());
            bullets.back()->setContentSize(engine::Size(BULLET_SIZE, BULLET_SIZE));
            bullets.back()->setPosition(160, 100);
            GamePhysicsHelper::link(level->addBulletBody(CP_BODY_TYPE_KINEMATIC, 5).body,
                                    bullets.back().get());
        }
        // The three bodies end up in different states: one flying, one spare and one still
        // waiting. The spare has left the space but still counts as live, hence before + 3.
        level->sendBullet(bullets[0].get());
        level->sendBullet(bullets[1].get());
        level->removeBody(GamePhysicsHelper::bodyOf(bullets[1].get()));  // culled: now a spare
        EXPECT_EQ(level->getSpareBulletBodyCount(), 1u);
        EXPECT_EQ(GamePhysicsHelper::getLiveBulletBodyCount(), before + 3);
        // The pool holds a reference from create. Without this the level would outlive the block
        // and its bodies would still be counted.
        engine::AutoreleasePool::getInstance().clear();
    }
    EXPECT_EQ(GamePhysicsHelper::getLiveBulletBodyCount(), before) << "in the space and spare alike";
}
