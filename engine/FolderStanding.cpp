#include "FolderStanding.h"

#include <aclapi.h>

#include <string>
#include <vector>

#include "VQPayloadTable.h"
#include "driver/Commons.h"
#include "engine/SetupRim.h"
#include "product/Product.h"
#include "winlib/FolderRights.h"
#include "winlib/OwnedHandle.h"
#include "winlib/SafeDelete.h"
#include "winlib/Security.h"
#include "winlib/TextUtil.h"

namespace vq {

namespace {

using winlib::SystemText;

// The open folder the user chose to go on into (Yes), without its final "\";
// whatever lies below it is as open as it.
std::string acceptedOpenFolder;

bool AtOrBelow(const std::string& folder, const std::string& above) {
    if (above.empty() || folder.size() < above.size()) return false;
    const std::wstring wideFolder = SystemText(folder).c_str();
    const std::wstring wideAbove = SystemText(above).c_str();
    if (wideFolder.size() < wideAbove.size() ||
        CompareStringOrdinal(wideFolder.c_str(), static_cast<int>(wideAbove.size()), wideAbove.c_str(),
                             static_cast<int>(wideAbove.size()), TRUE) != CSTR_EQUAL) {
        return false;
    }
    return wideFolder.size() == wideAbove.size() || wideAbove.back() == L'\\' ||
           wideFolder[wideAbove.size()] == L'\\';
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool EndsWithName(const std::wstring& name, const std::wstring& end) {
    return name.size() > end.size() && SameName(name.substr(name.size() - end.size()), end);
}

bool IsProductFileName(const std::wstring& name) {
    for (const vqpayload::File& file : vqpayload::kFiles) {
        const std::wstring own = winlib::OwnText(file.name).c_str();
        if (SameName(name, own) || SameName(name, L"~" + own)) return true;
    }
    return false;
}

// The entries of `folder` by name, without "." and "..", each with its
// attributes; false when the folder cannot be listed.
template <typename Visit>
bool ForEachEntry(const std::wstring& folder, Visit visit) {
    WIN32_FIND_DATAW entry;
    winlib::FindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        visit(name, entry.dwFileAttributes);
    } while (FindNextFileW(find.Get(), &entry));
    return true;
}

std::wstring WideFolder(const std::string& folder) {
    return SystemText(StripTrailingBackslash(folder)).c_str();
}

// The length of the root of `path` ("C:\" or "\\server\share\"); 0 for none.
size_t RootLength(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
    if (path.rfind("\\\\", 0) == 0) {
        const size_t server = path.find('\\', 2);
        if (server == std::string::npos) return 0;
        const size_t share = path.find('\\', server + 1);
        return share == std::string::npos ? path.size() : share + 1;
    }
    return 0;
}

bool Exists(const std::string& folder) {
    return GetFileAttributesW(SystemText(folder).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsOpen(const std::string& folder, winlib::FolderPlace place) {
    std::vector<BYTE> descriptor = ReadFolderDescriptor(SystemText(folder).c_str());
    return winlib::OthersCanChange(descriptor.empty() ? nullptr : descriptor.data(), place);
}

bool ComesProtected(const std::string& installDir) {
    return MakesProtectedFolder(installDir) && HoldsOnlyProductEntries(installDir);
}

bool AskGoOn(const winlib::Utf16Text& englishText, const winlib::Utf16Text& russianText) {
    constexpr UINT style = MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING | MB_TASKMODAL | MB_TOPMOST;
    if (SetupContext.RussianLocale) {
        return MessageBoxExW(nullptr, russianText.c_str(), winlib::OwnText(SetupContext.ProgramName).c_str(), style,
                             RussianBoxLanguage) == IDYES;
    }
    return MessageBoxW(nullptr, englishText.c_str(), winlib::OwnText(SetupContext.ProgramNameEn).c_str(), style) ==
           IDYES;
}

}  // namespace

bool HoldsOnlyProductEntries(const std::string& folder) {
    bool own = true;
    const std::wstring language = winlib::OwnText(product::kLanguageFolder).c_str();
    const bool listed = ForEachEntry(WideFolder(folder), [&](const std::wstring& name, DWORD attributes) {
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            own = false;
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            own = own && SameName(name, language);
        } else {
            own = own && IsProductFileName(name);
        }
    });
    return listed && own;
}

std::string OpenFolderOnTheWay(const std::string& installDir) {
    const std::string target = StripTrailingBackslash(installDir);
    const size_t root = RootLength(target + "\\");
    if (root == 0) return target;  // no full path: nothing can be said for it
    std::string folder = target;
    for (bool first = true;; first = false) {
        const bool isRoot = folder.size() + 1 <= root;
        const std::string path = isRoot ? target.substr(0, root) : folder;
        if (Exists(path)) {
            if (isRoot) {
                if (IsOpen(path, winlib::FolderPlace::DriveRoot)) return path;
            } else if (first) {
                if (!ComesProtected(installDir) && IsOpen(path, winlib::FolderPlace::InstallFolder)) return path;
            } else if (IsOpen(path, winlib::FolderPlace::Above)) {
                return path;
            }
        }
        if (isRoot) return std::string();
        const size_t cut = folder.find_last_of('\\');
        if (cut == std::string::npos || cut < root - 1) return std::string();
        folder.erase(cut);
    }
}

bool ConfirmFolderStanding(const std::string& installDir) {
    const std::string open = OpenFolderOnTheWay(installDir);
    if (open.empty()) return true;
    return AskAbout(open, installDir);
}

bool AskAbout(const std::string& open, const std::string& installDir) {
    const std::string target = StripTrailingBackslash(installDir);
    const winlib::Utf16Text openText = SystemText(open);
    const winlib::Utf16Text onTheWayEn =
        open == target ? winlib::Utf16Text("") : " on the way to " + SystemText(target);
    const winlib::Utf16Text onTheWayRu =
        open == target ? winlib::Utf16Text("") : " на пути к папке " + SystemText(target);
    const bool goOn = AskGoOn("Users who are not administrators can rename, replace or change the rights of the folder " +
                       openText + onTheWayEn +
                       " or of what it holds. They could then replace the installed programs, which an administrator "
                       "starts later.\r\n"
                       "Install into this folder all the same? Choose No to choose another folder.",
                   "Пользователи без прав администратора могут переименовать, заменить или изменить права папки " +
                       openText + onTheWayRu +
                       " или её содержимого. Так они смогут подменить установленные программы, которые потом "
                       "запускает администратор.\r\n"
                       "Всё равно установить программу в эту папку? Нажмите \"Нет\", чтобы выбрать другую папку.");
    if (goOn) acceptedOpenFolder = open;
    return goOn;
}

bool PrepareInstallFolder(const std::string& installDir) {
    const std::wstring folder = WideFolder(installDir);
    if (!ComesProtected(installDir)) {
        // Changed since the wizard looked (a file put into a folder that was
        // to be protected, say): what is open now and was not gone on into
        // knowingly is asked about again.
        const std::string open = OpenFolderOnTheWay(installDir);
        if (!open.empty() && !AtOrBelow(open, acceptedOpenFolder) && !AskAbout(open, installDir)) return false;
    } else {
        winlib::ProtectedDescriptor protectedDescriptor;
        PSID owner = nullptr;
        PACL dacl = nullptr;
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        const winlib::FileHandle handle =
            winlib::OpenNoFollow(folder, READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (handle && protectedDescriptor.Valid() &&
            GetSecurityDescriptorOwner(protectedDescriptor.Get(), &owner, &defaulted) &&
            GetSecurityDescriptorDacl(protectedDescriptor.Get(), &present, &dacl, &defaulted)) {
            SetSecurityInfo(handle.Get(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                PROTECTED_DACL_SECURITY_INFORMATION,
                            owner, nullptr, dacl, nullptr);
        }
    }
    // A "NAME.exe.local" file or folder would make the system take DLLs, or
    // the side-by-side assemblies a manifest names, for NAME.exe from there.
    std::vector<std::wstring> planted;
    ForEachEntry(folder, [&](const std::wstring& name, DWORD) {
        if (EndsWithName(name, L".exe.local")) planted.push_back(folder + L"\\" + name);
    });
    for (const std::wstring& path : planted) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            winlib::DeleteTreeNoFollow(path);
        } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            winlib::DeleteEmptyFolderNoFollow(path);  // a link: removed as a link where the system can
        } else {
            winlib::DeleteFileNoFollow(path);
        }
    }
    return true;
}

}  // namespace vq
