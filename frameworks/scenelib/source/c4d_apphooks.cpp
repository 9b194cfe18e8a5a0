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

}  // namespace scenelib
