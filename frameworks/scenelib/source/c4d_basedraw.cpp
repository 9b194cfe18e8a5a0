/*
 * Holds the document's views and view panels. Each view (BaseDraw) owns an editor camera, fills
 * its data container from kViewDefaults, and keeps a BaseDrawPref record. RefreshPref rebuilds
 * that record from the container before every parameter read in GetViewParameter. SetViewParameter
 * writes to both the record and the container. A view is stored as the pref chunk (level 12)
 * followed by its own chunk (level 3), which holds the editor camera's container, position, scale,
 * rotation and the camera link. A ViewPanel keeps a list of views plus a container, and
 * GetBaseDraw fills that list up to four views on demand.
 */
#include "c4d_basedraw.h"

#include <cmath>

#include "c4d_apphooks.h"
#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

namespace {
// The view's data container entries the constructor sets, in order.
struct ViewDefault {
  Int32 key;
  char kind;  // b Bool, i Int32, f Float, v vector
  // For kinds b, i and f only `a` is used: nonzero means true for b, and i truncates it to Int32.
  // For v, a, b and c are the x, y and z components.
  Float64 a, b, c;
};
// The constructor walks this table from first to last. Any kind letter other than b, i or f goes
// to the vector branch.
const ViewDefault kViewDefaults[] = {
    {1019, 'b', 0, 0, 0},    {1020, 'b', 0, 0, 0},     {1021, 'b', 0, 0, 0},   {1007, 'b', 1, 0, 0},
    {1022, 'b', 0, 0, 0},    {1023, 'f', 0.8, 0, 0},   {1024, 'f', 0.9, 0, 0}, {1028, 'b', 0, 0, 0},
    {1029, 'b', 0, 0, 0},    {1078, 'b', 0, 0, 0},     {1038, 'i', 10, 0, 0},  {1037, 'b', 0, 0, 0},
    {1044, 'b', 0, 0, 0},    {1045, 'b', 0, 0, 0},     {1046, 'b', 0, 0, 0},   {1047, 'b', 0, 0, 0},
    {1048, 'b', 0, 0, 0},    {1049, 'b', 0, 0, 0},     {1050, 'b', 0, 0, 0},   {1051, 'b', 0, 0, 0},
    {1064, 'f', 0.75, 0, 0}, {1081, 'b', 0, 0, 0},     {1052, 'f', 100.0, 0, 0}, {1053, 'i', 100, 0, 0},
    {1054, 'i', 10, 0, 0},   {1056, 'b', 0, 0, 0},     {1058, 'b', 0, 0, 0},   {1059, 'b', 0, 0, 0},
    {1060, 'b', 1, 0, 0},    {1061, 'b', 0, 0, 0},     {1062, 'b', 1, 0, 0},   {1079, 'b', 0, 0, 0},
    {3026, 'b', 1, 0, 0},    {3028, 'b', 1, 0, 0},     {1065, 'b', 0, 0, 0},   {1067, 'v', 0, 0, 0},
    {1066, 'f', 0.10000000149011612, 0, 0},            {1068, 'b', 0, 0, 0},   {1070, 'b', 0, 0, 0},
    {1071, 'b', 0, 0, 0},    {1072, 'b', 0, 0, 0},     {1080, 'b', 0, 0, 0},   {2003, 'f', 0.4, 0, 0},
    {2004, 'f', 1.0, 0, 0},  {2002, 'v', 0.8, 0.8, 0.8}, {2007, 'v', 1.0, 0.67, 0.1}, {2001, 'v', 0.2, 0.2, 0.2},
    {3001, 'b', 1, 0, 0},    {3002, 'b', 1, 0, 0},     {3003, 'b', 1, 0, 0},   {3004, 'b', 1, 0, 0},
    {3005, 'b', 1, 0, 0},    {3027, 'b', 1, 0, 0},     {3007, 'b', 1, 0, 0},   {3008, 'b', 1, 0, 0},
    {3009, 'b', 1, 0, 0},    {3010, 'b', 1, 0, 0},     {3011, 'b', 1, 0, 0},   {3012, 'b', 1, 0, 0},
    {3014, 'b', 1, 0, 0},    {3015, 'b', 1, 0, 0},     {3016, 'b', 1, 0, 0},   {3017, 'b', 1, 0, 0},
    {3018, 'b', 1, 0, 0},    {3019, 'b', 1, 0, 0},     {3020, 'b', 1, 0, 0},   {3021, 'b', 1, 0, 0},
    {3022, 'b', 1, 0, 0},    {3023, 'b', 0, 0, 0},     {3024, 'b', 0, 0, 0},   {3025, 'b', 0, 0, 0},
    {3031, 'b', 1, 0, 0},    {3029, 'b', 1, 0, 0},     {3032, 'b', 1, 0, 0},   {6000, 'b', 0, 0, 0},
    {6021, 'i', 2, 0, 0},    {6025, 'b', 0, 0, 0},     {6024, 'i', 4, 0, 0},   {6022, 'v', 1, 0, 0},
    {6023, 'v', 0, 1, 0},    {6041, 'b', 0, 0, 0},     {6031, 'b', 0, 0, 0},   {6097, 'b', 0, 0, 0},
    {6098, 'b', 0, 0, 0},    {6091, 'b', 0, 0, 0},
};
// Pins the row count, so adding or dropping a row fails to compile until the count here is changed
// too.
static_assert(sizeof(kViewDefaults) / sizeof(kViewDefaults[0]) == 85, "a view sets 85 entries");

// Rows are shading 0 to 7 and columns are style 0 to 3. For example, shading 1 with style 2 gives
// 17. The last column is 6 in every row.
const Int32 kDisplayModes[8][4] = {
    {0, 0, 4, 6}, {7, 8, 17, 6}, {1, 1, 19, 6}, {9, 10, 18, 6},
    {11, 12, 13, 6}, {14, 15, 16, 6}, {2, 3, 5, 6}, {1100, 1100, 13, 6},
};

// Gives the zero vector when the length is zero or NaN, because !(length > 0) also holds for NaN.
// For example, (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8).
Vector3 Normalised(const Vector3& v) {
  const Float64 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (!(length > 0.0)) return Vector3();
  return Vector3(v.x / length, v.y / length, v.z / length);
}
}  // namespace

// A shading outside 0 to 7 gives 2 whatever the style. A style outside 0 to 3 takes the shading's
// entry in kOtherStyle. For example, shading 3 with style 5 gives 1, and shading 3 with style 1
// gives 10.
Int32 DisplayModeFor(Int32 shading, Int32 style) {
  // A style outside 0 to 3 has a column of its own.
  static const Int32 kOtherStyle[8] = {0, 0, 1, 1, 11, 14, 2, 1100};
  if (shading < 0 || shading > 7) return 2;
  if (style < 0 || style > 3) return kOtherStyle[shading];
  return kDisplayModes[shading][style];
}

// --- preferences -------------------------------------------------------------------------------------

Bool BaseDrawPref::Write(HyperFile* f) const {
  // Writes the chunk at level 12 in exactly the order Read checks level by level. The constant
  // false and 0 values fill the slots Read takes into `dropped` and `droppedInt`.
  if (f == nullptr || !f->WriteChunkStart(kChunkDrawPref, 12) || !f->WriteBool(hideObjects) || !f->WriteBool(showSecond) ||
      !f->WriteBool(field3) || !f->WriteInt32(displayMode) || !f->WriteInt32(secondMode)) {
    return false;
  }
  for (Bool s : switches) {
    if (!f->WriteBool(s)) return false;
  }
  for (Float64 v : frame) {
    if (!f->WriteFloat(v)) return false;
  }
  if (!f->WriteFilePath(file) || !f->WriteBool(false) || !f->WriteVector(direction) || !f->WriteBool(refreshed) ||
      !f->WriteInt32(0) || !f->WriteInt32(field24) || !f->WriteInt32(field27) || !f->WriteBool(flags29[6]) ||
      !f->WriteInt32(field25) || !f->WriteInt32(field26)) {
    return false;
  }
  // field37 is written six times. Read keeps only the second of the six floats (i == 1) and
  // discards the others.
  for (int i = 0; i < 6; ++i) {
    if (!f->WriteFloat(field37)) return false;
  }
  if (!f->WriteBool(field40)) return false;
  for (Float64 v : field41) {
    if (!f->WriteFloat(v)) return false;
  }
  return f->WriteBool(false) && f->WriteBool(field45) && f->WriteChunkEnd();
}

// Returns false only for a null file or another chunk id, which lets ReadChunk pass the chunk on
// to other readers. Once the id matches, a failed read still returns true. Fields read so far keep
// their new values, and the rest keep their old ones.
Bool BaseDrawPref::Read(HyperFile* f, Int32 id, Int32 level) {
  if (id != kChunkDrawPref || f == nullptr) return false;
  Bool dropped = false;
  Int32 droppedInt = 0;
  if (!f->ReadBool(&hideObjects) || !f->ReadBool(&showSecond) || !f->ReadBool(&field3) || !f->ReadInt32(&displayMode) ||
      !f->ReadInt32(&secondMode)) {
    return true;
  }
  for (Bool& s : switches) {
    if (!f->ReadBool(&s)) return true;
  }
  for (Float64& v : frame) {
    if (!f->ReadFloat(&v)) return true;
  }
  // Each level gate matches one group that Write adds. For example, a level-3 file reads up to
  // direction and leaves refreshed, field24 and everything after it untouched.
  if (level > 0 && !f->ReadFilePath(&file)) return true;
  if (level > 1 && !f->ReadBool(&dropped)) return true;
  if (level > 2 && !f->ReadVector(&direction)) return true;
  if (level > 3) {
    if (!f->ReadBool(&refreshed)) return true;
    // Whatever the file held, refreshed ends up true.
    refreshed = true;
  }
  if (level > 4 && (!f->ReadInt32(&droppedInt) || !f->ReadInt32(&field24) || !f->ReadInt32(&field27))) return true;
  if (level > 5 && !f->ReadBool(&flags29[6])) return true;
  if (level > 6 && (!f->ReadInt32(&field25) || !f->ReadInt32(&field26))) return true;
  if (level > 7) {
    for (int i = 0; i < 6; ++i) {
      Float64 v = 0.0;
      if (!f->ReadFloat(&v)) return true;
      if (i == 1) field37 = v;
    }
  }
  if (level > 8 && !f->ReadBool(&field40)) return true;
  if (level > 9) {
    for (Float64& v : field41) {
      if (!f->ReadFloat(&v)) return true;
    }
  }
  if (level > 10 && !f->ReadBool(&dropped)) return true;
  // The result of this last read is not checked; true is returned either way.
  if (level > 11) f->ReadBool(&field45);
  return true;
}

// --- views ------------------------------------------------------------------------------------------------

BaseDraw::BaseDraw() {
  // If the camera cannot be allocated, editorCamera_ stays null and the view still gets all its
  // defaults. ViewCamera, WriteChunks, ReadChunk and CopyInto each test for that null.
  SetTypeId(kBaseDrawType);
  editorCamera_ = BaseObject::Allocate(kObjectCamera);
  if (editorCamera_ != nullptr) {
    editorCamera_->SetPosition(Vector3(600.0001, 300.0, -600.0));
    editorCamera_->SetRotation(Vector3(0.7853981633974483, -0.3490658503988659, 0.0));
    editorCamera_->DataContainer().SetBool(1123, true);
  }
  ValueContainer& c = DataContainer();
  for (const ViewDefault& d : kViewDefaults) {
    switch (d.kind) {
      case 'b': c.SetBool(d.key, d.a != 0.0); break;
      case 'i': c.SetInt32(d.key, static_cast<Int32>(d.a)); break;
      case 'f': c.SetFloat(d.key, d.a); break;
      default: c.SetVector(d.key, Vector3(d.a, d.b, d.c)); break;
    }
  }
}

// Only the owned editor camera is deleted. The camera that cameraLink_ points to is referenced,
// not owned.
BaseDraw::~BaseDraw() {
  if (editorCamera_ != nullptr) DeleteObject(editorCamera_);
}

void BaseDraw::Free(BaseDraw*& view) { DeleteObject(view); }

// The linked camera wins over the editor camera. The result is null only when both are missing.
BaseList2D* BaseDraw::ViewCamera() const {
  BaseList2D* linked = cameraLink_.GetTarget();
  return linked != nullptr ? linked : editorCamera_;
}

// Ids 1070 to 1072 always read as Int32 0. For any other id, the result starts as a copy of
// `value`, and GetViewParameter overwrites it when it handles that id.
ValueVariant BaseDraw::GetParameterData(Int32 id, const ValueVariant& value) {
  if (id >= 1070 && id <= 1072) return ValueVariant(static_cast<Int32>(0));
  ValueVariant out(value);
  GetViewParameter(ParameterId(id), &out);
  return out;
}

// Each field takes the container entry, with the current field as the default, so a missing entry
// leaves the field unchanged. Entries 1000 and 1001 are inverted: a container value of true sets
// hideObjects to false.
BaseDrawPref& BaseDraw::RefreshPref() {
  const ValueContainer& c = DataContainer();
  BaseDrawPref& p = pref_;
  p.hideObjects = !c.GetBool(1000, !p.hideObjects);
  p.showSecond = !c.GetBool(1001, !p.showSecond);
  p.field4 = false;
  p.field3 = c.GetBool(1002, p.field3);
  for (Int32 i = 0; i < 6; ++i) p.switches[i] = c.GetBool(1005 + i, p.switches[i]);
  p.file = c.GetFilePath(1011, p.file);
  for (Int32 i = 0; i < 4; ++i) p.frame[i] = c.GetFloat(1012 + i, p.frame[i]);
  p.direction = Normalised(c.GetVector(1016, p.direction));
  p.refreshed = true;
  p.field22 = true;
  p.field23 = true;
  p.field24 = c.GetInt32(1033, p.field24);
  p.field25 = c.GetInt32(1100, p.field25);
  p.field26 = c.GetInt32(1101, p.field26);
  p.flags29[6] = c.GetBool(1069, p.flags29[6]);
  p.field37 = c.GetFloat(1105, p.field37);
  // Packs two flags into field27: bit 0 from entry 1035 and bit 1 from entry 1036. Nonzero 1035
  // with zero 1036 gives 1; both nonzero gives 3.
  p.field27 = (c.GetInt32(1035) != 0 ? 1 : 0) + 2 * (c.GetInt32(1036) != 0 ? 1 : 0);
  p.flags29[0] = c.GetBool(1044);
  p.flags29[1] = c.GetBool(1022);
  p.flags29[2] = c.GetBool(1060, true);
  p.flags29[3] = c.GetBool(1062, true);
  p.flags29[7] = false;  // the gate of 1059, 1061 and 3031
  p.field39 = c.GetBool(1086);
  p.displayMode = DisplayModeFor(c.GetInt32(1003), c.GetInt32(1042));
  p.secondMode = DisplayModeFor(c.GetInt32(1004), c.GetInt32(1043));
  // When 1041 is set, the secondary display mode and the second switch copy the primary ones.
  if (c.GetBool(1041)) {
    p.secondMode = p.displayMode;
    p.switches[1] = p.switches[0];
  }
  p.field40 = c.GetBool(1081);
  p.field45 = c.GetBool(1106, true);
  p.field46 = c.GetBool(1107);
  // Sets bit k-3001 for each entry 3001 to 3025 except 3006 and 3013, then bits 25, 27 and 28 from
  // 3027, 3029 and 3032. Bits 5, 12 and 26 are never set. For example, only 3002 and 3027 true
  // gives 2 | 1<<25 = 33554434.
  Int32 mask = 0;
  for (Int32 k = 3001; k <= 3025; ++k) {
    if (k == 3006 || k == 3013) continue;
    if (c.GetBool(k)) mask |= 1 << (k - 3001);
  }
  if (c.GetBool(3027)) mask |= 1 << 25;
  if (c.GetBool(3029)) mask |= 1 << 27;
  if (c.GetBool(3032)) mask |= 1 << 28;
  p.filterMask = mask;
  return p;
}

// Only the first level of the parameter id is looked at. Handled ids update pref_ and then also go
// to the container. The ids 1039 and 1040 change only the camera link or the node name. The
// read-only ids return true and change nothing.
Bool BaseDraw::SetViewParameter(const ParameterId& id, const ValueVariant& value) {
  const Int32 first = id.LevelAt(0).id;
  BaseDrawPref& p = pref_;
  switch (first) {
    case 1000: p.hideObjects = !value.AsBool(); break;
    case 1001: p.showSecond = !value.AsBool(); break;
    case 1002: p.field3 = value.AsBool(); break;
    // first-1005 is 0 to 5, matching the six switches.
    case 1005: case 1006: case 1007: case 1008: case 1009: case 1010: p.switches[first - 1005] = value.AsBool(); break;
    case 1012: case 1013: case 1014: case 1015: p.frame[first - 1012] = value.AsFloat(); break;
    case 1016: p.direction = Normalised(value.AsVector()); break;
    case 1033: p.field24 = value.AsInt32(); break;
    case 1069: p.flags29[6] = value.AsInt32() != 0; break;
    case 1081: p.field40 = value.AsBool(); break;
    case 1100: p.field25 = value.AsInt32(); break;
    case 1101: p.field26 = value.AsInt32(); break;
    case 1105: p.field37 = value.AsFloat(); break;
    case 1106: p.field45 = value.AsBool(); break;
    case 1039: cameraLink_.SetTarget(value.LinkedNode()); return true;
    case 1040: SetNodeName(value.AsString()); return true;
    case 1022: case 1030: case 1063: case 1107: return true;  // read only
    default: return BaseList2D::SetParameterValue(id, value);
  }
  // Kept in the container too, so that a refresh takes the value back.
  return BaseList2D::SetParameterValue(id, value);
}

// Without a document, the plain container value is returned. Otherwise pref_ is first rebuilt from
// the container. Booleans come back as Int32 0 or 1, with 1000 and 1001 inverted back to the
// container's sense: hideObjects false reads as 1.
Bool BaseDraw::GetViewParameter(const ParameterId& id, ValueVariant* value) {
  if (value == nullptr) return false;
  if (Document() == nullptr) return BaseList2D::GetParameterValue(id, value);
  const Int32 first = id.LevelAt(0).id;
  const BaseDrawPref& p = RefreshPref();
  switch (first) {
    case 1000: value->StoreInt32(p.hideObjects ? 0 : 1); return true;
    case 1001: value->StoreInt32(p.showSecond ? 0 : 1); return true;
    case 1002: value->StoreInt32(p.field3 ? 1 : 0); return true;
    case 1005: case 1006: case 1007: case 1008: case 1009: case 1010: value->StoreInt32(p.switches[first - 1005] ? 1 : 0); return true;
    case 1011: value->StoreFilePath(p.file); return true;
    case 1012: case 1013: case 1014: case 1015: value->StoreFloat(p.frame[first - 1012]); return true;
    case 1016: value->StoreVector(p.direction); return true;
    case 1018: {
      BaseList2D* camera = ViewCamera();
      // Reads entry 1001 of the view camera only when it is a camera object, else 0. GetBaseDraw
      // sets the same entry to its per-view cameraMode.
      value->StoreInt32(camera != nullptr && camera->TypeId() == kObjectCamera ? camera->DataContainer().GetInt32(1001) : 0);
      return true;
    }
    case 1022: value->StoreInt32(p.flags29[1] ? 1 : 0); return true;
    case 1030: value->StoreInt32(p.field22 ? 1 : 0); return true;
    case 1033: value->StoreInt32(p.field24); return true;
    case 1039: {  // the camera the view shows: the scene camera, else its own
      BaseLink camera;
      camera.SetTarget(ViewCamera());
      ValueVariant link(camera);
      // The swap hands the freshly built link to the caller without a further copy.
      value->Swap(link);
      return true;
    }
    case 1040: value->StoreString(NodeName()); return true;
    case 1063: value->StoreInt32(p.field23 ? 1 : 0); return true;
    case 1069: value->StoreInt32(p.flags29[6] ? 1 : 0); return true;
    case 1081: value->StoreInt32(p.field40 ? 1 : 0); return true;
    case 1100: value->StoreInt32(p.field25); return true;
    case 1101: value->StoreInt32(p.field26); return true;
    case 1105: value->StoreFloat(p.field37); return true;
    case 1106: value->StoreInt32(p.field45 ? 1 : 0); return true;
    case 1107: value->StoreInt32(p.field46 ? 1 : 0); return true;
    default: return BaseList2D::GetParameterValue(id, value);
  }
}

// After the base chunks and the pref chunk comes the view chunk at level 3. It holds an empty
// string, the camera container, position, scale, rotation, cameraLink_ and an empty link, in the
// order ReadChunk expects.
Bool BaseDraw::WriteChunks(HyperFile* file) {
  if (!BaseList2D::WriteChunks(file) || !pref_.Write(file)) return false;
  const ValueContainer none;
  const BaseLink empty;
  // A view whose camera could not be made writes an empty camera record.
  const BaseObject* camera = editorCamera_;
  return file->WriteChunkStart(kBaseDrawType, 3) && file->WriteString(Utf16String()) &&
         file->WriteContainer(camera != nullptr ? camera->DataContainer() : none) &&
         file->WriteVector(camera != nullptr ? camera->Position() : Vector3()) &&
         file->WriteVector(camera != nullptr ? camera->Scale() : Vector3(1, 1, 1)) &&
         file->WriteVector(camera != nullptr ? camera->Rotation() : Vector3()) && cameraLink_.Write(file) &&
         empty.Write(file) && file->WriteChunkEnd();
}

Bool BaseDraw::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  // The base reader goes first, then the pref reader. False comes back only for ids none of the
  // three readers claims.
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (pref_.Read(file, id, level)) return true;
  if (id != kBaseDrawType) return false;
  Utf16String ignored;
  ValueContainer camera;
  Vector3 position;
  Vector3 scale(1, 1, 1);
  Vector3 rotation;
  if (!file->ReadString(&ignored) || !file->ReadContainer(&camera, true) || !file->ReadVector(&position) ||
      !file->ReadVector(&scale) || !file->ReadVector(&rotation)) {
    return true;
  }
  // A failed read returns true before anything is applied, so the editor camera changes only when
  // every group its level requires was read.
  if (level > 0 && !cameraLink_.Read(file)) return true;
  if (level > 1) {
    BaseLink dropped;
    if (!dropped.Read(file)) return true;
  }
  // Files below level 3 may hold entry 1312 as a float. It is turned into a Bool that is true when
  // nonzero, so 0.5 becomes true.
  if (level < 3) {
    const ValueVariant* legacy = camera.FindValue(1312);
    if (legacy != nullptr && legacy->TypeTag() == kTagFloat) camera.SetBool(1312, legacy->AsFloat() != 0.0);
  }
  if (editorCamera_ != nullptr) {
    // Moves the read container into the editor camera. With no editor camera, the values read are
    // discarded.
    editorCamera_->DataContainer().Swap(camera);
    editorCamera_->SetPosition(position);
    editorCamera_->SetScale(scale);
    editorCamera_->SetRotation(rotation);
  }
  return true;
}

// The destination keeps its own editor camera, and the source camera's contents are copied into
// it. When either view lacks a camera, that copy is skipped without failing. The base data is
// copied last.
Bool BaseDraw::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<BaseDraw*>(destination);
  if (d == nullptr) return false;
  d->pref_ = pref_;
  cameraLink_.CopyInto(&d->cameraLink_, translation);
  if (editorCamera_ != nullptr && d->editorCamera_ != nullptr &&
      !editorCamera_->CopyIntoWithLinks(d->editorCamera_, 0, nullptr)) {
    return false;
  }
  return BaseList2D::CopyInto(destination, flags, translation);
}

GeListNode* BaseDraw::Duplicate(Int32 flags, AliasTranslation* translation) {
  // Goes through AllocateBaseDraw, so the new view has its own editor camera before the copy fills
  // it.
  BaseDraw* copy = AllocateBaseDraw();
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

BaseDraw* AllocateBaseDraw() { return NewObject<BaseDraw>(); }

// Each view chunk becomes a new view. If allocation fails, the file's error is set to out of
// memory and false is returned. The editor camera is a separate object outside the list, so it is
// given the file's document apart from the view.
Bool RootBaseDraw::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (RootList2D::ReadChunk(file, id, level)) return true;
  if (id != kBaseDrawType) return false;
  BaseDraw* view = AllocateBaseDraw();
  if (view == nullptr) {
    file->SetError(kHfErrorOutOfMemory);
    return false;
  }
  if (!ReadNodeChunk(file, view)) return false;
  view->SetDocument(file->Document());
  if (view->EditorCamera() != nullptr) view->EditorCamera()->SetDocument(file->Document());
  return true;
}

Bool RootBaseDraw::WriteChunks(HyperFile* file) { return WriteNodeChunks(file, kBaseDrawType); }

// --- panels -------------------------------------------------------------------------------------------------

ViewPanel::ViewPanel() { SetTypeId(kViewPanelType); }

Bool ViewPanel::WriteChunks(HyperFile* file) {
  if (!BaseList2D::WriteChunks(file)) return false;
  // The views chunk is written only for a non-empty list. ReadChunk treats an immediate end marker
  // as no views as well.
  if (views_.First() != nullptr && !(file->WriteChunkStart(kChunkViews, 0) && views_.WriteChunks(file) && file->WriteChunkEnd())) {
    return false;
  }
  return file->WriteChunkStart(kViewPanelType, 0) && file->WriteContainer(panelContainer_) && file->WriteChunkEnd();
}

// For the views chunk, one marker is read. An end marker means no views, a start marker passes the
// inner chunk to views_, and any other marker sets a value type error. Only one inner chunk header
// is read here.
Bool ViewPanel::ReadChunk(HyperFile* file, Int32 id, Int32 level) {
  if (BaseList2D::ReadChunk(file, id, level)) return true;
  if (id == kChunkViews) {
    Int32 marker = 0;
    if (!file->ReadMarker(&marker) || marker == kHfChunkEnd) return true;
    if (marker != kHfChunkStart) {
      file->SetError(kHfErrorValueType);
      return true;
    }
    Int32 inner = 0;
    Int32 innerLevel = 0;
    if (file->ReadChunkHeader(&inner, &innerLevel)) views_.ReadChunk(file, inner, innerLevel);
    return true;
  }
  if (id != kViewPanelType) return false;
  if (level >= 0) file->ReadContainer(&panelContainer_, true);
  return true;
}

Bool ViewPanel::CopyInto(PrivateChunk* destination, Int32 flags, AliasTranslation* translation) {
  auto* d = static_cast<ViewPanel*>(destination);
  // The views are copied first. If that fails, false is returned and the panel container is left
  // uncopied.
  if (d == nullptr || !views_.CopyIntoWithLinks(&d->views_, flags, translation)) return false;
  panelContainer_.CopyTo(&d->panelContainer_, translation);
  return BaseList2D::CopyInto(destination, flags, translation);
}

GeListNode* ViewPanel::Duplicate(Int32 flags, AliasTranslation* translation) {
  ViewPanel* copy = NewObject<ViewPanel>();
  if (copy != nullptr && !CopyIntoWithLinks(copy, flags, translation)) DeleteObject(copy);
  return copy;
}

// Index -1 returns the first view without creating any. Other indexes are clamped to 0 to 3, so -5
// becomes 0 and 9 becomes 3. If an allocation fails, null is returned and the views already made
// stay in the list.
BaseDraw* ViewPanel::GetBaseDraw(Int32 index) {
  if (index == -1) return static_cast<BaseDraw*>(views_.First());
  index = index < 0 ? 0 : (index > 3 ? 3 : index);
  const Int32 existing = views_.Count();
  if (existing < 4) {
    // (a) always, (b) when fewer than three existed, (c) fewer than two, (d) none: each in front.
    const Int32 cameraMode[4] = {4, 3, 6, 0};
    const Int32 needed[4] = {4, 3, 2, 1};
    // Each new view is prepended. Starting from none, the final order is step 3, 2, 1, 0, so index
    // 0 is the step-3 view with cameraMode 0. Starting from two views, only steps 0 and 1 run.
    for (Int32 step = 0; step < 4; ++step) {
      if (existing >= needed[step]) continue;
      BaseDraw* view = AllocateBaseDraw();
      if (view == nullptr) return nullptr;
      BaseObject* camera = view->EditorCamera();
      ValueContainer& c = view->DataContainer();
      if (camera != nullptr) {
        // Only step 1 sets entries 1118 and 1119 before the camera mode.
        if (step == 1) {  // this view sets its offsets first
          camera->SetParameterById(1118, ValueVariant(0.0));
          camera->SetParameterById(1119, ValueVariant(0.0));
        }
        camera->SetParameterById(1001, ValueVariant(cameraMode[step]));
        if (step < 3) {
          camera->SetParameterById(1000, ValueVariant(1.0));
          camera->SetParameterById(1118, ValueVariant(0.0));
          camera->SetParameterById(1119, ValueVariant(0.0));
        } else {
          camera->SetParameterById(500, ValueVariant(36.0));
        }
      }
      // Steps 0 to 2 get shading 6 with style 1, which DisplayModeFor maps to 3. Step 3 gets 0
      // with 0, which maps to 0. The primary and secondary settings are set alike.
      const Int32 mode = step < 3 ? 6 : 0;
      const Int32 style = step < 3 ? 1 : 0;
      c.SetInt32(1003, mode);
      c.SetInt32(1042, style);
      c.SetInt32(1004, mode);
      c.SetInt32(1043, style);
      view->SetDocument(Document());
      views_.Prepend(view);
    }
  }
  GeListNode* n = views_.First();
  // Walks `index` steps from the first view. The result is null if the list is shorter.
  for (Int32 i = 0; i < index && n != nullptr; ++i) n = n->Next();
  return static_cast<BaseDraw*>(n);
}

namespace {
// Registers the panel and view factories by family, for any type. kViews passes this function to
// ModelRegistration.
void RegisterViews() {
  RegisterNodeClass(kFamilyViewPanel, kAnyType, [](Int32) -> GeListNode* { return NewObject<ViewPanel>(); });
  RegisterNodeClass(kFamilyBaseDraw, kAnyType, [](Int32) -> GeListNode* { return AllocateBaseDraw(); });
}
const ModelRegistration kViews(&RegisterViews);
}  // namespace

}  // namespace scenelib
