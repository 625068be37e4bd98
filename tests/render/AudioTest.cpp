// Audio through SDL_mixer on SDL's dummy device: everything plays, nothing is heard.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/platform/Audio.h"
#include "engine/platform/Files.h"

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Files::getInstance()->setResourceRoot(testing_support::resourcesDir());
        engine::Files::getInstance()->setSearchPaths({RINGSHOT_SOURCE_DIR "/tests/render/data", ""});
        std::string error;
        ASSERT_TRUE(audio().open(engine::AudioDevice::Silent, error)) << error;
    }
    void TearDown() override {
        audio().close();
        engine::Files::getInstance()->setSearchPaths({""});
    }
    static engine::Audio& audio() { return engine::Audio::getInstance(); }
};

TEST_F(AudioTest, EffectsPlayWithPitchPanAndGain) {
    struct Case {
        const char* name;
        float pitch, pan, gain;
    };
    const Case cases[] = {
        {"as recorded", 1.0f, 0.0f, 1.0f},
        {"higher, left, quieter", 1.5f, -1.0f, 0.5f},
        {"lower, right", 0.75f, 0.8f, 1.0f},
        {"out-of-range values are clamped", 1.0f, 7.0f, 3.0f},
    };
    for (const Case& c : cases) {
        unsigned id = audio().playEffect("beep.mp3", false, c.pitch, c.pan, c.gain);
        EXPECT_NE(id, 0u) << c.name;
    }
    // One decoded sound plus one resampled copy per pitch other than 1.
    EXPECT_EQ(audio().getLoadedEffectCount(), 3u);
    audio().stopAllEffects();
}

TEST_F(AudioTest, EffectIdsAreDistinctAndStoppable) {
    unsigned a = audio().playEffect("beep.mp3", true);
    unsigned b = audio().playEffect("beep.mp3", true);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    audio().stopEffect(a);
    audio().pauseEffect(b);
    audio().resumeEffect(b);
    audio().stopEffect(b);
    audio().stopEffect(12345);  // unknown ids are ignored
}

TEST_F(AudioTest, MusicPausesResumesAndKeepsItsVolume) {
    audio().playBackgroundMusic("beep.mp3", true);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().pauseBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    audio().resumeBackgroundMusic();
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    audio().setBackgroundMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 0.25f);
    audio().setBackgroundMusicVolume(4.0f);
    EXPECT_FLOAT_EQ(audio().getBackgroundMusicVolume(), 1.0f);
    audio().setEffectsVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio().getEffectsVolume(), 0.0f);
    audio().setEffectsVolume(1.0f);
    audio().stopBackgroundMusic();
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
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
    for (const Case& c : cases) {
        testing_support::LogCapture log;
        EXPECT_EQ(audio().playEffect(c.file), 0u) << c.name;
        EXPECT_EQ(audio().playEffect(c.file), 0u) << c.name;
        EXPECT_EQ(log.count(c.logged), 1u) << c.name;
        EXPECT_EQ(log.lines.size(), 1u) << c.name;
    }
    testing_support::LogCapture log;
    audio().playBackgroundMusic("Audio/no_such_music.mp3", true);
    EXPECT_FALSE(audio().isBackgroundMusicPlaying());
    EXPECT_EQ(log.count("Audio/no_such_music.mp3"), 1u);
}

}  // namespace
