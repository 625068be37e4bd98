#pragma once
// VKontakte: log-in, sharing, the player's profile, and whether the player's country is one where
// the network is offered. Every asynchronous answer runs the callback of its request once; a new
// request of the same kind replaces a callback still pending.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/social/SocialLoginResult.h"
#include "Support/social/SocialUserInfo.h"

namespace Social {

class Vkontakte {
public:
    using LoginCallback = std::function<void(const LoginResult& result)>;
    using CompletionCallback = std::function<void(bool success)>;
    using UserInfoCallback = std::function<void(std::shared_ptr<UserInfo> user)>;

    static const std::string PERMISSION_EMAIL;

    /// The process-wide adapter (never destroyed).
    static Vkontakte* getInstance();

    /// The Java side holds its own application id; this one is not passed on.
    virtual void startWithAppId(const std::string& appId) = 0;
    virtual void loginWithPermissions(const std::vector<std::string>& permissions, LoginCallback finished) = 0;
    virtual void logout() = 0;
    virtual bool isLoggedIn() const = 0;
    virtual void requestUserInfo(UserInfoCallback finished) = 0;
    virtual void share(const std::string& text, const std::string& title, const std::string& url,
                       CompletionCallback finished) = 0;
    virtual bool isVkCountry() const = 0;
    virtual ~Vkontakte() = default;
};

}  // namespace Social
