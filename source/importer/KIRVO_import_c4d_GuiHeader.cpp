/*
 * Shows one picture from the plug-in's "res" folder: loading records the picture's size, which the
 * host gets as the area's minimum size, resizing records the area's size, and drawing fills the
 * area with the background and centres the picture at its own size.
 */
#include "KIRVO_import_c4d_GuiHeader.h"

#include "KIRVO_import_c4d_Ids.h"

LogoBmp::LogoBmp() : bitmap(BaseBitmap::Alloc())
{
}

LogoBmp::~LogoBmp()
{
	BaseBitmap::Free(bitmap);
}

Bool LogoBmp::GetMinSize(Int32& w, Int32& h)
{
	w = imageWidth;
	h = imageHeight;
	return true;
}

void LogoBmp::Sized(Int32 w, Int32 h)
{
	areaWidth = w;
	areaHeight = h;
}

Bool LogoBmp::LoadBitmap(const String& name)
{
	if (!bitmap)
		return false;
	const Filename path = GeGetPluginPath() + Filename("res") + Filename(name);
	// A failed load keeps the earlier size, 32 by 32 at first.
	if (bitmap->Init(path) != IMAGERESULT_OK)
		return false;
	imageWidth = bitmap->GetBw();
	imageHeight = bitmap->GetBh();
	return true;
}

void LogoBmp::DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer&)
{
	Guarded([&] {
		OffScreenOn();
		if (!bitmap)
			return;
		DrawSetPen(COLOR_BG);
		DrawRectangle(x1, y1, x2, y2);
		// Centred; an area smaller than the picture gives negative offsets and the host clips.
		const Int32 left = (areaWidth - imageWidth) / 2;
		const Int32 top = (areaHeight - imageHeight) / 2;
		// Drawn unscaled: an area 100 wide with a 32-wide picture gives left = (100 - 32) / 2 =
		// 34.
		DrawBitmap(bitmap, left, top, imageWidth, imageHeight, 0, 0, imageWidth, imageHeight, BMP_NORMALSCALED | BMP_ALLOWALPHA);
	});
}

cDlgHeader::~cDlgHeader() = default;
