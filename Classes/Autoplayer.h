#pragma once
// Plays a level by choosing when to tap. Before every frame it looks at the playfield (each
// orbit's segments and speed, the next bullet, the physics shapes) and forecasts the flight of a
// bullet fired now: the orbits turn as their speeds will make them (tap-driven speeds already
// moved on by the tap), the bullet flies as the physics world will step it (four quarter steps
// per frame under gravity), and the first shape it would touch decides the shot. It taps only
// when the shot hits a segment of the bullet's colour with some room to spare on both sides.
//
//     Autoplayer player;
//     if (player.isReady(view) && player.isSafeShot(view)) tap();
// The forecast reads the real shapes of the level's physics world, so it predicts the game, not
// a model of it. It never touches the world or the speeds; it works on copies.
#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"

class DynamicValue;
class GamePhysicsHelper;
class OrbitNodeHelper;
namespace engine {
class Node;
}

class Autoplayer {
public:
    /// What the autoplayer sees of a level in play (GameScene::getAutoplayView gives it).
    struct View {
        GamePhysicsHelper* physics = nullptr;
        const std::vector<OrbitNodeHelper>* orbits = nullptr;
        /// The bullet a tap would fire; null when the queue is empty.
        engine::Node* nextBullet = nullptr;
        /// Where the next bullet waits to be fired (slot 0).
        engine::Vec2 firingPosition;
        bool playing = false;
        /// Seconds per frame the game is stepped with.
        float frameTime = 1.0f / 60.0f;
    };

    enum class Outcome {
        Hit,           // a segment of the bullet's colour
        WrongSegment,  // a segment of another colour: game over
        Centre,        // the central disc: game over
        NoContact,     // nothing within the forecast horizon
    };
    struct Forecast {
        Outcome outcome = Outcome::NoContact;
        engine::Node* segment = nullptr;  // the segment touched first, when any
        int frames = 0;                   // frames from the tap to the contact
    };

    struct Options {
        /// The shot must also hit with every orbit turned this much either way, degrees.
        float angleMargin = 2.0f;
        /// Extra clearance, points, that a bullet keeps from segments it passes.
        float clearance = 0.75f;
        /// How far ahead a flight is followed, seconds.
        float horizon = 2.0f;
    };

    Autoplayer() = default;
    explicit Autoplayer(Options options) : options_(options) {}

    /// A tap now would fire a bullet at rest in its slot while nothing else is in the air.
    bool isReady(const View& view) const;
    /// The bullet fired now hits a segment of its colour, also with the orbits turned by
    /// ±angleMargin.
    bool isSafeShot(const View& view) const;
    /// The flight of a bullet fired now, with every orbit turned `angleOffset` degrees further
    /// (clockwise) than the forecast says.
    Forecast forecast(const View& view, float angleOffset = 0) const;

    /// What waiting does to the shot a tap would fire: entry f says whether a tap after f more
    /// frames (the game left alone until then) lands a hit on a segment of the bullet's colour,
    /// for `frames` frames from now. The orbits move by their own drivers: OrbitNodeHelper on
    /// copies of the level's speed values, turning stand-ins of the segment nodes, so the game
    /// itself is not touched. Entry 0 is `forecast(view).outcome == Outcome::Hit`.
    std::vector<bool> safeFrames(const View& view, int frames) const;

    /// Taps like a finger (a touch that begins and ends at `point`, through the event
    /// dispatcher) when the view is ready and the shot is safe. Answers whether it tapped.
    bool tapIfSafe(const View& view, engine::Vec2 point);
    int getTapCount() const { return taps_; }
    /// Touch id the autoplayer's taps use.
    static constexpr int TOUCH_ID = 4242;

private:
    /// One speed value followed ahead of time, a copy of a DynamicValue's state.
    struct SpeedForecast {
        enum class Kind { Constant, Tap, Time } kind = Kind::Constant;
        std::vector<float> values;
        std::vector<float> switchTimes;
        uint32_t index = 0;
        float elapsed = 0, nextSwitchTime = 0;

        static SpeedForecast of(const DynamicValue* value);
        void touch();
        void update(float dt);
        float get() const;
    };
    /// One convex physics shape of a segment, in its body's frame.
    struct SegmentShape {
        engine::Node* node = nullptr;
        size_t orbit = 0;
        engine::Vec2 centre;  // the body position (the ring centre)
        float rotation = 0;   // the node rotation now, clockwise degrees
        std::vector<engine::Vec2> vertices;
        float cornerRadius = 0;
        float innerReach = 0, outerReach = 0;  // nearest and farthest point from the centre
    };
    struct Disc {
        engine::Vec2 centre;
        float radius = 0;
    };

    /// What the bullet at (x, y) touches: whether it touches a segment, the first one, and
    /// whether every one touched has its colour.
    struct Touch {
        bool touched = false;
        engine::Node* first = nullptr;
        bool allMatching = true;
    };

    void collect(const View& view) const;
    /// One frame of every orbit's speed and rotation.
    void turnShapes(float dt) const;
    bool reachesCentre(double x, double y, double radius) const;
    Touch touchAt(double x, double y, double radius, const engine::Node* bullet, float angleOffset) const;
    /// The flight from the state collect() (or safeFrames) left in shapes_ and speeds_.
    Forecast fly(const View& view, float angleOffset) const;

    Options options_;
    int taps_ = 0;
    // Scratch reused between calls so that a decision per frame does not allocate.
    mutable std::vector<SegmentShape> shapes_;
    mutable std::vector<Disc> discs_;
    mutable std::vector<SpeedForecast> speeds_;
    mutable std::vector<float> rotations_;
};
