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
// One atlas per font file and pixel size: a 1024 × 1024 premultiplied white texture whose alpha
// is the glyph coverage, so labels draw with the standard program and batch with each other.
namespace {

constexpr int kAtlasSize = 1024;

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0;  // in the atlas, pixels from the top-left
    int bearingX = 0, bearingY = 0;           // pixels
    float advance = 0;                        // pixels
};

struct FontAtlas {
    FT_Face face = nullptr;
    std::vector<uint8_t> fileData;  // FreeType reads the face from this memory
    RefPtr<Texture> texture;
    std::unordered_map<uint32_t, Glyph> glyphs;
    int shelfY = 1, shelfHeight = 0, cursorX = 1;
    float ascender = 0, lineHeight = 0;  // pixels

    ~FontAtlas() {
        if (face) FT_Done_Face(face);
    }

    void newPage() {
        Image image(kAtlasSize, kAtlasSize);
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
                if (cursorX + glyph.width + 1 > kAtlasSize) {
                    shelfY += shelfHeight + 1;
                    shelfHeight = 0;
                    cursorX = 1;
                }
                if (shelfY + glyph.height + 1 > kAtlasSize || glyph.width + 2 > kAtlasSize) return false;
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

/// Opens the face of the file at `path` into the atlas; false when it is missing or no font.
bool openFace(FontAtlas& atlas, const std::string& path) {
    atlas.fileData = path.empty() ? std::vector<uint8_t>() : Files::getInstance()->readBytes(path);
    if (!atlas.fileData.empty() && FT_New_Memory_Face(freeType(), atlas.fileData.data(),
                                                      FT_Long(atlas.fileData.size()), 0, &atlas.face) == 0)
        return true;
    atlas.face = nullptr;
    atlas.fileData.clear();
    return false;
}

/// The system's DejaVu Sans in the same weight as the missing font (Debian's fonts-dejavu-core).
std::vector<std::string> systemFallbacks(const std::string& fontFile) {
    std::vector<std::string> paths;
    if (fontFile.find("Bold") != std::string::npos) paths.push_back(systemFontFolder + "/DejaVuSans-Bold.ttf");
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
    atlas->newPage();
    return (atlases[key] = std::move(atlas)).get();
}

/// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = uint8_t(text[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        uint32_t value = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            const auto next = uint8_t(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            value = (value << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(value);
        i += length;
    }
    return out;
}

void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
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

bool Label::init(const std::string& text, const std::string& fontFile, float fontSize, float maxLineWidth,
                 TextHAlignment alignment) {
    text_ = text;
    fontFile_ = fontFile;
    fontSize_ = fontSize;
    maxLineWidth_ = std::max(0.0f, maxLineWidth);
    hAlignment_ = alignment;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    layout();
    return true;
}

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::setFontFile(const std::string& fontFile) {
    fontFile_ = fontFile;
    layout();
}

void Label::setFontSize(float points) {
    fontSize_ = points;
    layout();
}

void Label::setMaxLineWidth(float points) {
    maxLineWidth_ = std::max(0.0f, points);
    layout();
}

void Label::setDimensions(float width, float height) {
    maxLineWidth_ = std::max(0.0f, width);
    boxHeight_ = std::max(0.0f, height);
    layout();
}

void Label::setHorizontalAlignment(TextHAlignment alignment) {
    hAlignment_ = alignment;
    layout();
}

void Label::setVerticalAlignment(TextVAlignment alignment) {
    vAlignment_ = alignment;
    layout();
}

void Label::layout() {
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
        bool pageFull = false;
        auto glyphFor = [&](uint32_t cp) -> const Glyph* {
            const Glyph* glyph = nullptr;
            if (!atlas->glyph(cp, glyph)) {
                pageFull = true;
                return nullptr;
            }
            return glyph;
        };
        auto advanceOf = [&](uint32_t cp) {
            const Glyph* glyph = glyphFor(cp);
            return glyph ? glyph->advance : 0.0f;
        };

        // Break into lines of code points.
        const float limit = maxLineWidth_ > 0 ? maxLineWidth_ * scale : 0;
        std::vector<std::vector<uint32_t>> lines;
        std::vector<uint32_t> paragraph;
        auto flushParagraph = [&] {
            std::vector<uint32_t> line;
            float lineWidth = 0;
            size_t i = 0;
            while (i < paragraph.size()) {
                // The next word and the spaces in front of it.
                size_t wordStart = i;
                while (wordStart < paragraph.size() && paragraph[wordStart] == ' ') ++wordStart;
                size_t wordEnd = wordStart;
                while (wordEnd < paragraph.size() && paragraph[wordEnd] != ' ') ++wordEnd;
                float spaces = 0, word = 0;
                for (size_t k = i; k < wordStart; ++k) spaces += advanceOf(paragraph[k]);
                for (size_t k = wordStart; k < wordEnd; ++k) word += advanceOf(paragraph[k]);
                if (line.empty()) {
                    // Spaces that open the paragraph are kept; those at a line break are dropped.
                    size_t from = i == 0 ? 0 : wordStart;
                    float width = i == 0 ? spaces : 0;
                    if (limit > 0 && width + word > limit) {
                        // A word wider than the line is broken between characters.
                        for (size_t k = from; k < wordEnd; ++k) {
                            const float a = advanceOf(paragraph[k]);
                            if (!line.empty() && lineWidth + a > limit) {
                                lines.push_back(line);
                                line.clear();
                                lineWidth = 0;
                            }
                            line.push_back(paragraph[k]);
                            lineWidth += a;
                        }
                    } else {
                        line.assign(paragraph.begin() + long(from), paragraph.begin() + long(wordEnd));
                        lineWidth = width + word;
                    }
                    i = wordEnd;
                } else if (limit <= 0 || lineWidth + spaces + word <= limit) {
                    line.insert(line.end(), paragraph.begin() + long(i), paragraph.begin() + long(wordEnd));
                    lineWidth += spaces + word;
                    i = wordEnd;
                } else {
                    lines.push_back(line);
                    line.clear();
                    lineWidth = 0;
                    i = wordStart;
                }
            }
            lines.push_back(line);
            paragraph.clear();
        };
        for (uint32_t cp : decodeUtf8(text_)) {
            if (cp == '\n')
                flushParagraph();
            else if (cp != '\r')
                paragraph.push_back(cp == '\t' ? ' ' : cp);
        }
        flushParagraph();
        if (text_.empty()) lines.clear();

        // Measure and place the glyphs.
        std::vector<float> widths;
        float widest = 0;
        for (auto& line : lines) {
            float w = 0;
            for (uint32_t cp : line) w += advanceOf(cp);
            widths.push_back(w);
            widest = std::max(widest, w);
        }
        const float lineHeight = atlas->lineHeight;
        const float boxWidth = limit > 0 ? limit : widest;
        const float textHeight = lineHeight * float(lines.size());
        const float boxHeight = boxHeight_ > 0 ? boxHeight_ * scale : textHeight;
        float top = boxHeight;
        if (boxHeight_ > 0 && vAlignment_ == TextVAlignment::Center)
            top = boxHeight - (boxHeight - textHeight) / 2;
        if (boxHeight_ > 0 && vAlignment_ == TextVAlignment::Bottom) top = textHeight;

        const float atlasSize = float(kAtlasSize);
        for (size_t l = 0; l < lines.size() && !pageFull; ++l) {
            float pen = hAlignment_ == TextHAlignment::Left     ? 0
                        : hAlignment_ == TextHAlignment::Center ? (boxWidth - widths[l]) / 2
                                                                : boxWidth - widths[l];
            pen = std::floor(pen);
            const float baseline = std::round(top - atlas->ascender - lineHeight * float(l));
            for (uint32_t cp : lines[l]) {
                const Glyph* glyph = glyphFor(cp);
                if (!glyph) break;
                if (glyph->width > 0 && glyph->height > 0 && vertices_.size() + 4 <= 65535) {
                    const float x0 = (pen + float(glyph->bearingX)) / scale;
                    const float y1 = (baseline + float(glyph->bearingY)) / scale;
                    const float x1 = x0 + float(glyph->width) / scale;
                    const float y0 = y1 - float(glyph->height) / scale;
                    const float u0 = float(glyph->x) / atlasSize,
                                u1 = float(glyph->x + glyph->width) / atlasSize;
                    const float v0 = float(glyph->y + glyph->height) / atlasSize,
                                v1 = float(glyph->y) / atlasSize;
                    const auto base = uint16_t(vertices_.size());
                    vertices_.push_back({x0, y0, 0, Rgba8::WHITE, u0, v0});
                    vertices_.push_back({x1, y0, 0, Rgba8::WHITE, u1, v0});
                    vertices_.push_back({x0, y1, 0, Rgba8::WHITE, u0, v1});
                    vertices_.push_back({x1, y1, 0, Rgba8::WHITE, u1, v1});
                    for (uint16_t k : {0, 1, 2, 3, 2, 1}) indices_.push_back(uint16_t(base + k));
                }
                pen += glyph->advance;
            }
        }
        if (pageFull) {
            vertices_.clear();
            indices_.clear();
            atlas->newPage();
            continue;
        }
        for (auto& line : lines) {
            std::string utf8;
            for (uint32_t cp : line) appendUtf8(utf8, cp);
            lines_.push_back(std::move(utf8));
        }
        atlas_ = atlas->texture;
        lineHeight_ = lineHeight / scale;
        textWidth_ = widest / scale;
        setContentSize(Size(boxWidth / scale, boxHeight / scale));
        return;
    }
    log("WARNING: Label: the text does not fit one glyph atlas page at %d pixels", pixelSize);
    setContentSize(Size::ZERO);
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
