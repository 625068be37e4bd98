#pragma once
// The background-music volume, as the interstitial scheduler sees it: silenced while an
// interstitial is open, restored when it closes. The default control is the engine's audio
// (engine::Audio); tests give the scheduler their own.
#include <memory>

namespace Advertise {

class MusicVolumeControl {
public:
    virtual ~MusicVolumeControl() = default;
    /// 0 (silent) to 1 (full).
    virtual float getMusicVolume() const = 0;
    virtual void setMusicVolume(float volume) = 0;

    /// The control schedulers use unless given another; never null.
    static std::shared_ptr<MusicVolumeControl> getDefault();
    /// Replaces the default (null restores the built-in one).
    static void setDefault(std::shared_ptr<MusicVolumeControl> control);
};

}  // namespace Advertise
