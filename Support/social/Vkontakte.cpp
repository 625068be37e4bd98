/*
 * Makes AndroidVkontakte the adapter behind the interface, built on the first getInstance() call.
 */
#include "Support/social/Vkontakte.h"

#include "Support/jni/AndroidVkontakte.h"

namespace Social {

const std::string Vkontakte::PERMISSION_EMAIL = "email";

Vkontakte* Vkontakte::getInstance() {
    static auto* instance = new AndroidVkontakte();
    return instance;
}

}  // namespace Social
