/*
 * Keeps the values of the manager settings nodes and moves them between fields, copies and files.
 * BaseSettings handles the shared name, numbers, switches and container, and calls the subclass's
 * InitOwnDefaults, CopyOwnTo, StoreInContainer and LoadFromContainer for the rest. Both kinds save
 * through one value container, so subclass keys share one id space with the base's 10001 to 10027.
 * ReadData reads the container and the empty list chunk in the order WriteChunks wrote them, then
 * hands the container to the subclass.
 */
#include "c4d_basesettings.h"

#include "c4d_hyperfile.h"
#include "c4d_memory.h"
#include "c4d_noderegistry.h"

namespace scenelib {

namespace {
constexpr Int32 kChunkSettingsList = 10063;
}

void BaseSettings::SetName(const Utf16String& name) {
  name_.Assign(name);
  // The lowercased copy follows every name change, which is why reads and copies go through
  // SetName.
  lowerName_ = name_.Lowercased();
}

Bool BaseSettings::InitDefaults() {
  number10002_ = 1;
  name_ = Utf16String();
  lowerName_ = Utf16String();
  switch10003_ = false;
  switch10027_ = true;
  switch10012_ = false;
  switch10021_ = false;
  number10014_ = -1;
  switch10025_ = false;
  // initialised_ is set before the subclass runs, so it stays true even when InitOwnDefaults
  // fails.
  initialised_ = true;
  return InitOwnDefaults();
}

Bool BaseSettings::WriteChunks(HyperFile* file) {
  if (file == nullptr) return false;
  ValueContainer c;
  c.SetString(10001, name_);
  c.SetInt32(10002, number10002_);
  c.SetBool(10003, switch10003_);
  c.SetBool(10012, switch10012_);
  c.SetBool(10021, switch10021_);
  c.SetInt32(10014, number10014_);
  c.SetContainer(10022, container_);
  c.SetBool(10025, switch10025_);
  c.SetBool(10027, switch10027_);
  // The subclass adds its keys to the same container after the base ones, so a shared id would
  // overwrite a base value.
  StoreInContainer(&c, file->Document());
  if (!file->WriteContainer(c)) return false;
  // An empty list, which writes nothing inside its chunk.
  return file->WriteChunkStart(kChunkSettingsList, 0) && file->WriteChunkEnd();
}

Bool BaseSettings::ReadData(HyperFile* file, Int32 id, Int32 level) {
  (void)id;
  // A negative level reads nothing and succeeds, leaving every field as it is.
  if (level < 0) return true;
  ValueContainer c;
  if (file == nullptr || !file->ReadContainer(&c, true)) return false;
  // Each Get falls back to the current value, so a key missing from the file leaves that field
  // unchanged. The container at 10022 is the one exception.
  SetName(c.GetString(10001, name_));
  number10002_ = c.GetInt32(10002, number10002_);
  switch10003_ = c.GetBool(10003, switch10003_);
  switch10012_ = c.GetBool(10012, switch10012_);
  switch10021_ = c.GetBool(10021, switch10021_);
  number10014_ = c.GetInt32(10014, number10014_);
  container_ = c.GetContainerCopy(10022);
  switch10025_ = c.GetBool(10025, switch10025_);
  switch10027_ = c.GetBool(10027, switch10027_);
  initialised_ = true;
  RootList2D dropped;
  // The empty list chunk that WriteChunks adds is read into a throwaway list and dropped.
  if (!dropped.ReadChunkBlock(file, true)) return false;
  LoadFromContainer(c, file->Document());
  return true;
}

Bool BaseSettings::CopyTo(BaseSettings* d) const {
  if (d == nullptr) return false;
  d->SetName(name_);
  d->number10002_ = number10002_;
  d->switch10003_ = switch10003_;
  d->switch10027_ = switch10027_;
  d->switch10012_ = switch10012_;
  d->switch10021_ = switch10021_;
  container_.CopyTo(&d->container_, nullptr);
  d->number10014_ = number10014_;
  d->initialised_ = initialised_;
  d->switch10025_ = switch10025_;
  return CopyOwnTo(d);
}

// --- OMSettings ---------------------------------------------------------------------------------------

Bool OMSettings::InitOwnDefaults() {
  values_[0] = true;
  values_[1] = values_[2] = values_[3] = false;
  return true;
}

Bool OMSettings::CopyOwnTo(BaseSettings* destination) const {
  auto* d = static_cast<OMSettings*>(destination);
  if (d == nullptr) return false;
  for (Int32 i = 0; i < 4; ++i) d->values_[i] = values_[i];
  return true;
}

Bool OMSettings::LoadFromContainer(const ValueContainer& c, BaseDocument*) {
  // The key minus 30000 is the index, so 30002 goes to values_[2]. The key order matches
  // StoreInContainer.
  for (Int32 key : {30002, 30000, 30001, 30003}) values_[key - 30000] = c.GetBool(key, values_[key - 30000]);
  return true;
}

Bool OMSettings::StoreInContainer(ValueContainer* c, BaseDocument*) const {
  if (c == nullptr) return false;
  for (Int32 key : {30002, 30000, 30001, 30003}) c->SetBool(key, values_[key - 30000]);
  return true;
}

// --- TLSettings -----------------------------------------------------------------------------------------

Bool TLSettings::InitOwnDefaults() {
  text_ = Utf16String();
  times_[0] = TimeValue::FromFraction(-2, 30);
  times_[1] = TimeValue::FromFraction(92, 30);
  times_[2] = TimeValue::FromFraction(2, 30);
  mode_ = 0;
  reals_[0] = 30.0;
  reals_[1] = 1.0;
  reals_[2] = 0.0;
  reals_[3] = 0.1;
  const Int32 numbers[7] = {2, 556, 172630090, 0, 2202, 4692, 0};
  for (Int32 i = 0; i < 7; ++i) numbers_[i] = numbers[i];
  loaded_ = false;
  // A link left from an earlier init is destroyed first, and a failed allocation makes the whole
  // init fail.
  BaseLink::Destroy(link_);
  link_ = BaseLink::Allocate();
  return link_ != nullptr;
}

Bool TLSettings::CopyOwnTo(BaseSettings* destination) const {
  auto* d = static_cast<TLSettings*>(destination);
  if (d == nullptr) return false;
  d->text_.Assign(text_);
  for (Int32 i = 0; i < 3; ++i) d->times_[i] = times_[i];
  d->mode_ = mode_;
  for (Int32 i = 0; i < 4; ++i) d->reals_[i] = reals_[i];
  for (Int32 i = 0; i < 7; ++i) d->numbers_[i] = numbers_[i];
  d->loaded_ = loaded_;
  // Each settings node keeps its own link object. Only the target is passed on, and only when both
  // links exist.
  if (link_ != nullptr && d->link_ != nullptr) d->link_->SetTarget(link_->GetTarget());
  return true;
}

Bool TLSettings::StoreInContainer(ValueContainer* c, BaseDocument* document) const {
  if (c == nullptr || document == nullptr) return false;
  c->SetFloat(20022, reals_[0]);
  c->SetInt32(20021, numbers_[0]);
  c->SetString(20001, text_);
  c->SetTime(20002, times_[0]);
  c->SetTime(20003, times_[1]);
  c->SetTime(20008, times_[2]);
  c->SetFloat(20016, reals_[3]);
  c->SetInt32(20006, numbers_[1]);
  c->SetInt32(20017, numbers_[3]);
  c->SetInt32(20007, numbers_[2]);
  c->SetFloat(20010, reals_[2]);
  c->SetFloat(20009, reals_[1]);
  c->SetInt32(20018, numbers_[4]);
  c->SetInt32(20019, numbers_[5]);
  c->SetInt32(20023, numbers_[6]);
  // A mode outside 0 to 2 is left out of the container.
  if (mode_ >= 0 && mode_ <= 2) c->SetInt32(20015, mode_);
  if (link_ != nullptr) c->SetLink(20020, link_->GetTarget());
  return true;
}

Bool TLSettings::LoadFromContainer(const ValueContainer& c, BaseDocument* document) {
  if (document == nullptr) return false;
  reals_[0] = c.GetFloat(20022, reals_[0]);
  numbers_[0] = c.GetInt32(20021, numbers_[0]);
  text_ = c.GetString(20001, text_);
  // Times are taken only when present, so missing keys keep their earlier values.
  if (c.FindValue(20002) != nullptr) times_[0] = c.GetTime(20002);
  if (c.FindValue(20003) != nullptr) times_[1] = c.GetTime(20003);
  if (c.FindValue(20008) != nullptr) times_[2] = c.GetTime(20008);
  reals_[3] = c.GetFloat(20016, reals_[3]);
  numbers_[1] = c.GetInt32(20006, numbers_[1]);
  numbers_[2] = c.GetInt32(20007, numbers_[2]);
  reals_[2] = c.GetFloat(20010, reals_[2]);
  reals_[1] = c.GetFloat(20009, reals_[1]);
  numbers_[3] = c.GetInt32(20017, numbers_[3]);
  numbers_[4] = c.GetInt32(20018, numbers_[4]);
  numbers_[5] = c.GetInt32(20019, numbers_[5]);
  numbers_[6] = c.GetInt32(20023, numbers_[6]);
  const Int32 mode = c.GetInt32(20015);
  // Any value other than 1 or 2 becomes 0.
  mode_ = (mode == 1 || mode == 2) ? mode : 0;
  if (link_ != nullptr) {
    // A copy of the link as read, so that it follows its target when that is read later.
    BaseLink* read = c.GetValue(20020).AsLink();
    if (read != nullptr) {
      read->CopyInto(link_, nullptr);
    } else {
      // Without a link in the container, ours is cleared so an old target does not outlive the
      // load.
      link_->Clear();
    }
  }
  // loaded_ marks that the values came from a container, and InitOwnDefaults clears it.
  loaded_ = true;
  return true;
}

namespace {
void RegisterSettings() {
  // Both kinds are registered as plug-in node data under the types that the scene hook's
  // InitDefaults allocates.
  RegisterNodeData(kDataPlugin, kOMSettingsType, [](BaseList2D*, Int32) -> NodeData* { return NewObject<OMSettings>(); });
  RegisterNodeData(kDataPlugin, kTLSettingsType, [](BaseList2D*, Int32) -> NodeData* { return NewObject<TLSettings>(); });
}
const ModelRegistration kSettings(&RegisterSettings);
}  // namespace

}  // namespace scenelib
