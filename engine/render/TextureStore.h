#pragma once
// Textures by resource name, loaded once (PNG through the resource search paths). Small images
// go onto the shared atlas pages when first drawn.
#include <map>
#include <set>
#include <string>

#include "engine/base/RefPtr.h"
#include "engine/render/Texture.h"

namespace engine {

class TextureStore {
public:
    /// Images up to this many pixels a side may be kept on a shared atlas page (see
    /// Texture::allowAtlasPlacement), so that the small pictures of a screen batch together.
    static constexpr int MAX_ATLAS_IMAGE_SIDE = 512;

    static TextureStore& getInstance();

    /// The texture of an image resource, or null when the file is missing or not a PNG; that is
    /// logged once per name as `Warning: image not found: NAME` (or `... cannot be decoded`).
    Texture* addImage(const std::string& name);
    /// A texture made elsewhere, kept under a key.
    void addTexture(const std::string& key, Texture* texture);
    Texture* getTextureForKey(const std::string& key) const;
    /// The key a texture is kept under, or "" (logs of what was drawn).
    std::string keyFor(const Texture* texture) const;
    void removeTextureForKey(const std::string& key);
    void removeAllTextures();
    /// Drops GL objects of every texture (context lost); they upload again when used.
    void dropGLObjects();

private:
    TextureStore() = default;
    std::map<std::string, RefPtr<Texture>> textures_;
    std::set<std::string> missing_;
};

}  // namespace engine
