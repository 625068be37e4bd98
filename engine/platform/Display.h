#pragma once
// The GL view: an SDL2 window with a GLES 2 context, or SDL's offscreen driver with a Mesa
// EGL/GLES context when there is no display (or --headless).
//
//     std::string error;
//     if (!engine::Display::getInstance().open({.mode = DisplayMode::Auto, .width = 640, .height = 960},
//     error))
//         return fail(error);
//     display.setDesignSize(320, 480, FitPolicy::FixedWidth);  // window size 320 × 480
//     while (display.pollEvents()) { app.stepFrame(dt); display.present(); }
// Auto falls back to the offscreen surface with a one-line notice when no window can be made.
#include <string>

#include "engine/base/Geometry.h"
#include "engine/render/Image.h"

namespace engine {

enum class DisplayMode {
    /// A window when a display is reachable, otherwise the offscreen surface.
    Auto,
    Window,
    Offscreen,
};

enum class FitPolicy {
    /// Scales by the frame width; the visible height in points follows the frame's shape.
    FixedWidth,
    /// Scales by the frame height; the visible width follows.
    FixedHeight,
    /// Stretches the design size over the frame.
    ExactFit,
    /// The whole design box always shows: as FixedWidth while the frame is at least as tall as
    /// the design's shape (phones held upright), as FixedHeight when it is wider (landscape
    /// windows), so the extra room goes to whichever side has it.
    WholeDesign,
};

/// Bits per channel of the default framebuffer.
struct GLContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

struct DisplayConfig {
    DisplayMode mode = DisplayMode::Auto;
    /// Window or surface size in pixels.
    int width = 640, height = 960;
    /// The window title (the GL view's name).
    std::string viewName = "Ringshot";
    bool vsync = true;
};

class Display {
public:
    static Display& getInstance();

    /// Takes effect at the next open().
    void setGLContextAttributes(const GLContextAttributes& attributes) { attributes_ = attributes; }
    const GLContextAttributes& getGLContextAttributes() const { return attributes_; }

    /// Opens the window or surface and makes its context current; installs the renderer as the
    /// App's frame renderer. False with a one-line reason in `error`.
    bool open(const DisplayConfig& config, std::string& error);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    bool isOffscreen() const { return offscreen_; }
    const std::string& getViewName() const { return config_.viewName; }

    /// The drawable size in pixels.
    Size getFrameSize() const { return frameSize_; }
    /// Sets the design size and policy; updates the App's window size and the projection.
    void setDesignSize(float width, float height, FitPolicy policy);
    Size designSize() const { return designSize_; }
    FitPolicy getFitPolicy() const { return policy_; }
    /// Pixels per design point along each axis.
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// Window pixels (origin top-left, y down) to design points (origin bottom-left, y up).
    Vec2 convertPixelToDesign(float pixelX, float pixelY) const;

    /// Handles pending window, mouse and touch events (touches go to the App's event dispatcher);
    /// false once the user asked to quit.
    bool pollEvents();
    /// Shows the frame (swaps buffers).
    void present();
    /// The default framebuffer as drawn so far (top row first, alpha forced opaque).
    Image captureFrame() const;

private:
    Display() = default;
    void applyDesignResolution();
    /// The window and its context on the offscreen or the default driver; false with `reason`.
    bool openWindow(bool offscreen, std::string& reason);
    /// Makes the context current and hands the renderer its frame.
    void startDrawing();
    /// Window events: focus and minimising pause the game, a new size re-applies the design.
    void windowEvent(int event);

    GLContextAttributes attributes_;
    DisplayConfig config_;
    void* window_ = nullptr;   // SDL_Window
    void* context_ = nullptr;  // SDL_GLContext
    bool offscreen_ = false;
    Size frameSize_;
    Size designSize_{320, 480};
    FitPolicy policy_ = FitPolicy::FixedWidth;
    float scaleX_ = 1, scaleY_ = 1;
};

}  // namespace engine
