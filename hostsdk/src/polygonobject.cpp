// Point and polygon data of polygon objects, UVW and normal tags, modeling commands.
#include "c4d_polygonobject.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "c4d_general.h"
#include "modeling_mesh.h"

namespace {

std::mutex g_countMutex;
std::map<Int32, Int32> g_commandCounts;
Int32 g_failCommands = 0;

template <typename T>
Bool ResizeVector(std::vector<T>& v, Int32 count)
{
  if (count < 0 || GeAllocationShouldFail())
    return false;
  try
  {
    v.resize(size_t(count));
    if (v.capacity() > v.size() * 2 + 1024)
      v.shrink_to_fit();
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
  return true;
}

VariableTag* FindVariableTag(const BaseObject* op, Int32 type)
{
  if (!op)
    return nullptr;
  return dynamic_cast<VariableTag*>(op->GetTag(type));
}

// A variable tag of count entries from make, through the host's allocator: nullptr for a negative
// count or a failed allocation or resize.
template <typename Make>
auto AllocSized(Int32 count, Make make) -> decltype(make())
{
  if (count < 0 || GeAllocationShouldFail())
    return nullptr;
  auto* tag = make();
  if (!tag)
    return nullptr;
  if (!tag->Resize(count))
  {
    delete tag;
    return nullptr;
  }
  return tag;
}

// Corner i, or an empty corner when i is out of range.
UVWStruct CornerAt(const std::vector<UVWStruct>& corners, Int32 i)
{
  return (i >= 0 && size_t(i) < corners.size()) ? corners[size_t(i)] : UVWStruct();
}

// Inserts the tag behind the object's last tag.
void AppendTag(BaseObject* op, BaseTag* tag)
{
  BaseTag* last = op->GetFirstTag();
  while (last && last->GetNext())
    last = last->GetNext();
  op->InsertTag(tag, last);
}

}  // namespace

// ---- VariableTag ------------------------------------------------------------------------------------

VariableTag::VariableTag(Int32 type) : BaseTag(type) {}
VariableTag::~VariableTag() = default;

VariableTag* VariableTag::Alloc(Int32 type, Int32 count)
{
  if (type == Tuvw)
  {
    UVWTag* t = UVWTag::Alloc(count);
    return t;
  }
  if (type == Tnormal)
    return NormalTag::Alloc(count);
  if (type != Tpoint && type != Tpolygon)
    return nullptr;
  return AllocSized(count, [type] { return new (std::nothrow) VariableTag(type); });
}

Int32 VariableTag::GetDataCount() const
{
  switch (GetType())
  {
    case Tpoint:
      return Int32(_points.size());
    case Tpolygon:
      return Int32(_polys.size());
    default:
      return Int32(_corners.size());
  }
}

Bool VariableTag::Resize(Int32 count)
{
  switch (GetType())
  {
    case Tpoint:
      return ResizeVector(_points, count);
    case Tpolygon:
      return ResizeVector(_polys, count);
    default:
      return ResizeVector(_corners, count);
  }
}

UVWTag::UVWTag() : VariableTag(Tuvw) {}

UVWTag* UVWTag::Alloc(Int32 polygonCount)
{
  UVWTag* tag = AllocSized(polygonCount, [] { return new (std::nothrow) UVWTag(); });
  if (tag)
    tag->SetName(String("UVW"));
  return tag;
}

UVWStruct UVWTag::GetSlow(Int32 i) const
{
  return CornerAt(const_cast<UVWTag*>(this)->Corners(), i);
}

void UVWTag::SetSlow(Int32 i, const UVWStruct& uvw)
{
  if (i >= 0 && size_t(i) < Corners().size())
    Corners()[size_t(i)] = uvw;
}

NormalTag::NormalTag() : VariableTag(Tnormal) {}

NormalTag* NormalTag::Alloc(Int32 polygonCount)
{
  NormalTag* tag = AllocSized(polygonCount, [] { return new (std::nothrow) NormalTag(); });
  if (tag)
    tag->SetName(String("Normal"));
  return tag;
}

UVWStruct NormalTag::GetSlow(Int32 i) const
{
  return CornerAt(const_cast<NormalTag*>(this)->Corners(), i);
}

// ---- PolygonMesh --------------------------------------------------------------------------------------

Bool PolygonMesh::IsPolygonObject(const BaseObject* op) { return op && op->GetType() == Opolygon; }

Int32 PolygonMesh::GetPointCount(const BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpoint) : nullptr;
  return t ? t->GetDataCount() : 0;
}

Int32 PolygonMesh::GetPolygonCount(const BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpolygon) : nullptr;
  return t ? t->GetDataCount() : 0;
}

const Vector* PolygonMesh::GetPointR(const BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpoint) : nullptr;
  return t ? t->Points().data() : nullptr;
}

Vector* PolygonMesh::GetPointW(BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpoint) : nullptr;
  return t ? t->Points().data() : nullptr;
}

const CPolygon* PolygonMesh::GetPolygonR(const BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpolygon) : nullptr;
  return t ? t->Polygons().data() : nullptr;
}

CPolygon* PolygonMesh::GetPolygonW(BaseObject* op)
{
  VariableTag* t = IsPolygonObject(op) ? FindVariableTag(op, Tpolygon) : nullptr;
  return t ? t->Polygons().data() : nullptr;
}

Bool PolygonMesh::Resize(BaseObject* op, Int32 pointCount, Int32 polygonCount)
{
  if (!IsPolygonObject(op) || pointCount < 0 || polygonCount < 0)
    return false;
  VariableTag* points = FindVariableTag(op, Tpoint);
  VariableTag* polys = FindVariableTag(op, Tpolygon);
  VariableTag* newPoints = nullptr;
  VariableTag* newPolys = nullptr;
  if (!points)
  {
    newPoints = VariableTag::Alloc(Tpoint, 0);
    if (!newPoints)
      return false;
  }
  if (!polys)
  {
    newPolys = VariableTag::Alloc(Tpolygon, 0);
    if (!newPolys)
    {
      delete newPoints;
      return false;
    }
  }
  VariableTag* p = points ? points : newPoints;
  VariableTag* q = polys ? polys : newPolys;
  const Int32 oldPoints = p->GetDataCount();
  if (!p->Resize(pointCount))
  {
    delete newPoints;
    delete newPolys;
    return false;
  }
  if (!q->Resize(polygonCount))
  {
    p->Resize(oldPoints);
    delete newPoints;
    delete newPolys;
    return false;
  }
  if (newPoints)
    AppendTag(op, newPoints);
  if (newPolys)
    AppendTag(op, newPolys);
  return true;
}

BaseObject* PolygonMesh::Alloc(Int32 pointCount, Int32 polygonCount)
{
  if (pointCount < 0 || polygonCount < 0)
    return nullptr;
  BaseObject* op = BaseObject::Alloc(Opolygon);
  if (!op)
    return nullptr;
  if (!Resize(op, pointCount, polygonCount))
  {
    BaseObject::Free(op);
    return nullptr;
  }
  return op;
}

UVWTag* PolygonMesh::GetUVWTag(const BaseObject* op)
{
  return op ? dynamic_cast<UVWTag*>(op->GetTag(Tuvw)) : nullptr;
}

NormalTag* PolygonMesh::GetNormalTag(const BaseObject* op)
{
  return op ? dynamic_cast<NormalTag*>(op->GetTag(Tnormal)) : nullptr;
}

// ---- modeling commands ----------------------------------------------------------------------------------

namespace {

Bool GetBool(const BaseContainer* bc, Int32 id, Bool def) { return bc ? bc->GetBool(id, def) : def; }
Float GetFloat(const BaseContainer* bc, Int32 id, Float def) { return bc ? bc->GetFloat(id, def) : def; }

}  // namespace

Bool SendModelingCommand(Int32 command, ModelingCommandData& data)
{
  {
    std::lock_guard<std::mutex> lock(g_countMutex);
    ++g_commandCounts[command];
    if (g_failCommands > 0)
    {
      --g_failCommands;
      return false;
    }
  }
  BaseObject* op = data.op;
  if (!PolygonMesh::IsPolygonObject(op))
    return false;
  VariableTag* pointTag = FindVariableTag(op, Tpoint);
  VariableTag* polyTag = FindVariableTag(op, Tpolygon);
  if (!pointTag || !polyTag)
    return false;

  kirvo::mesh::Mesh m;
  m.points = &pointTag->Points();
  m.polys = &polyTag->Polygons();
  for (BaseTag* t = op->GetFirstTag(); t; t = t->GetNext())
  {
    if (t->GetType() != Tuvw && t->GetType() != Tnormal)
      continue;
    if (VariableTag* v = dynamic_cast<VariableTag*>(t))
      m.cornerData.push_back(&v->Corners());
  }
  const BaseContainer* bc = data.bc;
  try
  {
    switch (command)
    {
      case MCOMMAND_OPTIMIZE:
      {
        kirvo::mesh::OptimizeOptions o;
        o.weld = GetBool(bc, MDATA_OPTIMIZE_POINTS, true);
        o.removeUnusedPoints = GetBool(bc, MDATA_OPTIMIZE_UNUSEDPOINTS, true);
        o.removeDegenerate = GetBool(bc, MDATA_OPTIMIZE_POLYGONS, false);
        o.tolerance = GetFloat(bc, MDATA_OPTIMIZE_TOLERANCE, 0.0);
        return kirvo::mesh::Optimize(m, o);
      }
      case MCOMMAND_UNTRIANGULATE:
        return kirvo::mesh::Untriangulate(m, GetBool(bc, MDATA_UNTRIANGULATE_ANGLE, true),
                                          GetFloat(bc, MDATA_UNTRIANGULATE_ANGLE_RAD, DegToRad(0.1)));
      case MCOMMAND_ALIGNNORMALS:
        return kirvo::mesh::AlignNormals(m);
      case MCOMMAND_PHONGTONORMALS:
      {
        Float angle = PI;
        if (BaseTag* phong = op->GetTag(Tphong))
        {
          const BaseContainer* pbc = phong->GetDataInstance();
          if (pbc->GetBool(PHONGTAG_PHONG_ANGLELIMIT, false))
            angle = pbc->GetFloat(PHONGTAG_PHONG_ANGLE, DegToRad(80.0));
        }
        NormalTag* tag = PolygonMesh::GetNormalTag(op);
        if (!tag)
        {
          tag = NormalTag::Alloc(0);
          if (!tag)
            return false;
          AppendTag(op, tag);
        }
        // The tag is not among the corner data the geometry carries along here.
        return kirvo::mesh::PhongNormals(m, angle, tag->Corners());
      }
      default:
        return false;
    }
  }
  catch (const std::bad_alloc&)
  {
    return false;
  }
}

namespace kirvo {
namespace host {

Int32 GetModelingCommandCount(Int32 command)
{
  std::lock_guard<std::mutex> lock(g_countMutex);
  auto it = g_commandCounts.find(command);
  return it == g_commandCounts.end() ? 0 : it->second;
}

void ResetModelingCommandCounts()
{
  std::lock_guard<std::mutex> lock(g_countMutex);
  g_commandCounts.clear();
  g_failCommands = 0;
}

void FailModelingCommands(Int32 count)
{
  std::lock_guard<std::mutex> lock(g_countMutex);
  g_failCommands = count;
}

namespace {

void AppendSubtree(const BaseObject* op, const Matrix& m, std::vector<Vector>& out, Int32 depth)
{
  if (!op || depth > 64)
    return;
  if (PolygonMesh::IsPolygonObject(op))
  {
    const Vector* p = PolygonMesh::GetPointR(op);
    for (Int32 i = 0; p && i < PolygonMesh::GetPointCount(op); ++i)
      out.push_back(m * p[i]);
  }
  else if (op->GetType() == Oinstance)
  {
    GeData link;
    const BaseObject* linked = nullptr;
    if (op->GetParameter(DescID(INSTANCEOBJECT_LINK), link))
      linked = static_cast<const BaseObject*>(link.GetLink());
    // The linked object stands where the instance is; its children keep their own placement.
    if (linked)
      AppendSubtree(linked, m, out, depth + 1);
    return;
  }
  else if (op->GetType() != Onull)
    return;
  for (const BaseObject* child = op->GetDown(); child; child = child->GetNext())
    if (PolygonMesh::IsPolygonObject(child) || child->GetType() == Oinstance || child->GetType() == Onull)
      AppendSubtree(child, m * child->GetMl(), out, depth + 1);
}

}  // namespace

std::vector<Vector> WorldPoints(const BaseObject* op)
{
  std::vector<Vector> out;
  if (!op)
    return out;
  if (PolygonMesh::IsPolygonObject(op))
  {
    const Matrix mg = op->GetMg();
    const Vector* p = PolygonMesh::GetPointR(op);
    for (Int32 i = 0; p && i < PolygonMesh::GetPointCount(op); ++i)
      out.push_back(mg * p[i]);
  }
  else if (op->GetType() == Oinstance)
    AppendSubtree(op, op->GetMg(), out, 0);
  return out;
}

Bool WorldBounds(const BaseObject* op, Vector* min, Vector* max)
{
  const std::vector<Vector> pts = WorldPoints(op);
  if (pts.empty())
    return false;
  Vector lo = pts[0], hi = pts[0];
  for (const Vector& v : pts)
  {
    lo = Vector(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
    hi = Vector(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
  }
  *min = lo;
  *max = hi;
  return true;
}

}  // namespace host
}  // namespace kirvo
