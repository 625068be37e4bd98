// The text label.
//
// [SECTION] Glyph atlas
// [SECTION] Label
#include "engine/render/Label.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Files.h"
#include "engine/render/Texture.h"

namespace engine {

// [SECTION] Glyph atlas
//
// One atlas per font file and pixel size: a square premultiplied white texture whose alpha is the
// glyph coverage, so labels draw with the standard program and batch with each other.
namespace {

/// The side of a size's pages: room for about 128 glyph cells (more than the distinct glyphs of
/// any text the game shows), in 256 to 1024 pixels. A page takes side × side × 4 bytes twice
/// (here and in GL) and is filled and uploaded whole, so a small size gets a small one: the
/// menu's three sizes took 24 MiB in 1024 × 1024 pages, most of it empty.
int pageSideFor(int pixelSize) {
    const int wanted = 11 * (pixelSize + 2);
    int side = 256;
    while (side < wanted && side < 1024) side *= 2;
    return side;
}

}  // namespace

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas, pixels from the top-left
    int bearingX = 0, bearingY = 0;           // pixels
    float advance = 0;                        // pixels
};

struct FontAtlas {
    FT_Face face = nullptr;
    std::shared_ptr<const std::vector<uint8_t>> fileData;  // FreeType reads the face from this memory
    RefPtr<Texture> texture;
    int side = 1024;  // of a page, pixels
    std::unordered_map<uint32_t, Glyph> glyphs;
    int shelfY = 1, shelfHeight = 0, cursorX = 1;
    float ascender = 0, lineHeight = 0;  // pixels

    ~FontAtlas() {
        if (face) FT_Done_Face(face);
    }

    void newPage() {
        Image image(side, side);
        texture = Texture::createUpdatable(std::move(image), 1.0f);
        glyphs.clear();
        shelfY = 1;
        shelfHeight = 0;
        cursorX = 1;
    }

    /// The glyph, rendered into the atlas on first use; false when the page is full.
    bool glyph(uint32_t codepoint, const Glyph*& out) {
        if (auto found = glyphs.find(codepoint); found != glyphs.end()) {
            out = &found->second;
            return true;
        }
        Glyph glyph;
        if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            glyph.width = int(bitmap.width);
            glyph.height = int(bitmap.rows);
            glyph.bearingX = slot->bitmap_left;
            glyph.bearingY = slot->bitmap_top;
            glyph.advance = float(slot->advance.x) / 64.0f;
            if (glyph.width > 0 && glyph.height > 0) {
                if (cursorX + glyph.width + 1 > side) {
                    shelfY += shelfHeight + 1;
                    shelfHeight = 0;
                    cursorX = 1;
                }
                if (shelfY + glyph.height + 1 > side || glyph.width + 2 > side) return false;
                glyph.x = cursorX;
                glyph.y = shelfY;
                cursorX += glyph.width + 1;
                shelfHeight = std::max(shelfHeight, glyph.height);
                std::vector<uint8_t> rgba(size_t(glyph.width) * glyph.height * 4);
                for (int row = 0; row < glyph.height; ++row)
                    for (int column = 0; column < glyph.width; ++column) {
                        const uint8_t coverage = bitmap.buffer[row * bitmap.pitch + column];
                        uint8_t* p = &rgba[(size_t(row) * glyph.width + column) * 4];
                        p[0] = p[1] = p[2] = p[3] = coverage;
                    }
                texture->updatePixels(glyph.x, glyph.y, glyph.width, glyph.height, rgba.data());
            }
        }
        out = &(glyphs[codepoint] = glyph);
        return true;
    }
};

namespace {

FT_Library freeType() {
    static FT_Library library = [] {
        FT_Library created = nullptr;
        if (FT_Init_FreeType(&created) != 0) log("WARNING: Label: FreeType failed to start");
        return created;
    }();
    return library;
}

std::string systemFontFolder = "/usr/share/fonts/truetype/dejavu";
bool fallbackAnnounced = false;

/// A font file's bytes, read once for all its sizes (each size's face reads from them).
std::shared_ptr<const std::vector<uint8_t>> fontFileBytes(const std::string& path) {
    static std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files;
    if (auto found = files.find(path); found != files.end()) return found->second;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(Files::getInstance()->readBytes(path));
    if (!bytes->empty()) files[path] = bytes;
    return bytes;
}

/// Opens the face of the file at `path` into the atlas; false when it is missing or no font.
bool openFace(FontAtlas& atlas, const std::string& path) {
    atlas.fileData = path.empty() ? nullptr : fontFileBytes(path);
    if (atlas.fileData && !atlas.fileData->empty() &&
        FT_New_Memory_Face(freeType(), atlas.fileData->data(), FT_Long(atlas.fileData->size()), 0,
                           &atlas.face) == 0)
        return true;
    atlas.face = nullptr;
    atlas.fileData = nullptr;
    return false;
}

/// The system's DejaVu Sans in the same weight as the missing font (Debian's fonts-dejavu-core).
std::vector<std::string> systemFallbacks(const std::string& fontFile) {
    std::vector<std::string> paths;
    if (fontFile.find("Bold") != std::string::npos)
        paths.push_back(systemFontFolder + "/DejaVuSans-Bold.ttf");
    paths.push_back(systemFontFolder + "/DejaVuSans.ttf");
    return paths;
}

/// Null when neither the font nor a system fallback can be read (logged once per name). A
/// fallback is announced once per run: a missing Fonts/ folder should not repeat for every size.
FontAtlas* fontAtlas(const std::string& fontFile, int pixelSize) {
    static std::map<std::pair<std::string, int>, std::unique_ptr<FontAtlas>> atlases;
    static std::set<std::string> missing;
    auto key = std::make_pair(fontFile, pixelSize);
    if (auto found = atlases.find(key); found != atlases.end()) return found->second.get();
    if (missing.count(fontFile) || !freeType()) return nullptr;
    const std::string path = Files::getInstance()->resolve(fontFile);
    auto atlas = std::make_unique<FontAtlas>();
    if (!openFace(*atlas, path)) {
        std::string fallback;
        for (const std::string& candidate : systemFallbacks(fontFile))
            if (openFace(*atlas, candidate)) {
                fallback = candidate;
                break;
            }
        const char* problem = path.empty() ? "not found" : "cannot be read";
        if (fallback.empty()) {
            missing.insert(fontFile);
            log("Warning: font %s %s and the system has no DejaVu Sans in %s; its text is not drawn",
                fontFile.c_str(), problem, systemFontFolder.c_str());
            return nullptr;
        }
        if (!fallbackAnnounced) {
            fallbackAnnounced = true;
            log("Warning: font %s %s; text uses the system's %s instead", fontFile.c_str(), problem,
                fallback.c_str());
        }
    }
    FT_Select_Charmap(atlas->face, FT_ENCODING_UNICODE);
    FT_Set_Pixel_Sizes(atlas->face, 0, FT_UInt(pixelSize));
    atlas->ascender = float(atlas->face->size->metrics.ascender) / 64.0f;
    atlas->lineHeight = float(atlas->face->size->metrics.height) / 64.0f;
    atlas->side = pageSideFor(pixelSize);
    atlas->newPage();
    return (atlases[key] = std::move(atlas)).get();
}

/// Glyph quads in content space: pixel positions divided by the content scale.
void appendGlyphQuad(const Glyph& glyph, int pageSide, float pen, float baseline, float scale,
                     std::vector<Vertex>& vertices, std::vector<uint16_t>& indices) {
    if (glyph.width <= 0 || glyph.height <= 0 || vertices.size() + 4 > 65535) return;
    const float atlasSize = float(pageSide);
    const float x0 = (pen + float(glyph.bearingX)) / scale;
    const float y1 = (baseline + float(glyph.bearingY)) / scale;
    const float x1 = x0 + float(glyph.width) / scale;
    const float y0 = y1 - float(glyph.height) / scale;
    const float u0 = float(glyph.x) / atlasSize, u1 = float(glyph.x + glyph.width) / atlasSize;
    const float v0 = float(glyph.y + glyph.height) / atlasSize, v1 = float(glyph.y) / atlasSize;
    const auto base = uint16_t(vertices.size());
    vertices.push_back({x0, y0, 0, Rgba8::WHITE, u0, v0});
    vertices.push_back({x1, y0, 0, Rgba8::WHITE, u1, v0});
    vertices.push_back({x0, y1, 0, Rgba8::WHITE, u0, v1});
    vertices.push_back({x1, y1, 0, Rgba8::WHITE, u1, v1});
    for (uint16_t k : {0, 1, 2, 3, 2, 1}) indices.push_back(uint16_t(base + k));
}

}  // namespace

// [SECTION] Label

void Label::setSystemFontFolder(const std::string& folder) {
    systemFontFolder = folder;
    fallbackAnnounced = false;
}

Label* Label::create(const std::string& text, const std::string& fontFile, float fontSize, float maxLineWidth,
                     TextHAlignment alignment) {
    return createAndInit<Label>(text, fontFile, fontSize, maxLineWidth, alignment);
}

Label* Label::createHeld() {
    return createAndInit<Label>(Held{});
}

bool Label::init(Held) {
    held_ = true;
    return init("", DEFAULT_FONT, 16, 0, TextHAlignment::Left);
}

void Label::holdLayout() {
    held_ = true;
}

void Label::releaseLayout() {
    held_ = false;
    if (layoutDue_) layout();
}

void Label::layoutOrDefer() {
    if (held_)
        layoutDue_ = true;
    else
        layout();
}

bool Label::init(const std::string& text, const std::string& fontFile, float fontSize, float maxLineWidth,
                 TextHAlignment alignment) {
    text_ = text;
    fontFile_ = fontFile;
    fontSize_ = fontSize;
    maxLineWidth_ = std::max(0.0f, maxLineWidth);
    hAlignment_ = alignment;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    layoutOrDefer();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layoutOrDefer();
}

void Label::setFontFile(const std::string& fontFile) {
    fontFile_ = fontFile;
    layoutOrDefer();
}

void Label::setFontSize(float points) {
    fontSize_ = points;
    layoutOrDefer();
}

void Label::setMaxLineWidth(float points) {
    maxLineWidth_ = std::max(0.0f, points);
    layoutOrDefer();
}

void Label::setDimensions(float width, float height) {
    maxLineWidth_ = std::max(0.0f, width);
    boxHeight_ = std::max(0.0f, height);
    layoutOrDefer();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    hAlignment_ = alignment;
    layoutOrDefer();
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    vAlignment_ = alignment;
    layoutOrDefer();
}

void Label::layout() {
    ++layoutCount_;
    layoutDue_ = false;
    lines_.clear();
    vertices_.clear();
    indices_.clear();
    lineHeight_ = textWidth_ = 0;
    const float scale = App::getInstance().getContentScaleFactor();
    const int pixelSize = std::max(1, int(std::lround(fontSize_ * scale)));
    FontAtlas* atlas = fontSize_ > 0 ? fontAtlas(fontFile_, pixelSize) : nullptr;
    if (!atlas) {
        setContentSize(Size(maxLineWidth_, boxHeight_));
        atlas_ = nullptr;
        return;
    }
    // Up to two passes: a full atlas page starts a fresh one and the text is laid out again on it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (layoutOn(*atlas, scale)) return;
        vertices_.clear();
        indices_.clear();
        atlas->newPage();
    }
    log("WARNING: Label: the text does not fit one glyph atlas page at %d pixels", pixelSize);
    setContentSize(Size::ZERO);
}

bool Label::layoutOn(FontAtlas& atlas, float scale) {
    bool pageFull = false;
    auto glyphFor = [&](uint32_t cp) -> const Glyph* {
        const Glyph* glyph = nullptr;
        if (!atlas.glyph(cp, glyph)) {
            pageFull = true;
            return nullptr;
        }
        return glyph;
    };
    const AdvanceOf advance = [&](uint32_t cp) {
        const Glyph* glyph = glyphFor(cp);
        return glyph ? glyph->advance : 0.0f;
    };

    const float limit = maxLineWidth_ > 0 ? maxLineWidth_ * scale : 0;
    const std::vector<std::vector<uint32_t>> lines = breakLines(decodeUtf8(text_), advance, limit);
    std::vector<float> widths;
    float widest = 0;
    for (const auto& line : lines) {
        widths.push_back(lineWidth(line, advance));
        widest = std::max(widest, widths.back());
    }
    const float lineHeight = atlas.lineHeight;
    const float boxWidth = limit > 0 ? limit : widest;
    const float textHeight = lineHeight * float(lines.size());
    const float boxHeight = boxHeight_ > 0 ? boxHeight_ * scale : textHeight;
    float top = boxHeight;
    if (boxHeight_ > 0 && vAlignment_ == TextVAlignment::Center)
        top = boxHeight - (boxHeight - textHeight) / 2;
    if (boxHeight_ > 0 && vAlignment_ == TextVAlignment::Bottom) top = textHeight;

    for (size_t l = 0; l < lines.size() && !pageFull; ++l) {
        float pen = lineStart(hAlignment_, boxWidth, widths[l]);
        const float baseline = std::round(top - atlas.ascender - lineHeight * float(l));
        for (uint32_t cp : lines[l]) {
            const Glyph* glyph = glyphFor(cp);
            if (!glyph) break;
            appendGlyphQuad(*glyph, atlas.side, pen, baseline, scale, vertices_, indices_);
            pen += glyph->advance;
        }
    }
    if (pageFull) return false;
    for (const auto& line : lines) lines_.push_back(encodeUtf8(line));
    atlas_ = atlas.texture;
    lineHeight_ = lineHeight / scale;
    textWidth_ = widest / scale;
    setContentSize(Size(boxWidth / scale, boxHeight / scale));
    return true;
}

void Label::draw(Renderer& renderer, const AffineTransform& transform) {
    if (indices_.empty() || !atlas_) return;
    const uint8_t opacity = getDisplayedOpacity();
    if (opacity == 0) return;
    const Rgb8 color = getDisplayedColor();
    const Rgba8 tint(uint8_t(unsigned(color.r) * opacity / 255), uint8_t(unsigned(color.g) * opacity / 255),
                       uint8_t(unsigned(color.b) * opacity / 255), opacity);
    renderer.drawTriangles({atlas_.get(), nullptr, blend_}, vertices_.data(), vertices_.size(),
                           indices_.data(), indices_.size(), transform, tint);
}

}  // namespace engine
