/*
 * Gives colour indices a symbol and draws it on rings and bullet images, so that colours can also
 * be told apart by shape. outline() yields pieces around the origin, and draw() turns, shifts and
 * fills them. makeRingMarks() and markBulletSprite() choose their blend function by the same
 * cutsOut() test that draw() uses for its ink, and the two must agree. Finished bullet images stay
 * in bulletTargets until clearBulletCache(), and runChoice, once set, outranks the stored setting.
 */
#include "Classes/ColourShapes.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "Support/net/AppSettings.h"
#include "engine/base/RefPtr.h"
#include "engine/platform/UserDefaults.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShapeNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

using engine::Vec2;

namespace ColourShapes {

namespace {

using Polygon = std::vector<Vec2>;

using engine::kPi;
/// The ink of light colours: the tint times this grey, dark enough to read on the lightest.
constexpr float kInk = 0.28f;
/// Marks along a ring stand about this many of their own sizes apart, centre to centre.
constexpr float kMarkSpacing = 2.6f;
/// Erases what lies below: destination times (1 − source alpha), the source itself adds nothing.
constexpr engine::BlendFunc kCutOut{0 /* GL_ZERO */, 0x0303 /* GL_ONE_MINUS_SRC_ALPHA */};

std::optional<bool> runChoice;

Polygon regular(int corners, float radius, float firstAngle) {
    Polygon points;
    for (int i = 0; i < corners; ++i)
        points.push_back(Vec2::forAngle(firstAngle + 2 * kPi * float(i) / float(corners)) * radius);
    return points;
}

Polygon box(float halfWidth, float halfHeight) {
    return {{-halfWidth, -halfHeight}, {halfWidth, -halfHeight}, {halfWidth, halfHeight}, {-halfWidth, halfHeight}};
}

}  // namespace

Symbol forColour(int index) {
    const int n = SYMBOL_COUNT;
    // C++ keeps the sign of the dividend, so the second step lifts negatives: -1 becomes n - 1,
    // and n wraps to 0.
    return Symbol(((index % n) + n) % n);
}

const char* nameOf(Symbol symbol) {
    switch (symbol) {
        case Symbol::Dot: return "dot";
        case Symbol::Triangle: return "triangle";
        case Symbol::Square: return "square";
        case Symbol::Plus: return "plus";
        case Symbol::Ring: return "ring";
        case Symbol::Star: return "star";
    }
    return "?";
}

std::vector<Polygon> outline(Symbol symbol, float size) {
    const float r = size / 2;
    switch (symbol) {
        // Smaller than the square beside it, so the two never read alike.
        case Symbol::Dot: return {regular(20, r * 0.62f, 0)};
        case Symbol::Triangle: {
            // Its centroid on the origin, so it sits as centred as the others.
            Polygon t = regular(3, r * 1.05f, kPi / 2);
            for (Vec2& p : t) p.y -= r * 0.1f;
            return {t};
        }
        case Symbol::Square: return {box(r * 0.76f, r * 0.76f)};
        case Symbol::Plus: {
            const float arm = r * 0.95f, half = r * 0.3f;
            // The boxes overlap in the middle, which does not show because the ink is fully
            // opaque.
            return {box(arm, half), box(half, arm)};
        }
        case Symbol::Ring: {
            std::vector<Polygon> pieces;
            const float outer = r * 0.9f, inner = r * 0.5f;
            constexpr int n = 16;
            // A hole cannot be part of one simple polygon, so the ring is made of 16 four-cornered
            // pieces that share their edges.
            for (int i = 0; i < n; ++i) {
                const float a = 2 * kPi * float(i) / n, b = 2 * kPi * float(i + 1) / n;
                pieces.push_back({Vec2::forAngle(a) * inner, Vec2::forAngle(a) * outer, Vec2::forAngle(b) * outer,
                                  Vec2::forAngle(b) * inner});
            }
            return pieces;
        }
        case Symbol::Star: {
            // A pentagon and a point on each of its sides.
            const float tip = r * 1.05f, waist = tip * 0.42f;
            Polygon pentagon = regular(5, waist, kPi / 2 + kPi / 5);
            std::vector<Polygon> pieces = {pentagon};
            for (int i = 0; i < 5; ++i) {
                const Vec2 point = Vec2::forAngle(kPi / 2 + 2 * kPi * float(i) / 5) * tip;
                // Tip i stands at 90 + 72i degrees, between pentagon corners i - 1 and i. For i =
                // 0 these are corner 4 at 54 degrees and corner 0 at 126; adding 4 instead of
                // subtracting 1 keeps the index from going negative.
                pieces.push_back({pentagon[size_t((i + 4) % 5)], point, pentagon[size_t(i)]});
            }
            return pieces;
        }
    }
    return {};
}

bool cutsOut(engine::Rgb8 colour) {
    // Relative luminance of the sRGB colour: below a quarter, dark ink would barely show.
    auto linear = [](uint8_t c) {
        const float v = float(c) / 255;
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    // Pure red (0.2126) and pure blue (0.0722) are cut out, while pure green (0.7152) takes ink.
    return 0.2126f * linear(colour.r) + 0.7152f * linear(colour.g) + 0.0722f * linear(colour.b) < 0.25f;
}

void draw(engine::ShapeNode* node, Symbol symbol, Vec2 centre, float size, float radians, engine::Rgb8 colour) {
    // When cutting out, just the ink's alpha of 1 matters, and the caller must have set the
    // erasing blend on the node.
    const engine::RgbaF ink = cutsOut(colour) ? engine::RgbaF(0, 0, 0, 1) : engine::RgbaF(kInk, kInk, kInk, 1);
    for (Polygon piece : outline(symbol, size)) {
        // Turns the piece about the symbol's own origin before moving it; the other order would
        // swing it around the node's origin.
        for (Vec2& p : piece) p = centre + p.rotated(radians);
        node->drawPolygon(piece.data(), piece.size(), ink, 0, ink);
    }
}

float markSize(float ringWidth) {
    // A ring 10 wide gets marks of 6; one 5 wide would get 3 and is raised to 5, one 30 wide would
    // get 18 and is held at 12.
    return std::clamp(ringWidth * 0.6f, 5.0f, 12.0f);
}

std::vector<float> markAngles(float innerRadius, float outerRadius) {
    const float middle = (innerRadius + outerRadius) / 2;
    const float spacing = markSize(outerRadius - innerRadius) * kMarkSpacing;
    // Rounding down and then sharing the circle evenly widens the gaps instead of crowding the
    // last mark. Radii 90 and 100 give marks of 6, a spacing of 15.6 and 596.9 / 15.6, so 38
    // marks. The minimum of 1 keeps the division by count valid.
    const int count = std::max(1, int(std::floor(2 * kPi * middle / spacing)));
    std::vector<float> angles;
    for (int i = 0; i < count; ++i) angles.push_back(kPi / 2 + 2 * kPi * float(i) / float(count));
    return angles;
}

engine::ShapeNode* makeRingMarks(Symbol symbol, engine::Rgb8 colour, float innerRadius, float outerRadius,
                                Vec2 centre) {
    engine::ShapeNode* node = engine::ShapeNode::create();
    node->setBlendFunc(cutsOut(colour) ? kCutOut : engine::BlendFunc::DISABLE);
    const float middle = (innerRadius + outerRadius) / 2;
    const float size = markSize(outerRadius - innerRadius);
    // Marks start at the top, where angle - 90 degrees is 0 and the symbol stands upright;
    // elsewhere its upper side points outwards.
    for (float angle : markAngles(innerRadius, outerRadius))
        draw(node, symbol, centre + Vec2::forAngle(angle) * middle, size, angle - kPi / 2, colour);
    return node;
}

bool isOn() {
    // Straight from the store: building the settings object would start their refresh.
    return runChoice.value_or(
        engine::UserDefaults::getInstance()->getBoolForKey(AppSettings::SHAPES_ENABLED_KEY, false));
}

void setOnForThisRun(bool on) {
    runChoice = on;
}

void toggleStored() {
    // Read before the reset, because the choice for this run may differ from the store. With that
    // choice on and the store off, this stores off.
    const bool on = !isOn();
    // Left in place, the choice for this run would go on hiding the stored value.
    runChoice.reset();
    engine::UserDefaults::getInstance()->setBoolForKey(AppSettings::SHAPES_ENABLED_KEY, on);
}

// [SECTION] Bullets

namespace {
std::map<int, engine::RefPtr<engine::RenderTarget>> bulletTargets;
}

void clearBulletCache() {
    bulletTargets.clear();
}

void markBulletSprite(engine::Node* bulletImage, int colourIndex, engine::Rgb8 colour) {
    auto* sprite = dynamic_cast<engine::Sprite*>(bulletImage);
    engine::Renderer& renderer = engine::Renderer::getInstance();
    // The cast also gives null for a null node or one that is not a sprite; such images stay
    // unmarked.
    if (!sprite || !sprite->getTexture() || !renderer.hasContext()) return;
    const engine::Size size = sprite->getContentSize();
    // Keyed by colour index alone, so the image and colour of the first successful call serve
    // later ones until the cache is cleared. A failed creation leaves a null entry, and the next
    // call tries again.
    engine::RefPtr<engine::RenderTarget>& target = bulletTargets[colourIndex];
    if (!target) {
        // Rounds up so that a fractional size is not cropped: 20.5 becomes 21.
        target = engine::RenderTarget::create(int(std::ceil(size.width)), int(std::ceil(size.height)),
                                              engine::RenderTarget::PixelFormat::RGBA8888,
                                              engine::RenderTarget::Storage::SharedAtlas);
        if (!target) return;
        engine::Sprite* image = engine::Sprite::createWithTexture(sprite->getTexture(), sprite->getTextureRect());
        image->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Vec2 middle(float(target->getContentSize().width) / 2, float(target->getContentSize().height) / 2);
        image->setPosition(middle);
        engine::ShapeNode* mark = engine::ShapeNode::create();
        mark->setBlendFunc(cutsOut(colour) ? kCutOut : engine::BlendFunc::DISABLE);
        draw(mark, forColour(colourIndex), middle, std::min(size.width, size.height) * 0.5f, 0, colour);
        // Starts from transparent. The image must be drawn before the mark, since a cut-out can
        // only erase what is already there.
        target->begin(engine::RgbaF(0, 0, 0, 0));
        renderer.visitTree(image);
        renderer.visitTree(mark);
        target->end();
    }
    engine::Sprite* marked = target->getSprite();
    sprite->setTexture(marked->getTexture());
    // The target shares an atlas, so the texture needs the rectangle that belongs to this bullet.
    sprite->setTextureRect(marked->getTextureRect());
}

}  // namespace ColourShapes
