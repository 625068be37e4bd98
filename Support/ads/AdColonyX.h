/*
 * Abstract interface through which callers reach the ad network without depending on the Android
 * class behind it. Callers take the shared adapter from getInstance and address videos and rewards
 * by zone. The only state kept at this level is the default interstitial zone; everything else is
 * left to the implementation.
 */
#pragma once
// The AdColony ad network (not wired by the game): rewarded videos by zone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Advertise {

class AdColonyX {
public:
    using RewardedCallback = std::function<void(bool rewarded)>;

    // User-metadata keys and values the SDK understands.
    static const std::string KEY_USER_AGE;
    static const std::string KEY_USER_INTERESTS;
    static const std::string KEY_USER_GENDER;
    static const std::string KEY_USER_LATITUDE;
    static const std::string KEY_USER_LONGITUDE;
    static const std::string KEY_USER_ANNUAL_HOUSEHOLD_INCOME;
    static const std::string KEY_USER_MARITAL_STATUS;
    static const std::string KEY_USER_EDUCATION;
    static const std::string KEY_USER_ZIPCODE;
    // Values for setUserMetadata start here; the constants above are its keys.
    static const std::string USER_MALE;
    static const std::string USER_FEMALE;
    static const std::string USER_SINGLE;
    static const std::string USER_MARRIED;
    static const std::string USER_EDUCATION_GRADE_SCHOOL;
    static const std::string USER_EDUCATION_SOME_HIGH_SCHOOL;
    static const std::string USER_EDUCATION_HIGH_SCHOOL_DIPLOMA;
    static const std::string USER_EDUCATION_SOME_COLLEGE;
    static const std::string USER_EDUCATION_ASSOCIATES_DEGREE;
    static const std::string USER_EDUCATION_BACHELORS_DEGREE;
    static const std::string USER_EDUCATION_GRADUATE_DEGREE;

    /// The process-wide adapter, created on first use.
    static std::shared_ptr<AdColonyX> getInstance();

    // Virtual so that deleting an implementation through a pointer to this interface runs the
    // derived destructor.
    virtual ~AdColonyX() = default;
    virtual void start(const std::string& appId, const std::vector<std::string>& zoneIds, bool flag) = 0;
    virtual bool isVirtualCurrencyRewardAvailableForZone(const std::string& zone) = 0;
    virtual int getVirtualCurrencyRewardsAvailableTodayForZone(const std::string& zone) = 0;
    virtual std::string getVirtualCurrencyNameForZone(const std::string& zone) = 0;
    virtual int getVirtualCurrencyRewardAmountForZone(const std::string& zone) = 0;
    virtual void playRewardedVideoForZone(const std::string& zone, RewardedCallback finished) = 0;
    virtual void setUserMetadata(const std::string& key, const std::string& value) = 0;
    // Only stores the zone, with no check that it was among the zoneIds given to start. An
    // override must still update the field, or getDefaultInterstitialZoneId keeps answering the
    // old zone.
    virtual void setDefaultInterstitialZoneID(const std::string& zone) { defaultInterstitialZoneId = zone; }

    // The reference points into the adapter, so a later setDefaultInterstitialZoneID changes what
    // it reads; copy the string to keep the old one.
    const std::string& getDefaultInterstitialZoneId() const { return defaultInterstitialZoneId; }

protected:
    // Empty until a default zone is set.
    std::string defaultInterstitialZoneId;
};

}  // namespace Advertise
