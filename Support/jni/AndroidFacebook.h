#pragma once
// Facebook through the Java host's com/veltrix/libs/social/FacebookManager. Answers arrive
// through the exports of FacebookManager$Listener.
#include "Support/social/Facebook.h"

namespace Social {

class AndroidFacebook : public Facebook {
public:
    static constexpr const char* JAVA_CLASS = "com/veltrix/libs/social/FacebookManager";

    void start() override;
    void loginWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback finished) override;
    void logout() override;
    bool isLoggedIn() const override;
    std::shared_ptr<UserInfo> getUserInfo() override;
    void shareLink(const std::string& url, const std::string& title, const std::string& caption,
                   const std::string& description, CompletionCallback finished) override;
    bool canInviteFriends() const override;
    void inviteFriends(const std::string& appLink, CompletionCallback finished) override;

    /// The export side: each runs its pending callback once and empties the slot.
    void completeInvite(bool success);
    void completeShare(bool success);
    void completeLogin(const LoginResult& result);

private:
    CompletionCallback inviteCompletion;
    CompletionCallback shareCompletion;
    LoginCallback loginCompletion;
};

}  // namespace Social
