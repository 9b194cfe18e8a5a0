// The run's meshes on the host's modeling commands: both sides of a pane, a weld that fails, UVW
// rotation, the optimiser's progress and cancel, and imported objects without spare room.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "import_fixture.h"
#include "Meshes.h"

#include "KIRVO_import_c4d_Optimize.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Polygon.h"
#include "kirvo_host_check.h"

// A pane modelled with both of its sides: the two triangles share all three corners after welding,
// so every edge has exactly these two on it, running opposite ways. Joined they would make a quad
// of no area (a corner twice) and the pane would vanish, whatever the angle settings say.
TEST_F(ImportTest, UntriangulateKeepsBothSidesOfAPane)
{
	sw::Scene s;
	s.shaders = {{"Glass", 0, 0, {}}};
	s.layers = {"L"};
	s.classes = {{0, "C"}};
	s.stories = {{0, "S"}};
	AddElement(s, 0, 0, 0, "Pane");
	s.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
	for (const std::vector<int32_t>& corners : {std::vector<int32_t>{0, 1, 2}, std::vector<int32_t>{0, 2, 1}})
	{
		sw::Polygon p;
		p.points = corners;
		s.polygons.push_back(p);
		s.uvws.push_back(sw::Uvw{{{0, 0}, {1, 0}, {0, 1}}, {}});
	}
	for (const Bool evaluateAngle : {false, true})
	{
		SCOPED_TRACE(evaluateAngle ? "angle evaluated" : "angle not evaluated");
		ASSERT_TRUE(Import(Write(s), {{12511, GeData(Int32(evaluateAngle))}}, 0));
		BaseObject* op = Find("Scene/Glass/L :: Glass");
		ASSERT_NE(op, nullptr);
		EXPECT_EQ(PolygonMesh::GetPointCount(op), 3);
		EXPECT_EQ(Polygons(op), (std::vector<CPolygon>{CPolygon(0, 1, 2), CPolygon(0, 2, 1)}));
		ASSERT_EQ(PolygonMesh::GetUVWTag(op)->GetDataCount(), 2);
		// Each side keeps its own normals, facing away from each other.
		NormalTag* normals = PolygonMesh::GetNormalTag(op);
		ASSERT_NE(normals, nullptr);
		ASSERT_EQ(normals->GetDataCount(), 2);
		EXPECT_LT(Dot(normals->GetSlow(0).a, normals->GetSlow(1).a), 0);
	}
}

TEST_F(ImportTest, AFailedWeldEndsTheRun)
{
	// A weld that fails ends the run with 10026, shown in the warning box.
	kirvo::host::FailModelingCommands(1);
	EXPECT_FALSE(Import(Write(SmallScene()), {{12304, GeData(Int32(0))}}));
	const auto prompts = kirvo::host::GetPromptLog();
	ASSERT_FALSE(prompts.empty());
	EXPECT_EQ(prompts.back().text, GeLoadString(10026).GetUtf8());
}

TEST_F(ImportTest, UvwRotationTurnsTheUsedCorners)
{
	const UVWStruct uvw(Vector(1, 0, 0), Vector(0, 1, 0), Vector(1, 1, 0), Vector(5, 5, 0));
	const UVWStruct triangle = Polygon::RotateUvw(uvw, PI / 2, 3);
	EXPECT_LT((triangle.a - Vector(0, 1, 0)).GetLength(), 1e-15);
	EXPECT_LT((triangle.b - Vector(-1, 0, 0)).GetLength(), 1e-15);
	EXPECT_LT((triangle.c - Vector(-1, 1, 0)).GetLength(), 1e-15);
	EXPECT_EQ(triangle.d, Vector(5, 5, 0));
	const UVWStruct quad = Polygon::RotateUvw(uvw, PI, 4);
	EXPECT_LT((quad.d - Vector(-5, -5, 0)).GetLength(), 1e-14);
}

// A texture rotation of the file that is no number turns nothing, and a UV value that a rotation
// takes past the largest number is 0, with a warning: the document holds only numbers.
TEST_F(ImportTest, TurnedUvValuesStayNumbers)
{
	sw::Scene s = SmallScene();
	s.wantedMaterialMode = 2;
	s.textures = {{"brick", "C:\\Textures\\brick.jpg", std::string("\xff\xd8\xff\xe0", 4), {}}};
	sw::InternalShader brick;
	brick.hasTexture = true;
	brick.textureName = "BRICK";
	brick.textureValues[0] = brick.textureValues[1] = 1;
	brick.textureAngle = std::numeric_limits<double>::quiet_NaN();
	sw::InternalShader glass = brick;
	glass.textureAngle = 45;
	s.internalShaders = {brick, glass};
	size_t window = 0;
	while (s.polygons[window].shader != 1)
		++window;
	s.uvws[window].corners[0] = {1.7e308, -1.7e308};
	ASSERT_TRUE(Import(Write(s)));
	EXPECT_EQ(kirvo::host::CheckDocument(GetActiveDocument()), std::vector<std::string>());
	EXPECT_TRUE(ConsoleHas("Warning: Windows :: Glass: 1 UV values are not numbers, 0 used"));
	// The brick's corners as the file has them (v negated).
	const UVWTag* uvw = static_cast<const UVWTag*>(Find("Scene/Brick/Walls :: Brick")->GetTag(Tuvw));
	ASSERT_NE(uvw, nullptr);
	const UVWStruct first = uvw->GetSlow(0);
	EXPECT_EQ(first.b, Vector(Float32(s.uvws[0].corners[1].first), Float32(-s.uvws[0].corners[1].second), 0));
	EXPECT_EQ(first.c, Vector(Float32(s.uvws[0].corners[2].first), Float32(-s.uvws[0].corners[2].second), 0));
}

TEST_F(ImportTest, OptimiserShowsProgressAndAsksForCancelEveryTenObjects)
{
	// 25 polygon objects below one null: the optimiser asks after objects 1, 11 and 21.
	BaseDocument* doc = GetActiveDocument();
	BaseObject* root = BaseObject::Alloc(Onull);
	doc->InsertObject(root, nullptr);
	for (Int32 i = 0; i < 25; ++i)
		doc->InsertObject(MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {CPolygon(0, 1, 2)}), root, root->GetDownLast());
	Parameters parameters;
	parameters.document = doc;
	parameters.optimize = false;
	parameters.optimize2 = false;
	auto optimised = [] {
		Int32 n = 0;
		for (const std::string& line : kirvo::host::GetConsole())
			n += line.rfind("Original:", 0) == 0 ? 1 : 0;
		return n;
	};

	const size_t spare = 100;
	for (size_t i = 0; i < spare; ++i)
		kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
	Optimize whole(&parameters);
	EXPECT_EQ(whole.Run(root, 25), 0);
	EXPECT_EQ(spare - kirvo::host::PendingAnswers(), 3u);
	EXPECT_EQ(StatusBars(), (std::vector<std::string>{"bar:0", "bar:40", "bar:80"}));
	EXPECT_EQ(optimised(), 25);

	// Esc at the third question, answered yes: the run stops after object 21.
	kirvo::host::ClearAnswers();
	kirvo::host::ClearConsole();
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
	kirvo::host::PushAnswer(kirvo::host::Answer{kirvo::host::AnswerKind::NoKey, std::string(), 0});
	kirvo::host::PushEsc();
	kirvo::host::PushYes();
	Optimize cancelled(&parameters);
	EXPECT_EQ(cancelled.Run(root, 25), KIRVO_RUN_CANCELLED);
	EXPECT_EQ(kirvo::host::PendingAnswers(), 0u);
	EXPECT_EQ(optimised(), 21);
}

TEST_F(ImportTest, ImportedObjectsHoldNoSpareRoom)
{
	ASSERT_TRUE(Import(Write(sw::MakeHouseScene())));
	Int32 objects = 0;
	std::function<void(BaseObject*)> walk = [&](BaseObject* op) {
		for (; op; op = op->GetNext())
		{
			for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
				if (VariableTag* v = dynamic_cast<VariableTag*>(t))
				{
					EXPECT_EQ(v->GetReservedBytes(), v->GetDataBytes()) << op->GetName().GetUtf8() << " tag " << t->GetType();
					objects += t->GetType() == Tpoint;
				}
			walk(op->GetDown());
		}
	};
	walk(GetActiveDocument()->GetFirstObject());
	EXPECT_GT(objects, 3);
}
