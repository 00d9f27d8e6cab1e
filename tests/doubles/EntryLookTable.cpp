// Test double: the look at an entry answers from a table that the test fills
// (a junction, an owner: what Wine cannot make), keyed by the path in any
// letter case; every other path is looked at as the product does, through a
// handle that follows no link, with its owner unknown.
#include <windows.h>

#include <map>
#include <string>

#include "engine/SetupRim.h"
#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"
#include "winlib/TextUtil.h"

namespace testdoubles {

std::string LookKey(std::string path) {
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    CharLowerBuffA(&path[0], static_cast<DWORD>(path.size()));
    return path;
}

std::map<std::string, vq::EntryLook>& EntryLooks() {
    static std::map<std::string, vq::EntryLook> looks;
    return looks;
}

}  // namespace testdoubles

namespace vq {

EntryLook LookAtEntry(const std::string& path) {
    const auto listed = testdoubles::EntryLooks().find(testdoubles::LookKey(path));
    if (listed != testdoubles::EntryLooks().end()) return listed->second;
    EntryLook look;
    const winlib::FileHandle entry =
        winlib::OpenNoFollow(winlib::SystemText(path).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &look.attributes);
    look.opened = entry.Valid();
    return look;
}

}  // namespace vq
