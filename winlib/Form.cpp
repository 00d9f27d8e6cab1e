/*
 * Builds a window and its controls from a layout table, runs the message loop and manages keys,
 * focus and closing. Create makes the window, and CreateChildren then walks the table recursively
 * while CreateControl makes the windows and records what the later lookups by id need.
 * RunMessageLoop shows a queued message first to IsStaleInput, then to HandleDialogKey, and
 * dispatches what neither of them takes; WindowProc passes the form's own messages to
 * HandleMessage, which turns button clicks into Click. activeControl_ carries the focus over times
 * when the form is inactive, and dismissed_ stops a hidden form from acting on clicks or ending
 * another loop. Create has to come before Font, which reads the first entry of fonts_.
 */
#include "Form.h"

#include <richedit.h>

#include <algorithm>

namespace winlib {

namespace {

DWORD LabelStyle(unsigned settings) {
    DWORD style = 0;
    if (settings & Setting::CentreText) style |= LabelCentreText;
    if (settings & Setting::CentreVertically) style |= LabelCentreVertically;
    if (settings & Setting::WordWrap) style |= LabelWordWrap;
    return style;
}

}  // namespace

Form::~Form() {
    if (window_) {
        // This sends WM_DESTROY before it returns, and HandleMessage answers it with a quit
        // request unless the form was dismissed. The derived part is already gone here, so Form's
        // own HandleMessage runs and not an override. The members that hold fonts, pictures and
        // button faces are still alive, as members go after the destructor's body.
        DestroyWindow(window_);
        // A form that goes away outside its loop leaves no quit request behind
        // for the next modal loop of the thread.
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    }
}

bool Form::Create(const FormSpec& form, const ControlSpec* controls, size_t count) {
    if (!RegisterControlClasses()) return false;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "MAINICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = form.className;
    // A second form with the same class name finds the class registered already, which is no
    // failure.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    // The form's font has to be the first entry: Font() returns the front one, and FontFor falls
    // back on it for controls without a font of their own.
    fonts_.push_back(CreateFontFrom(form.font));
    if (!fonts_.front()) return false;

    // System menu only (the close box), a sizeable border, no minimise or
    // maximise box; the client area has the designed size in pixels.
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    const DWORD exStyle = form.stayOnTop ? WS_EX_TOPMOST : 0;
    RECT outer = {0, 0, form.clientWidth, form.clientHeight};
    AdjustWindowRectEx(&outer, style, FALSE, exStyle);
    // AdjustWindowRectEx grows the rectangle outwards, so left and top become negative. With a
    // border of 8 and a top edge of 31, a client area of 400 by 300 becomes {-8, -31, 408, 308},
    // which is 416 by 339. HandleMessage later uses this size to hold the form fixed.
    outerSize_ = SIZE{outer.right - outer.left, outer.bottom - outer.top};
    const int left = (GetSystemMetrics(SM_CXSCREEN) - outerSize_.cx) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - outerSize_.cy) / 2;
    // `this` travels as the creation parameter to WindowProc, which sets window_ during
    // WM_NCCREATE, before this call returns.
    window_ = CreateWindowExW(exStyle, form.className, L"", style, left, top, outerSize_.cx, outerSize_.cy, nullptr,
                              nullptr, instance, this);
    if (!window_) return false;
    SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
    return CreateChildren(FormItself, window_, controls, count);
}

// Makes the controls of one parent and calls itself for each panel or group box among them. The
// whole table is searched at every level, so a row is created when its parent id is reached; a row
// that names another kind of control as its parent gets no window.
bool Form::CreateChildren(int parentId, HWND parent, const ControlSpec* controls, size_t count) {
    // Windows keeps the tab order in the order of creation: the tab stops of
    // this parent first, by tab order, then the rest as listed.
    std::vector<const ControlSpec*> children;
    for (size_t i = 0; i < count; ++i) {
        if (controls[i].parent == parentId) children.push_back(&controls[i]);
    }
    // NoTabStop is -1 and would sort first by value, hence the separate test: tab orders 2,
    // NoTabStop, 0 come out as 0, 2, NoTabStop. Two controls without a tab stop compare as equal,
    // and the stable sort leaves them in table order.
    std::stable_sort(children.begin(), children.end(), [](const ControlSpec* a, const ControlSpec* b) {
        const bool aTab = a->tabOrder != NoTabStop, bTab = b->tabOrder != NoTabStop;
        if (aTab != bTab) return aTab;
        return aTab && a->tabOrder < b->tabOrder;
    });
    for (const ControlSpec* item : children) {
        HWND control = CreateControl(*item, parent);
        if (!control) return false;
        controls_[item->id] = control;
        if (item->kind == ControlKind::Panel || item->kind == ControlKind::GroupBox) {
            // The container's window has to exist by now, as it becomes the parent; left and top
            // of the inner rows count from its client area.
            if (!CreateChildren(item->id, control, controls, count)) return false;
        }
    }
    return true;
}

// Fonts are shared by the address of the FontSpec, not by its contents: rows that point to the
// same spec get one font, equal specs at two addresses get two. A spec must therefore not be
// replaced by another at the same address while controls are being made. fonts_ holds the font
// itself, fontOf_ just the handle to find it by.
HFONT Form::FontFor(const FontSpec* wanted) {
    if (!wanted) return Font();
    for (const auto& known : fontOf_) {
        if (known.first == wanted) return known.second;
    }
    fonts_.push_back(CreateFontFrom(*wanted));
    const auto font = static_cast<HFONT>(fonts_.back().Get());
    fontOf_.emplace_back(wanted, font);
    return font;
}

// Makes one control in three stages: the window class and styles by kind, then the window with its
// font, then what can be set only once the window exists. Null means failure, which CreateChildren
// and Create pass on as false.
HWND Form::CreateControl(const ControlSpec& item, HWND parent) {
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (!(item.settings & Setting::Hidden)) style |= WS_VISIBLE;
    if (item.settings & Setting::Disabled) style |= WS_DISABLED;
    if (item.tabOrder != NoTabStop) style |= WS_TABSTOP;
    DWORD exStyle = 0;
    const wchar_t* className = nullptr;
    int width = item.width, height = item.height;
    HBITMAP picture = nullptr;
    if (item.picture) {
        picture = static_cast<HBITMAP>(LoadImageA(instance, item.picture, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
        if (!picture) return nullptr;
        // The bitmap stays in pictures_ for the life of the form, while the image or button face
        // made below gets the bare handle.
        pictures_.emplace_back(picture);
    }
    switch (item.kind) {
        case ControlKind::Label:
            className = LabelClass;
            style |= LabelStyle(item.settings);
            break;
        case ControlKind::Image:
            className = ImageClass;
            if (item.settings & Setting::Transparent) style |= ImageTransparent;
            // The picture's own size replaces the one in the table; without a picture the table's
            // size stands.
            if ((item.settings & Setting::AutoSize) && picture) {
                BITMAP info = {};
                GetObjectA(picture, sizeof(info), &info);
                width = info.bmWidth;
                height = info.bmHeight;
            }
            break;
        case ControlKind::RichEdit:
            // The class "RichEdit20W" is registered by a system library, so this must succeed
            // before the window can be created.
            if (!LoadSystemRichEdit()) return nullptr;
            className = L"RichEdit20W";
            style |= ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
            if (item.settings & Setting::ReadOnly) style |= ES_READONLY;
            if (item.settings & Setting::VerticalScrollBar) style |= WS_VSCROLL;
            exStyle |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::CheckBox:
            className = L"BUTTON";
            style |= BS_AUTOCHECKBOX;
            break;
        case ControlKind::Panel:
            className = PanelClass;
            style |= WS_CLIPCHILDREN;
            // Lets GetNextDlgTabItem, which HandleDialogKey uses for Tab, go into the panel;
            // without it the controls inside would be passed over.
            exStyle |= WS_EX_CONTROLPARENT;
            break;
        case ControlKind::GroupBox:
            className = GroupBoxClass;
            style |= WS_CLIPCHILDREN;
            exStyle |= WS_EX_CONTROLPARENT;
            break;
        case ControlKind::LabeledEdit:
            className = L"EDIT";
            style |= ES_AUTOHSCROLL;
            exStyle |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::BitBtn:
            className = L"BUTTON";
            // Owner drawing takes the place of the button type in the style, so BS_DEFPUSHBUTTON
            // cannot be added; the default mark goes into the ButtonFace instead.
            style |= BS_OWNERDRAW;
            break;
    }
    const HFONT font = FontFor(item.font);
    HWND label = nullptr;
    if (item.kind == ControlKind::LabeledEdit) {
        // The edit's own caption, above it, as wide as its text; made before
        // the edit, so that it comes right before the edit among the windows,
        // where screen readers look for the label of an edit.
        constexpr int kLabelHeight = 15, kLabelSpacing = 3;
        // For an edit at top 60 the label starts at 42 (60 - 15 - 3). It is made empty and gets
        // its text from SetEditLabel; item.caption becomes the content of the edit itself.
        label = CreateWindowExW(0, LabelClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | LabelAutoSize, item.left,
                                item.top - kLabelHeight - kLabelSpacing, 0, kLabelHeight, parent, nullptr, instance,
                                nullptr);
        if (!label) return nullptr;
        SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    const Utf16Text caption(item.caption);
    // For a child window the menu argument carries the id. It comes back in the low word of
    // WM_COMMAND's wParam, so an id has to fit into 16 bits to reach Click unchanged.
    HWND control = CreateWindowExW(exStyle, className, caption.c_str(), style, item.left, item.top,
                                   width, height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)),
                                   instance, nullptr);
    if (!control) return nullptr;
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (item.settings & Setting::HandCursor) SetHandCursor(control);

    switch (item.kind) {
        case ControlKind::Image:
            SetImagePicture(control, picture);
            break;
        case ControlKind::CheckBox:
            if (item.settings & Setting::Checked) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
            break;
        case ControlKind::LabeledEdit:
            editLabels_[item.id] = label;
            break;
        case ControlKind::BitBtn: {
            // The face is allocated on its own so that its address stays the same when faces_
            // grows: AttachButtonFace and faceOf_ are both given the bare pointer.
            auto face = std::make_unique<ButtonFace>();
            face->glyph = picture;
            face->numGlyphs = item.numGlyphs;
            face->glyphRight = (item.settings & Setting::GlyphRight) != 0;
            face->isDefault = (item.settings & Setting::DefaultButton) != 0;
            AttachButtonFace(control, face.get());
            faceOf_[item.id] = face.get();
            faces_.push_back(std::move(face));
            // If several rows carry this setting, the one created last wins; the same goes for the
            // Cancel button.
            if (item.settings & Setting::DefaultButton) defaultButton_ = control;
            if (item.settings & Setting::CancelButton) cancelButton_ = control;
            break;
        }
        default:
            break;
    }
    return control;
}

// The map is not emptied when the window is destroyed, so after Close a handle found here no
// longer names a living window.
HWND Form::Control(int id) const {
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

HWND Form::EditLabel(int id) const {
    auto it = editLabels_.find(id);
    return it == editLabels_.end() ? nullptr : it->second;
}

void Form::SetButtonCaptions(int id, const Utf16Text& shown, const Utf16Text& name) {
    const auto face = faceOf_.find(id);
    const HWND button = Control(id);
    if (face == faceOf_.end() || !button) return;
    // The new face is stored before the window is touched, so a repaint brought on by the calls
    // below already finds it. The explicit InvalidateRect covers the case where `shown` changes
    // and `name` does not.
    face->second->shownCaption = shown;
    SetWindowTextW(button, name.c_str());
    InvalidateRect(button, nullptr, TRUE);
}

void Form::SetEditLabel(int id, const Utf16Text& text) {
    const HWND label = EditLabel(id);
    if (!label) return;
    SetWindowTextW(label, text.c_str());
    // Where the system has the annotation, the label's text is the edit's name
    // outright, whatever kind of window the reader takes the label for.
    SetAccessibleName(Control(id), text);
}

void Form::Show() {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
}

void Form::Hide() { ShowWindow(window_, SW_HIDE); }

void Form::Close() {
    // Sent and not posted, so that HandleMessage has dealt with the request when this returns. A
    // dismissed form ignores it.
    if (window_) SendMessageW(window_, WM_CLOSE, 0, 0);
}

// Meant to be called while the form's loop is running: the quit request is posted whether or not
// there is a loop to take it, and the destructor removes one only if the window still exists.
void Form::Dismiss() {
    if (!window_) return;
    dismissed_ = true;
    Hide();
    PostQuitMessage(0);
}

void Form::SetActiveControl(HWND control) {
    activeControl_ = control;
    // SetFocus on a child would also activate its form, so an inactive form just remembers the
    // control and WM_ACTIVATE sets the focus later.
    if (window_ && GetActiveWindow() == window_) SetFocus(control);
}

void Form::RunMessageLoop() {
    if (!window_) return;
    // Ends on the quit request that the form's destruction (or Dismiss) posts, and takes
    // it, so that no later modal loop of the thread sees it.
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 for an error, and both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // This has to come first: it records when keys and mouse buttons went down, including the
        // keys that HandleDialogKey takes out of the flow, and a stale Enter must not press a
        // button there.
        if (IsStaleInput(message)) continue;
        if (HandleDialogKey(message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

namespace {

// Whether message time `time` lies before `from` (the clock wraps after 49 days).
bool Before(DWORD time, DWORD from) { return static_cast<LONG>(time - from) < 0; }

// The range includes WM_CHAR and its relatives, so characters already translated from a stale key
// are judged too.
bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

bool IsMouseMessage(UINT message) {
    return (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// In windows whose class asks for double clicks, the second press arrives as a double-click
// message in place of a button-down. Both kinds count, or a run of clicks would seem to break off
// after the first.
bool IsPress(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONDBLCLK:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Form::AcceptInputFromNow() {
    inputCutOff_ = true;
    // Message times come from the same tick count, so the two can be compared directly.
    inputFrom_ = GetTickCount();
}

bool Form::IsStaleInput(const MSG& message) {
    const bool key = IsKeyMessage(message.message), mouse = IsMouseMessage(message.message);
    if (!key && !mouse) return false;
    if (key) {
        // Bit 30 says that the key was already down before this message, which for a key-down
        // means an automatic repeat.
        const bool repeat = (message.lParam & (1L << 30)) != 0;
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
            // Recorded even while no cut-off is set, since a key held across AcceptInputFromNow
            // went down before it. Repeats do not overwrite the time, so it stays that of the real
            // press.
            if (!repeat) keyWentDown_[message.wParam] = message.time;
        } else if (message.message == WM_KEYUP || message.message == WM_SYSKEYUP) {
            keyWentDown_.erase(message.wParam);
        }
        if (!inputCutOff_) return false;
        if (Before(message.time, inputFrom_)) return true;
        // A key held down since before: its repeats act on nothing.
        if (repeat && (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)) {
            const auto down = keyWentDown_.find(message.wParam);
            // A key pressed at 1000 and held over a cut-off at 1500 sends a repeat at 1600: the
            // message is recent, but the press is not, so it is dropped. A repeat whose press was
            // not recorded is dropped as well.
            return down == keyWentDown_.end() || Before(down->second, inputFrom_);
        }
        return false;
    }
    if (IsPress(message.message)) {
        // With a double-click time of 500 and a cut-off at 1200, presses at 1000, 1300 and 1600 on
        // one window form a run that began at 1000, so all three are dropped. A press at 2200
        // comes 600 after the last, starts a new run and counts. Dropped presses still update
        // lastPress_, which is what keeps the run going.
        const bool continues = message.hwnd == lastPressWindow_ && !Before(message.time, lastPress_) &&
                               message.time - lastPress_ <= GetDoubleClickTime();
        if (!continues) clickRunStart_ = message.time;
        lastPress_ = message.time;
        lastPressWindow_ = message.hwnd;
        if (inputCutOff_ && Before(clickRunStart_, inputFrom_)) return true;
    }
    // Moves and releases are judged by their own time alone.
    return inputCutOff_ && Before(message.time, inputFrom_);
}

void Form::Reactivate(HWND focus) {
    if (!window_ || !IsWindowVisible(window_)) return;
    // The page may have changed while a message box was up, so `focus` replaces the remembered
    // control only if it can still take the focus.
    if (focus && IsChild(window_, focus) && IsWindowVisible(focus) && IsWindowEnabled(focus)) activeControl_ = focus;
    SetForegroundWindow(window_);
    SetActiveWindow(window_);
    // Needed although WM_ACTIVATE sets the focus too: that message does not come when the form was
    // active all along.
    if (activeControl_ && IsWindowVisible(activeControl_) && IsWindowEnabled(activeControl_)) SetFocus(activeControl_);
}

void Form::PressButton(HWND button) {
    // The button answers BM_CLICK by sending its parent WM_COMMAND, so a key press ends in Click
    // just as a mouse click does. The callers do not look at the button's state, so a hidden or
    // disabled one is passed over here.
    if (button && IsWindowVisible(button) && IsWindowEnabled(button)) SendMessageW(button, BM_CLICK, 0, 0);
}

bool Form::HandleDialogKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || !window_) return false;
    if (message.hwnd != window_ && !IsChild(window_, message.hwnd)) return false;
    // GetKeyState sets the high bit of a short for a key that is down, so a negative value means
    // held. Combinations with Alt or Ctrl go on to the focused control.
    if (GetKeyState(VK_MENU) < 0 || GetKeyState(VK_CONTROL) < 0) return false;
    switch (message.wParam) {
        case VK_TAB: {
            HWND from = GetFocus();
            // A focus outside the form is no starting point; with null the search starts from the
            // beginning.
            if (from && !IsChild(window_, from)) from = nullptr;
            HWND next = GetNextDlgTabItem(window_, from, GetKeyState(VK_SHIFT) < 0);
            if (next) SetFocus(next);
            return true;
        }
        case VK_ESCAPE:
            if (!cancelButton_) return false;
            PressButton(cancelButton_);
            return true;
        case VK_RETURN: {
            HWND focus = GetFocus();
            // The focused button goes before the Default button, so Enter presses what the user
            // has tabbed to.
            if (focus && IsGlyphButton(focus)) {
                PressButton(focus);
                return true;
            }
            // A control that takes Enter itself (the licence text) keeps it.
            MSG copy = message;
            // The message goes along because a control may answer differently from key to key; the
            // copy is there because the parameter needs a pointer that is not const.
            if (focus && (SendMessageW(focus, WM_GETDLGCODE, message.wParam, reinterpret_cast<LPARAM>(&copy)) &
                          DLGC_WANTALLKEYS)) {
                return false;
            }
            if (!defaultButton_) return false;
            PressButton(defaultButton_);
            return true;
        }
        default:
            return false;
    }
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // BN_CLICKED is 0, the same high word that a menu command has, so a nonzero lParam, the
        // control's handle, is what marks a click.
        case WM_COMMAND:
            // A dismissed form acts on nothing: a click still queued for it
            // when it was hidden, dispatched by a later loop, presses nothing.
            if (HIWORD(wParam) == BN_CLICKED && lParam && !dismissed_) {
                Click(LOWORD(wParam));
                return 0;
            }
            break;
        case WM_DRAWITEM:
            if (DrawGlyphButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
            break;
        case WM_SETCURSOR:
            if (HandleHandCursor(wParam, lParam)) return TRUE;
            break;
        case WM_GETMINMAXINFO: {
            // The form keeps its size, as one that sizes itself to its controls.
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // With equal limits the border cannot be dragged, although the style in Create
            // includes a sizeable one.
            info->ptMinTrackSize = POINT{outerSize_.cx, outerSize_.cy};
            info->ptMaxTrackSize = POINT{outerSize_.cx, outerSize_.cy};
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                // The focus is still on the control at this point, which makes this the moment to
                // remember it.
                HWND focus = GetFocus();
                if (focus && IsChild(window_, focus)) activeControl_ = focus;
            } else if (activeControl_ && IsWindowVisible(activeControl_) && IsWindowEnabled(activeControl_)) {
                SetFocus(activeControl_);
                // Returning here skips DefWindowProcW, which would move the focus to the form
                // window itself.
                return 0;
            }
            break;
        // When the focus lands on the form window itself, it is handed on to the remembered
        // control, so that typing reaches something.
        case WM_SETFOCUS:
            if (activeControl_ && IsWindowVisible(activeControl_) && IsWindowEnabled(activeControl_)) {
                SetFocus(activeControl_);
                return 0;
            }
            break;
        case WM_CLOSE:
            // Dismissed, the form goes only with its owner (a close request
            // still queued would end some later loop of the thread).
            if (!dismissed_) DestroyWindow(window_);
            // DefWindowProcW must not see WM_CLOSE, as it would destroy a dismissed window after
            // all.
            return 0;
        case WM_DESTROY:
            if (!dismissed_) PostQuitMessage(0);  // a dismissed form's loop has ended already
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // CreateWindowExW has not returned yet, but HandleMessage already needs window_ for the
        // messages that follow during creation.
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages, such as WM_GETMINMAXINFO, come before WM_NCCREATE, when no form is tied to
    // the window yet.
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window gets. Clearing both links here makes the later `if (window_)`
    // tests see that the window is gone, and keeps WindowProc from using a form that may no longer
    // exist.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        form->window_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->HandleMessage(message, wParam, lParam);
}

// Messages handled here do not pass through IsStaleInput or HandleDialogKey, which belong to
// Form::RunMessageLoop.
void ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // The return right after this matters: the next PeekMessageW would find the same quit
            // request again, and the loop would not end.
            PostQuitMessage(static_cast<int>(message.wParam));  // left for the loop that owns it
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace winlib
