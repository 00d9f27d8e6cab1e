// A program of any user that takes the names the two elevated programs once
// used for their locks, and the program's own mapping and window class, before
// they start:
//   vq_squatter held      the old lock names as mutexes it holds
//   vq_squatter deny-all  the same with a descriptor that shuts everyone out
//   vq_squatter events    events of those names
//   vq_squatter NAME...   with --names, mutexes that shut everyone out under the given names
// It also makes the mapping "vquonel_memfile" and a window of the program's
// class that ignores WM_QUIT, then makes the event "VQSquatterReady" and lives
// until the event "VQSquatterStop" is set (or it is ended).
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    const std::wstring mode = count > 1 ? args[1] : L"held";
    std::vector<std::wstring> names = {L"Global\\VQuonel.SetupRun", L"Global\\VQuonel.Removal"};
    if (mode == L"--names") names.assign(args + 2, args + count);

    PSECURITY_DESCRIPTOR denyAll = nullptr;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P", SDDL_REVISION_1, &denyAll, nullptr);
    SECURITY_ATTRIBUTES shutOut = {sizeof(shutOut), denyAll, FALSE};
    std::vector<HANDLE> held;
    for (const std::wstring& name : names) {
        HANDLE object = nullptr;
        if (mode == L"events") object = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        else if (mode == L"held") object = CreateMutexW(nullptr, TRUE, name.c_str());
        else object = CreateMutexW(&shutOut, TRUE, name.c_str());
        if (!object) return 1;
        held.push_back(object);
    }
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, "vquonel_memfile");
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.lpszClassName = "TVQMainForm";
    RegisterClassA(&wc);
    CreateWindowA("TVQMainForm", "squatter", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, instance, nullptr);

    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "VQSquatterStop");
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, "VQSquatterReady");
    SetEvent(ready);
    while (MsgWaitForMultipleObjects(1, &stop, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message != WM_QUIT) DispatchMessageA(&message);  // WM_QUIT is ignored
        }
    }
    for (HANDLE object : held) CloseHandle(object);
    CloseHandle(mapping);
    CloseHandle(ready);
    CloseHandle(stop);
    LocalFree(denyAll);
    LocalFree(args);
    return 0;
}
