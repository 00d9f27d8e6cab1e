#include "Thread.h"

#include <process.h>

namespace winlib {

Thread::~Thread() {
    if (handle_) CloseHandle(handle_);
}

bool Thread::Start() {
    // Created suspended, so that the handle is stored before Execute can run
    // (and, with FreeOnTerminate, delete this object).
    const uintptr_t handle = _beginthreadex(nullptr, 0, &Thread::Entry, this, CREATE_SUSPENDED, nullptr);
    if (handle == 0) return false;
    handle_ = reinterpret_cast<HANDLE>(handle);
    ResumeThread(handle_);
    return true;
}

void Thread::WaitFor() {
    if (handle_) WaitForSingleObject(handle_, INFINITE);
}

unsigned __stdcall Thread::Entry(void* self) {
    Thread* thread = static_cast<Thread*>(self);
    thread->Execute();
    if (thread->FreeOnTerminate) delete thread;
    return 0;
}

}  // namespace winlib
