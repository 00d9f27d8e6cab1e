// The seven Cyrillic locales whose users get Russian messages, by locale
// identifier: one list for the installer and for the uninstaller it carries.
#pragma once

namespace vq {

constexpr bool IsRussianLocale(int lcid) {
    switch (lcid) {
        case 1026:  // Bulgarian (Bulgaria)
        case 1049:  // Russian (Russia)
        case 1058:  // Ukrainian (Ukraine)
        case 1059:  // Belarusian (Belarus)
        case 1087:  // Kazakh (Kazakhstan)
        case 1092:  // Tatar (Russia)
        case 2073:  // Russian (Moldova)
            return true;
        default:
            return false;
    }
}

}  // namespace vq
