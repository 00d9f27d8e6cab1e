#include "Controls.h"

#include <commctrl.h>
#include <oleacc.h>

#include <vector>

#include "winlib/CommonControls.h"
#include "winlib/Owners.h"

namespace winlib {

namespace {

constexpr const char* kHandCursorProp = "winlib.HandCursor";
constexpr const char* kButtonFaceProp = "winlib.ButtonFace";
constexpr const char* kHintWindowProp = "winlib.HintWindow";

// Extra window bytes of our own classes: the font, then the picture.
constexpr int kFontSlot = 0;
constexpr int kPictureSlot = sizeof(LONG_PTR);
constexpr int kExtraBytes = 2 * sizeof(LONG_PTR);

HFONT WindowFont(HWND window) { return reinterpret_cast<HFONT>(GetWindowLongPtrW(window, kFontSlot)); }

// Font handling of our own classes, as standard controls do it.
bool HandleFontMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (message == WM_SETFONT) {
        SetWindowLongPtrW(window, kFontSlot, static_cast<LONG_PTR>(wParam));
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
        result = 0;
        return true;
    }
    if (message == WM_GETFONT) {
        result = GetWindowLongPtrW(window, kFontSlot);
        return true;
    }
    return false;
}

// A memory device context holding a bitmap, released on every path.
class BitmapDC {
public:
    BitmapDC(HDC like, HBITMAP bitmap) : dc_(CreateCompatibleDC(like)), old_(SelectObject(dc_, bitmap)) {}
    ~BitmapDC() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    BitmapDC(const BitmapDC&) = delete;
    BitmapDC& operator=(const BitmapDC&) = delete;
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info = {};
    GetObjectA(bitmap, sizeof(info), &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

// Draws the part (sx, sy, w, h) of `bitmap` at x, y leaving out the colour of
// the bitmap's bottom-left pixel.
void DrawTransparent(HDC dc, int x, int y, HBITMAP bitmap, int sx, int sy, int w, int h) {
    BitmapDC source(dc, bitmap);
    const COLORREF key = GetPixel(source.Get(), 0, BitmapSize(bitmap).cy - 1);
    GdiTransparentBlt(dc, x, y, w, h, source.Get(), sx, sy, w, h, key);
}

// The disabled look of a glyph that has no image for it: its shape embossed,
// in the highlight colour one pixel down and right, then in the shadow colour.
void DrawEmbossed(HDC dc, int x, int y, HBITMAP bitmap, int sx, int sy, int w, int h) {
    BitmapDC source(dc, bitmap);
    const COLORREF key = GetPixel(source.Get(), 0, BitmapSize(bitmap).cy - 1);
    GdiObject mask(CreateBitmap(w, h, 1, 1, nullptr));
    BitmapDC maskDc(dc, static_cast<HBITMAP>(mask.Get()));
    SetBkColor(source.Get(), key);  // the key becomes 1 (white), the shape 0
    BitBlt(maskDc.Get(), 0, 0, w, h, source.Get(), sx, sy, SRCCOPY);

    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, RGB(255, 255, 255));
    constexpr DWORD kBrushWhereSourceIsBlack = 0x00B8074A;  // D := P xor (S and (D xor P))
    const HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    BitBlt(dc, x + 1, y + 1, w, h, maskDc.Get(), 0, 0, kBrushWhereSourceIsBlack);
    SelectObject(dc, GetSysColorBrush(COLOR_BTNSHADOW));
    BitBlt(dc, x, y, w, h, maskDc.Get(), 0, 0, kBrushWhereSourceIsBlack);
    SelectObject(dc, oldBrush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

// ---- Label ----

void PaintLabel(HWND window, HDC dc) {
    RECT box;
    GetClientRect(window, &box);
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const Utf16Text text = GetWideText(window);
    const HGDIOBJ oldFont = SelectObject(dc, WindowFont(window) ? WindowFont(window) : GetStockObject(DEFAULT_GUI_FONT));
    UINT format = DT_NOPREFIX | ((style & LabelCentreText) ? DT_CENTER : DT_LEFT);
    if (style & LabelWordWrap) format |= DT_WORDBREAK;
    RECT place = box;
    if (style & LabelCentreVertically) {
        RECT measure = box;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measure, format | DT_CALCRECT);
        const int height = measure.bottom - measure.top;
        place.top = box.top + (box.bottom - box.top - height) / 2;
        place.bottom = place.top + height;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &place, format);
    SelectObject(dc, oldFont);
}

LRESULT CALLBACK LabelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleFontMessage(window, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_SETTEXT: {
            result = DefWindowProcW(window, message, wParam, lParam);
            if (GetWindowLongW(window, GWL_STYLE) & LabelAutoSize) {
                RECT box;
                GetClientRect(window, &box);
                SetWindowPos(window, nullptr, 0, 0, TextWidth(WindowFont(window), GetWideText(window)), box.bottom,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            InvalidateRect(window, nullptr, TRUE);
            return result;
        }
        case WM_ENABLE:
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            PaintLabel(window, dc);
            EndPaint(window, &paint);
            return 0;
        }
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // a label takes no clicks, as in the framework
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- Image ----

LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT box;
            GetClientRect(window, &box);
            FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
            const auto picture = reinterpret_cast<HBITMAP>(GetWindowLongPtrW(window, kPictureSlot));
            if (picture) {
                const SIZE size = BitmapSize(picture);
                if (GetWindowLongW(window, GWL_STYLE) & ImageTransparent) {
                    DrawTransparent(dc, 0, 0, picture, 0, 0, size.cx, size.cy);
                } else {
                    BitmapDC source(dc, picture);
                    BitBlt(dc, 0, 0, size.cx, size.cy, source.Get(), 0, 0, SRCCOPY);
                }
            }
            EndPaint(window, &paint);
            return 0;
        }
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

// ---- Panel and group box ----

// What both containers do: pass the notifications of their controls on to
// their own parent, draw glyph buttons, and set the hand cursor.
bool HandleContainerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND:
        case WM_NOTIFY:
            result = SendMessageW(GetParent(window), message, wParam, lParam);
            return true;
        case WM_DRAWITEM:
            if (DrawGlyphButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) {
                result = TRUE;
            } else {
                result = SendMessageW(GetParent(window), message, wParam, lParam);
            }
            return true;
        case WM_SETCURSOR:
            if (!HandleHandCursor(wParam, lParam)) return false;
            result = TRUE;
            return true;
        default:
            return false;
    }
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleFontMessage(window, message, wParam, lParam, result)) return result;
    if (HandleContainerMessage(window, message, wParam, lParam, result)) return result;
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT box;
        GetClientRect(window, &box);
        FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT);  // the panel's raised bevel
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK GroupBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleFontMessage(window, message, wParam, lParam, result)) return result;
    if (HandleContainerMessage(window, message, wParam, lParam, result)) return result;
    switch (message) {
        case WM_SETTEXT:
        case WM_ENABLE:
            result = DefWindowProcW(window, message, wParam, lParam);
            InvalidateRect(window, nullptr, TRUE);
            return result;
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            RECT box;
            GetClientRect(window, &box);
            FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
            const HGDIOBJ oldFont = SelectObject(dc, WindowFont(window));
            TEXTMETRICW metrics = {};
            GetTextMetricsW(dc, &metrics);
            RECT frame = box;
            frame.top += metrics.tmHeight / 2;
            DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
            const Utf16Text caption = GetWideText(window);
            if (!caption.empty()) {
                SIZE size = {};
                GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
                RECT band = {8, 0, 8 + size.cx + 4, metrics.tmHeight};
                FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(IsWindowEnabled(window) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
                TextOutW(dc, 10, 0, caption.c_str(), static_cast<int>(caption.size()));
            }
            SelectObject(dc, oldFont);
            EndPaint(window, &paint);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterOne(const wchar_t* name, WNDPROC proc) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = kExtraBytes;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// ---- Glyph button ----

void DrawButtonText(HDC dc, const Utf16Text& text, int x, int y, bool enabled) {
    SetBkMode(dc, TRANSPARENT);
    const int length = static_cast<int>(text.size());
    if (enabled) {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        TextOutW(dc, x, y, text.c_str(), length);
        return;
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    TextOutW(dc, x + 1, y + 1, text.c_str(), length);
    SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    TextOutW(dc, x, y, text.c_str(), length);
}

// The glyph buttons of the same form, so that a change of focus can redraw
// the Default button's frame.
BOOL CALLBACK InvalidateGlyphButton(HWND window, LPARAM) {
    if (IsGlyphButton(window)) InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

}  // namespace

GdiObject CreateFontFrom(const FontSpec& font) {
    return GdiObject(CreateFontA(font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                 font.charset, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, font.face));
}

int TextWidth(HFONT font, const Utf16Text& text) {
    const ScreenDC dc;
    const HGDIOBJ old = SelectObject(dc.Get(), font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    SIZE size = {};
    GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc.Get(), old);
    return size.cx;
}

Utf16Text GetWideText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    WideText text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return Utf16Text(std::move(text));
}

std::string GetText(HWND window) {
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(window, &text[0], length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

bool RegisterControlClasses() {
    static const bool registered = RegisterOne(LabelClass, LabelProc) && RegisterOne(ImageClass, ImageProc) &&
                                   RegisterOne(PanelClass, PanelProc) && RegisterOne(GroupBoxClass, GroupBoxProc);
    return registered;
}

void SetImagePicture(HWND image, HBITMAP picture) {
    SetWindowLongPtrW(image, kPictureSlot, reinterpret_cast<LONG_PTR>(picture));
    InvalidateRect(image, nullptr, TRUE);
}

void SetHandCursor(HWND control) { SetPropA(control, kHandCursorProp, reinterpret_cast<HANDLE>(1)); }

bool HandleHandCursor(WPARAM wParam, LPARAM lParam) {
    const HWND under = reinterpret_cast<HWND>(wParam);
    if (LOWORD(lParam) != HTCLIENT || !GetPropA(under, kHandCursorProp)) return false;
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
    return true;
}

void SetHint(HWND owner, HWND control, const Utf16Text& text, HFONT font) {
    auto tips = static_cast<HWND>(GetPropA(owner, kHintWindowProp));
    if (!tips) {
        InitCommonControlsOf(ICC_BAR_CLASSES);
        // The tooltip belongs to the owner and goes away with it.
        tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        if (!tips) return;
        SetPropA(owner, kHintWindowProp, tips);
        if (font) SendMessageW(tips, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    WideText buffer = text.Wide();  // the tool takes a text it may not change
    TOOLINFOW tool = {};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = owner;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = buffer.data();
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void AttachButtonFace(HWND button, const ButtonFace* face) {
    SetPropA(button, kButtonFaceProp, const_cast<ButtonFace*>(face));
}

bool IsGlyphButton(HWND window) { return GetPropA(window, kButtonFaceProp) != nullptr; }

bool DrawGlyphButton(const DRAWITEMSTRUCT& item) {
    if (item.CtlType != ODT_BUTTON) return false;
    const auto* face = static_cast<const ButtonFace*>(GetPropA(item.hwndItem, kButtonFaceProp));
    if (!face) return false;
    const HWND button = item.hwndItem;
    const HDC dc = item.hDC;
    const bool enabled = !(item.itemState & ODS_DISABLED);
    const bool focused = (item.itemState & ODS_FOCUS) != 0;
    const bool pushed = (item.itemState & ODS_SELECTED) != 0;
    if (item.itemAction == ODA_FOCUS) {
        // Focus moved to or from this button: the Default button's frame follows.
        EnumChildWindows(GetAncestor(button, GA_ROOT), InvalidateGlyphButton, 0);
    }
    // The Default button is framed while no other button has the focus; a
    // button with the focus is framed itself.
    const HWND focus = GetFocus();
    const bool framed = focused || (face->isDefault && !(focus && focus != button && IsGlyphButton(focus)));

    RECT box = item.rcItem;
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    if (framed) {
        FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        InflateRect(&box, -1, -1);
    }
    if (pushed) {
        FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONPUSH);
    }

    const Utf16Text caption = face->shownCaption.empty() ? GetWideText(button) : face->shownCaption;
    const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(button, WM_GETFONT, 0, 0)));
    SIZE text = {};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
    SIZE glyph = {};
    if (face->glyph) {
        glyph = BitmapSize(face->glyph);
        glyph.cx /= face->numGlyphs > 0 ? face->numGlyphs : 1;
    }
    constexpr int kSpacing = 4;  // between glyph and caption
    const int gap = (glyph.cx > 0 && !caption.empty()) ? kSpacing : 0;
    const int total = glyph.cx + gap + text.cx;
    const int shift = pushed ? 1 : 0;
    const int left = item.rcItem.left + (item.rcItem.right - item.rcItem.left - total) / 2 + shift;
    const int middle = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top) / 2 + shift;
    const int glyphX = face->glyphRight ? left + text.cx + gap : left;
    const int textX = face->glyphRight ? left : left + glyph.cx + gap;
    if (face->glyph) {
        const int glyphY = middle - glyph.cy / 2;
        if (enabled) {
            DrawTransparent(dc, glyphX, glyphY, face->glyph, 0, 0, glyph.cx, glyph.cy);
        } else if (face->numGlyphs >= 2) {
            DrawTransparent(dc, glyphX, glyphY, face->glyph, glyph.cx, 0, glyph.cx, glyph.cy);
        } else {
            DrawEmbossed(dc, glyphX, glyphY, face->glyph, 0, 0, glyph.cx, glyph.cy);
        }
    }
    DrawButtonText(dc, caption, textX, middle - text.cy / 2, enabled);
    SelectObject(dc, oldFont);

    if (focused) {
        RECT cue = item.rcItem;
        InflateRect(&cue, -4, -4);
        DrawFocusRect(dc, &cue);
    }
    return true;
}

bool LoadSystemRichEdit() {
    static const bool loaded = [] {
        // From the system folder by its full path: never a copy beside the
        // installer or in the current folder.
        char folder[MAX_PATH] = {};
        const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
        if (length == 0 || length >= MAX_PATH) return false;
        const std::string path = std::string(folder) + "\\riched20.dll";
        // Kept for the life of the process, as the class it registers is.
        return LoadLibraryA(path.c_str()) != nullptr;
    }();
    return loaded;
}

namespace {

// The annotation service's identifiers, defined here so that the installer
// does not carry the system's whole table of them.
constexpr CLSID kAccPropServicesClass = {0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID kAccPropServices = {0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kNameProperty = {0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};

}  // namespace

bool SetAccessibleName(HWND control, const Utf16Text& name) {
    // Made by COM from the class's registration (the system's oleacc.dll), on
    // a thread where COM is initialised; no library is loaded by name here.
    ComPtr<IAccPropServices> services;
    if (FAILED(CoCreateInstance(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, kAccPropServices,
                                services.ReceiveVoid())) ||
        !services) {
        return false;
    }
    return SUCCEEDED(services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kNameProperty,
                                              name.c_str()));
}

}  // namespace winlib
