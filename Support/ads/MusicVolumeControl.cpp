#include "Support/ads/MusicVolumeControl.h"

#include "engine/platform/Audio.h"

namespace Advertise {

namespace {

// The engine's background music. Its volume is kept even while the mixer is closed (headless),
// so silencing and restoring stay consistent there too.
class EngineMusicVolume : public MusicVolumeControl {
public:
    float getMusicVolume() const override { return engine::Audio::getInstance().getMusicVolume(); }
    void setMusicVolume(float volume) override {
        engine::Audio::getInstance().setMusicVolume(volume);
    }
};

std::shared_ptr<MusicVolumeControl>& defaultControl() {
    static auto* control = new std::shared_ptr<MusicVolumeControl>(std::make_shared<EngineMusicVolume>());
    return *control;
}

}  // namespace

std::shared_ptr<MusicVolumeControl> MusicVolumeControl::getDefault() { return defaultControl(); }

void MusicVolumeControl::setDefault(std::shared_ptr<MusicVolumeControl> control) {
    defaultControl() = control ? std::move(control) : std::make_shared<EngineMusicVolume>();
}

}  // namespace Advertise
