// The import options dialog, driven through its gadgets: the header and the file's facts, the
// options and their enabling, units and scale, presets, the run mode with the earlier imports, OK
// and Cancel, and a malformed dialog resource.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "HostRun.h"
#include "import_fixture.h"

#include "kirvo_host_dialog.h"
#include "KIRVO_import_c4d_Controller.h"
#include "KIRVO_import_c4d_Dialog.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Loader.h"
#include "KIRVO_import_c4d_Parameters.h"

namespace h = kirvo::host;
namespace fs = std::filesystem;

namespace {

// A host with the plug-in's resources and no world containers.
void FreshHost()
{
	kirvo::host::Reset();
	kirvo::host::SetPluginPath(KIRVO_TEST_PLUGIN_DIR);
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(std::string(KIRVO_TEST_PLUGIN_DIR) + "/res"));
}

const BaseContainer* Preset(Int32 id)
{
	const BaseContainer* world = GetWorldPluginData(1027288);
	return world ? world->GetContainerInstance(id) : nullptr;
}

// The options dialog on a scene file's header, laid out as the host opens it.
struct Options
{
	explicit Options(Int32 version = 20500, const std::string& file = "/data/House.KIRVO") : loader(&parameters, nullptr)
	{
		parameters.sceneFileName = Filename(file.c_str());
		loader.scene.header.version = version;
		loader.scene.header.unitFactor = 1.0;
		loader.scene.header.unitCode = 1;
		dialog.reset(new cDialog(&parameters, loader.scene, false));
	}
	bool Open() { return h::LayoutDialog(*dialog); }
	std::string Script(const std::vector<std::string>& lines)
	{
		std::string error;
		h::RunDialogScript(*dialog, lines, &error);
		return error;
	}
	bool Enabled(Int32 id) const { return dialog->IsEnabled(id); }
	bool Checked(Int32 id) const
	{
		Bool v = false;
		dialog->GetBool(id, v);
		return v;
	}
	String Text(Int32 id) const
	{
		String s;
		dialog->GetString(id, s);
		return s;
	}
	Int32 Value(Int32 id) const
	{
		Int32 v = -99;
		dialog->GetInt32(id, v);
		return v;
	}
	// The labels of a list's entries, "id:text".
	std::vector<std::string> Entries(Int32 id) const
	{
		h::DialogGadget g;
		std::vector<std::string> out;
		if (h::FindDialogGadget(*dialog, id, &g))
			for (const auto& e : g.children)
				out.push_back(std::to_string(e.id) + ":" + e.label);
		return out;
	}
	bool Ok() { return dialog->Command(IDC_OK, BaseContainer()) && !h::IsDialogOpen(*dialog) && dialog->GetResult(); }

	Parameters parameters;
	Loader loader;
	std::unique_ptr<cDialog> dialog;
};

BaseObject* AddRoot(const char* name, BaseObject* parent = nullptr, Int32 tag = ID_KIRVO_TAG, Int32 type = Onull)
{
	BaseObject* op = BaseObject::Alloc(type);
	op->SetName(String(name));
	if (tag)
		op->MakeTag(tag);
	GetActiveDocument()->InsertObject(op, parent, nullptr);
	return op;
}

} // namespace

TEST_F(ImportTest, DialogShowsTheHeaderAndTheFactsOfEachVersion)
{
	struct Case
	{
		Int32 version;
		bool headerNumber;
		bool elementLevel;
	};
	for (const Case& c : {Case{20010, false, false}, Case{20011, true, false}, Case{20200, true, false}, Case{20500, true, true}})
	{
		SCOPED_TRACE(c.version);
		sw::Scene s = SmallScene();
		s.version = c.version;
		s.headerText2 = "ArchiCAD 24";
		s.headerNumber = 7;
		const std::string path = Write(s, "Facts");
		std::vector<std::string> facts, dump;
		bool elementLevel = false;
		std::vector<std::string> logo;
		std::vector<BitmapButtonCustomGui::Link> links;
		h::SetDialogDriver([&](GeDialog& d) {
			dump = h::DumpDialog(d);
			h::DialogGadget g;
			ASSERT_TRUE(h::FindDialogGadget(d, 11206, &g));
			for (const auto& e : g.children)
				facts.push_back(std::to_string(e.id) + ":" + e.label);
			elementLevel = d.IsEnabled(12110);
			logo = h::GetUserAreaDrawing(d, 11001);
			links = h::GetHyperLinks(d, 11005);
		});
		kirvo::host::PushFile(path);
		kirvo::host::PushOk();
		ASSERT_TRUE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
		h::SetDialogDriver(nullptr);
		// Label, colon, the blanks that align the values, the value.
		auto line = [](Int32 id, const char* label, size_t blanks, const std::string& value) {
			return std::to_string(id) + ":" + label + ":" + std::string(blanks, ' ') + value;
		};
		std::vector<std::string> expected = {line(0, "Folder", 14, folder), line(1, "File", 16, "Facts.KIRVO"),
											 line(2, "Exported by", 10, "ArchiCAD 24"),
											 line(3, "Format version", 9, sw::VersionName(c.version))};
		if (c.headerNumber)
			expected.push_back(line(4, "Export number", 3, "7"));
		expected.push_back("-1:");
		const Int32 first = c.headerNumber ? 5 : 4;
		expected.push_back(line(first, "Points", 10, "24"));
		expected.push_back(line(first + 1, "Polygons", 6, "18"));
		expected.push_back(line(first + 2, "Elements", 6, "3"));
		expected.push_back(line(first + 3, "Cameras", 7, "0"));
		expected.push_back(line(first + 4, "Lights", 11, "0"));
		EXPECT_EQ(facts, expected);
		EXPECT_EQ(elementLevel, c.elementLevel);
		// The header: version text, the link, the centred logo (50 by 50) in its area.
		EXPECT_NE(std::find(dump.begin(), dump.end(), "    text 11003 = \" v 2.60\""), dump.end());
		EXPECT_NE(std::find(dump.begin(), dump.end(), "  text 11205 = \"Facts.KIRVO\""), dump.end());
		ASSERT_EQ(links.size(), 1u);
		EXPECT_EQ(links[0].text.GetUtf8(), "'Kirvo'");
		EXPECT_EQ(links[0].link.GetUtf8(), KIRVO_MAKER_URL);
		EXPECT_EQ(logo, (std::vector<std::string>{"offscreen", "pen 1000", "rect 0 0 49 49",
												  "bitmap \"Kirvo_logo.tif\" 50x50 to 0 0 50 50 from 0 0 50 50 mode 257"}));
	}
}

TEST_F(ImportTest, DialogPictureAreasCentreTheirPicture)
{
	LogoBmp area;
	EXPECT_TRUE(area.LoadBitmap(String("Kirvo_name.tif")));
	EXPECT_EQ(area.imageWidth, 150);
	EXPECT_EQ(area.imageHeight, 40);
	// A later load that fails keeps the size of the first picture.
	EXPECT_FALSE(area.LoadBitmap(String("missing.tif")));
	EXPECT_EQ(area.imageWidth, 150);
	struct Case
	{
		Int32 w, h;
		const char* at;
	};
	// Smaller areas give negative offsets (the host clips); odd differences truncate toward zero;
	// an area never sized is 0 by 0.
	for (const Case& c : {Case{60, 40, "to -45 0"}, Case{151, 41, "to 0 0"}, Case{148, 40, "to -1 0"}, Case{0, 0, "to -75 -20"}})
	{
		area.Sized(c.w, c.h);
		area.DrawMsg(0, 0, c.w - 1, c.h - 1, BaseContainer());
		const std::string last = area.GetDrawing().back();
		EXPECT_NE(last.find(c.at), std::string::npos) << last;
	}
	// Without a bitmap nothing at all is drawn.
	BaseBitmap::Free(area.bitmap);
	const size_t before = area.GetDrawing().size();
	EXPECT_FALSE(area.LoadBitmap(String("Kirvo_name.tif")));
	area.DrawMsg(0, 0, 9, 9, BaseContainer());
	EXPECT_EQ(area.GetDrawing().size(), before + 1);  // only "offscreen"
	Int32 w = 0, hh = 0;
	EXPECT_TRUE(area.GetMinSize(w, hh));
	EXPECT_EQ(w, 150);
}

TEST_F(ImportTest, DialogOptionRules)
{
	struct Case
	{
		const char* label;
		std::vector<std::string> actions;
		std::vector<Int32> enabled, disabled;
		std::function<void(const Parameters&)> after;  // the settings after OK
	};
	const Case cases[] = {
		{"defaults", {}, {12104, 12107, 12201, 12206, 12204, 12205, 12511, 12512, 12604, 12405, 12110}, {12606, 12408, 12409},
		 [](const Parameters& p) {
			 EXPECT_FALSE(p.removeEmptyPolygons);  // shown on and disabled, the choice stays off
			 EXPECT_EQ(p.runMode, 1);
		 }},
		{"group nulls off", {"12104 click"}, {12606}, {12107},
		 [](const Parameters& p) {
			 EXPECT_FALSE(p.materialLevel);
			 EXPECT_EQ(p.materialTarget, 0);  // as shown, no refresh came between
		 }},
		{"materials on every object", {"12107 set 1", "12606 set 1"}, {12606}, {},
		 [](const Parameters& p) {
			 EXPECT_EQ(p.materialTarget, 1);
			 EXPECT_TRUE(p.removeEmptyPolygons);
		 }},
		{"materials off", {"12210 click"}, {12210}, {12201, 12202, 12206, 12204, 12205},
		 [](const Parameters& p) { EXPECT_FALSE(p.materialNulls); }},
		{"no assignment", {"12201 click"}, {12201}, {12202, 12206, 12204, 12205}, nullptr},
		{"no texture files", {"12204 click"}, {12206}, {12205},
		 [](const Parameters& p) {
			 EXPECT_FALSE(p.textures);
			 EXPECT_EQ(p.textureFolder.GetString().GetUtf8(), "tex");
		 }},
		{"texture folder", {"12205 set my maps"}, {12205}, {},
		 [](const Parameters& p) { EXPECT_EQ(p.textureFolder.GetString().GetUtf8(), "my maps"); }},
		{"phong off", {"12370 click"}, {12371}, {12373}, [](const Parameters& p) { EXPECT_FALSE(p.phong); }},
		{"phong angle in degrees", {"12371 set 45"}, {}, {},
		 [](const Parameters& p) { EXPECT_NEAR(p.phongAngle, 0.7853981633974483, 1e-15); }},
		{"uvw off", {"12380 click"}, {12381}, {12382}, nullptr},
		{"optimize off", {"12501 click"}, {12505}, {12502, 12503, 12504, 12506, 12507}, nullptr},
		{"weld points off", {"12504 click"}, {12502, 12506}, {12507}, nullptr},
		{"untriangulate off", {"12510 click"}, {12513}, {12511, 12512, 12514, 12515}, nullptr},
		{"n-gons", {"12511 click", "12512 click"}, {12512}, {12511},
		 [](const Parameters& p) {
			 EXPECT_TRUE(p.option12512);
			 EXPECT_TRUE(p.option12511);
		 }},
		{"n-gons off again", {"12512 click", "12512 click"}, {12511}, {}, nullptr},
		{"sort off", {"12603 click"}, {}, {12604}, [](const Parameters& p) { EXPECT_FALSE(p.sort); }},
		{"empty separator", {"12112 set"}, {}, {}, [](const Parameters& p) { EXPECT_EQ(p.separator.GetUtf8(), "::"); }},
		{"levels and lights", {"12101 click", "12110 click", "12301 click", "12113 click", "12105 click"}, {}, {},
		 [](const Parameters& p) {
			 EXPECT_TRUE(p.storyLevel);
			 EXPECT_TRUE(p.elementLevel);
			 EXPECT_FALSE(p.lights);
			 EXPECT_FALSE(p.separatorBlanks);
			 EXPECT_FALSE(p.instances);
		 }},
		{"scale from a unit", {"12407 click"}, {12408, 12409}, {12405},
		 [](const Parameters& p) { EXPECT_TRUE(p.useAutomaticScale); }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.label);
		FreshHost();
		Options o;
		ASSERT_TRUE(o.Open());
		EXPECT_EQ(o.Script(c.actions), "");
		for (Int32 id : c.enabled)
			EXPECT_TRUE(o.Enabled(id)) << id;
		for (Int32 id : c.disabled)
			EXPECT_FALSE(o.Enabled(id)) << id;
		ASSERT_TRUE(o.Ok());
		if (c.after)
			c.after(o.parameters);
	}
	// A file before 2.50 offers no element level.
	Options old(20200);
	ASSERT_TRUE(old.Open());
	EXPECT_FALSE(old.Enabled(12110));
	EXPECT_EQ(old.Script({"12110 click"}), "line 1: gadget 12110 is disabled");
}

TEST_F(ImportTest, DialogUnitsAndScale)
{
	struct Case
	{
		Float64 amount;
		Int32 unit;
		Float64 fileFactor;
		const char* shown;
		Float64 scale, lengthScale;
	};
	const Case cases[] = {
		{1.0, 2, 1.0, "x100.00000", 100.0, 100.0},
		{1.0, 2, 0.001, "x100000.00000", 100000.0, 100.0},
		{2.0, 8, 1.0, "x1.64042", 1.0 / 0.6096, 1.0 / 0.6096},
		{1.0, 0, 1.0, "x0.00100", 0.001, 0.001},
		// No factor: the scale stays 1.
		{1.0, 1, 0.0, "", 1.0, 0.0},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.amount) + " " + std::to_string(c.unit) + " " + std::to_string(c.fileFactor));
		FreshHost();
		Options o;
		o.loader.scene.header.unitFactor = c.fileFactor;
		ASSERT_TRUE(o.Open());
		EXPECT_EQ(o.Text(12406).GetUtf8(), "");
		// Other edits stay while the unit changes.
		EXPECT_EQ(o.Script({"12101 click", "12405 set 3", "12407 click", "12408 set " + std::to_string(c.amount),
							"12409 set " + std::to_string(c.unit)}),
				  "");
		EXPECT_TRUE(o.Checked(12101));
		EXPECT_EQ(o.Text(12406).GetUtf8(), c.shown);
		ASSERT_TRUE(o.Ok());
		EXPECT_NEAR(o.parameters.scale, c.scale, c.scale * 1e-12);
		EXPECT_NEAR(o.parameters.lengthScale, c.lengthScale, c.lengthScale * 1e-12);
		// The stored preset keeps the scale as typed.
		ASSERT_NE(Preset(1002), nullptr);
		EXPECT_EQ(Preset(1002)->GetFloat(12405), 3.0);
		EXPECT_TRUE(Preset(1002)->GetBool(12101));
	}
	// The scale entered is raised to the smallest scale; the gadget keeps its range.
	FreshHost();
	Options small;
	ASSERT_TRUE(small.Open());
	EXPECT_EQ(small.Script({"12405 set 0", "12381 set 0"}), "");
	ASSERT_TRUE(small.Ok());
	EXPECT_EQ(small.parameters.scale, 0.0001);
	EXPECT_EQ(small.parameters.uvwScale, 0.001);

	// A number field passes NaN on, and a preset may hold anything: a real option that is not
	// finite takes its default, whether typed or loaded.
	const Parameters defaults;
	Float64 Parameters::*const reals[] = {&Parameters::option12408, &Parameters::phongAngle, &Parameters::tolerance,
										  &Parameters::angleTolerance};
	FreshHost();
	Options typed;
	ASSERT_TRUE(typed.Open());
	EXPECT_EQ(typed.Script({"12407 click", "12408 set nan", "12371 set nan", "12505 set nan", "12513 set nan",
							"12381 set nan"}),
			  "");
	ASSERT_TRUE(typed.Ok());
	for (Float64 Parameters::*field : reals)
		EXPECT_EQ(typed.parameters.*field, defaults.*field);
	EXPECT_EQ(typed.parameters.uvwScale, 1.0);
	// The scale typed as no number, with the scale from the unit off.
	FreshHost();
	Options typedScale;
	ASSERT_TRUE(typedScale.Open());
	EXPECT_EQ(typedScale.Script({"12405 set nan"}), "");
	ASSERT_TRUE(typedScale.Ok());
	EXPECT_EQ(typedScale.parameters.scale, 1.0);
	EXPECT_EQ(typedScale.parameters.lengthScale, 1.0);
	for (const Float64 bad : {std::nan(""), HUGE_VAL, -HUGE_VAL})
	{
		SCOPED_TRACE(bad);
		BaseContainer preset = *Preset(1002);
		for (const Int32 key : {12408, 12371, 12505, 12513, 12405, 12381})
			preset.SetFloat(key, bad);
		BaseContainer world = *GetWorldPluginData(1027288);
		world.SetContainer(1002, preset);
		SetWorldPluginData(1027288, world, false);
		Parameters loaded;
		ASSERT_TRUE(loaded.LoadFromWorld(1002));
		for (Float64 Parameters::*field : reals)
			EXPECT_EQ(loaded.*field, defaults.*field);
		EXPECT_EQ(loaded.scale, 1.0);
		EXPECT_EQ(loaded.uvwScale, 1.0);
	}

	// The file's unit and the document's.
	struct UnitCase
	{
		Int32 code;
		Float64 factor;
		const char* name;
		const char* shown;
	};
	for (const UnitCase& u : {UnitCase{1, 1.0, "Meter", "1.000"}, UnitCase{4, 1.0, "Inch", "1.000"}, UnitCase{5, 1.0, "Foot", "1.000"},
							  UnitCase{6, 0.5, "Meter", "2.000"}, UnitCase{6, 0.0, "Meter", ""}, UnitCase{9, 1.0, "", "1.000"}})
	{
		SCOPED_TRACE(u.code);
		Options o;
		o.loader.scene.header.unitCode = u.code;
		o.loader.scene.header.unitFactor = u.factor;
		ASSERT_TRUE(o.Open());
		EXPECT_EQ(o.Text(12404).GetUtf8(), u.name);
		EXPECT_EQ(o.Text(12403).GetUtf8(), u.shown);
		EXPECT_EQ(o.Text(12402).GetUtf8(), "Centimeter");
		EXPECT_EQ(o.Text(12401).GetUtf8(), "1.000");
	}
	GetActiveDocument()->GetSettingsInstance(DOCUMENTSETTINGS_DOCUMENT)->RemoveData(DOCUMENT_UNITS);
	Options none;
	ASSERT_TRUE(none.Open());
	EXPECT_EQ(none.Text(12402).GetUtf8(), "");
}

TEST_F(ImportTest, DialogShowsWhatTheRunWillUseOfPresetValuesOutOfRange)
{
	struct Case
	{
		Int32 projection;
		Float64 amount;
		Int32 unit;
		const char* shown;
		Int32 projectionAfter;
		Float64 scaleAfter;
	};
	const Case cases[] = {
		{42, 0.01, 2, "x1000.00000", 8, 1000.0},
		{-3, 5000.0, 1, "x0.00100", 0, 0.001},
		{4, 1.0, 12, "x39.37008", 4, 1.0 / 0.0254},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.projection);
		FreshHost();
		BaseContainer preset;
		preset.SetString(11401, String("Last import"));
		preset.SetInt32(11402, 1002);
		preset.SetBool(11403, true);
		preset.SetInt32(12206, c.projection);
		preset.SetBool(12407, true);
		preset.SetFloat(12408, c.amount);
		preset.SetInt32(12409, c.unit);
		BaseContainer world;
		world.SetContainer(1002, preset);
		SetWorldPluginData(1027288, world, false);
		Options o;
		ASSERT_TRUE(o.Open());
		EXPECT_EQ(o.Text(12406).GetUtf8(), c.shown);
		ASSERT_TRUE(o.Ok());
		EXPECT_EQ(o.parameters.textureProjection, c.projectionAfter);
		EXPECT_NEAR(o.parameters.scale, c.scaleAfter, c.scaleAfter * 1e-12);
	}
}

TEST_F(ImportTest, DialogPresets)
{
	// First use: the defaults, the separator line; nothing to save, rename or delete.
	{
		Options o;
		ASSERT_TRUE(o.Open());
		EXPECT_EQ(o.Entries(11404), (std::vector<std::string>{"0:Default settings", "-1:"}));
		for (Int32 id : {11406, 11407, 11409})
			EXPECT_FALSE(o.Enabled(id));
		EXPECT_EQ(o.Script({"11404 set -1"}), "line 1: gadget 11404 has no entry -1 to choose");
		EXPECT_EQ(o.Script({"12603 click"}), "");
		ASSERT_TRUE(o.Ok());
	}
	// Reopened: the last import is chosen and shown.
	Options o;
	ASSERT_TRUE(o.Open());
	EXPECT_EQ(o.Entries(11404), (std::vector<std::string>{"0:Default settings", "-1:", "1:Last import"}));
	EXPECT_EQ(o.Value(11404), 1);
	EXPECT_FALSE(o.Checked(12603));
	// New: named by the user, the next free id, chosen, its buttons enabled.
	EXPECT_EQ(o.Script({"12501 click", "answer text=No optimizing", "11408 click"}), "");
	EXPECT_EQ(o.Entries(11404).back(), "2:No optimizing");
	EXPECT_EQ(o.Value(11404), 2);
	ASSERT_NE(Preset(1010), nullptr);
	EXPECT_FALSE(Preset(1010)->GetBool(12501, true));
	EXPECT_TRUE(o.Enabled(11406) && o.Enabled(11407) && o.Enabled(11409));
	// A cancelled or empty name changes nothing (an empty line could never be chosen again); a second
	// preset takes 1011.
	EXPECT_EQ(o.Script({"answer cancel", "11408 click", "answer text=", "11408 click", "answer text=", "11407 click",
						"answer text=Second", "11408 click"}),
			  "");
	EXPECT_EQ(Preset(1010)->GetString(11401).GetUtf8(), "No optimizing");
	EXPECT_EQ(o.Entries(11404).size(), 5u);
	ASSERT_NE(Preset(1011), nullptr);
	// Rename keeps the place and the id; save overwrites the options.
	EXPECT_EQ(o.Script({"11404 set 2", "answer text=Renamed", "11407 click", "12603 click", "11406 click"}), "");
	EXPECT_EQ(o.Entries(11404)[3], "2:Renamed");
	EXPECT_EQ(o.Value(11404), 2);
	EXPECT_EQ(Preset(1010)->GetString(11401).GetUtf8(), "Renamed");
	EXPECT_TRUE(Preset(1010)->GetBool(12603));
	// Built-in presets cannot be saved, renamed or deleted, whatever the buttons show.
	EXPECT_EQ(o.Script({"11404 set 0"}), "");
	for (Int32 id : {11406, 11407, 11409})
		EXPECT_FALSE(o.Enabled(id));
	o.dialog->Enable(11409, true);
	o.dialog->Enable(11407, true);
	EXPECT_EQ(o.Script({"answer text=Mine", "11407 click", "11409 click"}), "");
	EXPECT_EQ(Preset(1003)->GetString(11401).GetUtf8(), "Default settings");
	EXPECT_EQ(h::PendingAnswers(), 1u);  // no name was asked
	h::ClearAnswers();
	// Choosing loads and shows the preset.
	EXPECT_EQ(o.Script({"11404 set 2"}), "");
	EXPECT_TRUE(o.Checked(12603));
	EXPECT_FALSE(o.Checked(12501));
	// Delete: gone, the first entry chosen. The id is free for the next new preset only when it was
	// the highest: a new preset after deleting 1010 takes 1012.
	EXPECT_EQ(o.Script({"11409 click"}), "");
	EXPECT_EQ(Preset(1010), nullptr);
	EXPECT_EQ(o.Value(11404), 0);
	EXPECT_EQ(o.Script({"answer text=Third", "11408 click"}), "");
	EXPECT_NE(Preset(1012), nullptr);
	// Cancel keeps what the preset operations wrote.
	o.dialog->Command(IDC_CANCEL, BaseContainer());
	EXPECT_FALSE(o.dialog->GetResult());
	EXPECT_NE(Preset(1012), nullptr);

	// An unlisted container at a high key is never overwritten by a new preset.
	BaseContainer world;
	GetWorldPluginDataCopy(1027288, world);
	BaseContainer hidden;
	hidden.SetString(11401, String("hidden"));
	world.SetContainer(1500, hidden);
	world.SetInt32(1008, 1003);
	SetWorldPluginData(1027288, world, false);
	Options next;
	ASSERT_TRUE(next.Open());
	EXPECT_EQ(next.Script({"answer text=Fourth", "11408 click"}), "");
	EXPECT_EQ(Preset(1500)->GetString(11401).GetUtf8(), "hidden");
	ASSERT_NE(Preset(1501), nullptr);
	EXPECT_EQ(Preset(1501)->GetString(11401).GetUtf8(), "Fourth");

	// With a preset at the largest id there is no id above it: new presets take free ids below and
	// overwrite nothing.
	GetWorldPluginDataCopy(1027288, world);
	hidden.SetString(11401, String("top"));
	world.SetContainer(LIMIT_INT32_MAX - 1, hidden);
	SetWorldPluginData(1027288, world, false);
	Options top;
	ASSERT_TRUE(top.Open());
	EXPECT_EQ(top.Script({"answer text=Fifth", "11408 click", "answer text=Sixth", "11408 click", "answer text=Seventh", "11408 click"}), "");
	ASSERT_NE(Preset(LIMIT_INT32_MAX - 1), nullptr);
	EXPECT_EQ(Preset(LIMIT_INT32_MAX - 1)->GetString(11401).GetUtf8(), "top");
	ASSERT_NE(Preset(LIMIT_INT32_MAX), nullptr);
	EXPECT_EQ(Preset(LIMIT_INT32_MAX)->GetString(11401).GetUtf8(), "Fifth");
	ASSERT_NE(Preset(1010), nullptr);
	EXPECT_EQ(Preset(1010)->GetString(11401).GetUtf8(), "Sixth");
	ASSERT_NE(Preset(1013), nullptr);
	EXPECT_EQ(Preset(1013)->GetString(11401).GetUtf8(), "Seventh");
	EXPECT_EQ(top.Entries(11404)[top.Value(11404) + 1], std::to_string(top.Value(11404)) + ":Seventh");
}

TEST_F(ImportTest, DialogPresetIsTheContainerUnderItsKey)
{
	// A world edited by hand: a preset copied with its id field left behind, one without the field.
	Options first;
	ASSERT_TRUE(first.Open());
	BaseContainer world;
	GetWorldPluginDataCopy(1027288, world);
	const auto preset = [](const char* name, Int32 idField, Bool sort) {
		BaseContainer p;
		p.SetString(11401, String(name));
		if (idField)
			p.SetInt32(11402, idField);
		p.SetBool(11403, true);
		p.SetBool(12603, sort);
		return p;
	};
	world.SetContainer(1010, preset("Mine", 1010, false));
	world.SetContainer(1011, preset("Copy", 1010, true));
	world.SetContainer(1012, preset("No id", 0, false));
	SetWorldPluginData(1027288, world, false);

	Options o;
	ASSERT_TRUE(o.Open());
	EXPECT_EQ(o.Entries(11404), (std::vector<std::string>{"0:Default settings", "-1:", "1:Mine", "2:Copy", "3:No id"}));
	// Each line loads its own options.
	EXPECT_EQ(o.Script({"11404 set 2"}), "");
	EXPECT_TRUE(o.Checked(12603));
	EXPECT_EQ(o.Script({"11404 set 3"}), "");
	EXPECT_FALSE(o.Checked(12603));
	EXPECT_TRUE(o.Enabled(11409));
	// Deleting the copy removes the copy, not the preset it was copied from.
	EXPECT_EQ(o.Script({"11404 set 2", "11409 click"}), "");
	EXPECT_EQ(Preset(1011), nullptr);
	ASSERT_NE(Preset(1010), nullptr);
	EXPECT_EQ(Preset(1010)->GetString(11401).GetUtf8(), "Mine");
	EXPECT_EQ(o.Entries(11404), (std::vector<std::string>{"0:Default settings", "-1:", "1:Mine", "2:No id"}));
}

TEST_F(ImportTest, DialogDefaultsPresetComesFromFreshSettings)
{
	Options o;
	o.parameters.sort = false;
	o.parameters.scale = 7.0;
	ASSERT_TRUE(o.Open());
	ASSERT_NE(Preset(1003), nullptr);
	EXPECT_TRUE(Preset(1003)->GetBool(12603));
	EXPECT_EQ(Preset(1003)->GetFloat(12405), 1.0);
}

TEST_F(ImportTest, DialogRunModeAndEarlierImports)
{
	// A tagged root below an untagged null is found; one below a tagged root or a polygon object is
	// not; the first named after the file is proposed.
	BaseObject* group = AddRoot("Group", nullptr, 0);
	BaseObject* house = AddRoot("House", group);
	AddRoot("Inner", house);
	BaseObject* mesh = AddRoot("Mesh", nullptr, 0, Opolygon);
	AddRoot("UnderMesh", mesh);
	BaseObject* other = AddRoot("Other", nullptr, 1024180);
	BaseObject* second = AddRoot("House");  // first in the document
	house->GetTag(ID_KIRVO_TAG)->GetDataInstance()->SetBool(30702, false);  // its sort option
	{
		Options o;
		ASSERT_TRUE(o.Open());
		const h::ListViewState list = h::GetListViewState(*o.dialog, 11307);
		ASSERT_EQ(list.items.size(), 3u);
		EXPECT_EQ(list.items[0].second.GetString(EARLIER_IMPORT_COLUMN).GetUtf8(), "House");
		EXPECT_EQ(list.items[1].second.GetString(EARLIER_IMPORT_COLUMN).GetUtf8(), "Other");
		EXPECT_EQ(list.items[2].second.GetString(EARLIER_IMPORT_COLUMN).GetUtf8(), "House");
		EXPECT_FALSE(list.multipleSelection);
		EXPECT_EQ(list.selection, std::vector<Int32>{0});
		EXPECT_TRUE(o.Checked(11306));
		EXPECT_TRUE(o.Enabled(11307));
		// Its stored options are shown as preset 1001, which is chosen.
		ASSERT_NE(Preset(1001), nullptr);
		EXPECT_EQ(o.Entries(11404).back(), "1:Settings of the earlier import");
		EXPECT_EQ(o.Value(11404), 1);
		// Choosing the nested House takes its options.
		EXPECT_EQ(o.Script({"11307 select 2"}), "");
		EXPECT_FALSE(o.Checked(12603));
		// A root without a Kirvo tag: no preset 1001; the selection moves to the preset above it.
		EXPECT_EQ(o.Script({"11307 select 1"}), "");
		EXPECT_EQ(Preset(1001), nullptr);
		EXPECT_EQ(o.Value(11404), 0);
		EXPECT_EQ(o.Script({"11307 select 2"}), "");
		ASSERT_TRUE(o.Ok());
		EXPECT_EQ(o.parameters.runMode, 2);
		EXPECT_EQ(o.parameters.importRoot, house);
		EXPECT_EQ(h::GetListViewState(*o.dialog, 11307).items.size(), 0u);  // cleared on OK
	}
	{
		// The active document instead: 1001 goes, the list is disabled; back to update with no line
		// chosen takes line 0.
		Options o;
		ASSERT_TRUE(o.Open());
		EXPECT_EQ(o.Script({"11305 click"}), "");
		EXPECT_EQ(Preset(1001), nullptr);
		EXPECT_FALSE(o.Enabled(11307));
		EXPECT_EQ(o.Script({"11306 click", "11307 select none", "11304 click", "11306 click"}), "");
		EXPECT_EQ(h::GetListViewState(*o.dialog, 11307).selection, std::vector<Int32>{0});
		EXPECT_NE(Preset(1001), nullptr);
		// Update with no line chosen goes into the active document, the root left as it was.
		EXPECT_EQ(o.Script({"11307 select none"}), "");
		ASSERT_TRUE(o.Ok());
		EXPECT_EQ(o.parameters.runMode, 1);
		EXPECT_EQ(o.parameters.importRoot, nullptr);
	}
	{
		// A file named after none of them: nothing proposed, a new document on OK.
		Options o(20500, "/data/Barn.KIRVO");
		ASSERT_TRUE(o.Open());
		EXPECT_TRUE(o.Checked(11305));
		EXPECT_TRUE(o.Enabled(11306));
		EXPECT_FALSE(o.Enabled(11307));
		EXPECT_TRUE(h::GetListViewState(*o.dialog, 11307).selection.empty());
		EXPECT_EQ(o.Script({"11304 click"}), "");
		ASSERT_TRUE(o.Ok());
		EXPECT_EQ(o.parameters.runMode, 0);
	}
	(void)other;
	(void)second;
	// No earlier import: update cannot be chosen.
	BaseDocument* empty = BaseDocument::Alloc();
	InsertBaseDocument(empty);
	SetActiveDocument(empty);
	Options o;
	ASSERT_TRUE(o.Open());
	EXPECT_FALSE(o.Enabled(11306));
	EXPECT_FALSE(o.Enabled(11307));
	EXPECT_EQ(o.Script({"11306 click"}), "line 1: gadget 11306 is disabled");
	// 501 earlier imports: 500 lines.
	for (int i = 0; i < 501; ++i)
		AddRoot(("Root " + std::to_string(i)).c_str());
	Options many;
	ASSERT_TRUE(many.Open());
	EXPECT_EQ(h::GetListViewState(*many.dialog, 11307).items.size(), 500u);
	EXPECT_EQ(many.dialog->importCount, 500);
}

// Save, rename and delete follow the chosen entry when a change of the run mode or of the earlier
// import moves the preset selection: enabled only on a user preset.
TEST_F(ImportTest, DialogPresetButtonsFollowTheSelectionThatTheRunModeMoves)
{
	{
		Options o;
		ASSERT_TRUE(o.Open());
		EXPECT_EQ(o.Script({"answer text=Mine", "11408 click", "11101 click"}), "");
	}
	AddRoot("House");
	Options o;
	ASSERT_TRUE(o.Open());
	ASSERT_EQ(o.Entries(11404), (std::vector<std::string>{"0:Default settings", "-1:", "1:Mine", "2:Settings of the earlier import"}));
	struct Step
	{
		const char* action;
		Int32 chosen;
		bool enabled;
	};
	const Step steps[] = {
		{"11305 click", 1, true},   // 1001 removed: the user preset above it is chosen
		{"11306 click", 2, false},  // 1001 taken again and chosen
		{"11404 set 1", 1, true},
		{"11307 select 0", 2, false},
		{"11404 set 0", 0, false},
		{"11304 click", 0, false},
	};
	for (const Step& step : steps)
	{
		SCOPED_TRACE(step.action);
		EXPECT_EQ(o.Script({step.action}), "");
		EXPECT_EQ(o.Value(11404), step.chosen);
		for (Int32 id : {11406, 11407, 11409})
			EXPECT_EQ(o.Enabled(id), step.enabled) << id;
	}
	// A click that the buttons allow acts on the chosen entry.
	EXPECT_EQ(o.Script({"11404 set 1", "11306 click", "11305 click", "answer text=Renamed", "11407 click"}), "");
	EXPECT_EQ(Preset(1010)->GetString(11401).GetUtf8(), "Renamed");
	EXPECT_EQ(h::PendingAnswers(), 0u);
}

TEST_F(ImportTest, DialogUpdatesTheChosenRootWithItsSettings)
{
	const std::string path = Write(SmallScene(), "House");
	ASSERT_TRUE(Import(path, {{12603, GeData(Int32(0))}}));
	ASSERT_TRUE(Import(Write(SmallScene(), "Barn")));
	// The proposal: House, with the options stored with it (sort off).
	ASSERT_TRUE(Import(path, {}, -1));
	Int32 houses = 0;
	for (BaseObject* op = GetActiveDocument()->GetFirstObject(); op; op = op->GetNext())
		houses += op->GetName().GetUtf8() == "House" ? 1 : 0;
	EXPECT_EQ(houses, 1);
	ASSERT_NE(Preset(1001), nullptr);
	EXPECT_FALSE(Preset(1001)->GetBool(12603, true));
	EXPECT_FALSE(Preset(1002)->GetBool(12603, true));
	// Updating Barn with House's file: the chosen root is refilled under its own name.
	h::SetDialogDriver([](GeDialog& d) {
		if (!dynamic_cast<cDialog*>(&d))
			return;
		const h::ListViewState list = h::GetListViewState(d, 11307);
		for (const auto& item : list.items)
		{
			if (item.second.GetString(EARLIER_IMPORT_COLUMN).GetUtf8() == "Barn")
			{
				EXPECT_TRUE(h::SelectListViewItems(d, 11307, {item.first}));
			}
		}
	});
	h::PushFile(path);
	h::PushOk();
	ASSERT_TRUE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
	h::SetDialogDriver(nullptr);
	BaseObject* barn = Find("Barn");
	ASSERT_NE(barn, nullptr);
	EXPECT_EQ(barn->GetTag(ID_KIRVO_TAG)->GetDataInstance()->GetString(30106).GetUtf8(), "House.KIRVO");
	houses = 0;
	for (BaseObject* op = GetActiveDocument()->GetFirstObject(); op; op = op->GetNext())
		houses += op->GetName().GetUtf8() == "House" ? 1 : 0;
	EXPECT_EQ(houses, 1);
}

TEST_F(ImportTest, DialogCancelChangesNothing)
{
	Options o;
	o.parameters.runMode = 1;
	ASSERT_TRUE(o.Open());
	EXPECT_EQ(o.Script({"12603 click", "12405 set 5", "11304 click", "11101 click"}), "");
	EXPECT_FALSE(h::IsDialogOpen(*o.dialog));
	EXPECT_FALSE(o.dialog->GetResult());
	EXPECT_TRUE(o.parameters.sort);
	EXPECT_EQ(o.parameters.scale, 1.0);
	EXPECT_EQ(o.parameters.runMode, 1);
	EXPECT_EQ(Preset(1002), nullptr);
	// Through the import: a cancelled dialog ends the run with 14001 and leaves the document alone.
	const Int32 objects = GetActiveDocument()->CountObjects();
	h::PushFile(Write(SmallScene(), "Cancelled"));
	h::PushAnswer(h::Answer(h::AnswerKind::DialogCancel));
	h::PushOk();  // the warning box
	EXPECT_FALSE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
	EXPECT_EQ(GetActiveDocument()->CountObjects(), objects);
	EXPECT_EQ(h::GetPromptLog().back().text, GeLoadString(14001).GetUtf8());
	// Help opens the manual beside the plug-in and leaves the dialog open.
	Options help;
	ASSERT_TRUE(help.Open());
	EXPECT_EQ(help.Script({"11102 click"}), "");
	EXPECT_TRUE(h::IsDialogOpen(*help.dialog));
	ASSERT_FALSE(h::GetExecutedFiles().empty());
	EXPECT_EQ(h::GetExecutedFiles().back(), std::string(KIRVO_TEST_PLUGIN_DIR) + "/ArchiCAD-C4D_Manual.htm");
}

TEST_F(ImportTest, MalformedDialogResourceEndsTheImportAsCancelled)
{
	const fs::path res = fs::path(folder) / "res";
	fs::copy(fs::path(KIRVO_TEST_PLUGIN_DIR) / "res", res, fs::copy_options::recursive);
	const fs::path file = res / "dialogs" / "DLG_KIRVO_OPTIONS.res";
	size_t lines = 0;
	{
		std::ifstream in(file);
		for (std::string l; std::getline(in, l);)
			++lines;
	}
	std::ofstream(file, std::ios::app) << "GROUP 1\n";
	ASSERT_TRUE(kirvo::host::LoadResourceFolder(res.string()));
	h::ClearConsole();
	h::PushFile(Write(SmallScene(), "Bad"));
	h::PushOk();
	h::PushOk();
	EXPECT_FALSE(cCommandPluginKIRVO::RunCommand(GetActiveDocument()));
	EXPECT_TRUE(ConsoleHas("Resource error: " + file.string() + ":" + std::to_string(lines + 1) + ": GROUP 1 is not closed by END"))
		<< Console().back();
	EXPECT_EQ(h::GetPromptLog().back().text, GeLoadString(14001).GetUtf8());
}

TEST_F(ImportTest, HostProgramPresetsLastBetweenRuns)
{
	const std::string path = Write(SmallScene(), "Kept");
	const std::string world = folder + "/world.txt";
	const std::string script = folder + "/preset.txt";
	std::ofstream(script) << "# a preset without sorting; the import itself sorts\n12603 set 0\nanswer text=Unsorted\n11408 click\n12603 set 1\n";
	const HostRun first = RunHost("--world '" + world + "' import '" + path + "' --mode new --dialog '" + script + "'");
	ASSERT_EQ(first.exitCode, 0) << first.Text();
	ASSERT_TRUE(fs::exists(world));
	EXPECT_TRUE(first.Has("Sorting....")) << first.Text();
	// The script's answer goes to the name dialog, ahead of the answers queued for later dialogs.
	EXPECT_TRUE(first.Has("host: prompt rename \"New preset\" -> 1 Unsorted (scripted)")) << first.Text();
	// The next run lists the user's preset: the defaults, the separator line, the user's, the last.
	const std::string check = folder + "/check.txt";
	std::ofstream(check) << "11404 set 1\n";
	const HostRun second = RunHost("--world '" + world + "' import '" + path + "' --mode new --dialog '" + check + "'");
	ASSERT_EQ(second.exitCode, 0) << second.Text();
	EXPECT_FALSE(second.Has("Sorting....")) << second.Text();
	// Refused actions fail the import and name their source.
	const HostRun refused = RunHost("import '" + path + "' --mode update");
	EXPECT_EQ(refused.exitCode, 6);
	EXPECT_TRUE(refused.Has("kirvo-host: options dialog: --mode update: gadget 11306 is disabled")) << refused.Text();
	const HostRun unknown = RunHost("import '" + path + "' --set 12106=1");
	EXPECT_EQ(unknown.exitCode, 6);
	EXPECT_TRUE(unknown.Has("kirvo-host: options dialog: --set 12106=1: no gadget 12106")) << unknown.Text();
	// A malformed world file is refused and kept.
	std::ofstream(world) << "not a world file\n";
	EXPECT_EQ(RunHost("--world '" + world + "' import '" + path + "'").exitCode, 1);
	EXPECT_TRUE(fs::exists(world));
	// A world file that cannot be written is no success.
	const std::string lost = folder + "/missing/world.txt";
	const HostRun unwritten = RunHost("--world '" + lost + "' import '" + path + "'");
	EXPECT_EQ(unwritten.exitCode, 1);
	EXPECT_TRUE(unwritten.Has("kirvo-host: --world: cannot write " + lost + ": No such file or directory")) << unwritten.Text();
}
