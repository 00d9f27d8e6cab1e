#include "CodePageConversion.h"

namespace winlib {

int ConvertFromWide(UINT codePage, DWORD flags, const wchar_t* text, int length, char* out, int outSize,
                    const char* defaultChar, BOOL* usedDefaultChar) {
    return WideCharToMultiByte(codePage, flags, text, length, out, outSize, defaultChar, usedDefaultChar);
}

}  // namespace winlib
