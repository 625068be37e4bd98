/*
 * Loads PNG images by name, decoding each once and keeping the texture for later requests. Names
 * that fail are remembered in missing_, so they cost no further file access and log a single
 * warning until they are removed. Textures made elsewhere can be registered under a key in the
 * same map.
 */
#include "engine/render/TextureStore.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"

namespace engine {

TextureStore& TextureStore::getInstance() {
    static TextureStore cache;
    return cache;
}

Texture* TextureStore::addImage(const std::string& name) {
    if (auto found = textures_.find(name); found != textures_.end()) return found->second.get();
    if (name.empty() || missing_.count(name)) return nullptr;
    std::string path = Files::getInstance()->resolve(name);
    if (path.empty()) {
        missing_.insert(name);
        log("Warning: image not found: %s", name.c_str());
        return nullptr;
    }
    Image image;
    std::string error;
    if (!image.initWithPngFile(path, error)) {
        missing_.insert(name);
        log("Warning: image %s cannot be decoded: %s", name.c_str(), error.c_str());
        return nullptr;
    }
    // Measured in pixels on the longer side, and before the image is moved into the texture.
    const bool small = std::max(image.getWidth(), image.getHeight()) <= MAX_ATLAS_IMAGE_SIDE;
    Texture* texture = Texture::createWithImage(std::move(image), App::getInstance().getContentScaleFactor());
    if (small) texture->allowAtlasPlacement();
    textures_[name] = texture;
    return texture;
}

// Null is ignored, and an existing key gets the new texture.
void TextureStore::addTexture(const std::string& key, Texture* texture) {
    if (texture) textures_[key] = texture;
}

// Searches the whole map, so the cost grows with the number of textures; a texture not held here
// gives an empty string.
std::string TextureStore::keyFor(const Texture* texture) const {
    for (const auto& [key, kept] : textures_)
        if (kept.get() == texture) return key;
    return {};
}

Texture* TextureStore::getTextureForKey(const std::string& key) const {
    auto found = textures_.find(key);
    return found == textures_.end() ? nullptr : found->second.get();
}

// Clearing the failure too lets the next addImage try the file again.
void TextureStore::removeTextureForKey(const std::string& key) {
    textures_.erase(key);
    missing_.erase(key);
}

void TextureStore::removeAllTextures() {
    textures_.clear();
    missing_.clear();
}

// missing_ is kept, since a lost context does not make a missing file appear.
void TextureStore::dropGLObjects() {
    // A texture loaded from a file has given its pixels to GL; without the context it is useless,
    // so it is forgotten and loaded again on the next request.
    textures_.clear();
}

}  // namespace engine
