// The document's preferences (unit c4d_documentpref): frame rate and time range, kept by value in
// every document and written as chunk 110015.
#pragma once

#include "c4d_gelistnode.h"
#include "c4d_time.h"

namespace scenelib {

class BaseDocument;

constexpr Int32 kChunkDocumentPref = 110015;

// a < b for the clamps: false when both fields are equal, else the cross products, floored.
Bool TimeIsLess(const TimeValue& a, const TimeValue& b);
Bool TimeIsGreater(const TimeValue& a, const TimeValue& b);

class DocumentPref : public GeListNode {
 public:
  DocumentPref();
  Bool WriteChunks(HyperFile* file) override;  // chunk 110015 level 4
  // Chunk 110015 by its level; false for any other id. The values read are not clamped.
  virtual Bool ReadPrefChunk(HyperFile* file, Int32 id, Int32 level);

  Int32 GetFramesPerSecond() const { return framesPerSecond_; }
  Float64 GetRealSetting() const { return realSetting_; }
  Bool GetFlagSetting() const { return flagSetting_; }
  TimeValue GetMinTime() const { return minTime_; }
  TimeValue GetMaxTime() const { return maxTime_; }
  TimeValue GetInnerMinTime() const { return innerMinTime_; }
  TimeValue GetInnerMaxTime() const { return innerMaxTime_; }
  Bool GetSwitch(Int32 index) const { return index >= 0 && index < 4 && switches_[index]; }

  void SetFramesPerSecond(Int32 fps, BaseDocument* document);  // clamped to 1..1000
  void SetRealSetting(Float64 value, BaseDocument* document);
  void SetFlagSetting(Bool value, BaseDocument* document);
  // Each keeps -600 s <= minimum <= inner minimum <= inner maximum <= maximum.
  void SetMinTime(const TimeValue& t, BaseDocument* document);
  void SetMaxTime(const TimeValue& t, BaseDocument* document);
  void SetInnerMinTime(const TimeValue& t, BaseDocument* document);
  void SetInnerMaxTime(const TimeValue& t, BaseDocument* document);
  void SetSwitch(Int32 index, Bool value) {
    if (index >= 0 && index < 4) switches_[index] = value;
  }
  void CopyFieldsTo(DocumentPref* destination) const;

 private:
  void ClampInnerTimes();
  Float64 realSetting_ = 1.0;
  Int32 framesPerSecond_ = 30;
  TimeValue minTime_;
  TimeValue maxTime_;
  TimeValue innerMinTime_;
  TimeValue innerMaxTime_;
  Bool flagSetting_ = false;
  Bool switches_[4] = {true, true, true, true};
};

}  // namespace scenelib
