#pragma once
// Colour-blind shapes: a second cue beside colour. With the mode on, each of the six palette
// colours also carries its own small symbol, on every bullet and repeated along every segment
// of that colour. The symbols are drawn into the ring and bullet textures themselves, so the
// mode adds no sprites and no draw calls.
//
//     if (ColourShapes::isOn()) maker.setMarks(segment.color, colour);   // SegmentMaker
//     ColourShapes::toggleStored();                                      // the menu's switch
// The symbols keep apart however a ring is turned (no two differ only by rotation): dot,
// triangle, square, plus, ring and star. A light colour gets its symbol in dark ink; a dark
// colour gets it cut out, so the light background (and the grey shadow's edge) shows through.
// Off by default; the player's choice is stored, `--shapes` turns it on for one run.
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace engine {
class ShapeNode;
class Node;
}  // namespace engine

namespace ColourShapes {

enum class Symbol { Dot, Triangle, Square, Plus, Ring, Star };
constexpr int SYMBOL_COUNT = 6;

/// The symbol of palette colour `index` (indices past the six repeat them).
Symbol forColour(int index);
const char* nameOf(Symbol symbol);

/// Convex pieces that together make the symbol, `size` points across, centred on the origin,
/// pointing up (+y).
std::vector<std::vector<engine::Vec2>> outline(Symbol symbol, float size);

/// Whether the symbol is cut out of a texture of this colour (dark colours) rather than inked.
bool cutsOut(engine::Rgb8 colour);

/// Draws the symbol at `centre`, turned by `radians` counter-clockwise, into `node` (a ShapeNode
/// whose blend the caller sets from cutsOut: ink paints, a cut-out erases).
void draw(engine::ShapeNode* node, Symbol symbol, engine::Vec2 centre, float size, float radians,
          engine::Rgb8 colour);
/// A ShapeNode with the symbol repeated along the ring between the radii around `centre`, one at
/// the top (every arc is cut centred there, so every arc shows a whole symbol in its middle),
/// the others evenly around, pointing outward.
engine::ShapeNode* makeRingMarks(Symbol symbol, engine::Rgb8 colour, float innerRadius, float outerRadius,
                                engine::Vec2 centre);
/// Angles (radians) of the marks along a ring of these radii, the first at π/2.
std::vector<float> markAngles(float innerRadius, float outerRadius);
/// Points across of one mark on a ring this wide.
float markSize(float ringWidth);

/// The mode for this run: the run's own choice (`--shapes`) when set, else the stored setting.
bool isOn();
/// `--shapes`: on for this run, the stored setting unchanged.
void setOnForThisRun(bool on);
/// The menu's switch: stores the opposite of what is on now; the run's own choice ends.
void toggleStored();

/// Texture for a bullet of this colour in shapes mode: the bullet's image with the symbol drawn
/// in, on the shared atlas with the rings (one per colour, kept for the run). Gives the sprite
/// the new texture; does nothing without GL.
void markBulletSprite(engine::Node* bulletImage, int colourIndex, engine::Rgb8 colour);
/// Forgets the bullet textures (tests; the GL context is going away).
void clearBulletCache();

}  // namespace ColourShapes
