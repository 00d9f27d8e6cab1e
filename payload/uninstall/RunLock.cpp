#include "RunLock.h"

#include <windows.h>

#include "product/Product.h"
#include "Text.h"

namespace uninstall {

namespace {

// Opens or creates the mutex and takes it when no one holds it. A mutex whose
// holder ended without letting go is taken as well.
bool TakeMutex(const char* name, winlib::Handle& mutex) {
    mutex.Reset(CreateMutexW(nullptr, FALSE, Wide(name).c_str()));
    if (!mutex) return false;
    const DWORD wait = WaitForSingleObject(mutex.Get(), 0);
    return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
}

}  // namespace

LockState RunLock::Take() {
    removalOwned_ = TakeMutex(product::kRemovalLockName, removal_);
    if (!removalOwned_) return LockState::RemovalRunning;
    runOwned_ = TakeMutex(product::kRunLockName, run_);
    return runOwned_ ? LockState::Held : LockState::InstallationRunning;
}

RunLock::~RunLock() {
    if (runOwned_) ReleaseMutex(run_.Get());
    if (removalOwned_) ReleaseMutex(removal_.Get());
}

}  // namespace uninstall
