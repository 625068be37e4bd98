/*
 * Plays one music track and up to 16 overlapping sounds through SDL_mixer, whose functions are
 * bound at run time. Opening happens in openNow, either directly or on the thread of startOpening,
 * whose result open() collects; without a sound device it falls back to SDL's dummy driver. Sounds
 * are decoded once into chunks_, keyed by file and pitch, and playSound answers an id that later
 * calls turn back into a channel through channelOf. The mixer's function pointers are null before
 * the first opening, so calls check open_ or rely on chunks_ being empty while closed.
 */
#include "engine/platform/Audio.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "engine/base/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/RuntimeLibrary.h"

namespace engine {

namespace {

/// SDL_mixer, opened at the first Audio::open instead of linked:
/// with the decoders and sound servers under it, linking cost every start about 10 ms before main.
struct Mixer {
    // decltype takes the signature from the SDL_mixer header without referring to the symbol, so
    // nothing has to be linked. The members stay null until openMixer binds them.
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&Mix_Init) Init = nullptr;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_VolumeMusic) VolumeMusic = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_HaltMusic) HaltMusic = nullptr;
    decltype(&Mix_FreeMusic) FreeMusic = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_Quit) Quit = nullptr;
    decltype(&Mix_LoadMUS) LoadMUS = nullptr;
    decltype(&Mix_PlayMusic) PlayMusic = nullptr;
    decltype(&Mix_PauseMusic) PauseMusic = nullptr;
    decltype(&Mix_ResumeMusic) ResumeMusic = nullptr;
    decltype(&Mix_PlayingMusic) PlayingMusic = nullptr;
    decltype(&Mix_PausedMusic) PausedMusic = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_SetPanning) SetPanning = nullptr;
    decltype(&Mix_Paused) Paused = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_Pause) Pause = nullptr;
    decltype(&Mix_Resume) Resume = nullptr;
    decltype(&Mix_GetChunk) GetChunk = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
};
Mixer mixer;  // filled once, before the first open

/// Empty when SDL_mixer is open and complete; else why not. Thread-safe: the first caller loads.
const std::string& openMixer() {
    // The initialiser of a local static runs once, so a failure is remembered too: later calls
    // answer the same problem without trying again.
    static const std::string problem = [] {
        RuntimeLibrary library("libSDL2_mixer-2.0.so.0");
        library.bind(mixer.QuerySpec, "Mix_QuerySpec");
        library.bind(mixer.QuickLoad_RAW, "Mix_QuickLoad_RAW");
        library.bind(mixer.Init, "Mix_Init");
        library.bind(mixer.OpenAudio, "Mix_OpenAudio");
        library.bind(mixer.AllocateChannels, "Mix_AllocateChannels");
        library.bind(mixer.VolumeMusic, "Mix_VolumeMusic");
        library.bind(mixer.HaltChannel, "Mix_HaltChannel");
        library.bind(mixer.HaltMusic, "Mix_HaltMusic");
        library.bind(mixer.FreeMusic, "Mix_FreeMusic");
        library.bind(mixer.FreeChunk, "Mix_FreeChunk");
        library.bind(mixer.CloseAudio, "Mix_CloseAudio");
        library.bind(mixer.Quit, "Mix_Quit");
        library.bind(mixer.LoadMUS, "Mix_LoadMUS");
        library.bind(mixer.PlayMusic, "Mix_PlayMusic");
        library.bind(mixer.PauseMusic, "Mix_PauseMusic");
        library.bind(mixer.ResumeMusic, "Mix_ResumeMusic");
        library.bind(mixer.PlayingMusic, "Mix_PlayingMusic");
        library.bind(mixer.PausedMusic, "Mix_PausedMusic");
        library.bind(mixer.Volume, "Mix_Volume");
        library.bind(mixer.SetPanning, "Mix_SetPanning");
        library.bind(mixer.Paused, "Mix_Paused");
        library.bind(mixer.Playing, "Mix_Playing");
        library.bind(mixer.Pause, "Mix_Pause");
        library.bind(mixer.Resume, "Mix_Resume");
        library.bind(mixer.GetChunk, "Mix_GetChunk");
        library.bind(mixer.LoadWAV_RW, "Mix_LoadWAV_RW");
        library.bind(mixer.PlayChannelTimed, "Mix_PlayChannelTimed");
        return library.problem();
    }();
    return problem;
}

// Sounds that can play at once. Music has its own stream in SDL_mixer and takes none of these.
constexpr int kChannels = 16;

/// ALSA writes every step of a failed device search to stderr (eight lines when a machine has no
/// sound card); SDL's own error says the same in one. Silence ALSA's printer if ALSA is loaded.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Has to run before SDL_InitSubSystem, since the device search that prints the errors happens in
// there.
void quietAlsaErrors() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // RTLD_NOLOAD only finds a copy already in the process. Failing that, the library is loaded
    // here, and a later load of it by SDL shares this copy together with its handler.
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!alsa) alsa = dlopen("libasound.so.2", RTLD_LAZY);
    if (!alsa) return;
    auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set) set(ignoreAlsaError);
    // Kept loaded: the handler must stay in place while SDL holds the library.
}

// Maps 0..1 to SDL_mixer's 0..128, so 0.5 gives 64. The clamp also matters because SDL_mixer takes
// a negative volume as a query and would change nothing.
int mixVolume(float fraction) {
    return int(std::lround(std::clamp(fraction, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

/// The chunk resampled so it plays `pitch` times faster (and higher); null when it cannot be.
Mix_Chunk* resampled(const Mix_Chunk* source, float pitch) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // Decoded chunks are in the device's format, so that format tells how to read the samples; the
    // interpolation below works on 16-bit ones only.
    if (!mixer.QuerySpec(&frequency, &format, &channels) || format != AUDIO_S16SYS || channels <= 0)
        return nullptr;
    const size_t frameBytes = sizeof(int16_t) * size_t(channels);
    const size_t frames = source->alen / frameBytes;
    // 44100 frames at pitch 2 become 22050, and at pitch 0.5 they become 88200.
    const size_t outFrames = size_t(double(frames) / pitch);
    // Interpolation reads a pair of frames, and `frames - 2` below would wrap around for a shorter
    // source.
    if (frames < 2 || outFrames == 0) return nullptr;
    // SDL's allocator, because Mix_FreeChunk will release this buffer.
    auto* out = static_cast<int16_t*>(SDL_malloc(outFrames * frameBytes));
    if (!out) return nullptr;
    const auto* in = reinterpret_cast<const int16_t*>(source->abuf);
    for (size_t i = 0; i < outFrames; ++i) {
        const double position = double(i) * pitch;
        // Stops at the last pair. With 4 frames at pitch 0.5, output frame 7 lies at position 3.5:
        // index becomes 2 and t is capped at 1, which repeats the last frame instead of reading
        // past the end.
        const size_t index = std::min(size_t(position), frames - 2);
        const double t = std::min(1.0, position - double(index));
        for (int c = 0; c < channels; ++c) {
            // Channels are interleaved, so the same channel's next sample is `channels` entries
            // further on.
            const double a = in[index * channels + c], b = in[(index + 1) * channels + c];
            out[i * channels + c] = int16_t(std::lround(a + (b - a) * t));
        }
    }
    // Wraps the buffer without copying it; until this succeeds the buffer is still ours to free.
    Mix_Chunk* chunk = mixer.QuickLoad_RAW(reinterpret_cast<Uint8*>(out), Uint32(outFrames * frameBytes));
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

Audio::~Audio() {
    // Destroying a std::thread that is still joinable terminates the program, and the thread also
    // writes to this object.
    if (opening_.joinable()) opening_.join();
}

void Audio::startOpening(AudioDevice device) {
    if (open_ || opening_.joinable()) return;
    // The outcome waits in openingSucceeded_ and openingError_ until open() joins the thread; the
    // join makes those writes visible to the caller.
    opening_ = std::thread([this, device] { openingSucceeded_ = openNow(device, openingError_); });
}

bool Audio::open(AudioDevice device, std::string& error) {
    // A background attempt decides the answer, and the device passed to this call is not used.
    // Once joined, later calls go to openNow.
    if (opening_.joinable()) {
        opening_.join();
        error = openingError_;
        return openingSucceeded_;
    }
    return openNow(device, error);
}

bool Audio::openNow(AudioDevice device, std::string& error) {
    if (open_) return true;
    if (const std::string& problem = openMixer(); !problem.empty()) {
        error = problem;
        return false;
    }
    // One attempt at starting SDL audio and the mixer; it fills `error` and undoes its own SDL
    // initialisation when the device cannot be opened.
    auto start = [&](bool silent) -> bool {
        if (silent)
            // A hint, not the environment: this may run beside threads that read the environment.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        else
            quietAlsaErrors();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("cannot start SDL audio: ") + SDL_GetError();
            return false;
        }
        mixer.Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        // 44100 Hz, 16-bit, stereo, in buffers of 1024 frames, about 23 ms each. The 16-bit format
        // is what `resampled` needs.
        if (mixer.OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
            error = std::string("cannot open the audio device: ") + SDL_GetError();
            // Without this the audio subsystem would stay initialised, and the silent retry would
            // not pick its driver anew from the hint.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        return true;
    };
    // A failed real device is retried with the dummy driver, so callers still get sound ids and
    // states, only nothing is heard. A failed silent start has nothing left to fall back on.
    if (!start(device == AudioDevice::Silent)) {
        if (device == AudioDevice::Silent) return false;
        log("Audio: no sound device (%s); sound is muted", error.c_str());
        if (!start(true)) return false;
    }
    mixer.AllocateChannels(kChannels);
    // Every channel's entry made now (sound id 0: none), so that playing a sound takes no heap.
    for (int channel = 0; channel < kChannels; ++channel) {
        channelSound_[channel] = 0;
        channelGain_[channel] = 1;
        channelPan_[channel] = 0;
    }
    // setMusicVolume only stores its value while closed; it takes effect here.
    mixer.VolumeMusic(mixVolume(musicVolume_));
    open_ = true;
    error.clear();
    return true;
}

// Playback stops first, then music and chunks are freed while the mixer is still open, and only
// then is the device closed. The cached chunks are gone afterwards, so sounds are decoded again
// after reopening.
void Audio::close() {
    if (!open_) return;
    mixer.HaltChannel(-1);
    mixer.HaltMusic();
    if (music_) mixer.FreeMusic(static_cast<Mix_Music*>(music_));
    music_ = nullptr;
    musicFile_.clear();
    for (auto& [key, chunk] : chunks_) mixer.FreeChunk(static_cast<Mix_Chunk*>(chunk));
    chunks_.clear();
    channelSound_.clear();
    channelGain_.clear();
    mixer.CloseAudio();
    mixer.Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

// Logs a file once. warned_ is shared with the decoding failures, so a file gets one warning in
// all, whichever problem came first.
bool Audio::warnMissing(const std::string& file, const char* what) {
    if (warned_.insert(file).second) log("Warning: %s: %s", what, file.c_str());
    return false;
}

// [SECTION] Music

void Audio::playMusic(const std::string& file, bool loop) {
    const std::string path = Files::getInstance()->resolve(file);
    // Looked up before open_ is checked, so a missing file is reported even while audio is closed.
    if (path.empty()) {
        warnMissing(file, "sound not found");
        return;
    }
    if (!open_) return;
    // Asking for the file already loaded skips the decoding and starts it again from the
    // beginning.
    if (file != musicFile_ || !music_) {
        mixer.HaltMusic();
        if (music_) mixer.FreeMusic(static_cast<Mix_Music*>(music_));
        music_ = mixer.LoadMUS(path.c_str());
        // Left empty on failure, so it names a file only while music_ holds that file's music.
        musicFile_ = music_ ? file : std::string();
        if (!music_) {
            if (warned_.insert(file).second)
                log("Warning: sound %s cannot be decoded: %s", file.c_str(), SDL_GetError());
            return;
        }
    }
    mixer.VolumeMusic(mixVolume(musicVolume_));
    // For music the count is the number of plays, so 1 means once; for the sounds in playSound it
    // is the number of repeats, where 0 means once.
    mixer.PlayMusic(static_cast<Mix_Music*>(music_), loop ? -1 : 1);
}

void Audio::stopMusic() {
    if (open_) mixer.HaltMusic();
}

void Audio::pauseMusic() {
    if (open_) mixer.PauseMusic();
}

void Audio::resumeMusic() {
    if (open_) mixer.ResumeMusic();
}

bool Audio::isMusicPlaying() const {
    // SDL_mixer counts paused music as playing, hence the second test.
    return open_ && mixer.PlayingMusic() && !mixer.PausedMusic();
}

void Audio::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (open_) mixer.VolumeMusic(mixVolume(musicVolume_));
}

// [SECTION] Sounds

void* Audio::loadChunk(const std::string& file, float pitch) {
    const bool plain = std::fabs(pitch - 1.0f) < 1e-3f;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "@%.3f", double(pitch));
    const std::string key = plain ? file : file + suffix;
    if (auto found = chunks_.find(key); found != chunks_.end()) return found->second;
    if (!plain) {
        // Recurses one level at most, since pitch 1 is always plain. The base chunk stays cached
        // for other pitches.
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
    // The final 1 hands the opened file to SDL_mixer, which closes it whether or not decoding
    // works.
    Mix_Chunk* chunk = mixer.LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
    if (!chunk) {
        if (warned_.insert(file).second)
            log("Warning: sound %s cannot be decoded: %s", file.c_str(), SDL_GetError());
        return nullptr;
    }
    // chunks_ owns the chunk; the pointer answered is valid until unloadSound or close.
    chunks_[key] = chunk;
    return chunk;
}

unsigned Audio::playSound(const std::string& file, const SoundDef& how) {
    const bool loop = how.loop;
    float pitch = how.pitch;
    float pan = how.pan;
    float gain = how.gain;
    // Written as a negated range so that NaN also falls back to 1; a pitch of 0 would otherwise
    // divide by zero in `resampled`.
    if (!(pitch > 0.05f && pitch < 20.0f)) pitch = 1.0f;
    auto* chunk = static_cast<Mix_Chunk*>(loadChunk(file, pitch));
    if (!chunk || !open_) return 0;
    // The first -1 asks for any free channel, the last one sets no time limit.
    const int channel = mixer.PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
    if (channel < 0) return 0;  // every channel busy: the effect is dropped
    gain = std::clamp(gain, 0.0f, 1.0f);
    // Gain and overall volume multiply: 0.5 at a sound volume of 0.8 is 0.4, or 51 of 128.
    mixer.Volume(channel, mixVolume(gain * soundVolume_));
    pan = std::clamp(pan, -1.0f, 1.0f);
    // Panning only lowers the far side: pan 0.5 gives left 128 and right 255, and pan 0 leaves
    // both at 255.
    const auto left = Uint8(std::lround(255 * (pan > 0 ? 1 - pan : 1.0f)));
    const auto right = Uint8(std::lround(255 * (pan < 0 ? 1 + pan : 1.0f)));
    mixer.SetPanning(channel, left, right);
    const unsigned id = nextSoundId_++;
    // Overwrites the id of the sound that used this channel before, so that older id no longer
    // finds a channel.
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
    // A volume of -1 reads the channel's level without changing it. This is gain times sound
    // volume as SDL_mixer rounded it, while `gain` is the sound's own.
    state.volume = float(mixer.Volume(channel, -1)) / MIX_MAX_VOLUME;
    state.paused = mixer.Paused(channel) != 0;
    return state;
}

// Ids stay in the table after their sound ends, so the channel must also be playing. SDL_mixer
// counts a paused channel as playing, which lets resumeSound find it.
int Audio::channelOf(unsigned soundId) const {
    for (auto& [channel, id] : channelSound_)
        if (id == soundId && mixer.Playing(channel)) return channel;
    return -1;
}

void Audio::stopSound(unsigned soundId) {
    if (!open_) return;
    // An id whose sound has ended finds no channel and the call does nothing; pausing and resuming
    // work the same way.
    if (int channel = channelOf(soundId); channel >= 0) mixer.HaltChannel(channel);
}

void Audio::pauseSound(unsigned soundId) {
    if (!open_) return;
    if (int channel = channelOf(soundId); channel >= 0) mixer.Pause(channel);
}

void Audio::resumeSound(unsigned soundId) {
    if (!open_) return;
    if (int channel = channelOf(soundId); channel >= 0) mixer.Resume(channel);
}

void Audio::stopAllSounds() {
    // Channel -1 stands for all channels, here and in the two methods below; music is not
    // affected.
    if (open_) mixer.HaltChannel(-1);
}

void Audio::pauseAllSounds() {
    if (open_) mixer.Pause(-1);
}

void Audio::resumeAllSounds() {
    if (open_) mixer.Resume(-1);
}

void Audio::setSoundVolume(float volume) {
    soundVolume_ = std::clamp(volume, 0.0f, 1.0f);
    if (!open_) return;
    // Starts from each channel's own gain, not its current level, so repeated changes do not build
    // up.
    for (auto& [channel, gain] : channelGain_) mixer.Volume(channel, mixVolume(gain * soundVolume_));
}

void Audio::preloadSound(const std::string& file) {
    // Decoding now spares the first playSound the wait. The result is dropped because the chunk
    // stays in chunks_; while audio is closed nothing is cached.
    loadChunk(file, 1.0f);
}

void Audio::unloadSound(const std::string& file) {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
        if (it->first == file || it->first.rfind(file + "@", 0) == 0) {
            auto* chunk = static_cast<Mix_Chunk*>(it->second);
            // Channels that hold this chunk are stopped before its samples are released.
            for (int channel = 0; channel < kChannels; ++channel)
                if (mixer.GetChunk(channel) == chunk) mixer.HaltChannel(channel);
            mixer.FreeChunk(chunk);
            // erase answers the following entry, so the loop steps forward itself only when
            // nothing was removed.
            it = chunks_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine
