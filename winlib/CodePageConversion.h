// The one place where the layer turns UTF-16 into a code page's bytes, kept
// in a file of its own so that a test build can link a conversion that holds
// to the documented rules more strictly than the system it runs on.
#pragma once

#include <windows.h>

namespace winlib {

// WideCharToMultiByte, with its arguments and result.
int ConvertFromWide(UINT codePage, DWORD flags, const wchar_t* text, int length, char* out, int outSize,
                    const char* defaultChar, BOOL* usedDefaultChar);

// Code pages whose conversion takes no flags and no used-default pointer (the
// call fails with them): UTF-7 and UTF-8, GB18030, the ISO-2022 and ISCII
// families, HZ and the Symbol code page.
constexpr bool ConversionTakesNoFlags(UINT codePage) {
    switch (codePage) {
        case 42:     // Symbol
        case 50220:  // ISO-2022 Japanese
        case 50221:
        case 50222:
        case 50225:  // ISO-2022 Korean
        case 50227:  // ISO-2022 Simplified Chinese
        case 50229:  // ISO-2022 Traditional Chinese
        case 52936:  // HZ-GB2312
        case 54936:  // GB18030
        case 65000:  // UTF-7
        case 65001:  // UTF-8
            return true;
        default:
            return codePage >= 57002 && codePage <= 57011;  // ISCII
    }
}

}  // namespace winlib
