#pragma once
// The answer to a social-network login.
#include <string>
#include <vector>

namespace Social {

struct LoginResult {
    /// The errorMessage of a login the player cancelled.
    static const std::string ErrorCancelled;

    bool success = false;
    /// Empty on success.
    std::string errorMessage;
    /// The permissions granted, in the order the network reports them (success only).
    std::vector<std::string> permissions;
};

inline const std::string LoginResult::ErrorCancelled = "Cancelled";

}  // namespace Social
