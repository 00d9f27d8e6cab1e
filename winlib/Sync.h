// A lock and a condition over the system's own primitives (a critical section
// and a condition variable). The standard library's mutex classes would do the
// same, but on this toolchain they bring a thread library and the runtime's
// error classes into the installer, some 80 KiB of it.
#pragma once

#include <windows.h>

namespace winlib {

class CriticalSection {
public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { DeleteCriticalSection(&section_); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }
    CRITICAL_SECTION* Native() { return &section_; }

private:
    CRITICAL_SECTION section_;
};

class ScopedLock {
public:
    explicit ScopedLock(CriticalSection& section) : section_(section) { section_.Enter(); }
    ~ScopedLock() { section_.Leave(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    CriticalSection& section_;
};

class Condition {
public:
    Condition() { InitializeConditionVariable(&condition_); }
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Called with `section` entered; returns with it entered again.
    void Wait(CriticalSection& section) { SleepConditionVariableCS(&condition_, section.Native(), INFINITE); }
    void WakeAll() { WakeAllConditionVariable(&condition_); }

private:
    CONDITION_VARIABLE condition_;
};

}  // namespace winlib
