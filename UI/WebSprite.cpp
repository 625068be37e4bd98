#include "UI/WebSprite.h"

#include <algorithm>
#include <cfloat>

#include "Support/net/FileUrlCache.h"
#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/render/Image.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"

namespace {
constexpr long IMAGE_MAX_AGE = 86400;  // seconds: ask the server about a picture once a day
}

WebSprite* WebSprite::create() {
    return createAndInit<WebSprite>();
}

WebSprite* WebSprite::create(const std::string& url, const engine::Size& size) {
    WebSprite* sprite = create();
    if (sprite && !sprite->initWithImageUrl(url, size)) return nullptr;
    return sprite;
}

WebSprite::~WebSprite() {
    *alive = false;
}

bool WebSprite::initWithImageUrl(const std::string& url, const engine::Size& size) {
    setImageUrl(url, size);
    return true;
}

void WebSprite::setImageUrl(const std::string& url, const engine::Size& size) {
    imageUrl = url;
    targetSize = size;
    // Not retained: the shared flag tells a late completion that the sprite is gone.
    std::shared_ptr<bool> token = alive;
    WebSprite* sprite = this;
    FileUrlCache::getInstance()->cacheDataAtUrl(
        url,
        [sprite, url, token](bool success, const std::string& path) {
            if (!*token || !success || sprite->imageUrl != url) return;
            if (sprite->showFile(path)) sprite->updateSize();
        },
        {.maxAge = IMAGE_MAX_AGE, .maxBytes = FileUrlCache::IMAGE_MAX_BYTES});
}

bool WebSprite::showFile(const std::string& path) {
    std::string error;
    engine::Image image;
    if (!image.initWithPngData(engine::Files::getInstance()->readBytes(path), error)) {
        engine::log("Warning: WebSprite cannot show %s: %s", imageUrl.c_str(), error.c_str());
        return false;
    }
    engine::Texture* texture = engine::Texture::createWithImage(
        std::move(image), engine::App::getInstance().getContentScaleFactor());
    setTexture(texture);
    // The whole new picture, not the rectangle of the layout's placeholder image.
    const engine::Size size = texture->getContentSize();
    setTextureRect(engine::Rect(0, 0, size.width, size.height));
    return true;
}

void WebSprite::updateSize() {
    const engine::Size content = getContentSize();
    // A side without a picture yet (0) would divide by zero; it stays unconstrained.
    const float sx =
        targetSize.width > FLT_EPSILON && content.width > 0 ? targetSize.width / content.width : 1.0f;
    const float sy =
        targetSize.height > FLT_EPSILON && content.height > 0 ? targetSize.height / content.height : 1.0f;
    setScale(std::min(sx, sy));
}
