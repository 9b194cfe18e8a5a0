// The whole-tree checker of a document.
#include "host_state.h"
#include "kirvo_host_check.h"
#include "c4d_basematerial.h"
#include "c4d_polygonobject.h"

#include <cmath>

namespace kirvo {
namespace host {

namespace {

// Tag type id looked up on each top-level object; an object without it is reported, and its
// container supplies the per-root options read by ImportOptions.
constexpr Int32 kKirvoTag = 1027290;
// The import's own settings in its root's Kirvo tag: separator, blanks around it, UVW tags made.
constexpr Int32 kTagSeparator = 30211;
// Bool in the root's tag; when absent it counts as true, so the separator gets one blank on each
// side.
constexpr Int32 kTagSeparatorBlanks = 30212;
// Bool in the root's tag; when absent it counts as true, and only a stored false relaxes the UVW
// requirement.
constexpr Int32 kTagUseUvw = 30411;
// Any tag of this type still on an object is reported as left behind.
constexpr Int32 kMarkerTag = 1028593;
// Tags of this type must link, under kTargetLink, to a node of the checked document.
constexpr Int32 kTargetTag = 5676;
constexpr Int32 kTargetLink = 1001;

// The joined separator without its blanks.
std::string Bare(const std::string& joined)
{
  // Only spaces are trimmed. For " _ ", b and e are both 1, giving "_"; a separator of nothing but
  // spaces gives an empty string, which turns CheckName off.
  const std::size_t b = joined.find_first_not_of(' ');
  const std::size_t e = joined.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : joined.substr(b, e - b + 1);
}

// Walks objects first, then materials, appending one text per problem to faults; `options` and
// `bare` are swapped per import root while its subtree is walked.
struct Checker
{
  // Nodes linked from tags count only when their GetDocument() is this document.
  const BaseDocument* doc;
  // The options of the import root being checked.
  CheckOptions options;
  // Always recomputed together with options.joinedSeparator, so CheckName compares against the
  // current root's separator.
  std::string bare;
  // Each entry reads "where: what", in the order the walk meets the problems.
  std::vector<std::string> faults;

  void Fault(const std::string& where, const std::string& what) { faults.push_back(where + ": " + what); }

  // One NaN or infinite component is enough to fail.
  static bool Finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
  // The first of a tag's entries (four vectors each, UVW or normal) that is not finite, or -1.
  template <typename Tag>
  static Int32 FirstNotFinite(const Tag* tag, Int32 count) {
    // Stops at the first bad entry, so a tag gives at most one fault.
    for (Int32 i = 0; i < count; ++i) {
      const UVWStruct s = tag->GetSlow(i);
      if (!Finite(s.a) || !Finite(s.b) || !Finite(s.c) || !Finite(s.d)) return i;
    }
    return -1;
  }

  // Recurses into nested containers down to depth 16; anything deeper is not looked at. Types
  // other than real, vector and container are skipped.
  void CheckContainer(const BaseContainer& bc, const std::string& where, int depth = 0)
  {
    for (Int32 i = 0; i < bc.GetCount(); ++i) {
      const GeData* d = bc.GetIndexData(i);
      if (!d) continue;
      const std::string key = std::to_string(bc.GetIndexId(i));
      if (d->GetType() == DA_REAL && !std::isfinite(d->GetFloat())) Fault(where, "value " + key + " is not finite");
      if (d->GetType() == DA_VECTOR && !Finite(d->GetVector())) Fault(where, "vector " + key + " is not finite");
      if (d->GetType() == DA_CONTAINER && depth < 16 && d->GetContainer()) CheckContainer(*d->GetContainer(), where, depth + 1);
    }
  }

  // Removes every copy of the joined separator, then looks for the bare separator in what is left.
  // With joined " _ ", "Arm _ Hand" becomes "ArmHand" and passes, while "Arm_Left _ Hand" becomes
  // "Arm_LeftHand" and is reported.
  void CheckName(const std::string& name, const std::string& where)
  {
    if (bare.empty() || name.find(bare) == std::string::npos) return;
    std::string rest = name;
    for (std::size_t at; (at = rest.find(options.joinedSeparator)) != std::string::npos;)
      rest.erase(at, options.joinedSeparator.size());
    if (rest.find(bare) != std::string::npos) Fault(where, "name \"" + name + "\" holds \"" + bare + "\" outside the joined separator");
  }

  bool InDocument(const GeListNode* node) const { return node && node->GetDocument() == doc; }

  void CheckPolygons(const BaseObject* op, const std::string& where)
  {
    const Int32 points = PolygonMesh::GetPointCount(op);
    const Int32 polygons = PolygonMesh::GetPolygonCount(op);
    const Vector* p = PolygonMesh::GetPointR(op);
    // Only the first bad point is reported; the break ends the scan.
    for (Int32 i = 0; p && i < points; ++i)
      if (!Finite(p[i])) { Fault(where, "point " + std::to_string(i) + " is not finite"); break; }
    const CPolygon* poly = PolygonMesh::GetPolygonR(op);
    for (Int32 i = 0; poly && i < polygons; ++i) {
      for (Int32 c = 0; c < 4; ++c) {
        // Every polygon is checked for four corners, and each must index into the point array.
        if (poly[i][c] < 0 || poly[i][c] >= points) {
          Fault(where, "polygon " + std::to_string(i) + " has a corner outside the points");
          // Setting both counters past their bounds ends both loops, so only the first bad polygon
          // is reported.
          c = 4;
          i = polygons;
        }
      }
    }
    // A missing UVW tag is a fault unless the root's tag or the caller's options made it optional;
    // a tag whose count differs from the polygon count is not scanned for values.
    const UVWTag* uvw = PolygonMesh::GetUVWTag(op);
    if (!uvw) {
      if (!options.uvwOptional) Fault(where, "no UVW tag");
    } else if (uvw->GetDataCount() != polygons) {
      Fault(where, std::to_string(uvw->GetDataCount()) + " UVW polygons for " + std::to_string(polygons) + " polygons");
    } else {
      if (const Int32 i = FirstNotFinite(uvw, polygons); i >= 0)
        Fault(where, "UVW polygon " + std::to_string(i) + " is not finite");
    }
    // A normal tag is optional, but if present it must have one entry per polygon.
    if (const NormalTag* normals = PolygonMesh::GetNormalTag(op)) {
      if (normals->GetDataCount() != polygons) {
        Fault(where, std::to_string(normals->GetDataCount()) + " normal entries for " + std::to_string(polygons) + " polygons");
      } else {
        if (const Int32 i = FirstNotFinite(normals, polygons); i >= 0)
          Fault(where, "normal entry " + std::to_string(i) + " is not finite");
      }
    }
  }

  // Walks the siblings from op and recurses into children. top is true only for the document's
  // first level, where each object is treated as an import root.
  void CheckObjects(const BaseObject* op, const std::string& parentPath, bool top)
  {
    for (; op; op = op->GetNext()) {
      const std::string name = op->GetName().GetUtf8();
      const std::string where = parentPath.empty() ? name : parentPath + "/" + name;
      if (top && !op->GetTag(kKirvoTag)) Fault(where, "top-level object outside an import root");
      // Saved so that a root's own tag settings apply only to its subtree; they are restored after
      // the children are done.
      const CheckOptions outer = options;
      if (top) ImportOptions(op);
      // An import root is named after its file, not joined from the scene's names.
      if (!top) CheckName(name, where);
      if (!Finite(op->GetRelPos()) || !Finite(op->GetRelRot()) || !Finite(op->GetRelScale()))
        Fault(where, "placement is not finite");
      CheckContainer(*op->GetDataInstance(), where);
      for (const BaseTag* t = op->GetFirstTag(); t; t = t->GetNext()) {
        const std::string tagWhere = where + " [tag " + std::to_string(t->GetType()) + "]";
        if (t->GetType() == kMarkerTag) Fault(tagWhere, "marker tag left");
        CheckContainer(*t->GetDataInstance(), tagWhere);
        if (t->GetType() == Ttexture) {
          const BaseList2D* m = t->GetDataInstance()->GetLink(TEXTURETAG_MATERIAL);
          // A texture tag with no material entry passes; one whose entry links nothing, or a node
          // of another document, fails.
          if (t->GetDataInstance()->HasData(TEXTURETAG_MATERIAL) && !InDocument(m))
            Fault(tagWhere, "material is not in the document");
        }
        if (t->GetType() == Tgrass) {
          const BaseMaterial* m = dynamic_cast<const BaseMaterial*>(t->GetDataInstance()->GetLink(GRASSTAG_MATERIAL));
          // InDocument is false for a null link, so m is only dereferenced when it exists.
          if (!InDocument(m) || m->GetType() != Mgrass) Fault(tagWhere, "links no grass material of the document");
        }
        if (t->GetType() == kTargetTag && !InDocument(t->GetDataInstance()->GetLink(kTargetLink)))
          Fault(tagWhere, "target is not in the document");
      }
      if (PolygonMesh::IsPolygonObject(op)) CheckPolygons(op, where);
      CheckObjects(op->GetDown(), where, false);
      // Restores the caller's options and re-derives bare before the next top-level sibling.
      if (top) {
        options = outer;
        bare = Bare(options.joinedSeparator);
      }
    }
  }

  // An import root names its objects with the separator it was given and makes UVW tags only when
  // asked: the root's Kirvo tag tells, else the options hold.
  void ImportOptions(const BaseObject* root)
  {
    // Without the tag, the options in force stay as they are.
    const BaseTag* tag = root->GetTag(kKirvoTag);
    if (!tag) return;
    const BaseContainer& bc = *tag->GetDataInstance();
    if (const GeData* separator = bc.GetDataPointer(kTagSeparator)) {
      // With separator "|" and blanks on, the joined separator is " | "; with blanks off, it is
      // "|".
      const std::string blank = bc.GetBool(kTagSeparatorBlanks, true) ? " " : "";
      options.joinedSeparator = blank + separator->GetString().GetUtf8() + blank;
      bare = Bare(options.joinedSeparator);
    }
    if (!bc.GetBool(kTagUseUvw, true)) options.uvwOptional = true;
  }

  // depth grows only for children; at depth 64 a shader and its siblings are skipped.
  void CheckShaders(const BaseShader* s, const std::string& where, int depth)
  {
    for (; s && depth < 64; s = s->GetNext()) {
      CheckContainer(*const_cast<BaseShader*>(s)->GetDataInstance(), where + " [shader " + std::to_string(s->GetType()) + "]");
      CheckShaders(s->GetDown(), where, depth + 1);
    }
  }

  // Each material's own container, every channel that exists, and its whole shader tree are
  // checked for non-finite values.
  void CheckMaterials()
  {
    for (BaseMaterial* m = doc->GetFirstMaterial(); m; m = m->GetNext()) {
      const std::string where = "material " + m->GetName().GetUtf8();
      CheckContainer(*m->GetDataInstance(), where);
      // GetChannel may give null for a channel the material lacks; those are skipped.
      for (Int32 c = 0; c < CHANNEL_COUNT; ++c)
        if (BaseChannel* ch = m->GetChannel(c)) CheckContainer(*ch->GetDataInstance(), where + " [channel " + std::to_string(c) + "]");
      CheckShaders(m->GetFirstShader(), where, 0);
    }
  }
};

}  // namespace

// Returns every fault found; an empty vector means the document passed.
std::vector<std::string> CheckDocument(const BaseDocument* doc, const CheckOptions& options)
{
  // A null document gives a single fault instead of a walk.
  if (!doc) return {"no document"};
  // bare starts from the caller's separator; import roots may replace both for their subtrees.
  Checker c{doc, options, Bare(options.joinedSeparator), {}};
  c.CheckObjects(doc->GetFirstObject(), std::string(), true);
  c.CheckMaterials();
  return c.faults;
}

}  // namespace host
}  // namespace kirvo
