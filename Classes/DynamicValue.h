#pragma once
// A float of a level that may change: read it any time; a tap (`touch`) or the passing of time
// (`update`) may advance it. Level parsing creates the values and everyone who uses one shares it
// through std::shared_ptr, so the orbit driver and the physics world advance the same object.
// Main thread only.

class DynamicValue {
public:
    virtual ~DynamicValue();
    /// A tap happened. Does nothing unless the kind of value reacts to taps.
    virtual void touch();
    /// `dt` seconds have passed. Does nothing unless the kind of value changes with time.
    virtual void update(float dt);
    /// The current value.
    virtual float getFloatValue() const = 0;
};
