// Test double of the program start: records each token it is handed, as the
// system would see it, and starts nothing.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace launchtest {

struct StartCall {
    std::string program, folder;
    bool elevationKnown = false;
    bool elevated = true;
    bool primary = false;
    bool installersOwn = true;  // the token is the installer's process token
};

extern std::vector<StartCall> calls;

}  // namespace launchtest
