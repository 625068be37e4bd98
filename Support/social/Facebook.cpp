/*
 * Fills in the interface's permission names and ties it to AndroidFacebook, which the first
 * getInstance() call builds and later calls share.
 */
#include "Support/social/Facebook.h"

#include "Support/jni/AndroidFacebook.h"

namespace Social {

const std::string Facebook::PERMISSION_EMAIL = "email";
const std::string Facebook::PERMISSION_PUBLIC_PROFILE = "public_profile";
const std::string Facebook::PERMISSION_USER_FRIENDS = "user_friends";

Facebook* Facebook::getInstance() {
    static auto* instance = new AndroidFacebook();
    return instance;
}

}  // namespace Social
