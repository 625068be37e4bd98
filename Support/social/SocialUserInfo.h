#pragma once
// The logged-in player as a social network describes them. What each field holds is the
// network's business (no game code reads them); fields a network does not fill stay empty.
#include <string>

namespace Social {

struct UserInfo {
    std::string field1;
    std::string field2;
    std::string field3;
    std::string field4;
    std::string field5;
};

}  // namespace Social
