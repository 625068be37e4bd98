#pragma once
// A banner advertising provider (AdsManager holds one).
namespace Advertise {

class Banner {
public:
    virtual ~Banner() = default;
    virtual void remove() = 0;
    /// The three numbers are handed to the ad network unchanged; the game passes (0.5, 0, 0).
    virtual void present(float x, float y, float z) = 0;
};

}  // namespace Advertise
