#include "MusicVolumeControl.h"

namespace Advertise {

namespace {

// Used until an audio engine is attached: it keeps the volume the game set, so silencing and
// restoring stay consistent even before music can play.
class RememberedVolume : public MusicVolumeControl {
public:
    float getBackgroundMusicVolume() const override { return volume_; }
    void setBackgroundMusicVolume(float volume) override { volume_ = volume; }

private:
    float volume_ = 1.0f;
};

std::shared_ptr<MusicVolumeControl>& defaultControl() {
    static std::shared_ptr<MusicVolumeControl> control = std::make_shared<RememberedVolume>();
    return control;
}

}  // namespace

std::shared_ptr<MusicVolumeControl> MusicVolumeControl::getDefault() { return defaultControl(); }

void MusicVolumeControl::setDefault(std::shared_ptr<MusicVolumeControl> control) {
    defaultControl() = control ? std::move(control) : std::make_shared<RememberedVolume>();
}

}  // namespace Advertise
