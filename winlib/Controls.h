// Stand-ins for the standard controls of a desktop framework that plain Win32
// lacks: a label that aligns and wraps its text in its box, a picture drawn with
// a transparent colour, a panel and a group box that hold controls and pass
// their notifications on to the form, and a push button that shows a glyph
// beside its caption (owner-drawn, in the manner of a bitmap button). Also the
// small pieces they share: fonts, text measuring, the hand cursor, hints and the
// system's rich-edit library. Every window here is a Unicode window and holds
// its text as UTF-16, so that it reads right, on screen and to a screen
// reader, whatever the system's code page. Nothing here knows the installer.
#pragma once

#include <windows.h>

#include <string>

#include "OwnedHandle.h"
#include "TextUtil.h"

namespace winlib {

// ---- Fonts and text ----

struct FontSpec {
    const char* face;
    int height;  // negative: character height in pixels
    bool bold;
    BYTE charset;
};

GdiObject CreateFontFrom(const FontSpec& font);
// Width in pixels of `text` drawn in `font` (a canvas's text width).
int TextWidth(HFONT font, const Utf16Text& text);
// The text of a window as the system holds it.
Utf16Text GetWideText(HWND window);
// The text of a window in the ANSI code page (what the user typed as a path);
// a character the code page lacks comes as its default character.
std::string GetText(HWND window);

// ---- Window classes of the controls ----

constexpr const wchar_t* LabelClass = L"TLabel";
constexpr const wchar_t* ImageClass = L"TImage";
constexpr const wchar_t* PanelClass = L"TPanel";
constexpr const wchar_t* GroupBoxClass = L"TGroupBox";

// Style bits of a label (the low word of its window style).
constexpr DWORD LabelCentreText = 0x0001;      // centred horizontally
constexpr DWORD LabelCentreVertically = 0x0002;
constexpr DWORD LabelWordWrap = 0x0004;
constexpr DWORD LabelAutoSize = 0x0008;  // the width follows the caption
// Style bit of an image: the colour of its bottom-left pixel is not drawn.
constexpr DWORD ImageTransparent = 0x0001;

// Registers the classes above, once per process.
bool RegisterControlClasses();

// The picture an image shows; the caller keeps the bitmap alive.
void SetImagePicture(HWND image, HBITMAP picture);

// ---- The hand cursor ----

// The control shows the hand-pointer cursor while the mouse is over it.
void SetHandCursor(HWND control);
// For the window procedures of forms and containers: answers WM_SETCURSOR
// for a child that shows the hand cursor. True when it set the cursor.
bool HandleHandCursor(WPARAM wParam, LPARAM lParam);

// ---- Hints ----

// Shows `text` as a tooltip while the mouse rests on `control`. One tooltip
// window per owner form, made on first use.
void SetHint(HWND owner, HWND control, const Utf16Text& text, HFONT font);

// ---- Glyph buttons ----

// How a bitmap button looks: its glyph (`numGlyphs` images side by side, the
// first normal, the second for the disabled state; with one image the disabled
// look is made by embossing), where it stands, and whether it is the form's
// Default button (framed while no other button has the focus). The colour of
// the glyph's bottom-left pixel is transparent. The owner keeps it alive as
// long as the button.
struct ButtonFace {
    HBITMAP glyph = nullptr;
    int numGlyphs = 1;
    bool glyphRight = false;
    bool isDefault = false;
    // The caption drawn on the button when it differs from the one it holds:
    // the held caption is what a screen reader reads (a short sign such as
    // "..." shown, a word that says what it does read). Empty: the held one.
    Utf16Text shownCaption;
};

// Makes `button`, created with BS_OWNERDRAW, draw itself with `face`.
void AttachButtonFace(HWND button, const ButtonFace* face);
bool IsGlyphButton(HWND window);
// For WM_DRAWITEM in the button's parent; false when `item` is no glyph button.
bool DrawGlyphButton(const DRAWITEMSTRUCT& item);

// ---- Names for screen readers ----

// Gives `control` the name that screen readers read for it, through the
// system's accessibility annotation (IAccPropServices) where the system has
// it. False where it has none; then the readers take the name they find.
bool SetAccessibleName(HWND control, const Utf16Text& name);

// ---- Rich edit ----

// Loads the rich-edit library of the system folder (class "RichEdit20W") once
// for the process; true when the class is there.
bool LoadSystemRichEdit();

}  // namespace winlib
