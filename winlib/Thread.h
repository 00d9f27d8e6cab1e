// A thread that runs one object's Execute: the layer's stand-in for a framework's
// thread class. Start begins the thread, WaitFor waits for its end. When Execute
// has set FreeOnTerminate, the thread deletes its own object once Execute has
// returned; nobody may then wait for it or delete it. No suspension, no
// priorities, no synchronised calls into the main thread. The new thread runs
// in the activation context that was active where Start was called (the
// binding of common controls 6, winlib/CommonControls.h), so its windows look
// like the creator's.
#pragma once

#include "winlib/OwnedHandle.h"

namespace winlib {

class Thread {
public:
    Thread() = default;
    virtual ~Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts Execute on a new thread, with `stackReserve` bytes of address
    // space for its stack (0: the program's default); false when the system
    // refuses one.
    bool Start(unsigned stackReserve = 0);
    // Waits until Execute has returned (only for an object that does not free itself).
    void WaitFor();

protected:
    virtual void Execute() = 0;

    // Written by Execute on its own thread and read there after Execute returns.
    bool FreeOnTerminate = false;

private:
    static unsigned __stdcall Entry(void* self);

    Handle handle_;
    HANDLE activationContext_ = nullptr;  // the creator's, held until the thread has taken it
};

}  // namespace winlib
