// The locks only administrators can make: what a found object under a lock's
// name makes of it (held by a run, free, or another program's block), and the
// owner rule on a table of descriptors. Wine 8 has no private namespaces, so
// there the locks take their fallback names; the squatters below are made
// wherever the locks live.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <thread>

#include "winlib/AdminLock.h"

namespace {

using winlib::LockTake;

const winlib::LockPlace kPlace = {"VQTest.Administrators", "VQTest", "Global\\VQTest.AdminLock."};

TEST(AdminLock, FoundLockCountsOnlyWhenAdministratorsOwnIt) {
    const struct {
        const wchar_t* sddl;
        bool administrators;
    } cases[] = {
        {L"O:BAD:P(A;;GA;;;BA)", true},
        {L"O:SYD:", true},
        {L"O:BUD:P(A;;GA;;;BA)", false},
        {L"O:WDD:", false},
        {L"O:S-1-5-21-1004336348-1177238915-682003330-1001D:", false},  // a user, even an administrator's own
        {L"O:AUD:", false},
        {L"D:P(A;;GA;;;BA)", false},  // no owner at all
    };
    for (const auto& c : cases) {
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1, &descriptor, nullptr))
            << c.sddl;
        EXPECT_EQ(winlib::OwnedByAdministrators(descriptor), c.administrators) << c.sddl;
        LocalFree(descriptor);
    }
    EXPECT_FALSE(winlib::OwnedByAdministrators(nullptr));
}

// A squatter's object under the lock's name, made by this process with a descriptor.
HANDLE Squat(const char* name, const wchar_t* sddl, bool event) {
    const std::wstring full = winlib::AdminLockName(kPlace, name, winlib::AdminLocksArePrivate(kPlace));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (sddl) ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor, FALSE};
    HANDLE object = event ? CreateEventW(sddl ? &attributes : nullptr, TRUE, FALSE, full.c_str())
                          : CreateMutexW(sddl ? &attributes : nullptr, FALSE, full.c_str());
    if (descriptor) LocalFree(descriptor);
    return object;
}

// This process's own user, as SDDL, for an owner that is no group of administrators.
std::wstring OwnUserSddl() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE buffer[256];
    DWORD size = 0;
    std::wstring text;
    wchar_t* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof(buffer), &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &sid)) {
        text = sid;
        LocalFree(sid);
    }
    CloseHandle(token);
    return text;
}

TEST(AdminLock, WhatHoldsTheNameDecides) {
    winlib::Handle lock;
    EXPECT_EQ(winlib::TakeAdminLock(kPlace, "Free", lock), LockTake::Taken);
    ASSERT_TRUE(lock);
    ReleaseMutex(lock.Get());

    // Held by another run: a thread of ours that took it and keeps it.
    {
        HANDLE taken = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread holder([&] {
            winlib::Handle held;
            EXPECT_EQ(winlib::TakeAdminLock(kPlace, "Held", held), LockTake::Taken);
            SetEvent(taken);
            WaitForSingleObject(done, 10000);
            ReleaseMutex(held.Get());
        });
        WaitForSingleObject(taken, 10000);
        winlib::Handle second;
        EXPECT_EQ(winlib::TakeAdminLock(kPlace, "Held", second), LockTake::Busy);
        EXPECT_FALSE(second);
        SetEvent(done);
        holder.join();
        EXPECT_EQ(winlib::TakeAdminLock(kPlace, "Held", second), LockTake::Taken) << "let go";
        ReleaseMutex(second.Get());
        CloseHandle(taken);
        CloseHandle(done);
    }
    // A run cut off: its thread ended without letting go.
    {
        winlib::Handle kept;
        std::thread([&] { EXPECT_EQ(winlib::TakeAdminLock(kPlace, "Abandoned", kept), LockTake::Taken); }).join();
        winlib::Handle next;
        EXPECT_EQ(winlib::TakeAdminLock(kPlace, "Abandoned", next), LockTake::Taken);
        ReleaseMutex(next.Get());
    }

    const std::wstring userOwned = L"O:" + OwnUserSddl() + L"D:(A;;GA;;;WD)";
    const struct {
        const char* what;
        const char* name;
        const wchar_t* sddl;
        bool event;
        LockTake expected;
    } squatters[] = {
        {"an event of the name", "Event", nullptr, true, LockTake::Blocked},
        {"a mutex that shuts everyone out", "DenyAll", L"D:P", false, LockTake::Blocked},
        {"a mutex owned by a user", "UserOwned", userOwned.c_str(), false, LockTake::Blocked},
        {"a mutex with no owner", "NoOwner", nullptr, false, LockTake::Blocked},
        {"a free mutex of administrators", "AdminsFree", L"O:BAD:P(A;;GA;;;BA)(A;;GA;;;SY)", false, LockTake::Taken},
    };
    for (const auto& s : squatters) {
        SCOPED_TRACE(s.what);
        HANDLE squatter = Squat(s.name, s.sddl, s.event);
        ASSERT_NE(squatter, nullptr);
        winlib::Handle taken;
        EXPECT_EQ(winlib::TakeAdminLock(kPlace, s.name, taken), s.expected);
        EXPECT_EQ(static_cast<bool>(taken), s.expected == LockTake::Taken);
        if (taken) ReleaseMutex(taken.Get());
        CloseHandle(squatter);
    }
}

}  // namespace
