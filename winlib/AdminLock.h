// Named locks that only administrators can make: the mutexes through which
// two elevated programs keep to one run at a time. A mutex in the session's
// or the machine's namespace ("Global\...") can be made first by any process
// of any user, with a descriptor that shuts everyone out, or as an event of
// the same name; the lock would then read as held for ever. These live in a
// private namespace whose boundary holds the Administrators group, which only
// a process with administrator rights can create or open; the namespace and
// each mutex carry a descriptor that grants Administrators and SYSTEM alone.
//
// Where the system has no private namespaces (Wine 8 has none), the locks
// fall back to a name of their own in the global namespace with the same
// descriptor, and a lock found there that is no such lock (it cannot be
// opened, is of another kind, or is owned by neither Administrators nor
// SYSTEM) is reported as blocked, never as a run that holds it.
#pragma once

#include <windows.h>

#include <string>

#include "winlib/OwnedHandle.h"

namespace winlib {

// Where a product's locks live. ASCII names. A process has one such place:
// the first call makes or opens its namespace and holds it until the end.
struct LockPlace {
    const char* boundary;        // the name of the namespace's boundary descriptor
    const char* alias;           // the namespace's alias: a lock is alias + "\" + name
    const char* fallbackPrefix;  // without private namespaces: prefix + name
};

enum class LockTake {
    Taken,    // this process holds it now (also when its holder ended without letting go)
    Busy,     // another run of an administrator holds it
    Blocked,  // the name is taken by something that is no such lock
};

// Takes the lock `name` when no one holds it; `mutex` keeps it for the caller,
// who lets go with ReleaseMutex.
LockTake TakeAdminLock(const LockPlace& place, const char* name, Handle& mutex);

// The full name of a lock: in the private namespace or the fallback's.
std::wstring AdminLockName(const LockPlace& place, const char* name, bool privateNamespace);

// True where the locks live in the private namespace (the system has one and
// it could be created or opened); false where they fall back.
bool AdminLocksArePrivate(const LockPlace& place);

// Whether a lock found under the name is one that an administrator made: its
// owner is the Administrators group or SYSTEM. (An elevated process names
// Administrators as the owner of its locks.)
bool OwnedByAdministrators(PSECURITY_DESCRIPTOR descriptor);

}  // namespace winlib
