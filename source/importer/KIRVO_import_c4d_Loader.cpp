/*
 * Reads one scene file into a Scene. Identify and OpenCheck look only at the suffix, the magic,
 * the header and the trailer's counts. Read fetches the header when it is still unread, reads the
 * counts, then hands over to ReadSections. ReadSections clears the model, reads the header again,
 * checks the counts, reads the body and then each non-empty section in section order, and it
 * insists that the last section ends exactly where the trailer begins. Each failure is recorded in
 * input_ through Fail, and the code returned comes from there. SameParamBlock and SplitParamName
 * compare and split parameter records.
 */
#include "KIRVO_import_c4d_Loader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "c4d_basefile.h"

#include "mirc4d_Console.h"
#include "mirc4d_Util.h"

#include "KIRVO_import_c4d_Parameters.h"
#include "KIRVO_import_c4d_Util.h"

namespace
{
// Bytes of the body between the header and the first section.
Int64 BodySize(Int32 v, Int64 r)
{
  // The six reals of the bounding box, an Int32 body number past 2.01 and an Int32 material mode
  // past 2.13, as ReadSections reads them. For a version past both with 4-byte reals this is 24 +
  // 4 + 4 = 32 bytes.
  return 6 * r + (v > SCENE_VERSION_201 ? 4 : 0) + (v > SCENE_VERSION_213 ? 4 : 0);
}

// Upper case of a key part: a to z and ä, ö, ü, the rule both builds share.
String UpperKey(const String& text)
{
  // Only a to z and the three umlauts move down by 0x20; every other character stays as it is. So
  // "lightä" becomes "LIGHTÄ", while "é" stays "é".
  std::u32string out = text.GetU32();
  for (Utf32Char& c : out)
  {
    if ((c >= U'a' && c <= U'z') || c == U'\u00e4' || c == U'\u00f6' || c == U'\u00fc')
      c -= 0x20;
  }
  return String(out);
}
} // namespace

// ---- construction ---------------------------------------------------------------------------------

Loader::Loader(Parameters* p, BaseFile* f, LoaderOptions options)
  : parameters(p), file(f), scene(options.scene ? *options.scene : ownScene_),
    progress_(std::move(options.progress)), input_(f)
{
  // Kept neutral until ReadHeader replaces it with the file's value.
  scene.header.unitFactor = 1.0;
}

Loader::~Loader()
{
  // The file given to the loader is closed here, whether or not Read ran.
  if (file)
    file->Close();
}


Bool Loader::NeedMemory(Int64 bytes, Int64 records)
{
  // Weighs the request against the file length, with the current section and record as context.
  // When the budget refuses, out-of-memory is recorded and Fail's answer is returned.
  return budget_.Need(bytes, length, input_.section, input_.record, records) || Fail(LOADER_OUT_OF_MEMORY);
}

Int32 Loader::TrailerSize() const
{
  // The trailer holds one Int32 count per slot: 15 slots from 2.20 on (60 bytes), 13 before that
  // (52 bytes).
  return scene.header.version >= SCENE_VERSION_220 ? 60 : 52;
}

// ---- identify and open check ----------------------------------------------------------------------

Bool Loader::Identify(const Filename& name, const void* firstBytes, Int byteCount)
{
  char probe[8] = {};
  if (!firstBytes || byteCount < 7)
    return false;
  std::memcpy(probe, firstBytes, 7);
  // The probe is terminated after 7 bytes, so the 8-byte compare also matches the pattern's
  // closing zero. In effect only the first 7 bytes decide.
  probe[7] = 0;
  if (!name.CheckSuffix(String("KIRVO")))
    return false;
  return std::memcmp(probe, "KRVOBIN", 8) == 0;
}

Int32 Loader::OpenCheck()
{
  if (!parameters || !file)
    return IMPORT_NOT_RECOGNISED;
  if (!parameters->sceneFileName.CheckSuffix(String("KIRVO")))
    return IMPORT_NOT_RECOGNISED;
  length = file->GetLength();
  if (length <= 0)
    return IMPORT_EMPTY_FILE;

  position = 0;
  SeekFile(file, 0);
  // The header has to be read first, because its version fixes the trailer's size. The file is
  // rewound afterwards either way.
  Int32 code = ReadHeader();
  SeekFile(file, 0);
  if (code != 0)
    return code;

  // Any count that could not be read makes the whole check fail, whatever the number of such
  // counts.
  if (ReadCounts(true) != 0)
    return IMPORT_COUNTS_FAILED;
  return CheckCounts();
}

Bool Loader::CheckIndex(const char* what, Int32 value, Int32 count, Bool noneAllowed)
{
  // With count 5, the values 0 to 4 pass. -1 passes only when noneAllowed is set.
  if ((value >= 0 && value < count) || (noneAllowed && value == -1))
    return true;
  ConsolePrintf("Error: %s section, record %d: %s %d outside the %d records of its section%s",
                SceneSectionName(input_.section), input_.record, what, value, count,
                noneAllowed ? " (and not -1)" : "");
  return Fail(LOADER_INVALID);
}

// `records` of at least `minimumSize` bytes each must fit before the trailer. A count that runs past
// it means the file ends before the records it announces (-104); a negative one is invalid (-6).
Bool Loader::CheckRoom(Int64 records, Int64 minimumSize, const char* what)
{
  const Int64 left = input_.BytesLeft();
  // Dividing instead of multiplying keeps huge counts from overflowing. With 100 bytes left and a
  // 12-byte minimum, up to 8 records fit (96 bytes), and 9 fail.
  if (records >= 0 && (minimumSize <= 0 || records <= left / minimumSize))
    return true;
  if (records < 0)
  {
    ConsolePrintf("Error: %s section, record %d: %s %lld is negative", SceneSectionName(input_.section),
                  input_.record, what, (long long)records);
    return Fail(LOADER_INVALID);
  }
  Int64 need = 0;
  // The product is used only for the message, so it is clamped to INT64_MAX when it overflows.
  if (__builtin_mul_overflow(records, minimumSize, &need))
    need = INT64_MAX;
  // A negative record means the count of the section itself is being checked, not a field of one
  // of its records.
  if (input_.record >= 0)
    ConsolePrintf("Error: %s section, record %d: %s %lld needs at least %lld bytes, %lld left before the trailer",
                  SceneSectionName(input_.section), input_.record, what, (long long)records, (long long)need,
                  (long long)left);
  else
    ConsolePrintf("Error: %s section, count %lld: needs at least %lld bytes, %lld left before the trailer",
                  SceneSectionName(input_.section), (long long)records, (long long)need, (long long)left);
  return Fail(LOADER_FILE_END);
}


// The trailer's counts against each other and against the bytes between header and trailer.
Int32 Loader::CheckCounts()
{
  // The trailer context names these messages. Each check records its code with Fail and also
  // returns it.
  input_.SetContext(CONTEXT_TRAILER, -1);
  const Int32* count = scene.header.counts;
  for (Int32 s = 0; s < SECTION_COUNT; ++s)
  {
    if (count[s] < 0)
    {
      ConsolePrintf("Error: %s section, count %d: negative", SceneSectionName(s), count[s]);
      Fail(LOADER_INVALID);
      return LOADER_INVALID;
    }
  }
  // Material blocks may not outnumber shaders.
  if (count[SECTION_MATERIAL_BLOCK] > count[SECTION_SHADER])
  {
    ConsolePrintf("Error: %s section, count %d: more than the %d shaders", SceneSectionName(SECTION_MATERIAL_BLOCK),
                  count[SECTION_MATERIAL_BLOCK], count[SECTION_SHADER]);
    Fail(LOADER_INVALID);
    return LOADER_INVALID;
  }
  const Int32 v = scene.header.version;
  const Int64 r = scene.header.realsAreDoubles ? 8 : 4;
  // The bytes between the header end and the trailer, less the body. With length 1000, a 60-byte
  // trailer, the header ending at 300 and a 32-byte body, 608 are left.
  Int64 left = (length - TrailerSize()) - headerEnd_ - BodySize(v, r);
  if (left < 0)
  {
    ConsolePrintf("Error: Body: needs %lld bytes at offset %lld, the trailer starts at offset %lld",
                  (long long)BodySize(v, r), (long long)headerEnd_, (long long)(length - TrailerSize()));
    Fail(LOADER_FILE_END);
    return LOADER_FILE_END;
  }
  for (Int32 s = 0; s < SECTION_COUNT; ++s)
  {
    // Widened before multiplying, because a large count times a record size can pass Int32. Each
    // section's minimum is taken off what is left, so together the sections must fit.
    const Int64 need = Int64(count[s]) * MinimumRecordSize(s, v, r);
    if (need > left)
    {
      ConsolePrintf("Error: %s section, count %d: needs at least %lld bytes, %lld left before the trailer",
                    SceneSectionName(s), count[s], (long long)need, (long long)left);
      Fail(LOADER_FILE_END);
      return LOADER_FILE_END;
    }
    left -= need;
  }
  return 0;
}

// ---- header and trailer ---------------------------------------------------------------------------

Int32 Loader::ReadHeader()
{
  input_.SetContext(CONTEXT_HEADER, -1);
  input_.ClearFailure();
  // Only running out of memory is passed through as such; any other start failure is reported as a
  // header failure.
  if (!input_.Begin(0, length, LOADER_WRONG_VALUE))
    return input_.failCode == LOADER_OUT_OF_MEMORY ? Int32(LOADER_OUT_OF_MEMORY) : Int32(IMPORT_HEADER_FAILED);

  if (!input_.ReadBytesTo(scene.header.magic, 8) || !input_.ReadBytesTo(scene.header.fileText, 256))
    return IMPORT_HEADER_FAILED;
  // Forces a terminator whatever the file's 256 bytes hold.
  scene.header.fileText[255] = 0;
  if (!ReadInt32(scene.header.version))
    return IMPORT_HEADER_FAILED;

  switch (scene.header.version)
  {
    // Refused versions still get their name, so the caller can print the version it refused.
    case SCENE_VERSION_200: scene.header.versionName = String("2.00"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_201: scene.header.versionName = String("2.01"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_205: scene.header.versionName = String("2.05"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_206: scene.header.versionName = String("2.06"); return IMPORT_VERSION_REFUSED;
    case SCENE_VERSION_210: scene.header.versionName = String("2.10"); break;
    case SCENE_VERSION_211: scene.header.versionName = String("2.11"); break;
    case SCENE_VERSION_212: scene.header.versionName = String("2.12"); break;
    case SCENE_VERSION_213: scene.header.versionName = String("2.13"); break;
    case SCENE_VERSION_220: scene.header.versionName = String("2.20"); break;
    case SCENE_VERSION_250: scene.header.versionName = String("2.50"); break;
    default: scene.header.versionName = String("Unknown"); return IMPORT_VERSION_UNKNOWN;
  }

  // Set before the two header texts so that they are read with the 1024-byte limit. The file's own
  // flag is read after them.
  scene.header.longTexts = true;
  if (!ReadString(scene.header.headerText1, -1) || !ReadString(scene.header.headerText2, -1))
    return IMPORT_HEADER_FAILED;
  // From 2.13 the header carries an 8-byte version name, which replaces the name taken from the
  // table.
  if (scene.header.version >= SCENE_VERSION_213)
  {
    String name;
    if (!ReadString(name, 8))
      return IMPORT_HEADER_FAILED;
    scene.header.versionName = name;
  }
  Bool ok = ReadBool(scene.header.realsAreDoubles);
  // Set right after the flag, because the unit factor below is the first real to be read.
  input_.realSize = scene.header.realsAreDoubles ? 8 : 4;
  ok = ok && ReadBool(scene.header.secondFlag) && ReadBool(scene.header.longTexts) &&
       ReadInt32(scene.header.unitCode) && ReadReal(scene.header.unitFactor) && ReadBool(scene.header.thirdFlag);
  if (ok && scene.header.version >= SCENE_VERSION_211)
    ok = ReadInt32(scene.header.headerNumber);
  if (!ok)
    return IMPORT_HEADER_FAILED;
  // The unit factor multiplies every length of the lights and materials and divides the scale
  // taken from the unit: one that is no number, or so small or large that those overflow, is
  // replaced by the neutral 1. A factor of 0 means none and stays.
  const Float64 factor = std::fabs(scene.header.unitFactor);
  if (!(factor == 0.0 || (factor >= KIRVO_MIN_UNIT_FACTOR && factor <= KIRVO_MAX_UNIT_FACTOR)))
  {
    // ReadSections reads the header a second time, so the warning is printed only once per loader.
    if (!unitFactorReported_)
      ConsolePrintf("Warning: Header: unit factor %g is outside %g to %g, 1 used", scene.header.unitFactor,
                    KIRVO_MIN_UNIT_FACTOR, KIRVO_MAX_UNIT_FACTOR);
    unitFactorReported_ = true;
    scene.header.unitFactor = 1.0;
  }
  // The body begins here. CheckCounts and ReadSections measure from this offset.
  headerEnd_ = input_.Position();
  position = headerEnd_;
  return 0;
}

Int32 Loader::ReadCounts(Bool print)
{
  // The 13-slot trailer stores the counts in this order. The material-block and camera-set counts
  // are absent from it and stay 0.
  static const Int32 order13[] = {SECTION_SHADER, SECTION_TEXTURE, SECTION_INTERNAL_SHADER, SECTION_CLASS,
                                  SECTION_STORY,  SECTION_LAYER,   SECTION_ELEMENT,         SECTION_POINT,
                                  SECTION_UVW,    SECTION_NORMAL,  SECTION_POLYGON,         SECTION_LIGHT,
                                  SECTION_CAMERA};
  const Bool long15 = scene.header.version >= SCENE_VERSION_220;
  Int32 failed = 0;

  for (Int32& n : scene.header.counts)
    n = 0;
  // A file shorter than its trailer gives a negative position. In that case every slot counts as
  // failed and nothing is read.
  position = length - TrailerSize();
  if (position < 0)
  {
    failed = long15 ? 15 : 13;
    file->SetError(LOADER_WRONG_VALUE);
  }
  else
  {
    SeekFile(file, position);
    const Int32 slots = long15 ? 15 : 13;
    for (Int32 i = 0; i < slots; ++i)
    {
      const Int32 section = long15 ? i : order13[i];
      Int32 value = 0;
      // A slot that fails is counted and read as 0. It sets the wrong-value error only when the
      // file has no error yet.
      if (!file->ReadInt32(&value))
      {
        ++failed;
        if (file->GetError() == 0)
          file->SetError(LOADER_WRONG_VALUE);
        value = 0;
      }
      scene.header.counts[section] = value;
    }
  }

  if (print)
  {
    // Indexed by section, not by trailer slot, so both trailer layouts print in the same order.
    static const char* const labels[SECTION_COUNT] = {
      "Loader: Shader cnt:               %d", "Loader: Texture cnt:              %d",
      "Loader: Shader Internal cnt:      %d", "Loader: Shader C4D cnt:           %d",
      "Loader: Class cnt:                %d", "Loader: Story cnt:                %d",
      "Loader: Layer cnt:                %d", "Loader: Element cnt:              %d",
      "Loader: Point cnt:                %d", "Loader: Uvw cnt:                  %d",
      "Loader: Normal cnt:               %d", "Loader: Polygon cnt:              %d",
      "Loader: Light cnt:                %d", "Loader: CameraSet cnt:            %d",
      "Loader: Camera cnt:               %d"};
    const char* dashes = "-------------------------------------------------------";
    ConsolePrintString(String("Binary file version: ") + scene.header.versionName);
    ConsolePrintf("%s", dashes);
    ConsolePrintString(String("Filename:  ") + (parameters ? parameters->sceneFileName.GetFileString() : String()));
    ConsolePrintf("%s", dashes);
    for (Int32 s = 0; s < SECTION_COUNT; ++s)
      ConsolePrintf(labels[s], scene.header.counts[s]);
    ConsolePrintf("%s", dashes);
  }

  // Later reads expect the file at its start.
  SeekFile(file, 0);
  position = 0;
  return failed;
}

// ---- read ------------------------------------------------------------------------------------------

Int32 Loader::Read()
{
  if (!parameters || !file)
    return IMPORT_EMPTY_FILE;
  length = file->GetLength();
  if (length <= 0)
    return IMPORT_EMPTY_FILE;
  // The trailer's size depends on the version: a header not read yet is read first.
  if (scene.header.version == 0)
  {
    position = 0;
    const Int32 code = ReadHeader();
    SeekFile(file, 0);
    if (code != 0)
      return IMPORT_VERSION_UNKNOWN;
  }
  Stage(LoaderStage::COUNTS);
  // Any count that cannot be read ends the read before its sections.
  if (ReadCounts(false) != 0)
    return IMPORT_COUNTS_FAILED;
  Stage(LoaderStage::SECTIONS);
  const Int32 code = ReadSections();
  Stage(LoaderStage::DONE);
  return code;
}

Int32 Loader::CheckProgress()
{
  // The order is: a recorded failure, then the file's error, then a cancel, then a position past
  // the trailer start, and only then the percent report.
  if (input_.failCode != 0)
    return input_.failCode;
  if (file->GetError() != 0)
    return file->GetError();
  if (progress_.cancelled && progress_.cancelled())
    return Fail(LOADER_CANCELLED), LOADER_CANCELLED;
  position = input_.Position();
  if (position > length - TrailerSize())
    return Fail(LOADER_FILE_END), LOADER_FILE_END;
  if (progress_.percent)
    progress_.percent(static_cast<Int32>(static_cast<Float64>(position) / static_cast<Float64>(length) * 100.0));
  return 0;
}

Int32 Loader::ReadSections()
{
  // The earlier model and the memory budget are dropped, so every call starts fresh.
  scene.Release();
  budget_.Reset();
  position = 0;
  SeekFile(file, 0);
  const Int32 headerCode = ReadHeader();
  if (headerCode == LOADER_OUT_OF_MEMORY)
    return headerCode;
  // A header that gave its version at open time and now cannot be read is a file that fails to
  // read, not a version this reader does not know.
  if (headerCode != 0)
    return input_.fileUnreadable ? input_.failCode : Int32(IMPORT_VERSION_UNKNOWN);
  if (file->GetError() != 0)
    return file->GetError();
  Int32 code = CheckCounts();
  if (code != 0)
    return code;

  // The parameters are used without a null check; Read checks them before calling this.
  scale_ = parameters->scale;
  uvScale_ = parameters->uvwScale;
  const Int32 v = scene.header.version;
  const Int64 trailerStart = length - TrailerSize();

  // Body.
  input_.SetContext(CONTEXT_BODY, -1);
  if (!input_.Begin(headerEnd_, trailerStart, LOADER_FILE_END))
    return input_.failCode;
  Int64 notFinite = 0;
  for (Float64& value : scene.boundingBox)
  {
    if (!ReadReal(value))
      return input_.failCode;
    value *= scale_;
    notFinite += ZeroNotFinite(value);
  }
  // Each centre coordinate is the midpoint of the box's minimum and maximum. A box from 0 to 10 in
  // x gives 5.
  scene.sceneCentre.x = (scene.boundingBox[0] + scene.boundingBox[3]) / 2.0;
  scene.sceneCentre.y = (scene.boundingBox[1] + scene.boundingBox[4]) / 2.0;
  scene.sceneCentre.z = (scene.boundingBox[2] + scene.boundingBox[5]) / 2.0;
  // Non-finite values are set to 0 and counted, then reported in one warning.
  notFinite += ZeroNotFinite(scene.sceneCentre);
  WarnNotFinite(CONTEXT_BODY, notFinite);
  if ((code = CheckProgress()) != 0)
    return code;
  if (v > SCENE_VERSION_201 && !ReadInt32(scene.bodyNumber))
    return input_.failCode;
  if (v > SCENE_VERSION_213 && !ReadInt32(scene.header.wantedMaterialMode))
    return input_.failCode;

  // Indexed by section number, so the sections are read in that order. A section with count 0
  // takes no bytes and is skipped.
  typedef Int32 (Loader::*SectionReader)();
  static const SectionReader readers[SECTION_COUNT] = {
    &Loader::ReadShaders, &Loader::ReadTextures, &Loader::ReadInternalShaders, &Loader::ReadMaterialBlocks,
    &Loader::ReadClasses, &Loader::ReadStories,  &Loader::ReadLayers,          &Loader::ReadElements,
    &Loader::ReadPoints,  &Loader::ReadUvws,     &Loader::ReadNormals,         &Loader::ReadPolygons,
    &Loader::ReadLights,  &Loader::ReadCameraSets, &Loader::ReadCameras};
  // Names the last section read in the end message. It stays at cameras when every count is 0.
  Int32 last = SECTION_CAMERA;
  for (Int32 s = 0; s < SECTION_COUNT; ++s)
  {
    if (scene.header.counts[s] == 0)
      continue;
    if ((code = (this->*readers[s])()) != 0)
      return code;
    last = s;
    // These four sections are not polled again here after they are read.
    const Bool checked = s == SECTION_POINT || s == SECTION_UVW || s == SECTION_NORMAL || s == SECTION_POLYGON;
    if (!checked && (code = CheckProgress()) != 0)
      return code;
  }

  position = input_.Position();
  // Bytes left over before the trailer make the file invalid, even when every section read well.
  if (position != trailerStart)
  {
    ConsolePrintf("Error: %s section, end: the sections end at offset %lld, the trailer starts at offset %lld",
                  SceneSectionName(last), (long long)position, (long long)trailerStart);
    Fail(LOADER_INVALID);
    return LOADER_INVALID;
  }
  // 0 unless the file holds an error.
  return file->GetError();
}

// ---- parameter blocks -------------------------------------------------------------------------------

namespace
{
Bool SameField(const char* a, const char* b, size_t size)
{
  // Compares only up to the first zero, so bytes after a terminator do not count.
  return std::strncmp(a, b, size) == 0;
}

// The components of two records whose counts and kinds are equal.
Bool SameComponents(const ParamRecord& a, const ParamRecord& b)
{
  // Only value kinds 3 and above have components. The caller has already checked that the counts
  // and kinds are equal.
  const Int64 components = a.valueKind >= 3 ? ParamComponentCount(a.countA, a.countB) : 0;
  // When a component array is missing, the records match only if both arrays are missing.
  if (components > 0 && (!a.components || !b.components))
    return a.components == b.components;
  for (Int64 k = 0; k < components; ++k)
  {
    const ParamComponent& x = a.components[k];
    const ParamComponent& y = b.components[k];
    // Kind 4 compares texts. Other kinds compare the numbers bit for bit, so 0.0 and -0.0 differ,
    // while identical NaN bits match.
    if (a.valueKind == 4 ? !SameField(x.text, y.text, sizeof x.text)
                         : std::memcmp(&x.number, &y.number, sizeof x.number) != 0)
      return false;
  }
  return true;
}

Bool SameRecord(const ParamRecord& a, const ParamRecord& b)
{
  // numberValue is compared bit for bit, like the components.
  if (a.nodeNumber != b.nodeNumber || a.defined != b.defined || a.valueKind != b.valueKind || a.countA != b.countA ||
      a.countB != b.countB || std::memcmp(&a.numberValue, &b.numberValue, sizeof a.numberValue) != 0)
    return false;
  // Text fields are compared up to their terminators, so leftover bytes after them do not matter.
  if (!SameField(a.key, b.key, sizeof a.key) || !SameField(a.fullName, b.fullName, sizeof a.fullName) ||
      !SameField(a.prefix, b.prefix, sizeof a.prefix) || !SameField(a.group, b.group, sizeof a.group) ||
      !SameField(a.paramName, b.paramName, sizeof a.paramName) || !SameField(a.textValue, b.textValue, sizeof a.textValue))
    return false;
  return SameComponents(a, b);
}
} // namespace

Bool Loader::SameParamBlock(const MaterialRecord& a, const MaterialRecord& b)
{
  // A block with no record array counts as having no records, whatever its paramCount says.
  const Int32 count = a.params ? a.paramCount : 0;
  if (count != (b.params ? b.paramCount : 0) || a.headerNumber != b.headerNumber || a.validCount != b.validCount ||
      !SameField(a.name, b.name, sizeof a.name))
    return false;
  for (Int32 i = 0; i < count; ++i)
  {
    const ParamRecord& x = a.params[i];
    const ParamRecord& y = b.params[i];
    // Records are read into zeroed memory, so equal records are equal bytes up to their components;
    // fields are compared one by one only where the bytes differ.
    const Bool sameBytes = std::memcmp(&x, &y, offsetof(ParamRecord, components)) == 0;
    // When the bytes match, only the components remain to be compared. When they differ, the
    // records may still hold equal texts with different bytes after the terminator, so the fields
    // are compared one by one.
    if (!(sameBytes ? SameComponents(x, y) : SameRecord(x, y)))
      return false;
  }
  return true;
}

Bool Loader::SplitParamName(const String& name, ParamRecord& record)
{
  const std::u32string& text = name.GetU32();
  Int32 separators = 0;
  for (Utf32Char c : text)
    separators += c == U'_' ? 1 : 0;
  // Two or three underscores give three or four parts, so parts[4] cannot overflow.
  if (separators != 2 && separators != 3)
    return false;

  String parts[4];
  Int32 part = 0;
  size_t begin = 0;
  // Empty parts are possible: "C4D__X" gives an empty group.
  for (size_t i = 0; i <= text.size(); ++i)
  {
    if (i == text.size() || text[i] == U'_')
    {
      parts[part++] = String(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  // The check is case-sensitive and is made before upper-casing.
  if (parts[0] != String("C4D"))
    return false;

  // Zeroed, so that the bytes after each text are zero in the record as well.
  char prefix[64] = {}, group[64] = {}, paramName[64] = {}, key[64] = {};
  char* const targets[3] = {prefix, group, paramName};
  String upper[3];
  for (Int32 k = 0; k < 3; ++k)
  {
    upper[k] = UpperKey(parts[k]);
    // Each part needs at most 63 UTF-8 bytes so that a terminator fits in 64. The record is still
    // untouched when this returns false.
    if (upper[k].GetCStringLen(STRINGENCODING::UTF8) > 63)
      return false;
    upper[k].GetCString(targets[k], 64, STRINGENCODING::UTF8);
  }
  // For "C4D_Light_Color_2" the key is "C4D_LIGHT_COLOR" and the node number is 2.
  const String joined = upper[0] + String("_") + upper[1] + String("_") + upper[2];
  // The joined key has its own 63-byte limit: three parts that fit one by one can still be too
  // long together.
  if (joined.GetCStringLen(STRINGENCODING::UTF8) > 63)
    return false;
  joined.GetCString(key, 64, STRINGENCODING::UTF8);

  std::memcpy(record.prefix, prefix, 64);
  std::memcpy(record.group, group, 64);
  std::memcpy(record.paramName, paramName, 64);
  std::memcpy(record.key, key, 64);
  record.nodeNumber = 0;
  if (part == 4)
  {
    Bool error = false;
    const Int32 number = parts[3].ToInt32(&error);
    // A fourth part that is not a number gives node 0, the same as a three-part name.
    record.nodeNumber = error ? 0 : number;
  }
  record.defined = 1;
  return true;
}
