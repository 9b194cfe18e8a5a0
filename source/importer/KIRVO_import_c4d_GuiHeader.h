// Picture areas of the plug-in's dialogs and the options dialog's header.
#pragma once

#include "c4d.h"
#include "c4d_gui.h"

// A user area that shows one picture of the plug-in's "res" folder, centred and unscaled, and asks
// for the picture's size (32 by 32 until a picture is loaded).
class LogoBmp : public GeUserArea
{
public:
	LogoBmp();
	~LogoBmp() override;

	Bool GetMinSize(Int32& w, Int32& h) override;
	void Sized(Int32 w, Int32 h) override;
	void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const BaseContainer& msg) override;

	// Loads <plug-in folder>/res/<name>; false (the size unchanged) when it cannot be read.
	Bool LoadBitmap(const String& name);

	BaseBitmap* bitmap = nullptr;
	Int32 areaWidth = 0;
	Int32 areaHeight = 0;
	Int32 imageWidth = 32;
	Int32 imageHeight = 32;
};

// A modal dialog with the logo and the product name as header pictures.
class cDlgHeader : public GeModalDialog
{
public:
	~cDlgHeader() override;

	LogoBmp logo;
	LogoBmp nameImage;
};
