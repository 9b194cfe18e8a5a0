// Application hooks of the material library: the writer identity.
// The list-head hooks (AllocateRootObject and its siblings) construct classes of the document model
// and are added with it.
#pragma once

#include "c4d_string.h"

namespace scenelib {

constexpr Int32 kWriterApplicationId = 1033608;
constexpr Int32 kWriterIdForZero = 200000219;  // what the document records for an id of 0
constexpr const char* kWriterName = "Kirvo importer";
constexpr const char* kSaverName = "Scenelib Saver";
constexpr const char* kSaverVersion = "21.007";

// Answers 1033608 and "Kirvo importer" every time.
void ProvideWriterInfo(Int32* applicationId, Utf16String* writerName);

// "Scenelib Saver 21.007 - <writer name>", or "Scenelib Saver 21.007" for an empty name.
Utf16String MakeWriterText(const Utf16String& writerName);
// The id the document records: 200000219 for 0, else the id.
inline Int32 RecordedWriterId(Int32 applicationId) { return applicationId == 0 ? kWriterIdForZero : applicationId; }

// The library's assertion report: it counts the report (for tests) and execution always goes on.
void ReportAssertion(Int32 line, const char* source);

namespace test_hooks {
Int64 AssertionCount();
void ResetAssertionCount();
}  // namespace test_hooks

}  // namespace scenelib
