#pragma once
// What a small dialog's frame needs from us under a window manager: a width at which the manager's title bar
// shows the whole title beside its buttons, and a place over its owner that follows the owner when the owner
// is resized or moved while the dialog is open (a frame that fits its panes changes size after a box is up).
class QDialog;

// The least width (pixels) of a dialog whose title bar shows `title` whole: the title in the dialog's font, a
// margin for a bolder title font, and room for the manager's icon and buttons.
int TitleFitWidth(const QDialog& dialog);

// Widens a message box to TitleFitWidth when it would be narrower; the box keeps its own layout otherwise.
void FitMessageBoxTitle(QDialog& box);

// Keeps the dialog centred over its owner's window while it is shown: each resize or move of the owner moves
// the dialog back over the owner's middle (centre_on_owner). Nothing for a dialog without an owner; a second
// call adds nothing.
void KeepCentredOnOwner(QDialog& dialog);
