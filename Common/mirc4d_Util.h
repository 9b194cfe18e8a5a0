// File, dialog and message-box wrappers of the in-house library.
#pragma once

#include "mirc4d_Host.h"

#include "c4d_gui.h"

// Opens for reading: no error dialog, Intel byte order, file type 'C4DC', creator 'C4D1'.
Bool OpenFileForRead(BaseFile* file, const Filename& name);
// The same for writing.
Bool OpenFileForWrite(BaseFile* file, const Filename& name);
// Absolute position from the start of the file.
void SeekFile(BaseFile* file, Int64 position);
// The file's error state, 0 when none.
Int32 GetFileError(BaseFile* file);

// The host's file selector for loading a scene; true when a file was chosen (then in name).
Bool SelectFileForImport(Filename& name, const String& title);

void ShowErrorBox(const String& text);
void ShowWarningBox(const String& text);
void ShowInfoBox(const String& text);

// Hands the image and its copy flag to the gadget's bitmap-button GUI; a gadget without one is
// left alone.
void SetDialogBitmapButton(GeDialog* dialog, Int32 id, BaseBitmap* image, Bool copyImage);
// Gives the gadget's static hyperlink its visible text and address; a gadget without one is left
// alone.
void SetDialogHyperLink(GeDialog* dialog, Int32 id, const String& text, const String& link);
