/*
 * Opens a window or offscreen surface through SDL with a GLES 2 context, turns SDL's events into
 * calls on the touch input and the app, and shows what the renderer drew. Opening picks a driver,
 * creates window and context together, then makes the context current and hands the renderer its
 * frame. Frame size, design size and fit policy meet in applyDesignResolution(), which has to run
 * again when one of them changes, because the app's visible size, the projection and the pixel
 * conversion come from it. In a running loop, events are polled first, the scene is drawn, and
 * present() comes last.
 */
#include "engine/platform/Display.h"

#include <GLES2/gl2.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/core/App.h"
#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/StatsLabel.h"

namespace engine {

namespace {

// Looks only at the environment and contacts no server, so a stale DISPLAY still counts as
// reachable. open() covers that case in Auto mode by falling back once the window fails.
bool displayReachable() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

void setContextAttributes(const GLContextAttributes& attributes, bool withDepthStencil) {
    // These attributes are global to SDL and stay set between attempts, so each attempt starts
    // from the defaults. They have to be set before SDL_CreateWindow(), which picks the pixel
    // format from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attributes.red);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attributes.green);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attributes.blue);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attributes.alpha);
    // SDL treats the sizes as minimums, so 0 also accepts a format without the buffer. With the
    // default attributes the first attempt asks for 24 and 8 bits, the second for 0 and 0.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, withDepthStencil ? attributes.depth : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, withDepthStencil ? attributes.stencil : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

/// Whether to draw offscreen: asked for, or (in Auto mode with no driver forced) no display.
bool wantsOffscreen(const DisplayConfig& config) {
    if (config.mode == DisplayMode::Offscreen) return true;
    // A non-empty SDL_VIDEODRIVER counts as a choice already made: the display test is skipped and
    // SDL starts the driver it names.
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (config.mode != DisplayMode::Auto || (forced && *forced) || displayReachable()) return false;
    log("Display: no display found; drawing to the offscreen surface");
    return true;
}

/// A GLES 2 window and context, with depth and stencil when the driver has them.
bool createWindowAndContext(const DisplayConfig& config, const GLContextAttributes& attributes, Uint32 flags,
                            SDL_Window*& window, SDL_GLContext& context) {
    // The window is made afresh for the second attempt, since its pixel format is fixed at
    // creation and cannot drop depth and stencil afterwards.
    for (bool depthStencil : {true, false}) {
        setContextAttributes(attributes, depthStencil);
        window = SDL_CreateWindow(config.viewName.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  config.width, config.height, flags);
        if (!window) continue;
        context = SDL_GL_CreateContext(window);
        if (context) return true;
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    // Both attempts destroyed what they made and window is null again, so the caller has only the
    // video subsystem left to shut down.
    return false;
}

}  // namespace

Display& Display::getInstance() {
    static Display display;
    return display;
}

bool Display::openWindow(bool offscreen, std::string& reason) {
    if (SDL_VideoInit(offscreen ? "offscreen" : nullptr) != 0) {
        reason = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    // Asks SDL which driver really started: SDL_VIDEODRIVER=offscreen gives an offscreen surface
    // even when the parameter is false.
    offscreen_ = std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") == 0;
    Uint32 flags =
        SDL_WINDOW_OPENGL | (offscreen_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    if (!createWindowAndContext(config_, attributes_, flags, window, context)) {
        // The error text is copied before SDL_VideoQuit(), which could replace it.
        reason = std::string("cannot create a GLES 2 context: ") + SDL_GetError();
        SDL_VideoQuit();
        return false;
    }
    // The members are set only once window and context both exist, so isOpen(), which tests
    // window_ alone, also vouches for the context.
    window_ = window;
    context_ = context;
    return true;
}

bool Display::open(const DisplayConfig& config, std::string& error) {
    if (isOpen()) {
        error = "the display is already open";
        return false;
    }
    config_ = config;
    if (config.width <= 0 || config.height <= 0) {
        error = "the window size must be positive";
        return false;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as fingers
    // The opposite direction: a mouse click is not repeated as a finger, so it reaches the input
    // only through mouseEvent().
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    const bool wantOffscreen = wantsOffscreen(config);
    std::string reason;
    if (!openWindow(wantOffscreen, reason)) {
        // Only Auto gets a second try, and only if the first was not already offscreen. Window
        // mode means a window or an error.
        if (wantOffscreen || config.mode == DisplayMode::Window) {
            error = reason;
            return false;
        }
        log("Display: no window (%s); drawing to the offscreen surface", reason.c_str());
        if (!openWindow(true, reason)) {
            error = reason;
            return false;
        }
    }
    startDrawing();
    return true;
}

// Needs window_ and context_ from openWindow(). The context becomes current first, because the
// swap interval applies to the current context and the renderer is told of a context it can use.
void Display::startDrawing() {
    auto* window = static_cast<SDL_Window*>(window_);
    SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context_));
    // An offscreen surface has no screen refresh to wait for, so vsync is left off there whatever
    // the configuration says.
    SDL_GL_SetSwapInterval(config_.vsync && !offscreen_ ? 1 : 0);
    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(window, &drawableWidth, &drawableHeight);
    if (drawableWidth <= 0 || drawableHeight <= 0) SDL_GetWindowSize(window, &drawableWidth, &drawableHeight);
    frameSize_ = Size(float(drawableWidth), float(drawableHeight));

    Renderer& renderer = Renderer::getInstance();
    renderer.contextCreated();
    renderer.setFrameOverlay(&StatsLabel::getInstance());
    App::getInstance().setFrameRenderer(&renderer);
    // Comes last, when isOpen() is true and frameSize_ is measured, so the scale uses real pixels
    // instead of the configured size.
    applyDesignResolution();
}

// The renderer is told while its context still exists, and the context goes before its window.
// Clearing window_ makes a second call return at once.
void Display::close() {
    if (!isOpen()) return;
    Renderer::getInstance().contextWillBeDestroyed();
    // Another frame renderer installed in the meantime is left in place.
    if (App::getInstance().getFrameRenderer() == &Renderer::getInstance())
        App::getInstance().setFrameRenderer(nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    context_ = window_ = nullptr;
    SDL_VideoQuit();
}

void Display::setDesignSize(float width, float height, FitPolicy policy) {
    ENGINE_ASSERT(width > 0 && height > 0, "the design resolution must be positive");
    // Checked before storing, because applyDesignResolution() divides by both sizes. The old
    // design size and policy stay in force.
    if (width <= 0 || height <= 0) return;
    designSize_ = Size(width, height);
    policy_ = policy;
    applyDesignResolution();
}

// Before open() the configured size stands in for the frame, so setDesignSize() may be called
// early; startDrawing() repeats the calculation with the measured size.
void Display::applyDesignResolution() {
    const Size frame = isOpen() ? frameSize_ : Size(float(config_.width), float(config_.height));
    Size visible = designSize_;
    switch (policy_) {
        // A 640 × 1136 frame with a 320 × 480 design gives scale 2 and a visible area of 320 ×
        // 568.
        case FitPolicy::FixedWidth:
            scaleX_ = scaleY_ = frame.width / designSize_.width;
            visible = Size(designSize_.width, frame.height / scaleY_);
            break;
        // A 1280 × 960 frame with the same design gives scale 2 and a visible area of 640 × 480.
        case FitPolicy::FixedHeight:
            scaleX_ = scaleY_ = frame.height / designSize_.height;
            visible = Size(frame.width / scaleX_, designSize_.height);
            break;
        // The visible area stays the design size, and the axes may scale differently: a 960 × 960
        // frame gives 3 across and 2 up, so circles become ovals.
        case FitPolicy::ExactFit:
            scaleX_ = frame.width / designSize_.width;
            scaleY_ = frame.height / designSize_.height;
            break;
        // The smaller scale wins, so neither side is cropped: 1280 × 960 gives min(4, 2) = 2 and
        // shows 640 × 480 points.
        case FitPolicy::WholeDesign:
            scaleX_ = scaleY_ = std::min(frame.width / designSize_.width, frame.height / designSize_.height);
            visible = Size(frame.width / scaleX_, frame.height / scaleY_);
            break;
    }
    // Both receive the same visible size, so layout and projection agree on how many points the
    // frame holds.
    App::getInstance().setDesignSize(visible);
    Renderer::getInstance().setScreen(frame, visible);
}

// At scale 2 in a 640 × 960 frame, pixel (100, 200) becomes (50, 380): the y axis is flipped in
// pixels first, then scaled.
Vec2 Display::convertPixelToDesign(float pixelX, float pixelY) const {
    return Vec2(pixelX / scaleX_, (frameSize_.height - pixelY) / scaleY_);
}

namespace {

/// Mouse coordinates are in window units; the frame may have more pixels (HiDPI).
struct WindowToPixels {
    // An axis keeps 1 when SDL reports its window size as 0, which avoids dividing by zero in
    // pollEvents().
    float x = 1, y = 1;
};

// Only the left button counts as a touch. Events marked SDL_TOUCH_MOUSEID are SDL's mouse copies
// of a touch and are dropped, since fingerEvent() delivers the touch itself.
void mouseEvent(const SDL_Event& event, const WindowToPixels& toPixels, TouchInput& input) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
            input.mouseButton(event.type == SDL_MOUSEBUTTONDOWN, event.button.x * toPixels.x,
                              event.button.y * toPixels.y);
            return;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            input.mouseMotion(event.motion.x * toPixels.x, event.motion.y * toPixels.y);
            return;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
            int x = 0, y = 0;
            // A wheel event's x and y are scroll amounts, so the pointer position is asked for
            // separately.
            SDL_GetMouseState(&x, &y);
            // With flipped scrolling SDL reports the opposite sign; negating it gives the input
            // one meaning for both settings.
            const float notches =
                float(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
            input.mouseWheel(x * toPixels.x, y * toPixels.y, notches);
            return;
        }
    }
}

// SDL gives finger positions as fractions of the window, 0 to 1, so they are passed on without the
// pixel scale used for the mouse.
void fingerEvent(const SDL_Event& event, TouchInput& input) {
    auto phase = event.type == SDL_FINGERDOWN ? EventTouch::Phase::Began
                 : event.type == SDL_FINGERUP ? EventTouch::Phase::Ended
                                              : EventTouch::Phase::Moved;
    input.finger(phase, int64_t(event.tfinger.fingerId), event.tfinger.x, event.tfinger.y);
}

// Key repeats are ignored, so holding Escape sends one back press instead of a stream of them.
void keyEvent(const SDL_Event& event) {
    // One back event, as Android's back key: the screen or dialog on top decides.
    if ((event.key.keysym.sym == SDLK_ESCAPE || event.key.keysym.sym == SDLK_AC_BACK) && !event.key.repeat)
        App::getInstance().pressBack();
}

}  // namespace

void Display::windowEvent(int event) {
    auto* window = static_cast<SDL_Window*>(window_);
    // Minimised or out of focus, the game pauses (as an Android app does behind another); back in
    // focus it resumes.
    if (event == SDL_WINDOWEVENT_MINIMIZED || event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // A button or finger released while another window has the focus may not be reported here,
        // so touch state is reset before pausing.
        TouchInput::getInstance().reset();
        App::getInstance().enterBackground();
    } else if (event == SDL_WINDOWEVENT_RESTORED || event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        // Focus can change while the window is still minimised; the game resumes only when it can
        // be seen. Minimising and losing focus may both arrive, so the app can be told the same
        // thing twice in a row.
        if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED)) App::getInstance().enterForeground();
    } else if (event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        int w = 0, h = 0;
        // The drawable size is queried because the event carries window units, which are fewer
        // than the pixels on a HiDPI screen.
        SDL_GL_GetDrawableSize(window, &w, &h);
        // An empty size is ignored, keeping the last usable frame and scales that are not zero.
        if (w > 0 && h > 0) {
            frameSize_ = Size(float(w), float(h));
            applyDesignResolution();
        }
    }
}

bool Display::pollEvents() {
    if (!isOpen()) return false;
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(window_), &windowWidth, &windowHeight);
    WindowToPixels toPixels;
    // A 640-wide window with a 1280-pixel frame gives 2, so a click at x = 100 lands on pixel 200.
    if (windowWidth > 0) toPixels.x = frameSize_.width / windowWidth;
    if (windowHeight > 0) toPixels.y = frameSize_.height / windowHeight;
    TouchInput& input = TouchInput::getInstance();
    bool keepRunning = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                // Quitting only sets the flag; the events still queued are handled before false is
                // returned.
                keepRunning = false;
                break;
            case SDL_KEYDOWN:
                keyEvent(event);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEWHEEL:
                mouseEvent(event, toPixels, input);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                fingerEvent(event, input);
                break;
            case SDL_WINDOWEVENT:
                windowEvent(event.window.event);
                break;
            default:
                break;
        }
    }
    return keepRunning;
}

void Display::present() {
    if (!isOpen()) return;
    // Drawing still held by the renderer has to reach the back buffer before the swap, or it would
    // miss this frame.
    Renderer::getInstance().flush();
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

// Call it before present(): the back buffer is read, and its content is not guaranteed after a
// swap. A closed display gives an empty image.
Image Display::captureFrame() const {
    if (!isOpen()) return Image();
    Renderer::getInstance().flush();
    const int width = int(frameSize_.width), height = int(frameSize_.height);
    Image image(width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.getPixels().data());
    // glReadPixels() starts at the bottom row, while the image keeps its top row first.
    image.flipVertically();
    auto& pixels = image.getPixels();
    // Alpha is each fourth byte, starting at index 3. Blending can leave it below 255, which would
    // make parts of the picture see-through.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return image;
}

}  // namespace engine
