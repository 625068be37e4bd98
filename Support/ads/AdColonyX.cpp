/*
 * Defines the metadata strings declared in the header and creates the shared adapter, which is the
 * Android implementation behind the abstract interface.
 */
#include "Support/ads/AdColonyX.h"

#include "Support/jni/AndroidAdColonyX.h"

namespace Advertise {

// These strings are built during static initialization, so initializers of globals in other source
// files must not rely on them being ready.
const std::string AdColonyX::KEY_USER_AGE = "adc_age";
const std::string AdColonyX::KEY_USER_INTERESTS = "adc_interests";
const std::string AdColonyX::KEY_USER_GENDER = "adc_gender";
const std::string AdColonyX::KEY_USER_LATITUDE = "adc_latitude";
const std::string AdColonyX::KEY_USER_LONGITUDE = "adc_longitude";
const std::string AdColonyX::KEY_USER_ANNUAL_HOUSEHOLD_INCOME = "adc_annual_hh_income";
const std::string AdColonyX::KEY_USER_MARITAL_STATUS = "adc_marital";
const std::string AdColonyX::KEY_USER_EDUCATION = "adc_education";
const std::string AdColonyX::KEY_USER_ZIPCODE = "adc_zipcode";
// From here on the strings are metadata values, not keys: they go in the second argument of
// setUserMetadata, paired with the gender, marital status or education key.
const std::string AdColonyX::USER_MALE = "male";
const std::string AdColonyX::USER_FEMALE = "female";
const std::string AdColonyX::USER_SINGLE = "single";
const std::string AdColonyX::USER_MARRIED = "married";
const std::string AdColonyX::USER_EDUCATION_GRADE_SCHOOL = "grade_school";
const std::string AdColonyX::USER_EDUCATION_SOME_HIGH_SCHOOL = "some_high_school";
const std::string AdColonyX::USER_EDUCATION_HIGH_SCHOOL_DIPLOMA = "high_school_diploma";
const std::string AdColonyX::USER_EDUCATION_SOME_COLLEGE = "some_college";
const std::string AdColonyX::USER_EDUCATION_ASSOCIATES_DEGREE = "associates_degree";
const std::string AdColonyX::USER_EDUCATION_BACHELORS_DEGREE = "bachelors_degree";
const std::string AdColonyX::USER_EDUCATION_GRADUATE_DEGREE = "graduate_degree";

std::shared_ptr<AdColonyX> AdColonyX::getInstance() {
    // The heap-held pointer is never deleted, so one reference always remains and the adapter is
    // not destroyed at process exit.
    static auto* instance = new std::shared_ptr<AdColonyX>(std::make_shared<AndroidAdColonyX>());
    return *instance;
}

}  // namespace Advertise
