// Owners of the one-off resources that the owner template does not fit: each
// takes one thing from the system and gives it back when it goes away, on
// every path. The handle kinds are in OwnedHandle.h.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <string>

namespace winlib {

// The screen's device context, released when it goes away.
class ScreenDC {
public:
    ScreenDC() : dc_(GetDC(nullptr)) {}
    ~ScreenDC() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    ScreenDC(const ScreenDC&) = delete;
    ScreenDC& operator=(const ScreenDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
};

// A block of the shell's allocator, freed when it goes away.
class ShellBlock {
public:
    ShellBlock(IMalloc* allocator, void* block) : allocator_(allocator), block_(block) {}
    ~ShellBlock() {
        if (block_) allocator_->Free(block_);
    }
    ShellBlock(const ShellBlock&) = delete;
    ShellBlock& operator=(const ShellBlock&) = delete;
    void* Get() const { return block_; }

private:
    IMalloc* allocator_;
    void* block_;
};

// One more count of OLE on this thread, counted down again when it goes away.
// The thread is already in an apartment; the picker's dialog wants OLE there.
class OleCount {
public:
    OleCount() : counted_(SUCCEEDED(OleInitialize(nullptr))) {}
    ~OleCount() {
        if (counted_) OleUninitialize();
    }
    OleCount(const OleCount&) = delete;
    OleCount& operator=(const OleCount&) = delete;

private:
    bool counted_;
};

// One resource of the installer's own module, loaded and locked; its locked
// bytes are the in-memory copy that gets written. Freed when the holder goes.
class ModuleResource {
public:
    ModuleResource(const std::string& name, const std::string& type) {
        const HMODULE module = GetModuleHandleA(nullptr);
        const HRSRC info = FindResourceA(module, name.c_str(), type.c_str());
        if (!info) return;
        handle_ = LoadResource(module, info);
        if (!handle_) return;
        size_ = SizeofResource(module, info);
        data_ = LockResource(handle_);
    }
    ~ModuleResource() {
        if (handle_) FreeResource(handle_);
    }
    ModuleResource(const ModuleResource&) = delete;
    ModuleResource& operator=(const ModuleResource&) = delete;

    bool Valid() const { return data_ != nullptr; }
    const void* Data() const { return data_; }
    DWORD Size() const { return size_; }

private:
    HGLOBAL handle_ = nullptr;
    const void* data_ = nullptr;
    DWORD size_ = 0;
};

}  // namespace winlib
