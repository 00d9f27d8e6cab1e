#include "RunLock.h"

#include <windows.h>

#include "product/Product.h"
#include "winlib/AdminLock.h"

namespace uninstall {

namespace {

constexpr winlib::LockPlace kLockPlace = {product::kLockBoundary, product::kLockNamespace,
                                          product::kLockFallbackPrefix};

}  // namespace

LockState RunLock::Take() {
    const winlib::LockTake removal = winlib::TakeAdminLock(kLockPlace, product::kRemovalLockName, removal_);
    if (removal == winlib::LockTake::Blocked) return LockState::Blocked;
    if (removal == winlib::LockTake::Busy) return LockState::RemovalRunning;
    removalOwned_ = true;
    const winlib::LockTake run = winlib::TakeAdminLock(kLockPlace, product::kRunLockName, run_);
    if (run == winlib::LockTake::Blocked) return LockState::Blocked;
    if (run == winlib::LockTake::Busy) return LockState::InstallationRunning;
    runOwned_ = true;
    return LockState::Held;
}

RunLock::~RunLock() {
    if (runOwned_) ReleaseMutex(run_.Get());
    if (removalOwned_) ReleaseMutex(removal_.Get());
}

}  // namespace uninstall
