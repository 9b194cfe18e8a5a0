// Manager settings (unit c4d_basesettings): the plug-in data of the settings nodes that the
// document's scene hook keeps, four OMSettings (100004805) and four TLSettings (465001515). Each
// stores a handful of named values and writes them as one container followed by an empty
// list chunk 10063.
#pragma once

#include "c4d_baselist.h"

namespace scenelib {

constexpr Int32 kOMSettingsType = 100004805;
constexpr Int32 kTLSettingsType = 465001515;

class BaseSettings : public NodeData {
 public:
  Bool WriteChunks(HyperFile* file) override;
  Bool InitDefaults() override;  // the base defaults, then the subclass's own
  void FreeResources() override { FreeOwnResources(); }
  Bool ReadData(HyperFile* file, Int32 id, Int32 level) override;
  // Name, numbers, switches and container, then the subclass's own values.
  Bool CopyTo(BaseSettings* destination) const;

  virtual Bool InitOwnDefaults() = 0;
  virtual void FreeOwnResources() = 0;
  virtual Bool CopyOwnTo(BaseSettings* destination) const = 0;
  virtual Bool LoadFromContainer(const ValueContainer& container, BaseDocument* document) = 0;
  virtual Bool StoreInContainer(ValueContainer* container, BaseDocument* document) const = 0;

  const Utf16String& Name() const { return name_; }
  void SetName(const Utf16String& name);
  Bool Initialised() const { return initialised_; }

 private:
  Int32 number10014_ = -1;
  Bool switch10025_ = false;
  Utf16String name_;
  Utf16String lowerName_;
  Int32 number10002_ = 1;
  Bool switch10003_ = false;
  Bool switch10027_ = true;
  Bool switch10012_ = false;
  Bool switch10021_ = false;
  ValueContainer container_;
  Bool initialised_ = true;
};

class OMSettings : public BaseSettings {
 public:
  Bool InitOwnDefaults() override;
  void FreeOwnResources() override {}
  Bool CopyOwnTo(BaseSettings* destination) const override;
  Bool LoadFromContainer(const ValueContainer& container, BaseDocument* document) override;
  Bool StoreInContainer(ValueContainer* container, BaseDocument* document) const override;

 private:
  Bool values_[4] = {true, false, false, false};  // 30000 to 30003
};

class TLSettings : public BaseSettings {
 public:
  ~TLSettings() override { FreeOwnResources(); }
  Bool InitOwnDefaults() override;  // false when the link cannot be made
  void FreeOwnResources() override { BaseLink::Destroy(link_); }
  Bool CopyOwnTo(BaseSettings* destination) const override;
  // Both refuse a missing document.
  Bool LoadFromContainer(const ValueContainer& container, BaseDocument* document) override;
  Bool StoreInContainer(ValueContainer* container, BaseDocument* document) const override;

 private:
  Utf16String text_;             // 20001
  TimeValue times_[3];           // 20002, 20003, 20008
  Int32 mode_ = 0;               // 20015: 0, 1 or 2
  Float64 reals_[4] = {30.0, 1.0, 0.0, 0.1};  // 20022, 20009, 20010, 20016
  BaseLink* link_ = nullptr;     // 20020
  Int32 numbers_[7] = {2, 556, 172630090, 0, 2202, 4692, 0};  // 20021, 20006, 20007, 20017, 20018, 20019, 20023
  Bool loaded_ = false;
};

}  // namespace scenelib
