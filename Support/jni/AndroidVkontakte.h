#pragma once
// VKontakte through the Java host's com/veltrix/libs/social/VkManager. Answers arrive through the
// exports of VkManager$Listener.
#include "Support/social/Vkontakte.h"

namespace Social {

class AndroidVkontakte : public Vkontakte {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/social/VkManager";

    void startWithAppId(const std::string& appId) override;
    void loginWithPermissions(const std::vector<std::string>& permissions, LoginCallback finished) override;
    void logout() override;
    bool isLoggedIn() const override;
    void requestUserInfo(UserInfoCallback finished) override;
    void share(const std::string& text, const std::string& title, const std::string& url,
               CompletionCallback finished) override;
    bool isVkCountry() const override;

    /// The export side: each runs its pending callback once and empties the slot.
    void completeLogin(const LoginResult& result);
    void completeShare(bool success);
    void completeUserInfo(std::shared_ptr<UserInfo> user);

private:
    LoginCallback loginCompletion;
    CompletionCallback shareCompletion;
    UserInfoCallback userInfoCompletion;
};

}  // namespace Social
