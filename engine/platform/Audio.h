#pragma once
// Music and sound effects through SDL2_mixer (MP3, OGG, WAV).
//
//     auto& audio = engine::Audio::getInstance();
//     audio.playMusic("Audio/music.mp3", true);
//     audio.playSound("Audio/tap.mp3");
//     audio.playSound("Audio/hum.mp3", {.loop = true, .gain = 0.5f});
// Files are found through the resource search paths. A missing or undecodable file logs one line
// naming it (once per name) and plays nothing. open() with AudioDevice::Silent (headless) uses
// SDL's dummy driver, so everything runs and nothing is heard.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>

namespace engine {

enum class AudioDevice { Default, Silent };

/// How a sound plays. The default value plays it once, as recorded, centred, at full gain.
struct SoundDef {
    bool loop = false;
    /// 1.0 is the recorded speed; others resample the sound (cached per pitch).
    float pitch = 1.0f;
    /// -1 (left) .. 1 (right).
    float pan = 0.0f;
    /// 0..1, on top of the sound volume.
    float gain = 1.0f;
};

class Audio {
public:
    static Audio& getInstance();

    /// Opens the mixer; false with a reason (the game then runs without sound). Calls before
    /// open() are accepted and dropped.
    bool open(AudioDevice device, std::string& error);
    /// Starts open(device) on a thread of its own (start-up does it while the main thread warms
    /// the renderer up); the next open() waits for it and answers as it did, whatever device
    /// that call names. Nothing else may use the Audio until then.
    void startOpening(AudioDevice device);
    void close();
    bool isOpen() const { return open_; }

    // [SECTION] Music (one stream)
    void playMusic(const std::string& file, bool loop);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    bool isMusicPlaying() const;
    /// 0..1.
    void setMusicVolume(float volume);
    float getMusicVolume() const { return musicVolume_; }

    // [SECTION] Sounds
    /// Answers a sound id (0 when nothing plays).
    unsigned playSound(const std::string& file, const SoundDef& how = {});
    void stopSound(unsigned soundId);
    void pauseSound(unsigned soundId);
    void resumeSound(unsigned soundId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();
    /// 0..1, applies to playing and later sounds.
    void setSoundVolume(float volume);
    float getSoundVolume() const { return soundVolume_; }
    /// Decodes ahead of the first play.
    void preloadSound(const std::string& file);
    void unloadSound(const std::string& file);
    /// Sounds decoded so far (pitch variants included).
    size_t getLoadedSoundCount() const { return chunks_.size(); }
    /// A sound as its channel has it now: pan and gain after clamping, the channel's volume
    /// (0..1, gain times the sound volume) and whether it is paused; none once it has stopped.
    struct SoundState {
        float pan = 0, gain = 1, volume = 1;
        bool paused = false;
    };
    std::optional<SoundState> getSoundState(unsigned soundId) const;

private:
    Audio() = default;
    ~Audio();
    bool openNow(AudioDevice device, std::string& error);
    void* loadChunk(const std::string& file, float pitch);
    bool warnMissing(const std::string& file, const char* what);
    int channelOf(unsigned soundId) const;

    bool open_ = false;
    std::thread opening_;  // startOpening's
    bool openingSucceeded_ = false;
    std::string openingError_;
    float musicVolume_ = 1.0f, soundVolume_ = 1.0f;
    void* music_ = nullptr;  // Mix_Music
    std::string musicFile_;
    std::map<std::string, void*> chunks_;    // key: file, or file + "@" + pitch
    std::map<int, unsigned> channelSound_;  // channel → sound id now playing there
    std::map<int, float> channelGain_;
    std::map<int, float> channelPan_;
    std::set<std::string> warned_;
    unsigned nextSoundId_ = 1;
};

}  // namespace engine
