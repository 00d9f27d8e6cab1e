// Test double: the conversion from UTF-16 as Windows documents it, also where
// the system under the tests is lenient (Wine takes any flags for UTF-8).
// For UTF-7 and UTF-8 a used-default pointer (or a default character) fails
// the call with ERROR_INVALID_PARAMETER; the code pages that take no flags
// fail with ERROR_INVALID_FLAGS for any flag but the one UTF-8 and GB18030
// allow (WC_ERR_INVALID_CHARS). Everything else goes to the system.
#include "winlib/CodePageConversion.h"

namespace winlib {

namespace {

// The documented list, kept apart from the product's own so that a gap there
// shows here.
bool DocumentedFlagless(UINT page) {
    const UINT pages[] = {42, 50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 65000, 65001};
    for (UINT p : pages) {
        if (p == page) return true;
    }
    return page >= 57002 && page <= 57011;
}

}  // namespace

int ConvertFromWide(UINT codePage, DWORD flags, const wchar_t* text, int length, char* out, int outSize,
                    const char* defaultChar, BOOL* usedDefaultChar) {
    const UINT page = codePage == CP_ACP ? GetACP() : codePage == CP_OEMCP ? GetOEMCP() : codePage;
    if ((page == CP_UTF7 || page == CP_UTF8) && (defaultChar || usedDefaultChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = (page == CP_UTF8 || page == 54936) ? WC_ERR_INVALID_CHARS : 0;
    if (DocumentedFlagless(page) && (flags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    return WideCharToMultiByte(codePage, flags, text, length, out, outSize, defaultChar, usedDefaultChar);
}

}  // namespace winlib
