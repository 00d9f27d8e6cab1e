#include "Thread.h"

#include <process.h>

namespace winlib {

bool Thread::Start() {
    // Created suspended, so that the handle is stored before Execute can run
    // (and, with FreeOnTerminate, delete this object).
    const uintptr_t handle = _beginthreadex(nullptr, 0, &Thread::Entry, this, CREATE_SUSPENDED, nullptr);
    if (handle == 0) return false;
    handle_.Reset(reinterpret_cast<HANDLE>(handle));
    ResumeThread(handle_.Get());
    return true;
}

void Thread::WaitFor() {
    if (handle_) WaitForSingleObject(handle_.Get(), INFINITE);
}

unsigned __stdcall Thread::Entry(void* self) {
    Thread* thread = static_cast<Thread*>(self);
    thread->Execute();
    if (thread->FreeOnTerminate) delete thread;
    return 0;
}

}  // namespace winlib
