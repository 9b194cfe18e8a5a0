#include "KIRVO_import_c4d_Polygon.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "c4d_basedocument.h"
#include "c4d_basematerial.h"
#include "KIRVO_import_c4d_Attrib.h"
#include "KIRVO_import_c4d_Ids.h"
#include "KIRVO_import_c4d_Light.h"
#include "KIRVO_import_c4d_Scene.h"
#include "KIRVO_import_c4d_Memory.h"
#include "KIRVO_import_c4d_Normals.h"
#include "KIRVO_import_c4d_Optimize.h"
#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Placement.h"
#include "KIRVO_import_c4d_Util.h"
#include "mirc4d_Console.h"
#include "mirc4d_String.h"

namespace {

constexpr const char* kDashes55 = "-------------------------------------------------------";
// How many polygons ahead the scene's polygon and UV records are fetched, and the points of the
// polygon records fetched so: a large object's records come from memory, well behind the writes.
constexpr Int32 kAhead = 64;
constexpr Int32 kPointsAhead = 16;

// Writes one polygon's UV corners as the tag stores them (w 0, a triangle's fourth corner 0).
inline void StoreUv(UVWStored& out, const UvwPolygon& in, Int32 corners)
{
#if defined(__SSE2__)
	// Three 16-byte stores in place of twelve: a large object's entries go to memory, and fewer
	// stores waiting for their lines keep more polygons' lines on the way at once.
	static_assert(sizeof(UVWStored) == 12 * sizeof(Float32), "a polygon's UVW entry is twelve values in a row");
	const __m128 zero = _mm_setzero_ps();
	const __m128 u = _mm_loadu_ps(in.u), v = _mm_loadu_ps(in.v);
	const __m128 low = _mm_unpacklo_ps(u, v);           // u0 v0 u1 v1
	const __m128 high = _mm_unpackhi_ps(u, v);          // u2 v2 u3 v3
	const __m128 second = _mm_unpackhi_ps(low, zero);   // u1 0 v1 0
	const __m128 fourth = _mm_unpackhi_ps(high, zero);  // u3 0 v3 0
	Float32* f = &out.corner[0][0];
	_mm_storeu_ps(f, _mm_shuffle_ps(low, second, _MM_SHUFFLE(0, 1, 1, 0)));      // u0 v0 0 u1
	_mm_storeu_ps(f + 4, _mm_shuffle_ps(second, high, _MM_SHUFFLE(1, 0, 3, 2)));  // v1 0 u2 v2
	_mm_storeu_ps(f + 8, corners > 3 ? _mm_shuffle_ps(fourth, fourth, _MM_SHUFFLE(3, 2, 0, 1)) : zero);  // 0 u3 v3 0
#else
	const Float32 u3 = corners > 3 ? in.u[3] : 0.0f, v3 = corners > 3 ? in.v[3] : 0.0f;
	const Float32 u[4] = {in.u[0], in.u[1], in.u[2], u3}, v[4] = {in.v[0], in.v[1], in.v[2], v3};
	for (Int32 k = 0; k < 4; ++k)
	{
		out.corner[k][0] = u[k];
		out.corner[k][1] = v[k];
		out.corner[k][2] = 0.0f;
	}
#endif
}

// Writes the UVW entries of scene polygons as the tag stores them, turned by their shader's texture
// rotation where the material mode asks for it.
class UvwWriter
{
public:
	// earlierTags: the texture tags the object shows were made by an earlier import.
	UvwWriter(const Scene& aScene, Attrib* anAttrib, Bool anEarlierTags) : scene(aScene), attrib(anAttrib), earlierTags(anEarlierTags) {}

	// Turned values that were no numbers, written as 0.
	Int64 NotFinite() const { return notFinite; }

	// Works out the turn of every shader of the entries. Taking a shader may read its material
	// record or ask the library, and so run short of memory: done before the object changes, that
	// leaves the object as it was. False when memory ran short.
	Bool TakeShaders(const Int32* entries, Int32 count)
	{
		try
		{
			for (Int32 i = 0; i < count; ++i)
			{
				const Int32 s = scene.polygons[entries[i]].shaderIndex;
				if (known && s == shader)
					continue;
				const auto at = TurnAt(s);
				if (at != turns.end() && at->shader == s)
				{
					Use(*at);
					continue;
				}
				TakeShader(s);
				turns.insert(at, Turn{s, rotate, angle});
			}
		}
		catch (const std::bad_alloc&)
		{
			return false;
		}
		known = false;
		return true;
	}

	void Write(UVWStored& out, Int32 scenePolygon, const ScenePolygon& sp)
	{
		// Polygons of one shader come in runs: its rotation is looked up when the shader changes.
		if (!known || sp.shaderIndex != shader)
			UseShader(sp.shaderIndex);
		const Int32 corners = sp.cornerCount > 3 ? 4 : 3;
		if (!rotate && scene.uvwPolygons && scenePolygon < scene.uvwPolygonCount)
			StoreUv(out, scene.uvwPolygons[scenePolygon], corners);  // kept as the tag keeps them
		else
			WriteTurned(out, scenePolygon, corners);
	}

private:
	struct Turn
	{
		Int32 shader;
		Bool rotate;
		Float64 angle;
	};

	// Where the turn of shader s is in `turns`, or would go.
	std::vector<Turn>::iterator TurnAt(Int32 s)
	{
		return std::lower_bound(turns.begin(), turns.end(), s, [](const Turn& t, Int32 v) { return t.shader < v; });
	}

	void Use(const Turn& t)
	{
		known = true;
		shader = t.shader;
		rotate = t.rotate;
		angle = t.angle;
	}

	// The turn that TakeShaders worked out.
	void UseShader(Int32 s)
	{
		const auto at = TurnAt(s);
		if (at != turns.end() && at->shader == s)
			Use(*at);
		else
			TakeShader(s);
	}

	void TakeShader(Int32 s)
	{
		known = true;
		shader = s;
		rotate = false;
		angle = 0.0;
		const Int32 internalCount = scene.recordsRead[SECTION_INTERNAL_SHADER];
		const Attrib::LibraryTurn library = attrib->UvLibraryTurn(s, earlierTags);
		if (library.fromLibrary)
		{
			rotate = library.sizeComplete;
			angle = FiniteAngle(library.angle);
		}
		else if ((TagMode() == 2 || TagMode() == 3) && s >= 0 && s < internalCount && scene.internalShaders[s].hasTexture)
		{
			rotate = true;
			angle = FiniteAngle(scene.internalShaders[s].textureAngle);
		}
	}

	// The material mode the shown texture tags were made in: an earlier import's own (when it kept
	// one) for tags it made, whatever this run's mode is, so that its plug-in materials' textures
	// keep their turn; this run's mode otherwise.
	Int32 TagMode() const
	{
		const Int32 earlier = attrib->parameters->previousMaterialMode;
		return earlierTags && earlier != 0 ? earlier : attrib->materialMode;
	}

	// An angle that is no number turns nothing, as for the material's own texture tag.
	static Float64 FiniteAngle(Float64 a) { return std::isfinite(a) ? a : 0.0; }

	void WriteTurned(UVWStored& out, Int32 scenePolygon, Int32 corners)
	{
		Float64 u[4], v[4];
		scene.GetUvw(scenePolygon, u, v);
		UVWStruct uvw(Vector(u[0], v[0], 0.0), Vector(u[1], v[1], 0.0), Vector(u[2], v[2], 0.0),
					  corners == 4 ? Vector(u[3], v[3], 0.0) : Vector());
		if (rotate)
			uvw = Polygon::RotateUvw(uvw, angle, corners);
		for (Int32 k = 0; k < 4; ++k)
		{
			// Far apart values of the file can turn past the largest number.
			notFinite += ZeroNotFinite(uvw[k]);
			out.corner[k][0] = UVWTagValue(uvw[k].x);
			out.corner[k][1] = UVWTagValue(uvw[k].y);
			out.corner[k][2] = UVWTagValue(uvw[k].z);
		}
	}

	const Scene& scene;
	Attrib* attrib;
	Bool earlierTags;
	Bool known = false;
	Int32 shader = -1;
	Bool rotate = false;
	Float64 angle = 0.0;
	Int64 notFinite = 0;
	// The shaders' turns, by shader index.
	std::vector<Turn> turns;
};

// Whether a new object below parent shows a texture tag that an earlier import made: the nearest
// texture tag above it, up to the import root, sits on an object this run did not make.
Bool ShowsEarlierTexture(const BaseObject* parent)
{
	for (const BaseObject* walk = parent; walk && !walk->GetTag(ID_KIRVO_TAG); walk = walk->GetUp())
	{
		if (walk->GetTag(Ttexture))
			return !walk->GetTag(ID_NEWNULL_TAG);
	}
	return false;
}

} // namespace

BuildPass BuildPass::Main(const Parameters& parameters)
{
	BuildPass pass;
	pass.byMaterialCopy = parameters.materialLevel;
	pass.materialTarget = parameters.materialTarget;
	return pass;
}

BuildPass BuildPass::Instances()
{
	BuildPass pass;
	pass.instancePass = true;
	pass.materialTarget = 1;
	return pass;
}

Polygon::Polygon(const Scene& aScene, Parameters* aParameters, Attrib* aAttrib, Memory* aMemory, PolygonData* aPolygonData, Light* aLight)
	: scene(aScene), memory(aMemory), attrib(aAttrib), parameters(aParameters), polygonData(aPolygonData), light(aLight)
{
	optimize = new (std::nothrow) Optimize(parameters);
	buffers = new (std::nothrow) PolygonBuffers();
}

Polygon::~Polygon()
{
	if (buffers)
		buffers->Release();
	delete buffers;
	delete optimize;
}

Bool Polygon::UsesAllShaders(const BuildPass& pass) const
{
	return parameters->objectPerLevel || pass.byMaterialCopy;
}

Int32 Polygon::Collect(const PolygonSelection& selection, const BuildPass& pass, Int32 shaderIndex)
{
	const Int32* list = selection.indices;
	const Int32 count = selection.count;
	const Bool all = UsesAllShaders(pass);
	Int32& running = pass.instancePass ? definitionTotal : mainTotal;
	const Int32 grouped = memory->GroupedPolygonTotal();
	const Int32 denominator = pass.instancePass ? grouped : scene.polygonCount - grouped;
	const Int32 before = buffers->entryCount;
	// A selection of sound polygons whose corners are known, all taken: copied whole, with the
	// same progress and questions as one by one.
	const Int64 known = all ? selection.corners : -1;
	const Bool whole = known >= 0 && count <= buffers->entryCapacity - buffers->entryCount &&
					   Int64(buffers->pointCount) + known <= Int64(buffers->pointCapacity);
	if (whole)
	{
		for (Int32 i = 0; i < count; i += 200)
		{
			SetProgressPercent(running + i, denominator);
			if (IsImportCancelled())
			{
				for (Int32 k = 0; k < i; ++k)
					AddPolygon(list[k]);
				return KIRVO_RUN_CANCELLED;
			}
		}
		buffers->entries.insert(buffers->entries.end(), list, list + count);
		buffers->entryCount += count;
		buffers->pointCount += Int32(known);
	}
	// Whether a polygon can be built was worked out with the indexes: with all shaders taken its
	// record is not read here (a large object's records come from memory, and Fill reads them).
	const UChar* corners = Int64(memory->polygonCorners.size()) == Int64(scene.polygonCount) ? memory->polygonCorners.data() : nullptr;
	for (Int32 i = whole ? count : 0; i < count; ++i)
	{
		const Int32 p = list[i];
		// The list runs through the scene's polygons with gaps: a later one is fetched early.
		if (!(all && corners) && i + kAhead < count && UInt32(list[i + kAhead]) < UInt32(scene.polygonCount))
			__builtin_prefetch(&scene.polygons[list[i + kAhead]]);
		const Bool take = all || (p >= 0 && p < scene.polygonCount && scene.polygons[p].shaderIndex == shaderIndex);
		if (i % 200 == 0 && (all || take))
		{
			SetProgressPercent(running + buffers->entryCount - before, denominator);
			if (IsImportCancelled())
				return KIRVO_RUN_CANCELLED;
		}
		if (!take)
			continue;
		if (corners)
		{
			if (UInt32(p) < UInt32(scene.polygonCount) && corners[p] != 0)
				Append(p, corners[p]);
		}
		else
			AddPolygon(p);
	}
	running += buffers->entryCount - before;
	SetProgressPercent(running, denominator);
	if (IsImportCancelled())
		return KIRVO_RUN_CANCELLED;
	return 0;
}

void Polygon::AddPolygon(Int32 scenePolygon)
{
	if (scenePolygon < 0 || scenePolygon >= scene.polygonCount)
		return;
	const ScenePolygon& sp = scene.polygons[scenePolygon];
	if (sp.cornerCount < 3)
		return;
	const Int32 corners = sp.cornerCount > 3 ? 4 : 3;
	const Int32 pointTotal = scene.recordsRead[SECTION_POINT];
	for (Int32 c = 0; c < corners; ++c)
	{
		if (sp.pointIndex[c] < 0 || sp.pointIndex[c] >= pointTotal)
			return;
	}
	Append(scenePolygon, corners);
}

void Polygon::Append(Int32 scenePolygon, Int32 corners)
{
	if (buffers->entryCount >= buffers->entryCapacity || Int64(buffers->pointCount) + corners > buffers->pointCapacity)
		return;
	buffers->entries.push_back(scenePolygon);
	++buffers->entryCount;
	buffers->pointCount += corners;
}

Int32 Polygon::Build(const PolygonSelection& selection, const BuildPass& pass, const String& name, const String& layerName,
					 BaseObject* parent, Int32 pointCapacity, Int32 polygonCapacity, Int32 shaderIndex, Int32 elementIndex, Bool asDefinition)
{
	Int32 code = 0;
	BaseObject* op = nullptr;
	// A new object is owned here until it is in the document: whatever cuts its build short frees it.
	NewNode<BaseObject> made;
	Bool isNew = false;
	if (!buffers || !optimize || buffers->Allocate(pointCapacity, polygonCapacity) != 0)
		return KIRVO_RUN_NO_MEMORY;
	code = Collect(selection, pass, shaderIndex);
	if (code != 0)
	{
		buffers->Release();
		return code;
	}

	if (buffers->pointCount > 0 && buffers->entryCount > 0)
	{
		ConsolePrintf("%s", kDashes55);
		if (shaderIndex != -1 && shaderIndex >= 0 && shaderIndex < scene.recordsRead[SECTION_SHADER])
			ConsolePrintString(String("Material name:  ") + scene.shaders[shaderIndex].name);
		ConsolePrintString(String("Polygon Name:   ") + name);

		if (parameters->runMode == 2)
		{
			op = FindReusablePolygonObject(parent, name);
			if (op && attrib->HasNoUpdateTag(op))
			{
				buffers->Release();
				return 0;
			}
			if (parent && !parent->GetTag(ID_NEWNULL_TAG))
			{
				for (BaseObject* walk = parent; walk; walk = walk->GetUp())
				{
					if (walk->GetTag(ID_KIRVO_TAG))
						break;
					if (walk->GetTag(ID_UPDATE_TAG))
					{
						if (walk->GetTag(ID_NEWNULL_TAG))
							break;
						buffers->Release();
						return 0;
					}
				}
			}
		}
		if (op)
		{
			if (parameters->undo && parameters->document)
				parameters->document->AddUndo(UNDOTYPE_CHANGE, op);
			++polygonData->objectsRefilled;
		}
		else
		{
			// Fill writes every point and polygon.
			made.reset(PolygonMesh::Alloc(buffers->pointCount, buffers->entryCount, false));
			op = made.get();
			if (!op)
			{
				buffers->Release();
				return POLYGON_NOT_MADE;
			}
			isNew = true;
			if (!op->MakeTag(ID_NEWNULL_TAG))
			{
				buffers->Release();
				return POLYGON_TAG_FAILED;
			}
			++polygonData->objectsMade;
		}

		const Bool getsMaterial = isNew && parameters->materialNulls && parameters->assignMaterials && !parameters->objectPerLevel &&
								  pass.materialTarget == 1;
		// Its UVs are written before its material is looked up, and turn as its texture tag will.
		if (getsMaterial)
			attrib->ResolveLibraryStateAhead(shaderIndex);
		// Its UVs turn as the texture tag that it shows: one kept from an earlier import when it is
		// refilled, or when it gets no tag of its own below one an earlier import made.
		// Memory running short while it is filled ends the build like a failed step.
		try
		{
			code = Fill(op, name, !isNew || (!getsMaterial && ShowsEarlierTexture(parent)));
			if (code == 0)
			{
				if (pass.instancePass && elementIndex >= 0)
					code = ToElementSpace(op, elementIndex, asDefinition);
				else if (parameters->centreOffset)
					code = OffsetByCentre(op);
			}
		}
		catch (const std::bad_alloc&)
		{
			code = KIRVO_RUN_NO_MEMORY;
		}
		if (code != 0)
		{
			buffers->Release();
			return code;
		}
		if (isNew)
		{
			parameters->document->InsertObject(op, parent, nullptr);
			made.release();
			EventAdd();
			if (parameters->undo)
				parameters->document->AddUndo(UNDOTYPE_NEW, op);
			if (parameters->phong && !optimize->ApplyPhong(op))
				code = POLYGON_PHONG_FAILED;
			if (code == 0 && getsMaterial)
				code = attrib->AssignMaterial(op, shaderIndex);
		}
		else if (!optimize->RefreshNormals(op))
		{
			// A refilled object's stored normals belong to its earlier mesh.
			code = POLYGON_PHONG_FAILED;
		}
		if (code == 0 && layerName.IsPopulated() && parameters->layerLevel && !asDefinition)
			code = attrib->AssignLayer(op, layerName);
		if (code != 0)
		{
			buffers->Release();
			return code;
		}
	}

	if (parameters->objectPerLevel && elementIndex >= 0 && elementIndex < scene.recordsRead[SECTION_ELEMENT] &&
		scene.elements[elementIndex].hasLights)
	{
		BaseObject* holder = op;
		if (!holder)
		{
			holder = attrib->FindOrCreateNull(name, parent, pass.instancePass);
			if (!holder)
			{
				buffers->Release();
				return KIRVO_RUN_NULL_NOT_MADE;
			}
			if (attrib->HasNoUpdateTag(holder))
			{
				buffers->Release();
				return 0;
			}
			if (!asDefinition)
				SetElementMatrix(holder, elementIndex, false);
		}
		code = light->CreateElementLights(holder, elementIndex, asDefinition, name);
	}
	buffers->Release();
	return code;
}

Int32 Polygon::Fill(BaseObject* op, const String& name, Bool earlierTags)
{
	const Int32 pointCount = buffers->pointCount;
	const Int32 polygonCount = buffers->entryCount;
	ConsolePrintf("Polygon datas:  %d | %d", pointCount, polygonCount);
	if (attrib)
		attrib->NoteMadeOrFilled();
	// The UVW tag is made first, so that one pass over the polygons writes points, polygons and UV
	// corners, and before the object changes: an object it cannot be made for stays as it was, not
	// filled without its UVWs.
	UVWTag* uvwTag = nullptr;
	Int32 code = BuildUvw(&uvwTag);
	if (code != 0)
		return code;
	// Owned until it is on the object.
	NewNode<UVWTag> uvwOwned(uvwTag);
	const Int32* entries = buffers->entries.data();
	UvwWriter uvw(scene, attrib, earlierTags);
	// So are the turns of its shaders, and its name: memory running short there leaves the object
	// as it was.
	Bool ready = !uvwTag || uvw.TakeShaders(entries, polygonCount);
	if (ready && name.IsPopulated())
		ready = Guarded(false, [&] {
			op->SetName(name);
			return true;
		});
	if (!ready)
		return KIRVO_RUN_NO_MEMORY;
	// Every point and polygon is written below.
	if (!PolygonMesh::Resize(op, pointCount, polygonCount, false))
		return POLYGON_NOT_MADE;
	while (op->KillTag(Tuvw))
	{
	}
	Vector* points = PolygonMesh::GetPointW(op);
	CPolygon* polys = PolygonMesh::GetPolygonW(op);
	UVWStored* stored = uvwTag ? uvwTag->Storage().As<UVWStored>() : nullptr;
	// One object point per corner, in entry order.
	Int32 next = 0;
	for (Int32 i = 0; i < polygonCount; ++i)
	{
		if (i + kAhead < polygonCount)
		{
			const Int32 later = entries[i + kAhead];
			__builtin_prefetch(&scene.polygons[later]);
			if (stored && scene.uvwPolygons && later < scene.uvwPolygonCount)
				__builtin_prefetch(&scene.uvwPolygons[later]);
		}
		if (i + kPointsAhead < polygonCount)
		{
			const ScenePolygon& later = scene.polygons[entries[i + kPointsAhead]];
			for (Int32 c = 0; c < 3; ++c)
				__builtin_prefetch(&scene.points[later.pointIndex[c]]);
		}
		const ScenePolygon& sp = scene.polygons[entries[i]];
		const Int32 corners = sp.cornerCount > 3 ? 4 : 3;
		for (Int32 c = 0; c < corners; ++c)
			points[next + c] = ToVector(scene.points[sp.pointIndex[c]]);
		polys[i] = corners == 3 ? CPolygon(next, next + 1, next + 2) : CPolygon(next, next + 1, next + 2, next + 3);
		next += corners;
		if (stored)
			uvw.Write(stored[i], entries[i], sp);
	}
	if (uvwTag)
	{
		InsertTagLast(op, uvwTag);
		uvwOwned.release();
		uvwTag->Message(MSG_UPDATE);
		EventAdd();
	}
	WarnZeroed(op->GetName(), uvw.NotFinite(), "UV");
	if (code == 0)
		code = ApplyNormals(op);
	if (code == 0 && !optimize->WeldPoints(op, true))
		code = POLYGON_WELD_FAILED;
	if (code != 0)
		return code;
	polygonData->pointsMade += PolygonMesh::GetPointCount(op);
	polygonData->polygonsMade += PolygonMesh::GetPolygonCount(op);
	op->Message(MSG_UPDATE);
	EventAdd();
	return 0;
}

UVWStruct Polygon::RotateUvw(const UVWStruct& uvw, Float64 angle, Int32 cornerCount)
{
	const Float64 c = std::cos(angle), s = std::sin(angle);
	UVWStruct out = uvw;
	for (Int32 k = 0; k < (cornerCount > 3 ? 4 : 3); ++k)
	{
		const Vector& v = uvw[k];
		out[k] = Vector(v.x * c - v.y * s, v.x * s + v.y * c, 0.0);
	}
	return out;
}

Int32 Polygon::BuildUvw(UVWTag** made)
{
	*made = nullptr;
	if (!parameters->useUvw)
		return 0;
	// Every entry is written by the caller.
	*made = UVWTag::Alloc(buffers->entryCount, false);
	return *made ? 0 : POLYGON_UVW_FAILED;
}

Int32 Polygon::ApplyNormals(BaseObject* op)
{
	return ::ApplyNormals(parameters, optimize, op);
}

BaseObject* Polygon::FindReusablePolygonObject(BaseObject* parent, const String& name)
{
	// An object built without a name kept the host's name of a new polygon object: an update looks
	// for that name, else every update would leave the earlier object empty and add another.
	String wanted = name;
	if (!name.IsPopulated())
	{
		if (BaseObject* fresh = BaseObject::Alloc(Opolygon))
		{
			wanted = fresh->GetName();
			BaseObject::Free(fresh);
		}
	}
	if (BaseObject* empty = attrib->FindEmptyPolygonObject(wanted, parent))
		return empty;
	// An object of the name that the user protected stays as it is: no second one is made beside it.
	return attrib->TakeProtectedChild(wanted, parent, Opolygon);
}

Int32 Polygon::ToElementSpace(BaseObject* op, Int32 elementIndex, Bool asDefinition)
{
	Vector* points = PolygonMesh::GetPointW(op);
	const Int32 count = PolygonMesh::GetPointCount(op);
	if (!points && count > 0)
		return POLYGON_NO_POINTS;
	if (!op->GetTag(Tpoint))
		return POLYGON_NO_POINTS;
	const ElementSpace space = ElementSpaceOf(scene, elementIndex, asDefinition);
	Int64 zeroed = 0;
	for (Int32 i = 0; i < count; ++i)
	{
		points[i] = space.Apply(points[i]);
		zeroed += ZeroNotFinite(points[i]);
	}
	WarnZeroed(op->GetName(), zeroed, "point");
	if (parameters->objectPerLevel && !asDefinition)
		SetElementMatrix(op, elementIndex, false);
	op->Message(MSG_UPDATE);
	return 0;
}

void Polygon::SetElementMatrix(BaseObject* op, Int32 elementIndex, Bool asDefinition)
{
	PlaceByElement(op, scene, parameters, elementIndex, asDefinition);
}

Int32 Polygon::OffsetByCentre(BaseObject* op)
{
	Vector* points = PolygonMesh::GetPointW(op);
	const Int32 count = PolygonMesh::GetPointCount(op);
	if (!op->GetTag(Tpoint) || (!points && count > 0))
		return POLYGON_NO_POINTS;
	const Vector centre = ToVector(scene.sceneCentre);
	Int64 zeroed = 0;
	for (Int32 i = 0; i < count; ++i)
	{
		points[i] -= centre;
		zeroed += ZeroNotFinite(points[i]);
	}
	WarnZeroed(op->GetName(), zeroed, "point");
	op->Message(MSG_UPDATE);
	return 0;
}
