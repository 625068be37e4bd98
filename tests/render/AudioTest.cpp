// Audio through SDL_mixer on SDL's dummy device: everything plays, nothing is heard.
#include <gtest/gtest.h>

#include <optional>

#include "engine/platform/Audio.h"
#include "engine/platform/Files.h"
#include "tests/TestSupport.h"

namespace {

// Opens the silent device before each test and closes it afterwards. The audio and file objects
// are singletons that outlive a test, so a test that changes a volume sets it back itself.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
        engine::Files::getInstance()->setSearchFolders({RINGSHOT_SOURCE_DIR "/tests/render/data", ""});
        std::string error;
        // A failed open is fatal here: GoogleTest then skips the test body but still runs
        // TearDown, so close() is also called when opening has failed.
        ASSERT_TRUE(audio().open(engine::AudioDevice::Silent, error)) << error;
    }
    void TearDown() override {
        audio().close();
        // Takes the test data folder out of the search again for the tests that follow.
        engine::Files::getInstance()->setSearchFolders({""});
    }
    static engine::Audio& audio() { return engine::Audio::getInstance(); }
};

TEST_F(AudioTest, EffectsPlayWithPitchPanAndGain) {
    struct Case {
        const char* name;
        float pitch, pan, gain;
        // What the sound should report for the values above once pan is held to -1..1 and gain to
        // 0..1: a pan of 7 is heard as 1, a gain of -3 as 0.
        float heardPan, heardGain;
    };
    // Three rows share pitch 1 and with it one decoded sound, while 1.5 and 0.75 each need a
    // resampled copy; this gives the count of three after the loop. A row with a new pitch changes
    // that count.
    const Case cases[] = {
        {"as recorded", 1.0f, 0.0f, 1.0f, 0.0f, 1.0f},
        {"higher, left, quieter", 1.5f, -1.0f, 0.5f, -1.0f, 0.5f},
        {"lower, right", 0.75f, 0.8f, 1.0f, 0.8f, 1.0f},
        {"out-of-range values are clamped above", 1.0f, 7.0f, 3.0f, 1.0f, 1.0f},
        {"out-of-range values are clamped below", 1.0f, -7.0f, -3.0f, -1.0f, 0.0f},
    };
    audio().setSoundVolume(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looped, so the sound is still on its channel when it is looked at.
        unsigned id = audio().playSound("beep.mp3", {.loop = true, .pitch = c.pitch, .pan = c.pan, .gain = c.gain});
        // An id of 0 means that nothing was played.
        ASSERT_NE(id, 0u);
        const std::optional<engine::Audio::SoundState> state = audio().getSoundState(id);
        ASSERT_TRUE(state.has_value());
        EXPECT_FLOAT_EQ(state->pan, c.heardPan);
        EXPECT_FLOAT_EQ(state->gain, c.heardGain);
        // The volume is the sound's own gain times the volume set for all sounds: 0.5 * 0.5 = 0.25
        // in the quieter case. SDL_mixer keeps volumes in whole steps of 1/128, so the result may
        // be off by up to one step.
        EXPECT_NEAR(state->volume, c.heardGain * 0.5f, 1.0f / 128);
        EXPECT_FALSE(state->paused);
    }
    // One decoded sound plus one resampled copy per pitch other than 1.
    EXPECT_EQ(audio().getLoadedSoundCount(), 3u);
    // Looped sounds would not end by themselves.
    audio().stopAllSounds();
    audio().setSoundVolume(1.0f);
}

TEST_F(AudioTest, EffectIdsAreDistinctAndStoppable) {
    // Both calls play the same file at the same time, so an id stands for one playing of a sound,
    // not for its file. Looping keeps either from ending before it is checked.
    unsigned a = audio().playSound("beep.mp3", {.loop = true});
    unsigned b = audio().playSound("beep.mp3", {.loop = true});
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    ASSERT_TRUE(audio().getSoundState(a).has_value());
    ASSERT_TRUE(audio().getSoundState(b).has_value());
    audio().stopSound(a);
    EXPECT_FALSE(audio().getSoundState(a).has_value()) << "a stopped sound leaves its channel";
    ASSERT_TRUE(audio().getSoundState(b).has_value()) << "stopping one sound leaves the other playing";
    // A paused sound keeps its channel: its state can still be read, unlike that of a stopped one.
    audio().pauseSound(b);
    ASSERT_TRUE(audio().getSoundState(b).has_value());
    EXPECT_TRUE(audio().getSoundState(b)->paused);
    audio().resumeSound(b);
    ASSERT_TRUE(audio().getSoundState(b).has_value());
    EXPECT_FALSE(audio().getSoundState(b)->paused);
    audio().stopSound(12345);  // unknown ids are ignored
    EXPECT_TRUE(audio().getSoundState(b).has_value());
    audio().stopSound(b);
    EXPECT_FALSE(audio().getSoundState(b).has_value());
}

TEST_F(AudioTest, MusicPausesResumesAndKeepsItsVolume) {
    audio().playMusic("beep.mp3", true);
    EXPECT_TRUE(audio().isMusicPlaying());
    audio().pauseMusic();
    // Paused music counts as not playing, yet resumeMusic takes it up again without another
    // playMusic.
    EXPECT_FALSE(audio().isMusicPlaying());
    audio().resumeMusic();
    EXPECT_TRUE(audio().isMusicPlaying());
    audio().setMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(audio().getMusicVolume(), 0.25f);
    // Both volumes are held to 0..1: 4 reads back as 1 here, and -1 as 0 below. That leaves the
    // music volume at 1, so only the sound volume has to be set back at the end.
    audio().setMusicVolume(4.0f);
    EXPECT_FLOAT_EQ(audio().getMusicVolume(), 1.0f);
    audio().setSoundVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio().getSoundVolume(), 0.0f);
    audio().setSoundVolume(1.0f);
    audio().stopMusic();
    EXPECT_FALSE(audio().isMusicPlaying());
}

TEST_F(AudioTest, MissingOrBrokenSoundLogsOneLineAndPlaysNothing) {
    struct Case {
        const char* name;
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"missing effect", "Audio/no_such_sound.mp3", "sound not found: Audio/no_such_sound.mp3"},
        {"not audio at all", "broken.mp3", "sound broken.mp3 cannot be decoded"},
    };
    // Each file is asked for twice: both calls return 0, but the failure is logged just once. A
    // fresh capture per case keeps the counts apart, and the total of one line rules out other
    // messages beside the expected one.
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        EXPECT_EQ(audio().playSound(c.file), 0u) << c.name;
        EXPECT_EQ(audio().playSound(c.file), 0u) << c.name;
        EXPECT_EQ(log.count(c.logged), 1u) << c.name;
        EXPECT_EQ(log.lines.size(), 1u) << c.name;
    }
    testing_support::LogCapture log;
    audio().playMusic("Audio/no_such_music.mp3", true);
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_EQ(log.count("Audio/no_such_music.mp3"), 1u);
}

}  // namespace

// Does without the AudioTest fixture, whose SetUp would already have opened the device.
TEST(AudioOpeningTest, OpeningStartedAheadIsWhatTheNextOpenAnswers) {
    engine::Audio& audio = engine::Audio::getInstance();
    audio.close();
    // Started on its own thread for the silent device; the next open names another device and
    // still gets the silent one, opened, with no error.
    audio.startOpening(engine::AudioDevice::Silent);
    // Filled beforehand, so that the check for an empty string below shows that a successful open
    // clears an old message.
    std::string error = "left from before";
    {
        testing_support::LogCapture log;
        EXPECT_TRUE(audio.open(engine::AudioDevice::Default, error));
        // Where the machine has no sound device, opening the default one would say so.
        EXPECT_FALSE(log.contains("Audio: no sound device"));
    }
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_TRUE(audio.isOpen());
    // Once answered, a later opening is an ordinary one again.
    audio.close();
    EXPECT_TRUE(audio.open(engine::AudioDevice::Silent, error)) << error;
    audio.close();
}
