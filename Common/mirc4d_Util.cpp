/*
 * Thin wrappers over the host SDK's file, file-selector, message-box and dialog custom-GUI calls.
 * Each wrapper that takes a file or dialog pointer checks it for null first, so a null file fails
 * to open, a seek on it does nothing and its error state reads as FILEERROR_INVALID.
 */
#include "mirc4d_Util.h"

namespace {

Bool OpenFile(BaseFile* file, const Filename& name, Int32 mode)
{
	if (!file)
		return false;
	// Reading and writing differ only in mode; FILEDIALOG_NONE keeps the host from showing its own
	// error dialog.
	return file->Open(name, mode, FILEDIALOG_NONE, BYTEORDER_INTEL, KIRVO_FILETYPE_C4DC, KIRVO_CREATOR_C4D1);
}

} // namespace

Bool OpenFileForRead(BaseFile* file, const Filename& name)
{
	return OpenFile(file, name, FILEOPEN_READ);
}

Bool OpenFileForWrite(BaseFile* file, const Filename& name)
{
	return OpenFile(file, name, FILEOPEN_WRITE);
}

void SeekFile(BaseFile* file, Int64 position)
{
	if (file)
		file->Seek(position, FILESEEK_START);
}

Int32 GetFileError(BaseFile* file)
{
	// A null file reports FILEERROR_INVALID, never 0.
	return file ? file->GetError() : FILEERROR_INVALID;
}

Bool SelectFileForImport(Filename& name, const String& title)
{
	return name.FileSelect(FILESELECTTYPE_SCENES, FILESELECT_LOAD, title);
}

void ShowErrorBox(const String& text)
{
	MessageDialog(GEMB_OK | GEMB_ICONSTOP, text);
}

void ShowWarningBox(const String& text)
{
	MessageDialog(GEMB_OK | GEMB_ICONEXCLAMATION, text);
}

void ShowInfoBox(const String& text)
{
	MessageDialog(GEMB_OK | GEMB_ICONASTERISK, text);
}

void SetDialogBitmapButton(GeDialog* dialog, Int32 id, BaseBitmap* image, Bool copyImage)
{
	if (!dialog)
		return;
	BitmapButtonCustomGui* button =
		static_cast<BitmapButtonCustomGui*>(dialog->FindCustomGui(id, CUSTOMGUI_BITMAPBUTTON));
	if (button)
		button->SetImage(image, copyImage);
}

void SetDialogHyperLink(GeDialog* dialog, Int32 id, const String& text, const String& link)
{
	if (!dialog)
		return;
	HyperLinkCustomGui* hyperlink =
		static_cast<HyperLinkCustomGui*>(dialog->FindCustomGui(id, CUSTOMGUI_HYPER_LINK_STATIC));
	// The address is passed first and the visible text second.
	if (hyperlink)
		hyperlink->SetLinkString(&link, &text);
}
