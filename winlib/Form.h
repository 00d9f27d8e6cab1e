// A top-level window in the manner of a desktop framework's form: its controls
// are built from a layout table (kind, parent, place, size, tab order,
// settings), it keeps a fixed client size, is centred on the screen and may
// stay on top, and it follows the framework's keyboard conventions: Tab moves
// through the controls in tab order, Esc presses the Cancel button, Enter
// presses the focused button or, when the focus is elsewhere, the Default
// button. The focused control is kept while the form is inactive or hidden.
// Closing the form destroys it and ends the message loop (dismissing it
// hides it and ends the loop). The form and its
// controls are Unicode windows (see Controls.h).
// It does not scale, dock, stream or own menus; what the form does lives in the
// derived class, which gets the clicks of its controls.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "OwnedHandle.h"

namespace winlib {

enum class ControlKind { Label, Image, RichEdit, CheckBox, Panel, GroupBox, LabeledEdit, BitBtn };

// Settings of a control in the layout table, combined with "|".
namespace Setting {
constexpr unsigned Disabled = 1u << 0;
constexpr unsigned Hidden = 1u << 1;
constexpr unsigned Checked = 1u << 2;
constexpr unsigned CentreText = 1u << 3;        // labels
constexpr unsigned CentreVertically = 1u << 4;  // labels
constexpr unsigned WordWrap = 1u << 5;          // labels
constexpr unsigned ReadOnly = 1u << 6;          // rich edit
constexpr unsigned VerticalScrollBar = 1u << 7;
constexpr unsigned HandCursor = 1u << 8;
constexpr unsigned DefaultButton = 1u << 9;  // Enter presses it
constexpr unsigned CancelButton = 1u << 10;  // Esc presses it
constexpr unsigned GlyphRight = 1u << 11;    // bitmap buttons: the glyph right of the caption
constexpr unsigned AutoSize = 1u << 12;      // images: the size of the picture
constexpr unsigned Transparent = 1u << 13;   // images
}  // namespace Setting

constexpr int NoTabStop = -1;
constexpr int FormItself = 0;  // the parent of the form's own controls

// One row of a layout table.
struct ControlSpec {
    int id;  // nonzero, unique in the form
    ControlKind kind;
    int parent;  // FormItself, or the id of a panel or group box listed before
    int left, top, width, height;
    int tabOrder;  // among the controls of the same parent; NoTabStop
    unsigned settings;
    const FontSpec* font = nullptr;      // nullptr: the form's font
    const char* caption = nullptr;       // caption set in the layout (the program's own text)
    const char* picture = nullptr;       // bitmap resource of an image or a glyph
    int numGlyphs = 1;                   // images side by side in a glyph
};

struct FormSpec {
    const wchar_t* className;
    int clientWidth, clientHeight;
    FontSpec font;
    bool stayOnTop;
};

class Form {
public:
    Form() = default;
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // Creates the window (not shown) and its controls. False when the window
    // or a control could not be made.
    bool Create(const FormSpec& form, const ControlSpec* controls, size_t count);
    HWND Handle() const { return window_; }
    HWND Control(int id) const;
    // The caption label of a labelled edit.
    HWND EditLabel(int id) const;
    // Sets the caption of a labelled edit, which is also the edit's name for
    // screen readers.
    void SetEditLabel(int id, const Utf16Text& text);
    // A glyph button that shows `shown` on its face while it holds `name`,
    // the caption screen readers read.
    void SetButtonCaptions(int id, const Utf16Text& shown, const Utf16Text& name);
    HFONT Font() const { return static_cast<HFONT>(fonts_.front().Get()); }

    void Show();
    void Hide();
    // Closes the form: it is destroyed and its message loop ends.
    void Close();
    // Hides the form and ends its message loop; the window lives on, hidden,
    // until the form is destroyed, and its buttons press nothing any more.
    void Dismiss();
    // The control that gets the focus when the form is (re)activated; gets it
    // at once when the form is active.
    void SetActiveControl(HWND control);

    // Runs the message loop until the form has been closed.
    void RunMessageLoop();

    // Input given before this moment does not act on the form: keys and
    // clicks still waiting in the queue, the repeats of a key that went down
    // before it, and the clicks of a quick run of clicks (each within the
    // double-click time of the one before, on the same control) that began
    // before it. For a page that has just been shown: what the user did on
    // the page before presses nothing on the new one.
    void AcceptInputFromNow();

    // The form in front again, active, with the focus on `focus` (when it is
    // still a visible, enabled control of the form) or on its last active
    // control: for after a message box without an owner, whose closing leaves
    // no window active. Nothing when the form is hidden or closed.
    void Reactivate(HWND focus);

protected:
    // A click (BN_CLICKED) of the control `id`.
    virtual void Click(int id) = 0;
    // Messages of the form window; the default handling is the framework's.
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateChildren(int parentId, HWND parent, const ControlSpec* controls, size_t count);
    HWND CreateControl(const ControlSpec& item, HWND parent);
    HFONT FontFor(const FontSpec* wanted);
    // Tab, Esc and Enter for the form's controls; true when the key was used.
    bool HandleDialogKey(const MSG& message);
    void PressButton(HWND button);

    HWND window_ = nullptr;
    SIZE outerSize_ = {};
    std::map<int, HWND> controls_;
    std::map<int, HWND> editLabels_;
    std::vector<GdiObject> fonts_;  // the form's font first
    std::vector<std::pair<const FontSpec*, HFONT>> fontOf_;
    std::vector<GdiObject> pictures_;
    std::vector<std::unique_ptr<ButtonFace>> faces_;
    std::map<int, ButtonFace*> faceOf_;
    // Whether the loop drops `message`, given before AcceptInputFromNow.
    bool IsStaleInput(const MSG& message);

    HWND activeControl_ = nullptr;
    bool inputCutOff_ = false;
    bool dismissed_ = false;
    DWORD inputFrom_ = 0;             // message time from which input counts
    DWORD clickRunStart_ = 0;         // the first press of the current run of quick clicks
    DWORD lastPress_ = 0;             // the latest mouse press, its time and window
    HWND lastPressWindow_ = nullptr;
    std::map<WPARAM, DWORD> keyWentDown_;  // keys held: when each went down
    HWND defaultButton_ = nullptr;
    HWND cancelButton_ = nullptr;
};

// Handles the window messages that are waiting, then returns (a framework's
// "process messages").
void ProcessMessages();

// While it lives, nothing; when it goes: the form in front again with the
// focus where it was when it was made (Form::Reactivate). Put around code that
// shows message boxes without an owner.
class FocusComesBack {
public:
    explicit FocusComesBack(Form& form) : form_(form), focus_(GetFocus()) {}
    ~FocusComesBack() { form_.Reactivate(focus_); }
    FocusComesBack(const FocusComesBack&) = delete;
    FocusComesBack& operator=(const FocusComesBack&) = delete;

private:
    Form& form_;
    HWND focus_;
};

}  // namespace winlib
