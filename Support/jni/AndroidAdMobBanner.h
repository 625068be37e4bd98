#pragma once
// An AdMob banner over one com/veltrix/libs/ads/AdMobBanner object, kept by the Java side's
// ObjectKeeper for the life of this adapter.
#include <cstdint>
#include <string>

#include "Support/ads/AdMobBanner.h"

class AndroidAdMobBanner : public Advertise::AdMobBanner {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/ads/AdMobBanner";

    explicit AndroidAdMobBanner(const std::string& adUnitId);
    ~AndroidAdMobBanner() override;
    void remove() override;
    void present(float x, float y, float z) override;

    int64_t getJavaHandle() const { return javaHandle; }

private:
    std::string adUnitId;
    int64_t javaHandle = 0;
};
