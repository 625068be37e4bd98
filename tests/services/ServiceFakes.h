/*
 * Lets ad logic run in tests without a network or a real advert: a test sets the starting state,
 * the code under test calls the interfaces, and the test reads back counters, volume changes or
 * settings answers. An interstitial takes its after-load status inside load() itself, with no
 * delay. Showing one just stores the callback, so the caller hears of the closing when the test
 * calls close().
 */
#pragma once
// Recording stand-ins for the service interfaces.
#include <string>
#include <vector>

#include "Support/ads/AdsSettings.h"
#include "Support/ads/Interstitial.h"
#include "Support/ads/MusicVolumeControl.h"
#include "engine/base/Variant.h"

namespace service_fakes {

class FakeInterstitial : public Advertise::Interstitial {
public:
    explicit FakeInterstitial(Status initial, Status afterLoad = Status::Ready) : status(initial), loaded(afterLoad) {}
    void load() override {
        ++loads;
        status = loaded;
    }
    void present(Callback closed) override {
        ++presents;
        pending = std::move(closed);
    }
    Status getCurrentStatus() const override { return status; }
    /// The ad network reports the interstitial closed.
    void close() {
        // The callback is moved out before it runs, so one that presents again can store a new
        // callback without losing it, and a second close() does nothing.
        if (auto callback = std::exchange(pending, nullptr)) callback();
    }

    Status status;
    Status loaded;
    int loads = 0;
    int presents = 0;
    Callback pending;
};

/// Settings answering from a map, with the settings class's own default of 5 events.
class MapSettings : public Advertise::AdsSettings {
public:
    explicit MapSettings(engine::VariantMap values) : values_(std::move(values)) {}
    int getInterstitialMinEventsCount() const override {
        const engine::Variant value = getValueForKeyPath({"ads_settings", "interstitial_min_events_count"});
        return value.isNull() ? 5 : value.asInt();
    }
    engine::Variant getValueForKeyPath(const std::vector<std::string>& keyPath) const override {
        const engine::VariantMap* map = &values_;
        for (size_t i = 0; i < keyPath.size(); ++i) {
            const engine::Variant& value = map->at(keyPath[i]);
            if (i + 1 == keyPath.size()) return value;
            // A path that runs through a plain value, or an empty path, ends in Null.
            if (!value.isMap()) return engine::Variant::Null;
            map = &value.asMap();
        }
        return engine::Variant::Null;
    }

private:
    engine::VariantMap values_;
};

class FakeMusic : public Advertise::MusicVolumeControl {
public:
    float getMusicVolume() const override { return volume; }
    void setMusicVolume(float value) override {
        volume = value;
        changes.push_back(value);
    }
    float volume = 1.0f;
    std::vector<float> changes;
};

}  // namespace service_fakes
