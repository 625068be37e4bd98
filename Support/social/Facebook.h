#pragma once
// Facebook: log-in with read permissions, link sharing, friend invitations and the logged-in
// player. Every asynchronous answer runs the callback of its request once; a new request of the
// same kind replaces a callback still pending.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/social/SocialLoginResult.h"
#include "Support/social/SocialUserInfo.h"

namespace Social {

class Facebook {
public:
    using LoginCallback = std::function<void(const LoginResult& result)>;
    using CompletionCallback = std::function<void(bool success)>;

    static const std::string PERMISSION_EMAIL;
    static const std::string PERMISSION_PUBLIC_PROFILE;
    static const std::string PERMISSION_USER_FRIENDS;

    /// The process-wide adapter (never destroyed).
    static Facebook* getInstance();

    virtual void start() = 0;
    virtual void loginWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback finished) = 0;
    virtual void logout() = 0;
    virtual bool isLoggedIn() const = 0;
    /// Null when the network cannot be asked.
    virtual std::shared_ptr<UserInfo> getUserInfo() = 0;
    virtual void shareLink(const std::string& url, const std::string& title, const std::string& caption,
                           const std::string& description, CompletionCallback finished) = 0;
    virtual bool canInviteFriends() const = 0;
    virtual void inviteFriends(const std::string& appLink, CompletionCallback finished) = 0;
    virtual ~Facebook() = default;
};

}  // namespace Social
