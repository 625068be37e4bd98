#pragma once
// An AdMob interstitial over one com/veltrix/libs/ads/AdMobInterstitial object. The Java object
// gets this adapter's address as its native handle and hands it back with each completion; the
// export only accepts addresses of adapters that are still alive.
#include <cstdint>
#include <string>

#include "Support/ads/AdMobInterstitial.h"

class AndroidAdMobInterstitial : public Advertise::AdMobInterstitial {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/ads/AdMobInterstitial";

    explicit AndroidAdMobInterstitial(const std::string& adUnitId);
    ~AndroidAdMobInterstitial() override;
    void load() override;
    void present(Callback closed) override;
    Status getCurrentStatus() const override;

    int64_t getJavaHandle() const { return javaHandle; }
    /// This adapter's address as the Java side knows it (sign-extended to 64 bits).
    int64_t getNativeHandle() const;
    /// Runs the pending close callback once and empties the slot.
    void completeInterstitial();
    /// The live adapter with this native handle, or null (a stale or forged handle).
    static AndroidAdMobInterstitial* fromNativeHandle(int64_t nativeHandle);

private:
    std::string adUnitId;
    Callback interstitialCompletion;
    int64_t javaHandle = 0;
};
