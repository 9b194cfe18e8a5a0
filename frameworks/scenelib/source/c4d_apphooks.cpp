/*
 * Supplies the writer identity and writer text that saved documents record, and keeps a count of
 * assertion reports that tests can read and reset.
 */
#include "c4d_apphooks.h"

namespace scenelib {

void ProvideWriterInfo(Int32* applicationId, Utf16String* writerName) {
  if (applicationId != nullptr) *applicationId = kWriterApplicationId;
  if (writerName != nullptr) writerName->SetFromText(kWriterName, -1, kEncodingCodeTable);
}

Utf16String MakeWriterText(const Utf16String& writerName) {
  Utf16String text(kSaverName, kEncodingCodeTable);
  text.Append(Utf16String(" ", kEncodingCodeTable));
  text.Append(Utf16String(kSaverVersion, kEncodingCodeTable));
  if (writerName.HasText()) {
    text.Append(Utf16String(" - ", kEncodingCodeTable));
    text.Append(writerName);
  }
  return text;
}

namespace {
// The count lasts for the whole program, and only ResetAssertionCount sets it back to 0.
Int64 g_assertions = 0;
}

void ReportAssertion(Int32 line, const char* source) {
  (void)line;
  (void)source;
  // Line and source are dropped; only the count changes.
  ++g_assertions;
}

namespace test_hooks {
Int64 AssertionCount() { return g_assertions; }
void ResetAssertionCount() { g_assertions = 0; }
}  // namespace test_hooks

}  // namespace scenelib
