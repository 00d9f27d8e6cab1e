// The progress window: a plain top-level window with a status line and a bar,
// owned by a thread of its own that runs the window's message loop, so that it
// keeps painting while the main thread writes files and pumps no messages.
// The first ShowProgress starts the thread; the window then lives until the
// process ends (it is hidden, never destroyed). One window per process; the
// operations below need no instance and are called from the main thread only.
// Its texts are UTF-16 (a Unicode window), so that they read right whatever
// the system's code page: the caption is the program's own text, the status
// line the path of a file (winlib::SystemText).
#pragma once

#include <string>

#include "winlib/TextUtil.h"
#include "winlib/Thread.h"

namespace SetupForm {

// The thread that owns the progress window (not the wizard's form of the same
// name in namespace VQSetupForm). It adds no state of its own: everything the
// two threads share lives in the unit.
class TSetupForm : public winlib::Thread {
protected:
    void Execute() override;
};

}  // namespace SetupForm

namespace vq {

// Starts the window thread, which makes the window hidden with `title` and the
// bar's range 0..maximum, and returns at once: the window is then ready when
// the first ShowProgress comes (the system takes tens of milliseconds to make
// a top-level window), and one that asks for the same caption and range does
// not wait for them to be set again. No effect once started.
void PrepareProgress(const winlib::Utf16Text& title, int maximum);
// Shows the window with a caption and a status line, centred and topmost. The
// first call starts the window thread (or waits for the one PrepareProgress
// started) and returns once the window exists (or its creation failed; then
// the next call tries again with a new thread).
void ShowProgress(const winlib::Utf16Text& title, const winlib::Utf16Text& text);
// The same with the bar at 0 of 0..maximum (SetPosition, then SetMaximum); a
// window made ahead gets its range while still hidden, so that the window
// thread is not painting when the next status line comes.
void ShowProgress(const winlib::Utf16Text& title, const winlib::Utf16Text& text, int maximum);
// The caption; before the window exists it is kept for the window's creation.
void SetTitle(const winlib::Utf16Text& title);
// The status line; no effect (and nothing kept) before the status line exists.
void SetStatusText(const winlib::Utf16Text& text);
// Sets the bar's range to 0..max and returns once the bar reports it; returns
// at once without effect when no window thread is creating or holds a bar.
void SetMaximum(int max);
// The bar's position; no effect before the bar exists.
void SetPosition(int position);
// Hides the window and moves it back to the centre; the window and its thread stay.
void HideProgress();

}  // namespace vq
