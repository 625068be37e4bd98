#pragma once
// The answer to a social-network login.
#include <string>
#include <utility>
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

    /// The three answers a network's login gives, the same for every network.
    static LoginResult granted(std::vector<std::string> permissions) { return {true, {}, std::move(permissions)}; }
    static LoginResult failed(std::string error) { return {false, std::move(error), {}}; }
    static LoginResult cancelled() { return {false, ErrorCancelled, {}}; }
};

inline const std::string LoginResult::ErrorCancelled = "Cancelled";

}  // namespace Social
