#include "engine/platform/Audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/Files.h"

namespace engine {

namespace {

constexpr int kChannels = 16;

/// ALSA writes every step of a failed device search to stderr (eight lines when a machine has no
/// sound card); SDL's own error says the same in one. Silence ALSA's printer if ALSA is loaded.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void quietAlsaErrors() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(ignoreAlsaError);
    // Kept loaded: the handler must stay in place while SDL holds the library.
}

int mixVolume(float fraction) {
    return int(std::lround(std::clamp(fraction, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

/// The chunk resampled so it plays `pitch` times faster (and higher); null when it cannot be.
Mix_Chunk* resampled(const Mix_Chunk* source, float pitch) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16SYS || channels <= 0)
        return nullptr;
    const size_t frameBytes = sizeof(int16_t) * size_t(channels);
    const size_t frames = source->alen / frameBytes;
    const size_t outFrames = size_t(double(frames) / pitch);
    if (frames < 2 || outFrames == 0) return nullptr;
    auto* out = static_cast<int16_t*>(SDL_malloc(outFrames * frameBytes));
    if (!out) return nullptr;
    const auto* in = reinterpret_cast<const int16_t*>(source->abuf);
    for (size_t i = 0; i < outFrames; ++i) {
        const double position = double(i) * pitch;
        const size_t index = std::min(size_t(position), frames - 2);
        const double t = std::min(1.0, position - double(index));
        for (int c = 0; c < channels; ++c) {
            const double a = in[index * channels + c], b = in[(index + 1) * channels + c];
            out[i * channels + c] = int16_t(std::lround(a + (b - a) * t));
        }
    }
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), Uint32(outFrames * frameBytes));
    if (!chunk) {
        SDL_free(out);
        return nullptr;
    }
    chunk->allocated = 1;  // Mix_FreeChunk releases the samples with the chunk
    return chunk;
}

}  // namespace

Audio& Audio::getInstance() {
    static Audio audio;
    return audio;
}

bool Audio::open(AudioDevice device, std::string& error) {
    if (open_) return true;
    auto start = [&](bool silent) -> bool {
        if (silent)
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        else
            quietAlsaErrors();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("cannot start SDL audio: ") + SDL_GetError();
            return false;
        }
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            error = std::string("cannot open the audio device: ") + Mix_GetError();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };
    if (!start(device == AudioDevice::Silent)) {
        if (device == AudioDevice::Silent) return false;
        log("Audio: no sound device (%s); sound is muted", error.c_str());
        if (!start(true)) return false;
    }
    Mix_AllocateChannels(kChannels);
    // Every channel's entry made now (sound id 0: none), so that playing a sound takes no heap.
    for (int channel = 0; channel < kChannels; ++channel) {
        channelSound_[channel] = 0;
        channelGain_[channel] = 1;
        channelPan_[channel] = 0;
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    open_ = true;
    error.clear();
    return true;
}

void Audio::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(static_cast<Mix_Music*>(music_));
    music_ = nullptr;
    musicFile_.clear();
    for (auto& [key, chunk] : chunks_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk));
    chunks_.clear();
    channelSound_.clear();
    channelGain_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

bool Audio::warnMissing(const std::string& file, const char* what) {
    if (warned_.insert(file).second) log("Warning: %s: %s", what, file.c_str());
    return false;
}

// [SECTION] Music

void Audio::playMusic(const std::string& file, bool loop) {
    const std::string path = Files::getInstance()->resolve(file);
    if (path.empty()) {
        warnMissing(file, "sound not found");
        return;
    }
    if (!open_) return;
    if (file != musicFile_ || !music_) {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(static_cast<Mix_Music*>(music_));
        music_ = Mix_LoadMUS(path.c_str());
        musicFile_ = music_ ? file : std::string();
        if (!music_) {
            if (warned_.insert(file).second)
                log("Warning: sound %s cannot be decoded: %s", file.c_str(), Mix_GetError());
            return;
        }
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    Mix_PlayMusic(static_cast<Mix_Music*>(music_), loop ? -1 : 1);
}

void Audio::stopMusic() {
    if (open_) Mix_HaltMusic();
}

void Audio::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void Audio::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

bool Audio::isMusicPlaying() const {
    return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void Audio::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) Mix_VolumeMusic(mixVolume(musicVolume_));
}

// [SECTION] Sounds

void* Audio::loadChunk(const std::string& file, float pitch) {
    const bool plain = std::fabs(pitch - 1.0f) < 1e-3f;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "@%.3f", double(pitch));
    const std::string key = plain ? file : file + suffix;
    if (auto found = chunks_.find(key); found != chunks_.end()) return found->second;
    if (!plain) {
        auto* base = static_cast<Mix_Chunk*>(loadChunk(file, 1.0f));
        if (!base) return nullptr;
        Mix_Chunk* variant = resampled(base, pitch);
        if (!variant) return base;  // plays at the recorded pitch rather than not at all
        chunks_[key] = variant;
        return variant;
    }
    const std::string path = Files::getInstance()->resolve(file);
    if (path.empty()) {
        warnMissing(file, "sound not found");
        return nullptr;
    }
    if (!open_) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        if (warned_.insert(file).second)
            log("Warning: sound %s cannot be decoded: %s", file.c_str(), Mix_GetError());
        return nullptr;
    }
    chunks_[key] = chunk;
    return chunk;
}

unsigned Audio::playSound(const std::string& file, const SoundDef& how) {
    const bool loop = how.loop;
    float pitch = how.pitch;
    float pan = how.pan;
    float gain = how.gain;
    if (!(pitch > 0.05f && pitch < 20.0f)) pitch = 1.0f;
    auto* chunk = static_cast<Mix_Chunk*>(loadChunk(file, pitch));
    if (!chunk || !open_) return 0;
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return 0;  // every channel busy: the effect is dropped
    gain = std::clamp(gain, 0.0f, 1.0f);
    Mix_Volume(channel, mixVolume(gain * soundVolume_));
    pan = std::clamp(pan, -1.0f, 1.0f);
    const auto left = Uint8(std::lround(255 * (pan > 0 ? 1 - pan : 1.0f)));
    const auto right = Uint8(std::lround(255 * (pan < 0 ? 1 + pan : 1.0f)));
    Mix_SetPanning(channel, left, right);
    const unsigned id = nextSoundId_++;
    channelSound_[channel] = id;
    channelGain_[channel] = gain;
    channelPan_[channel] = pan;
    return id;
}

std::optional<Audio::SoundState> Audio::getSoundState(unsigned soundId) const {
    if (!open_) return std::nullopt;
    const int channel = channelOf(soundId);
    if (channel < 0) return std::nullopt;
    SoundState state;
    state.pan = channelPan_.at(channel);
    state.gain = channelGain_.at(channel);
    state.volume = float(Mix_Volume(channel, -1)) / MIX_MAX_VOLUME;
    state.paused = Mix_Paused(channel) != 0;
    return state;
}

int Audio::channelOf(unsigned soundId) const {
    for (auto& [channel, id] : channelSound_)
        if (id == soundId && Mix_Playing(channel)) return channel;
    return -1;
}

void Audio::stopSound(unsigned soundId) {
    if (!open_) return;
    if (int channel = channelOf(soundId); channel >= 0) Mix_HaltChannel(channel);
}

void Audio::pauseSound(unsigned soundId) {
    if (!open_) return;
    if (int channel = channelOf(soundId); channel >= 0) Mix_Pause(channel);
}

void Audio::resumeSound(unsigned soundId) {
    if (!open_) return;
    if (int channel = channelOf(soundId); channel >= 0) Mix_Resume(channel);
}

void Audio::stopAllSounds() {
    if (open_) Mix_HaltChannel(-1);
}

void Audio::pauseAllSounds() {
    if (open_) Mix_Pause(-1);
}

void Audio::resumeAllSounds() {
    if (open_) Mix_Resume(-1);
}

void Audio::setSoundVolume(float volume) {
    soundVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) return;
    for (auto& [channel, gain] : channelGain_) Mix_Volume(channel, mixVolume(gain * soundVolume_));
}

void Audio::preloadSound(const std::string& file) {
    loadChunk(file, 1.0f);
}

void Audio::unloadSound(const std::string& file) {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->first == file || it->first.rfind(file + "@", 0) == 0) {
            auto* chunk = static_cast<Mix_Chunk*>(it->second);
            for (int channel = 0; channel < kChannels; ++channel)
                if (Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
            Mix_FreeChunk(chunk);
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
