#pragma once
// What the game's dialogs share: while shown, a listener that claims and swallows every touch,
// so nothing below reacts; a content node scaled down on wide screens; and closing through the
// layout's "Dismiss" timeline, after which the dialog removes itself.
//
//     class RateDialog : public Dialog { ... };   // the layout's root is of the dialog's class
//     dialog->close();                            // plays "Dismiss" once, then leaves the scene
// The layout's "Appear" timeline is its autoplay, so a dialog animates in when it is read.
#include <set>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/RefPtr.h"
#include "engine/core/Node.h"
#include "engine/layout/LayoutMemberAssigner.h"
#include "engine/layout/LayoutReader.h"
#include "engine/layout/LoaderRegistry.h"

namespace engine {
class TouchListener;
}

class Dialog : public engine::Node, public engine::LayoutMemberAssigner {
public:
    static constexpr const char* APPEAR_TIMELINE = "Appear";
    static constexpr const char* DISMISS_TIMELINE = "Dismiss";

    /// Plays "Dismiss" and removes the dialog from its parent when it ends. Later calls do nothing.
    void close();
    bool isClosing() const { return closing_; }

    /// The back key (Escape), heard before the screen below while the dialog is open: what its
    /// close or cancel button does. Answers true when the dialog took the key.
    virtual bool handleBack();

    /// The content's scale on a screen `screenWidthDp` wide: limit / width when wider than the
    /// limit, else 1. An unknown width (0) gives 1.
    static float contentScaleForScreenWidth(float screenWidthDp, float limitDp);
    /// That scale, made smaller where the content (`contentHeight` points tall) would not fit the
    /// visible height (a landscape window): then it fills VISIBLE_HEIGHT_SHARE of that height.
    static float contentScaleForScreen(float screenWidthDp, float limitDp, float contentHeight,
                                       float visibleHeight);
    static constexpr float VISIBLE_HEIGHT_SHARE = 0.96f;

    engine::TouchListener* getTouchListener() const { return listener_.get(); }

    /// Notes which members the layout provided, then lets the dialog bind them (bindMember).
    bool onAssignLayoutMember(engine::Ref* target, const std::string& memberName, engine::Node* node) final;

protected:
    /// Registers the loader of `DialogClass` under `className` and reads `layout` with a fresh
    /// reader: its root as the dialog (autoreleased), or null (logged) when the root is of another
    /// class or the layout is broken.
    template <typename DialogClass>
    static DialogClass* readLayout(const char* className, const char* layout) {
        engine::LoaderRegistry::getShared().registerClass<DialogClass>(className);
        engine::LayoutReader reader;
        engine::Node* root = reader.readFile(layout, nullptr);
        auto* dialog = dynamic_cast<DialogClass*>(root);
        if (root && !dialog) engine::log("WARNING: %s has no root of class \"%s\"", layout, className);
        if (dialog) dialog->logMissingMembers(layout);
        return dialog;
    }

    /// Binds one named member of the dialog's own layout; false when the name is not the dialog's.
    virtual bool bindMember(const std::string& memberName, engine::Node* node) = 0;
    /// The members the layout must provide; each one missing is logged once after reading.
    virtual std::vector<std::string> requiredMembers() const = 0;

    bool init() override;
    /// Scales `content` for the platform's screen width in dp and the visible height (see
    /// contentScaleForScreen).
    static void fitContentToScreen(engine::Node* content, float limitDp);
    /// Runs once, when close() starts.
    virtual void onClosing() {}

private:
    void logMissingMembers(const char* layout) const;

    std::set<std::string> boundMembers_;
    bool closing_ = false;
    engine::RefPtr<engine::TouchListener> listener_;
};
