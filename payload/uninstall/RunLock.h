// One installation or removal at a time. The installer holds the run lock
// while it installs; the uninstaller holds the removal lock and then the run
// lock while it works, from before its question to its closing message. A
// process that ends without letting go (cut off) leaves both free for the
// next one. The locks live where only administrators can make them
// (winlib/AdminLock.h).
#pragma once

#include "winlib/OwnedHandle.h"

namespace uninstall {

enum class LockState {
    Held,                 // this process holds both
    RemovalRunning,       // another uninstaller holds the removal lock
    InstallationRunning,  // the run lock is held by an installer
    Blocked,              // a lock's name is taken by something that is no such lock
};

// Both locks, held until it goes away.
class RunLock {
public:
    RunLock() = default;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;
    ~RunLock();

    // The removal lock first: whoever holds it is an uninstaller, so a run
    // lock held by someone else then is an installer's. A lock that cannot be
    // opened, or that no administrator made, is another program's block.
    LockState Take();

private:
    winlib::Handle removal_, run_;
    bool removalOwned_ = false, runOwned_ = false;
};

}  // namespace uninstall
