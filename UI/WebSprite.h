#pragma once
// WebSprite: a sprite whose picture comes from a web address through the file URL cache,
// fitted into a box with its aspect ratio kept. Until the file is there (or when it never comes)
// the sprite shows what it showed before: its layout's image, or nothing.
//
//     auto* banner = WebSprite::create(app->getUrlForResource("banner.png"), engine::Size(260, 136));
//
// Only the latest setImageUrl takes effect; a sprite destroyed while its download runs is
// never touched by the completion.
#include <memory>
#include <string>

#include "engine/render/Sprite.h"

class WebSprite : public engine::Sprite {
public:
    /// An empty web sprite (what the layout reader's loader makes).
    static WebSprite* create();
    static WebSprite* create(const std::string& url, const engine::Size& size);

    bool initWithImageUrl(const std::string& url, const engine::Size& size);
    /// Stores the URL and the box (points), then asks the cache for the file (at most once a day).
    void setImageUrl(const std::string& url, const engine::Size& size);
    /// Scales the picture to fit the box; a zero box side leaves that direction unconstrained.
    void updateSize();

    const std::string& getImageUrl() const { return imageUrl; }
    const engine::Size& getTargetSize() const { return targetSize; }

    ~WebSprite() override;

protected:
    WebSprite() = default;
    using engine::Sprite::init;

private:
    /// Shows the cached file; false (sprite unchanged) when it is not a readable PNG.
    bool showFile(const std::string& path);

    std::string imageUrl;
    engine::Size targetSize;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};
