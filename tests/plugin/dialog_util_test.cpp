// The in-house library's dialog helper: a bitmap button gets its image.
#include "plugin_fixture.h"

#include "kirvo_host_dialog.h"
#include "mirc4d_Util.h"

namespace {

// ButtonDialog lays out one control of each kind the helpers must tell apart. Id 10 is the only
// bitmap button and 13 the only static hyperlink; 11 (tree view) and 12 (plain button) are the
// wrong kinds, and no control has id 99.
class ButtonDialog : public GeModalDialog
{
public:
	Bool CreateLayout() override
	{
		AddCustomGui(10, CUSTOMGUI_BITMAPBUTTON, String(), BFH_LEFT, 16, 16, BaseContainer());
		AddCustomGui(11, CUSTOMGUI_TREEVIEW, String(), BFH_LEFT, 0, 0, BaseContainer());
		AddButton(12, BFH_LEFT, 0, 0, String("Help"));
		AddCustomGui(13, CUSTOMGUI_HYPER_LINK_STATIC, String(), BFH_LEFT, 0, 0, BaseContainer());
		return true;
	}
};

using DialogUtilTest = PluginTest;

} // namespace

TEST_F(DialogUtilTest, BitmapButtonGetsTheImageOnlyWhereThereIsOne)
{
	ButtonDialog dialog;
	ASSERT_TRUE(kirvo::host::LayoutDialog(dialog));
	BaseBitmap* image = BaseBitmap::Alloc();
	ASSERT_NE(image, nullptr);
	ASSERT_EQ(image->Init(8, 6), IMAGERESULT_OK);
	image->SetSourceName(String("Kirvo_logo.tif"));

	// The whole dialog is dumped before the calls. Comparing against it afterwards proves that
	// wrong-kind ids, a missing id and a null dialog change no control at all, not only the
	// targeted one.
	const std::vector<std::string> before = kirvo::host::DumpDialog(dialog);
	for (Int32 id : {11, 12, 99})
		SetDialogBitmapButton(&dialog, id, image, true);
	SetDialogBitmapButton(nullptr, 10, image, true);
	EXPECT_EQ(kirvo::host::DumpDialog(dialog), before);
	EXPECT_TRUE(kirvo::host::GetBitmapButtonImages(dialog, 10).empty());

	// After passing false as the last argument, the button records the caller's own bitmap
	// pointer, its source name and its 8-pixel width, with the copy flag false.
	SetDialogBitmapButton(&dialog, 10, image, false);
	const auto images = kirvo::host::GetBitmapButtonImages(dialog, 10);
	ASSERT_EQ(images.size(), 1u);
	EXPECT_EQ(images[0].bitmap, image);
	EXPECT_EQ(images[0].source.GetUtf8(), "Kirvo_logo.tif");
	EXPECT_EQ(images[0].width, 8);
	EXPECT_FALSE(images[0].copy);
	// The bitmap is freed only after the checks, since the recorded image still points at it.
	BaseBitmap::Free(image);
}

TEST_F(DialogUtilTest, HyperlinkGetsItsAddressAndTextOnlyWhereThereIsOne)
{
	ButtonDialog dialog;
	ASSERT_TRUE(kirvo::host::LayoutDialog(dialog));
	const std::vector<std::string> before = kirvo::host::DumpDialog(dialog);
	// The same pattern as the bitmap test: wrong-kind and missing ids, then a null dialog, must
	// all leave the dump unchanged.
	for (Int32 id : {11, 12, 99})
		SetDialogHyperLink(&dialog, id, String("'Maker'"), String("https://maker.example/"));
	SetDialogHyperLink(nullptr, 13, String("'Maker'"), String("https://maker.example/"));
	EXPECT_EQ(kirvo::host::DumpDialog(dialog), before);
	SetDialogHyperLink(&dialog, 13, String("'Maker'"), String("https://maker.example/"));
	const auto links = kirvo::host::GetHyperLinks(dialog, 13);
	ASSERT_EQ(links.size(), 1u);
	EXPECT_EQ(links[0].link.GetUtf8(), "https://maker.example/");
	EXPECT_EQ(links[0].text.GetUtf8(), "'Maker'");
}
