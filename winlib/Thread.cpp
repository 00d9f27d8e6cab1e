#include "Thread.h"

#include <process.h>

namespace winlib {

bool Thread::Start(unsigned stackReserve) {
    // Null when none is active; held (counted) until the thread has activated it.
    if (!GetCurrentActCtx(&activationContext_)) activationContext_ = nullptr;
    // Created suspended, so that the handle is stored before Execute can run
    // (and, with FreeOnTerminate, delete this object).
    const unsigned flags = CREATE_SUSPENDED | (stackReserve ? STACK_SIZE_PARAM_IS_A_RESERVATION : 0);
    const uintptr_t handle = _beginthreadex(nullptr, stackReserve, &Thread::Entry, this, flags, nullptr);
    if (handle == 0) {
        if (activationContext_) ReleaseActCtx(activationContext_);
        activationContext_ = nullptr;
        return false;
    }
    handle_.Reset(reinterpret_cast<HANDLE>(handle));
    ResumeThread(handle_.Get());
    return true;
}

void Thread::WaitFor() {
    if (handle_) WaitForSingleObject(handle_.Get(), INFINITE);
}

unsigned __stdcall Thread::Entry(void* self) {
    Thread* thread = static_cast<Thread*>(self);
    const HANDLE context = thread->activationContext_;
    thread->activationContext_ = nullptr;
    ULONG_PTR cookie = 0;
    const bool active = context && ActivateActCtx(context, &cookie);
    thread->Execute();
    if (thread->FreeOnTerminate) delete thread;
    if (active) DeactivateActCtx(0, cookie);
    if (context) ReleaseActCtx(context);
    return 0;
}

}  // namespace winlib
