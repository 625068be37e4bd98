#include "platform/desktop/LevelPreview.h"

#include <cmath>
#include <string>

#include "GameManager.h"
#include "R.h"
#include "SegmentMaker.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/core/Scene.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

namespace ringshot {

namespace {

constexpr double kPi = 3.14159265358979323846;
const engine::Color4B kBackground{30, 32, 38, 255};
const engine::Color3B kShadow{166, 166, 166};
constexpr float kShadowOffset = 2.0f;

/// The game scene's screen scale for a content height in points.
float screenScale(float height) {
    if (height < 450) return height / 520;
    if (height < 500) return height / 500;
    return 1.0f;
}

/// One arc the way the game builds a segment: the arc sprite at depth 10 over its grey shadow,
/// which lies beside it in the parent at depth 9, 2 points lower on screen.
void addSegment(engine::Node* parent, SegmentMaker& maker, float startAngle, float size,
                engine::Color3B color, engine::Vec2 centre) {
    const float a = float(size * 2 * kPi);
    maker.angle = a;
    const float turn = float((kPi / 2 - startAngle) - a / 2);
    const float rotation = turn * 57.29578f;

    engine::Sprite* arc = maker.makeSprite();
    arc->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    arc->setPosition(centre);
    arc->setRotation(rotation);
    arc->setColor(color);
    parent->addChild(arc, 10);

    engine::Sprite* shadow = maker.makeSprite();
    shadow->setColor(kShadow);
    shadow->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    shadow->setPosition(centre.x, centre.y - kShadowOffset);
    shadow->setRotation(rotation);
    parent->addChild(shadow, 9);
}

}  // namespace

engine::Scene* createLevelPreviewScene(int number, const LevelPreviewLayout& layout) {
    const engine::Size win = engine::App::getInstance().windowSize();
    GameManager* game = GameManager::getInstance();
    const LevelDefinition level = game->getLevel(number);
    const std::vector<engine::Color4B>& colors = game->getColorScheme();
    auto colorAt = [&](int index) {
        if (index >= 0 && size_t(index) < colors.size()) return colors[size_t(index)].rgb();
        engine::log("WARNING: level %d names colour %d, which the colour scheme lacks", number, index);
        return engine::Color3B::WHITE;
    };

    engine::Scene* scene = engine::Scene::create();
    scene->addChild(engine::ColorLayer::create(kBackground, win.width, win.height), -1);
    engine::Node* playfield = engine::Node::create();
    scene->addChild(playfield);

    const float scale = screenScale(win.height);
    const engine::Vec2 centre =
        layout.centre.x >= 0 ? layout.centre : engine::Vec2(win.width / 2, std::round(win.height * 0.58f));

    // Ring placement as in the game: the disc, 3 points of air, then each ring 5 points apart.
    const float centreRadius = std::floor((level.radius - 0.01f) * scale);
    float ringStart = centreRadius + 3;
    for (const OrbitDefinition& orbit : level.orbits) {
        const float width = std::ceil((orbit.width - 0.01f) * scale);
        SegmentMaker maker;
        maker.setRadius(ringStart, ringStart + width);
        float start = float(double(orbit.rotation) * 2 * kPi);
        for (const SegmentDefinition& segment : orbit.segments) {
            if (segment.size > 0)
                addSegment(playfield, maker, start, segment.size, colorAt(segment.color), centre);
            start += float(segment.size * 2 * kPi);
        }
        ringStart += width + 5;
    }

    engine::Sprite* disc = engine::Sprite::create(R::Images::Game::CENTRAL_NODE_IMG);
    if (disc->getContentSize().width > 0) disc->setScale(2 * centreRadius / disc->getContentSize().width);
    disc->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    disc->setPosition(centre.x, centre.y - 1);
    playfield->addChild(disc, 101);

    engine::Label* label = engine::Label::create(std::to_string(number), engine::Label::DEFAULT_FONT, 28, 0,
                                                 engine::TextHAlignment::Center);
    label->setColor({236, 236, 240});
    label->setPosition(win.width / 2, win.height - 34);
    scene->addChild(label, 1);
    return scene;
}

}  // namespace ringshot
