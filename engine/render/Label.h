#pragma once
// Text drawn from a FreeType glyph atlas. UTF-8 (Latin, Cyrillic and whatever the font covers);
// lines break at "\n" and, when a maximum line width is set, between words (inside a word that
// is wider than the line). Tinted by the node's displayed colour and opacity.
//
//     auto* label = Label::create("Уровень 7", Label::DEFAULT_FONT, 24, 200, TextHAlignment::Center);
// The content size is (maximum line width, or the widest line when none) × (lines × line height),
// or the dimensions when both are set. A missing font falls back to the system's DejaVu Sans with
// one warning per run; when that is missing too, it logs once and draws nothing.
#include <string>
#include <vector>

#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/render/LabelLines.h"
#include "engine/render/Renderer.h"

namespace engine {

struct FontAtlas;
class Texture;

enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    static constexpr const char* DEFAULT_FONT = "Fonts/DejaVuSans.ttf";

    /// Where the fallback DejaVu Sans files are looked for (Debian's folder by default); setting
    /// it lets the next fallback be announced again.
    static void setSystemFontFolder(const std::string& folder);

    /// `fontSize` in points; `maxLineWidth` in points, 0 for no wrapping.
    static Label* create(const std::string& text, const std::string& fontFile = DEFAULT_FONT,
                         float fontSize = 16, float maxLineWidth = 0,
                         TextHAlignment alignment = TextHAlignment::Left);

    /// An empty label in the default font whose first layout waits for `releaseLayout` (the
    /// layout reader gives a label its properties one by one).
    static Label* createHeld();

    /// While held, setters only store their values; the release lays the text out once if any
    /// changed. The content size and the lines are those of the last layout until then.
    void holdLayout();
    void releaseLayout();
    /// How many times the text was laid out.
    unsigned getLayoutCount() const { return layoutCount_; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontFile(const std::string& fontFile);
    const std::string& getFontFile() const { return fontFile_; }
    void setFontSize(float points);
    float getFontSize() const { return fontSize_; }
    void setMaxLineWidth(float points);
    float getMaxLineWidth() const { return maxLineWidth_; }
    /// Width is the maximum line width; a height other than 0 fixes the box height, in which the
    /// lines are placed by the vertical alignment.
    void setDimensions(float width, float height);
    void setHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    void setVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }

    /// The lines as laid out (every setter lays the text out again, unless held, and updates the
    /// content size).
    size_t getLineCount() const { return lines_.size(); }
    const std::vector<std::string>& getLines() const { return lines_; }
    /// Points from one baseline to the next.
    float getLineHeight() const { return lineHeight_; }
    /// Width in points of the widest laid-out line.
    float getTextWidth() const { return textWidth_; }

    void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
    void draw(Renderer& renderer, const AffineTransform& transform) override;

protected:
    Label() = default;
    using Node::init;
    bool init(const std::string& text, const std::string& fontFile, float fontSize, float maxLineWidth,
              TextHAlignment alignment);
    struct Held {};
    bool init(Held);

private:
    void layoutOrDefer();
    void layout();
    /// False when the atlas page filled up on the way.
    bool layoutOn(FontAtlas& atlas, float scale);

    std::string text_, fontFile_;
    float fontSize_ = 16, maxLineWidth_ = 0, boxHeight_ = 0;
    TextHAlignment hAlignment_ = TextHAlignment::Left;
    TextVAlignment vAlignment_ = TextVAlignment::Top;
    BlendFunc blend_ = BlendFunc::ALPHA_PREMULTIPLIED;

    std::vector<std::string> lines_;
    std::vector<Vertex> vertices_;  // glyph quads in content space
    std::vector<uint16_t> indices_;
    RefPtr<Texture> atlas_;
    float lineHeight_ = 0, textWidth_ = 0;
    bool held_ = false, layoutDue_ = false;
    unsigned layoutCount_ = 0;
};

}  // namespace engine
